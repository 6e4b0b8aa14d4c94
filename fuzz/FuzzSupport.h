#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

// What every fuzz target shares: a private scratch folder, the input written to a file there
// (the readers take paths, as the tools call them), and a quiet offscreen application.
namespace fuzz {

// Starts the offscreen application once; the readers' number and text helpers use Qt.
void Initialize();
// A folder of this process, emptied of everything but the given file's folder on each call.
const std::filesystem::path& Folder();
// Writes the input under the name given, inside Folder(), and returns its path.
std::filesystem::path WriteInput(std::string_view name, const uint8_t* data, size_t size);
// Removes every file of Folder() (subfolders too) so one input never sees another's output.
void Clear();

}  // namespace fuzz
