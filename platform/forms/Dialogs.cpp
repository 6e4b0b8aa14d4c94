/*
 * Shows a window modally and asks for file names, handing either job to a replaceable handler when
 * one is set. A modal call resets a result property on the window, runs a local event loop until
 * the window hides, closes or is destroyed, and reads back what SetModalResult stored meanwhile.
 * Both file dialogs settle their start folder first, and a chosen path, from a handler or from Qt,
 * goes through one function that records its folder for the next dialog. The handlers and that
 * folder are statics shared by the whole process.
 */
#include "platform/forms/Dialogs.h"

#include <filesystem>

#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace forms {
namespace {

std::function<int(QWidget&)>& modalHandler() {
    static std::function<int(QWidget&)> h;
    return h;
}

FileDialogHandler& fileHandler() {
    static FileDialogHandler h;
    return h;
}

// Ends the local event loop when the watched window is hidden or destroyed.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) loop_.quit();
        // False lets the event go on to the window, so its own close and hide handling still runs.
        return false;
    }

private:
    QEventLoop& loop_;
};

constexpr const char* kResultProperty = "formsModalResult";

std::string& lastFolder() {
    static std::string folder;
    return folder;
}

std::string StartFolder(const std::string& directory) { return directory.empty() ? lastFolder() : directory; }

std::optional<std::string> Remembered(std::optional<std::string> chosen) {
    if (chosen && !chosen->empty()) {
        const std::filesystem::path path(*chosen);
        // "/data/a.txt" makes "/data" the folder; a relative path, an empty one or a cancel leaves
        // the earlier folder in place.
        if (path.is_absolute()) lastFolder() = path.parent_path().string();
    }
    return chosen;
}

}  // namespace

int ShowModal(QWidget& window) {
    // Cleared before either path, since a window shown a second time would otherwise still carry
    // its last answer.
    window.setProperty(kResultProperty, 0);
    if (modalHandler()) return modalHandler()(window);
    // Turns null if the window is deleted while the loop runs; the reference must not be touched
    // after that.
    QPointer<QWidget> guard(&window);
    QEventLoop loop;
    HideWatcher watcher(loop);
    window.installEventFilter(&watcher);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Set before the show, because Qt does not apply a change of modality to a window already
    // visible.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    loop.exec();
    if (!guard) return 0;
    window.removeEventFilter(&watcher);
    // Left modal, the same window would block the others at a later plain show.
    window.setWindowModality(Qt::NonModal);
    return window.property(kResultProperty).toInt();
}

void SetModalResult(QWidget& window, int result) { window.setProperty(kResultProperty, result); }

void SetModalHandler(std::function<int(QWidget&)> handler) { modalHandler() = std::move(handler); }

std::optional<std::string> GetOpenFileName(const std::string& title, const std::string& filter,
                                           const std::string& directory) {
    FileDialogCall call{FileDialogCall::Kind::Open, title, filter, {}, {}, StartFolder(directory)};
    if (fileHandler()) return Remembered(fileHandler()(call));
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title),
                                                        QString::fromStdString(call.directory),
                                                        QString::fromStdString(filter));
    // Qt reports a cancel as an empty string.
    if (chosen.isEmpty()) return std::nullopt;
    return Remembered(chosen.toStdString());
}

std::optional<std::string> GetSaveFileName(const std::string& title, const std::string& filter,
                                           const std::string& proposedName,
                                           const std::string& defaultExtension, const std::string& directory) {
    FileDialogCall call{FileDialogCall::Kind::Save, title, filter, proposedName, defaultExtension,
                        StartFolder(directory)};
    if (fileHandler()) return Remembered(fileHandler()(call));
    // Built by hand because Qt's static save function takes no default suffix.
    QFileDialog dialog(nullptr, QString::fromStdString(title), QString::fromStdString(call.directory),
                       QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (!proposedName.empty()) dialog.selectFile(QString::fromStdString(proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return Remembered(dialog.selectedFiles().first().toStdString());
}

void SetFileDialogHandler(FileDialogHandler handler) { fileHandler() = std::move(handler); }

std::string LastDialogFolder() { return lastFolder(); }

void SetLastDialogFolder(const std::string& folder) { lastFolder() = folder; }

}  // namespace forms
