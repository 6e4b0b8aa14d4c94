#include <QApplication>

#include "tessaryn/shell/modTessarynMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return modTessarynMain::Main(app);
}
