#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

// Files as a disk, a copy or an editor can leave them: a set's shapes cut short or gone beside its
// table, its index's header with one byte changed (the shapes still whole) or the index gone, its
// attribute table cut short, or two of these at once; a workspace file saved as UTF-16, or bytes of another kind in its place.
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

enum class Damage { ShapesCut, ShapesGone, IndexHeaderByte, IndexGone, TableCut, IndexHeaderByteAndTableCut };

struct DamageCase {
    const char* name;
    Damage damage;
    std::vector<std::string> files;  // the extensions of the files damaged, each named
};

inline const DamageCase kDamages[] = {
    {".shp cut short", Damage::ShapesCut, {".shp"}},
    {".shp gone", Damage::ShapesGone, {".shp"}},
    {"a byte of the .shx header changed", Damage::IndexHeaderByte, {".shx"}},
    {".shx gone", Damage::IndexGone, {".shx"}},
    {".dbf cut short", Damage::TableCut, {".dbf"}},
    {"a byte of the .shx header changed and the .dbf cut short", Damage::IndexHeaderByteAndTableCut, {".shx", ".dbf"}},
};

// Damages the set at base (its path without extension).
inline void DamageSet(const std::filesystem::path& base, Damage damage) {
    auto file = [&](const char* extension) { return std::filesystem::path(base.string() + extension); };
    auto rewrite = [](const std::filesystem::path& path, const std::function<void(std::string&)>& change) {
        std::string bytes = testsupport::ReadFile(path);
        ASSERT_GT(bytes.size(), 100u) << path;
        change(bytes);
        testsupport::WriteFile(path, bytes);
    };
    auto cut = [](std::string& bytes) { bytes.resize(bytes.size() - 12); };
    // The low byte of the header's shape type, 5 for polygons: the shapes stay whole.
    auto typeByte = [](std::string& bytes) { bytes[32] = '\xFA'; };
    switch (damage) {
        case Damage::ShapesCut: return rewrite(file(".shp"), cut);
        case Damage::ShapesGone: ASSERT_TRUE(std::filesystem::remove(file(".shp"))); return;
        case Damage::IndexHeaderByte: return rewrite(file(".shx"), typeByte);
        case Damage::IndexGone: ASSERT_TRUE(std::filesystem::remove(file(".shx"))); return;
        case Damage::TableCut: return rewrite(file(".dbf"), cut);
        case Damage::IndexHeaderByteAndTableCut:
            rewrite(file(".shx"), typeByte);
            return rewrite(file(".dbf"), cut);
    }
}

}  // namespace scenariotest
