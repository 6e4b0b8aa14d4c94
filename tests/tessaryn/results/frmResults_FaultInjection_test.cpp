// Printing the results to a PDF file on a disk that refuses it, and to a name that is one of
// the program's own files. A failure is the window's one message; the older file of that name
// stays, no temporary file is left and the window prints again afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "PdfPages.h"
#include "ResultsWindowFixture.h"
#include "tessaryn/results/frmResults.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildLimits;
using testsupport::ReadFile;
using testsupport::Snapshot;

const char* const kPrintFailure = "There was a problem printing to your printer.";

class ResultsPrintFaults : public resultstest::ResultsWindowTest {
protected:
    void SetUp() override {
        OpenAndShow();
        // The dialog is answered with "Print to File" under target_.
        forms::SetModalHandler([this](QWidget& shown) {
            auto* dialog = qobject_cast<QPrintDialog*>(&shown);
            if (!dialog) return 0;
            dialog->printer()->setOutputFileName(QString::fromStdString(target_.string()));
            return int(QDialog::Accepted);
        });
    }

    // Whether the window takes a print after the one that failed: its commands enabled and
    // no wait cursor.
    std::string Usable() const {
        const bool commands = window_->PrintCommand->isEnabled() && window_->PrintMapCommand->isEnabled();
        return commands && QApplication::overrideCursor() == nullptr ? "usable" : "not usable";
    }

    const shelltest::TessarynHome& Home() const { return fixture_->Home(); }

    testsupport::TempDir dir_;
    fs::path target_ = dir_ / "North field.pdf";
};

}  // namespace

TEST_F(ResultsPrintFaults, APdfThatCannotBeWrittenKeepsTheOlderFile) {
    // The three tables and a map: some 60 KB of PDF, past the file-size limit.
    window_->ListStrategies->item(0)->setCheckState(Qt::Checked);
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        for (const bool mapOnly : {false, true}) {
            SCOPED_TRACE(std::string(fault.name) + (mapOnly ? ", Print Map" : ", Print"));
            testsupport::WriteFile(target_, "older results");
            testsupport::OpenToOthers(dir_.path());
            const auto before = Snapshot(dir_.path());

            const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes(fault.limits, [&] {
                (mapOnly ? window_->PrintMapCommand : window_->PrintCommand)->click();
                forms::MsgBox(Usable(), forms::Buttons::OK, forms::Icon::None, "window");
                return true;
            });
            ASSERT_TRUE(outcome.finished);
            EXPECT_EQ(outcome.step.message,
                      QApplication::applicationName().toStdString() + ": " + kPrintFailure + "\nwindow: usable\n");
            EXPECT_EQ(testsupport::Changed(before, Snapshot(dir_.path())), std::vector<std::string>{});
        }
    }
    // The same print without the fault writes the file whole.
    window_->PrintCommand->click();
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    EXPECT_EQ(pdftest::PageCount(target_), 4);
}

TEST_F(ResultsPrintFaults, AFileOfTheProgramsFoldersIsRefusedByName) {
    const fs::path data = Home().data(), shape = Home().shape();
    const fs::path names[] = {
        data / "TessarynScenario.mdb",
        data / "TessarynGeneral.mdb",
        shape / "Grid.shp",
        shape / "tessaryn.ini",
        shape / "Results.pdf",               // a new file among the layers
        data / ".." / "Shape" / "Field.dbf",  // the same folder by another road
    };
    for (const fs::path& name : names) {
        for (const bool mapOnly : {false, true}) {
            SCOPED_TRACE(name.string() + (mapOnly ? ", Print Map" : ", Print"));
            const auto before = Snapshot(Home().path());
            target_ = name;
            (mapOnly ? window_->PrintMapCommand : window_->PrintCommand)->click();
            ASSERT_EQ(boxes_.calls().size(), 1u);
            EXPECT_NE(boxes_.last().find(name.string()), std::string::npos) << boxes_.last();
            EXPECT_EQ(boxes_.calls()[0].icon, forms::Icon::Exclamation);
            EXPECT_EQ(testsupport::Changed(before, Snapshot(Home().path())), std::vector<std::string>{});
            boxes_.clear();
        }
    }
    EXPECT_EQ(boxes_.calls().size(), 0u);
    // A file beside the program's folders is printed.
    target_ = Home().path() / "Results.pdf";
    window_->PrintMapCommand->click();
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    EXPECT_EQ(pdftest::PageCount(target_), 1);
}
