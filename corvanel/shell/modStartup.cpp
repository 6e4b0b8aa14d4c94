#include "corvanel/shell/modStartup.h"

#include <QApplication>
#include <QLabel>

namespace modStartup {
int Main(QApplication& app) {
    QLabel placeholder("Corvanel");
    placeholder.show();
    return app.exec();
}
}  // namespace modStartup
