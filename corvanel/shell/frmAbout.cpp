/*
 * Builds the About window and starts the system information program from its button. The
 * constructor creates the labels and buttons, lays them out, connects them and ends with
 * Form_Load, which fills in the title and version. StartSysInfo gets a path through GetKeyValue
 * and hands it to StartProgram. These two rely on a lookup and a starter function that are kept
 * outside the class, so one setting applies to every frmAbout window, and a replacement must be
 * set before the button is pressed.
 */
#include "corvanel/shell/frmAbout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "corvanel/common/modCommon.h"
#include "corvanel/shell/modPictures.h"
#include "platform/forms/forms.h"

using forms::Named;

namespace {

// These feed the version label, as "Version 1.1.0". The window title holds its own "1.1" as text,
// so a new version means changing both.
constexpr int kMajor = 1, kMinor = 1, kRevision = 0;

// A static inside a function is created on first use, so the setter works even while other static
// objects are still being set up. starter() is built the same way.
frmAbout::KeyValueLookup& lookup() {
    static frmAbout::KeyValueLookup l;
    return l;
}

frmAbout::ProgramStarter& starter() {
    static frmAbout::ProgramStarter s;
    return s;
}

bool StartProgram(const std::string& path) {
    if (starter()) return starter()(path);
    // The path goes in as the program name with an empty argument list, so spaces in it do not
    // split it.
    return QProcess::startDetached(QString::fromStdString(path), {});
}

QFrame* Line(QWidget* parent) {
    auto* line = Named(new QFrame(parent), "Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

void frmAbout::SetKeyValueLookup(KeyValueLookup l) { lookup() = std::move(l); }
void frmAbout::SetProgramStarter(ProgramStarter s) { starter() = std::move(s); }

// The widgets get this window as their parent, which deletes them with it; the member pointers own
// nothing.
frmAbout::frmAbout()
    : Picture1(Named(new QLabel(this), "Picture1")),
      lblTitle(Named(new QLabel(this), "lblTitle")),
      lblVersion(Named(new QLabel(this), "lblVersion")),
      lblDescription(Named(new QLabel("(maker's name)", this), "lblDescription")),
      lblDisclaimer(Named(new QLabel("Information: (the institution and the people who developed and "
                                     "advised the program)", this), "lblDisclaimer")),
      Label2(Named(new QLabel("Funding:", this), "Label2")),
      Label1(Named(new QLabel("Development of this program was funded by:", this), "Label1")),
      Label3(Named(new QLabel("1.  (funding body)", this), "Label3")),
      Label4(Named(new QLabel("2.  (funding body)", this), "Label4")),
      Label5(Named(new QLabel("3.  (funding body)", this), "Label5")),
      Label6(Named(new QLabel("4.  (funding body)", this), "Label6")),
      Label7(Named(new QLabel("5.  (funding body)", this), "Label7")),
      Label8(Named(new QLabel("6.  (funding body)", this), "Label8")),
      Label9(Named(new QLabel("7.  (funding body)", this), "Label9")),
      Label10(Named(new QLabel("8.  (funding body)", this), "Label10")),
      cmdSysInfo(Named(new QPushButton("&System Info...", this), "cmdSysInfo")),
      cmdOKAbout(Named(new QPushButton("OK", this), "cmdOKAbout")) {
    setObjectName("frmAbout");
    setWindowTitle("About Corvanel 1.1");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Picture1->setPixmap(modPictures::Logo(64));
    QFont big = lblTitle->font();
    big.setPointSize(20);
    big.setBold(true);
    lblTitle->setFont(big);
    lblDisclaimer->setWordWrap(true);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    cmdOKAbout->setDefault(true);
    cmdOKAbout->setMinimumWidth(110);
    forms::SetFirstFocus(*this, {cmdOKAbout});
    cmdSysInfo->setMinimumWidth(110);

    auto* heading = new QVBoxLayout;
    heading->addWidget(lblTitle);
    heading->addWidget(lblVersion);
    heading->addWidget(lblDescription);
    auto* top = new QHBoxLayout;
    top->addWidget(Picture1, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(heading, 1);

    auto* funding = new QVBoxLayout;
    funding->setSpacing(2);
    funding->addWidget(Label2);
    funding->addWidget(Label1);
    for (QLabel* body : {Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10}) {
        body->setContentsMargins(16, 0, 0, 0);
        funding->addWidget(body);
    }

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOKAbout);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(funding, 1);
    bottom->addSpacing(16);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(top);
    layout->addWidget(Line(this));
    layout->addWidget(lblDisclaimer);
    layout->addWidget(Line(this));
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The disclaimer wraps, so its height depends on its width. Fixing the width gives the layout
    // a definite size to hold the window at, since SetFixedSize rules out resizing by the user.
    lblDisclaimer->setFixedWidth(460);

    connect(cmdOKAbout, &QPushButton::clicked, this, [this] { close(); });
    forms::SetEscapeButton(*this, *cmdOKAbout);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
    Form_Load();
}

void frmAbout::Form_Load() {
    lblVersion->setText(QString("Version %1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision));
    lblTitle->setText("CORVANEL");
}

// The first key is read as the full path of the program, the second as its folder, to which
// MSINFO32.EXE is added and checked for. The second is tried when the first has no value, not when
// its program fails to start. A successful start returns at once; the other outcomes end at the
// message.
void frmAbout::StartSysInfo() {
    std::string path;
    if (GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path)) {
        if (StartProgram(path)) return;
    } else if (GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", path)) {
        const std::filesystem::path program = std::filesystem::path(path) / "MSINFO32.EXE";
        std::error_code ec;
        if (std::filesystem::is_regular_file(program, ec) && StartProgram(program.string())) return;
    }
    forms::MsgBox("System Information Is Unavailable At This Time", forms::Buttons::OK, forms::Icon::None,
                  modCommon::AppTitle);
}

bool frmAbout::GetKeyValue(uint32_t keyRoot, const std::string& keyName, const std::string& subKeyRef,
                           std::string& keyVal) {
    // An unset lookup counts as a missing value; calling an empty std::function would throw.
    const std::optional<std::string> value = lookup() ? lookup()(keyRoot, keyName, subKeyRef) : std::nullopt;
    keyVal = value.value_or(std::string());
    return value.has_value();
}
