#include <gtest/gtest.h>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/files/SaveFiles.h"
#include "platform/sheet/sheet.h"

using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::StepOutcome;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {


// A sheet large enough that every format's file passes a few kilobytes.
void Fill(const sheet::Workbook& book) {
    const sheet::Worksheet ws = book.Sheets(1);
    ws.Cells(1, 1).SetValue("Longitude");
    ws.Cells(1, 2).SetValue("Latitude");
    ws.Cells(1, 3).SetValue("Yield");
    ws.Cells(1, 4).SetValue("Note");
    for (int r = 2; r <= 1500; ++r) {
        ws.Cells(r, 1).SetValue(-93.2 - r * 1e-6);
        ws.Cells(r, 2).SetValue(41.5 + r * 1.7e-6);
        ws.Cells(r, 3).SetValue(100 + (r * 7919 % 1000) / 7.0);
        ws.Cells(r, 4).SetValue("point " + std::to_string(r * 31337 % 100000));
    }
}

struct Format {
    const char* name;
    int code;
    const char* file;
};
constexpr Format kFormats[] = {
    {"workbook", sheet::xlWorkbookNormal, "grid.xlsx"},
    {"comma-delimited", sheet::xlCSV, "grid.csv"},
    {"dBASE IV", sheet::xlDBF4, "grid.dbf"},
};

}  // namespace

TEST(SaveFaults, FailedSaveKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    for (const Format& format : kFormats) {
        for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
            SCOPED_TRACE(std::string(format.name) + ", " + fault.name);
            TempDir dir;
            const fs::path target = dir / format.file;
            WriteFile(target, "the user's earlier file\r\n");
            testsupport::OpenToOthers(dir.path());
            testsupport::ExpectFailureLeavesFiles(dir.path(), fault.limits, target.string(), [&] {
                sheet::Application app;
                const sheet::Workbook book = app.Workbooks().Add();
                Fill(book);
                const sheet::Status saved = book.SaveAs(target, format.code);
                return StepOutcome{bool(saved), saved.error};
            });
        }
    }
}

TEST(SaveFaults, SaveBelowARegularFileIsRefused) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        TempDir dir;
        WriteFile(dir / "notes.txt", "a file, not a folder");
        sheet::Application app;
        const sheet::Workbook book = app.Workbooks().Add();
        Fill(book);
        const sheet::Status saved = book.SaveAs(dir / "notes.txt" / format.file, format.code);
        EXPECT_FALSE(saved);
        EXPECT_NE(saved.error.find((dir / "notes.txt").string()), std::string::npos) << saved.error;
        EXPECT_EQ(ReadFile(dir / "notes.txt"), "a file, not a folder");
        EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
    }
}

// A save on a full disk says so, holds none of its removed temporary files open (their space
// would come back only when the program ends), and succeeds once room is made.
TEST(SaveFaults, AFullDiskIsToldHoldsNoRemovedFileAndTheRetrySucceedsOnceRoomIsMade) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        TempDir dir;
        const fs::path target = dir / format.file, filler = dir / "filler";
        struct Told {
            std::string full, held, retried, files;
        };
        const testsupport::ChildOutcome outcome = testsupport::RunOnSmallDisk({dir.path(), 1 << 20}, [&] {
            WriteFile(target, "the user's earlier file\r\n");
            if (!testsupport::FillDisk(filler)) return StepOutcome{false, "the disk did not fill"};
            sheet::Application app;
            const sheet::Workbook book = app.Workbooks().Add();
            Fill(book);
            const sheet::Status full = book.SaveAs(target, format.code);
            const std::string earlier = ReadFile(target), held = testsupport::HeldRemovedFiles();
            fs::remove(filler);
            const sheet::Status retried = book.SaveAs(target, format.code);
            const std::string files = testsupport::Changed({}, Snapshot(dir.path())).size() == 1 ? "one" : "more";
            return StepOutcome{!full && earlier == "the user's earlier file\r\n" && bool(retried),
                               full.error + "\n" + held + "\n" + retried.error + "\n" + files};
        });
        if (outcome.unavailable) GTEST_SKIP() << "no small disk can be mounted here";
        ASSERT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.step.ok) << outcome.step.message;
        EXPECT_EQ(outcome.step.message, "Could not write " + target.string() + ": " +
                                            files::DescribeWriteError(ENOSPC) + ".\n\n\none");
    }
}

// The library writes a workbook's cells to a temporary file without looking at the outcome: a file
// that may grow no further cut the sheet, and the package, small enough, closed well around it.
TEST(SaveFaults, AWorkbookWhoseSheetWasCutIsNotTakenForWritten) {
    TempDir dir;
    const fs::path target = dir / "grid.xlsx";
    WriteFile(target, "the user's earlier file\r\n");
    testsupport::OpenToOthers(dir.path(), {dir.path()});
    const testsupport::ChildOutcome outcome = testsupport::RunInChild({64 * 1024, false}, [&] {
        sheet::Application app;
        const sheet::Workbook book = app.Workbooks().Add();
        Fill(book);
        const sheet::Status saved = book.SaveAs(target);
        return StepOutcome{bool(saved), saved.error + "\n" + testsupport::HeldRemovedFiles()};
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.step.ok);
    EXPECT_EQ(outcome.step.message, "Could not write " + target.string() + ": " + files::DescribeWriteError(EFBIG) + ".\n");
    EXPECT_TRUE(ReadFile(target) == "the user's earlier file\r\n") << "a cut workbook replaced the earlier file";
    EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
}

// The library writes a sheet's XML beside its cells while it packs the workbook; a disk with room
// for the cells alone is told as full, never packed around a cut sheet.
TEST(SaveFaults, ADiskWithRoomForTheCellsButNotTheirXmlIsToldAsFull) {
    TempDir dir;
    const fs::path target = dir / "grid.xlsx";
    const testsupport::ChildOutcome outcome = testsupport::RunOnSmallDisk({dir.path(), 384 * 1024}, [&] {
        sheet::Application app;
        const sheet::Workbook book = app.Workbooks().Add();
        Fill(book);
        const sheet::Status saved = book.SaveAs(target);
        return StepOutcome{bool(saved), saved.error + "\n" + testsupport::HeldRemovedFiles()};
    });
    if (outcome.unavailable) GTEST_SKIP() << "no small disk can be mounted here";
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.step.ok);
    EXPECT_EQ(outcome.step.message, "Could not write " + target.string() + ": " + files::DescribeWriteError(ENOSPC) + ".\n");
}

// The library leaves the temporary file of a sheet without cells open even when the save succeeds:
// saving again and again must not pile them up.
TEST(SaveFaults, SavesOfWorkbooksWithEmptySheetsHoldNoRemovedFile) {
    TempDir dir;
    sheet::Application app;
    const sheet::Workbook book = app.Workbooks().Add();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(book.SaveAs(dir / "empty.xlsx")) << i;
    Fill(book);
    ASSERT_TRUE(book.SaveAs(dir / "one empty sheet.xlsx"));
    EXPECT_EQ(testsupport::HeldRemovedFiles(), "");
}
