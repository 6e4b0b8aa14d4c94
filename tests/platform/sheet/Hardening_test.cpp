#include <gtest/gtest.h>

#include "FuzzRegressions.h"
#include "TestSupport.h"
#include "fuzz/WorkbookRun.h"
#include "platform/sheet/sheet.h"

using testsupport::FuzzRegressionInputs;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::filesystem::path kLegacy = std::filesystem::path(TEST_DATA_DIR) / "sheet" / "legacy.xls";

}  // namespace

TEST(WorkbookHardening, EarlierFuzzCrashesOpenSafely) {
    struct Target {
        const char* name;
        const char* fileName;
    };
    for (const Target target : {Target{"xlsx", "book.xlsx"}, Target{"xls", "book.xls"}, Target{"text", "table.csv"}}) {
        for (const auto& input : FuzzRegressionInputs(target.name)) {
            SCOPED_TRACE(input.filename().string());
            TempDir dir;
            const std::string bytes = ReadFile(input);
            WriteFile(dir / target.fileName, bytes);
            fuzz::RunWorkbook(dir / target.fileName);
            EXPECT_EQ(ReadFile(dir / target.fileName), bytes) << "the input is never changed";
        }
    }
}

TEST(WorkbookHardening, DamagedLegacyWorkbooksAreRefusedAsNotAWorkbook) {
    // Inputs on which the legacy reader library reads past its buffers, and cuts of a sound file.
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& input : FuzzRegressionInputs("xls")) cases.emplace_back(input.filename().string(), ReadFile(input));
    const std::string sound = ReadFile(kLegacy);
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
