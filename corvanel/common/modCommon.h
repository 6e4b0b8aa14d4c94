#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "corvanel/common/modFileStamp.h"
#include "platform/files/FolderLock.h"
#include "platform/forms/FormRegistry.h"

class QLineEdit;

// State and helpers every Corvanel tool shares.
namespace modCommon {

// The program's title, which titles its plain message boxes.
inline constexpr const char* AppTitle = "Corvanel";

// The working folder: $CORVANEL_SCRATCH when set, else "scratch" in the home folder.
// Created when missing; an empty path when it cannot be created.
std::filesystem::path ScratchFolder();

// The lock of one running copy per scratch folder, taken on ".corvanel.lock" there (the folder
// made first when missing).
files::FolderLock LockScratchFolder();

// Centres the given window (the one just shown) on its screen; no rounding, no clamping.
void CenterActiveForm(QWidget& window);

// Shows a window modelessly (loading it when needed), brings it to the front and centres it.
template <class W>
W& ShowAndCenter() {
    W& window = forms::Form<W>();
    forms::ShowForm(window);
    CenterActiveForm(window);
    return window;
}

// A tool window's Refresh: unloads the window and shows a freshly loaded one in its place, centred.
template <class W>
void RefreshForm(W& window) {
    window.close();
    ShowAndCenter<W>();
}

// The tools' file-open dialog, shown through the spreadsheet's global application object as the
// tools always called it (filter as description and pattern pairs joined by commas); it opens in
// the folder of the file `box` names, else in the last folder chosen. The chosen path, or "False".
std::string GetOpenFilename(const std::string& filter, const std::string& title, const QLineEdit& box);

// A name the user chose in a save dialog, with the file that lay there then: the dialog asked
// already whether to replace that file.
struct ChosenName {
    std::filesystem::path path;
    modFileStamp::FileStamp stamp;
};
ChosenName ChooseName(const std::string& path);

// Asks "The file <target> exists already. Do you want to replace it?", Yes or No, No the default
// (Enter and Escape answer No), before an output is written over a file that exists; true when
// there is none, when the save dialog asked for this very file (`chosen`), or when the user answers
// Yes.
bool ConfirmReplace(const std::filesystem::path& target, const std::optional<ChosenName>& chosen = std::nullopt);

}  // namespace modCommon
