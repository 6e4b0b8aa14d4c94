/*
 * Takes a header width in feet from the user and passes it to the cleaning window through
 * SetTypedHeaderWidth. OK accepts a number above 0, or a blank box, which closes the window
 * without changing the width; Cancel just closes.
 */
#include "corvanel/cleaning/frmHeaderWidth.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "corvanel/cleaning/frmCleanYieldData.h"
#include "corvanel/cleaning/modCleaningForms.h"
#include "platform/forms/forms.h"

frmHeaderWidth::frmHeaderWidth() {
    setWindowTitle("Header Width");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    txtHeaderWidth = forms::Named(new QLineEdit, "txtHeaderWidth");
    btnOK = forms::Named(new QPushButton("OK"), "btnOK");
    CancelButton = forms::Named(new QPushButton("Cancel"), "CancelButton");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Please enter combine header width (ft)"), 0, 0, 1, 2);
    layout->addWidget(txtHeaderWidth, 1, 0, 1, 2);
    layout->addWidget(btnOK, 2, 0);
    layout->addWidget(CancelButton, 2, 1);
    // The window follows the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
    forms::SetEscapeButton(*this, *CancelButton);
}

void frmHeaderWidth::btnOK_Click() {
    // Blank text, spaces included, skips the update. Text that is no number, or a number of 0 or
    // less, brings a message and leaves the window open with the text still there to correct.
    if (!txtHeaderWidth->text().trimmed().isEmpty()) {
        const std::optional<double> width = forms::ReadNumber(*txtHeaderWidth);
        if (!width || *width <= 0) {
            forms::MsgBox("The header width must be a number of feet above 0.", forms::Buttons::OK,
                          forms::Icon::Exclamation, "Error Message");
            return;
        }
        forms::Form<frmCleanYieldData>().SetTypedHeaderWidth(*width);
    }
    close();
}

