#pragma once
#include <QWidget>

// Placeholder until the tool's window lands: its caption and a note.
class frmChartInfo : public QWidget {
public:
    frmChartInfo();
};
