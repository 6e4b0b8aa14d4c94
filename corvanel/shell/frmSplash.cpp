/*
 * Builds the start-up window in its constructor by nesting layouts: a logo beside a column of
 * texts, inside a frame with a narrow margin. Showing, centring and unloading it are left to the
 * start-up code.
 */
#include "corvanel/shell/frmSplash.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "corvanel/shell/modPictures.h"
#include "platform/forms/forms.h"

using forms::Named;

// Members are initialised in the header's order, so fraMainFrame must stay declared before the
// labels that take it as their parent.
frmSplash::frmSplash()
    : fraMainFrame(new QFrame(this)),
      picLogo(Named(new QLabel(QString(), fraMainFrame), "picLogo")),
      lblProductName(Named(new QLabel("Corvanel 1.1", fraMainFrame), "lblProductName")),
      lblVersion(Named(new QLabel("Version: 1.1", fraMainFrame), "lblVersion")),
      lblPlatform(Named(new QLabel("Platform: Linux", fraMainFrame), "lblPlatform")),
      lblCompanyProduct(Named(new QLabel("(maker's name)", fraMainFrame), "lblCompanyProduct")),
      lblLicenseTo(Named(new QLabel("(maker's name)", fraMainFrame), "lblLicenseTo")) {
    setObjectName("frmSplash");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    fraMainFrame->setObjectName("fraMainFrame");
    fraMainFrame->setFrameShape(QFrame::Box);

    picLogo->setPixmap(modPictures::Logo(96));
    QFont big = lblProductName->font();
    big.setPointSize(24);
    big.setBold(true);
    lblProductName->setFont(big);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(lblProductName);
    texts->addWidget(lblVersion);
    texts->addWidget(lblPlatform);
    texts->addSpacing(16);
    texts->addWidget(lblCompanyProduct);
    texts->addWidget(lblLicenseTo);
    // The stretch takes up spare height, so the texts stay together at the top beside the logo.
    texts->addStretch();

    auto* inside = new QHBoxLayout(fraMainFrame);
    inside->setContentsMargins(20, 20, 28, 20);
    inside->setSpacing(24);
    inside->addWidget(picLogo, 0, Qt::AlignTop);
    inside->addLayout(texts);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(fraMainFrame);
    // Holds the window at its size hint, so it cannot be resized and follows the font and logo
    // sizes.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}
