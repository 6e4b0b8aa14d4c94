#include "corvanel/maps/frmViewer.h"

#include <QLabel>
#include <QVBoxLayout>

frmViewer::frmViewer() {
    setObjectName("frmViewer");
    setWindowTitle("Viewer []");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(new QLabel("not built yet", this), 0, Qt::AlignCenter);
}
