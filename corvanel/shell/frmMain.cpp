/*
 * Builds the main window: menus, toolbar, centre picture and a status bar with a clock. Menu
 * entries and toolbar buttons open the program's other windows through the same ShowAndCenter
 * functions. A menu entry calls its function directly, while a toolbar click passes a key to
 * Toolbar1_ButtonClick, which finds the function in kToolbarButtons. A new tool therefore needs a
 * table row for the toolbar and an entry in BuildMenus. A timer refreshes the date and time once a
 * second.
 */
#include "corvanel/shell/frmMain.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "corvanel/cleaning/frmCleanYieldDataMed.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/gridfile/frmWarning.h"
#include "corvanel/maps/frmChartInfo.h"
#include "corvanel/maps/frmViewer.h"
#include "corvanel/maps/frmWarningMSDM.h"
#include "corvanel/shell/frmAbout.h"
#include "corvanel/shell/frmHelp.h"
#include "corvanel/shell/modPictures.h"
#include "corvanel/shell/modStartup.h"
#include "platform/forms/forms.h"

using forms::Named;

namespace {

// Turns the opening of window W into a plain function without arguments or result, so its address
// fits the table below and the menu entries.
template <class W>
void ShowAndCenter() {
    modCommon::ShowAndCenter<W>();
}

// A click is looked up by key, which need not match the caption: the button "Calculate SD" has the
// key "Make SD Map". Keys must differ between rows, as the first match wins.
struct ToolbarButton {
    const char* caption;
    const char* key;
    const char* imageKey;
    const char* toolTip;
    void (*show)();
};

const ToolbarButton kToolbarButtons[] = {
    {"Clean Yield Data", "Clean Yield Data", "CleanYieldData", "Clean Yield Data", ShowAndCenter<frmCleanYieldDataMed>},
    {"Read Image", "Read Image", "ReadImage", "Image Reader", ShowAndCenter<frmViewer>},
    {"Make Grid File", "Make Grid File", "MakeSummaryFile", "Make Grid File", ShowAndCenter<frmWarning>},
    {"Make Map", "Make Map", "MakeMap", "Make Map", ShowAndCenter<frmChartInfo>},
    {"Calculate SD", "Make SD Map", "MakeSDMap", "Calculate SD", ShowAndCenter<frmWarningMSDM>},
    {"Help", "Help", "Help", "Help", ShowAndCenter<frmHelp>},
};

}  // namespace

// The timer is created before the body runs because BuildStatusBar sets it up and starts it.
frmMain::frmMain() : clockTimer_(new QTimer(this)) {
    setObjectName("frmMain");
    setWindowTitle("Corvanel 1.1");
    setWindowIcon(modPictures::Logo(64));
    BuildMenus();
    BuildToolbar();
    Picture1 = Named(new QLabel(this), "Picture1");
    Picture1->setPixmap(modPictures::MainPicture());
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setStyleSheet("background: #2f5f22;");
    setCentralWidget(Picture1);
    BuildStatusBar();
}

void frmMain::BuildMenus() {
    mnuFile = Named(menuBar()->addMenu("&File    "), "mnuFile");
    // An empty shortcut text leaves the entry without one; a null pointer is not allowed, as the
    // first character is read. The slot copies the function pointer, since the arguments of this
    // call are gone by the time the user clicks.
    const auto entry = [this](QMenu* menu, const char* name, const char* caption, const char* shortcut,
                              void (*action)()) {
        QAction* item = Named(menu->addAction(caption), name);
        if (*shortcut) item->setShortcut(QKeySequence(shortcut));
        connect(item, &QAction::triggered, this, [action] { action(); });
        return item;
    };
    mnuCleanYieldData = entry(mnuFile, "mnuCleanYieldData", "Clean &Yield Data", "Ctrl+Y",
                              ShowAndCenter<frmCleanYieldDataMed>);
    mnuImageReader = entry(mnuFile, "mnuImageReader", "Read &Image", "Ctrl+I", ShowAndCenter<frmViewer>);
    mnuMakeSummaryFile = entry(mnuFile, "mnuMakeSummaryFile", "Making &Grid File", "Ctrl+G", ShowAndCenter<frmWarning>);
    mnuMakeChart = entry(mnuFile, "mnuMakeChart", "Make &Map", "Ctrl+M", ShowAndCenter<frmChartInfo>);
    mnuTransformData = entry(mnuFile, "mnuTransformData", "Calculate &SD", "Ctrl+S", ShowAndCenter<frmWarningMSDM>);
    mnuSeparator = Named(mnuFile->addSeparator(), "mnuSeparator");
    // Exit is added by hand because it calls a member of this window, which the plain function
    // pointer taken by entry cannot do.
    mnuExit = Named(mnuFile->addAction("E&xit"), "mnuExit");
    mnuExit->setShortcut(QKeySequence("Ctrl+X"));
    connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });

    mnuHelp = Named(menuBar()->addMenu("&Help"), "mnuHelp");
    mnuContents = entry(mnuHelp, "mnuContents", "&Contents", "", ShowAndCenter<frmHelp>);
    mnuSeparator2 = Named(mnuHelp->addSeparator(), "mnuSeparator2");
    mnuVantrel = entry(mnuHelp, "mnuVantrel", "&About Corvanel ", "", ShowAndCenter<frmAbout>);
}

void frmMain::BuildToolbar() {
    Toolbar1 = Named(addToolBar("Toolbar1"), "Toolbar1");
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(32, 32));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The main window's context menu offers this action for hiding the toolbar; disabling it keeps
    // the toolbar in view.
    Toolbar1->toggleViewAction()->setEnabled(false);
    for (const ToolbarButton& button : kToolbarButtons) {
        QAction* action = Toolbar1->addAction(QIcon(modPictures::ToolbarImage(button.imageKey)), button.caption);
        action->setData(QString(button.key));
        action->setToolTip(button.toolTip);
        const QString key = button.key;
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
}

void frmMain::BuildStatusBar() {
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(StatusBar1);
    Panel1 = Named(new QLabel("Ready", StatusBar1), "Panel1");
    Panel2 = Named(new QLabel(StatusBar1), "Panel2");
    Panel3 = Named(new QLabel(StatusBar1), "Panel3");
    StatusBar1->addWidget(Panel1, 1);
    StatusBar1->addPermanentWidget(Panel2);
    StatusBar1->addPermanentWidget(Panel3);
    for (QLabel* panel : {Panel1, Panel2, Panel3}) panel->setContentsMargins(6, 0, 6, 0);
    // Fills both panels at once; they would otherwise stay empty until the first tick a second
    // later.
    UpdateDateAndTime();
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, [this] { UpdateDateAndTime(); });
    clockTimer_->start();
}

void frmMain::UpdateDateAndTime() {
    // One reading serves both panels, so the date and time belong together even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    Panel2->setText(locale.toString(now.date(), QLocale::ShortFormat));
    Panel3->setText(locale.toString(now.time(), QLocale::ShortFormat));
}

void frmMain::Form_Load() { modStartup::StartupWait(); }

// A key that is not in the table does nothing.
void frmMain::Toolbar1_ButtonClick(const QString& key) {
    // A window that cannot be shown is skipped silently.
    try {
        for (const ToolbarButton& button : kToolbarButtons) {
            if (key == button.key) {
                button.show();
                return;
            }
        }
    } catch (...) {
    }
}

// The window closes on Yes alone; another answer leaves it open.
void frmMain::mnuExit_Click() {
    if (forms::MsgBox("Do you want to close the window?", forms::Buttons::YesNo, forms::Icon::Question,
                      "Exit Form") == forms::Answer::Yes)
        close();
}
