#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "tessaryn/shell/frmMain.h"

namespace modTessarynMain {

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    frmMain window;
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
