#pragma once
#include <QLocale>
#include <filesystem>
#include <string>
#include <vector>

// Text dumps of what a run leaves behind (database tables, files), compared with a record kept
// under tests/data/tessaryn/record. With TESSARYN_RECORD_UPDATE=1 in the environment the
// comparison writes the record instead.
namespace record {

// Texts the program writes in the user's form (the legends' class labels) are written in Qt's C
// locale for the life of the object, so that the record does not depend on the locale the tests
// run under.
class CLocaleTexts {
public:
    CLocaleTexts() { QLocale::setDefault(QLocale::c()); }
    ~CLocaleTexts() { QLocale::setDefault(old_); }
    CLocaleTexts(const CLocaleTexts&) = delete;
    CLocaleTexts& operator=(const CLocaleTexts&) = delete;

private:
    QLocale old_;
};

// Every table of the SQLite database, in name order: its columns with their declared types, then
// its rows in rowid order, one line each. Integers in decimal, reals in their shortest form that
// reads back to the same double (always with a "." or an exponent), texts quoted with ' and
// control characters escaped, blobs as x'..', Null as NULL. The digests of the record of the
// placed set files (modScenario::PlacedFilesTable) follow each .dbf's date: shown as zeros.
std::string DumpTables(const std::filesystem::path& database);

// The bytes as lines of 16: offset, hex bytes and the printable characters.
std::string HexDump(const std::string& bytes);

// The file under a heading with its name (or `shownAs`) and size, as text when it is printable
// text (the workspace file), else as a hex dump. The date of last update in an attribute table's
// header (bytes 1 to 3 of a .dbf) differs from day to day: a valid date there is shown as zeros,
// and so are the digests of the workspace file's set stamps, which cover that date.
std::string DumpFile(const std::filesystem::path& file, const std::string& shownAs = {});

// The files of the folder with the names given, in name order.
std::string DumpFiles(const std::filesystem::path& folder, std::vector<std::string> names);

// The file names of the folder, in name order.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

// The record file of the name in the record folder.
std::filesystem::path RecordFile(const std::string& name);

// Compares the dump with the record of the name line by line; a difference fails the calling
// test with the section (table or file) and the first line that differ. With
// TESSARYN_RECORD_UPDATE=1 the record is written instead.
void ExpectMatchesRecord(const std::string& name, const std::string& dump);

// The first difference between a record and a dump, "" when they are equal: the section
// heading above it, the line number and both lines.
std::string FirstDifference(const std::string& recorded, const std::string& dump);

}  // namespace record
