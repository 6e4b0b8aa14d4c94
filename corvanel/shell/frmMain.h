#pragma once
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

// Corvanel's main window: the launcher of the five tools, the help note and the About box.
// It holds no data; every window it opens is shown modelessly and centred.
class frmMain : public QMainWindow {
public:
    frmMain();

    // The load step: holds the splash up for the start-up wait.
    void Form_Load();
    // Shows the window of the toolbar button with this key; an unknown key does nothing.
    void Toolbar1_ButtonClick(const QString& key);

    QMenu* mnuFile;
    QAction* mnuCleanYieldData;
    QAction* mnuImageReader;
    QAction* mnuMakeSummaryFile;
    QAction* mnuMakeChart;
    QAction* mnuTransformData;
    QAction* mnuSeparator;
    QAction* mnuExit;
    QMenu* mnuHelp;
    QAction* mnuContents;
    QAction* mnuSeparator2;
    QAction* mnuVantrel;
    QToolBar* Toolbar1;
    QLabel* Picture1;
    QStatusBar* StatusBar1;
    // The status bar's panels: text, date, time.
    QLabel* Panel1;
    QLabel* Panel2;
    QLabel* Panel3;

private:
    void BuildMenus();
    void BuildToolbar();
    void BuildStatusBar();
    void UpdateDateAndTime();
    void mnuExit_Click();

    QTimer* clockTimer_;
};
