#include "corvanel/maps/frmWarningMSDM.h"

#include <QLabel>
#include <QVBoxLayout>

frmWarningMSDM::frmWarningMSDM() {
    setObjectName("frmWarningMSDM");
    setWindowTitle("Message !!!");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(new QLabel("not built yet", this), 0, Qt::AlignCenter);
}
