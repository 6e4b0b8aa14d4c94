/*
 * Runs OpenCleanYieldDataFile on a small clean yield file and checks the two workbooks it saves,
 * the questions it asks before replacing a file, and what lies on disk after a refusal, a kill or
 * a full disk. Input and output sit in separate temporary folders, so a listing of the output
 * folder shows just what the step left there. Saved workbooks are read back with openpyxl, a
 * reader independent of the code that wrote them. Steps that are to be killed go through the
 * child-process helpers, and the test then inspects the folders they leave behind.
 */
#include "corvanel/cleaning/CleanYieldWorkbook.h"

#include <gtest/gtest.h>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "corvanel/cleaning/DataAnalysisReport.h"
#include "corvanel/common/modPlacing.h"
#include "platform/files/StagingNames.h"

using namespace modCleanYieldData;
using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The fields carry spaces around their commas and the lines end in CRLF, so the cells expected
// below also show that numbers arrive as numbers and that the padding is gone.
const char* const kCleanFile =
    "Longitude,Latitude,Flow,Distance,Swath,Moisture,Crop,Elevation,Yield_Bu/Ac15.5\r\n"
    "-93.277204 , 41.537132 , 2.7 , 74 , 240 , 15 ,CORN, 896.2 , 59.2571428571429 \r\n"
    "-93.277174 , 41.537134 , 5.79 , 92 , 240 , 15.25 ,CORN, 895.1 , 102.123456789012 \r\n";

// Each sheet of the workbook through openpyxl: its cells row by row, then per column the
// number format of row 2, then whether row 1 is bold and centred.
const char* const kDescribe = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(values_only=True): print(repr(row))
print([ws.cell(2, c).number_format for c in range(1, ws.max_column + 1)])
print(all(ws.cell(1, c).font.b for c in range(1, ws.max_column + 1)),
      {ws.cell(1, c).alignment.horizontal for c in range(1, ws.max_column + 1)})
)";

// Gives each test its own spreadsheet instance, folders and list of questions. The instance lives
// for the whole test, so a workbook that one Open leaves open is still there at the next.
class Workbooks : public ::testing::Test {
protected:
    // Lays the input where the step looks for it; a test that needs it absent removes it again.
    void SetUp() override { WriteFile(scratch / kCleanYieldFile, kCleanFile); }
    void TearDown() override { app.Quit(); }

    // Runs the step with a scripted user: each question about replacing a file is recorded in
    // `asked` and answered with `replace`. The `placing` hook lets a test break in while the
    // finished files are put in place.
    WorkbooksOutcome Open(const std::string& output, bool replace = true, const files::JournalHook& placing = {}) {
        return OpenCleanYieldDataFile(
            app, scratch.path(), output,
            [this, replace](const std::filesystem::path& target) {
                asked.push_back(target);
                return replace;
            },
            placing);
    }

    sheet::Application app;
    TempDir scratch, out;
    std::vector<std::filesystem::path> asked;
};

}  // namespace

TEST_F(Workbooks, SavesTheFormattedNineColumnsAndTheThreeColumnWorkbook) {
    const WorkbooksOutcome result = Open((out / "field.csv").string());
    ASSERT_TRUE(result.ok) << result.message;
    // The .csv ending of the requested name is replaced by .xlsx, and the second workbook adds
    // _3col to the same stem.
    EXPECT_EQ(result.outputWorkbook, out / "field.xlsx");
    EXPECT_EQ(result.cleanYieldWorkbook, out / "field_3col.xlsx");
    // Neither target existed, so there was nothing to ask about.
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(std::filesystem::exists(out / "field.csv")) << "no workbook under a comma-separated name";
    // The script prints cells with repr, so a number stored as text would show in quotes and fail
    // the comparison, as 'CORN' rightly does show.
    EXPECT_EQ(RunPython(kDescribe, {result.outputWorkbook.string()}),
              "('Longitude', 'Latitude', 'Flow', 'Distance', 'Swath', 'Moisture', 'Crop', 'Elevation', "
              "'Yield_Bu/Ac15.5')\n"
              "(-93.277204, 41.537132, 2.7, 74, 240, 15, 'CORN', 896.2, 59.2571428571429)\n"
              "(-93.277174, 41.537134, 5.79, 92, 240, 15.25, 'CORN', 895.1, 102.123456789012)\n"
              "['0.000000', '0.000000', '0.00', 'General', 'General', 'General', 'General', '0.00', '0.00']\n"
              "True {'center'}\n");
    EXPECT_EQ(RunPython(kDescribe, {result.cleanYieldWorkbook.string()}),
              "('Longitude', 'Latitude', 'Yield_Bu/Ac15.5')\n"
              "(-93.277204, 41.537132, 59.2571428571429)\n"
              "(-93.277174, 41.537134, 102.123456789012)\n"
              "['0.000000', '0.000000', '0.00']\n"
              "True {'center'}\n");
    // The instance holds the three-column workbook for the user.
    EXPECT_EQ(app.ActiveWorkbook().FullName(), result.cleanYieldWorkbook);
    // The step must leave its input as it was, byte for byte.
    EXPECT_EQ(ReadFile(scratch / kCleanYieldFile), kCleanFile);
}

TEST_F(Workbooks, AsksBeforeReplacingAndKeepsATargetTheUserKeeps) {
    // Just the second of the two targets exists, so a step that saved the first workbook before
    // asking about the second would be caught by the last check of this part.
    WriteFile(out / "field_3col.xlsx", "the user's own");
    const WorkbooksOutcome kept = Open((out / "field.xlsx").string(), false);
    EXPECT_FALSE(kept.ok);
    EXPECT_EQ(kept.message, "The clean yield workbooks were not saved: " + (out / "field_3col.xlsx").string() +
                                " exists and was kept.");
    EXPECT_EQ(asked, std::vector<std::filesystem::path>{out / "field_3col.xlsx"});
    EXPECT_EQ(ReadFile(out / "field_3col.xlsx"), "the user's own");
    // One refusal holds back both workbooks: the nine-column file had no obstacle of its own and
    // still must not appear.
    EXPECT_FALSE(std::filesystem::exists(out / "field.xlsx"));

    // Run again with both present and the earlier result still open in the instance.
    asked.clear();
    ASSERT_TRUE(Open((out / "field.xlsx").string()).ok);
    const WorkbooksOutcome again = Open((out / "field.xlsx").string());
    ASSERT_TRUE(again.ok) << again.message;
    // The first of these two runs asks once, about the three-column file the user kept; the second
    // finds both targets and asks twice, which makes 3.
    EXPECT_EQ(asked.size(), 3u);
    // Three columns show that the user's plain text has now given way to a real workbook.
    EXPECT_EQ(RunPython("import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).active.max_column)",
                        {again.cleanYieldWorkbook.string()}),
              "3\n");
}

TEST_F(Workbooks, AMissingCleanFileStopsBeforeAnyWorkbookIsSaved) {
    std::filesystem::remove(scratch / kCleanYieldFile);
    // Another workbook active in the instance must not be saved in its place.
    app.Workbooks().Add();
    const WorkbooksOutcome result = Open((out / "field.csv").string());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "The clean yield file cannot be opened. The file " +
                                  (scratch / kCleanYieldFile).string() + " does not exist.");
    // The failure must come before anything is written, staging files included.
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// The grid reads the three-column workbook: killed between the two renames, the cleaning never
// leaves it older than the nine columns beside it once Corvanel starts again.
TEST_F(Workbooks, KilledBetweenTheirRenamesTheyArePutInPlaceTogetherByTheNextStart) {
    // The old contents are plain text, so the checks after the kill can tell by a simple
    // comparison which target was already replaced.
    WriteFile(out / "field.xlsx", "last year's nine columns");
    WriteFile(out / "field_3col.xlsx", "last year's three columns");
    // The step runs in a child process because the hook ends the process it runs in; the folders
    // stay for the parent to examine.
    const testsupport::ChildOutcome killed = testsupport::RunInChild({}, [&] {
        Open((out / "field.xlsx").string(), true, testsupport::KillBeforeChange(2, ".corvanel-"));
        // Reached when the hook did not strike; the assertion below then prints this message.
        return testsupport::StepOutcome{true, "not killed"};
    });
    ASSERT_FALSE(killed.finished) << killed.step.message;
    // These two checks prove that the kill fell between the renames: the first target is new and
    // the second still old. Without them the recovery below might have nothing to complete.
    EXPECT_NE(ReadFile(out / "field.xlsx"), "last year's nine columns");
    EXPECT_EQ(ReadFile(out / "field_3col.xlsx"), "last year's three columns");

    // Plays the part of the next start. It is given the scratch folder, yet it must finish the
    // placing in the output folder.
    const std::vector<forms::MessageBoxCall> told = modPlacing::CompleteCutShortPlacings(scratch.path());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Corvanel ended before it had put the outputs of one step in place together; they are in "
                            "place now: " + (out / "field.xlsx").string() + " and " + (out / "field_3col.xlsx").string() +
                            ".");
    EXPECT_EQ(RunPython("import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).active.max_column)",
                        {(out / "field_3col.xlsx").string()}),
              "3\n");
    // No staging file may remain once the placing is completed.
    EXPECT_EQ(testsupport::FileNames(out.path()), (std::vector<std::string>{"field.xlsx", "field_3col.xlsx"}));
}

// A save of the workbooks killed midway leaves its file under a staging name that is Corvanel's;
// the next saving of the workbooks removes it, and the folder holds the two workbooks alone.
TEST_F(Workbooks, WhatAKilledSaveLeftGoesAtTheirNextSave) {
    // Both runs use this same path, so the second one meets what the first left.
    const std::string output = (out / "field.xlsx").string();
    const testsupport::ChildOutcome killed = testsupport::RunKilledAtWrite(2048, [&] {
        const WorkbooksOutcome result = Open(output);
        return testsupport::StepOutcome{result.ok, result.message};
    });
    ASSERT_FALSE(killed.finished) << killed.step.message;
    const std::vector<std::string> left = testsupport::FileNames(out.path());
    // An empty folder would let the loop below pass without checking a single name.
    ASSERT_FALSE(left.empty());
    for (const std::string& name : left) EXPECT_TRUE(files::OutputStagingOf(name).has_value()) << name;

    // This run is not interrupted, so what remains in the folder afterwards is its own result and
    // its clearing up.
    const WorkbooksOutcome again = Open(output);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(testsupport::FileNames(out.path()), (std::vector<std::string>{"field.xlsx", "field_3col.xlsx"}));
}

// The clean yield workbooks and the report copy on a full disk: the box says the disk is full, no
// removed file is held open, and the step succeeds once room is made.
TEST_F(Workbooks, AFullDiskIsToldAtEachSaveAndTheRetrySucceedsOnceRoomIsMade) {
    // Each case pairs a step with the file that the full-disk check is to look for. The steps
    // return their outcome as a StepOutcome, so one loop can drive both.
    const struct {
        const char* name;
        std::function<testsupport::StepOutcome()> step;
        const char* file;
    } cases[] = {
        {"the clean yield workbooks",
         [&] {
             const WorkbooksOutcome result = Open((out / "field.xlsx").string());
             return testsupport::StepOutcome{result.ok, result.message};
         },
         "field.xlsx"},
        {"the report copy",
         [&] {
             ReportInput report;
             // The very long crop name makes the report large, so that writing it needs real room
             // on the disk.
             report.figures.cropName = std::string(300000, 'x');
             const Outcome written = WriteDataAnalysisReport(report, scratch.path(), (out / "field.xlsx").string(), true);
             return testsupport::StepOutcome{written.ok, written.message};
         },
         "field.dat"},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since both run through the same lines.
        SCOPED_TRACE(c.name);
        const testsupport::FullDiskRun run = testsupport::RunOnFullDisk(out.path(), 1 << 20, [] {}, c.step);
        // The skip leaves the whole test, not just this case; without a small disk the other case
        // could not run either.
        if (run.unavailable) GTEST_SKIP() << "no small disk can be mounted here";
        testsupport::ExpectFullDiskToldThenRetried(run, c.file);
    }
}
