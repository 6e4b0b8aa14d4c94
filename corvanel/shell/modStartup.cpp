#include "corvanel/shell/modStartup.h"

#include <QApplication>
#include <QPointer>
#include <thread>

#include "corvanel/common/modCommon.h"
#include "corvanel/common/modPlacing.h"
#include "corvanel/shell/frmMain.h"
#include "corvanel/shell/frmSplash.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/forms.h"

namespace modStartup {
namespace {

Clock& clock() {
    static Clock c;
    return c;
}

std::chrono::steady_clock::time_point Now() {
    return clock() ? clock()() : std::chrono::steady_clock::now();
}

QPointer<frmMain>& mainWindow() {
    static QPointer<frmMain> w;
    return w;
}

}  // namespace

void SetClock(Clock c) { clock() = std::move(c); }

void StartupWait() {
    const auto start = Now();
    while (Now() - start < SplashWait) {
        forms::DoEvents();
        // On the real clock, rest a little between turns rather than spin a core for 4 s.
        if (!clock()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

frmMain* Start() {
    frmSplash& splash = forms::Form<frmSplash>();
    forms::ShowForm(splash);
    modCommon::CenterActiveForm(splash);
    splash.repaint();

    auto* window = new frmMain();
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    mainWindow() = window;
    window->Form_Load();

    window->show();
    modCommon::CenterActiveForm(*window);
    forms::Unload<frmSplash>();
    return window;
}

frmMain* MainWindow() { return mainWindow().data(); }

int Main(QApplication& app) {
    QCoreApplication::setApplicationName("Corvanel");
    QCoreApplication::setApplicationVersion("1.1.0");
    // A second copy on the same scratch folder ends before it reads or writes anything there.
    const files::FolderLock lock = modCommon::LockScratchFolder();
    if (!lock.Held()) {
        forms::MsgBox(lock.Refusal(modCommon::AppTitle, "scratch folder", "CORVANEL_SCRATCH"), forms::Buttons::OK,
                      forms::Icon::Exclamation, modCommon::AppTitle);
        return 1;
    }
    // Before any tool reads or writes an output: a step's outputs the last run left half in place
    // are put in place together, and what an ended copy was writing in the scratch folder goes.
    forms::ShowMessages(modPlacing::CompleteCutShortPlacings(modCommon::ScratchFolder()));
    Start();
    return app.exec();
}

}  // namespace modStartup
