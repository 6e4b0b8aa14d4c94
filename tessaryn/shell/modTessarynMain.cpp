#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "tessaryn/shell/HiddenMap.h"
#include "tessaryn/shell/frmMain.h"

namespace modTessarynMain {

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    // The hidden map in use (the headless one until the map window installs itself), which
    // also gives Delete Data its removal of every layer.
    HiddenMap::Install(nullptr);
    frmMain window;
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
