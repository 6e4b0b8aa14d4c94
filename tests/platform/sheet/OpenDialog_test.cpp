#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "platform/sheet/sheet.h"

namespace {

struct DialogCall {
    std::string title, filter, folder;
};

// Leaves no dialog installed for the next test.
struct DialogReset {
    ~DialogReset() { sheet::SetOpenFileDialog(nullptr); }
};

}  // namespace

TEST(OpenDialog, WithoutAnInstalledDialogEveryCallAnswersFalse) {
    DialogReset reset;
    sheet::SetOpenFileDialog(nullptr);
    EXPECT_EQ(sheet::Application().GetOpenFilename("Excel File,*.xls", "Browse grid file"), "False");
}

TEST(OpenDialog, TheInstalledDialogGetsTheFilterInQtFormAndItsAnswerComesBack) {
    DialogReset reset;
    std::vector<DialogCall> calls;
    std::optional<std::string> answer;
    // Captures by reference, so the test can change the answer between calls; while it is empty,
    // the caller gets the text "False".
    sheet::SetOpenFileDialog([&](const std::string& title, const std::string& filter, const std::string& folder) {
        calls.push_back({title, filter, folder});
        return answer;
    });
    sheet::Application app;
    EXPECT_EQ(app.GetOpenFilename("Excel File,*.xls", "Browse grid file"), "False");
    answer = "/data/field.xlsx";
    EXPECT_EQ(app.GetOpenFilename("CSV Files,*.csv,Text Files,*.txt", "Browse input data file", "/data"),
              "/data/field.xlsx");
    EXPECT_EQ(app.GetOpenFilename("Excel Files,*.xls; *.XLS ,CSV Files,*.csv", "Browse file"), "/data/field.xlsx");
    // Guards the indexing below.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].title, "Browse grid file");
    // Each .xls pattern gains an .xlsx one before it.
    EXPECT_EQ(calls[0].filter, "Excel File (*.xlsx *.xls)");
    EXPECT_EQ(calls[0].folder, "");
    EXPECT_EQ(calls[1].filter, "CSV Files (*.csv);;Text Files (*.txt)");
    EXPECT_EQ(calls[1].folder, "/data");
    // Blanks around patterns are dropped, the upper-case pattern is widened to *.XLSx, and ";;"
    // joins the name and pattern pairs.
    EXPECT_EQ(calls[2].filter, "Excel Files (*.xlsx *.xls *.XLSx *.XLS);;CSV Files (*.csv)");
}
