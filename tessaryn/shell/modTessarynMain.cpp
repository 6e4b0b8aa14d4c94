#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>
#include <QLabel>

#include "tessaryn/shell/HiddenMap.h"
#include "tessaryn/shell/modProgramFolder.h"

namespace modTessarynMain {

std::unique_ptr<QWidget> MakePlaceholderWindow() {
    auto placeholder = std::make_unique<QLabel>("The scenario window is not built yet.");
    placeholder->setObjectName("lblPlaceholder");
    placeholder->setWindowTitle("Tessaryn");
    placeholder->setMinimumSize(420, 160);
    placeholder->setAlignment(Qt::AlignCenter);
    return placeholder;
}

int Main(QApplication& app) {
    app.setApplicationName("Tessaryn");
    modProgramFolder::ShapeFolder();
    // The hidden map in use (the headless one until the map window installs itself), which
    // also gives Delete Data its removal of every layer.
    HiddenMap::Install(nullptr);
    const std::unique_ptr<QWidget> window = MakePlaceholderWindow();
    window->show();
    return app.exec();
}

}  // namespace modTessarynMain
