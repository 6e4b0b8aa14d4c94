#pragma once
#include <QWidget>

// Placeholder until the tool's window lands: its caption and a note.
class frmWarningMSDM : public QWidget {
public:
    frmWarningMSDM();
};
