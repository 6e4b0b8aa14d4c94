#pragma once
#include <QDialog>
#include <functional>
#include "tessaryn/workspace/modWorkspace.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

// The model-choice window, shown modally at start-up after the intro: choosing a crop / weed
// population model selects it at once (its database becomes the working one) and shows who
// developed its databases. The program goes on only when Continue is pressed. modelSelected
// runs after every model selection (the scenario window shows the model's defaults).
class frmSelectDB : public QDialog {
public:
    explicit frmSelectDB(modWorkspace::WorkspaceState& state, QWidget* owner = nullptr,
                         std::function<void()> modelSelected = {});

    QLabel* TitleLabel;
    QLabel* Label5;
    QLabel* VersionLabel;
    QLabel* Label1;
    QComboBox* PopCombo;
    QLabel* Label7;
    QLabel* DevelopersLabel;
    QFrame* Line1;
    QTextEdit* DisclaimerRichTextBox;
    QFrame* Line2;
    QPushButton* OKButton;
    // Continue was pressed; false from the load on.
    bool ContinuePressed = false;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void PopCombo_Click();
    void OKButton_Click();

    std::function<void()> modelSelected_;
    modWorkspace::WorkspaceState& Workspace_;
};
