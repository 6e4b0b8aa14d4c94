#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

// What every fuzz target shares: a private scratch folder, the input written to a file there
// (the readers take paths, as the tools call them), and, for the picture targets, a quiet
// offscreen application.
namespace fuzz {

// Makes the scratch folder and silences Qt's messages. With `pictures` it also starts the
// offscreen application that decoding and painting pictures need; the file readers need none, and
// a process without it is smaller, which keeps the fork of the legacy workbook reader cheap.
void Initialize(bool pictures = false);
// For Tessaryn's targets, after Initialize: Folder() becomes the program folder (TESSARYN_HOME)
// and every message box is answered with its first button, unseen.
void InitializeTessaryn();
// A folder of this process, emptied of everything but the given file's folder on each call.
const std::filesystem::path& Folder();
// Writes the input under the name given, inside Folder(), and returns its path.
std::filesystem::path WriteInput(std::string_view name, const uint8_t* data, size_t size);
// Removes every file of Folder() (subfolders too) so one input never sees another's output.
void Clear();
// Aborts, naming the file, when it no longer holds the input: a reader never changes its input.
void RequireUnchanged(const std::filesystem::path& path, const uint8_t* data, size_t size);

}  // namespace fuzz
