/*
 * Finds the folder the program works from and derives its other places from it. ProgramFolder is
 * worked out anew at each call, so the data, Shape and lock paths follow the environment and the
 * Qt application object as they stand at that moment.
 */
#include "tessaryn/workspace/modProgramFolder.h"

#include <QCoreApplication>
#include <cstdlib>

namespace modProgramFolder {

std::filesystem::path ProgramFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* named = std::getenv("TESSARYN_HOME"); named && *named) return named;
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

std::string ExecutableName() {
    if (QCoreApplication::instance())
        return std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).filename().string();
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
}

std::filesystem::path DataFolder() { return ProgramFolder() / "data"; }

std::filesystem::path ShapeFolderPath() { return ProgramFolder() / "Shape"; }

std::filesystem::path ShapeFolder() {
    const std::filesystem::path folder = ShapeFolderPath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder itself is tested, since create_directories also returns false for one that was
    // already there.
    if (!std::filesystem::is_directory(folder, ec)) return {};
    return folder;
}

std::string ShownPaths(std::string text) {
    std::string folder = ProgramFolder().string();
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    // The closing slash keeps a sibling out: with "/opt/a/", the path "/opt/ab/x" stays whole.
    folder += '/';
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) text.erase(at, folder.size());
    return text;
}

files::FolderLock LockProgramFolder() { return files::FolderLock(ProgramFolder(), ".tessaryn.lock"); }

}  // namespace modProgramFolder
