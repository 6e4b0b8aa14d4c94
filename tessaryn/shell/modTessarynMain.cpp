#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/storage/modCutShortWrites.h"

namespace modTessarynMain {

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    frmMain window;
    // Writes a stopped program left cut short are ended before anything reads the files.
    ShowOutcome(modCutShortWrites::CompleteCutShortWrites());
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
