#include "corvanel/common/modCommon.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "corvanel/common/modExcel.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/TextBoxes.h"

namespace modCommon {
namespace {

std::filesystem::path NamedScratchFolder() {
    if (const char* named = std::getenv("CORVANEL_SCRATCH"); named && *named) return named;
    return std::filesystem::path(QDir::homePath().toStdString()) / "scratch";
}

}  // namespace

std::filesystem::path ScratchFolder() {
    const std::filesystem::path folder = NamedScratchFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return {};
    return folder;
}

files::FolderLock LockScratchFolder() {
    ScratchFolder();
    return files::FolderLock(NamedScratchFolder(), ".corvanel.lock");
}

void CenterActiveForm(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QRect frame = window.frameGeometry();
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

}  // namespace modCommon
