#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Value.h"

namespace db {

// A static record set: the rows of one query, read when it is opened. It starts on its first
// row (at the end when there is none). Fields are found by name without regard to letter case
// (the first field of that name) or by position from 0; names are those the query gives, as
// declared in the table for `SELECT *`, in column order.
class Recordset {
public:
    Recordset() = default;
    Recordset(std::vector<std::string> names, std::vector<std::vector<Value>> rows)
        : names_(std::move(names)), rows_(std::move(rows)) {}

    // Moving to the first row of an empty record set fails with kNoCurrentRecord.
    void MoveFirst();
    void MoveNext();
    bool IsEOF() const { return closed_ || position_ >= rows_.size(); }
    void Close();
    bool IsOpen() const { return !closed_; }

    int FieldCount() const { return static_cast<int>(names_.size()); }
    const std::string& FieldName(int index) const;
    const std::vector<std::string>& FieldNames() const { return names_; }
    long RecordCount() const { return static_cast<long>(rows_.size()); }
    // Position of the field of that name, or -1.
    int FindField(const std::string& name) const;

    // The current row's value; fails with kNoCurrentRecord at the end and kItemNotFound for an
    // unknown field.
    const Value& Field(const std::string& name) const;
    const Value& Field(int index) const;
    bool IsNull(const std::string& name) const { return Field(name).IsNull(); }

    // Typed reads of the current row; each fails on Null (see Value).
    std::string GetText(const std::string& name) const { return Field(name).AsText(name); }
    double GetDouble(const std::string& name) const { return Field(name).AsDouble(name); }
    int16_t GetInt16(const std::string& name) const { return Field(name).AsInt16(name); }
    int32_t GetInt32(const std::string& name) const { return Field(name).AsInt32(name); }
    bool GetBool(const std::string& name) const { return Field(name).AsBool(name); }
    std::chrono::year_month_day GetDate(const std::string& name) const { return Field(name).AsDate(name); }

private:
    const std::vector<Value>& CurrentRow() const;

    std::vector<std::string> names_;
    std::vector<std::vector<Value>> rows_;
    size_t position_ = 0;
    bool closed_ = false;
};

}  // namespace db
