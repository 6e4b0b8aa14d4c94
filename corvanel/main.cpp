#include <QApplication>

#include "corvanel/shell/modStartup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return modStartup::Main(app);
}
