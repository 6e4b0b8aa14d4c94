#include "tessaryn/shell/modTessarynMain.h"

#include <QApplication>
#include <QLabel>

#include "tessaryn/mapedit/frmMap.h"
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
    // The map window is the engines' hidden map, which also gives Delete Data its removal of
    // every layer.
    HiddenMap::Install(&frmMap::Hidden());
    const std::unique_ptr<QWidget> window = MakePlaceholderWindow();
    window->show();
    return app.exec();
}

}  // namespace modTessarynMain
