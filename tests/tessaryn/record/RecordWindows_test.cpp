/*
 * Plays whole sessions through the program's own windows and turns what they show and write into
 * text for the comparison. A session function clicks in the main window. The windows this opens
 * reach Answer through the modal handler, and Answer notes their names, fills them in from the
 * fixture's fields and answer queues and reads out the results window. Drawing in the map window
 * opens further dialogs, so Answer is entered again while an outer call still runs. Each field or
 * queue must therefore be set before the dialog that uses it opens, and the dump is built after
 * RunProgram returns.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../shell/ScenarioWorkspace.h"
#include "../shell/TessarynHome.h"
#include "RecordDump.h"
#include "TestSupport.h"
#include "platform/map/MapWidget.h"
#include "tessaryn/mapedit/frmField.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/mapedit/frmSelectUnit.h"
#include "tessaryn/mapedit/frmSelectWeed.h"
#include "tessaryn/mapedit/frmSprayer.h"
#include "tessaryn/mapedit/frmUnit.h"
#include "tessaryn/mapedit/frmWeed.h"
#include "tessaryn/results/frmResults.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/common/modProgramEnd.h"
#include "tessaryn/shell/modTessarynMain.h"

// The program run from its start as a person runs it, every window answered by the test, and
// what it leaves behind compared with the record in tests/data/tessaryn/record: the Evaluate of
// the demo models in density and in pressure mode, and a drawing session in the map window.
namespace {

namespace fs = std::filesystem;
using map::XY;

// The text of a cell or message on one line.
std::string OneLine(const std::string& text) {
    std::string out;
    // The record is compared line by line, so a line break inside a cell would split its entry. An
    // "a", CR, LF, "b" comes out as the six characters a\r\nb.
    for (char c : text) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

// Eight digits with leading zeros, so that all colours have the same width: 0x376800 gives
// "00376800".
std::string Hex(uint32_t color) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", color);
    return text;
}

// One entry of the weed species dialog: a species position and its density or pressure class
// position, row by row.
struct SpeciesRow {
    // Positions in the dialog's combo boxes, not ids. Only one of the next two fields is used,
    // depending on the dialog's DensityMode.
    int species;
    std::string density;
    // Density rows leave this at -1, which is no position in a combo box; Answer reads it only in
    // pressure mode.
    int pressure = -1;
};

// Holds the state of one session. The members outlive TearDown, so the windows are unloaded while
// the program folder and the message recorder still exist.
class RecordedProgram : public ::testing::Test {
protected:
    // The application object is shared by the tests of the process, so its name is kept here for
    // TearDown to put back.
    void SetUp() override {
        name_ = QApplication::applicationName();
        modProgramEnd::SetProgramEnd([] { ADD_FAILURE() << "the program ended"; });
        // The handler stands in for a dialog's own modal loop. Its result is 0 for every window;
        // the answer itself is given by the clicks made in Answer.
        forms::SetModalHandler([this](QWidget& window) {
            Answer(window);
            return 0;
        });
    }
    void TearDown() override {
        // The handler from SetUp holds this fixture's pointer, so it is replaced before the
        // fixture goes away.
        forms::SetModalHandler([](QWidget&) { return 0; });
        modProgramEnd::SetProgramEnd(nullptr);
        QApplication::setApplicationName(name_);
        // Closing the last window can leave a Quit event in the queue, which would end the event
        // loop of the next test as soon as it starts.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        forms::UnloadAll();
        // Deferred deletions normally wait for an event loop. Sending them here destroys the
        // windows now, before the members they may use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the program with `session` played in its scenario window, then closes that window.
    void RunProgram(const std::function<void(frmMain&)>& session) {
        bool played = false;
        // Main blocks until the program is over, so the session is posted beforehand and runs once
        // the event loop turns. The captured locals stay valid because Main returns before this
        // function does.
        QMetaObject::invokeMethod(qApp, [&] {
            frmMain* window = nullptr;
            // The main window is found by object name, which the static_cast relies on. Hidden
            // windows of that name are passed over.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "frmMain" && top->isVisible()) window = static_cast<frmMain*>(top);
            ASSERT_NE(window, nullptr);
            played = true;
            // An ASSERT that fails in the session leaves only the session, so the window is still
            // closed and Main can return.
            session(*window);
            window->close();
        }, Qt::QueuedConnection);
        EXPECT_EQ(modTessarynMain::Main(*qobject_cast<QApplication*>(QCoreApplication::instance())), 0);
        // Stays false when the loop ended before the posted call ran or when no main window was
        // visible.
        EXPECT_TRUE(played);
    }

    // The windows shown and the messages given, in order.
    std::string Conversation() const {
        // The order of the names is that of opening: a dialog opened while drawing comes after its
        // map window. Icon and buttons are written as the numbers of their enum values.
        std::string out = "## windows shown\n";
        for (const std::string& window : shown_) out += window + "\n";
        out += "## messages\n";
        for (const forms::MessageBoxCall& call : messages_.calls())
            out += call.title + "|" + std::to_string(static_cast<int>(call.icon)) + "|" +
                   std::to_string(static_cast<int>(call.buttons)) + "|" + OneLine(call.text) + "\n";
        return out;
    }

    // Every file of Shape but the canvas the program folder starts with, and the workspace file
    // there, which is named after the program.
    std::string WorkspaceFiles() const {
        // The workspace file is kept out of the list and dumped last under a fixed heading, so
        // that it appears once and its heading does not depend on the program's name.
        const fs::path ini = modINI::WorkspaceIniFile();
        std::vector<std::string> names;
        for (const std::string& name : record::FileNames(home_.shape()))
            if (!name.starts_with("blank.") && name != ini.filename().string()) names.push_back(name);
        return record::DumpFiles(home_.shape(), names) + record::DumpFile(ini, "the workspace file");
    }

    // Chooses the answer by the window's class, or by object name where no class is included here.
    // An ASSERT in a branch leaves that window unconfirmed and returns to the handler.
    void Answer(QWidget& window) {
        shown_.push_back(window.objectName().toStdString());
        if (auto* map = dynamic_cast<frmMap*>(&window)) {
            // The handler replaces the modal loop, so the window has to be shown and laid out here
            // before map points can be turned into pixels for the mouse.
            map->show();
            QApplication::processEvents();
            if (draw_) draw_(*map);
            map->Button("Save")->trigger();
        } else if (auto* field = dynamic_cast<frmField*>(&window)) {
            field->FieldNameText->setText("North 10");
            field->SizeText->setText("10");
            field->SoilCombo->setCurrentIndex(1);
            field->OrganicText->setText("3.5");
            field->CommandOK->click();
        } else if (auto* weeds = dynamic_cast<frmWeed*>(&window)) {
            // The same flag picks the option here and the shapes in draw_, so the dialog and the
            // drawing agree on the kind of weed map.
            weeds->WeedNameText->setText(pressureMap_ ? "Pressure scout" : "Spring scout");
            (pressureMap_ ? weeds->PressureOption : weeds->DensityOption)->setChecked(true);
            weeds->CommandOK->click();
        } else if (auto* sprayer = dynamic_cast<frmSprayer*>(&window)) {
            sprayer->SprayersText->setText("Boom 40");
            sprayer->CommandOK->click();
        } else if (auto* units = dynamic_cast<frmUnit*>(&window)) {
            units->UnitsText->setText("Zones");
            units->SelectUseTactics->setChecked(true);
            units->CommandOK->click();
        } else if (auto* species = dynamic_cast<frmSelectWeed*>(&window)) {
            ASSERT_FALSE(speciesAnswers_.empty()) << "a weed species dialog the session does not expect";
            // A copy, because pop_front destroys the element. The entry is taken off before OK is
            // clicked, so a dialog opened by that click would find the next one.
            const std::vector<SpeciesRow> rows = speciesAnswers_.front();
            speciesAnswers_.pop_front();
            // Row i of the answer goes to the i-th line of the dialog, so an answer may not have
            // more rows than the dialog has lines.
            for (size_t i = 0; i < rows.size(); ++i) {
                species->WeedCombo[i]->setCurrentIndex(rows[i].species);
                if (species->DensityMode())
                    species->DensityText[i]->setText(QString::fromStdString(rows[i].density));
                else
                    species->PressureCombo[i]->setCurrentIndex(rows[i].pressure);
            }
            species->OKButton->click();
        } else if (auto* tactic = dynamic_cast<frmSelectUnit*>(&window)) {
            ASSERT_FALSE(tacticAnswers_.empty()) << "a tactic dialog the session does not expect";
            tactic->TacticCombo->setCurrentIndex(tacticAnswers_.front());
            tacticAnswers_.pop_front();
            tactic->CommandOK->click();
        } else if (auto* results = dynamic_cast<frmResults*>(&window)) {
            // The contents are read before the click that leaves the window, and added to the text
            // so that a second results window would show up in the dump.
            resultsShown_ += ResultsWindow(*results);
            results->NewCommand->click();
        } else if (window.objectName() == "frmSelectDB") {
            // This branch must stand before the general one: the window has an OKButton too and
            // would otherwise be confirmed without choosing the model.
            window.findChild<QComboBox*>("PopCombo")->setCurrentIndex(model_);
            window.findChild<QPushButton*>("OKButton")->click();
        } else if (auto* ok = window.findChild<QPushButton*>("OKButton")) {
            // Other windows with an OK button are confirmed as they stand. Their names are still
            // in shown_, so an additional one changes the dump.
            ok->click();
        } else {
            ADD_FAILURE() << "a window the session does not expect: " << window.objectName().toStdString();
        }
    }

    // What the results window shows: its four tables, and for each strategy and map type the
    // legend's map and the colour of every grid cell.
    static std::string ResultsWindow(frmResults& results) {
        std::string out;
        for (const ResultGrid* grid : {results.ResultsGrid, results.PtacticGrid, results.StrategiesGrid, results.WeedGrid}) {
            out += "## results table " + grid->objectName().toStdString() + " (" + std::to_string(grid->Rows()) +
                   " by " + std::to_string(grid->Cols()) + ")\n";
            for (int row = 0; row < grid->Rows(); ++row) {
                std::string line;
                // Cells are joined with "|", without one before the first: cells a, b and c give
                // "a|b|c".
                for (int col = 0; col < grid->Cols(); ++col) line += (col ? "|" : "") + OneLine(grid->TextMatrix(row, col));
                out += line + "\n";
            }
        }
        // A fixed size keeps the layout the same from run to run, and the tab with the maps is
        // brought to the front before they are read.
        results.resize(900, 640);
        results.show();
        results.ResultsTab->setCurrentIndex(3);
        QApplication::processEvents();
        out += "## results maps\n";
        for (int strategy = 0; strategy < results.StrategyMapCombo->count(); ++strategy)
            for (int type = 0; type < results.TypeMapCombo->count(); ++type) {
                results.StrategyMapCombo->setCurrentIndex(strategy);
                results.TypeMapCombo->setCurrentIndex(type);
                // Pending events are handled after both choices, so that ShownColors is read for
                // the new pair and not for the one before.
                QApplication::processEvents();
                const modResultMap::CellColors& shown = results.ShownColors();
                std::string colors;
                // One colour for each entry of Colors, in its order, separated by single spaces;
                // with no entries the field after the last "|" is empty.
                for (uint32_t color : shown.Colors) colors += (colors.empty() ? "" : " ") + Hex(color);
                out += results.StrategyMapCombo->itemText(strategy).toStdString() + "|" +
                       results.TypeMapCombo->itemText(type).toStdString() + "|" + shown.LegendMapName + "|" +
                       OneLine(shown.LegendUnitText) + "|" + (shown.PatchStrategyShown ? "patches" : "whole") + "|" +
                       colors + "\n";
            }
        return out;
    }

    // Declared first, hence constructed before the program folder and destroyed after everything
    // else, so the C locale covers the whole life of the fixture.
    record::CLocaleTexts texts_;
    shelltest::TessarynHome home_;
    testsupport::MessageRecorder messages_;
    QString name_;
    std::vector<std::string> shown_;
    // Position chosen in the PopCombo of frmSelectDB.
    int model_ = 0;
    // False for a weed map in densities, true for one in pressure classes.
    bool pressureMap_ = false;
    // Draws in each map window before Save is triggered; left empty, the map is saved as it
    // opened.
    std::function<void(frmMap&)> draw_;
    // Answers in the order the dialogs open, one element per dialog and one row per species.
    std::deque<std::vector<SpeciesRow>> speciesAnswers_;
    std::deque<int> tacticAnswers_;
    std::string resultsShown_;
};

// The name becomes part of both the test's name and the record's file name, so changing it means a
// different record.
struct Demo {
    const char* name;
    int16_t model;
    bool density;
};
// GoogleTest finds this by argument lookup and prints the demo's name in place of the bytes of the
// struct.
void PrintTo(const Demo& demo, std::ostream* os) { *os << demo.name; }

class RecordedEvaluate : public RecordedProgram, public ::testing::WithParamInterface<Demo> {};

// Evaluate on the small workspace of the scenario tests (with its two management units in
// density mode): the scenario database's tables, the working sets and the workspace file the
// run leaves, and what the results window shows.
TEST_P(RecordedEvaluate, LeavesTheRecordedResults) {
    const Demo demo = GetParam();
    // The workspace must be in place before the program starts. Density is passed for both flags,
    // which ties the management units to density mode.
    scenariotest::WriteDemoWorkspace(demo.density, demo.density, demo.model);
    // The same number serves as the model of the workspace and as the position in the selection
    // window: 0 for the corn demos, 1 for the soybean ones.
    model_ = demo.model;
    RunProgram([](frmMain& window) {
        ASSERT_TRUE(window.RunCommand->isEnabled());
        window.RunCommand->click();
    });
    // Stops ahead of the comparison, so that in update mode a run that never reached its results
    // does not overwrite the record.
    ASSERT_FALSE(resultsShown_.empty()) << "the results window was not shown";
    // The corn demo in densities is compared with evaluate_corn_density.txt.
    record::ExpectMatchesRecord(std::string("evaluate_") + demo.name + ".txt",
                                Conversation() + resultsShown_ + record::DumpTables(home_.data() / "TessarynScenario.mdb") +
                                    WorkspaceFiles());
}

INSTANTIATE_TEST_SUITE_P(DemoModels, RecordedEvaluate,
                         ::testing::Values(Demo{"corn_density", 0, true}, Demo{"corn_pressure", 0, false},
                                           Demo{"soybean_density", 1, true}, Demo{"soybean_pressure", 1, false}),
                         [](const ::testing::TestParamInfo<Demo>& info) { return std::string(info.param.name); });

// Converts with the view the map has at the moment of the call and rounds to a whole pixel, so a
// drawn point can lie a fraction of a pixel off the one given.
QPoint At(frmMap& map, XY point) { return map.mapMain->ToPixel(point).toPoint(); }

void Drag(frmMap& map, XY from, XY to) {
    QTest::mousePress(map.mapMain, Qt::LeftButton, {}, At(map, from));
    QTest::mouseMove(map.mapMain, At(map, to));
    QTest::mouseRelease(map.mapMain, Qt::LeftButton, {}, At(map, to));
}

// Expects at least one corner. The double click that ends the outline repeats the last corner, so
// it brings in no new position.
void DrawPolygon(frmMap& map, const std::vector<XY>& corners) {
    for (const XY& corner : corners) QTest::mouseClick(map.mapMain, Qt::LeftButton, {}, At(map, corner));
    QTest::mouseDClick(map.mapMain, Qt::LeftButton, {}, At(map, corners.back()));
}

// A new field drawn on the canvas, its weed map in densities (three patches and the whole
// field), a second weed map in pressure classes, a rotated sprayer grid and two management
// units with grower tactics, each entity created through its Edit command and saved in the map
// window: the workspace file and the sets in Shape afterwards.
TEST_F(RecordedProgram, ADrawingSessionLeavesTheRecordedWorkspace) {
    // The edit type tells which entity the map window was opened for: 2 the field, 3 a weed map, 4
    // the sprayer grid, 5 the management units.
    draw_ = [this](frmMap& map) {
        switch (map.EditType()) {
            case 2:
                map.Button("Polygon")->trigger();
                DrawPolygon(map, {{150, 250}, {850, 250}, {850, 700}, {500, 850}, {150, 700}});
                break;
            case 3:
                if (pressureMap_) {
                    // Position 2 in the species list with pressure class position 3; the density
                    // text stays unused.
                    speciesAnswers_ = {{{2, "", 3}}};
                    map.Button("Rectangle")->trigger();
                    Drag(map, {250, 650}, {450, 400});
                    break;
                }
                // One answer each for the circle, the rectangle, the polygon and the whole field,
                // in the order drawn below. The rectangle's has two rows: species position 1 with
                // 12.5 and position 2 with 60.
                speciesAnswers_ = {{{1, "40"}}, {{1, "12.5"}, {2, "60"}}, {{2, "3"}}, {{1, "0.5"}}};
                map.Button("Circle")->trigger();
                Drag(map, {300, 500}, {380, 500});
                map.Button("Rectangle")->trigger();
                Drag(map, {550, 650}, {700, 450});
                map.Button("Polygon")->trigger();
                DrawPolygon(map, {{600, 300}, {750, 300}, {700, 400}});
                map.UniformWeedCommand->click();
                break;
            case 4:
                map.WidthMask->setText("40");
                map.LengthMask->setText("80");
                map.RowDirMask->setText("15");
                // Runs what is connected to the timer at once instead of waiting for it. The
                // signal is called by name because QTimer's timeout is private and cannot be
                // emitted from outside.
                QMetaObject::invokeMethod(map.UpdateTimer, "timeout");
                break;
            case 5:
                // Tactic position 1 for the rectangle, 2 for the circle and 0 for the rest of the
                // field.
                tacticAnswers_ = {1, 2, 0};
                map.Button("Rectangle")->trigger();
                Drag(map, {200, 650}, {400, 300});
                map.Button("Circle")->trigger();
                Drag(map, {650, 450}, {730, 450});
                map.UniformUnitCommand->click();
                break;
        }
    };
    RunProgram([this](frmMain& window) {
        ASSERT_EQ(window.FieldCombo->currentText(), "<New>");
        window.EditFieldCommand->click();
        // The commands are checked one at a time, just before each click, since an earlier step
        // may be what enables the next.
        for (QPushButton* edit : {window.EditWeedCommand, window.EditSprayerCommand, window.EditUnitsCommand}) {
            ASSERT_TRUE(edit->isEnabled()) << edit->objectName().toStdString();
            edit->click();
        }
        // Set before the second weed map is opened, as both Answer and draw_ read it. Entry 0,
        // "<New>", makes the command create another map instead of editing the first.
        pressureMap_ = true;
        window.WeedCombo->setCurrentIndex(0);
        ASSERT_EQ(window.WeedCombo->currentText(), "<New>");
        window.EditWeedCommand->click();
    });
    // An answer left over means that a shape opened no dialog. The reverse, a dialog without an
    // answer, fails in Answer.
    EXPECT_TRUE(speciesAnswers_.empty());
    EXPECT_TRUE(tacticAnswers_.empty());
    record::ExpectMatchesRecord("drawing.txt", Conversation() + WorkspaceFiles());
}

}  // namespace
