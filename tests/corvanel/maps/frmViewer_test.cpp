/*
 * Drives a frmViewer window the way a user would, through its named child controls, and checks the
 * labels, title, message boxes and files that result. The usual path is to open a folder, choose a
 * picture, click a pixel, enter its latitude and longitude, and after four points write the text
 * file and its workbook. Each step uses what the one before left in the window, so the order of
 * the helper calls matters. Message boxes, save dialogs and the opening of the finished workbook
 * go through replaceable handlers, which the fixture resets after each test.
 */
#include "corvanel/maps/frmViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <deque>

#include "TestSupport.h"
#include "corvanel/common/modExcel.h"
#include "imageReaderBitmaps.h"
#include "imageReaderSolve.h"
#include "platform/sheet/sheet.h"

using testsupport::MessageRecorder;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Four points of a 30 by 25 picture clicked near its corners, with the coordinates entered.
struct PointClick {
    // Counted from the top-left pixel of the picture, as mouse events are. The window reports y
    // from the bottom instead, so y 3 in a picture 25 high is shown and written as 22.
    int x, y;
    // Kept as text because it is typed into the boxes and later compared with what was written.
    const char *latitude, *longitude;
};
// The points do not form an exact rectangle, so the box written is set by the outermost ones: x
// from 2 to 27 and y from 3 to 22, counted from the top.
constexpr PointClick kFourClicks[] = {{2, 3, "40.0031", "-96.702"}, {27, 4, "40.0029", "-96.6511"},
                                      {3, 22, "39.9702", "-96.7"}, {26, 21, "39.97", "-96.65"}};

class frmViewerWindow : public ::testing::Test {
protected:
    // Handlers set by a test may hold references to its local variables, which are gone by now, so
    // they are dropped before the next test runs. The fixture's members are destroyed after
    // TearDown, so the scratch folder still exists while Excel is quit.
    void TearDown() override {
        forms::SetDefaultTestHandlers();
        sheet::SetDesktopHandler(nullptr);
        modExcel::QuitExcel();
    }

    // The scratch folder, where Make Data File keeps the journal of its two files.
    TempDir scratchFolder;
    // Must stay below scratchFolder: members are built in the order declared, and this one reads
    // the folder's path. It is set before the test body runs, hence before a window exists.
    testsupport::ScopedEnv scratchEnv{"CORVANEL_SCRATCH", scratchFolder.path().string()};

    // A missing control is recorded as a failure but does not stop the test, and callers use the
    // pointer at once. The names given here must therefore match the object names the window sets.
    template <class C>
    static C* Find(QWidget& w, const QString& name) {
        C* control = w.findChild<C*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    // Rows count from 1, so the array lblLat and row 2 read the label lblLat_2.
    static QString Text(QWidget& w, const char* array, int row) {
        return Find<QLabel>(w, QString("%1_%2").arg(array).arg(row))->text();
    }

    // Making the folder the tree's current entry stands for the user selecting it. Tests read the
    // file list straight afterwards without running the event loop, so the window has to refill it
    // during this call.
    static void OpenFolder(QWidget& w, const std::filesystem::path& folder) {
        auto* tree = Find<QTreeView>(w, "dirDirectories");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        tree->setCurrentIndex(model->index(QString::fromStdString(folder.string())));
    }
    // Needs OpenFolder first, or the list does not hold the name. The ASSERT leaves only this
    // helper, so the calling test carries on after the failure.
    static void ChooseFile(QWidget& w, const QString& name) {
        auto* files = Find<QListWidget>(w, "filFiles");
        const auto found = files->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        files->setCurrentItem(found[0]);
    }
    // The press goes straight to the picture widget and is handled before sendEvent returns, so
    // the position is ready for the next Enter. x and y belong to the picture and not the window,
    // which lets a test click pixels that lie outside the visible area or in a window that was
    // never shown.
    static void Click(QWidget& w, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* picture = Find<QWidget>(w, "picImage");
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), picture->mapToGlobal(QPointF(x, y)), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(picture, &press);
    }
    // Stores the point under the position clicked last. The button is pressed even when a text is
    // empty, which is how the warnings are reached.
    static void Enter(QWidget& w, const QString& latitude, const QString& longitude) {
        Find<QLineEdit>(w, "txtLatitude")->setText(latitude);
        Find<QLineEdit>(w, "txtLongitude")->setText(longitude);
        Find<QPushButton>(w, "cmdEnterLatLong")->click();
    }
    // Each click has to come just before its own entry, because an entry takes the latest
    // position. Needs a chosen picture at least 28 pixels wide and 23 high.
    static void EnterFourPoints(QWidget& w) {
        for (const PointClick& c : kFourClicks) {
            Click(w, c.x, c.y);
            Enter(w, c.latitude, c.longitude);
        }
    }
    // An empty answer stands for Cancel. The same answer is given to each later dialog until
    // another handler is set, and calls, when given, must live that long.
    static void AnswerSaveDialog(std::optional<std::string> answer, std::vector<forms::FileDialogCall>* calls = nullptr) {
        forms::SetFileDialogHandler([answer, calls](const forms::FileDialogCall& call) {
            if (calls) calls->push_back(call);
            return answer;
        });
    }
};

}  // namespace

TEST_F(frmViewerWindow, StartsEmptyWithFourPointsAndTheBitmapPattern) {
    MessageRecorder messages;
    frmViewer w;
    // Text is put in first so that the check after Cancel can tell an untouched box from a cleared
    // one.
    Find<QLineEdit>(w, "txtLatitude")->setText("40");
    Find<QPushButton>(w, "cmdCancelELL")->click();
    EXPECT_TRUE(messages.calls().empty()) << "the entry frame's Cancel does nothing";
    EXPECT_EQ(Find<QLineEdit>(w, "txtLatitude")->text(), "40");
    EXPECT_EQ(w.windowTitle(), "Viewer []");
    EXPECT_EQ(Find<QComboBox>(w, "cboNoOfPoints")->currentText(), "4");
    EXPECT_EQ(Find<QComboBox>(w, "cboPatterns")->currentText(), "Bitmaps (*.bmp)");
    EXPECT_EQ(w.Folder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(Find<QToolButton>(w, "imgDestinationFile")->toolTip(), "Browse output file");
    // The four rows exist before any point is entered, with empty labels and their Remove buttons
    // disabled.
    for (int row = 1; row <= 4; ++row) {
        EXPECT_FALSE(Find<QPushButton>(w, QString("cmdRemove_%1").arg(row))->isEnabled());
        EXPECT_TRUE(Text(w, "lblPixelX", row).isEmpty());
    }
}

TEST_F(frmViewerWindow, FolderViewListsItsBitmapsAndAFileChoiceShowsThePicture) {
    TempDir dir;
    // Written before a.bmp, so the expected order of the list is by name and not the order of
    // creation.
    bitmaps::Write(dir / "plot7.bmp", 40, 300, 24, bitmaps::Gradient);
    bitmaps::Write(dir / "a.bmp", 5, 5, 24, bitmaps::Gradient);
    // Matches no *.bmp pattern, so the list has to hold two entries and not three.
    testsupport::WriteFile(dir / "notes.txt", "x");
    frmViewer w;
    OpenFolder(w, dir.path());
    auto* files = Find<QListWidget>(w, "filFiles");
    ASSERT_EQ(files->count(), 2);
    EXPECT_EQ(files->item(0)->text(), "a.bmp");
    EXPECT_EQ(files->item(1)->text(), "plot7.bmp");
    ChooseFile(w, "plot7.bmp");
    EXPECT_EQ(w.windowTitle().toStdString(), "Viewer [" + (dir / "plot7.bmp").string() + "]");
    EXPECT_EQ(w.ImageFileName, "plot7.bmp");
    EXPECT_EQ(w.ImageHeightPixels, 300);
    // One widget pixel stands for one picture pixel, which is why Click can pass picture
    // coordinates unchanged.
    EXPECT_EQ(Find<QWidget>(w, "picImage")->size(), QSize(40, 300));
}

TEST_F(frmViewerWindow, ClicksCountRowsFromTheBottomAndEnterFillsTheNextRow) {
    TempDir dir;
    bitmaps::Write(dir / "p.bmp", 50, 300, 24, bitmaps::Gradient);
    bitmaps::Write(dir / "q.bmp", 10, 10, 24, bitmaps::Gradient);
    frmViewer w;
    OpenFolder(w, dir.path());
    ChooseFile(w, "p.bmp");
    Click(w, 0, 0);
    Enter(w, "40.1", "-96.1");
    // This position would read 7 and 291, but the right click that follows replaces it before
    // anything is entered. The other button counts just like the left one.
    Click(w, 7, 9);
    Click(w, 0, 299, Qt::RightButton);
    Enter(w, "40.2", "-96.2");
    // No click comes between this entry and the one before, so row 3 repeats the pixel of row 2
    // with its own coordinates.
    Enter(w, "40.3", "-96.3");
    // The picture is 300 high and y is 300 minus the clicked row: row 0 gives 300 and the last
    // row, 299, gives 1. The bottom row is thus 1, not 0, while x does count from 0.
    const struct {
        const char *x, *y, *latitude, *longitude;
    } rows[] = {{"0", "300", "40.1", "-96.1"}, {"0", "1", "40.2", "-96.2"}, {"0", "1", "40.3", "-96.3"}};
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Text(w, "lblPixelX", row), rows[row - 1].x);
        EXPECT_EQ(Text(w, "lblPixelY", row), rows[row - 1].y);
        EXPECT_EQ(Text(w, "lblLat", row), rows[row - 1].latitude);
        EXPECT_EQ(Text(w, "lblLong", row), rows[row - 1].longitude);
    }
    EXPECT_TRUE(Text(w, "lblPixelX", 4).isEmpty());
    EXPECT_EQ(w.ControlPointCount, 3);
    EXPECT_EQ(Find<QLineEdit>(w, "txtLatitude")->text(), "40.3") << "the boxes are not cleared";

    // The new picture is only 10 high, so a label worked out again for it would read 10 instead of
    // 300.
    ChooseFile(w, "q.bmp");
    EXPECT_EQ(Text(w, "lblPixelY", 1), "300") << "a second picture keeps the rows";
}

TEST_F(frmViewerWindow, EnterWarnsAboutEmptyBoxesAndAFifthPoint) {
    MessageRecorder messages;
    frmViewer w;
    auto* count = Find<QComboBox>(w, "cboNoOfPoints");
    // Each case leaves exactly one of the three boxes empty, so each message is tied to its own
    // box. Texts and titles are compared letter for letter.
    const struct {
        const char *count, *latitude, *longitude, *text, *title;
    } cases[] = {
        {"", "40", "-96", "Please select no of points.", "Warning Message"},
        {"4", "", "-96", "Please enter the latitude of the point you selected.", "Warning Message"},
        {"4", "40", "", "Please enter longitue of the point you selected.", "Warning Messge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        // Typing into the combo box works only while it is editable; Qt ignores setEditText
        // otherwise.
        count->setEditText(c.count);
        Enter(w, c.latitude, c.longitude);
        ASSERT_EQ(messages.calls().size(), 1u);
        EXPECT_EQ(messages.calls()[0].text, c.text);
        EXPECT_EQ(messages.calls()[0].title, c.title);
        EXPECT_EQ(messages.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(w.ControlPointCount, 0);
    }
    count->setEditText("4");
    // Points are accepted without any picture or click. The latitudes run from 41 to 44, so row 4
    // must still read 44 after the fifth entry; 45 there would mean that the refused point had
    // overwritten it.
    for (int i = 1; i <= 4; ++i) Enter(w, QString::number(40 + i), "-96");
    messages.clear();
    Enter(w, "45", "-97");
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_NE(messages.last().find("four points"), std::string::npos);
    EXPECT_EQ(w.ControlPointCount, 4);
    EXPECT_EQ(Text(w, "lblLat", 4), "44");
    EXPECT_EQ(Text(w, "lblLong", 4), "-96");
}

TEST_F(frmViewerWindow, DestinationDialogProposesThePictureNameAsCsv) {
    TempDir dir;
    bitmaps::Write(dir / "plot7.bmp", 4, 4, 24, bitmaps::Gradient);
    frmViewer w;
    OpenFolder(w, dir.path());
    ChooseFile(w, "plot7.bmp");
    std::vector<forms::FileDialogCall> calls;
    auto* destination = Find<QLineEdit>(w, "txtDestinationFile");
    auto* browse = Find<QToolButton>(w, "imgDestinationFile");
    AnswerSaveDialog((dir / "out.csv").string(), &calls);
    browse->click();
    EXPECT_EQ(destination->text().toStdString(), (dir / "out.csv").string());
    // Cancel is tried while the box holds out.csv, so that keeping the text differs from leaving
    // it empty. The relative answer after it then has a text to remove.
    AnswerSaveDialog(std::nullopt, &calls);
    browse->click();
    EXPECT_EQ(destination->text().toStdString(), (dir / "out.csv").string()) << "cancel keeps the box";
    AnswerSaveDialog("relative.csv", &calls);
    browse->click();
    EXPECT_TRUE(destination->text().isEmpty()) << "a path that is not absolute empties the box";
    ASSERT_EQ(calls.size(), 3u);
    // The proposed name follows the picture even in the second and third dialog, when the box
    // already holds out.csv.
    for (const auto& call : calls) {
        EXPECT_EQ(call.kind, forms::FileDialogCall::Kind::Save);
        EXPECT_EQ(call.proposedName, "plot7.csv");
        EXPECT_EQ(call.title, "Select destination file ");
        EXPECT_EQ(call.defaultExtension, "csv");
    }
}

TEST_F(frmViewerWindow, UnreadableAndOversizePicturesShowInvalidPicture) {
    TempDir dir;
    // Starts with the two letters of a bitmap file, but what follows is no valid header.
    testsupport::WriteFile(dir / "broken.bmp", "BM not really");
    // Only a header is written, with no pixels behind it, so the size quoted in the message has to
    // come from the header.
    testsupport::WriteFile(dir / "huge.bmp", bitmaps::Header(20001, 2, 24, 0, 0));
    bitmaps::Write(dir / "good.bmp", 6, 5, 24, bitmaps::Gradient);
    MessageRecorder messages;
    frmViewer w;
    OpenFolder(w, dir.path());
    // A good picture is loaded first, so there is something that must stay in view when the next
    // file fails. The broken file changes the title only; the oversize one also brings up a
    // message.
    ChooseFile(w, "good.bmp");
    ChooseFile(w, "broken.bmp");
    EXPECT_EQ(w.windowTitle(), "Viewer [Invalid picture]");
    EXPECT_TRUE(messages.calls().empty());
    EXPECT_EQ(Find<QWidget>(w, "picImage")->size(), QSize(6, 5)) << "the earlier picture stays shown";
    ChooseFile(w, "huge.bmp");
    EXPECT_EQ(w.windowTitle(), "Viewer [Invalid picture]");
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_NE(messages.last().find("20001 by 2 pixels"), std::string::npos) << messages.last();
}

TEST_F(frmViewerWindow, ScrollBarsOnlyForAPictureLargerThanTheViewingArea) {
    TempDir dir;
    bitmaps::Write(dir / "small.bmp", 20, 10, 24, bitmaps::Gradient);
    bitmaps::Write(dir / "wide.bmp", 3000, 12, 8, bitmaps::Checker);
    frmViewer w;
    // Children of a window that is not shown are never visible, so without this the checks for
    // hidden scroll bars would prove nothing. The processEvents calls let the layout settle before
    // each look.
    w.show();
    OpenFolder(w, dir.path());
    ChooseFile(w, "small.bmp");
    QApplication::processEvents();
    auto* hbar = Find<QScrollBar>(w, "hbar");
    auto* vbar = Find<QScrollBar>(w, "vbar");
    EXPECT_FALSE(hbar->isVisible());
    EXPECT_FALSE(vbar->isVisible());
    EXPECT_EQ(Find<QWidget>(w, "picImage")->pos(), QPoint(0, 0));
    ChooseFile(w, "wide.bmp");
    QApplication::processEvents();
    EXPECT_TRUE(hbar->isVisible());
    EXPECT_FALSE(vbar->isVisible());
    // Scrolling moves the picture widget itself to the left by the bar's value, so positions
    // within the picture do not change.
    hbar->setValue(hbar->maximum());
    EXPECT_EQ(Find<QWidget>(w, "picImage")->pos().x(), -hbar->maximum());
}

TEST_F(frmViewerWindow, MakeDataFileNeedsADestinationAndFourPoints) {
    MessageRecorder messages;
    TempDir dir;
    const std::filesystem::path destination = dir / "never-written.csv";
    frmViewer w;
    auto* make = Find<QPushButton>(w, "cmdMakeDataFile");
    // Neither a destination nor a point is given yet, and the single message shows that the
    // destination is checked first.
    make->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, "Select destination file before making the data file");
    EXPECT_EQ(messages.calls()[0].icon, forms::Icon::None);
    Find<QLineEdit>(w, "txtDestinationFile")->setText(QString::fromStdString(destination.string()));
    // One point short of the four needed, so the destination passes and the missing point stops
    // the run.
    for (int i = 0; i < 3; ++i) Enter(w, "40", "-96");
    make->click();
    ASSERT_EQ(messages.calls().size(), 2u);
    EXPECT_EQ(messages.calls()[1].text, "Please select locations");
    EXPECT_EQ(messages.calls()[1].title, "Error Message");
    EXPECT_FALSE(std::filesystem::exists(destination));
    // The whole folder is checked as well, so a temporary file left beside the destination would
    // also fail the test.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(frmViewerWindow, FourClickedPointsMakeThePixelFileAndItsWorkbook) {
    TempDir dir;
    for (int bits : {8, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string name = "field" + std::to_string(bits);
        bitmaps::Write(dir / (name + ".bmp"), 30, 25, bits, bits == 8 ? bitmaps::Checker : bitmaps::Gradient);
        MessageRecorder messages;
        std::vector<std::filesystem::path> shown;
        // Stands in for opening the workbook on the desktop and reports success. It refers to
        // shown, which lives for one pass only, so every pass sets its own handler.
        sheet::SetDesktopHandler([&](const std::filesystem::path& path) {
            shown.push_back(path);
            return true;
        });
        frmViewer w;
        OpenFolder(w, dir.path());
        ChooseFile(w, QString::fromStdString(name + ".bmp"));
        const auto& clicks = kFourClicks;
        EnterFourPoints(w);
        AnswerSaveDialog((dir / (name + ".csv")).string());
        Find<QToolButton>(w, "imgDestinationFile")->click();
        Find<QPushButton>(w, "cmdMakeDataFile")->click();
        ASSERT_FALSE(messages.calls().empty());
        EXPECT_EQ(messages.calls()[0].text, "The output file is done");
        EXPECT_EQ(messages.calls()[0].title, "Message");
        EXPECT_EQ(messages.calls()[0].icon, forms::Icon::Information);
        EXPECT_EQ(messages.calls().size(), 1u) << messages.last();

        imageReader::ControlPoints points;
        // A control point is x, y, longitude, latitude, in that order, with y turned to count from
        // the bottom: the clicked rows 3, 4, 22 and 21 become 22, 21, 3 and 4.
        for (int i = 0; i < 4; ++i)
            points[i] = {std::to_string(clicks[i].x), std::to_string(25 - clicks[i].y), clicks[i].longitude,
                         clicks[i].latitude};
        const auto text = dir / (name + ".csv");
        const solve::Check check = solve::PixelFile(text, points);
        // x from 2 to 27, y from 25 - 22 = 3 to 25 - 3 = 22.
        EXPECT_EQ(check.lines, 26 * 20);
        EXPECT_LE(check.worst, 5.0000001e-9);
        const std::string first = ReadFile(text).substr(0, 200);
        // The pattern takes its row from the top, so the pixel written with y 22 is looked up at
        // row 3. The pattern must be the one the picture was made with above.
        const QRgb c = bits == 8 ? bitmaps::Checker(2, 3) : bitmaps::Gradient(2, 3);
        // The line break in front ties the match to the start of a line after the header.
        // Longitude comes before latitude, and the colours follow as blue, green, red.
        const std::string expected = "\r\n 2 , 22 ,-96.702 , 40.0031 , " + std::to_string(qBlue(c)) + " , " +
                                     std::to_string(qGreen(c)) + " , " + std::to_string(qRed(c)) + " ";
        EXPECT_NE(first.find(expected), std::string::npos) << "the first line is the top-left pixel of the box, "
                                                              "a control point, in its own colour: "
                                                           << first;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].filename(), name + ".xlsx");
        // The sheet has 520 pixel rows and one header row, hence 521. Row 2 is the first pixel,
        // with the longitude in column C and the latitude in column D.
        EXPECT_EQ(testsupport::RunPython(
                      "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                      "print(ws.max_row, ws['C2'].value, ws['D2'].value)\n",
                      {shown[0].string()}),
                  "521 -96.702 40.0031\n");
        // TearDown runs only after the third pass, so Excel is quit here for each picture depth.
        modExcel::QuitExcel();
    }
}

// A destination pasted as a file manager's address is the file at its path, which the box then
// shows; an address of another computer is refused with the reason and nothing is written.
TEST_F(frmViewerWindow, ADestinationPastedAsAFileAddressIsTheFileAtItsPath) {
    TempDir dir;
    // The space in the name becomes %20 in the address, so the path has to be decoded to find this
    // folder.
    std::filesystem::create_directory(dir / "my points");
    const std::filesystem::path destination = dir / "my points" / "field.csv";
    bitmaps::Write(dir / "field.bmp", 30, 25, 24, bitmaps::Gradient);
    MessageRecorder messages;
    sheet::SetDesktopHandler([](const std::filesystem::path&) { return true; });
    frmViewer w;
    OpenFolder(w, dir.path());
    ChooseFile(w, "field.bmp");
    EnterFourPoints(w);
    auto* box = Find<QLineEdit>(w, "txtDestinationFile");
    // The four points are already entered, so only the destination can stop this run. They stay in
    // the window and serve the second attempt too.
    box->setText("https://example.com/field.csv");
    Find<QPushButton>(w, "cmdMakeDataFile")->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.last(), "The name https://example.com/field.csv is an address on another computer, not a file "
                               "of this one; copy the file to this computer and browse it, or type its path.");
    EXPECT_EQ(messages.calls()[0].title, "Error Message");

    messages.clear();
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(destination.string()));
    // The trailing space imitates a careless paste; it must end up neither in the file name nor in
    // the box.
    box->setText(QString::fromUtf8(address.toEncoded()) + " ");
    Find<QPushButton>(w, "cmdMakeDataFile")->click();
    ASSERT_FALSE(messages.calls().empty());
    EXPECT_EQ(messages.calls()[0].text, "The output file is done");
    EXPECT_EQ(box->text().toStdString(), destination.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(destination));
}

// The data file and its workbook are replaced only after the question, No the default and a No
// to either keeping both; a destination chosen in the save dialog, which asked already, is not
// asked again. "The output file is done" comes once both are in place.
TEST_F(frmViewerWindow, AnExistingDataFileOrWorkbookIsReplacedOnlyAfterTheQuestion) {
    TempDir dir;
    const std::filesystem::path csv = dir / "field.csv", workbook = dir / "field.xlsx";
    bitmaps::Write(dir / "field.bmp", 30, 25, 24, bitmaps::Gradient);
    sheet::SetDesktopHandler([](const std::filesystem::path&) { return true; });
    frmViewer w;
    OpenFolder(w, dir.path());
    ChooseFile(w, "field.bmp");
    EnterFourPoints(w);
    auto question = [](const std::filesystem::path& file) {
        return "The file " + file.string() + " exists already. Do you want to replace it?";
    };
    // In the second case the data file's question gets Yes and the workbook's No, and still both
    // files stay. Both answers must therefore be in before either file is touched. The dialog has
    // asked about the data file only, so the workbook's question comes in every case that gets
    // that far.
    const struct {
        const char* name;
        bool chosen;  // the destination comes from the save dialog, not typed
        // Given to the message boxes in turn; once they run out, a box gets the first answer its
        // buttons allow.
        std::vector<forms::Answer> answers;
        std::vector<std::string> asked;
        bool written;
    } cases[] = {
        {"typed, the data file kept", false, {forms::Answer::No}, {question(csv)}, false},
        {"typed, the workbook kept", false, {forms::Answer::Yes, forms::Answer::No}, {question(csv), question(workbook)}, false},
        {"chosen in the dialog, the workbook kept", true, {forms::Answer::No}, {question(workbook)}, false},
        {"chosen in the dialog, both replaced", true, {forms::Answer::Yes}, {question(workbook), "The output file is done"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window and its four points, so only the files and the destination
        // box are set back each time.
        testsupport::WriteFile(csv, "last year's pixel file");
        testsupport::WriteFile(workbook, "last year's workbook");
        auto* box = Find<QLineEdit>(w, "txtDestinationFile");
        box->clear();
        if (c.chosen) {
            AnswerSaveDialog(csv.string());
            Find<QToolButton>(w, "imgDestinationFile")->click();
        } else {
            box->setText(QString::fromStdString(csv.string()));
        }
        std::vector<forms::MessageBoxCall> calls;
        std::deque<forms::Answer> answers(c.answers.begin(), c.answers.end());
        bool bothWhenDone = false;
        forms::SetMessageHandler([&](const forms::MessageBoxCall& call) {
            calls.push_back(call);
            // The files are read while the message is up, since a look after the click could not
            // tell whether they were in place before it. An xlsx file is a zip archive, which
            // begins with PK.
            if (call.text == "The output file is done")
                bothWhenDone = ReadFile(csv).rfind("X-Coordinate", 0) == 0 && ReadFile(workbook).rfind("PK", 0) == 0;
            if (answers.empty()) return forms::FirstAnswer(call.buttons);
            const forms::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
        Find<QPushButton>(w, "cmdMakeDataFile")->click();
        std::vector<std::string> texts;
        for (const forms::MessageBoxCall& call : calls) texts.push_back(call.text);
        EXPECT_EQ(texts, c.asked);
        EXPECT_EQ(calls[0].defaultAnswer, forms::Answer::No);
        // The old text must survive exactly in the cases that write nothing, so one comparison
        // covers both outcomes.
        EXPECT_EQ(ReadFile(csv) == "last year's pixel file", !c.written);
        EXPECT_EQ(ReadFile(workbook) == "last year's workbook", !c.written);
        EXPECT_EQ(bothWhenDone, c.written);
    }
}

// No, Enter and Escape on the real box keep the data file and its workbook, whichever of the two
// the question is about.
TEST_F(frmViewerWindow, NoEnterAndEscapeKeepTheDataFileAndItsWorkbook) {
    TempDir dir;
    const std::filesystem::path csv = dir / "field.csv", workbook = dir / "field.xlsx";
    bitmaps::Write(dir / "field.bmp", 30, 25, 24, bitmaps::Gradient);
    frmViewer w;
    // The message boxes here are not replaced by a handler but open and receive a key press or
    // click, so the window is shown as it would be in use.
    w.show();
    OpenFolder(w, dir.path());
    ChooseFile(w, "field.bmp");
    EnterFourPoints(w);
    Find<QLineEdit>(w, "txtDestinationFile")->setText(QString::fromStdString(csv.string()));
    auto question = [](const std::filesystem::path& file) {
        return "The file " + file.string() + " exists already. Do you want to replace it?";
    };
    for (const bool aboutWorkbook : {false, true})
        for (const testsupport::NamedPress& c : testsupport::NoEnterEscape()) {
            SCOPED_TRACE(std::string(c.name) + (aboutWorkbook ? " on the workbook's question" : " on the data file's"));
            testsupport::WriteFile(csv, "last year's pixel file");
            testsupport::WriteFile(workbook, "last year's workbook");
            std::vector<testsupport::BoxPress> presses{c.press};
            // A Yes to the data file's question is put in front, so that the press under test
            // lands on the workbook's question. For Escape the presses are then Yes, Escape.
            if (aboutWorkbook) presses.insert(presses.begin(), testsupport::ClickOnBox(QMessageBox::Yes));
            // Has to exist before the button is clicked, because the click does not return until
            // the boxes it opens are answered.
            testsupport::PressedMessageBoxes boxes(presses);
            Find<QPushButton>(w, "cmdMakeDataFile")->click();
            // After No to the data file the workbook is not asked about at all, so its question is
            // expected only when the first answer was Yes.
            std::vector<std::string> asked{question(csv)};
            if (aboutWorkbook) asked.push_back(question(workbook));
            EXPECT_EQ(boxes.Texts(), asked);
            EXPECT_EQ(boxes.answers.back(), forms::Answer::No);
            EXPECT_EQ(ReadFile(csv), "last year's pixel file");
            EXPECT_EQ(ReadFile(workbook), "last year's workbook");
        }
}

TEST_F(frmViewerWindow, BoxLargerThanASheetKeepsTheTextFileAndSaysSo) {
    TempDir dir;
    // 1025 x 1024 pixels: one line more than a sheet holds below its header.
    bitmaps::Write(dir / "big.bmp", 1025, 1024, 8, bitmaps::Checker);
    MessageRecorder messages;
    bool shown = false;
    sheet::SetDesktopHandler([&](const std::filesystem::path&) { return shown = true; });
    frmViewer w;
    OpenFolder(w, dir.path());
    ChooseFile(w, "big.bmp");
    // The outermost pixels are clicked, so the box is the whole picture and gives 1025 * 1024 =
    // 1049600 lines. An xlsx sheet has 1048576 rows, and the header takes one of them.
    const struct {
        int x, y;
    } corners[] = {{0, 0}, {1024, 0}, {0, 1023}, {1024, 1023}};
    for (const auto& c : corners) {
        Click(w, c.x, c.y);
        // The coordinates change evenly with the pixel: the last corner gets 40 + 0.1023 = 40.1023
        // and -96 + 0.1024 = -95.8976. Both fit the six significant digits that QString::number
        // keeps by default.
        Enter(w, QString::number(40 + c.y / 10000.0), QString::number(-96 + c.x / 10000.0));
    }
    Find<QLineEdit>(w, "txtDestinationFile")->setText(QString::fromStdString((dir / "big.csv").string()));
    Find<QPushButton>(w, "cmdMakeDataFile")->click();
    // The text file is reported as done first and the workbook's refusal follows as a second
    // message, so the sheet limit does not cost the user the data file.
    ASSERT_EQ(messages.calls().size(), 2u) << messages.last();
    EXPECT_EQ(messages.calls()[0].text, "The output file is done");
    EXPECT_NE(messages.last().find("1049600 lines, more than a workbook sheet holds"), std::string::npos)
        << messages.last();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(std::filesystem::exists(dir / "big.xlsx"));
    EXPECT_EQ(ReadFile(dir / "big.csv").substr(0, 12), "X-Coordinate");
}

TEST_F(frmViewerWindow, RefreshLoadsAFreshWindow) {
    // Uses the shared window that forms keeps, not a local one as in the other tests, because
    // Refresh replaces that shared window.
    frmViewer& first = forms::Form<frmViewer>();
    Enter(first, "40", "-96");
    first.setWindowTitle("Viewer [x]");
    first.cmdRefreshImageFile->click();
    // Deletions put off with deleteLater are carried out here and not at some later point. The
    // reference first must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Asked before Form is called again, because Form creates the window when there is none and
    // would hide that Refresh had loaded nothing.
    ASSERT_TRUE(forms::IsLoaded<frmViewer>());
    frmViewer& fresh = forms::Form<frmViewer>();
    EXPECT_EQ(fresh.windowTitle(), "Viewer []");
    EXPECT_EQ(fresh.ControlPointCount, 0);
    EXPECT_TRUE(Text(fresh, "lblLat", 1).isEmpty());
    EXPECT_TRUE(fresh.isVisible());
    // The shared window would otherwise outlive this test and carry its state into whatever uses
    // it next.
    forms::Unload<frmViewer>();
}
