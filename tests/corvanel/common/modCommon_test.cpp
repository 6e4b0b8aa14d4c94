/*
 * Exercises the window-centring, scratch-folder, file-open and overwrite-confirmation helpers of
 * modCommon against real widgets, temporary folders and scripted dialogs. Environment variables,
 * dialog answers and button presses are set up before each call, and the tests then check both the
 * returned value and what the user would have been shown. Most cases run from small tables, with a
 * trace naming the failing row.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "TestSupport.h"
#include "corvanel/common/modCommon.h"

TEST(CenterActiveForm, CentresWithoutClampingAWindowWiderThanTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case { int width, height; };
    // The oversized rows need negative offsets: a frame 400 pixels wider than the screen must
    // start 200 left of its edge, and one 60 taller must start 30 above its top.
    const Case cases[] = {{300, 200}, {screen.width() + 400, 100}, {200, screen.height() + 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QWidget window;
        window.setFixedSize(c.width, c.height);
        window.show();
        modCommon::CenterActiveForm(window);
        // The expectation uses the frame, which can be larger than the fixed client size once the
        // window system adds borders and a title bar.
        EXPECT_EQ(window.frameGeometry().left(), screen.left() + (screen.width() - window.frameGeometry().width()) / 2);
        EXPECT_EQ(window.frameGeometry().top(), screen.top() + (screen.height() - window.frameGeometry().height()) / 2);
    }
}

TEST(ScratchFolder, IsTheNamedFolderCreatedWhenMissingOrEmptyWhenItCannotBe) {
    testsupport::TempDir temp;
    // A regular file cannot have children, so naming a folder beneath it makes creation fail
    // regardless of permissions.
    testsupport::WriteFile(temp / "file", "");
    struct Case { std::filesystem::path named; bool usable; };
    const Case cases[] = {
        {temp / "a" / "b" / "scratch", true},
        {temp.path(), true},
        {temp / "file" / "scratch", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.string());
        testsupport::ScopedEnv env("CORVANEL_SCRATCH", c.named.string());
        const std::filesystem::path folder = modCommon::ScratchFolder();
        EXPECT_EQ(folder, c.usable ? c.named : std::filesystem::path());
        if (c.usable) {
            EXPECT_TRUE(std::filesystem::is_directory(folder));
        }
    }
}

TEST(ScratchFolder, DefaultsToScratchInTheHomeFolder) {
    testsupport::TempDir home;
    // Redirecting HOME keeps the default folder, which the call creates, inside the temporary
    // directory.
    testsupport::ScopedEnv homeEnv("HOME", home.path().string());
    testsupport::ScopedEnv scratchEnv("CORVANEL_SCRATCH", "");
    EXPECT_EQ(modCommon::ScratchFolder(), home / "scratch");
    EXPECT_TRUE(std::filesystem::is_directory(home / "scratch"));
}

TEST(GetOpenFilename, ShowsTheWindowsDialogInTheBoxsFolderAndAnswersFalseOnCancel) {
    std::vector<forms::FileDialogCall> calls;
    // The handler captures this by reference, so assigning it later changes what the next dialog
    // returns; with no value it plays a cancelled dialog.
    std::optional<std::string> answer;
    forms::SetFileDialogHandler([&](const forms::FileDialogCall& call) {
        calls.push_back(call);
        return answer;
    });
    QLineEdit box;
    EXPECT_EQ(modCommon::GetOpenFilename("Excel File,*.xls", "Browse grid file", box), "False");
    answer = "/data/field.xlsx";
    box.setText("/fields/north/grid.xlsx");
    EXPECT_EQ(modCommon::GetOpenFilename("CSV Files,*.csv,Text Files,*.txt", "Browse input data file", box),
              "/data/field.xlsx");
    box.clear();
    modCommon::GetOpenFilename("Excel File,*.xls", "Browse raw data file", box);
    // The handler refers to locals of this test, so it is replaced before the ASSERT below, which
    // can return early.
    forms::SetDefaultTestHandlers();
    // ASSERT rather than EXPECT, because the indexing that follows would run out of bounds with
    // fewer calls.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].title, "Browse grid file");
    // The caller asked for *.xls alone; the dialog is expected to offer *.xlsx as well.
    EXPECT_EQ(calls[0].filter, "Excel File (*.xlsx *.xls)");
    EXPECT_EQ(calls[1].filter, "CSV Files (*.csv);;Text Files (*.txt)");
    EXPECT_EQ(calls[1].directory, "/fields/north");
    EXPECT_EQ(calls[2].directory, "/data") << "an empty box: the folder chosen last";
}

// The question before an output is written over, as the real box asks it: No, Enter and Escape
// keep the file, only Yes lets it go; a file that does not exist, or the very file the save dialog
// asked about, is not asked for.
TEST(ConfirmReplace, NoEnterAndEscapeKeepTheFileOnlyYesReplacesIt) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "grids.xlsx";
    testsupport::WriteFile(file, "last year's");
    std::vector<testsupport::NamedPress> cases = testsupport::NoEnterEscape();
    cases.push_back({"Yes", testsupport::ClickOnBox(QMessageBox::Yes)});
    for (const testsupport::NamedPress& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PressedMessageBoxes boxes({c.press});
        EXPECT_EQ(modCommon::ConfirmReplace(file), std::string(c.name) == "Yes");
        EXPECT_EQ(boxes.Texts(),
                  std::vector<std::string>{"The file " + file.string() + " exists already. Do you want to replace it?"});
    }

    testsupport::MessageRecorder recorder;
    EXPECT_TRUE(modCommon::ConfirmReplace(dir / "none.xlsx"));
    EXPECT_TRUE(modCommon::ConfirmReplace(file, modCommon::ChooseName(file.string())));
    // Both answers were true without a question, so the empty record is what separates them from a
    // confirmed Yes.
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    // Written again since the dialog asked, the file is another one: the question comes back.
    const modCommon::ChosenName chosen = modCommon::ChooseName(file.string());
    // The new text also differs in length, so the two versions differ in size even if both writes
    // get the same timestamp.
    testsupport::WriteFile(file, "written since, and longer");
    EXPECT_TRUE(modCommon::ConfirmReplace(file, chosen));
    // The true result alone would look the same as a skipped question; the single recorded call
    // shows it was asked.
    EXPECT_EQ(recorder.calls().size(), 1u);
}
