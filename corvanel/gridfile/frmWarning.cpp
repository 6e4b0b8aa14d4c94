#include "corvanel/gridfile/frmWarning.h"

#include <QLabel>
#include <QVBoxLayout>

frmWarning::frmWarning() {
    setObjectName("frmWarning");
    setWindowTitle("Warning Message !!!");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(new QLabel("not built yet", this), 0, Qt::AlignCenter);
}
