#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/storage/modScenario.h"

namespace modTessarynMain {

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    frmMain window;
    // A placing the last run could not finish is finished before Last Results looks at the files.
    ShowOutcome(modScenario::CompletePlacing());
    // A set whose writing a stopped program left half-renamed is ended before anything reads it.
    ShowOutcome(modMapEdit::CompleteSetWrites());
    window.Form_Load();
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
