/*
 * Drives the yield-cleaning windows as a user would, by filling boxes and clicking buttons, then
 * checks the messages raised, the state of the widgets and the files written. Most tests open the
 * cleaning window, choose a raw export and an output name, and click the steps in order. Scripted
 * dialog answers go into answers or messages.Queue before the click that needs them, and the
 * dialogs and messages that appear are read back from dialogs and messages. A step button stays
 * enabled until its step succeeds, so a disabled button is the sign of success throughout. Working
 * files go to the scratch folder, which lasts for a whole test, so tests that loop over cases must
 * allow for files left by earlier rounds.
 */
#include "corvanel/cleaning/frmCleanYieldData.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cerrno>
#include <deque>
#include <functional>

#include "CleaningWindowTest.h"
#include "TestSupport.h"
#include "WindowChecks.h"
#include "corvanel/cleaning/frmCleanYieldDataMed.h"
#include "corvanel/cleaning/DataAnalysisReport.h"
#include "corvanel/cleaning/frmHeaderWidth.h"
#include "corvanel/cleaning/frmMsgBoxBigFile.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/common/modExcel.h"

using namespace modCleanYieldData;
using testsupport::MessageRecorder;
using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

using namespace cleaningtest;

// Follows the combine choice from the first window into the cleaning window. Going on without a
// choice is answered with a message and opens nothing, and a confirmed choice replaces the first
// window with the second.
TEST_F(CleaningWindow, ChoiceWindowNeedsACombineAndKeepsTheLastChoice) {
    auto& choice = forms::Form<frmCleanYieldDataMed>();
    EXPECT_FALSE(choice.optAgLeader->isChecked());
    EXPECT_FALSE(choice.optJohnDeere->isChecked());
    choice.cmdGoNextCYMD->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.last(), "Please select combine type");
    EXPECT_EQ(messages.calls()[0].title, "Error Message");
    EXPECT_EQ(messages.calls()[0].icon, forms::Icon::Information);
    EXPECT_TRUE(forms::IsLoaded<frmCleanYieldDataMed>());
    EXPECT_FALSE(forms::IsLoaded<frmCleanYieldData>());

    // The answer has to be queued before the click, because the close question is asked and
    // answered inside click(). With No the window must survive.
    messages.Queue(forms::Answer::No);
    choice.cmdCancelCYMD->click();
    EXPECT_EQ(messages.last(), "Do you want to close the window?");
    EXPECT_EQ(messages.calls().back().title, "Exit Form");
    EXPECT_TRUE(forms::IsLoaded<frmCleanYieldDataMed>());

    // Both radio buttons are clicked so that the later one has to win. The run must then carry
    // John Deere alone, not both flags.
    choice.optAgLeader->click();
    choice.optJohnDeere->click();
    choice.cmdGoNextCYMD->click();
    // A closed window is deleted later through the event loop, so IsLoaded tells the outcome only
    // after the pending deletions have been flushed.
    FlushDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmCleanYieldDataMed>());
    ASSERT_TRUE(forms::IsLoaded<frmCleanYieldData>());
    EXPECT_TRUE(forms::Form<frmCleanYieldData>().isVisible());
    EXPECT_TRUE(forms::Form<frmCleanYieldData>().Run().IsJohnDeere);
    EXPECT_FALSE(forms::Form<frmCleanYieldData>().Run().IsAgLeader);
}

TEST_F(CleaningWindow, LoadsItsDefaults) {
    frmCleanYieldData& w = Open();
    // The width in the run is 0 although the combo box already shows 15 feet: the box is turned
    // into a width when the minimum-yield step runs, not when the window loads.
    EXPECT_EQ(w.Run().HeaderWidth, 0);
    EXPECT_EQ(w.Run().NumDataPoints, 0);
    EXPECT_TRUE(w.Run().IsAgLeader);
    EXPECT_EQ(Text(w.txtMinVelocity), "0.15");
    EXPECT_EQ(Text(w.txtMCLow), "6");
    EXPECT_EQ(Text(w.txtMCHigh), "35");
    EXPECT_EQ(w.cmbHeaderWidth->currentText(), "15 feet head");
    EXPECT_EQ(w.cmbHeaderWidth->count(), 4);
    // Index 3 is the entry that opens the width dialog. Other tests select it by this number, so a
    // new entry in front of it would break them too.
    EXPECT_EQ(w.cmbHeaderWidth->itemText(3), "Others");
    EXPECT_EQ(w.cmbCropName->currentText(), "Corn");
    EXPECT_EQ(w.cmbCropName->count(), 3);
    EXPECT_TRUE(w.chkGenerateReport->isChecked());
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_EQ(w.StatusText(), "Ready");
    // Every step starts enabled. The order is kept by a refusal message on the click, not by
    // greying out later steps, which leaves the disabled state free to mean that a step is done.
    for (const char* name : {"cmdCalMinYieldPhase01", "cmdPhase01CYD", "cmdPhase02CYD", "cmdPhase03CYD",
                             "cmdPhase04CYD", "cmdPhase05CYD", "cmdMinMoistureContent", "cmdMakeHeader",
                             "cmdOpenCleanYieldDataFile"})
        EXPECT_TRUE(w.findChild<QPushButton*>(name)->isEnabled()) << name;
    // These boxes hold counts the phases write, so the user may not edit them. The minimum yield
    // below is different: it stays editable because the low-flow phase reads it again from its
    // box.
    for (const char* name : {"txtHeadDownCount", "txtNumInRangePhase2", "txtNumberInRangePhase3",
                             "txtNumberInRangePhase4", "txtGoodDataPhase5", "txtGoodMC"})
        EXPECT_TRUE(w.findChild<QLineEdit*>(name)->isReadOnly()) << name;
    EXPECT_FALSE(w.txtMinYield->isReadOnly());
}

// Clicks every step in a window where no earlier step has run. Each click must give one refusal
// naming what has to come first and leave its button enabled for a later try.
TEST_F(CleaningWindow, StepsRefuseToRunOutOfOrder) {
    frmCleanYieldData& w = Open();
    const std::vector<std::pair<const char*, const char*>> refusals = {
        {"cmdCalMinYieldPhase01", "Please browse source file, destination file or check the raw input data file. "},
        {"cmdPhase01CYD", "Please browse source file and Calculate Minimum Yield before running Phase I."},
        {"cmdPhase02CYD", "Please browse source file and run Phase I before running Phase II."},
        {"cmdPhase03CYD", "Please browse source file and run Phase I & II before running Phase III."},
        {"cmdPhase04CYD", "Please browse source file and run Phase I, II & III before running Phase IV."},
        {"cmdPhase05CYD", "Please browse source file and run Phase I, II, III, & IV before running Phase V."},
        {"cmdMinMoistureContent", "Please browse source file and run Phase I, II, III, IV, & V before running Phase VI."},
        {"cmdMakeHeader", "Please browse source file and run Phase I, II, III, IV, & V before calculting yield."},
        {"cmdOpenCleanYieldDataFile",
         "Please browse source file and run all Phases and make header before opening clean yield data file."},
    };
    // With the raw file chosen, a step still waits for the ones before it.
    w.txtInputFileCYD->setText("/data/raw.txt");
    for (const auto& [name, message] : refusals) {
        SCOPED_TRACE(name);
        // The recorder is emptied each round so that the count of one belongs to this button
        // alone.
        messages.clear();
        w.findChild<QPushButton*>(name)->click();
        ASSERT_EQ(messages.calls().size(), 1u);
        EXPECT_EQ(messages.last(), message);
        EXPECT_EQ(messages.calls()[0].title, "Error Message");
        EXPECT_EQ(messages.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_TRUE(w.findChild<QPushButton*>(name)->isEnabled());
    }
    // A refusal has to come before any work, so not even the first file of the chain may appear.
    EXPECT_FALSE(std::filesystem::exists(scratch / kYieldFile));
}

// Runs the steps up to the low-flow phase on 300 real records and checks that the counts agree
// from phase to phase. Records may be sorted into groups but not lost, so each phase's groups must
// add up to what the phase before it passed on.
TEST_F(CleaningWindow, RunsPhasesOneToFiveOnARealCornExport) {
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, "Browse file collected from yield monitor.");
    // The proposed output name is the raw file's name with its extension changed to xlsx. The
    // scripted answer then picks field.csv instead, which shows that the proposal does not bind
    // the user.
    EXPECT_EQ(dialogs[1].proposedName, "basswood_first300.xlsx");
    EXPECT_EQ(Text(w.txtNoOfDataPoints), "300");
    EXPECT_EQ(Text(w.txtOutputFileCYD), (scratch / "field.csv").string());
    w.cmbHeaderWidth->setEditText("20 feet head");

    for (QPushButton* button : {w.cmdCalMinYieldPhase01, w.cmdPhase01CYD, w.cmdPhase02CYD, w.cmdPhase03CYD,
                                w.cmdPhase04CYD}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The window resets the status and hides the progress bar inside the click, so both can be
        // checked at once without running the event loop.
        button->click();
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(w.StatusText(), "Ready");
        EXPECT_FALSE(w.ProgressBar1->isVisible());
    }
    EXPECT_EQ(Texts(), std::vector<std::string>{}) << "no message on the way";
    // The width comes from the text of the combo box: "20 feet head" gives 20.
    EXPECT_EQ(w.Run().HeaderWidth, 20);
    // Once a run has begun, its files, crop and width are locked. Changing one halfway would mix
    // results from two different inputs.
    EXPECT_FALSE(w.imageBrowseRawDataFile->isEnabled());
    EXPECT_FALSE(w.imageBrowseOutputDataFile->isEnabled());
    EXPECT_FALSE(w.cmbCropName->isEnabled());
    EXPECT_FALSE(w.cmbHeaderWidth->isEnabled());

    // Every record has its header down and a non-zero cycle and distance.
    EXPECT_EQ(Text(w.txtHeadDownCount), "300");
    EXPECT_EQ(Text(w.txtHeadUpCount), "0");
    const long long inRange = std::stoll(Text(w.txtNumInRangePhase2));
    // In range, too high and too low together make 299, one less than the 300 records with the
    // header down. A change to how records are passed on would show here first.
    EXPECT_EQ(inRange + std::stoll(Text(w.txtNumHigh)) + std::stoll(Text(w.txtNumLow)), 299);
    const long long fastEnough = std::stoll(Text(w.txtNumberInRangePhase3));
    // The speed phase splits only the records the range phase kept, and the low-flow phase below
    // splits only the fast ones, so each sum must return the count of the phase before.
    EXPECT_EQ(fastEnough + std::stoll(Text(w.txtNumSlowYieldPhase3)), inRange);
    EXPECT_EQ(std::stoll(Text(w.txtNumberInRangePhase4)) + std::stoll(Text(w.txtNumberLowYieldPhase4)), fastEnough);
    const double minimumYield = std::stod(Text(w.txtMinYield));
    // The upper bound is the corn cap of 40 bu/acre, which holds whether or not the computed value
    // had to be capped.
    EXPECT_GE(minimumYield, 0);
    EXPECT_LE(minimumYield, 40);
    // The phases leave kWorkingFile as their result. A kNewWorkingFile still in the folder would
    // mean that a phase ended before finishing with it.
    EXPECT_FALSE(std::filesystem::exists(scratch / kNewWorkingFile));
    for (const char* file : {kYieldFile, kYieldRawFile, kWorkingFile, kHeadUpFile, kFastFile, kSlowFile,
                             kZeroToOneMphFile, kLowYieldFile})
        EXPECT_TRUE(std::filesystem::exists(scratch / file)) << file;

}

// Shows the crop limits on the computed minimum yield: 40 for corn, 10 for soybeans and wheat. A
// value over the limit is replaced by it with a notice, and one below it is shown as computed,
// without any message.
TEST_F(CleaningWindow, CapsTheMinimumYieldOfEachCrop) {
    struct Case {
        const char* crop;
        double flow;
        std::string shown;
        std::vector<std::string> messages;
    };
    // Ten equal records give a deviation of 0, so the minimum yield is the record's yield:
    // 20 lb/s gives about 196 bu/ac of corn, 2 lb/s about 19.6.
    const std::vector<Case> cases = {
        {"Corn", 20, "40", {"The minimum yield of corn is very high. Recommended 40 bu/acre."}},
        {"Corn", 2, "19.64", {}},
        {"Soybeans", 20, "10", {"The minimum yield of soybean is very high. Recommended 10 bu/acre."}},
        {"WHEAT", 20, "10", {"The minimum yield of Wheat is very high. Recommended 10 bu/acre."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crop);
        std::string raw;
        // The expected 19.64 agrees with 2 lb/s over 5 feet by the default 15-foot header: 2 x
        // 43560 / 75 = 1161.6 lb an acre, / 56 = 20.74 bu, and x 0.80 / 0.845 for moisture brought
        // from 20 to 15.5 percent gives 19.64. The width thus comes from the combo box and not
        // from the 240 in the record.
        for (int i = 0; i < 10; ++i)
            raw += "-93.2,41.5," + std::to_string(c.flow) +
                   ",1,1,60,240,20,33,1,2,\"F\",\"L\",\"" + std::string(c.crop) + "\",7,0,1\n";
        WriteFile(scratch / "raw.txt", raw);
        frmCleanYieldData& w = Open();
        ChooseFiles(w, scratch / "raw.txt");
        w.cmbCropName->setEditText(c.crop);
        // Clears what opening and browsing may have recorded, so the comparison below sees only
        // the messages of the minimum-yield step.
        messages.clear();
        w.cmdCalMinYieldPhase01->click();
        EXPECT_EQ(Text(w.txtMinYield), c.shown);
        EXPECT_EQ(Texts(), c.messages);
        if (!c.messages.empty()) {
            // Capping is a notice, not a failure: it has no icon, carries the application's name
            // instead of "Error Message" as its title, and the step still counts as done.
            EXPECT_EQ(messages.calls()[0].icon, forms::Icon::None);
            EXPECT_EQ(messages.calls()[0].title, QCoreApplication::applicationName().toStdString());
        }
        EXPECT_FALSE(w.cmdCalMinYieldPhase01->isEnabled());
        // Each round needs a new window, because the steps done in this one stay disabled. After
        // the flush w refers to a deleted object and must not be used.
        w.close();
        FlushDeletes();
    }
}

// Covers the inputs the minimum-yield step rejects. Each one must give exactly one message, write
// no yield file, and leave both the step and the crop box usable so that the user can correct the
// entry and press again.
TEST_F(CleaningWindow, PhaseOneFailuresAreReportedAndLeaveTheStepOpen) {
    struct Case {
        const char* name;
        std::string crop, width;
        std::string message;
    };
    // The first crop is spelled in UTF-8 bytes, so the case also proves that a non-ASCII name
    // passes through the Qt text box and back into the message unchanged. The last two widths both
    // end as 0: a text that matches no entry is not read as a number, even one like "25 feet
    // head".
    const std::vector<Case> cases = {
        {"crop none of the three", "Ma\xc3\xafs", "20 feet head",
         "The crop \"Ma\xc3\xafs\" is none of Corn, Soybeans and Wheat; choose one of them."},
        {"crop differs from the file's", "Wheat", "20 feet head",
         "Crop name in raw data file and the crop name in the form did not match."},
        {"Others with no width typed", "Corn", "Others",
         "The header width is 0 feet: choose a header width, or type one through \"Others\"."},
        {"width text of no item", "Corn", "25 feet head",
         "The header width is 0 feet: choose a header width, or type one through \"Others\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmCleanYieldData& w = Open();
        ChooseFiles(w, kData / "basswood_first300.txt");
        w.cmbCropName->setEditText(QString::fromStdString(c.crop));
        w.cmbHeaderWidth->setEditText(QString::fromStdString(c.width));
        messages.clear();
        w.cmdCalMinYieldPhase01->click();
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(messages.calls()[0].title, "Error Message");
        EXPECT_TRUE(w.cmdCalMinYieldPhase01->isEnabled());
        EXPECT_TRUE(w.cmbCropName->isEnabled());
        EXPECT_EQ(w.StatusText(), "Ready");
        // The scratch folder is shared by all rounds, so a yield file written by an earlier case
        // would make this check fail in the later ones as well.
        EXPECT_FALSE(std::filesystem::exists(scratch / kYieldFile));
        w.close();
        FlushDeletes();
    }
}

// Pins which record decides the crop. The file holds corn, corn, soybeans while the form is at its
// default of Corn, so a check of the first record or of the majority would pass; the mismatch
// appears only because the last record is compared.
TEST_F(CleaningWindow, CropCheckReadsTheLastRecordOfAnAgLeaderFile) {
    std::string raw;
    for (const char* crop : {"CORN", "CORN", "SOYBEANS"})
        raw += "-93.2,41.5,5,1,1,60,240,20,33,1,2,\"F\",\"L\",\"" + std::string(crop) + "\",7,0,1\n";
    WriteFile(scratch / "mixed.txt", raw);
    frmCleanYieldData& w = Open();
    ChooseFiles(w, scratch / "mixed.txt");
    w.cmdCalMinYieldPhase01->click();
    EXPECT_EQ(messages.last(), "Crop name in raw data file and the crop name in the form did not match.");
    EXPECT_TRUE(w.cmdCalMinYieldPhase01->isEnabled());
    // Lower case matches the file's SOYBEANS, and the earlier mismatch leaves nothing behind that
    // would stop the second try.
    w.cmbCropName->setEditText("soybeans");
    w.cmdCalMinYieldPhase01->click();
    EXPECT_FALSE(w.cmdCalMinYieldPhase01->isEnabled());
    // The crop is unset until a minimum-yield step has succeeded, so it has to be tested before it
    // is dereferenced.
    ASSERT_TRUE(w.RunCrop());
    EXPECT_EQ(*w.RunCrop(), Crop::Soybeans);
}

// Covers the width dialog behind the "Others" entry: what it refuses, how an accepted width
// reaches both the combo box and the run, and that cancelling leaves the width already held.
TEST_F(CleaningWindow, HeaderWidthDialogTakesOnlyAWidthAboveZero) {
    frmCleanYieldData& w = Open();
    w.cmbHeaderWidth->setCurrentIndex(3);
    // Qt emits activated only when the user picks an entry, not for setCurrentIndex, so the signal
    // is emitted by hand to open the dialog.
    emit w.cmbHeaderWidth->activated(3);
    ASSERT_TRUE(forms::IsLoaded<frmHeaderWidth>());
    frmHeaderWidth& dialog = forms::Form<frmHeaderWidth>();
    // Text, zero and a negative number share one message, and the dialog stays open after each so
    // that the user can type again.
    for (const char* bad : {"abc", "0", "-3"}) {
        SCOPED_TRACE(bad);
        messages.clear();
        dialog.txtHeaderWidth->setText(bad);
        dialog.btnOK->click();
        EXPECT_EQ(messages.last(), "The header width must be a number of feet above 0.");
        EXPECT_TRUE(forms::IsLoaded<frmHeaderWidth>());
    }
    dialog.txtHeaderWidth->setText("22.5");
    dialog.btnOK->click();
    FlushDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmHeaderWidth>());
    // The dialog writes its number in the same form as the fixed entries and also sets the run's
    // width at once, before any step has run.
    EXPECT_EQ(w.cmbHeaderWidth->currentText(), "22.5 feet head");
    EXPECT_EQ(w.Run().HeaderWidth, 22.5);

    w.cmbHeaderWidth->setCurrentIndex(3);
    emit w.cmbHeaderWidth->activated(3);
    forms::Form<frmHeaderWidth>().CancelButton->click();
    FlushDeletes();
    // After a cancel the box reads "Others" again, but the run still holds 22.5. The word alone
    // therefore does not mean that there is no width; the step fails on it only while the held
    // width is 0.
    EXPECT_EQ(w.cmbHeaderWidth->currentText(), "Others");
    EXPECT_EQ(w.Run().HeaderWidth, 22.5);
}

TEST_F(CleaningWindow, OutputDialogProposesANameAndRefusesOneItsDerivedFilesWouldOverwrite) {
    frmCleanYieldData& w = Open();
    const std::string out = scratch.path().string();
    w.imageBrowseOutputDataFile->click();
    EXPECT_EQ(messages.last(), "Please browse raw data file.");
    // Without a raw file there is no name to propose, so the click ends in a message before any
    // dialog opens.
    EXPECT_TRUE(dialogs.empty());

    // The raw file need not exist here. Only its name is used: plot.txt leads to the proposal
    // plot.xlsx.
    w.txtInputFileCYD->setText("/data/plot.txt");
    w.txtOutputFileCYD->setText(QString::fromStdString(out + "/kept.csv"));
    // An empty optional in answers stands for a cancelled dialog.
    answers = {std::nullopt};
    w.imageBrowseOutputDataFile->click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].proposedName, "plot.xlsx");
    EXPECT_EQ(dialogs[0].title, "Select destination file ");
    EXPECT_EQ(dialogs[0].defaultExtension, "xlsx");
    EXPECT_EQ(Text(w.txtOutputFileCYD), "") << "the first cancel empties the box";

    struct Case {
        std::optional<std::string> answer;
        std::string box;
    };
    w.txtOutputFileCYD->setText(QString::fromStdString(out + "/kept.csv"));
    // The rows build on each other. plot.csv is accepted; the cancel and the two refused names
    // leave it in place; plot.xlsx then replaces it; and a relative name empties the box. Changing
    // the order of the rows changes what the box is expected to hold.
    for (const Case& c : std::vector<Case>{{out + "/plot.csv", out + "/plot.csv"},
                                           {std::nullopt, out + "/plot.csv"},
                                           {out + "/plot.dat", out + "/plot.csv"},
                                           {"/missing/plot.xlsx", out + "/plot.csv"},
                                           {out + "/plot.xlsx", out + "/plot.xlsx"},
                                           {"relative.csv", ""}}) {
        SCOPED_TRACE(c.answer.value_or("cancel"));
        answers = {c.answer};
        w.imageBrowseOutputDataFile->click();
        EXPECT_EQ(Text(w.txtOutputFileCYD), c.box);
    }
    // Three messages in all: the one about browsing the raw file first, plot.dat, and the folder
    // that does not exist. The cancel and the relative name are silent.
    ASSERT_EQ(messages.calls().size(), 3u);
    // The report copy takes the output's name with the extension dat, so an output called plot.dat
    // would be the very file that copy is written to.
    EXPECT_EQ(messages.calls()[1].text,
              "The output file " + out + "/plot.dat would be overwritten by the clean yield workbook or the report "
              "copy made beside it; choose a name with another extension.");
    EXPECT_EQ(messages.calls()[2].text,
              "The folder /missing of the output file /missing/plot.xlsx does not exist; choose an output file in a "
              "folder that does.");
}

// Takes away the file a phase reads, checks the failure, then puts the same bytes back. This shows
// that a failed phase changes nothing that would prevent a second try, and that the next phase
// stays barred until that try succeeds.
TEST_F(CleaningWindow, FailedPhaseStaysOpenAndItsSuccessorWaits) {
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    w.cmdCalMinYieldPhase01->click();
    ASSERT_FALSE(w.cmdCalMinYieldPhase01->isEnabled());
    // Kept in memory so that the file can be restored exactly after the failure.
    const std::string yields = ReadFile(scratch / kYieldFile);
    std::filesystem::remove(scratch / kYieldFile);
    w.cmdPhase01CYD->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    // rfind with position 0 equal to 0 is a starts-with test. Only the opening is compared, since
    // the rest of the message names a path.
    EXPECT_EQ(messages.last().rfind("Close input output data file(s) before running the program. The file ", 0), 0u)
        << messages.last();
    EXPECT_TRUE(w.cmdPhase01CYD->isEnabled());
    EXPECT_EQ(w.StatusText(), "Ready") << "a failed step resets the status as a finished one does";
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    w.cmdPhase02CYD->click();
    EXPECT_EQ(messages.last(), "Please browse source file and run Phase I before running Phase II.");

    WriteFile(scratch / kYieldFile, yields);
    w.cmdPhase01CYD->click();
    EXPECT_FALSE(w.cmdPhase01CYD->isEnabled());
    EXPECT_EQ(w.StatusText(), "Ready");
    EXPECT_FALSE(w.ProgressBar1->isVisible());
}

// The minimum yield is read from its box when the low-flow phase runs, so an edit made after it
// was computed counts. Text, a negative number and an empty box are refused with the entry quoted;
// 0 is the lowest value accepted.
TEST_F(CleaningWindow, LowFlowPhaseRefusesAMinimumYieldBelowZeroOrNotANumber) {
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    w.cmbHeaderWidth->setEditText("20 feet head");
    for (QPushButton* button : {w.cmdCalMinYieldPhase01, w.cmdPhase01CYD, w.cmdPhase02CYD, w.cmdPhase03CYD})
        button->click();
    ASSERT_FALSE(w.cmdPhase03CYD->isEnabled());
    for (const char* bad : {"abc", "-1", ""}) {
        SCOPED_TRACE(bad);
        messages.clear();
        w.txtMinYield->setText(bad);
        w.cmdPhase04CYD->click();
        EXPECT_EQ(Texts(), std::vector<std::string>{"The minimum yield \"" + std::string(bad) +
                                                    "\" is not a number of 0 or more."});
        EXPECT_TRUE(w.cmdPhase04CYD->isEnabled());
    }
    w.txtMinYield->setText("0");
    w.cmdPhase04CYD->click();
    EXPECT_FALSE(w.cmdPhase04CYD->isEnabled());
    // No yield lies below a minimum of 0, so the phase must succeed without setting any record
    // aside.
    EXPECT_EQ(Text(w.txtNumberLowYieldPhase4), "0");
}

// Follows a tab-delimited export from the browse, which converts it into a file in the scratch
// folder, through the same phases as an Ag Leader file. It also checks that a typed header width
// outlasts the dialog being opened a second time.
TEST_F(CleaningWindow, JohnDeereExportIsConvertedAndCleaned) {
    frmCleanYieldData& w = Open(true);
    ChooseFiles(w, kData / "sample1_tab_first200.txt");
    EXPECT_EQ(Text(w.txtNoOfDataPoints), "200");
    EXPECT_EQ(w.StatusText(), "Opening raw data file");
    // The crop name is taken from the export while browsing, before any step has been pressed.
    EXPECT_EQ(w.Run().JohnDeereCropName, "Soybeans");
    EXPECT_TRUE(std::filesystem::exists(scratch / kJohnDeereRawFile));

    w.cmbCropName->setEditText("Soybeans");
    w.cmbHeaderWidth->setCurrentIndex(3);
    emit w.cmbHeaderWidth->activated(3);
    forms::Form<frmHeaderWidth>().txtHeaderWidth->setText("24");
    forms::Form<frmHeaderWidth>().btnOK->click();
    FlushDeletes();
    // The dialog left open again is closed by phase I, which keeps the width typed before.
    w.cmbHeaderWidth->setCurrentIndex(3);
    emit w.cmbHeaderWidth->activated(3);
    for (QPushButton* button : {w.cmdCalMinYieldPhase01, w.cmdPhase01CYD, w.cmdPhase02CYD, w.cmdPhase03CYD,
                                w.cmdPhase04CYD})
        button->click();
    FlushDeletes();
    // The combo box reads "Others" again at this point, so the width of 24 can only come from the
    // run, which the reopened dialog never overwrote.
    EXPECT_FALSE(forms::IsLoaded<frmHeaderWidth>());
    EXPECT_EQ(w.Run().HeaderWidth, 24);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The minimum yield of soybean is very high. Recommended 10 bu/acre."});
    EXPECT_EQ(Text(w.txtMinYield), "10");
    EXPECT_FALSE(w.cmdPhase04CYD->isEnabled());
    const long long headDown = std::stoll(Text(w.txtHeadDownCount));
    // Header down and header up together must cover all 200 records of the export.
    EXPECT_EQ(headDown + std::stoll(Text(w.txtHeadUpCount)), 200);
    // Records keep the 16-field layout through the phases.
    const std::string working = ReadFile(scratch / kWorkingFile);
    const std::string firstLine = working.substr(0, working.find("\r\n"));
    // Fifteen commas separate sixteen fields. Counting them in the first line is enough to notice
    // a phase that drops or adds a column.
    EXPECT_EQ(std::count(firstLine.begin(), firstLine.end(), ','), 15);
}

// A conversion that fails must also remove the result of an earlier one. If it stayed, the next
// step could clean the old field's records under the new file's name.
TEST_F(CleaningWindow, JohnDeereConversionFailureIsReported) {
    frmCleanYieldData& w = Open(true);
    // Plants an earlier result, so that its absence at the end proves a removal and not just that
    // nothing was written.
    WriteFile(scratch / kJohnDeereRawFile, "an earlier conversion\r\n");
    answers = {(scratch / "missing.txt").string()};
    w.imageBrowseRawDataFile->click();
    // The system's own error text is built from ENOENT at run time because its wording differs
    // between platforms.
    EXPECT_EQ(messages.last(), "The John Deere file could not be converted. The file " +
                                   (scratch / "missing.txt").string() +
                                   " cannot be opened: " + testsupport::SystemErrorText(ENOENT) + ".");
    EXPECT_FALSE(std::filesystem::exists(scratch / kJohnDeereRawFile)) << "phase I must not read a stale copy";
}

// Checks what a browse changes when it fails and when it is cancelled. A broken file replaces the
// name in the box but not the count, while a cancel changes nothing at all.
TEST_F(CleaningWindow, BrowsingABrokenExportReportsItAndKeepsTheOldCount) {
    frmCleanYieldData& w = Open();
    answers = {(kData / "basswood_first300.txt").string()};
    w.imageBrowseRawDataFile->click();
    ASSERT_EQ(Text(w.txtNoOfDataPoints), "300");
    // Ten items after 300 complete records of 17 make record 301 incomplete, which is what the
    // expected message reports.
    WriteFile(scratch / "broken.txt", ReadFile(kData / "basswood_first300.txt") + "1,2,3,4,5,6,7,8,9,10\n");
    answers = {(scratch / "broken.txt").string()};
    w.imageBrowseRawDataFile->click();
    EXPECT_EQ(messages.last(), "Plese check input data file. broken.txt ends inside record 301: it has 10 of its 17 items.");
    EXPECT_EQ(Text(w.txtNoOfDataPoints), "300");
    EXPECT_EQ(Text(w.txtInputFileCYD), (scratch / "broken.txt").string());
    EXPECT_EQ(w.StatusText(), "Ready");

    // The status already reads "Ready", so a cancel that reset it would go unnoticed. A text that
    // no step sets makes such a reset visible.
    w.SetStatusText("Ready for the cancel");
    answers = {std::nullopt};
    w.imageBrowseRawDataFile->click();
    EXPECT_EQ(Text(w.txtInputFileCYD), (scratch / "broken.txt").string());
    EXPECT_EQ(w.Run().NumDataPoints, 300);
    EXPECT_EQ(w.StatusText(), "Ready for the cancel");
}

// Refresh discards the window and returns to the combine choice with nothing ticked. The window
// opened afterwards must not inherit the combine type or the raw file of the one before.
TEST_F(CleaningWindow, RefreshStartsOverWithTheCombineChoice) {
    frmCleanYieldData& w = Open(true);
    w.txtInputFileCYD->setText("/data/raw.txt");
    w.cmdRefreshCYD->click();
    FlushDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmCleanYieldData>());
    ASSERT_TRUE(forms::IsLoaded<frmCleanYieldDataMed>());
    EXPECT_FALSE(forms::Form<frmCleanYieldDataMed>().optJohnDeere->isChecked());
    frmCleanYieldData& fresh = Open();
    EXPECT_FALSE(fresh.Run().IsJohnDeere);
    EXPECT_EQ(Text(fresh.txtInputFileCYD), "");

    // With Yes queued the same close question lets the window go, the counterpart of the No tried
    // on the choice window.
    messages.Queue(forms::Answer::Yes);
    fresh.cmdCancelCYD->click();
    FlushDeletes();
    EXPECT_EQ(messages.last(), "Do you want to close the window?");
    EXPECT_FALSE(forms::IsLoaded<frmCleanYieldData>());
}

// Numbers typed into the boxes, shown in them and written to files must use a point even if the
// process locale uses a comma. C number parsing under such a locale would stop "0.2" at the point
// and read 0.
TEST_F(CleaningWindow, FiguresStayInTheCLocaleUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale locale;
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale installed";
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    w.cmbHeaderWidth->setEditText("20 feet head");
    w.txtMinVelocity->setText("0.2");
    w.cmdCalMinYieldPhase01->click();
    w.cmdPhase01CYD->click();
    w.cmdPhase02CYD->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_FALSE(w.cmdPhase02CYD->isEnabled());
    EXPECT_EQ(Text(w.txtAverage).find(','), std::string::npos);
    EXPECT_NE(Text(w.txtAverage).find('.'), std::string::npos);
    const std::string yields = ReadFile(scratch / kYieldFile);
    // The first 30 characters reach just past the third field, enough to show that longitude,
    // latitude and flow all kept their points.
    EXPECT_EQ(yields.substr(0, 30), "-93.277204 , 41.537132 , 2.7 ,");
}

// Takes one real export through every step to the saved workbooks, and checks how the counts on
// the form, the clean file and the report agree with each other.
TEST_F(CleaningWindow, RunsEveryStepToTheWorkbooksAndCloses) {
    // Has to come before the last step, so that the workbook it opens is recorded in shown.
    HookDesktop();
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    w.cmbHeaderWidth->setEditText("20 feet head");
    RunThrough(w, w.cmdMakeHeader);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    for (QPushButton* button : {w.cmdPhase05CYD, w.cmdMinMoistureContent, w.cmdMakeHeader})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(w.StatusText(), "Ready");
    EXPECT_FALSE(w.ProgressBar1->isVisible());

    // The extent as six-decimal coordinates, the lengths in feet with two decimals.
    for (QLineEdit* box : {w.txtMinLatPhase05, w.txtMaxLatPhase05, w.txtMinLongPhase05, w.txtMaxLongPhase05}) {
        const std::string text = Text(box);
        ASSERT_NE(text.find('.'), std::string::npos) << text;
        // Six is an upper limit, not a fixed length, because trailing zeros are dropped: -93.3 is
        // shown as such.
        EXPECT_LE(text.size() - text.find('.') - 1, 6u) << text;
    }
    EXPECT_LT(std::stod(Text(w.txtMinLongPhase05)), std::stod(Text(w.txtMaxLongPhase05)));
    EXPECT_GT(std::stod(Text(w.txtDistanceEWPhase05)), 0);
    const long long good = std::stoll(Text(w.txtGoodDataPhase5));
    // The three groups of this phase need not use up all the records it received, so the sum is
    // only bounded by the earlier count. The moisture groups below must match exactly.
    EXPECT_LE(good + std::stoll(Text(w.txtHighFlowPhase5)) + std::stoll(Text(w.txtLowFlowPhase5)),
              std::stoll(Text(w.txtNumberInRangePhase4)));
    const long long clean = std::stoll(Text(w.txtGoodMC));
    EXPECT_EQ(clean + std::stoll(Text(w.txtLowMC)) + std::stoll(Text(w.txtHighMC)) +
                  std::stoll(Text(w.txtNoLowFlowRate)),
              good);

    const std::string cleanFile = ReadFile(scratch / kCleanYieldFile);
    // The last column names the moisture the yield is adjusted to, 15.5 for corn. A soybean run
    // writes 13 there.
    EXPECT_EQ(cleanFile.substr(0, cleanFile.find("\r\n")),
              "Longitude,Latitude,Flow,Distance,Swath,Moisture,Crop,Elevation,Yield_Bu/Ac15.5");
    // One line for each clean record and one for the header, so the file and the count on the form
    // have to agree.
    EXPECT_EQ(std::count(cleanFile.begin(), cleanFile.end(), '\n'), clean + 1);
    // Make Header removes the working file when it succeeds. Phases that read it cannot be run
    // afterwards, which another test relies on.
    EXPECT_FALSE(std::filesystem::exists(scratch / kWorkingFile));
    const std::string report = ReadFile(scratch / kReportFile);
    // The report copy lies beside the chosen output and takes its name, so field.csv leads to
    // field.dat. Both files must be identical.
    EXPECT_EQ(ReadFile(scratch / "field.dat"), report);
    EXPECT_NE(report.find("Phase VII (min-max moisture content)            :  Num in range    - " + Text(w.txtGoodMC) +
                          "\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Combine type               :           Ag Leader\r\n"), std::string::npos);

    w.cmdOpenCleanYieldDataFile->click();
    FlushDeletes();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    // Two workbooks are saved, but only the three-column one is opened for the user.
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{scratch / "field_3col.xlsx"});
    EXPECT_TRUE(std::filesystem::exists(scratch / "field.xlsx"));
    EXPECT_FALSE(forms::IsLoaded<frmCleanYieldData>()) << "the results are with the user";
}

// From 65000 records on, the last step shows a note with the place of the clean file and saves no
// workbooks. Both sides of the limit are tried, as well as texts that are no number, which count
// as small.
TEST_F(CleaningWindow, BigCleanFileGetsTheNoteInsteadOfWorkbooks) {
    struct Case {
        const char* count;
        bool note;
    };
    for (const Case& c : std::vector<Case>{{"65000", true}, {"64999", false}, {"", false}, {"many", false}}) {
        SCOPED_TRACE(c.count);
        HookDesktop();
        // Without this the workbook saved in an earlier round would satisfy the check below even
        // if this round wrote none.
        std::filesystem::remove(scratch / "field.xlsx");
        frmCleanYieldData& w = Open();
        ChooseFiles(w, kData / "basswood_first300.txt");
        RunThrough(w, w.cmdMakeHeader);
        // The decision is taken from the text of this box, so the limit can be reached without a
        // file of that size.
        w.txtGoodMC->setText(c.count);
        // The 64999 round leaves field_3col.xlsx in the folder, so the following round is asked
        // whether to replace it and needs a Yes to go on.
        messages.Queue(forms::Answer::Yes);
        messages.Queue(forms::Answer::Yes);
        w.cmdOpenCleanYieldDataFile->click();
        FlushDeletes();
        EXPECT_EQ(forms::IsLoaded<frmMsgBoxBigFile>(), c.note);
        EXPECT_EQ(forms::IsLoaded<frmCleanYieldData>(), c.note);
        EXPECT_EQ(std::filesystem::exists(scratch / "field.xlsx"), !c.note);
        EXPECT_EQ(shown.size(), c.note ? 0u : 1u);
        // Without the note the window has closed itself and w refers to a deleted object, so the
        // round has to end here.
        if (!c.note) continue;
        frmMsgBoxBigFile& note = forms::Form<frmMsgBoxBigFile>();
        EXPECT_TRUE(note.isVisible());
        EXPECT_EQ(note.windowTitle(), "Message - Big File");
        EXPECT_EQ(note.lblNoOfRecords->text(), "65000");
        EXPECT_EQ(note.Label3->text(), "Your clean yield data file contains  ");
        EXPECT_EQ(note.Label5->text().toStdString(),
                  "Your clean yield data file saved in " + (scratch / kCleanYieldFile).string());
        // Showing the note counts as finishing the step, yet the window stays open behind it and
        // has to be closed by the test.
        EXPECT_FALSE(w.cmdOpenCleanYieldDataFile->isEnabled());
        note.cmdOKMBF->click();
        FlushDeletes();
        EXPECT_FALSE(forms::IsLoaded<frmMsgBoxBigFile>());
        w.close();
        FlushDeletes();
    }
}

// A field too wide for the position phase stops it with a message. The measured extent is still
// shown so that the user can see why, but the counts stay empty and the moisture phase remains
// barred.
TEST_F(CleaningWindow, FieldBeyondTheSizeLimitShowsItsExtentAndStaysOpen) {
    // Records three miles apart.
    std::string raw;
    // The longitudes span 0.05 degrees, which at latitude 41.5 is roughly 13,700 feet, well over
    // the 10560 checked below. The latitude is the same in every record, so the north-south
    // distance must be 0.
    for (double longitude : {-93.30, -93.30, -93.29, -93.25})
        raw += std::to_string(longitude) + ",41.5,10,1,1,60,240,20,33,1,2,\"F\",\"L\",\"CORN\",7,0,1\n";
    WriteFile(scratch / "wide.txt", raw);
    frmCleanYieldData& w = Open();
    ChooseFiles(w, scratch / "wide.txt");
    w.txtMinVelocity->setText("0.5");
    RunThrough(w, w.cmdPhase04CYD);
    messages.clear();
    w.cmdPhase05CYD->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.last(), kDistanceProblem);
    EXPECT_EQ(messages.calls()[0].icon, forms::Icon::Information);
    EXPECT_EQ(messages.calls()[0].title, "Error Message");
    EXPECT_TRUE(w.cmdPhase05CYD->isEnabled());
    EXPECT_EQ(Text(w.txtMinLongPhase05), "-93.3");
    EXPECT_EQ(Text(w.txtMaxLongPhase05), "-93.25");
    EXPECT_EQ(Text(w.txtMinLatPhase05), "41.5");
    EXPECT_EQ(Text(w.txtDistanceNSPhase05), "0");
    EXPECT_GT(std::stod(Text(w.txtDistanceEWPhase05)), 10560);
    EXPECT_EQ(Text(w.txtGoodDataPhase5), "");
    EXPECT_EQ(w.StatusText(), "Ready");
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    // Filled extent boxes do not open the next step; only a phase that finished does.
    w.cmdMinMoistureContent->click();
    EXPECT_EQ(messages.last(), "Please browse source file and run Phase I, II, III, IV, & V before running Phase VI.");
}

// Make Header may follow the position phase directly, but the workbook step still insists on the
// moisture phase. Since Make Header removes the working file, the moisture phase can no longer be
// made up for afterwards.
TEST_F(CleaningWindow, MakeHeaderRunsWithoutTheMoisturePhaseWhichRefusesLimitsThatAreNoNumbers) {
    frmCleanYieldData& w = Open(true);
    ChooseFiles(w, kData / "sample1_tab_first200.txt");
    w.cmbCropName->setEditText("Soybeans");
    w.cmbHeaderWidth->setCurrentIndex(3);
    emit w.cmbHeaderWidth->activated(3);
    forms::Form<frmHeaderWidth>().txtHeaderWidth->setText("24");
    forms::Form<frmHeaderWidth>().btnOK->click();
    RunThrough(w, w.cmdPhase05CYD);
    messages.clear();
    w.txtMCHigh->setText("high");
    w.cmdMinMoistureContent->click();
    // Both limits are quoted as typed although only one is wrong. The low one is the default 6.
    EXPECT_EQ(Texts(), std::vector<std::string>{"The moisture content limits must be numbers: Low \"6\", High \"high\"."});
    EXPECT_TRUE(w.cmdMinMoistureContent->isEnabled());
    // The refusal comes before the file is touched, so Make Header can still use it.
    EXPECT_TRUE(std::filesystem::exists(scratch / kWorkingFile));

    w.chkGenerateReport->setChecked(false);
    w.cmdMakeHeader->click();
    EXPECT_FALSE(w.cmdMakeHeader->isEnabled());
    const std::string clean = ReadFile(scratch / kCleanYieldFile);
    EXPECT_EQ(clean.substr(0, clean.find("\r\n")),
              "Longitude,Latitude,Flow,Distance,Swath,Moisture,Crop,Elevation,Yield_Bu/Ac13");
    // With the moisture phase left out, the clean file holds every record the position phase found
    // good, plus the header line.
    EXPECT_EQ(std::count(clean.begin(), clean.end(), '\n'), std::stoll(Text(w.txtGoodDataPhase5)) + 1);
    const std::string report = ReadFile(scratch / kReportFile);
    EXPECT_NE(report.find("Combine type               :           John Deere\r\n"), std::string::npos);
    // The count of a phase that never ran is left blank in the report instead of being given as 0.
    EXPECT_NE(report.find("\r\n                                                   Low flow rate   - \r\n\r\n"),
              std::string::npos);
    // The tick box governs only the copy beside the output. The report in the scratch folder is
    // written either way.
    EXPECT_FALSE(std::filesystem::exists(scratch / "field.dat")) << "Generate Report not ticked";

    messages.clear();
    w.cmdOpenCleanYieldDataFile->click();
    EXPECT_EQ(messages.last(),
              "Please browse source file and run all Phases and make header before opening clean yield data file.");
    w.txtMCHigh->setText("35");
    w.cmdMinMoistureContent->click();
    // The limits are valid now, so the failure comes from the working file that Make Header
    // removed.
    EXPECT_EQ(messages.last().rfind("Close input output data file(s) before running the program. The file ", 0), 0u)
        << messages.last();
    EXPECT_TRUE(w.cmdMinMoistureContent->isEnabled());
}

// The workbook step fails twice for different reasons, first by the user's No and then because its
// source is gone. Both times the window, the button and the existing workbook have to remain.
TEST_F(CleaningWindow, FailedWorkbookStepKeepsTheWindowAndItsButton) {
    HookDesktop();
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    RunThrough(w, w.cmdMakeHeader);
    ASSERT_FALSE(w.cmdMakeHeader->isEnabled());
    // The chosen output is field.csv, so no save dialog has asked about field.xlsx and the step
    // has to ask before replacing it.
    WriteFile(scratch / "field.xlsx", "kept");
    messages.Queue(forms::Answer::No);
    w.cmdOpenCleanYieldDataFile->click();
    FlushDeletes();
    ASSERT_TRUE(forms::IsLoaded<frmCleanYieldData>());
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The file " + (scratch / "field.xlsx").string() + " exists already. Do you want to replace it?",
                           "The clean yield workbooks were not saved: " + (scratch / "field.xlsx").string() +
                               " exists and was kept."}));
    EXPECT_EQ(messages.calls()[1].title, "Error Message");
    EXPECT_TRUE(w.cmdOpenCleanYieldDataFile->isEnabled());
    EXPECT_EQ(ReadFile(scratch / "field.xlsx"), "kept");
    EXPECT_TRUE(shown.empty());

    // Even with Yes waiting, the old workbook must keep its content, because a replacement may not
    // begin without a clean file to fill it.
    std::filesystem::remove(scratch / kCleanYieldFile);
    messages.Queue(forms::Answer::Yes);
    w.cmdOpenCleanYieldDataFile->click();
    FlushDeletes();
    ASSERT_TRUE(forms::IsLoaded<frmCleanYieldData>());
    EXPECT_EQ(messages.last(), "The clean yield file cannot be opened. The file " +
                                   (scratch / kCleanYieldFile).string() + " does not exist.");
    EXPECT_EQ(ReadFile(scratch / "field.xlsx"), "kept");
}

// Make Header whose report cannot be written is not done: Open Clean Yield Data File waits, and
// Make Header pressed again writes the report alone, beside the clean file it made.
TEST_F(CleaningWindow, AFailedReportKeepsMakeHeaderOpenAndTheWorkbooksWaiting) {
    HookDesktop();
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    RunThrough(w, w.cmdMinMoistureContent);
    ASSERT_EQ(Texts(), std::vector<std::string>{});
    // A directory with the report's name makes writing fail on every platform and for every user,
    // which file permissions would not.
    std::filesystem::create_directory(scratch / kReportFile);
    w.cmdMakeHeader->click();
    ASSERT_EQ(messages.calls().size(), 1u) << messages.last();
    EXPECT_EQ(messages.calls()[0].title, "Error Message");
    EXPECT_EQ(messages.last().rfind("The data analysis report was not written in full.", 0), 0u) << messages.last();
    EXPECT_TRUE(w.cmdMakeHeader->isEnabled());
    // The clean file is already complete although the step failed. Its content is kept to compare
    // with what is there after the second press.
    const std::string clean = ReadFile(scratch / kCleanYieldFile);
    w.cmdOpenCleanYieldDataFile->click();
    EXPECT_EQ(messages.last(),
              "Please browse source file and run all Phases and make header before opening clean yield data file.");
    EXPECT_FALSE(std::filesystem::exists(scratch / "field.xlsx"));
    EXPECT_TRUE(shown.empty());

    // remove also deletes an empty directory, which frees the name for the report.
    std::filesystem::remove(scratch / kReportFile);
    messages.clear();
    w.cmdMakeHeader->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_FALSE(w.cmdMakeHeader->isEnabled());
    EXPECT_EQ(ReadFile(scratch / kCleanYieldFile), clean);
    EXPECT_EQ(ReadFile(scratch / "field.dat"), ReadFile(scratch / kReportFile));
    w.cmdOpenCleanYieldDataFile->click();
    FlushDeletes();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{scratch / "field_3col.xlsx"});
}

// Each output the cleaning writes over is asked for first, No the default: the report copy at Make
// Header (No, Enter and Escape on the real box keep it, and Make Header still succeeds) and the
// three-column workbook (they keep both workbooks and the step open); the output name chosen in
// the save dialog, which asked already, is not asked again.
TEST_F(CleaningWindow, EachOutputItWritesOverIsAskedForFirstButTheNameTheDialogChose) {
    HookDesktop();
    // nine is picked in the save dialog later on, while three and copy are names derived from it.
    // That difference decides which of them the window asks about.
    const auto nine = scratch / "field.xlsx", three = scratch / "field_3col.xlsx", copy = scratch / "field.dat";
    for (const auto& file : {nine, three, copy}) WriteFile(file, "kept");
    auto question = [](const std::filesystem::path& file) {
        return "The file " + file.string() + " exists already. Do you want to replace it?";
    };
    for (const testsupport::NamedPress& c : testsupport::NoEnterEscape()) {
        SCOPED_TRACE(c.name);
        frmCleanYieldData& run = Open();
        answers = {(kData / "basswood_first300.txt").string(), nine.string()};
        run.imageBrowseRawDataFile->click();
        run.imageBrowseOutputDataFile->click();
        {
            // These are real message boxes, and one press is scripted because the report copy is
            // the only question expected up to Make Header. The block limits their lifetime to
            // this part.
            testsupport::PressedMessageBoxes boxes({c.press});
            RunThrough(run, run.cmdMakeHeader);
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question(copy)});
            EXPECT_EQ(boxes.answers, std::vector<forms::Answer>{forms::Answer::No});
        }
        EXPECT_FALSE(run.cmdMakeHeader->isEnabled());
        EXPECT_EQ(ReadFile(copy), "kept");
        // Returns the messages to the recorder after the real boxes, before the window is closed
        // and the next round begins.
        messages.Listen();
        run.close();
        FlushDeletes();
        messages.clear();
    }

    frmCleanYieldData& w = Open();
    answers = {(kData / "basswood_first300.txt").string(), nine.string()};
    w.imageBrowseRawDataFile->click();
    w.imageBrowseOutputDataFile->click();
    // The same No, now through the recorder, which also keeps the default answer offered with a
    // question.
    messages.Queue(forms::Answer::No);
    RunThrough(w, w.cmdMakeHeader);
    EXPECT_EQ(Texts(), std::vector<std::string>{question(copy)});
    EXPECT_EQ(messages.calls()[0].defaultAnswer, forms::Answer::No);
    EXPECT_FALSE(w.cmdMakeHeader->isEnabled());
    EXPECT_EQ(ReadFile(copy), "kept");
    EXPECT_NE(ReadFile(scratch / kReportFile), "") << "the report in the scratch folder is written";

    for (const testsupport::NamedPress& c : testsupport::NoEnterEscape()) {
        SCOPED_TRACE(c.name);
        // Two presses are needed: the first answers the question and Return then dismisses the
        // failure message that follows. That is why only the first answer is compared below.
        testsupport::PressedMessageBoxes boxes({c.press, testsupport::KeyOnBox(Qt::Key_Return)});
        w.cmdOpenCleanYieldDataFile->click();
        FlushDeletes();
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{question(three), "The clean yield workbooks were not saved: " +
                                                                                three.string() + " exists and was kept."}));
        EXPECT_EQ(boxes.answers[0], forms::Answer::No);
        // The output chosen in the dialog must stay untouched as well, so the question about the
        // second workbook has to be settled before the first one is written.
        EXPECT_EQ(ReadFile(nine), "kept");
        EXPECT_EQ(ReadFile(three), "kept");
        EXPECT_TRUE(w.cmdOpenCleanYieldDataFile->isEnabled());
    }

    messages.Listen();
    messages.clear();
    messages.Queue(forms::Answer::Yes);
    w.cmdOpenCleanYieldDataFile->click();
    FlushDeletes();
    EXPECT_EQ(Texts(), std::vector<std::string>{question(three)});
    // An xlsx file is a zip archive and begins with the letters PK, so this tells a real workbook
    // from the planted text.
    EXPECT_EQ(ReadFile(nine).rfind("PK", 0), 0u);
    EXPECT_EQ(ReadFile(three).rfind("PK", 0), 0u);
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{three});
}

// Extends the locale check over the whole chain, to the clean file, the report and the cells of
// the workbook. The limit of 6.5 brings a decimal point through an input box into the report.
TEST_F(CleaningWindow, WholeRunStaysInTheCLocaleUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale locale;
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale installed";
    HookDesktop();
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    w.cmbHeaderWidth->setEditText("20 feet head");
    w.txtMCLow->setText("6.5");
    RunThrough(w, w.cmdOpenCleanYieldDataFile);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    const std::string clean = ReadFile(scratch / kCleanYieldFile);
    // The first record phase III passes.
    const std::string first = clean.substr(clean.find("\r\n") + 2, 31);
    EXPECT_EQ(first, "-93.277146 , 41.537136 , 5.86 ,");
    // Python opens the workbook independently of the program. Row 2 is the first record below the
    // header, and its coordinates must equal those at the start of the clean file.
    EXPECT_EQ(RunPython("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                        "print(ws['A2'].value, ws['B2'].value)",
                        {(scratch / "field_3col.xlsx").string()}),
              "-93.277146 41.537136\n");
    EXPECT_NE(ReadFile(scratch / kReportFile).find("Low         - 6.5\r\n"), std::string::npos);
}

// Breaks each step in turn after the steps before it have succeeded. Whatever the cause, the step
// must report exactly once, stay enabled, hide the progress bar, reset the status and hold back
// its successor.
TEST_F(CleaningWindow, EachFailingStepReportsOnceThroughItsResultAndResetsTheProgress) {
    struct Case {
        const char* step;
        size_t index;                      // the step that fails, after the steps before it succeeded
        std::function<void(frmCleanYieldData&)> breakIt;
    };
    // Builds the action that deletes one scratch file. The inner function keeps its own copy of
    // the name, as it runs long after remove has returned.
    auto remove = [this](const char* file) {
        return [this, file](frmCleanYieldData&) { std::filesystem::remove(scratch / file); };
    };
    const std::vector<Case> cases = {
        {"phase I: a crop of none of the three", 0, [](frmCleanYieldData& w) { w.cmbCropName->setEditText("Rye"); }},
        {"phase II: the yield file gone", 1, remove(kYieldFile)},
        {"phase III: a tolerance that is no number", 2, [](frmCleanYieldData& w) { w.txtMinVelocity->setText("abc"); }},
        {"phase IV: the working file gone", 3, remove(kWorkingFile)},
        {"phase V: a minimum yield that is no number", 4, [](frmCleanYieldData& w) { w.txtMinYield->setText("x"); }},
        {"phase VI: the working file gone", 5, remove(kWorkingFile)},
        {"phase VII: a limit that is no number", 6, [](frmCleanYieldData& w) { w.txtMCHigh->setText("high"); }},
        {"Make Header: the working file gone", 7, remove(kWorkingFile)},
        {"workbooks: the clean yield file gone", 8, remove(kCleanYieldFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        HookDesktop();
        frmCleanYieldData& w = Open();
        ChooseFiles(w, kData / "basswood_first300.txt");
        w.cmbHeaderWidth->setEditText("20 feet head");
        // The order matters: index in each case points into this list, and everything in front of
        // it is clicked first.
        const std::vector<QPushButton*> steps = {w.cmdCalMinYieldPhase01, w.cmdPhase01CYD, w.cmdPhase02CYD,
                                                 w.cmdPhase03CYD,         w.cmdPhase04CYD, w.cmdPhase05CYD,
                                                 w.cmdMinMoistureContent, w.cmdMakeHeader, w.cmdOpenCleanYieldDataFile};
        for (size_t before = 0; before < c.index; ++before) steps[before]->click();
        // Proves that the earlier steps were silent, so the single message counted below belongs
        // to the broken step.
        ASSERT_EQ(Texts(), std::vector<std::string>{});
        // Done only now, because the steps read their boxes and files when clicked and an earlier
        // change could stop a step that is meant to succeed.
        c.breakIt(w);
        steps[c.index]->click();
        FlushDeletes();
        ASSERT_TRUE(forms::IsLoaded<frmCleanYieldData>()) << "a failed step leaves the window open";
        ASSERT_EQ(messages.calls().size(), 1u) << messages.last();
        EXPECT_EQ(messages.calls()[0].title, "Error Message");
        EXPECT_TRUE(steps[c.index]->isEnabled());
        EXPECT_FALSE(w.ProgressBar1->isVisible());
        EXPECT_EQ(w.StatusText(), "Ready");
        // The step after it waits (Make Header needs phases I to VI only, not the moisture phase).
        if (c.index + 1 < steps.size() && steps[c.index] != w.cmdMinMoistureContent) {
            steps[c.index + 1]->click();
            EXPECT_NE(messages.last().find("Please browse source file"), std::string::npos) << messages.last();
        }
        w.close();
        FlushDeletes();
        messages.clear();
        // A workbook left in the folder would bring a replace question into a later round and
        // upset its message count.
        std::filesystem::remove(scratch / "field.xlsx");
    }
}

// Showing the progress bar during a step must not shift the buttons or resize the window, since a
// button could otherwise move away under the pointer.
TEST_F(CleaningWindow, TheProgressBarTakesItsReservedRowAndMovesNoButton) {
    frmCleanYieldData& w = Open();
    // Layouts are applied by the event loop, so positions are only final after pending events have
    // been handled. The same holds after the bar is shown.
    QApplication::processEvents();
    const QRect firstButton = w.cmdCalMinYieldPhase01->geometry();
    const QRect lastButton = w.cmdCancelCYD->geometry();
    const QSize window = w.size();
    w.ProgressBar1->show();
    QApplication::processEvents();
    EXPECT_TRUE(w.ProgressBar1->isVisible());
    EXPECT_EQ(w.cmdCalMinYieldPhase01->geometry(), firstButton);
    EXPECT_EQ(w.cmdCancelCYD->geometry(), lastButton);
    EXPECT_EQ(w.size(), window);
    EXPECT_LT(w.ProgressBar1->geometry().bottom(), firstButton.top());
}

// A file without tabs is turned away before the conversion starts, so the earlier choice survives
// complete: name, count, crop and converted file. A conversion that fails because the file cannot
// be opened removes the converted file instead.
TEST_F(CleaningWindow, AJohnDeereBrowseRefusesAFileWithoutTabsBeforeWritingAnything) {
    frmCleanYieldData& w = Open(true);
    ChooseFiles(w, kData / "sample1_tab_first200.txt");
    ASSERT_EQ(Text(w.txtNoOfDataPoints), "200");
    const std::string converted = ReadFile(scratch / kJohnDeereRawFile);
    const std::filesystem::path comma = kData / "basswood_first300.txt";
    answers = {comma.string()};
    w.imageBrowseRawDataFile->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"The file " + comma.string() +
                                                " has no tab in it: a John Deere export is tab-delimited. Choose the "
                                                "John Deere text export."});
    EXPECT_EQ(messages.calls()[0].title, "Error Message");
    EXPECT_EQ(Text(w.txtInputFileCYD), (kData / "sample1_tab_first200.txt").string()) << "the earlier choice stays";
    EXPECT_EQ(Text(w.txtNoOfDataPoints), "200");
    EXPECT_EQ(w.Run().JohnDeereCropName, "Soybeans");
    EXPECT_EQ(ReadFile(scratch / kJohnDeereRawFile), converted) << "the earlier conversion stays";

    // The run goes on with the earlier export.
    w.cmbCropName->setEditText("Soybeans");
    w.cmbHeaderWidth->setEditText("20 feet head");
    messages.clear();
    // Running a step shows that the kept files and figures still fit together, not just that each
    // looks unchanged.
    w.cmdCalMinYieldPhase01->click();
    EXPECT_FALSE(w.cmdCalMinYieldPhase01->isEnabled()) << messages.last();
}

// Each dialog opens in the folder of the file already in its own box, and only an empty box falls
// back on the folder chosen last.
TEST_F(CleaningWindow, FileDialogsOpenInTheFolderOfTheirBoxElseTheLastFolderChosen) {
    // The last folder is held outside the window, so it is emptied here to keep earlier tests from
    // deciding where the first dialog opens.
    forms::SetLastDialogFolder({});
    frmCleanYieldData& w = Open();
    ChooseFiles(w, kData / "basswood_first300.txt");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].directory, "") << "nothing chosen yet: the working folder";
    EXPECT_EQ(dialogs[1].directory, kData.string()) << "the output box is empty: the folder chosen last";
    answers = {std::nullopt, std::nullopt};
    w.imageBrowseOutputDataFile->click();
    w.imageBrowseRawDataFile->click();
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[2].directory, scratch.path().string()) << "the folder of the output file in its box";
    // The folder chosen last is the scratch folder by now, since the output was picked after the
    // raw file. Getting the data folder here proves that the box comes first.
    EXPECT_EQ(dialogs[3].directory, kData.string()) << "the folder of the raw file in its box";
}

// Checks that no text is cut off in either window, neither at the size it opens with nor at its
// smallest.
TEST_F(CleaningWindow, BigFileNoteResizesAndShowsItsWholeTexts) {
    frmMsgBoxBigFile& note = forms::Form<frmMsgBoxBigFile>();
    // A seven-digit count makes the label wider than the five digits of the limit itself, so the
    // layout is tried with a long number.
    note.lblNoOfRecords->setText("1234567");
    const testsupport::SizeCheck check = testsupport::CheckSizes(note);
    EXPECT_TRUE(check.resizable);
    EXPECT_EQ(check.cutAtStart, std::vector<std::string>{});
    EXPECT_EQ(check.cutSmallest, std::vector<std::string>{});
    EXPECT_EQ(check.cutLarger, std::vector<std::string>{});
    const testsupport::SizeCheck cleaning = testsupport::CheckSizes(Open());
    EXPECT_EQ(cleaning.cutAtStart, std::vector<std::string>{});
    EXPECT_EQ(cleaning.cutSmallest, std::vector<std::string>{});
}
