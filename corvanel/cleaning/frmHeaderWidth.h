#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;

// The small window in which the user types a header width the list does not offer.
class frmHeaderWidth : public QWidget {
public:
    frmHeaderWidth();

    QLineEdit* txtHeaderWidth;
    QPushButton* btnOK;
    QPushButton* CancelButton;

private:
    void btnOK_Click();
};
