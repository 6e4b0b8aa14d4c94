#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One dBASE table file (version byte 3), read and written one record at a time. Texts are UTF-8
// in memory and Windows-1252 on disk (a character it cannot hold is stored as "?"); a table made
// by MakeNew has a ".cpg" file beside it that says so ("1252"), for readers that take the code
// page byte (1) for the DOS code page.
//
// Writing: AddField per field, MakeNew, then per record AddNew(true), FieldValue(name, value)
// per field and Update; the destructor closes the file. Reading: OpenFile, FieldValue(name) on
// the current record and MoveNext until Eof(), then CloseFile.
class CDBaseRecordSet {
public:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Date = std::chrono::year_month_day;
    // A field's value: empty (std::monostate), Null, or a value of the field's type.
    using Value = std::variant<std::monostate, Null, bool, int32_t, double, std::string, Date>;
    // Today's local date and time, for the header date and the time stamp of SaveAsHTML.
    using Clock = std::function<std::chrono::local_seconds()>;

    CDBaseRecordSet();
    ~CDBaseRecordSet();
    CDBaseRecordSet(const CDBaseRecordSet&) = delete;
    CDBaseRecordSet& operator=(const CDBaseRecordSet&) = delete;

    // Replaces the clock of every instance; an empty function restores the system clock.
    static void SetClock(Clock clock);

    const std::string& FileName() const { return fileName_; }
    uint8_t Version() const { return version_; }
    uint8_t CodepageId() const { return codepage_; }
    // Sets the code page byte, written with the header by the next Update; false outside 0-255.
    bool CodepageId(int32_t codepageId);

    bool OpenFile(const std::string& fileName, bool failOnInvalidFileSize);
    bool CloseFile();
    int16_t FindField(std::string_view fieldName) const;
    bool MoveFirst(bool skipDeletedRecords);
    bool MoveTo(int32_t recordNumber);
    bool MoveNext(bool skipDeletedRecords);
    // The end flag (EOF is taken by a C macro). The move that reaches the end still returns
    // true, so callers test Eof() after moving, before using the record.
    bool Eof() const { return eof_; }
    int32_t EditMode() const { return editMode_; }
    int16_t RecordLength() const { return static_cast<int16_t>(recordLength_); }
    int32_t RecordCount() const { return recordCount_; }
    int16_t FieldCount() const;
    Date LastModified() const;
    std::string FieldValueAsString(std::string_view fieldName) const;
    Value FieldValue(std::string_view fieldName) const;
    // Puts the value into the current record. Nothing happens when the table cannot be updated
    // or no field matches; false (with LastError) when the value cannot be stored: a number
    // field takes numbers and numeric text, a logical field True, False and numbers, a date
    // field dates, a text field any value as text; Null or empty leaves the field blank ("?" for
    // a logical). A number whose whole-number digits do not fit its field is refused.
    bool FieldValue(std::string_view fieldName, const Value& value);
    int16_t FieldType(std::string_view fieldName) const;
    int16_t FieldLength(std::string_view fieldName) const;
    int16_t FieldDecimalCount(std::string_view fieldName) const;
    std::string FieldName(int16_t fieldIndex) const;
    bool Update();
    bool Updateable() const;
    bool MakeNew(const std::string& fileName);
    std::string DescribeRecordSet() const;
    std::string RecordAsString() const;
    bool AddField(std::string_view fieldName, int32_t fieldType, int16_t fieldLength, int16_t decimalPlaces);
    bool AddNew(bool clearExisting);
    bool SaveAsHTML(const std::string& fileName, bool skipDeletedRecords);

    // For a table written whole before anything reads it (a set under a temporary name):
    // appended records are gathered and written in blocks, the header with them, and AddNew
    // no longer looks for the file on disk. Reading, rewriting and CloseFile write what is
    // held first; CloseFile then returns false (with LastError) when that write fails.
    void HoldAppends(bool hold) { holdAppends_ = hold; }

    // One sentence naming the file and the fault of the last member that failed.
    const std::string& LastError() const { return lastError_; }

private:
    struct DbfFieldDescriptor {
        std::array<char, 11> name{};
        char type = 0;
        uint8_t length = 0;
        uint8_t decimals = 0;
        int offset = 0;  // in the record buffer
    };

    const DbfFieldDescriptor* Find(std::string_view name) const;
    Value ValueOf(const DbfFieldDescriptor& field) const;
    bool ReadRecord(bool skipDeleted);
    std::string GetFieldText(const DbfFieldDescriptor& field) const;
    std::string HeaderBytes() const;
    bool WriteAt(int64_t offset, const std::string& bytes);
    void SetToday();
    bool Fail(const std::string& message);
    bool WriteHeld();

    std::string fileName_;
    std::string dbfPath_;
    int fd_ = -1;
    bool hasFieldList_ = false;
    std::vector<DbfFieldDescriptor> fields_;
    uint8_t version_ = 3;
    uint8_t year_ = 0, month_ = 0, day_ = 0;
    int32_t recordCount_ = 0;
    uint16_t headerLength_ = 0;
    uint16_t recordLength_ = 0;
    uint8_t codepage_ = 1;
    std::string buffer_;
    bool eof_ = true;
    int32_t editMode_ = 0;
    bool writable_ = false;
    int64_t position_ = 0;         // file offset of the next record to read
    int64_t currentRecord_ = -1;   // file offset of the record in the buffer; -1 when none
    std::string lastError_;
    bool holdAppends_ = false;
    std::string held_;       // appended records not yet written
    int64_t heldAt_ = 0;     // file offset of the first of them
};
