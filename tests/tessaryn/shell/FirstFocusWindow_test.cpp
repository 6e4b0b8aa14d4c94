#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMetaObject>
#include <QPointer>
#include <QTest>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../mapedit/NewFieldThroughTheProgram.h"
#include "ScenarioWindowFixture.h"
#include "SmallRunResults.h"
#include "platform/db/db.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/mapedit/frmField.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/results/frmResults.h"

namespace {

using namespace shelltest;

// Watches the windows the program opens as a person at the screen does: once a window is shown
// and the events of its showing have been handled, notes the control that has the focus, then
// answers the window with the step given for its name (leaving it open when there is none).
class Person : public QObject {
public:
    struct Opened {
        std::string window, focus;
        bool operator==(const Opened&) const = default;
    };

    Person() { qApp->installEventFilter(this); }
    ~Person() override { qApp->removeEventFilter(this); }

    std::map<std::string, std::function<void(QWidget&)>> answers;
    std::vector<Opened> opened;

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous() || !object->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(object);
        if (!window->isWindow() || (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog))
            return false;
        const QPointer<QWidget> shown(window);
        QMetaObject::invokeMethod(this, [this, shown] { Look(shown); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Look(const QPointer<QWidget>& window) {
        QApplication::processEvents();
        if (!window || !window->isVisible()) return;
        const QWidget* focus = QApplication::focusWidget();
        const std::string name = window->objectName().toStdString();
        std::string focusName = focus ? focus->objectName().toStdString() : "(none)";
        if (focus && focus->window() != window) focusName += " of " + focus->window()->objectName().toStdString();
        opened.push_back({name, focusName});
        if (const auto answer = answers.find(name); answer != answers.end()) answer->second(*window);
    }
};

void PrintTo(const Person::Opened& o, std::ostream* out) { *out << o.window << ": " << o.focus; }

// Keys as a person types them: each goes to the control with the focus, while the window has it.
void Type(QWidget& window, const QString& keys) {
    for (const QChar key : keys) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != &window) return;
        QTest::keyClick(focus, key.toLatin1());
    }
}

void Press(QWidget& window, Qt::Key key) {
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == &window) QTest::keyClick(focus, key);
}

class FirstFocus : public ScenarioWindow {
protected:
    void SetUp() override {
        ScenarioWindow::SetUp();
        forms::SetModalHandler(nullptr);
        WriteSmallWorkspace();
    }

    static void Click(QWidget& window, const char* name) { window.findChild<QAbstractButton*>(name)->click(); }

    // The map window of each kind: the species or tactic of the whole field asked, then Cancel.
    static void AnswerMap(QWidget& shown) {
        auto& map = static_cast<frmMap&>(shown);
        if (map.EditType() == HiddenMap::EditTypeWeedMap) map.UniformWeedCommand->click();
        if (map.EditType() == HiddenMap::EditTypeUnitSet) map.UniformUnitCommand->click();
        map.Button("Cancel")->trigger();
    }

    void NewEntity(const char* list, const char* edit) {
        List(list)->setCurrentIndex(0);
        Command(edit)->click();
        QApplication::processEvents();
    }

    // Continue in the start-up windows.
    void Continue() {
        for (const char* name : {"frmIntro", "frmSelectDB"})
            person.answers[name] = [](QWidget& w) { Click(w, "OKButton"); };
    }

    Person person;
};

TEST_F(FirstFocus, EveryWindowOpensWithTheFocusOnWhatTheUserFillsFirst) {
    person.answers = {
        {"frmOptions", [](QWidget& w) { Click(w, "CommandCancel"); }},
        {"frmTactics", [](QWidget& w) { Click(w, "CancelButton"); }},
        {"frmField", [](QWidget& w) { Click(w, "CommandOK"); }},
        {"frmWeed", [](QWidget& w) { Click(w, "CommandOK"); }},
        {"frmSprayer", [](QWidget& w) { Click(w, "CommandOK"); }},
        {"frmUnit",
         [](QWidget& w) {
             w.findChild<QCheckBox*>("SelectUseTactics")->setChecked(true);
             Click(w, "CommandOK");
         }},
        {"frmMap", AnswerMap},
        {"frmSelectWeed", [](QWidget& w) { Click(w, "CancelButton"); }},
        {"frmSelectUnit", [](QWidget& w) { Click(w, "CommandCancel"); }},
        {"frmResults", [](QWidget& w) { Click(w, "NewCommand"); }},
    };
    Continue();
    Start();
    window->show();
    QApplication::processEvents();

    // Options, the tactics, a new entity of each kind with its map window, then Evaluate.
    Command("CommandOptions")->click();
    List("TacticsCombo")->setCurrentIndex(0);
    List("TacticsCombo")->setCurrentIndex(1);
    NewEntity("FieldCombo", "EditFieldCommand");
    List("FieldCombo")->setCurrentIndex(1);
    NewEntity("WeedCombo", "EditWeedCommand");
    NewEntity("SprayerCombo", "EditSprayerCommand");
    NewEntity("UnitsCombo", "EditUnitsCommand");

    window->SetResultsWindow(std::make_unique<ScenarioResultsWindow>(window->Workspace()));
    window->SetModelRun([](const CancelToken&, const std::filesystem::path& scenarioDb) {
        db::Connection connection;
        connection.Open(scenarioDb);
        for (const char* sql : scenariotest::kSmallRunResults)
            if (!std::string_view(sql).starts_with("INSERT INTO UserScenario")) connection.Execute(sql);
        return ModelRunOutcome{};
    });
    List("WeedCombo")->setCurrentIndex(2);
    List("SprayerCombo")->setCurrentIndex(1);
    ASSERT_TRUE(Enabled("RunCommand"));
    Command("RunCommand")->click();
    QApplication::processEvents();

    const std::vector<Person::Opened> expected = {
        {"frmIntro", "OKButton"},  // no box: the default button
        {"frmSelectDB", "PopCombo"},
        {"frmMain", "PopCombo"},
        {"frmOptions", "TextCellSize"},
        {"frmTactics", "TacticList"},
        {"frmField", "FieldNameText"},
        {"frmMap", "mapMain"},  // a field's name and size are not changed there: it is drawn
        {"frmWeed", "WeedNameText"},
        {"frmMap", "mapMain"},
        {"frmSelectWeed", "WeedCombo1"},
        {"frmSprayer", "SprayersText"},
        {"frmMap", "SprayerText"},  // the sprayer grid's boxes
        {"frmUnit", "UnitsText"},
        {"frmMap", "mapMain"},
        {"frmSelectUnit", "TacticCombo"},
        {"frmProgress", "CancelCommand"},  // its only control
        {"frmResults", "qt_tabwidget_tabbar"},  // nothing to fill, no default: the tabs
    };
    EXPECT_EQ(person.opened, expected);
    for (const auto& call : recorder.calls()) ADD_FAILURE() << call.title << ": " << call.text;
}

// The name of a new field typed as the New Field dialog opens, its space included, is the
// field's name: the keys land in the name box (its text selected, so they replace it) and the
// space presses no button. Tab goes on to the size; Enter is Continue.
TEST_F(FirstFocus, ANewFieldsNameIsTypedIntoItsNameBox) {
    std::string typed, tabbedTo;
    bool openWhileTyping = false;
    Continue();
    person.answers["frmField"] = [&](QWidget& dialog) {
        Type(dialog, "North Field");
        typed = static_cast<frmField&>(dialog).FieldNameText->text().toStdString();
        openWhileTyping = dialog.isVisible();
        Press(dialog, Qt::Key_Tab);
        if (const QWidget* focus = QApplication::focusWidget()) tabbedTo = focus->objectName().toStdString();
        Type(dialog, "40");
        Press(dialog, Qt::Key_Return);
    };
    person.answers["frmMap"] = [](QWidget& map) { mapwindowtest::DrawBoundaryAndSave(static_cast<frmMap&>(map)); };
    Start();
    window->show();
    QApplication::processEvents();
    NewEntity("FieldCombo", "EditFieldCommand");

    EXPECT_EQ(typed, "North Field");
    EXPECT_TRUE(openWhileTyping) << "the space pressed Continue";
    EXPECT_EQ(tabbedTo, "SizeText");
    EXPECT_EQ(List("FieldCombo")->currentText().toStdString(), "North Field");
    ASSERT_GE(S().CurrentField, 0);
    EXPECT_EQ(S().Fields[static_cast<size_t>(S().CurrentField)].Name, "North Field");
    EXPECT_EQ(S().Fields[static_cast<size_t>(S().CurrentField)].Size, 40);
    for (const auto& call : recorder.calls()) ADD_FAILURE() << call.title << ": " << call.text;
}

}  // namespace
