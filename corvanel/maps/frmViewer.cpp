/*
 * Takes a bitmap from browsing to a finished pixel data file. folder_ and pattern_ decide what the
 * file list shows, and choosing a name there loads the picture that the later steps work on. A
 * click on the picture leaves its position in ClickedPixelX and ClickedPixelY; the Enter button
 * then copies that position and the typed coordinates into the next free row of the point table.
 * The table's labels are the store for the four points: cmdMakeDataFile_Click reads them back as
 * text and hands them, with the picture, to imageReader.
 */
#include "corvanel/maps/frmViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStorageInfo>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "corvanel/common/modCommon.h"
#include "corvanel/common/modExcel.h"
#include "corvanel/maps/imageReader.h"
#include "platform/forms/forms.h"

using forms::Named;

namespace {

// The shown bitmap with the clicked points marked on an overlay, so the picture's own
// colours stay as they are.
class PictureBox : public QWidget {
public:
    // The box starts without any area, so no click can arrive before a picture gives it a size.
    explicit PictureBox(QWidget* parent) : QWidget(parent) { resize(0, 0); }
    // Receives each press in the box's own coordinates. The picture is drawn unscaled from (0, 0),
    // so these are also picture pixels, counted from the top left.
    std::function<void(QPointF)> mouseDown;

    // Marks belong to the picture they were set on, so they go with it. The resize makes one
    // widget unit equal one picture pixel and gives the scroll area its new range.
    void SetPicture(const QImage& picture) {
        picture_ = picture;
        markers_.clear();
        resize(picture.size());
        update();
    }
    void Mark(QPointF at) {
        markers_.push_back(at);
        update();
    }

protected:
    // Each mark is a hollow square of 20 pixels centred on its click: a click at (50, 30) is drawn
    // from (40, 20) to (60, 40).
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        for (QPointF at : markers_) painter.drawRect(QRectF(at.x() - 10, at.y() - 10, 20, 20));
    }
    // The position is relative to this widget and not to the visible part of the scroll area, so
    // the scroll offset needs no correction.
    void mousePressEvent(QMouseEvent* event) override {
        if (mouseDown) mouseDown(event->position());
    }

private:
    QImage picture_;
    // One entry for each click since the last SetPicture, whether or not that click was entered in
    // the point table.
    std::vector<QPointF> markers_;
};

// The order must match the widgets array in BuildPointTable, which places each row's cells by the
// same column index.
const char* kTableHeads[] = {"SI. No.", "X", "Y", "Longitude", "Latitude", "Change Lat/Long"};

// Restores the normal mouse pointer when the work is done.
struct Hourglass {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the
    // restore to the destructor covers early returns and exceptions as well.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Builds the browser, the point table and the picture area, then fixes the window's size.
// SetFolder has to come last, because it uses the folder model, the volume list and the file list
// made in BuildBrowser.
frmViewer::frmViewer() {
    setObjectName("frmViewer");
    setWindowTitle("Viewer []");
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    // The controls scroll where the screen is smaller than the window.
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    Label1 = Named(new QLabel("Image File Reader", this), "Label1");
    QFont banner = Label1->font();
    banner.setPointSize(banner.pointSize() + 6);
    banner.setBold(true);
    Label1->setFont(banner);
    grid->addWidget(Label1, 0, 0, 1, 2, Qt::AlignHCenter);
    BuildBrowser(grid);
    BuildPointTable(grid);

    picScroller = Named(new QScrollArea(this), "picScroller");
    // The scroll area must not stretch the picture box: its size is the picture's size, which the
    // click coordinates rely on.
    picScroller->setWidgetResizable(false);
    picScroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* box = new PictureBox(picScroller);
    box->mouseDown = [this](QPointF at) { picImage_MouseDown(at); };
    // The member is a plain QWidget because PictureBox is local to this source; the handlers cast
    // it back, so nothing but a PictureBox may be stored here.
    picImage = Named<QWidget>(box, "picImage");
    picScroller->setWidget(picImage);
    hbar = Named(picScroller->horizontalScrollBar(), "hbar");
    vbar = Named(picScroller->verticalScrollBar(), "vbar");
    picScroller->setMinimumSize(860, 330);
    grid->addWidget(picScroller, 4, 0, 1, 2);
    grid->setRowStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(forms::ScreenScroller(body));

    // The size hint is complete once all rows are in the layout, so the size is fixed here and
    // then fitted to the screen.
    setFixedSize(sizeHint());
    forms::FitToScreen(*this);
    SetFolder(QCoreApplication::applicationDirPath());
}

void frmViewer::BuildBrowser(QGridLayout* grid) {
    auto* browser = new QGridLayout;
    drvDrives = Named(new QComboBox(this), "drvDrives");
    // The item text is the volume's root path itself. SetFolder finds entries by that text and
    // drvDrives_Change turns it back into a volume.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        drvDrives->addItem(volume.rootPath());
    // The activated signal comes from the user's choice and not from setCurrentIndex, so SetFolder
    // can move the selection without starting this handler.
    connect(drvDrives, &QComboBox::activated, this, [this] { drvDrives_Change(); });

    folderModel_ = new QFileSystemModel(this);
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folderModel_->setRootPath(QDir::rootPath());
    dirDirectories = Named(new QTreeView(this), "dirDirectories");
    dirDirectories->setModel(folderModel_);
    for (int column = 1; column < folderModel_->columnCount(); ++column) dirDirectories->hideColumn(column);
    dirDirectories->header()->hide();
    // This also fires when SetFolder itself moves the current index. The nested call then finds
    // the index already current and skips that part, so the two do not call each other endlessly.
    connect(dirDirectories->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) SetFolder(folderModel_->filePath(current));
            });

    cboPatterns = Named(new QComboBox(this), "cboPatterns");
    cboPatterns->addItem("Bitmaps (*.bmp)");
    cboPatterns->setCurrentIndex(0);
    connect(cboPatterns, &QComboBox::activated, this, [this] { cboPatterns_Click(); });

    filFiles = Named(new QListWidget(this), "filFiles");
    // The current item can become null, and filFiles_Click reads the current item without a test
    // of its own, so a null must stop here.
    connect(filFiles, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) filFiles_Click();
    });

    // The folder and file views keep a width of their own, and a long mount point does not widen
    // the volume list, so the fixed window fits a 1024-pixel screen.
    const int viewWidth = fontMetrics().horizontalAdvance(QString(30, 'x'));
    dirDirectories->setFixedWidth(viewWidth);
    filFiles->setFixedWidth(viewWidth);
    drvDrives->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drvDrives->setMinimumContentsLength(12);
    browser->addWidget(drvDrives, 0, 0);
    browser->addWidget(dirDirectories, 1, 0);
    browser->addWidget(cboPatterns, 2, 0);
    browser->addWidget(filFiles, 0, 1, 3, 1);
    grid->addLayout(browser, 1, 0, 3, 1);
}

void frmViewer::BuildPointTable(QGridLayout* grid) {
    auto* settings = new QGridLayout;
    Label3 = Named(new QLabel("No. of Sampling Points", this), "Label3");
    cboNoOfPoints = Named(new QComboBox(this), "cboNoOfPoints");
    // The count can be typed freely; imageReader compares the text with "4" when the data file is
    // made and refuses anything else.
    cboNoOfPoints->setEditable(true);
    cboNoOfPoints->addItem("4");
    cboNoOfPoints->setEditText("4");
    lblDestinationFile = Named(new QLabel("Destination File :", this), "lblDestinationFile");
    txtDestinationFile = Named(new QLineEdit(this), "txtDestinationFile");
    imgDestinationFile = Named(new QToolButton(this), "imgDestinationFile");
    imgDestinationFile->setText("...");
    imgDestinationFile->setToolTip("Browse output file");
    connect(imgDestinationFile, &QToolButton::clicked, this, [this] { imgDestinationFile_Click(); });
    settings->addWidget(Label3, 0, 0);
    settings->addWidget(cboNoOfPoints, 0, 1);
    settings->addWidget(lblDestinationFile, 1, 0);
    settings->addWidget(txtDestinationFile, 1, 1);
    settings->addWidget(imgDestinationFile, 1, 2);
    grid->addLayout(settings, 1, 1);

    auto* table = new QGridLayout;
    table->addWidget(new QLabel("Pixel Coordinate", this), 0, 1, 1, 2, Qt::AlignHCenter);
    table->addWidget(new QLabel("Geographic Coordinate", this), 0, 3, 1, 2, Qt::AlignHCenter);
    for (int column = 0; column < 6; ++column) table->addWidget(new QLabel(kTableHeads[column], this), 1, column);
    // Makes one sunken table cell whose object name joins the column's name and the row, such as
    // lblPixelX_2 for the second point.
    const auto cell = [this](const char* name, int row) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("%1_%2").arg(name).arg(row));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(90);
        return label;
    };
    // Rows count from 1, as the member arrays leave index 0 unused. Grid rows 0 and 1 hold the two
    // lines of headings, so point 1 goes into grid row 2.
    for (int row = 1; row <= 4; ++row) {
        Label7[row] = new QLabel(QString("%1.").arg(row), this);
        Label7[row]->setObjectName(QString("Label7_%1").arg(row));
        lblPixelX[row] = cell("lblPixelX", row);
        lblPixelY[row] = cell("lblPixelY", row);
        lblLong[row] = cell("lblLong", row);
        lblLat[row] = cell("lblLat", row);
        cmdRemove[row] = new QPushButton("Remove", this);
        cmdRemove[row]->setObjectName(QString("cmdRemove_%1").arg(row));
        cmdRemove[row]->setEnabled(false);
        QWidget* widgets[] = {Label7[row], lblPixelX[row], lblPixelY[row], lblLong[row], lblLat[row], cmdRemove[row]};
        for (int column = 0; column < 6; ++column) table->addWidget(widgets[column], row + 1, column);
    }
    grid->addLayout(table, 2, 1);

    frmEnterLatLong = Named(new QGroupBox("Enter Latitude / Longitude", this), "frmEnterLatLong");
    auto* entry = new QGridLayout(frmEnterLatLong);
    lblLatitude = Named(new QLabel("Latitude", frmEnterLatLong), "lblLatitude");
    txtLatitude = Named(new QLineEdit(frmEnterLatLong), "txtLatitude");
    Label10 = Named(new QLabel("Longitude", frmEnterLatLong), "Label10");
    txtLongitude = Named(new QLineEdit(frmEnterLatLong), "txtLongitude");
    cmdEnterLatLong = Named(new QPushButton("&Enter", frmEnterLatLong), "cmdEnterLatLong");
    cmdCancelELL = Named(new QPushButton("&Cancel", frmEnterLatLong), "cmdCancelELL");
    // The entry and the window's buttons lie in rows under the point table, so that the window
    // fits a screen of 1024 pixels.
    entry->addWidget(lblLatitude, 0, 0);
    entry->addWidget(txtLatitude, 0, 1);
    entry->addWidget(Label10, 0, 2);
    entry->addWidget(txtLongitude, 0, 3);
    entry->addWidget(cmdEnterLatLong, 0, 4);
    entry->addWidget(cmdCancelELL, 0, 5);
    connect(cmdEnterLatLong, &QPushButton::clicked, this, [this] { cmdEnterLatLong_Click(); });

    auto* actions = new QHBoxLayout;
    cmdMakeDataFile = Named(new QPushButton("Make Data File", this), "cmdMakeDataFile");
    cmdRefreshImageFile = Named(new QPushButton("Refresh", this), "cmdRefreshImageFile");
    connect(cmdMakeDataFile, &QPushButton::clicked, this, [this] { cmdMakeDataFile_Click(); });
    connect(cmdRefreshImageFile, &QPushButton::clicked, this, [this] { cmdRefreshImageFile_Click(); });
    actions->addStretch();
    actions->addWidget(cmdMakeDataFile);
    actions->addWidget(cmdRefreshImageFile);
    auto* under = new QVBoxLayout;
    under->addWidget(frmEnterLatLong);
    under->addLayout(actions);
    grid->addLayout(under, 3, 1);
}

// Makes a folder the current one and brings the tree, the volume list and the file list into line
// with it. Both the tree and the volume list lead here, so every change of folder passes through
// this method.
void frmViewer::SetFolder(const QString& folder) {
    folder_ = folder;
    const QModelIndex index = folderModel_->index(folder);
    // The comparison ends the nested call that setCurrentIndex causes through currentChanged.
    if (index.isValid() && dirDirectories->currentIndex() != index) {
        // Each ancestor is expanded up to the root, since the folder stays hidden in the tree
        // while one of them is collapsed.
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) dirDirectories->expand(up);
        dirDirectories->setCurrentIndex(index);
        dirDirectories->scrollTo(index);
    }
    // findText gives -1 when the folder's volume is not in the list; the box then keeps its
    // selection.
    const int drive = drvDrives->findText(QStorageInfo(folder).rootPath());
    if (drive >= 0) drvDrives->setCurrentIndex(drive);
    FillFileList();
}

void frmViewer::FillFileList() {
    // Signals stay blocked until the method ends, so that a change of current item during the
    // refill cannot start loading a picture.
    const QSignalBlocker quiet(filFiles);
    filFiles->clear();
    filFiles->addItems(QDir(folder_).entryList({pattern_}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// Moves to the chosen volume's root if the volume is valid, ready and readable. Otherwise folder_
// stays as it was and the box is put back to the volume of that folder, so the box and the lists
// keep agreeing.
void frmViewer::drvDrives_Change() {
    const QStorageInfo volume(drvDrives->currentText());
    if (volume.isValid() && volume.isReady() && QDir(volume.rootPath()).isReadable()) {
        SetFolder(volume.rootPath());
        return;
    }
    const int drive = drvDrives->findText(QStorageInfo(folder_).rootPath());
    if (drive >= 0) drvDrives->setCurrentIndex(drive);
}

// Takes the file pattern from between the parentheses. In "Bitmaps (*.bmp)" they stand at 8 and
// 14, so five characters from position 9 give "*.bmp". An entry without a proper pair leaves the
// earlier pattern in force.
void frmViewer::cboPatterns_Click() {
    const QString item = cboPatterns->currentText();
    const qsizetype open = item.indexOf('('), close = item.indexOf(')');
    if (open >= 0 && close > open) pattern_ = item.mid(open + 1, close - open - 1);
    FillFileList();
}

// Loads the chosen bitmap and shows it. Needs a current item, which the connection in BuildBrowser
// makes sure of.
void frmViewer::filFiles_Click() {
    const QString name = filFiles->currentItem()->text();
    const QString path = QDir(folder_).filePath(name);
    setWindowTitle("Viewer [" + path + "]");
    ImageFileName = name.toStdString();
    {
        Hourglass wait;
        // Lets the new title and the wait pointer appear before the load keeps the thread busy.
        forms::DoEvents();
        bool oversize = false;
        imageReader::Picture picture = imageReader::LoadPicture(path.toStdString(), &oversize);
        if (picture.ok) {
            // Image, path and height change together and only after a successful load, so they
            // describe the same picture. The path later lets imageReader refuse the picture itself
            // as the destination.
            picture_ = std::move(picture.image);
            picturePath_ = path.toStdString();
            ImageHeightPixels = picture_.height();
            static_cast<PictureBox*>(picImage)->SetPicture(picture_);
            return;
        }
        // An oversize picture gets a message with its reason; other failures are shown by the beep
        // and the title alone.
        if (oversize) forms::MsgBox(picture.message, forms::Buttons::OK, forms::Icon::Exclamation, "Error Message");
    }
    QApplication::beep();
    setWindowTitle("Viewer [Invalid picture]");
}

// Turns a click into the tool's pixel coordinates, where y counts upward from the bottom edge. In
// a picture 480 pixels high, a click 100 below the top gives y = 380. WritePixelDataFile uses the
// same rule, height minus row, and the two must change together. The position reaches the table
// when Enter is pressed.
void frmViewer::picImage_MouseDown(QPointF position) {
    ClickedPixelX = forms::RoundToLong(position.x()).value_or(0);
    ClickedPixelY = forms::RoundToLong(ImageHeightPixels - position.y()).value_or(0);
    static_cast<PictureBox*>(picImage)->Mark(position);
}

// Moves the last click and the typed coordinates into the next table row. The texts are not tested
// as numbers here; imageReader does that when the file is made.
void frmViewer::cmdEnterLatLong_Click() {
    const auto warn = [](const char* text, const char* title) {
        forms::MsgBox(text, forms::Buttons::OK, forms::Icon::Exclamation, title);
    };
    if (cboNoOfPoints->currentText().isEmpty())
        return warn("Please select no of points.", "Warning Message");
    if (txtLatitude->text().isEmpty())
        return warn("Please enter the latitude of the point you selected.", "Warning Message");
    if (txtLongitude->text().isEmpty())
        return warn("Please enter longitue of the point you selected.", "Warning Messge");
    // The label arrays end at index 4, so this test must come before the count goes up.
    if (ControlPointCount >= 4)
        return warn("The table already holds four points; press Refresh to enter them again.", "Warning Message");
    // Counting first puts the first point in row 1. Two entries without a click between them carry
    // the same pixel, and the fit refuses a repeated point.
    ++ControlPointCount;
    lblPixelX[ControlPointCount]->setText(QString::number(ClickedPixelX));
    lblPixelY[ControlPointCount]->setText(QString::number(ClickedPixelY));
    lblLat[ControlPointCount]->setText(txtLatitude->text());
    lblLong[ControlPointCount]->setText(txtLongitude->text());
}

// Proposes the picture's name with its last extension exchanged, so "plot.a.bmp" becomes
// "plot.a.csv".
void frmViewer::imgDestinationFile_Click() {
    QString proposal;
    if (!ImageFileName.empty())
        proposal = QFileInfo(QString::fromStdString(ImageFileName).trimmed()).completeBaseName() + ".csv";
    const std::optional<std::string> chosen = forms::GetSaveFileName(
        "Select destination file ", "*.csv (*.csv);;All files (*)", proposal.toStdString(), "csv",
        forms::FolderOf(*txtDestinationFile));
    // A cancelled dialog leaves both the box and the remembered choice untouched.
    if (!chosen) return;
    // A name that is not a full path is not taken: the box is emptied, and cmdMakeDataFile_Click
    // then asks for a destination.
    const bool full = std::filesystem::path(*chosen).is_absolute();
    if (full) chosenDestination_ = modCommon::ChooseName(*chosen);
    txtDestinationFile->setText(full ? QString::fromStdString(*chosen) : QString());
}

// Checks the entries, asks about files that would be replaced, has imageReader make the output and
// reports the result. Every question comes before the work starts, so a refusal or a "no" leaves
// the disk as it was.
void frmViewer::cmdMakeDataFile_Click() {
    // An empty string means the box was accepted. This runs before the box's text is used as the
    // destination.
    if (const std::string refusal = forms::ReadPathBoxes({txtDestinationFile}); !refusal.empty()) {
        forms::MsgBox(refusal, forms::Buttons::OK, forms::Icon::Exclamation, "Error Message");
        return;
    }
    if (txtDestinationFile->text().isEmpty()) {
        forms::MsgBox("Select destination file before making the data file");
        return;
    }
    for (int i = 1; i <= 4; ++i) {
        if (lblPixelX[i]->text().isEmpty()) {
            forms::MsgBox("Please select locations", forms::Buttons::OK, forms::Icon::None, "Error Message");
            return;
        }
    }
    imageReader::MakeRequest request;
    request.pointCount = cboNoOfPoints->currentText().toStdString();
    // Table rows 1 to 4 become points 0 to 3. They travel as text so that imageReader can quote an
    // entry that is not a number.
    for (int i = 1; i <= 4; ++i)
        request.points[i - 1] = {lblPixelX[i]->text().toStdString(), lblPixelY[i]->text().toStdString(),
                                 lblLong[i]->text().toStdString(), lblLat[i]->text().toStdString()};
    request.destination = txtDestinationFile->text().toStdString();
    request.picturePath = picturePath_;
    request.picture = picture_;
    request.scratch = modCommon::ScratchFolder();
    // Both possible outputs are asked about, although whether a workbook is made is known only
    // after the pixel lines are counted.
    for (const std::filesystem::path& output : {request.destination, imageReader::WorkbookPathFor(request.destination)})
        if (!modCommon::ConfirmReplace(output, chosenDestination_)) return;
    // Declared outside the block so that the wait pointer is gone before the message boxes open.
    imageReader::MakeOutcome made;
    {
        Hourglass wait;
        // Must come first, as the next statement dereferences ExcelApp.
        modExcel::StartExcel();
        made = imageReader::MakeDataFile(*modExcel::ExcelApp, request);
    }
    if (!made.ok) {
        forms::MsgBox(made.message, forms::Buttons::OK, forms::Icon::Exclamation, "Error Message");
        return;
    }
    forms::MsgBox("The output file is done", forms::Buttons::OK, forms::Icon::Information, "Message");
    // Success without a workbook path means the data has too many lines for a sheet. The text file
    // is in place by now.
    if (made.workbook.empty()) {
        // No workbook was written this time, so one found under this name comes from an earlier
        // run and does not match the new data; the message says so. The error code keeps a failed
        // lookup from throwing.
        const std::filesystem::path earlier = imageReader::WorkbookPathFor(request.destination);
        std::error_code ec;
        forms::MsgBox("The pixel data file has " + std::to_string(made.lines) +
                          " lines, more than a workbook sheet holds; it is kept as comma-delimited text "
                          "and no workbook is made." +
                          (std::filesystem::exists(earlier, ec)
                               ? " The workbook " + earlier.string() + " beside it is of an earlier data file."
                               : std::string()),
                      forms::Buttons::OK, forms::Icon::Information, "Message");
        return;
    }
    forms::ShowMessages(modExcel::ShowWorkbook(made.workbook));
}

void frmViewer::cmdRefreshImageFile_Click() {
    modCommon::RefreshForm(*this);
}
