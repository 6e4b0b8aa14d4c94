#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "platform/forms/MessageBox.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/shell/HiddenMap.h"
#include "tessaryn/shell/frmMain.h"

namespace modTessarynMain {

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    // The hidden map in use (the headless one until the map window installs itself), which
    // also gives Delete Data its removal of every layer.
    HiddenMap::Install(nullptr);
    // The model's warnings are message boxes with the application's title; the run goes on.
    SetUp_ScenarioAndTactics::SetWarningHook([](const std::string& text) { forms::MsgBox(text); });
    frmMain window;
    window.SetModelRun(SetUp_ScenarioAndTactics::RunTessaryn);
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
