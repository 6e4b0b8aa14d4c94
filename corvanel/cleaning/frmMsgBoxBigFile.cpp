#include "corvanel/cleaning/frmMsgBoxBigFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "corvanel/cleaning/frmCleanYieldData.h"
#include "corvanel/shell/modCommon.h"
#include "platform/forms/forms.h"

namespace {

// Places are given in twips, 15 to a pixel.
constexpr int Px(int twips) { return twips / 15; }

template <class C>
C* Placed(C* control, const char* name, QWidget* parent, int left, int top) {
    control->setObjectName(name);
    control->setParent(parent);
    QFont font("Verdana");
    font.setPointSizeF(8.25);
    font.setBold(true);
    control->setFont(font);
    control->adjustSize();
    control->move(Px(left), Px(top));
    return control;
}

}  // namespace

frmMsgBoxBigFile::frmMsgBoxBigFile() {
    setWindowTitle("Message - Big File");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const std::string cleanFile = (modCommon::ScratchFolder() / modCleanYieldData::kCleanYieldFile).string();
    Label3 = Placed(new QLabel("Your clean yield data file contains  "), "Label3", this, 120, 120);
    lblNoOfRecords = Placed(new QLabel, "lblNoOfRecords", this, 3600, 120);
    lblNoOfRecords->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNoOfRecords->setFixedWidth(Px(5160 - 3600 - 60));
    Label4 = Placed(new QLabel("records."), "Label4", this, 5160, 120);
    Label2 = Placed(new QLabel("MS Excel '00 can not handle more than 65,536 records. "), "Label2", this, 120, 480);
    Label5 = Placed(new QLabel(QString::fromStdString("Your clean yield data file saved in " + cleanFile)), "Label5",
                    this, 120, 720);
    Label6 = Placed(new QLabel("Open file in Notepad or any text pad to open your"), "Label6", this, 120, 960);
    Label7 = Placed(new QLabel("clean yield data file. "), "Label7", this, 120, 1200);
    cmdOKMBF = Placed(new QPushButton("OK"), "cmdOKMBF", this, 5880, 1080);
    connect(cmdOKMBF, &QPushButton::clicked, this, [this] { close(); });

    lblNoOfRecords->setText(forms::Form<frmCleanYieldData>().txtGoodMC->text());
    // The scratch folder's path may be longer than the old fixed one: the window widens for it.
    const int width = std::max(Px(7440), Label5->x() + Label5->width() + Px(120));
    const int height = std::max(Px(1545), cmdOKMBF->y() + cmdOKMBF->height() + Px(120));
    setFixedSize(width, height);
}
