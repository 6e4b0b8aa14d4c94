#include "corvanel/maps/frmChartInfo.h"

#include <QLabel>
#include <QVBoxLayout>

frmChartInfo::frmChartInfo() {
    setObjectName("frmChartInfo");
    setWindowTitle("Chart Information");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(new QLabel("not built yet", this), 0, Qt::AlignCenter);
}
