#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/modWorkspace.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = fs::path(TEST_DATA_DIR) / "fuzz" / "regressions" / "workspace_ini";

// The program folder as the program has it when it reads the workspace file: the general
// database's lists read and the first model chosen.
class WorkspaceHardening : public ::testing::Test {
protected:
    WorkspaceHardening() {
        EXPECT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
        ShowOutcome(modDatabase::SelectModel(state, 0));
        start = state;
    }

    shelltest::TessarynHome home;
    testsupport::MessageRecorder messages;
    modWorkspace::WorkspaceState start;
    modWorkspace::WorkspaceState state;
};

}  // namespace

TEST_F(WorkspaceHardening, AValueHoldingALineBreakMakesTheFileADamagedOne) {
    // A lone carriage return inside CropHybridId: no line can hold it once written, so writing
    // used to drop the key and the next read took the model's default.
    WriteFile(modINI::WorkspaceIniFile(), ReadFile(kRegressions / "carriage_return_in_value.ini"));
    state = start;
    modINI::ClearData(state);
    const modINI::Outcome read = modINI::ReadINI(state, {[&](int16_t) {}, [&](int) {}, [&] {}});
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.message, "Params CropHybridId holds a line break.");
}

TEST_F(WorkspaceHardening, AValueCutAtANulLosesTheBlanksItThenEndsWith) {
    // "2<tab><NUL><NUL><NUL>.5": the value ends at the NUL, and the tab before it goes as a
    // line's end loses it when the file is read again.
    WriteFile(modINI::WorkspaceIniFile(), ReadFile(kRegressions / "tab_before_nul.ini"));
    state = start;
    modINI::ClearData(state);
    const modINI::Outcome read = modINI::ReadINI(state, {[&](int16_t) {}, [&](int) {}, [&] {}});
    ASSERT_TRUE(read.ok) << read.message;
    const auto& s = state;
    ASSERT_FALSE(s.Fields.empty());
    ASSERT_FALSE(s.Fields[0].Weeds.empty());
    ASSERT_FALSE(s.Fields[0].Weeds[0].Patches.empty());
    EXPECT_EQ(s.Fields[0].Weeds[0].Patches[0].Weed1.Density, "2");
}
