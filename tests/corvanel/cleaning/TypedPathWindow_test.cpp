// Paths typed or pasted into the cleaning window's file boxes: taken through the same steps as
// browsed ones when phase I needs them, with the same messages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <functional>

#include "CleaningWindowTest.h"
#include "TestSupport.h"

using namespace cleaningtest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const std::filesystem::path kYield = std::filesystem::path(TEST_DATA_DIR) / "yield";

// Types the text over what the box holds, key by key as a user does.
void Type(QLineEdit* box, const std::filesystem::path& text) {
    box->setFocus();
    box->selectAll();
    // Key events make the box send the signals of a user's edit; setText would not send
    // textEdited.
    QTest::keyClicks(box, QString::fromStdString(text.string()));
}

void SetCropAndWidth(frmCleanYieldData& w, bool johnDeere) {
    w.cmbCropName->setEditText(johnDeere ? "Soybeans" : "Corn");
    w.cmbHeaderWidth->setEditText(johnDeere ? "30 feet head" : "20 feet head");
}

// What phase I says when it succeeds: the soybean exports' minimum yield lies above the crop's cap.
std::vector<std::string> PhaseOneSaid(bool johnDeere) {
    if (!johnDeere) return {};
    return {"The minimum yield of soybean is very high. Recommended 10 bu/acre."};
}

// The reason is the system's own text for a missing file, so the expected message follows the
// platform's wording.
std::string CannotOpen(const std::filesystem::path& file) {
    return "The file " + file.string() + " cannot be opened: " + testsupport::SystemErrorText(ENOENT) + ".";
}

}  // namespace

// Phase I of a typed export shows what phase I of the same export browsed shows: the count the
// take found, the figures measured over it, the converted John Deere file's crop.
TEST_F(CleaningWindow, ATypedRawFileIsCountedAndConvertedAsABrowsedOneBeforePhaseOneUsesIt) {
    struct Case {
        const char* name;
        std::filesystem::path raw;
        bool johnDeere;
        const char* records;
    };
    const Case cases[] = {
        {"Ag Leader", kYield / "pacu_2012-basswood.txt", false, "4240"},
        {"John Deere", kYield / "yieldcleanr_sample1_tab.txt", true, "21917"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmCleanYieldData& browsed = Open(c.johnDeere);
        ChooseFiles(browsed, c.raw);
        SetCropAndWidth(browsed, c.johnDeere);
        browsed.cmdCalMinYieldPhase01->click();
        ASSERT_FALSE(browsed.cmdCalMinYieldPhase01->isEnabled()) << messages.last();
        // Copied as text now, because this window is closed before the typed run is compared with
        // it.
        const std::vector<std::string> figures = {Text(browsed.txtAverage), Text(browsed.txtStdDev),
                                                  Text(browsed.txtMinYield)};
        EXPECT_EQ(Texts(), PhaseOneSaid(c.johnDeere));
        browsed.close();
        FlushDeletes();
        // Without this the typed run could pass on the converted file the browsed run left behind,
        // without converting anything itself.
        std::filesystem::remove(scratch / kJohnDeereRawFile);
        // Both lists gather over the whole test, so they are emptied to let the checks below see
        // the typed run alone.
        messages.clear();
        dialogs.clear();

        frmCleanYieldData& w = Open(c.johnDeere);
        Type(w.txtInputFileCYD, c.raw);
        Type(w.txtOutputFileCYD, scratch / "field.csv");
        SetCropAndWidth(w, c.johnDeere);
        EXPECT_EQ(Text(w.txtNoOfDataPoints), "") << "nothing is read while the name is typed";
        w.cmdCalMinYieldPhase01->click();
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(Texts(), PhaseOneSaid(c.johnDeere));
        EXPECT_FALSE(w.cmdCalMinYieldPhase01->isEnabled());
        EXPECT_EQ(Text(w.txtNoOfDataPoints), c.records);
        // The count is checked both as shown and as the number the run works with, since one could
        // be updated without the other.
        EXPECT_EQ(w.Run().NumDataPoints, std::stod(c.records));
        EXPECT_EQ((std::vector<std::string>{Text(w.txtAverage), Text(w.txtStdDev), Text(w.txtMinYield)}), figures);
        if (c.johnDeere) {
            EXPECT_EQ(w.Run().JohnDeereCropName, "Soybeans");
        }
        // Phase I's files stay until Refresh, typed as browsed.
        EXPECT_TRUE(w.txtInputFileCYD->isReadOnly());
        EXPECT_TRUE(w.txtOutputFileCYD->isReadOnly());
        w.close();
        FlushDeletes();
    }
}

// After a browse, the raw file named in the box is taken again when the name was edited or the
// file changed since: its count is the one phase I uses, or phase I stops on the message a browse
// of it gives, and the browsed name typed back runs as before.
TEST_F(CleaningWindow, ARawFileEditedOrChangedAfterItsCountIsTakenAgainWhenPhaseOneNeedsIt) {
    const std::filesystem::path agLeader = kData / "basswood_first300.txt";
    const std::filesystem::path johnDeere = kData / "sample1_tab_first200.txt";
    struct Case {
        const char* name;
        bool johnDeere;
        std::function<std::filesystem::path(const std::filesystem::path& browsed)> edit;  // the name then in the box
        const char* records;  // phase I's count; empty where phase I stops
        std::function<std::string(const std::filesystem::path& typed)> message;
    };
    const auto none = [](const std::filesystem::path&) { return std::string(); };
    // Two cases share this folder, and create_directories accepts one that is already there. Its
    // name ends like an export's, so the name alone does not give it away.
    const auto folder = [this](const std::filesystem::path&) {
        std::filesystem::create_directories(scratch / "exports.txt");
        return scratch / "exports.txt";
    };
    const Case cases[] = {
        {"another export typed over the browsed one", false,
         [](const std::filesystem::path&) { return kYield / "pacu_2012-basswood.txt"; }, "4240", none},
        {"the browsed file written again under its name", false,
         [](const std::filesystem::path& browsed) {
             const std::string records = ReadFile(browsed);
             size_t end = 0;
             // Each step moves to just past the next line break, so after 100 steps end is the
             // length of the first 100 lines. The export must have that many: past the last break,
             // find returns npos, and npos + 1 wraps to 0, the start of the text.
             for (int line = 0; line < 100; ++line) end = records.find('\n', end) + 1;
             WriteFile(browsed, records.substr(0, end));
             return browsed;
         },
         "100", none},
        {"a name of no file", false, [this](const std::filesystem::path&) { return scratch / "missing.txt"; }, "",
         [](const std::filesystem::path& typed) { return "Plese check input data file. " + CannotOpen(typed); }},
        {"a folder", false,
         folder,
         "", [](const std::filesystem::path& typed) {
             return "Plese check input data file. " + typed.string() + " is a folder, not a file.";
         }},
        {"a damaged export", false,
         [this](const std::filesystem::path&) {
             // 300 complete records followed by a line of 10 items, which is why the message names
             // record 301.
             WriteFile(scratch / "broken.txt", ReadFile(kData / "basswood_first300.txt") + "1,2,3,4,5,6,7,8,9,10\n");
             return scratch / "broken.txt";
         },
         "", [](const std::filesystem::path&) {
             return std::string("Plese check input data file. broken.txt ends inside record 301: it has 10 of its 17 items.");
         }},
        {"another John Deere export typed", true,
         [](const std::filesystem::path&) { return kYield / "yieldcleanr_sample1_tab.txt"; }, "21917", none},
        {"a John Deere name of no file", true, [this](const std::filesystem::path&) { return scratch / "missing.txt"; },
         "", [](const std::filesystem::path& typed) { return "The John Deere file could not be converted. " + CannotOpen(typed); }},
        {"a folder as the John Deere export", true,
         folder,
         "", [](const std::filesystem::path& typed) {
             return "The John Deere file could not be converted. " + typed.string() + " is a folder, not a file.";
         }},
        {"a comma-delimited file as the John Deere export", true,
         [](const std::filesystem::path&) { return kYield / "pacu_2012-basswood.txt"; }, "",
         [](const std::filesystem::path& typed) {
             return "The file " + typed.string() +
                    " has no tab in it: a John Deere export is tab-delimited. Choose the John Deere text export.";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path browsed = scratch / "raw.txt";
        // The file from the case before is still there, possibly cut to 100 lines, so it is
        // overwritten with the full export.
        std::filesystem::copy_file(c.johnDeere ? johnDeere : agLeader, browsed,
                                   std::filesystem::copy_options::overwrite_existing);
        frmCleanYieldData& w = Open(c.johnDeere);
        // The browse takes its file from this list, so it must be set before the click.
        answers = {browsed.string()};
        w.imageBrowseRawDataFile->click();
        // Kept for the failing cases, where the box must go on showing this count.
        const std::string browsedCount = Text(w.txtNoOfDataPoints);
        Type(w.txtOutputFileCYD, scratch / "field.csv");
        SetCropAndWidth(w, c.johnDeere);
        const std::filesystem::path typed = c.edit(browsed);
        if (typed != browsed) Type(w.txtInputFileCYD, typed);
        // Drops what the browse itself may have said, so that only phase I's messages are
        // compared.
        messages.clear();
        w.cmdCalMinYieldPhase01->click();

        const std::string message = c.message(typed);
        EXPECT_EQ(Texts(), message.empty() ? PhaseOneSaid(c.johnDeere) : std::vector<std::string>{message});
        // Success turns the button off; after a refusal it stays on, so the user can correct the
        // name and try again.
        EXPECT_EQ(w.cmdCalMinYieldPhase01->isEnabled(), !message.empty());
        EXPECT_EQ(Text(w.txtInputFileCYD), typed.string());
        if (message.empty()) {
            EXPECT_EQ(Text(w.txtNoOfDataPoints), c.records);
        } else {
            EXPECT_FALSE(std::filesystem::exists(scratch / kYieldFile));
            EXPECT_EQ(Text(w.txtNoOfDataPoints), browsedCount) << "the box keeps the count shown before";
            EXPECT_FALSE(w.txtInputFileCYD->isReadOnly());
            // A browse of the same file says the same.
            messages.clear();
            // The same name goes through the browse button, whose message must match word for
            // word.
            answers = {typed.string()};
            w.imageBrowseRawDataFile->click();
            EXPECT_EQ(Texts(), std::vector<std::string>{message});
            // The browsed export typed back in runs as it would have.
            std::filesystem::copy_file(c.johnDeere ? johnDeere : agLeader, browsed,
                                       std::filesystem::copy_options::overwrite_existing);
            Type(w.txtInputFileCYD, browsed);
            messages.clear();
            w.cmdCalMinYieldPhase01->click();
            EXPECT_EQ(Texts(), PhaseOneSaid(c.johnDeere));
            EXPECT_FALSE(w.cmdCalMinYieldPhase01->isEnabled());
            // These are the sizes of the two shortened exports copied to the browsed name.
            EXPECT_EQ(Text(w.txtNoOfDataPoints), c.johnDeere ? "200" : "300");
        }
        w.close();
        FlushDeletes();
        for (const char* file : {kYieldFile, kYieldRawFile, kJohnDeereRawFile}) std::filesystem::remove(scratch / file);
    }
}

// A typed output name gets the browse's refusals when phase I starts, checked against the raw
// file then named, and nothing is written.
TEST_F(CleaningWindow, ATypedOutputNameIsRefusedAsABrowsedOneWhenPhaseOneStarts) {
    const std::filesystem::path raw = scratch / "raw.txt";
    // Two cases end in this text: the output being the raw file itself, and the report copy made
    // beside it falling on the raw file.
    const std::string overwrites = " or a file made beside it would overwrite the raw data file or a record file of "
                                   "the cleaning; choose another name.";
    struct Case {
        const char* name;
        // The input differs from the browsed raw file in the last case alone, where it is typed
        // after the output name.
        std::filesystem::path output, input;
        std::string message;
    };
    // The report copy takes the output's name with the extension .dat. So field.dat as output
    // collides with its own copy, and field.xlsx is refused once the raw file is field.dat.
    const Case cases[] = {
        {"the raw file's own name", raw, raw, "The output file " + raw.string() + overwrites},
        {"a name whose report copy would be the workbook", scratch / "field.dat", raw,
         "The output file " + (scratch / "field.dat").string() +
             " would be overwritten by the clean yield workbook or the report copy made beside it; choose a name "
             "with another extension."},
        {"a name of no folder", "field.xlsx", raw,
         "The output file field.xlsx is no full path; browse the output file or type its full path."},
        {"a name in a folder that does not exist", scratch / "results" / "field.xlsx", raw,
         "The folder " + (scratch / "results").string() + " of the output file " +
             (scratch / "results" / "field.xlsx").string() +
             " does not exist; choose an output file in a folder that does."},
        {"a raw file typed later that the report copy would overwrite", scratch / "field.xlsx", scratch / "field.dat",
         "The output file " + (scratch / "field.xlsx").string() + overwrites},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(kData / "basswood_first300.txt", raw, std::filesystem::copy_options::overwrite_existing);
        frmCleanYieldData& w = Open();
        answers = {raw.string()};
        w.imageBrowseRawDataFile->click();
        Type(w.txtOutputFileCYD, c.output);
        // The output name was acceptable while raw.txt was the input. Changing the input
        // afterwards makes it wrong, which a check made just when the output was typed would miss.
        if (c.input != raw) {
            std::filesystem::copy_file(raw, c.input, std::filesystem::copy_options::overwrite_existing);
            Type(w.txtInputFileCYD, c.input);
        }
        SetCropAndWidth(w, false);
        messages.clear();
        w.cmdCalMinYieldPhase01->click();
        // Exactly one message is expected, so a second complaint about the same name would fail
        // too.
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(w.cmdCalMinYieldPhase01->isEnabled());
        EXPECT_FALSE(std::filesystem::exists(scratch / kYieldFile));
        // The input must still match the export it was copied from, above all where the output
        // names the same file.
        EXPECT_EQ(ReadFile(c.input), ReadFile(kData / "basswood_first300.txt"));
        w.close();
        FlushDeletes();
    }
}

// Names pasted with blanks around them or as a file manager's addresses are the files they name:
// phase I counts the export and the boxes show the paths. An address of another computer is
// refused with the reason and nothing is written.
TEST_F(CleaningWindow, FileNamesPastedWithBlanksOrAsFileAddressesAreTheFilesTheyName) {
    // The folder and file names have blanks inside. Those must survive when the blanks around the
    // name are trimmed, and in an address they are written as %20.
    std::filesystem::create_directory(scratch / "my exports");
    const std::filesystem::path raw = scratch / "my exports" / "raw 1.txt";
    const std::filesystem::path output = scratch / "my exports" / "field.csv";
    std::filesystem::copy_file(kData / "basswood_first300.txt", raw);
    // The encoded form is what a file manager puts on the clipboard: a file address with %20 for
    // each blank, which has to be decoded before the file can be found.
    const auto address = [](const std::filesystem::path& file) {
        return QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded().toStdString();
    };
    struct Case {
        const char* name;
        // Plain text rather than paths, since outer blanks and addresses are part of what is
        // tested.
        std::string input, output;
        std::string refusal;  // empty when phase I runs
    };
    const Case cases[] = {
        {"blanks around both names", "  " + raw.string() + " ", output.string() + "  ", ""},
        {"both names as file addresses", address(raw), " " + address(output), ""},
        {"the export as an address of another computer", "https://example.com/raw.txt", output.string(),
         "The name https://example.com/raw.txt is an address on another computer, not a file of this one; copy the "
         "file to this computer and browse it, or type its path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmCleanYieldData& w = Open();
        // The text turns into a path on the way into Type without being tidied, so the box
        // receives the blanks and the address exactly as written in the case.
        Type(w.txtInputFileCYD, c.input);
        Type(w.txtOutputFileCYD, c.output);
        SetCropAndWidth(w, false);
        messages.clear();
        w.cmdCalMinYieldPhase01->click();
        EXPECT_TRUE(dialogs.empty());
        if (c.refusal.empty()) {
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_FALSE(w.cmdCalMinYieldPhase01->isEnabled());
            EXPECT_EQ(Text(w.txtNoOfDataPoints), "300");
            // The box now shows the plain path instead of what was typed, with outer blanks gone
            // and the address decoded.
            EXPECT_EQ(Text(w.txtInputFileCYD), raw.string());
            EXPECT_EQ(Text(w.txtOutputFileCYD), output.string());
        } else {
            EXPECT_EQ(Texts(), std::vector<std::string>{c.refusal});
            EXPECT_TRUE(w.cmdCalMinYieldPhase01->isEnabled());
            // On a refusal the typed text stays as it was, for the user to correct.
            EXPECT_EQ(Text(w.txtInputFileCYD), c.input);
            EXPECT_FALSE(std::filesystem::exists(scratch / kYieldFile));
        }
        w.close();
        FlushDeletes();
        // The refused case comes last and checks that no yield file exists, which the files of the
        // two successful cases would spoil. These are corn runs, so there is no converted John
        // Deere file to remove.
        for (const char* file : {kYieldFile, kYieldRawFile}) std::filesystem::remove(scratch / file);
    }
}
