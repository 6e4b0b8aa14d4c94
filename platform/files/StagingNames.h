#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

// The names both programs write a file under before it takes its place, each made from the file
// it is to become. Every writer takes its name from here, and each program's test of links
// planted at these names walks this list, so a name added here without a case fails that test.
namespace files {

enum class Staging {
    Output,            // ".<name>.corvanel-<pid>": any file Corvanel writes (a workbook, delimited text
                       // or dBASE file the sheet saves, a record, report, point or pixel data file)
    GridAppending,     // ".<name>.appending": the grid file with the columns of one more input
    Part,              // "<name>.part": a shapefile's .shp and .shx, a copy kept aside
    NewWorkingFile,    // "<stem>New<extension>": the records that pass a phase of the cleaning
    DatabaseCopy,      // "<name>.copying": a database copied over another
    DatabaseJournal,   // "<name>-journal": the database engine's journal of a transaction
    Settings,          // "<name>.~<pid>": a settings or workspace file
    KeptCopy,          // "<name>.bak": the workspace file as it was before a write
    KeptCopyStaging,   // "<name>.bak~new": that copy while it is made
    NewSet,            // "<base>~new": a shapefile set (its .shp, .shx, .dbf and .cpg) while it is written
    RunDatabase,       // "<stem>Run<extension>": the database a run writes before it becomes the last results
    RunSet,            // "Run<base>": a set a run writes before it becomes the working set
    Journal,           // "<stem>.placing": the journal of files put in place together (a set's, a run's,
                       // a Corvanel step's pair of outputs)
    IntersectionSet,   // "<base>Tmp": the grid cells under the field, before they become the grid's set
    PrintFile,         // "<stem>~new.pdf": a PDF file while it is printed
};

// Which test walks the name: the engine steps of each program, or Tessaryn's results window.
enum class StagingWriter { Corvanel, Tessaryn, TessarynResultsWindow };

struct StagingEntry {
    Staging name;
    StagingWriter writer;
};

// Every staging name, with the program whose steps write it.
std::span<const StagingEntry> StagingNames();

std::filesystem::path StagingName(Staging name, const std::filesystem::path& target);

// The process that wrote a file found under the name `found` in the target's folder, where that
// name is exactly the Output staging name of `target` for some process; nothing otherwise.
std::optional<long> OutputStagingProcess(const std::filesystem::path& target, const std::string& found);
// The file an Output staging name `found` is staged for, named in the same folder, with the
// process that wrote it; nothing when the name is none.
std::optional<std::pair<std::string, long>> OutputStagingOf(const std::string& found);

}  // namespace files
