#pragma once
#include <filesystem>

// Where Tessaryn keeps its files: Shape (the layer shapefiles and the workspace file), data and
// the rich-text files lie in the program folder.
namespace modProgramFolder {

// $TESSARYN_HOME when set, else the folder of the executable.
std::filesystem::path ProgramFolder();

// "data" under the program folder: the shipped databases and their working copies.
std::filesystem::path DataFolder();

// "Shape" under the program folder, created when missing; an empty path when it cannot be.
std::filesystem::path ShapeFolder();

}  // namespace modProgramFolder
