#pragma once
#include <filesystem>
#include <string>

#include "platform/files/FolderLock.h"

// Where Tessaryn keeps its files: Shape (the layer shapefiles and the workspace file), data and
// the rich-text files lie in the program folder.
namespace modProgramFolder {

// $TESSARYN_HOME when set, else the folder of the executable.
std::filesystem::path ProgramFolder();

// The file name of the running executable ("tessaryn"), which names the workspace file.
std::string ExecutableName();

// "data" under the program folder: the shipped databases and their working copies.
std::filesystem::path DataFolder();

// "Shape" under the program folder, whether or not it is there.
std::filesystem::path ShapeFolderPath();

// The same folder, created when missing; an empty path when it cannot be.
std::filesystem::path ShapeFolder();

// A text of a box with every path of a file in the program folder written from that folder
// ("Shape/Weed_0_1~new.dbf"); a path elsewhere stays whole.
std::string ShownPaths(std::string text);

// The lock of one running copy per program folder, taken on ".tessaryn.lock" there: beside Shape
// and data, so no sweep of the start-up and no Delete Data meets it.
files::FolderLock LockProgramFolder();

}  // namespace modProgramFolder
