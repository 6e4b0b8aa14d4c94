#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"

// A set's files as a disk, a copy or an editor can leave them: the shapes cut short, the index's
// header with one byte changed (the shapes still whole), the attribute table cut short.
namespace scenariotest {

enum class Damage { ShapesCut, IndexHeaderByte, TableCut };

struct DamageCase {
    const char* name;
    Damage damage;
    const char* file;  // the extension of the file damaged
};

inline constexpr DamageCase kDamages[] = {
    {".shp cut short", Damage::ShapesCut, ".shp"},
    {"a byte of the .shx header changed", Damage::IndexHeaderByte, ".shx"},
    {".dbf cut short", Damage::TableCut, ".dbf"},
};

// Damages the set at base (its path without extension).
inline void DamageSet(const std::filesystem::path& base, Damage damage) {
    const std::filesystem::path file = base.string() + (damage == Damage::ShapesCut         ? ".shp"
                                                        : damage == Damage::IndexHeaderByte ? ".shx"
                                                                                            : ".dbf");
    std::string bytes = testsupport::ReadFile(file);
    ASSERT_GT(bytes.size(), 100u) << file;
    if (damage == Damage::IndexHeaderByte)
        bytes[24] = '\x01';  // the high byte of the file's length in 16-bit words
    else
        bytes.resize(bytes.size() - 12);
    testsupport::WriteFile(file, bytes);
}

}  // namespace scenariotest
