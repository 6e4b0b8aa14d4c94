/*
 * Creates the Qt application, installs the message boxes and runs modStartup::Main.
 */
#include <QApplication>

#include "platform/forms/MessageBoxWindow.h"
#include "corvanel/shell/modStartup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    forms::InstallMessageBoxes();
    return modStartup::Main(app);
}
