#pragma once
#include <QWidget>

// The window that adds the records of further input workbooks to an old grid file.
class frmMakeSummaryFileYes : public QWidget {
    Q_OBJECT
public:
    frmMakeSummaryFileYes();
};
