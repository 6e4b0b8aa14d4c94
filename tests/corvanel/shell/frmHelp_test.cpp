/*
 * Checks that the help note names the scratch folder in use and creates it, and that its OK button
 * closes it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "corvanel/shell/frmHelp.h"

TEST(HelpNote, ScratchLinesNameTheFolderInUseAndItIsCreated) {
    testsupport::TempDir temp;
    // Neither level exists yet, so both must be created.
    const std::filesystem::path folder = temp / "work" / "scratch";
    // Set before the form is loaded, since the label is expected to show this path.
    testsupport::ScopedEnv env("CORVANEL_SCRATCH", folder.string());
    frmHelp& help = forms::Form<frmHelp>();
    EXPECT_EQ(help.windowTitle(), "Help Vantrel 1.0.1");
    EXPECT_TRUE(help.findChild<QLabel*>("lblVersion")->text().contains(QString::fromStdString(folder.string())));
    EXPECT_TRUE(help.findChild<QLabel*>("Label1")->text().contains("created when missing"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // There is no fixture to close windows, so the test unloads its own.
    forms::Unload<frmHelp>();
}

TEST(HelpNote, OKClosesTheNote) {
    forms::ShowForm(forms::Form<frmHelp>());
    forms::Form<frmHelp>().findChild<QPushButton*>("cmdOKAbout")->click();
    shelltest::DeliverDeferredDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmHelp>());
}
