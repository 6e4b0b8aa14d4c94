#pragma once
#include <QDialog>
#include "tessaryn/workspace/modWorkspace.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Options window: the grid cell size and the maximum number of grid cells of an
// evaluation, and Delete Data. Create one for each showing: closing it hides it, so its
// DeletedData stays readable after it has closed.
class frmOptions : public QDialog {
public:
    explicit frmOptions(modWorkspace::WorkspaceState& state, QWidget* owner = nullptr);

    // True when Delete Data emptied the workspace while the window was open, also where it stopped
    // on a file after that: the scenario window then shows the workspace as it is now.
    bool DeletedData = false;
    // True when OK stored the grid settings.
    bool StoredGridSettings = false;

    QGroupBox* Frame1;
    QPushButton* CommandDeleteData;
    QLabel* Label1;
    QGroupBox* Frame2;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* TextCellSize;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* TextMaxRes;
    QLabel* Label9;
    QLabel* Label10;
    QPushButton* OKButton;
    QPushButton* CommandCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void OKButton_Click();
    void CommandCancel_Click();
    void CommandDeleteData_Click();
    modWorkspace::WorkspaceState& Workspace_;
};
