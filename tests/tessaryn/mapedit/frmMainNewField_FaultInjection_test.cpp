// The canvas removed from Shape before the program starts: the program's Edit on a new field
// still opens the map window on a canvas, made in memory, and the field is drawn and saved
// without a message; the canvas is not written back.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "../gis/GisTestSupport.h"
#include "NewFieldThroughTheProgram.h"
#include "tessaryn/shell/modTessarynMain.h"

namespace {

namespace fs = std::filesystem;
using mapwindowtest::NewFieldThroughTheProgram;

TEST_F(NewFieldThroughTheProgram, WithTheCanvasGoneANewFieldIsDrawnOnACanvasMadeInMemory) {
    for (const char* extension : {".shp", ".shx", ".dbf"}) fs::remove(home_.shape() / (std::string("blank") + extension));
    bool seen = false;
    QMetaObject::invokeMethod(qApp, [&] {
        frmMain* window = ScenarioWindow();
        ASSERT_NE(window, nullptr);
        seen = true;
        window->EditFieldCommand->click();
        QApplication::processEvents();
        EXPECT_EQ(window->FieldCombo->currentText(), "North 40");
        EXPECT_TRUE(window->EditWeedCommand->isEnabled()) << "the window goes on with the new field";
        window->close();
    }, Qt::QueuedConnection);

    EXPECT_EQ(modTessarynMain::Main(*qobject_cast<QApplication*>(QCoreApplication::instance())), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown_, (std::vector<std::string>{"frmIntro", "frmSelectDB", "frmField", "frmMap"}));
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();
    EXPECT_EQ(gistest::OgrInfo(home_.shape() / "Field_0.shp").featureCount, 1);
    EXPECT_FALSE(fs::exists(home_.shape() / "blank.shp"));
}

}  // namespace
