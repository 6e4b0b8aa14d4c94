// Printing from the results window: the print dialog answered through the modal hook with a
// PDF file, read back with poppler's tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PdfPages.h"
#include "ResultsWindowFixture.h"
#include "StagingLinks.h"
#include "tessaryn/results/frmResults.h"

namespace {

namespace fs = std::filesystem;

class ResultsPrintTest : public resultstest::ResultsWindowTest {
protected:
    void SetUp() override {
        OpenAndShow();
        // The dialog is answered with "Print to File" under pdf_, or cancelled.
        forms::SetModalHandler([this](QWidget& shown) {
            auto* dialog = qobject_cast<QPrintDialog*>(&shown);
            EXPECT_TRUE(dialog);
            if (!dialog) return 0;
            ++dialogs_;
            docName_ = dialog->printer()->docName().toStdString();
            if (auto* file = dialog->findChild<QLineEdit*>("filename")) proposed_ = file->text().toStdString();
            if (cancel_) return int(QDialog::Rejected);
            dialog->printer()->setOutputFileName(QString::fromStdString(pdf_.string()));
            return int(QDialog::Accepted);
        });
    }

    static void Check(QListWidget* list, int item, bool checked) {
        list->item(item)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Every page has something printed on it.
    void ExpectInkOnEveryPage(int pages) {
        for (int page = 1; page <= pages; ++page)
            EXPECT_GT(pdftest::InkShare(pdftest::Page(pdf_, page)), 0.005) << "page " << page;
    }

    testsupport::TempDir dir_;
    fs::path pdf_ = dir_ / "North field.pdf";
    int dialogs_ = 0;
    bool cancel_ = false;
    std::string docName_, proposed_;
};

TEST_F(ResultsPrintTest, TheThreeTablesAtFirst) {
    window_->PrintCommand->click();
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(docName_, "North field");
    EXPECT_EQ(fs::path(proposed_).filename(), "North field.pdf") << "Print to File's proposal";
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    ASSERT_TRUE(fs::exists(pdf_));
    EXPECT_EQ(pdftest::PageCount(pdf_), 3);
    ExpectInkOnEveryPage(3);
    const std::string text = pdftest::Text(pdf_);
    for (const char* expected : {"Results : Summary", "Results : Management", "Results : Weed Escapes", "Page 3",
                                 "Tessaryn : Demo corn", "Velvetleaf", "12.50"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_FALSE(fs::exists(dir_ / "North field~new.pdf"));
    EXPECT_EQ(window_->ResultsTab->currentIndex(), 4) << "the Print tab";
}

TEST_F(ResultsPrintTest, MapsStrategyByStrategyAfterTheTables) {
    Check(window_->ListStrategies, 0, true);  // Uniform
    Check(window_->ListStrategies, 4, true);  // Patch Spraying One Tactic
    Check(window_->ListMaps, 1, true);        // Net Gain
    Check(window_->ListMaps, 9, true);        // My Weed Map
    window_->PrintCommand->click();
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    ASSERT_EQ(pdftest::PageCount(pdf_), 9);
    ExpectInkOnEveryPage(9);
    // Page 4: Uniform's management map, every cell Pre only (colour 1). Page 7: patch
    // spraying's, with its three tactics.
    auto has = [](const QImage& page, const QColor& color) {
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) == color) return true;
        return false;
    };
    const QImage uniform = pdftest::Page(pdf_, 4);
    EXPECT_TRUE(has(uniform, Shipped(1)));
    const QImage patches = pdftest::Page(pdf_, 7);
    if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
        EXPECT_TRUE(patches.save(QString::fromLocal8Bit(folder) + "/frmResults_printed_map.png"));
    }
    for (int color : {1, 6, 11}) EXPECT_TRUE(has(patches, Shipped(color))) << color;
    const std::string text = pdftest::Text(pdf_);
    EXPECT_NE(text.find("Page 9"), std::string::npos);
    // The selectors stay on the last printed strategy and map.
    EXPECT_EQ(window_->StrategyMapCombo->currentIndex(), 4);
    EXPECT_EQ(window_->TypeMapCombo->currentIndex(), 9);
}

TEST_F(ResultsPrintTest, ThePrintButtonFollowsTheChoices) {
    frmResults& w = *window_;
    for (QCheckBox* box : {w.SummaryCheck, w.ManagementCheck, w.WeedEscapesCheck}) box->setChecked(false);
    EXPECT_FALSE(w.PrintCommand->isEnabled());
    EXPECT_FALSE(w.ListMaps->isEnabled());
    Check(w.ListStrategies, 1, true);
    EXPECT_TRUE(w.ListMaps->isEnabled());
    EXPECT_TRUE(w.PrintCommand->isEnabled()) << "the management map is checked from the start";
    Check(w.ListMaps, 0, false);
    EXPECT_FALSE(w.PrintCommand->isEnabled());
    w.WeedEscapesCheck->setChecked(true);
    EXPECT_TRUE(w.PrintCommand->isEnabled());

    // A strategy without maps prints nothing, not even the checked table.
    w.PrintCommand->click();
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].text, "Please select maps to print");
    EXPECT_EQ(boxes_.calls()[0].title, "Select Maps");
    EXPECT_EQ(boxes_.calls()[0].icon, forms::Icon::Question);
    EXPECT_EQ(dialogs_, 0);
    EXPECT_FALSE(fs::exists(pdf_));
}

TEST_F(ResultsPrintTest, PrintMapPrintsTheShownMapOnPageOne) {
    ShowMap(4, 0);
    window_->PrintMapCommand->click();
    ASSERT_EQ(pdftest::PageCount(pdf_), 1);
    ExpectInkOnEveryPage(1);
    EXPECT_NE(pdftest::Text(pdf_).find("Page 1"), std::string::npos);
    // Again: the pages are counted afresh.
    window_->PrintCommand->click();
    ASSERT_EQ(pdftest::PageCount(pdf_), 3);
    EXPECT_NE(pdftest::Text(pdf_).find("Page 1"), std::string::npos);
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

TEST_F(ResultsPrintTest, CancellingPrintsNothingAndAFailureKeepsTheOlderFile) {
    cancel_ = true;
    window_->PrintCommand->click();
    EXPECT_EQ(dialogs_, 1);
    EXPECT_FALSE(fs::exists(pdf_));
    EXPECT_TRUE(boxes_.calls().empty());

    // The temporary name is taken by a folder, so the file cannot be written.
    cancel_ = false;
    testsupport::WriteFile(pdf_, "older results");
    fs::create_directory(dir_ / "North field~new.pdf");
    window_->PrintCommand->click();
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].text, "There was a problem printing to your printer.");
    EXPECT_EQ(boxes_.calls()[0].buttons, forms::Buttons::OK);
    EXPECT_EQ(testsupport::ReadFile(pdf_), "older results");
    EXPECT_TRUE(fs::is_directory(dir_ / "North field~new.pdf"));
}

// Whatever lies under the temporary name, the PDF file is written new there: a link is never
// written through, so a file or folder outside the folder stays as it was.
TEST_F(ResultsPrintTest, ThePdfFileIsWrittenNewWhateverLiesUnderItsTemporaryName) {
    const fs::path staging = files::StagingName(files::Staging::PrintFile, pdf_);
    stagingtest::Outside outside;
    {
        SCOPED_TRACE("an older file");
        testsupport::WriteFile(staging, std::string(5000, 'x'));
        window_->PrintCommand->click();
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        EXPECT_EQ(pdftest::PageCount(pdf_), 3);
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
    }
    for (const stagingtest::Planted planted : stagingtest::kPlantings) {
        SCOPED_TRACE(stagingtest::Describe(planted));
        outside.Reset();
        fs::remove(pdf_);
        outside.Plant(planted, staging);
        window_->PrintCommand->click();
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        EXPECT_EQ(outside.Changed(), "");
        EXPECT_FALSE(fs::is_symlink(pdf_));
        EXPECT_EQ(pdftest::PageCount(pdf_), 3);
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
    }
    stagingtest::ExpectEveryNameCovered(files::StagingWriter::TessarynResultsWindow, {files::Staging::PrintFile});
}

// Records the text of every box the print dialog shows of its own and closes it as No would.
class DialogBoxes : public QObject {
public:
    DialogBoxes() { qApp->installEventFilter(this); }
    ~DialogBoxes() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && event->type() == QEvent::Show) {
            texts.push_back(box->text().toStdString());
            QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        }
        return false;
    }
    std::vector<std::string> texts;
};

// A name typed or pasted into Print to File with blanks around it, or as a file manager's
// address, is the file printed to, and the dialog's box shows its path before the dialog checks it;
// an address of another computer, or one holding %00, is refused with the reason, the dialog
// staying open, and nothing is printed.
TEST_F(ResultsPrintTest, ANameTypedIntoPrintToFileIsTakenAsTheFileBoxesTakeOne) {
    fs::create_directory(dir_ / "my results");
    const fs::path pdf = dir_ / "my results" / "North field.pdf";
    const std::string address = QUrl::fromLocalFile(QString::fromStdString(pdf.string())).toEncoded().toStdString();
    struct Case {
        std::string typed;
        std::string refusal;  // empty when printed
    };
    const Case cases[] = {
        {pdf.string() + "  ", ""},
        {"  " + pdf.string(), ""},
        {address + " ", ""},
        {"https://example.com/North field.pdf",
         "The name https://example.com/North field.pdf is an address on another computer, not a file of this one; "
         "copy the file to this computer and browse it, or type its path."},
        {address + "%00.txt",
         "The name " + address + "%00.txt holds %00, which no file name can hold; browse the file, or type its path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogBoxes dialogBoxes;
        std::string shown;
        bool stayedOpen = false;
        forms::SetModalHandler([&](QWidget& window) {
            auto* dialog = qobject_cast<QPrintDialog*>(&window);
            dialog->show();
            QApplication::processEvents();
            auto* file = dialog->findChild<QLineEdit*>("filename");
            file->setText(QString::fromStdString(c.typed));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            shown = file->text().toStdString();
            stayedOpen = dialog->isVisible();
            dialog->hide();
            QApplication::processEvents();
            return dialog->result();
        });
        boxes_.clear();
        window_->PrintCommand->click();
        EXPECT_EQ(dialogBoxes.texts, std::vector<std::string>{}) << "the dialog's own check found nothing to say";
        if (c.refusal.empty()) {
            EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
            EXPECT_EQ(shown, pdf.string());
            EXPECT_FALSE(stayedOpen);
            ASSERT_TRUE(fs::exists(pdf));
            EXPECT_EQ(pdftest::PageCount(pdf), 3);
        } else {
            ASSERT_EQ(boxes_.calls().size(), 1u);
            EXPECT_EQ(boxes_.last(), c.refusal);
            EXPECT_EQ(shown, c.typed);
            EXPECT_TRUE(stayedOpen);
        }
        fs::remove(pdf);
        EXPECT_TRUE(fs::is_empty(dir_ / "my results"));
    }
}

// The name the dialog returns is read as a typed one before anything is printed: blanks around it
// are trimmed, and where the name so mended, which the dialog did not check, holds a file, it is
// replaced only after Yes.
TEST_F(ResultsPrintTest, TheNameTheDialogReturnsIsMendedAndAFileThereReplacedOnlyAfterYes) {
    pdf_ = "  " + pdf_.string() + " ";
    window_->PrintCommand->click();
    const fs::path meant = dir_ / "North field.pdf";
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    ASSERT_TRUE(fs::exists(meant));
    EXPECT_EQ(pdftest::PageCount(meant), 3);

    for (const forms::Answer answer : {forms::Answer::No, forms::Answer::Yes}) {
        SCOPED_TRACE(answer == forms::Answer::Yes ? "Yes" : "No");
        testsupport::WriteFile(meant, "older results");
        boxes_.clear();
        boxes_.Queue(answer);
        window_->PrintCommand->click();
        ASSERT_EQ(boxes_.calls().size(), 1u);
        EXPECT_EQ(boxes_.last(), "The file " + meant.string() + " exists already. Do you want to replace it?");
        EXPECT_EQ(boxes_.calls()[0].defaultAnswer, forms::Answer::No);
        if (answer == forms::Answer::No)
            EXPECT_EQ(testsupport::ReadFile(meant), "older results");
        else
            EXPECT_EQ(pdftest::PageCount(meant), 3);
    }
}

}  // namespace
