#pragma once
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace forms {

// Shows a window modally and returns when it is hidden or closed. The result is the value the
// window set with SetModalResult (0 when it set none). A test's handler receives the window in
// place of a person: it may fill and click its controls, and returns the result.
int ShowModal(QWidget& window);
void SetModalResult(QWidget& window, int result);
void SetModalHandler(std::function<int(QWidget&)> handler);

struct FileDialogCall {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;
    std::string filter;            // Qt form: "Text Files (*.txt);;All Files (*)"
    std::string proposedName;      // save dialogs: the proposed file name or path
    std::string defaultExtension;  // save dialogs: added when the user types none, without the dot
    std::string directory;         // the folder the dialog opens in (empty: the working folder)
};

using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogCall&)>;

// Return the chosen path, or nothing when the user cancels. As the old common dialog, a dialog
// opens in the given folder (callers give the folder of the file already in their box), else in
// the folder of the last file chosen in this run, else in the working folder.
std::optional<std::string> GetOpenFileName(const std::string& title, const std::string& filter,
                                           const std::string& directory = {});
std::optional<std::string> GetSaveFileName(const std::string& title, const std::string& filter,
                                           const std::string& proposedName,
                                           const std::string& defaultExtension = {},
                                           const std::string& directory = {});
void SetFileDialogHandler(FileDialogHandler handler);

// The folder of the last file chosen in a dialog of this run; tests set it to start clean.
std::string LastDialogFolder();
void SetLastDialogFolder(const std::string& folder);

}  // namespace forms
