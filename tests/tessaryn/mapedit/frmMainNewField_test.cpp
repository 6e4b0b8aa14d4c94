/*
 * Runs the whole program once to check that Edit on the "<New>" entry adds a drawn field to the
 * list, the workspace and the disk. A callback queued before the program's main function is
 * entered clicks Edit, checks the window and closes it. The forms shown, the messages and the
 * saved files are checked after that function returns.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "../gis/GisTestSupport.h"
#include "NewFieldThroughTheProgram.h"
#include "TestSupport.h"
#include "tessaryn/mapedit/frmField.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/common/modProgramEnd.h"
#include "tessaryn/shell/modTessarynMain.h"

namespace {

using mapwindowtest::NewFieldThroughTheProgram;

TEST_F(NewFieldThroughTheProgram, EditOnNewAddsTheDrawnFieldToTheList) {
    bool seen = false;
    // Queued, so it runs only once the program processes events; a direct call would come before
    // the window exists.
    QMetaObject::invokeMethod(qApp, [&] {
        frmMain* window = ScenarioWindow();
        ASSERT_NE(window, nullptr);
        // A failed ASSERT leaves only this callback, so the flag shows outside that the window was
        // found.
        seen = true;
        ASSERT_EQ(window->FieldCombo->currentText(), "<New>");
        window->EditFieldCommand->click();
        QApplication::processEvents();

        EXPECT_EQ(window->FieldCombo->count(), 2);
        EXPECT_EQ(window->FieldCombo->currentIndex(), 1);
        EXPECT_EQ(window->FieldCombo->currentText(), "North 40");
        const modWorkspace::WorkspaceState& s = window->Workspace();
        EXPECT_EQ(s.Fields_Count, 1);
        // List entry 0 is "<New>", so the field at list index 1 is field 0 here.
        EXPECT_EQ(s.CurrentField, 0);
        EXPECT_EQ(s.Fields[0].Size, 40);
        EXPECT_EQ(s.Fields[0].Shapes.Count(), 1);
        EXPECT_TRUE(window->EditWeedCommand->isEnabled()) << "a field is chosen";
        window->close();
    }, Qt::QueuedConnection);

    EXPECT_EQ(modTessarynMain::Main(*qobject_cast<QApplication*>(QCoreApplication::instance())), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown_, (std::vector<std::string>{"frmIntro", "frmSelectDB", "frmField", "frmMap"}));
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();

    const gistest::OgrLayer field = gistest::OgrInfo(home_.shape() / "Field_0.shp");
    EXPECT_EQ(field.featureCount, 1);
    // Stops the test before the indexing below could read past a shorter extent.
    ASSERT_EQ(field.extent.size(), 4u);
    EXPECT_NEAR(field.extent[0], 200, 5);
    EXPECT_NEAR(field.extent[3], 800, 5);
    EXPECT_NE(field.text.find("NAME (String) = Field_0"), std::string::npos);
    EXPECT_NE(field.text.find("AREA (Real) = 40.0000"), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(modINI::WorkspaceIniFile()).find("Name=North 40"), std::string::npos)
        << "the workspace file keeps the field";
}

}  // namespace
