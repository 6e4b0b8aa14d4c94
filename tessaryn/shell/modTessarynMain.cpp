#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/MessageBox.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/shell/HiddenMap.h"
#include "tessaryn/shell/frmMain.h"

namespace modTessarynMain {
namespace {

// The map window as the Edit commands open it: the registry's one instance.
class MapWindowEditor : public MapWindow {
public:
    MapOutcome setEditType(int16_t editTypeIn, bool notCreated) override {
        return forms::Form<frmMap>().setEditType(editTypeIn, notCreated);
    }
    bool ShowModal(frmMain& owner) override { return frmMap::ShowEditor(&owner); }
};

}  // namespace

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    // The map window is the engines' hidden map while the program runs, which also gives
    // Delete Data its removal of every layer.
    struct MapWindowInstalled {
        MapWindowInstalled() { HiddenMap::Install(&frmMap::Hidden()); }
        ~MapWindowInstalled() { HiddenMap::Install(nullptr); }
    } hiddenMap;
    // The model's warnings are message boxes with the application's title; the run goes on.
    SetUp_ScenarioAndTactics::SetWarningHook([](const std::string& text) { forms::MsgBox(text); });
    frmMain window;
    window.SetModelRun(SetUp_ScenarioAndTactics::RunTessaryn);
    window.SetMapWindow(std::make_unique<MapWindowEditor>());
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
