#include "corvanel/gridfile/frmMakeSummaryFileYes.h"

frmMakeSummaryFileYes::frmMakeSummaryFileYes() {
    setObjectName("frmMakeSummaryFileYes");
    setWindowTitle("Make Grid File - Adding records(s) with old grid file");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(11175 / 15, 8520 / 15);
}
