/*
 * Makes the steps of the cleaning fail on purpose and checks that the user gets a message naming
 * the file or folder while the files on disk stay as they were. Writes are made to fail in a child
 * process with reduced rights or a file-size limit, and reads by removing an input between two
 * steps. Further tests choose paths where the cleaning would write over its own input, and expect
 * a refusal. The usual pattern is to prepare the files, take a Snapshot, run the failing step and
 * compare with a second Snapshot.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "CleaningWindowTest.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/files/SaveFiles.h"
#include "corvanel/common/modCommon.h"

using namespace modCleanYieldData;
using cleaningtest::FlushDeletes;
using cleaningtest::kData;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::ScopedEnv;
using testsupport::Snapshot;
using testsupport::StepOutcome;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// The cleaning window with the tool's folders under one root that the unprivileged child may
// enter and read: the raw input and the output beside it in one folder, the scratch folder in
// another.
class CleaningFaults : public cleaningtest::CleaningWindow {
protected:
    // The base class sets up the file dialog answers and so has to run first. The name scratch
    // means this class's folder under root here, not the temporary folder of the same name in the
    // base class.
    void SetUp() override {
        CleaningWindow::SetUp();
        HookDesktop();
        fs::create_directories(input);
        fs::create_directories(scratch);
        fs::copy_file(kData / "basswood_first300.txt", input / "field.txt");
        fs::copy_file(kData / "sample1_tab_first200.txt", input / "export.txt");
    }

    // Used instead of the base class's ChooseFiles, which would put the output in the base class's
    // own scratch folder, outside root and so outside the snapshots.
    void Browse(frmCleanYieldData& w, const fs::path& raw) {
        answers = {raw.string(), (input / "field.csv").string()};
        w.imageBrowseRawDataFile->click();
        w.imageBrowseOutputDataFile->click();
    }
    // The steps in order: phases I to VII, Make Header with its clean yield file and report, then the
    // clean yield workbooks.
    static std::vector<QPushButton*> Phases(frmCleanYieldData& w) {
        // The position in this list is the step number used below: 0 is phase I, 4 is phase V, 7
        // is Make Header and 8 the workbooks.
        return {w.cmdCalMinYieldPhase01, w.cmdPhase01CYD, w.cmdPhase02CYD, w.cmdPhase03CYD, w.cmdPhase04CYD,
                w.cmdPhase05CYD,         w.cmdMinMoistureContent, w.cmdMakeHeader, w.cmdOpenCleanYieldDataFile};
    }

    // Members are initialised in the order declared, so root must stay above the two paths built
    // from it, and scratch above the environment variable.
    TempDir root;
    fs::path input = root / "fields";
    fs::path scratch = root / "scratch";
    // The base class has already set this variable to its own folder. This member is constructed
    // later, so its value is the one in force during the test.
    ScopedEnv scratchEnv{"CORVANEL_SCRATCH", scratch.string()};
};

}  // namespace

// Runs each of the nine steps against each fault. The steps before it run normally in the test
// process, so the step under test is the first to meet the fault.
TEST_F(CleaningFaults, FailingWritesOfEachPhaseLeaveEveryFileAndTheStepOpen) {
    struct Fault {
        const char* name;
        testsupport::ChildLimits limits;
        std::string cause;
    };
    // The first fault takes away the user's right to write, so creating a file fails with EACCES.
    // The second caps a file at 4096 bytes, so a write starts well and breaks off with EFBIG.
    const Fault faults[] = {
        {"scratch folder the user cannot write", {std::nullopt, true}, "cannot be written: " + testsupport::SystemErrorText(EACCES) + "."},
        {"disk full halfway (file-size limit)", {4096, false},
         "could not be written in full: " + files::DescribeWriteError(EFBIG) + "."},
    };
    // An earlier full run leaves every record file, which the failed runs must keep as they are.
    {
        frmCleanYieldData& w = Open();
        Browse(w, input / "field.txt");
        for (QPushButton* button : Phases(w)) button->click();
        // This first run finds no earlier files to replace, so not even a question may appear.
        ASSERT_TRUE(messages.calls().empty()) << messages.last();
        w.close();
        FlushDeletes();
    }
    for (const Fault& fault : faults) {
        for (size_t step = 0; step < 9; ++step) {
            SCOPED_TRACE(std::string(fault.name) + ", phase " + std::to_string(step + 1));
            frmCleanYieldData& w = Open();
            Browse(w, input / "field.txt");
            for (size_t before = 0; before < step; ++before) Phases(w)[before]->click();
            // Make Header asks before it writes over the earlier run's report copy, and is answered yes.
            for (const forms::MessageBoxCall& call : messages.calls())
                ASSERT_NE(call.text.find(" exists already. Do you want to replace it?"), std::string::npos) << call.text;
            // The questions from the steps before must not be counted with the messages of the
            // step under test.
            messages.clear();
            // Comes after the earlier steps, so that the files they have just written are covered
            // too.
            testsupport::OpenToOthers(root.path());
            // Taken after the earlier steps as well, so a difference found later can come only
            // from the failing step.
            const auto files = Snapshot(root.path());

            // The click happens in the child, so the button state and messages it leaves are to be
            // read there and handed back as a StepOutcome.
            const auto outcome = RunInChild(fault.limits, [&] {
                QPushButton* button = Phases(w)[step];
                button->click();
                // Questions (replace an earlier workbook?) are answered yes; one error message follows.
                const auto errors = std::count_if(messages.calls().begin(), messages.calls().end(),
                                                  [](const auto& call) { return call.title == "Error Message"; });
                // The button must still be enabled, so the user can try again, and exactly one
                // error may have been shown.
                return StepOutcome{button->isEnabled() && errors == 1, messages.last()};
            });
            // A child that died has no outcome worth checking, so this comes before the checks of
            // its message.
            ASSERT_TRUE(outcome.finished);
            EXPECT_TRUE(outcome.step.ok) << "the step stays open after one message: " << outcome.step.message;
            EXPECT_NE(outcome.step.message.find(root.path().string()), std::string::npos) << outcome.step.message;
            if (step < 5) {
                // Phase I checks the output's folder first, which a user who may write neither folder
                // cannot write either.
                const fs::path named = step == 0 && fault.limits.unprivileged ? input : scratch;
                EXPECT_NE(outcome.step.message.find(named.string()), std::string::npos) << outcome.step.message;
                EXPECT_NE(outcome.step.message.find(fault.cause), std::string::npos) << outcome.step.message;
            }
            if (step > 0 && step < 5) {
                EXPECT_EQ(outcome.step.message.rfind("Close input output data file(s) before running the program.", 0),
                          0u);
            }
            EXPECT_EQ(Snapshot(root.path()), files) << "no half-written file, no file changed";
            // The window is closed and its deferred deletion carried out, so the next Open starts
            // with a new one.
            w.close();
            FlushDeletes();
        }
    }
}

// Calls the conversion directly, without a window. The export is read from one folder and the
// converted file belongs in the other, so both lie under the root being watched.
TEST_F(CleaningFaults, FailingConversionWritesKeepTheExportAndLeaveNoPartialFile) {
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        testsupport::OpenToOthers(root.path());
        testsupport::ExpectFailureLeavesFiles(root.path(), fault.limits, (scratch / kJohnDeereRawFile).string(), [&] {
            const ConversionOutcome converted = ConvertJohnDeereFile(input / "export.txt", scratch);
            return StepOutcome{converted.ok, converted.message};
        });
    }
}

TEST_F(CleaningFaults, InputRemovedBetweenTwoStepsIsReportedAndTheOtherFilesStay) {
    const PhaseInput phase{scratch, Layout::AgLeader, {}};
    MinimumYieldInput first;
    first.rawInput = input / "field.txt";
    first.scratch = scratch;
    first.cropText = first.fileCropText = "CORN";
    first.headerWidth = 20;
    first.numDataPoints = 300;
    struct Case {
        const char* name;
        fs::path removed;
        // The call is stored and not made at once, because the file has to be removed first.
        // Wrapping each result as Outcome lets steps with different result types share one
        // signature.
        std::function<Outcome()> step;
    };
    const std::vector<Case> cases = {
        {"raw file before phase I", input / "field.txt", [&] { return Outcome(CalculateMinimumYield(first)); }},
        {"yield file before phase II", scratch / kYieldFile, [&] { return Outcome(RemoveHeadUpRecords(phase)); }},
        {"working file before phase III", scratch / kWorkingFile,
         [&] { return Outcome(RemoveSpeedChangeRecords(phase, 0.2)); }},
        {"working file before phase IV", scratch / kWorkingFile, [&] { return Outcome(RemoveSlowSpeedRecords(phase)); }},
        {"working file before phase V", scratch / kWorkingFile,
         [&] { return Outcome(RemoveLowFlowRecords(phase, Crop::Corn, 40)); }},
    };
    const std::string raw = ReadFile(input / "field.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case deletes the raw file, so it is written back before each case.
        WriteFile(input / "field.txt", raw);
        // These two phases produce the yield file and the working file that the later cases
        // remove.
        ASSERT_TRUE(CalculateMinimumYield(first).ok);
        ASSERT_TRUE(RemoveHeadUpRecords(phase).ok);
        fs::remove(c.removed);
        // Taken after the removal, so the missing file is not counted as a change, but a step that
        // created it again would be.
        const auto files = Snapshot(root.path());
        const Outcome outcome = c.step();
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.message.find(c.removed.string()), std::string::npos) << outcome.message;
        EXPECT_EQ(Snapshot(root.path()), files);
    }
}

// Input and output would be the same file here. The refusal has to come before anything is opened
// for writing, which the unchanged text shows.
TEST_F(CleaningFaults, RecordFileOfTheRunIsRefusedAsRawInput) {
    // A raw file kept in the scratch folder under a record file's name would be written over.
    const std::string export_ = ReadFile(input / "export.txt");
    WriteFile(scratch / kJohnDeereRawFile, export_);
    const ConversionOutcome converted = ConvertJohnDeereFile(scratch / kJohnDeereRawFile, scratch);
    EXPECT_FALSE(converted.ok);
    EXPECT_EQ(converted.message, RunRecordFileMessage(scratch / kJohnDeereRawFile));
    EXPECT_EQ(ReadFile(scratch / kJohnDeereRawFile), export_);

    const std::string raw = ReadFile(input / "field.txt");
    for (const char* name : {kYieldFile, kYieldRawFile, kWorkingFile, kLowYieldFile}) {
        SCOPED_TRACE(name);
        // The content is a valid raw file each time, so the name and folder alone can be the
        // reason for the refusal.
        WriteFile(scratch / name, raw);
        MinimumYieldInput in;
        in.rawInput = scratch / name;
        in.scratch = scratch;
        in.cropText = in.fileCropText = "CORN";
        in.headerWidth = 20;
        in.numDataPoints = 300;
        const MinimumYieldOutcome outcome = CalculateMinimumYield(in);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, RunRecordFileMessage(scratch / name));
        EXPECT_EQ(ReadFile(scratch / name), raw);
    }
}

TEST_F(CleaningFaults, WindowRefusesAnOutputThatWouldOverwriteAnInput) {
    // Gives the second case a raw file named field.dat, the name the report copy takes when the
    // output is field.csv.
    fs::copy_file(input / "field.txt", input / "field.dat");
    struct Case {
        const char* name;
        fs::path raw, output;
    };
    const Case cases[] = {
        {"output is the raw file", input / "field.txt", input / "field.txt"},
        {"report copy beside the output is the raw file", input / "field.dat", input / "field.csv"},
        {"output is a record file of the run", input / "field.txt", scratch / kWorkingFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmCleanYieldData& w = Open();
        // The answers are used up in order: the first browse takes the raw file, the second the
        // output.
        answers = {c.raw.string(), c.output.string()};
        w.imageBrowseRawDataFile->click();
        messages.clear();
        w.imageBrowseOutputDataFile->click();
        // The message names the output the user chose, even in the second case, where the clash is
        // with field.dat.
        EXPECT_EQ(messages.last(), "The output file " + c.output.string() +
                                       " or a file made beside it would overwrite the raw data file or a record "
                                       "file of the cleaning; choose another name.");
        EXPECT_EQ(messages.calls().at(0).title, "Error Message");
        // The refused name is not kept, and browsing stays possible so that another can be chosen.
        EXPECT_TRUE(w.txtOutputFileCYD->text().isEmpty());
        EXPECT_TRUE(w.imageBrowseOutputDataFile->isEnabled());
        w.close();
        FlushDeletes();
    }
}

TEST_F(CleaningFaults, WindowRefusesARecordFileAsRawInputAtPhaseOne) {
    const std::string raw = ReadFile(input / "field.txt");
    WriteFile(scratch / kWorkingFile, raw);
    frmCleanYieldData& w = Open();
    answers = {(scratch / kWorkingFile).string(), (input / "field.csv").string()};
    w.imageBrowseRawDataFile->click();
    w.imageBrowseOutputDataFile->click();
    // Discards whatever browsing reported, so the refusal checked below is the one given by phase
    // I.
    messages.clear();
    w.cmdCalMinYieldPhase01->click();
    EXPECT_EQ(messages.last(), RunRecordFileMessage(scratch / kWorkingFile));
    EXPECT_TRUE(w.cmdCalMinYieldPhase01->isEnabled());
    // The working file, which a run would write over, still holds the raw text.
    EXPECT_EQ(ReadFile(scratch / kWorkingFile), raw);
}
