// The results window's printing: the "Print" tab's choices, "&Print" and "Print Map".
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/files/SaveFiles.h"
#include "platform/forms/forms.h"
#include "platform/map/MapWidget.h"
#include "tessaryn/results/frmResults.h"
#include "tessaryn/results/modResultPrint.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrintFailure = "There was a problem printing to your printer.";

// "Print to File" proposes the scenario's name with ".pdf" in the current folder.
void ProposeFileName(QPrintDialog& dialog, const std::string& scenarioName) {
    QString name = QString::fromStdString(scenarioName).trimmed();
    name.replace(QChar('/'), QChar('_'));
    if (name.isEmpty()) name = QStringLiteral("Results");
    dialog.printer()->setDocName(name);
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(QDir::current().filePath(name + QStringLiteral(".pdf")));
}

// "Print to File" takes its name as the program's file boxes do (forms::ReadPathBoxes: blanks
// trimmed, a file:// address read as its path), so that the dialog checks the file that is meant.
// The button box says which button was clicked before it says the dialog was accepted: the name is
// mended then, and a name refused is told with the reason, the dialog staying open as the click's
// acceptance is held back.
void TakeFileNameAtPrint(QPrintDialog& dialog) {
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!file) return;
    for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>()) {
        QObject::connect(buttons, &QDialogButtonBox::clicked, &dialog, [buttons, file](QAbstractButton* button) {
            if (buttons->buttonRole(button) != QDialogButtonBox::AcceptRole || !file->isEnabled()) return;
            const std::string refusal = forms::ReadPathBoxes({file});
            if (refusal.empty()) return;
            forms::MsgBox(refusal, forms::Buttons::OK, forms::Icon::Exclamation);
            buttons->blockSignals(true);
            QMetaObject::invokeMethod(buttons, [buttons] { buttons->blockSignals(false); }, Qt::QueuedConnection);
        });
    }
}

// The file the dialog returned to print to, read again as a typed name: nothing when it is
// refused (after the message that says why) or when its mended name, which the dialog did not
// check, would replace a file the user does not want replaced.
std::optional<fs::path> FileToPrintTo(const QPrinter& printer) {
    const std::string returned = printer.outputFileName().toStdString();
    const forms::TypedPath typed = forms::ReadTypedPath(returned);
    if (!typed.ok() || typed.path.empty()) {
        forms::MsgBox(typed.ok() ? "Type the name of the file to print to." : typed.refusal, forms::Buttons::OK,
                      forms::Icon::Exclamation);
        return std::nullopt;
    }
    std::error_code error;
    if (typed.path != returned && fs::exists(typed.path, error) &&
        forms::MsgBox("The file " + typed.path + " exists already. Do you want to replace it?", forms::Buttons::YesNo,
                      forms::Icon::Question, {}, forms::Answer::No) != forms::Answer::Yes)
        return std::nullopt;
    return fs::path(typed.path);
}

}  // namespace

void frmResults::Print(const std::function<bool(modResultPrint::PrintJob&)>& pages) {
    const ScenarioParams& loaded = Workspace_.LoadedScenario;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("PrintDialog");
    ProposeFileName(dialog, loaded.ScenarioName);
    TakeFileNameAtPrint(dialog);
    connect(&dialog, &QDialog::finished, &dialog, [&dialog](int result) { forms::SetModalResult(dialog, result); });
    if (forms::ShowModal(dialog) != QDialog::Accepted) return;

    // A PDF file is written under a temporary name and renamed once complete, so a failed
    // print leaves an older file of that name as it was. The program's own folders are refused.
    std::optional<fs::path> target, temporary;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        target = FileToPrintTo(printer);
        if (!target) return;
        if (const std::string refusal = modResultPrint::RefusePrintFile(*target); !refusal.empty()) {
            forms::MsgBox(refusal, forms::Buttons::OK, forms::Icon::Exclamation);
            return;
        }
        temporary = modResultPrint::TemporaryPdfName(*target);
        // The PDF writer opens the file by its name: it finds a new, empty file there.
        int error = 0;
        if (!files::CreateEmptyFile(*temporary, error)) {
            forms::MsgBox(kPrintFailure, forms::Buttons::OK);
            return;
        }
        printer.setOutputFileName(QString::fromStdString(temporary->string()));
    }
    bool ok = false;
    {
        modResultPrint::PrintJob job(printer, {loaded.ModelName, loaded.ScenarioName, modResultPrint::GeneralDate()});
        ok = job.Begin() && pages(job) && job.End();
    }
    std::error_code error;
    if (ok && target) {
        // The PDF writer reports no failed write: a file cut short is the failure.
        ok = modResultPrint::IsWholePdf(*temporary);
        if (ok) {
            fs::rename(*temporary, *target, error);
            ok = !error;
        }
    }
    if (!ok) {
        if (temporary && fs::is_regular_file(*temporary, error)) fs::remove(*temporary, error);
        forms::MsgBox(kPrintFailure, forms::Buttons::OK);
    }
}

bool frmResults::PrintMapPage(modResultPrint::PrintJob& job) {
    return job.PrintMapPage([this](QPainter& painter, const QRect& pixels) { MapResults->Render(painter, pixels); });
}

void frmResults::PrintCommand_Click() {
    if (!AnyCheckedItem(ListMaps) && AnyCheckedItem(ListStrategies)) {
        forms::MsgBox("Please select maps to print", forms::Buttons::OK, forms::Icon::Question, "Select Maps");
        return;
    }
    Print([this](modResultPrint::PrintJob& job) {
        const std::pair<QCheckBox*, std::pair<ResultGrid*, const char*>> tables[] = {
            {SummaryCheck, {ResultsGrid, "Results : Summary"}},
            {ManagementCheck, {StrategiesGrid, "Results : Management"}},
            {WeedEscapesCheck, {WeedGrid, "Results : Weed Escapes"}}};
        for (const auto& [check, grid] : tables)
            if (check->checkState() == Qt::Checked && !job.PrintGrid(grid.first->Table(), grid.second)) return false;
        for (int i = 0; i < ListStrategies->count(); ++i) {
            if (ListStrategies->item(i)->checkState() != Qt::Checked) continue;
            StrategyMapCombo->setCurrentIndex(i);
            for (int j = 0; j < ListMaps->count(); ++j) {
                if (ListMaps->item(j)->checkState() != Qt::Checked) continue;
                TypeMapCombo->setCurrentIndex(j);
                forms::DoEvents();
                if (!PrintMapPage(job)) return false;
            }
        }
        return true;
    });
    ResultsTab->setCurrentIndex(4);
}

void frmResults::PrintMapCommand_Click() {
    Print([this](modResultPrint::PrintJob& job) { return PrintMapPage(job); });
}
