#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"

// Files as a disk, a copy or an editor can leave them: a set's shapes cut short or gone beside its
// table, its index's header with one byte changed (the shapes still whole), its attribute table
// cut short; a workspace file saved as UTF-16, or bytes of another kind in its place.
namespace scenariotest {

// The text as an editor saves it in UTF-16: a byte order mark, CR LF line ends.
inline std::string AsUtf16(const std::string& text) {
    std::string utf16 = "\xFF\xFE";
    for (char c : text) {
        if (c == '\n') utf16 += std::string("\r\0", 2);
        utf16 += c;
        utf16 += '\0';
    }
    return utf16;
}

// 2048 bytes of every value, no text.
inline std::string OtherBytes() {
    std::string bytes;
    for (int i = 0; i < 2048; ++i) bytes += static_cast<char>((i * 73 + 41) % 256);
    return bytes;
}

enum class Damage { ShapesCut, ShapesGone, IndexHeaderByte, TableCut };

struct DamageCase {
    const char* name;
    Damage damage;
    const char* file;  // the extension of the file damaged
};

inline constexpr DamageCase kDamages[] = {
    {".shp cut short", Damage::ShapesCut, ".shp"},
    {".shp gone", Damage::ShapesGone, ".shp"},
    {"a byte of the .shx header changed", Damage::IndexHeaderByte, ".shx"},
    {".dbf cut short", Damage::TableCut, ".dbf"},
};

// Damages the set at base (its path without extension).
inline void DamageSet(const std::filesystem::path& base, Damage damage) {
    const std::filesystem::path file = base.string() + (damage == Damage::IndexHeaderByte ? ".shx"
                                                        : damage == Damage::TableCut      ? ".dbf"
                                                                                          : ".shp");
    if (damage == Damage::ShapesGone) {
        ASSERT_TRUE(std::filesystem::remove(file)) << file;
        return;
    }
    std::string bytes = testsupport::ReadFile(file);
    ASSERT_GT(bytes.size(), 100u) << file;
    if (damage == Damage::IndexHeaderByte)
        bytes[24] = '\x01';  // the high byte of the file's length in 16-bit words
    else
        bytes.resize(bytes.size() - 12);
    testsupport::WriteFile(file, bytes);
}

}  // namespace scenariotest
