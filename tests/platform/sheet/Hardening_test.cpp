/*
 * Opens legacy workbooks from damaged bytes and checks what the caller sees. One test writes each
 * damaged input to a fresh folder and expects an invalid workbook with a fixed message. The other
 * switches the kept legacy reader on and opens damaged files in turn with a sound one, comparing
 * cell A1 with its first read.
 */
#include <gtest/gtest.h>

#include "FuzzRegressions.h"
#include "TestSupport.h"
#include "platform/sheet/sheet.h"

using testsupport::FuzzRegressionInputs;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::filesystem::path kLegacy = std::filesystem::path(TEST_DATA_DIR) / "sheet" / "legacy.xls";

}  // namespace

TEST(WorkbookHardening, DamagedLegacyWorkbooksAreRefusedAsNotAWorkbook) {
    // Inputs on which the legacy reader library reads past its buffers, and cuts of a sound file.
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& input : FuzzRegressionInputs("xls")) cases.emplace_back(input.filename().string(), ReadFile(input));
    const std::string sound = ReadFile(kLegacy);
    // Keeps both cuts below meaningful: 512 bytes and half the file are then non-empty and shorter
    // than the whole.
    ASSERT_GT(sound.size(), 4096u);
    cases.emplace_back("header only", sound.substr(0, 512));
    cases.emplace_back("cut halfway", sound.substr(0, sound.size() / 2));
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteFile(dir / "book.xls", bytes);
        sheet::Application app;
        const sheet::Workbook book = app.Workbooks().Open(dir / "book.xls");
        ASSERT_FALSE(book.valid());
        EXPECT_EQ(book.Error(), "The file " + (dir / "book.xls").string() + " is not a workbook.");
    }
}

TEST(WorkbookHardening, AKeptLegacyReaderReadsFileAfterFileAndRestartsAfterADamagedOne) {
    // The destructor also runs when an ASSERT leaves the test early, so the kept reader does not
    // stay on for later tests.
    struct KeepOff {
        ~KeepOff() { sheet::KeepLegacyReader(false); }
    } off;
    sheet::KeepLegacyReader(true);
    TempDir dir;
    WriteFile(dir / "sound.xls", ReadFile(kLegacy));
    // A sound read follows each damaged one: with two damaged inputs the list runs sound, damaged,
    // sound, damaged, sound, missing, sound.
    std::vector<std::pair<std::string, bool>> reads = {{"sound.xls", true}};
    for (const auto& input : FuzzRegressionInputs("xls")) {
        WriteFile(dir / input.filename(), ReadFile(input));
        reads.emplace_back(input.filename().string(), false);
        reads.emplace_back("sound.xls", true);
    }
    reads.emplace_back("missing.xls", false);
    reads.emplace_back("sound.xls", true);
    sheet::Application app;
    const sheet::Workbook first = app.Workbooks().Open(dir / "sound.xls");
    ASSERT_TRUE(first.valid()) << first.Error();
    const auto cell = first.Sheets(1).Range("A1").Value();
    // Without this check, two empty cells would compare equal below and prove nothing.
    ASSERT_TRUE(cell && !cell->IsEmpty());
    first.Close(false);
    for (const auto& [name, readable] : reads) {
        SCOPED_TRACE(name);
        const sheet::Workbook book = app.Workbooks().Open(dir / name);
        EXPECT_EQ(book.valid(), readable) << book.Error();
        if (book.valid()) {
            const auto again = book.Sheets(1).Range("A1").Value();
            EXPECT_TRUE(again && *again == *cell) << "the same cells every time";
            book.Close(false);
        }
    }
}
