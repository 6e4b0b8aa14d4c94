// Paths typed or pasted into Make Map's input box, and files changed since they were read: read
// through the browse's own steps before Create Chart draws, with the browse's messages.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <functional>

#include "ChartWindowTest.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Another field than the five-point file: other extents, other Z range, four records.
constexpr const char* kOtherField = "X,Y,Z\n-94.10,42.00,10\n-94.00,42.10,30\n-94.20,42.05,20\n-94.05,41.90,50\n";

// Every box a reading fills, by name.
const std::vector<std::string> kFilledBoxes = [] {
    std::vector<std::string> names = {"txtNoDataPointsCI",      "txtLowLongDataRangeCI", "txtHighLongDataRangeCI",
                                      "txtLowLatDataRangeCI",   "txtHighLatDataRangeCI", "txtLowZDataRangeCI",
                                      "txtHighZDataRangeCI"};
    for (int k = 1; k <= 5; ++k)
        for (const char* box : {"txtLow%1DataRangeCI", "txtHigh%1DataRangeCI", "txtDataRange%1CI"})
            names.push_back(QString(box).arg(k).toStdString());
    return names;
}();

// Types the text over what the box holds, key by key as a user does.
void Type(QLineEdit* box, const std::string& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromStdString(text));
}

// Pastes the text over what the box holds, as a user does with Ctrl+V.
void Paste(QLineEdit* box, const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    box->setFocus();
    box->selectAll();
    QTest::keySequence(box, QKeySequence::Paste);
}

class TypedChartPath : public ChartWindowTest {
protected:
    static QImage Picture() { return Chart().picCO->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

    static std::map<std::string, std::string> Boxes() {
        std::map<std::string, std::string> texts;
        for (const std::string& name : kFilledBoxes)
            texts[name] = Info().findChild<QLineEdit*>(QString::fromStdString(name))->text().toStdString();
        return texts;
    }
    static void SetBoxes(const std::map<std::string, std::string>& texts) {
        for (const auto& [name, text] : texts)
            Info().findChild<QLineEdit*>(QString::fromStdString(name))->setText(QString::fromStdString(text));
    }

    struct Drawn {
        std::map<std::string, std::string> boxes;
        QImage picture;
    };
    // What a fresh window shows and draws for the file browsed, the boxes then set to `typed`.
    Drawn BrowsedAndDrawn(const std::filesystem::path& file, const std::map<std::string, std::string>& typed = {}) {
        Browse(file);
        EXPECT_TRUE(messages->calls().empty()) << messages->last();
        SetBoxes(typed);
        Info().cmdCreateChartCI->click();
        EXPECT_TRUE(messages->calls().empty()) << messages->last();
        Drawn drawn{Boxes(), Picture()};
        forms::UnloadAll();
        FlushDeletes();
        return drawn;
    }
    // What the messages and the status bar of a fresh window say when the file is browsed.
    std::pair<std::vector<std::string>, std::string> BrowseSays(const std::filesystem::path& file) {
        messages->clear();
        Browse(file);
        std::pair<std::vector<std::string>, std::string> said{MessageTexts(),
                                                              Info().StatusBarCI->currentMessage().toStdString()};
        forms::UnloadAll();
        FlushDeletes();
        messages->clear();
        return said;
    }
};

// The chart of a name typed or pasted after a browse, typed into a window that browsed nothing, or
// of the browsed file written again since, is the chart of that file browsed: its count, extents
// and classes, not those read before.
TEST_F(TypedChartPath, ATypedPastedOrChangedFileIsReadAsABrowsedOneBeforeItIsDrawn) {
    TempDir dir;
    WriteFile(dir / "other.csv", kOtherField);
    const Drawn expected = BrowsedAndDrawn(dir / "other.csv");
    ASSERT_EQ(expected.boxes.at("txtNoDataPointsCI"), "4");
    ASSERT_EQ(expected.boxes.at("txtLowLongDataRangeCI"), "-94.2");
    ASSERT_EQ(expected.boxes.at("txtDataRange2CI"), "18 - 26");

    struct Case {
        const char* name;
        bool browseFirst;
        // Puts the other field's name in the box, or its records in the browsed file; the name then in the box.
        std::function<std::filesystem::path(const std::filesystem::path& browsed)> change;
    };
    const Case cases[] = {
        {"another file typed over the browsed one", true,
         [&](const std::filesystem::path&) {
             Type(Info().txtInputFileCI, (dir / "other.csv").string());
             return dir / "other.csv";
         }},
        {"another file pasted over the browsed one", true,
         [&](const std::filesystem::path&) {
             Paste(Info().txtInputFileCI, (dir / "other.csv").string());
             return dir / "other.csv";
         }},
        {"the browsed file written again under its name", true,
         [&](const std::filesystem::path& browsed) {
             WriteFile(browsed, kOtherField);
             return browsed;
         }},
        {"a file typed into a window that browsed none", false,
         [&](const std::filesystem::path&) {
             Type(Info().txtInputFileCI, (dir / "other.csv").string());
             return dir / "other.csv";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(kFivePoints, dir / "points.csv", std::filesystem::copy_options::overwrite_existing);
        if (c.browseFirst) {
            Browse(dir / "points.csv");
            ASSERT_EQ(Info().txtNoDataPointsCI->text(), "5");
        }
        const std::filesystem::path named = c.change(dir / "points.csv");
        ASSERT_EQ(Info().txtInputFileCI->text().toStdString(), named.string());
        messages->clear();
        Info().cmdCreateChartCI->click();
        EXPECT_TRUE(messages->calls().empty()) << messages->last();
        ASSERT_TRUE(forms::IsLoaded<frmChartOutput>());
        EXPECT_FALSE(Info().isVisible());
        EXPECT_EQ(Boxes(), expected.boxes);
        EXPECT_EQ(Info().ChartRowCount, 4);
        EXPECT_FALSE(Info().imageBrowseRawDataFileCI->isEnabled());
        EXPECT_EQ(Chart().lblDataRangeCO[1]->text(), "18 - 26");
        EXPECT_EQ(Picture(), expected.picture);
        forms::UnloadAll();
        FlushDeletes();
    }
}

// A typed name of no file, a damaged typed file or a browsed file gone since stops Create Chart
// with the one message a browse of it gives, naming the fault, draws nothing and keeps what the
// window showed; the browsed file named again is then read and drawn.
TEST_F(TypedChartPath, AFileThatCannotBeReadGetsTheBrowsesMessageAndNoChart) {
    TempDir dir;
    const Drawn fivePoints = BrowsedAndDrawn(kFivePoints);
    WriteFile(dir / "damaged.csv", "X,Y,Z\n-94.1,42,10\n-94,42.1\n");
    const std::filesystem::path browsed = dir / "points.csv";
    const auto cannotOpen = [](const std::filesystem::path& file) {
        return "The file " + file.string() + " cannot be opened: " + testsupport::SystemErrorText(ENOENT) + ".";
    };
    struct Case {
        const char* name;
        std::filesystem::path typed;  // empty: the browsed file is removed
        std::string fault;
    };
    const Case cases[] = {
        {"a typed name of no file", dir / "missing.csv", cannotOpen(dir / "missing.csv")},
        {"a typed damaged file", dir / "damaged.csv", "The last record of damaged.csv (line 3) has 2 of its 3 fields."},
        {"the browsed file gone since", {}, cannotOpen(browsed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(kFivePoints, browsed, std::filesystem::copy_options::overwrite_existing);
        Browse(browsed);
        if (c.typed.empty()) {
            std::filesystem::remove(browsed);
        } else {
            Type(Info().txtInputFileCI, c.typed.string());
        }
        const std::filesystem::path named = c.typed.empty() ? browsed : c.typed;
        messages->clear();
        Info().cmdCreateChartCI->click();
        const std::vector<std::string> said = MessageTexts();
        EXPECT_EQ(said, std::vector<std::string>{"Plese check input data file. " + c.fault});
        for (const auto& call : messages->calls()) {
            EXPECT_EQ(call.title, "Error Message");
            EXPECT_EQ(call.icon, forms::Icon::Exclamation);
        }
        const std::string status = Info().StatusBarCI->currentMessage().toStdString();
        EXPECT_EQ(status, c.fault);
        EXPECT_FALSE(forms::IsLoaded<frmChartOutput>()) << "nothing is drawn";
        EXPECT_TRUE(Info().isVisible());
        EXPECT_EQ(Boxes(), fivePoints.boxes) << "the boxes keep what the browse showed";

        // The browsed file named again, put back where it was gone, is read and drawn.
        std::filesystem::copy_file(kFivePoints, browsed, std::filesystem::copy_options::overwrite_existing);
        Type(Info().txtInputFileCI, browsed.string());
        messages->clear();
        Info().cmdCreateChartCI->click();
        EXPECT_TRUE(messages->calls().empty()) << messages->last();
        ASSERT_TRUE(forms::IsLoaded<frmChartOutput>());
        EXPECT_EQ(Picture(), fivePoints.picture);
        forms::UnloadAll();
        FlushDeletes();

        // A browse of the same file says the same.
        if (c.typed.empty()) std::filesystem::remove(browsed);
        EXPECT_EQ(BrowseSays(named), std::make_pair(said, status));
    }
}

// When Create Chart reads another file, the extents, class bounds and legend texts typed since
// the browse stay as typed; the count, the Z extents and every box the user left or emptied take
// the file's values, a legend text made of the bounds as its boxes then show. A file unchanged
// since it was read is not read again.
TEST_F(TypedChartPath, BoxesTypedSinceTheReadingStayWhenAnotherFileIsRead) {
    TempDir dir;
    WriteFile(dir / "other.csv", kOtherField);
    Browse(kFivePoints);
    Type(Info().txtLowDataRangeCI[2], "25");
    Type(Info().txtDataRangeCI[0], "low yield");
    Type(Info().txtHighLatDataRangeCI, "42.2");
    Type(Info().txtLowZDataRangeCI, "7");
    Info().txtHighDataRangeCI[4]->clear();
    Type(Info().txtInputFileCI, (dir / "other.csv").string());
    messages->clear();
    Info().cmdCreateChartCI->click();
    EXPECT_TRUE(messages->calls().empty()) << messages->last();
    ASSERT_TRUE(forms::IsLoaded<frmChartOutput>());
    const std::map<std::string, std::string> typed = {
        {"txtLow3DataRangeCI", "25"}, {"txtDataRange1CI", "low yield"}, {"txtHighLatDataRangeCI", "42.2"}};
    const std::map<std::string, std::string> shown = Boxes();
    const std::pair<const char*, const char*> expected[] = {
        {"txtNoDataPointsCI", "4"},       {"txtLowLongDataRangeCI", "-94.2"}, {"txtHighLongDataRangeCI", "-94"},
        {"txtLowLatDataRangeCI", "41.9"}, {"txtHighLatDataRangeCI", "42.2"},  {"txtLowZDataRangeCI", "10"},
        {"txtHighZDataRangeCI", "50"},    {"txtLow1DataRangeCI", "10"},       {"txtHigh1DataRangeCI", "18"},
        {"txtDataRange1CI", "low yield"}, {"txtLow3DataRangeCI", "25"},       {"txtHigh3DataRangeCI", "34"},
        {"txtDataRange3CI", "25 - 34"},   {"txtLow5DataRangeCI", "42"},       {"txtHigh5DataRangeCI", "50"},
        {"txtDataRange5CI", "42 - 50"}};
    for (const auto& [name, text] : expected) EXPECT_EQ(shown.at(name), text) << name;
    EXPECT_EQ(Chart().lblDataRangeCO[0]->text(), "low yield");
    EXPECT_EQ(Chart().lblDataRangeCO[2]->text(), "25 - 34");
    const QImage picture = Picture();

    // The file unchanged since: an edit of the Z extents stays and the drawing is the same.
    forms::ShowForm(Info());
    Type(Info().txtLowZDataRangeCI, "7");
    Info().cmdCreateChartCI->click();
    EXPECT_TRUE(messages->calls().empty()) << messages->last();
    EXPECT_EQ(Info().txtLowZDataRangeCI->text(), "7");
    EXPECT_EQ(Picture(), picture);
    forms::UnloadAll();
    FlushDeletes();

    // The drawing is the other file's browsed, with the same boxes typed after its browse.
    EXPECT_EQ(BrowsedAndDrawn(dir / "other.csv", typed).picture, picture);
}

// A name pasted with blanks around it or as a file manager's address is the file it names: it is
// read and drawn as that file browsed, and the box shows its path. An address of another computer
// is refused with the reason, and the box keeps it as pasted.
TEST_F(TypedChartPath, APastedNameWithBlanksOrAsAFileAddressIsTheFileItNames) {
    TempDir dir;
    std::filesystem::create_directory(dir / "my fields");
    const std::filesystem::path other = dir / "my fields" / "other.csv";
    WriteFile(other, kOtherField);
    const Drawn expected = BrowsedAndDrawn(other);
    const std::string address = QUrl::fromLocalFile(QString::fromStdString(other.string())).toEncoded().toStdString();
    ASSERT_NE(address.find("my%20fields"), std::string::npos);
    struct Case {
        std::string pasted;
        std::string refusal;  // empty when the file is read
    };
    const Case cases[] = {
        {other.string() + "  ", ""},
        {"\t" + other.string() + " ", ""},
        {address, ""},
        {" " + address + " ", ""},
        {"https://example.com/other.csv",
         "The name https://example.com/other.csv is an address on another computer, not a file of this one; copy the "
         "file to this computer and browse it, or type its path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        Paste(Info().txtInputFileCI, c.pasted);
        messages->clear();
        Info().cmdCreateChartCI->click();
        if (c.refusal.empty()) {
            EXPECT_TRUE(messages->calls().empty()) << messages->last();
            EXPECT_EQ(Info().txtInputFileCI->text().toStdString(), other.string());
            ASSERT_TRUE(forms::IsLoaded<frmChartOutput>());
            EXPECT_EQ(Boxes(), expected.boxes);
            EXPECT_EQ(Picture(), expected.picture);
        } else {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Plese check input data file. " + c.refusal});
            EXPECT_EQ(Info().txtInputFileCI->text().toStdString(), c.pasted);
            EXPECT_FALSE(forms::IsLoaded<frmChartOutput>());
        }
        forms::UnloadAll();
        FlushDeletes();
    }
}

}  // namespace
