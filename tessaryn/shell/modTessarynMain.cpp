#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/shell/HiddenMap.h"
#include "tessaryn/shell/frmMain.h"

namespace modTessarynMain {

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    // The map window is the engines' hidden map while the program runs, which also gives
    // Delete Data its removal of every layer.
    struct MapWindowInstalled {
        MapWindowInstalled() { HiddenMap::Install(&frmMap::Hidden()); }
        ~MapWindowInstalled() { HiddenMap::Install(nullptr); }
    } hiddenMap;
    frmMain window;
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
