#pragma once
// The cleaning window's test fixture: the window opened through the combine choice, the file
// dialogs, message boxes and desktop answered, the scratch folder a temporary one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <deque>

#include "TestSupport.h"
#include "corvanel/cleaning/frmCleanYieldData.h"
#include "corvanel/cleaning/frmCleanYieldDataMed.h"
#include "corvanel/common/modExcel.h"

namespace cleaningtest {

using namespace modCleanYieldData;
using testsupport::MessageRecorder;
using testsupport::ScopedEnv;
using testsupport::TempDir;

inline const std::filesystem::path kData = std::filesystem::path(TEST_DATA_DIR) / "cleaning";

inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class CleaningWindow : public ::testing::Test {
protected:
    void SetUp() override {
        forms::SetFileDialogHandler([this](const forms::FileDialogCall& call) -> std::optional<std::string> {
            dialogs.push_back(call);
            if (answers.empty()) return std::nullopt;
            std::optional<std::string> answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        forms::UnloadAll();
        FlushDeletes();
        forms::SetDefaultTestHandlers();
        sheet::SetDesktopHandler(nullptr);
        modExcel::QuitExcel();
    }

    // Clicks the step buttons from the first up to and including `last`.
    void RunThrough(frmCleanYieldData& w, QPushButton* last) {
        for (QPushButton* button : {w.cmdCalMinYieldPhase01, w.cmdPhase01CYD, w.cmdPhase02CYD, w.cmdPhase03CYD,
                                    w.cmdPhase04CYD, w.cmdPhase05CYD, w.cmdMinMoistureContent, w.cmdMakeHeader,
                                    w.cmdOpenCleanYieldDataFile}) {
            button->click();
            if (button == last) return;
        }
    }

    // Records in `shown` the files the desktop is asked to open.
    void HookDesktop() {
        shown.clear();
        sheet::SetDesktopHandler([this](const std::filesystem::path& path) {
            shown.push_back(path);
            return true;
        });
    }

    // The choice window, the make chosen, Go Next: the cleaning window it opens.
    frmCleanYieldData& Open(bool johnDeere = false) {
        auto& choice = forms::Form<frmCleanYieldDataMed>();
        (johnDeere ? choice.optJohnDeere : choice.optAgLeader)->click();
        choice.cmdGoNextCYMD->click();
        FlushDeletes();
        EXPECT_TRUE(forms::IsLoaded<frmCleanYieldData>());
        return forms::Form<frmCleanYieldData>();
    }

    // Browses the raw file and an output name beside the scratch folder.
    void ChooseFiles(frmCleanYieldData& w, const std::filesystem::path& raw) {
        answers = {raw.string(), (scratch / "field.csv").string()};
        w.imageBrowseRawDataFile->click();
        w.imageBrowseOutputDataFile->click();
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& call : messages.calls()) texts.push_back(call.text);
        return texts;
    }

    TempDir scratch;
    ScopedEnv env{"CORVANEL_SCRATCH", scratch.path().string()};
    MessageRecorder messages;
    std::deque<std::optional<std::string>> answers;
    std::vector<forms::FileDialogCall> dialogs;
    std::vector<std::filesystem::path> shown;
};

inline std::string Text(const QLineEdit* box) { return box->text().toStdString(); }

}  // namespace cleaningtest
