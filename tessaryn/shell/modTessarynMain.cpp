#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>
#include <QLabel>

namespace modTessarynMain {
int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    QLabel placeholder("The scenario window is not built yet.");
    placeholder.setWindowTitle("Tessaryn");
    placeholder.setMinimumSize(420, 160);
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.show();
    return app.exec();
}
}  // namespace modTessarynMain
