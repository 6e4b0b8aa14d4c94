/*
 * Locates and locks the scratch folder, centres windows and handles the choosing and replacing of
 * files. ChooseName stamps the file at a chosen name, and ConfirmReplace later compares that stamp
 * with a fresh one, so it has to run before the output is written. The open dialog passes through
 * modExcel, after the dialog function is installed here on every call.
 */
#include "corvanel/common/modCommon.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "corvanel/common/modExcel.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TextBoxes.h"

namespace modCommon {
namespace {

std::filesystem::path NamedScratchFolder() {
    // A variable set to empty text counts as unset.
    if (const char* named = std::getenv("CORVANEL_SCRATCH"); named && *named) return named;
    return std::filesystem::path(QDir::homePath().toStdString()) / "scratch";
}

}  // namespace

std::filesystem::path ScratchFolder() {
    const std::filesystem::path folder = NamedScratchFolder();
    // The error_code overloads keep a failure from throwing. The is_directory test decides the
    // outcome, so a plain file at that name also gives the empty path.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return {};
    return folder;
}

files::FolderLock LockScratchFolder() {
    // Called only to create the folder. The lock takes the name itself because the result here is
    // empty on failure.
    ScratchFolder();
    return files::FolderLock(NamedScratchFolder(), ".corvanel.lock");
}

void CenterActiveForm(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QRect frame = window.frameGeometry();
    // The screen's own origin counts on a second monitor: an 800 wide frame on a 1920 wide screen
    // starting at x = 1920 lands at 1920 + 560 = 2480.
    window.move(area.x() + (area.width() - frame.width()) / 2,
                area.y() + (area.height() - frame.height()) / 2);
}

std::string GetOpenFilename(const std::string& filter, const std::string& title, const QLineEdit& box) {
    // The spreadsheet stand-in links no widgets: its dialog is the windows' file dialog.
    sheet::SetOpenFileDialog([](const std::string& dialogTitle, const std::string& dialogFilter,
                                const std::string& folder) {
        return forms::GetOpenFileName(dialogTitle, dialogFilter, folder);
    });
    return modExcel::GetOpenFilename(filter, title, forms::FolderOf(box));
}

ChosenName ChooseName(const std::string& path) { return {path, modFileStamp::StampOf(path)}; }

bool ConfirmReplace(const std::filesystem::path& target, const std::optional<ChosenName>& chosen) {
    std::error_code ec;
    // A folder is no output to replace: the writing refuses it with its own message.
    const std::filesystem::file_status there = std::filesystem::symlink_status(target, ec);
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing and leads to the question.
    if (!std::filesystem::exists(there) || std::filesystem::is_directory(there)) return true;
    // The dialog asked about the file that lay at the name when it was chosen, not a later one.
    if (chosen && chosen->path.lexically_normal() == target.lexically_normal() &&
        chosen->stamp == modFileStamp::StampOf(target.string()))
        return true;
    return forms::MsgBox("The file " + target.string() + " exists already. Do you want to replace it?",
                         forms::Buttons::YesNo, forms::Icon::Question, {}, forms::Answer::No) == forms::Answer::Yes;
}

}  // namespace modCommon
