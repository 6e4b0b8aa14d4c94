/*
 * Builds the names that files are written under beside their targets, and reads the Output ones
 * back into the target's name and the writing process's number. Nothing here touches the disk:
 * names are made and taken apart as text alone. StagingName and OutputStagingOf must agree on the
 * Output form, since the sweeps in SaveFiles.cpp decide from what is read back which leftovers to
 * unlink.
 */
#include "platform/files/StagingNames.h"

#include <unistd.h>

#include <string>

namespace files {
namespace {

// What an Output staging name holds between the file's name and the writing process's number.
constexpr const char* kOutputMark = ".corvanel-";

}  // namespace

std::span<const StagingEntry> StagingNames() {
    // Static, so the span handed out stays valid after the return. NewSet and Journal stand here
    // once for each of their two writers, so a name alone does not pick out one entry.
    static constexpr StagingEntry kNames[] = {
        {Staging::Output, StagingWriter::Corvanel},       {Staging::GridAppending, StagingWriter::Corvanel},
        {Staging::NewWorkingFile, StagingWriter::Corvanel}, {Staging::Journal, StagingWriter::Corvanel},
        {Staging::NewSet, StagingWriter::Corvanel},
        {Staging::Part, StagingWriter::Tessaryn},         {Staging::DatabaseCopy, StagingWriter::Tessaryn},
        {Staging::Settings, StagingWriter::Tessaryn},     {Staging::KeptCopy, StagingWriter::Tessaryn},
        {Staging::KeptCopyStaging, StagingWriter::Tessaryn}, {Staging::NewSet, StagingWriter::Tessaryn},
        {Staging::RunDatabase, StagingWriter::Tessaryn},  {Staging::RunSet, StagingWriter::Tessaryn},
        {Staging::Journal, StagingWriter::Tessaryn},
        {Staging::DatabaseJournal, StagingWriter::Tessaryn}, {Staging::IntersectionSet, StagingWriter::Tessaryn},
        {Staging::PrintFile, StagingWriter::TessarynResultsWindow},
    };
    return kNames;
}

std::filesystem::path StagingName(Staging name, const std::filesystem::path& target) {
    const std::string file = target.filename().string();
    // Staying in the target's folder keeps the later rename within one file system, where it can
    // replace the target in one step.
    auto beside = [&target](const std::string& named) { return target.parent_path() / named; };
    switch (name) {
        case Staging::Output: return beside("." + file + kOutputMark + std::to_string(::getpid()));
        case Staging::GridAppending: return beside("." + file + ".appending");
        case Staging::Part: return beside(file + ".part");
        case Staging::NewWorkingFile: return beside(target.stem().string() + "New" + target.extension().string());
        case Staging::DatabaseCopy: return beside(file + ".copying");
        case Staging::DatabaseJournal: return beside(file + "-journal");
        case Staging::Settings: return beside(file + ".~" + std::to_string(::getpid()));
        case Staging::KeptCopy: return beside(file + ".bak");
        case Staging::KeptCopyStaging: return beside(file + ".bak~new");
        case Staging::NewSet: return beside(file + "~new");
        case Staging::RunDatabase:
            return beside(target.stem().string() + "Run" + target.extension().string());
        case Staging::RunSet: return beside("Run" + file);
        // Built from the stem, so the files of a set share one journal: "set.shp" and "set.dbf"
        // both give "set.placing".
        case Staging::Journal: return beside(target.stem().string() + ".placing");
        case Staging::IntersectionSet: return beside(file + "Tmp");
        case Staging::PrintFile: return beside(target.stem().string() + "~new.pdf");
    }
    return target;
}

std::optional<std::pair<std::string, long>> OutputStagingOf(const std::string& found) {
    const std::string mark = kOutputMark;
    // The last mark counts, as the target's own name may hold one: ".a.corvanel-1.corvanel-77" is
    // "a.corvanel-1" staged by 77.
    const size_t at = found.rfind(mark);
    if (found.size() < 2 || found[0] != '.' || at == std::string::npos || at < 2) return std::nullopt;
    const std::string digits = found.substr(at + mark.size());
    // Only the very number a process has: digits, no sign, no leading zero, within a pid's range.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // For ".map.tif.corvanel-4321" the mark is at 8, giving "map.tif" and 4321. Nine digits at
    // most keep stol from overflowing.
    return std::pair{found.substr(1, at - 1), std::stol(digits)};
}

std::optional<long> OutputStagingProcess(const std::filesystem::path& target, const std::string& found) {
    const auto staged = OutputStagingOf(found);
    // The whole name must match, so a sweep for "map.tif" leaves the staging file of "map.tif.aux"
    // alone. Folders are not compared: the caller looks in the target's own.
    if (!staged || staged->first != target.filename().string()) return std::nullopt;
    return staged->second;
}

}  // namespace files
