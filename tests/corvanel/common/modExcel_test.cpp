/*
 * Exercises the Excel instance that the module keeps in ExcelApp: starting it, releasing it,
 * closing its workbook and handing a saved file to the desktop. The tests share that one instance,
 * so each declares an ExcelReset first; its destructor runs last and clears the instance and the
 * desktop handler even when an ASSERT ends the test early.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "corvanel/common/modExcel.h"

using namespace modExcel;

namespace {

// Leaves no instance behind for the next test.
struct ExcelReset {
    ~ExcelReset() {
        QuitExcel();
        sheet::SetDesktopHandler(nullptr);
    }
};

}  // namespace

TEST(modExcel, StartExcelKeepsOneVisibleInstanceUntilReleased) {
    ExcelReset reset;
    EXPECT_FALSE(ExcelApp);
    StartExcel();
    ASSERT_TRUE(ExcelApp);
    EXPECT_TRUE(ExcelApp->Visible());
    const sheet::Application first = *ExcelApp;
    // Switched off so that the second StartExcel has something to restore while it keeps the same
    // instance.
    ExcelApp->SetScreenUpdating(false);
    StartExcel();
    EXPECT_TRUE(*ExcelApp == first);
    EXPECT_TRUE(ExcelApp->ScreenUpdating());

    QuitExcel();
    EXPECT_FALSE(ExcelApp);
    EXPECT_FALSE(ExcelWorkbooks);
    EXPECT_FALSE(ExcelSheet);
    StartExcel();
    EXPECT_FALSE(*ExcelApp == first);
}

TEST(modExcel, QuitWithoutReleaseLeavesAnInstanceTheNextStartUses) {
    ExcelReset reset;
    StartExcel();
    ExcelApp->Workbooks().Add();
    // Quit goes to the application itself, not through QuitExcel, so ExcelApp still holds its
    // handle when StartExcel runs again.
    ExcelApp->Quit();
    StartExcel();
    EXPECT_TRUE(ExcelApp->Visible());
    EXPECT_EQ(ExcelApp->Workbooks().Count(), 0);
    EXPECT_TRUE(ExcelApp->Workbooks().Add());
}

TEST(modExcel, CloseWorkbookAndQuitExcelDropsTheActiveWorkbooksChanges) {
    ExcelReset reset;
    testsupport::TempDir dir;
    StartExcel();
    sheet::Workbook book = ExcelApp->Workbooks().Add();
    ASSERT_TRUE(book.SaveAs(dir / "kept.xls"));
    // Made after the save, so the file on disk still has an empty A1; reopening it in a separate
    // application shows that the change was dropped.
    book.Sheets(1).Range("A1").SetValue("changed");
    CloseWorkbookAndQuitExcel();
    EXPECT_FALSE(ExcelApp);
    EXPECT_FALSE(book.IsOpen());
    sheet::Application app;
    EXPECT_TRUE(app.Workbooks().Open(dir / "kept.xls").Sheets(1).Range("A1").Value()->IsEmpty());

    CloseWorkbookAndQuitExcel();  // nothing held: nothing to do, no failure
    QuitExcel();
    EXPECT_FALSE(ExcelApp);
}

TEST(modExcel, ShowWorkbookSavesPendingChangesThenHandsTheFileOver) {
    ExcelReset reset;
    testsupport::TempDir dir;
    std::vector<std::filesystem::path> shown;
    bool desktopOpens = true;
    // The return value is read from desktopOpens at each call, so setting it to false later makes
    // the same handler report a refusal.
    sheet::SetDesktopHandler([&](const std::filesystem::path& p) {
        shown.push_back(p);
        return desktopOpens;
    });
    StartExcel();
    sheet::Workbook book = ExcelApp->Workbooks().Add();
    ASSERT_TRUE(book.SaveAs(dir / "SDMap.csv", sheet::xlWorkbookNormal));
    book.Sheets(1).Rows("1:1").Font().SetBold(true);
    book.Sheets(1).Range("A1").SetValue("Average_TransData");
    EXPECT_TRUE(ShowWorkbook(dir / "SDMap.csv").empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].filename(), "SDMap.csv");
    EXPECT_TRUE(book.Saved());
    // The file is a workbook in spite of its .csv name. openpyxl judges a path by its extension,
    // so the script hands it an open file instead.
    const std::string out = testsupport::RunPython(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active\n"
        "print(ws['A1'].value, ws['A1'].font.b)\n",
        {(dir / "SDMap.csv").string()});
    EXPECT_EQ(out, "Average_TransData True\n");

    desktopOpens = false;
    const std::vector<forms::MessageBoxCall> boxes = ShowWorkbook(dir / "SDMap.csv");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find((dir / "SDMap.csv").string()), std::string::npos);
    EXPECT_EQ(boxes[0].icon, forms::Icon::Information);
}
