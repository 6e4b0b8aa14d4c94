/*
 * Starts the Qt application, installs message boxes and keys, and runs modTessarynMain::Main for
 * its exit code.
 */
#include <QApplication>

#include "platform/forms/Keys.h"
#include "platform/forms/MessageBoxWindow.h"
#include "tessaryn/shell/modTessarynMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    forms::InstallMessageBoxes();
    forms::InstallKeys();
    return modTessarynMain::Main(app);
}
