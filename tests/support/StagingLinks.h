#pragma once
// Links planted at the names a step stages its files under, and what lies at their far ends, so a
// test can show that the step wrote nothing through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/files/StagingNames.h"

namespace stagingtest {

enum class Planted { LinkToFile, LinkToFolder, LinkToNothing, HardLink };
inline constexpr Planted kPlantings[] = {Planted::LinkToFile, Planted::LinkToFolder, Planted::LinkToNothing,
                                         Planted::HardLink};

inline const char* Describe(Planted planted) {
    switch (planted) {
        case Planted::LinkToFile: return "a link to a file";
        case Planted::LinkToFolder: return "a link to a folder";
        case Planted::LinkToNothing: return "a link to nothing";
        case Planted::HardLink: return "a hard link";
    }
    return "";
}

// Someone else's file and folder, in a folder of their own beside the test's.
class Outside {
public:
    Outside() { Reset(); }

    // Puts the file and the folder back as they were and removes what a step may have made.
    void Reset() {
        std::filesystem::remove_all(dir_.path() / "folder");
        std::filesystem::remove_all(Nothing());
        std::filesystem::create_directory(dir_.path() / "folder");
        testsupport::WriteFile(File(), kText);
    }

    // Leaves the planting at the name, in place of whatever was there.
    void Plant(Planted planted, const std::filesystem::path& at) const {
        std::filesystem::remove_all(at);
        switch (planted) {
            case Planted::LinkToFile: std::filesystem::create_symlink(File(), at); break;
            case Planted::LinkToFolder: std::filesystem::create_directory_symlink(dir_.path() / "folder", at); break;
            case Planted::LinkToNothing: std::filesystem::create_symlink(Nothing(), at); break;
            case Planted::HardLink: std::filesystem::create_hard_link(File(), at); break;
        }
    }

    // What a step changed outside its folder; empty when nothing.
    std::string Changed() const {
        std::string changed;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(File(), ec) || testsupport::ReadFile(File()) != kText)
            changed += "the linked file was written; ";
        if (!std::filesystem::is_empty(dir_.path() / "folder", ec)) changed += "a file was put in the linked folder; ";
        if (std::filesystem::exists(std::filesystem::symlink_status(Nothing(), ec)))
            changed += "the link's missing target was made; ";
        return changed;
    }

    std::filesystem::path File() const { return dir_.path() / "someone else's.txt"; }
    std::filesystem::path Nothing() const { return dir_.path() / "nothing"; }

private:
    static constexpr const char* kText = "someone else's file";
    testsupport::TempDir dir_;
};

// Fails the test when a staging name the list gives for the writer has no case in its table, so a
// name added to the list cannot go untested.
inline void ExpectEveryNameCovered(files::StagingWriter writer, const std::vector<files::Staging>& covered) {
    const std::set<files::Staging> cases(covered.begin(), covered.end());
    for (const files::StagingEntry& entry : files::StagingNames()) {
        if (entry.writer == writer) {
            EXPECT_TRUE(cases.count(entry.name)) << "no case plants a link at staging name " << int(entry.name);
        }
    }
}

}  // namespace stagingtest
