#include "platform/files/StagingNames.h"

#include <unistd.h>

#include <string>

namespace files {

std::span<const StagingEntry> StagingNames() {
    static constexpr StagingEntry kNames[] = {
        {Staging::Workbook, StagingWriter::Corvanel},     {Staging::GridAppending, StagingWriter::Corvanel},
        {Staging::TextFile, StagingWriter::Corvanel},     {Staging::Part, StagingWriter::Corvanel},
        {Staging::NewWorkingFile, StagingWriter::Corvanel},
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
    auto beside = [&target](const std::string& named) { return target.parent_path() / named; };
    switch (name) {
        case Staging::Workbook: return beside("." + file + "." + std::to_string(::getpid()) + ".tmp");
        case Staging::GridAppending: return beside("." + file + ".appending");
        case Staging::TextFile: return beside(file + ".tmp");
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
        case Staging::Journal: return beside(target.stem().string() + ".placing");
        case Staging::IntersectionSet: return beside(file + "Tmp");
        case Staging::PrintFile: return beside(target.stem().string() + "~new.pdf");
    }
    return target;
}

}  // namespace files
