#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>

#include "platform/forms/MessageBox.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/storage/modCutShortWrites.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace modTessarynMain {

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    // A second copy on the same program folder ends before it reads, sweeps or writes anything there.
    const files::FolderLock lock = modProgramFolder::LockProgramFolder();
    if (!lock.Held()) {
        forms::MsgBox(lock.Refusal("Tessaryn", "program folder", "TESSARYN_HOME"), forms::Buttons::OK,
                      forms::Icon::Exclamation);
        return 1;
    }
    frmMain window;
    // Writes a stopped program left cut short are ended before anything reads the files; what
    // their check of the last results reads serves the window's checks after.
    const modCutShortWrites::Outcome cutShort = modCutShortWrites::CompleteCutShortWrites(window.LastResultsReads());
    ShowOutcome(cutShort);
    window.Form_Load(cutShort.told);
    window.show();
    return app.exec();
}

}  // namespace modTessarynMain
