#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "platform/forms/FormRegistry.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/storage/modCutShortWrites.h"

namespace modTessarynMain {
namespace {

// The map window as the Edit commands open it: the registry's one instance.
class MapWindowEditor : public MapWindow {
public:
    MapOutcome setEditType(modWorkspace::WorkspaceState& state, int16_t editTypeIn, bool notCreated,
                           const ScenarioListPositions& lists) override {
        return forms::Form<frmMap>().setEditType(state, editTypeIn, notCreated, lists);
    }
    bool ShowModal(QWidget& owner) override { return frmMap::ShowEditor(&owner); }
};

}  // namespace

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    frmMain window;
    window.SetMapWindow(std::make_unique<MapWindowEditor>());
    // Writes a stopped program left cut short are ended before anything reads the files.
    ShowOutcome(modCutShortWrites::CompleteCutShortWrites());
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
