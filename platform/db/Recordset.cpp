/*
 * Walks a cursor over rows already held in memory and hands out references to their values. The
 * position runs from 0 to the row count, and that last value is the end state. A read by name
 * becomes an index, then passes through CurrentRow, which checks that there is a row to read.
 */
#include "platform/db/Recordset.h"

#include <strings.h>

namespace db {
namespace {
const char* kNoCurrentRecordText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    "record.";
}

void Recordset::MoveFirst() {
    if (closed_ || rows_.empty()) throw Error(kNoCurrentRecord, kNoCurrentRecordText);
    position_ = 0;
}

void Recordset::MoveNext() {
    if (IsEOF()) throw Error(kNoCurrentRecord, kNoCurrentRecordText);
    // Stepping off the last row is allowed: with two rows the position goes 0, 1, 2, and only a
    // third call throws.
    ++position_;
}

void Recordset::Close() {
    closed_ = true;
    // References handed out by Field dangle from here on; the field names stay readable.
    rows_.clear();
}

const std::string& Recordset::FieldName(int index) const {
    if (index < 0 || index >= FieldCount())
        throw Error(kItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return names_[static_cast<size_t>(index)];
}

int Recordset::FindField(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (strcasecmp(names_[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

const std::vector<Value>& Recordset::CurrentRow() const {
    if (IsEOF()) throw Error(kNoCurrentRecord, kNoCurrentRecordText);
    return rows_[position_];
}

const Value& Recordset::Field(const std::string& name) const {
    // The name is resolved before the row, so an unknown name at the end reports kItemNotFound.
    int index = FindField(name);
    if (index < 0)
        throw Error(kItemNotFound, "Item " + name +
                                       " cannot be found in the collection corresponding to the requested name or "
                                       "ordinal.");
    return CurrentRow()[static_cast<size_t>(index)];
}

const Value& Recordset::Field(int index) const {
    // Called only for its range check, which throws before the index is used.
    FieldName(index);
    return CurrentRow()[static_cast<size_t>(index)];
}

}  // namespace db
