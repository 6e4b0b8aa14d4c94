/*
 * Drives the making of a new field from start to saved map with no person at the screen. The modal
 * handler is called with a window, notes its object name in shown_, then fills in the field
 * dialog, draws the boundary or presses OK, according to the window's type. The handler and the
 * program-end hook are global, so the destructor replaces both.
 */
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "../shell/TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/mapedit/frmField.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/common/modProgramEnd.h"

namespace mapwindowtest {

// A new field starts on the canvas with the polygon tool; its boundary here is a rectangle.
inline void DrawBoundaryAndSave(frmMap& map) {
    EXPECT_EQ(map.EditType(), 2);
    EXPECT_EQ(map.LayerMap().LayerNames(), std::vector<std::string>{"blank"});
    map.show();
    QApplication::processEvents();
    map.Button("Rectangle")->trigger();
    map::MapWidget& mapMain = *map.mapMain;
    // ToPixel depends on the widget's size, so the window is shown and its events handled first.
    // The drag spans 600 by 500 map units.
    const QPoint from = mapMain.ToPixel({200, 800}).toPoint(), to = mapMain.ToPixel({800, 300}).toPoint();
    QTest::mousePress(&mapMain, Qt::LeftButton, {}, from);
    QTest::mouseMove(&mapMain, to);
    QTest::mouseRelease(&mapMain, Qt::LeftButton, {}, to);
    map.Button("Save")->trigger();
}

// The program from its start in a program folder of its own: the start-up windows are
// continued, the new-field dialog and the map window answered as a person would.
class NewFieldThroughTheProgram : public ::testing::Test {
protected:
    NewFieldThroughTheProgram() : name_(QApplication::applicationName()) {
        modProgramEnd::SetProgramEnd([] { ADD_FAILURE() << "the program ended"; });
        // A window that is neither dialog and has no OKButton is only recorded.
        forms::SetModalHandler([this](QWidget& window) {
            shown_.push_back(window.objectName().toStdString());
            if (auto* field = dynamic_cast<frmField*>(&window)) {
                field->FieldNameText->setText("North 40");
                field->SizeText->setText("40");
                field->CommandOK->click();
            } else if (auto* map = dynamic_cast<frmMap*>(&window)) {
                DrawBoundaryAndSave(*map);
            } else if (auto* ok = window.findChild<QPushButton*>("OKButton")) {
                ok->click();
            }
            return 0;
        });
    }
    ~NewFieldThroughTheProgram() override {
        // The old handler captured this, so it must be gone before the fixture's members are.
        forms::SetModalHandler([](QWidget&) { return 0; });
        modProgramEnd::SetProgramEnd(nullptr);
        QApplication::setApplicationName(name_);
        // A quit still queued would reach the next test, which shares the application object.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        forms::UnloadAll();
    }

    static frmMain* ScenarioWindow() {
        // The cast relies on the object name alone; null means no visible match.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmMain" && top->isVisible()) return static_cast<frmMain*>(top);
        return nullptr;
    }

    shelltest::TessarynHome home_;
    testsupport::MessageRecorder messages_;
    QString name_;
    std::vector<std::string> shown_;
};

}  // namespace mapwindowtest
