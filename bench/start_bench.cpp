// Tessaryn's start in a program folder, as the program starts: the completion of writes cut
// short, the scenario window's load with the start-up windows answered with Continue, then
// FIELDS choices in the field list ("<New>" and the first field in turn), and the window closed.
// The last results in the folder are checked at each refresh of the window's commands, which is
// what a start and a field chosen spend on them.
//
//   start_bench DIR [FIELDS]
//
// DIR is a program folder the program starts in, such as "evaluate_bench run cells=100000
// sprayer=40 DIR" leaves (its workspace file copied to Shape/start_bench.ini, the name this
// program reads it under); it is named by TESSARYN_HOME for the run. Boxes go to standard error,
// answered with OK.
#include <QApplication>
#include <QComboBox>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchWorkspace.h"
#include "platform/forms/Dialogs.h"
#include "tessaryn/shell/modTessarynMain.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIR [FIELDS]\n", argv[0]);
        return 2;
    }
    const std::string dir = std::filesystem::absolute(argv[1]).string();
    const int fields = argc > 2 ? std::atoi(argv[2]) : 0;
    setenv("TESSARYN_HOME", dir.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchworkspace::PrintMessages();
    forms::SetModalHandler([](QWidget& window) {
        if (auto* ok = window.findChild<QPushButton*>("OKButton")) ok->click();
        return 0;
    });
    QMetaObject::invokeMethod(
        &app,
        [fields] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() != "frmMain" || !top->isVisible()) continue;
                auto* list = top->findChild<QComboBox*>("FieldCombo");
                for (int i = 0; list && list->count() > 1 && i < fields; ++i) list->setCurrentIndex(i % 2 ? 1 : 0);
                top->close();
            }
        },
        Qt::QueuedConnection);
    return modTessarynMain::Main(app);
}
