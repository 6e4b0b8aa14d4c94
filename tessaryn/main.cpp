#include <QApplication>

#include "platform/forms/MessageBoxWindow.h"
#include "tessaryn/shell/modTessarynMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    forms::InstallMessageBoxes();
    return modTessarynMain::Main(app);
}
