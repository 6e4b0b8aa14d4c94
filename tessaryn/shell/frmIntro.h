#pragma once
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QTextEdit;

// The intro window, shown modally at start-up: the program's title, version and two texts. The
// program goes on only when Continue is pressed (ContinuePressed).
class frmIntro : public QDialog {
public:
    frmIntro(QWidget* owner = nullptr);

    // "v " and the build's version: major, minor and revision as plain numbers.
    static QString VersionText();
    // What the start-up windows share: the title, the subtitle, the heading that lays them out
    // with the version text at the top right, and the horizontal rules.
    static QLabel* MakeTitle(QWidget* parent);
    static QLabel* MakeSubtitle(QWidget* parent, bool bold);
    static QLayout* MakeHeading(QLabel* title, QLabel* subtitle, QLabel* version);
    static QFrame* MakeRule(QWidget* parent, const char* name);

    QLabel* TitleLabel;
    QLabel* Label5;
    QLabel* VersionLabel;
    QTextEdit* ProjectLeadersRichTextBox;
    QTextEdit* HerbicideRichTextBox;
    QFrame* Line1;
    QPushButton* OKButton;
    // Continue was pressed; false from the load on.
    bool ContinuePressed = false;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void OKButton_Click();
};
