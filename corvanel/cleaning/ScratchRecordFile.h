#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The comma-separated record files of a cleaning run: the raw Ag Leader export and the scratch
// files the phases hand on to each other. Reading follows the comma-delimited input rule (a
// record is the next 17 or 16 items, whatever the line breaks); writing uses the print form of
// numbers and CR LF line ends.
namespace ScratchRecordFile {

// Thrown inside the engine and turned into an outcome before it reaches a window.
struct Failure {
    std::string message;
};

enum class Layout { AgLeader, JohnDeere };

int FieldCount(Layout layout);
// Fields are numbered from 1 in file order.
bool IsNumberField(Layout layout, int field);
int ElevationField(Layout layout);

enum Field : int {
    Longitude = 1,
    Latitude = 2,
    Flow = 3,
    CycleTime = 5,
    Distance = 6,
    Swath = 7,
    Moisture = 8,
    HeadStatus = 9,
    CropName = 14,
};

// Lines of a text file, read in large blocks. A line is handed out without its CR LF or LF and
// stays valid until the next call.
class LineSource {
public:
    explicit LineSource(const std::filesystem::path& path);
    ~LineSource();
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;
    bool Next(std::string_view& line);
    long long lineNumber() const { return lineNumber_; }

private:
    bool Refill();
    std::FILE* file_ = nullptr;
    std::string name_;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    long long lineNumber_ = 0;
};

// One record: the items' texts (quotes taken off) and, when the record filled exactly one line,
// that line as it stood in the file.
class Record {
public:
    int size() const { return static_cast<int>(items_.size()); }
    std::string_view Text(int field) const { return split_ ? Item(field) : items_[field - 1]; }
    // The item as a number: blanks around it skipped, an empty item 0. Throws Failure otherwise.
    double Number(int field) const;
    bool isWholeLine() const { return wholeLine_; }
    std::string_view line() const { return line_; }
    long long number() const { return number_; }
    const std::string& fileName() const { return *fileName_; }
    // Every number field holds a number (throws Failure naming the first that does not).
    void CheckNumbers(Layout layout) const;
    std::vector<std::string> Copy() const;

private:
    friend class RecordReader;
    // An item of a record that filled its line, cut out of the line when asked for: a phase
    // reads a few of the items and copies the line as it stands.
    std::string_view Item(int field) const {
        const char* begin = line_.data() + (field == 1 ? 0 : commas_[field - 2] + 1);
        const char* end = line_.data() + (field == size() ? line_.size() : commas_[field - 1]);
        while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
        while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
        return std::string_view(begin, static_cast<size_t>(end - begin));
    }
    bool split_ = false;
    size_t commas_[32] = {};
    std::vector<std::string_view> items_;
    std::vector<std::string> owned_;
    std::string_view line_;
    bool wholeLine_ = false;
    long long number_ = 0;
    const std::string* fileName_ = nullptr;
};

class RecordReader {
public:
    // Throws Failure when the file cannot be opened.
    RecordReader(const std::filesystem::path& path, Layout layout);
    // The next record; false at the end of the file. Throws Failure when the file ends inside
    // a record.
    bool Next(Record& record);
    long long recordsRead() const { return records_; }

private:
    bool SplitWholeLine(Record& record, int count);
    bool NextItem(Record& record, int index);
    std::string name_;
    LineSource lines_;
    Layout layout_;
    std::string_view line_;
    size_t pos_ = 0;
    bool lineOpen_ = false;
    long long records_ = 0;
};

// Appends a number in the print form: a blank or "-", at most 15 significant digits, no 0
// before the point, one trailing blank.
void AppendPrintForm(std::string& out, double value);
// The same for an item read from a file, from its text where that gives the same digits
// (no conversion), else through its value. Throws Failure (naming the record) when the text
// is no number.
void AppendNumberItem(std::string& out, std::string_view text, const Record& record, int field);
// Appends a text item; one that would not read back whole is quoted, quotes doubled.
void AppendTextItem(std::string& out, std::string_view text);
// The whole record in the scratch form, without the line end.
void AppendFormatted(std::string& out, const Record& record, Layout layout);

// An output file written under a temporary name and given its final name by Commit; dropped
// unless committed, so a failed step leaves the earlier file as it was.
class OutputFile {
public:
    // Throws Failure when the file cannot be created.
    OutputFile(const std::filesystem::path& finalPath, const std::filesystem::path& tempPath = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    void Write(std::string_view text);
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\r\n");
    }
    // A record as read: its line when it filled one, else formatted.
    void WriteRecord(const Record& record, Layout layout);
    // Throws Failure when the data cannot be written or the file cannot take its name.
    void Commit();

private:
    void Flush();
    std::filesystem::path final_, temp_;
    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::string scratch_;
    int error_ = 0;  // the error number of the first write that failed
};

}  // namespace ScratchRecordFile
