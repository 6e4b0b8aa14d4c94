#include "corvanel/cleaning/frmCleanYieldDataMed.h"

#include <QLabel>
#include <QVBoxLayout>

frmCleanYieldDataMed::frmCleanYieldDataMed() {
    setObjectName("frmCleanYieldDataMed");
    setWindowTitle("Information Clean Yield Monitor Data");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(new QLabel("not built yet", this), 0, Qt::AlignCenter);
}
