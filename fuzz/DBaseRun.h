#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "tessaryn/gis/CDBaseRecordSet.h"

namespace fuzz {

// Opens the table base.dbf (its size checked against its header first, then without that
// check), reads every field of every record through each reading member, walks it again by
// record number, describes it and saves it as an HTML page beside it.
inline void RunDBaseTable(const std::filesystem::path& base) {
    CDBaseRecordSet table;
    if (!table.OpenFile(base.string(), true) && !table.OpenFile(base.string(), false)) return;
    (void)table.Version();
    (void)table.CodepageId();
    (void)table.LastModified();
    (void)table.RecordLength();
    const int fields = table.FieldCount();
    for (bool skipDeleted : {false, true}) {
        int read = 0;
        for (table.MoveFirst(skipDeleted); !table.Eof() && read < 4096; table.MoveNext(skipDeleted), ++read) {
            (void)table.RecordAsString();
            for (int f = 0; f < fields; ++f) {
                const std::string name = table.FieldName(static_cast<int16_t>(f));
                (void)table.FindField(name);
                (void)table.FieldType(name);
                (void)table.FieldLength(name);
                (void)table.FieldDecimalCount(name);
                (void)table.FieldValueAsString(name);
                (void)table.FieldValue(name);
            }
        }
    }
    const int64_t count = table.RecordCount();
    for (int64_t r : {int64_t(0), int64_t(1), count / 2, count - 1, count, count + 1})
        if (r >= INT32_MIN && r <= INT32_MAX && table.MoveTo(static_cast<int32_t>(r)) && !table.Eof())
            (void)table.RecordAsString();
    (void)table.DescribeRecordSet();
    std::filesystem::path page = base;
    page += ".html";
    table.SaveAsHTML(page.string(), true);
    table.CloseFile();
}

}  // namespace fuzz
