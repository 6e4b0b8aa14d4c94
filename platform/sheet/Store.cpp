/*
 * Keeps the cells of a sheet column by column and answers reads, writes and shifts on them. Put
 * types a value, then Store writes it as a kind and a double, with texts going through TextId to
 * an index; Get turns the pair back into a Variant. A formula's result lies in the same columns,
 * and Get evaluates the formula first when its stamp differs from the sheet's generation, which
 * Touch raises. Insertions and deletions shift cells and styles first, then MoveFormulas re-keys
 * the formulas. Rows and columns count from 1, vector indexes from 0.
 */
#include "platform/sheet/Store.h"

#include <algorithm>
#include <set>

#include "platform/sheet/Formula.h"

namespace sheet::detail {

namespace {

// Id 0 exists from the first call on, so StyleOf has a style to fall back on.
std::vector<Style>& Styles() {
    static std::vector<Style> styles{Style{}};
    return styles;
}

// Past the end there is nothing to shift: rows beyond the vector already count as blank. New
// elements are T{}, which is Kind::Empty, 0.0 or "no style" for the three vectors of a column. at0
// must not be negative.
template <class T>
void InsertAt(std::vector<T>& v, int32_t at0, int32_t count) {
    if (at0 < int32_t(v.size())) v.insert(v.begin() + at0, size_t(count), T{});
}

template <class T>
void EraseAt(std::vector<T>& v, int32_t at0, int32_t count) {
    if (at0 >= int32_t(v.size())) return;
    // The sum is taken in 64 bits so a huge count cannot overflow, then cut to the size: with 5
    // elements, at0 3 and count 10, indexes 3 and 4 go.
    const auto end = std::min<int64_t>(int64_t(at0) + count, int64_t(v.size()));
    v.erase(v.begin() + at0, v.begin() + end);
}

// Drops blank cells at the end so that used() is the last filled row. Kind and value must keep one
// length, as used() looks at kind alone; style has a length of its own and stays.
void Trim(Column& c) {
    size_t n = c.kind.size();
    while (n > 0 && c.kind[n - 1] == Kind::Empty) --n;
    c.kind.resize(n);
    c.value.resize(n);
}

}  // namespace

uint16_t InternStyle(const Style& style) {
    auto& styles = Styles();
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == style) return uint16_t(i);
    // Callers store id + 1 in 16 bits. The highest id handed out is 0xFFFD, so the sum still fits;
    // once the table is full, new styles become the default one.
    if (styles.size() >= 0xFFFE) return 0;
    styles.push_back(style);
    return uint16_t(styles.size() - 1);
}

// The reference points into the table, so it holds only until InternStyle adds a style.
const Style& StyleOf(uint16_t id) {
    const auto& styles = Styles();
    return id < styles.size() ? styles[id] : styles[0];
}

// Grows the sheet up to the column, so col must be at least 1 and checked beforehand. Growth may
// move the columns and end references taken earlier.
Column& SheetData::Col(int32_t col) {
    if (col > int32_t(columns.size())) columns.resize(size_t(col));
    return columns[size_t(col - 1)];
}

uint32_t SheetData::TextId(const std::string& text) {
    auto it = textIndex.find(text);
    if (it != textIndex.end()) return it->second;
    // The index is the position in texts. Cells hold it as a number, so entries must not be
    // removed or reordered while a cell refers to them.
    const auto id = uint32_t(texts.size());
    texts.push_back(text);
    textIndex.emplace(text, id);
    return id;
}

// Reads the stored kind without evaluating, so a formula cell shows the kind of its last stored
// result.
Kind SheetData::KindAt(int32_t row, int32_t col) const {
    const Column* c = ColIf(col);
    if (!c || row < 1 || row > c->used()) return Kind::Empty;
    return c->kind[size_t(row - 1)];
}

Variant SheetData::Get(int32_t row, int32_t col) {
    if (!formulas.empty()) {
        auto it = formulas.find(Key(row, col));
        // The evaluating flag ends circular references: a formula reached again during its own
        // evaluation yields the value stored so far.
        if (it != formulas.end() && it->second->evaluatedAt != generation && !it->second->evaluating) {
            // This second owner keeps the formula alive should its map entry go during evaluation.
            auto keep = it->second;
            Evaluate(*this, *keep);
        }
    }
    // Looked up only now, because a store during evaluation can grow the columns and move them.
    const Column* c = ColIf(col);
    if (!c || row < 1 || row > c->used()) return {};
    const double v = c->value[size_t(row - 1)];
    switch (c->kind[size_t(row - 1)]) {
    case Kind::Empty: return {};
    case Kind::Number: return v;
    case Kind::Text: return texts[size_t(v)];
    case Kind::Error: return CellError(int(v));
    }
    return {};
}

void SheetData::Store(int32_t row, int32_t col, const Variant& value) {
    if (row < 1 || col < 1 || row > kMaxRows || col > kMaxColumns) return;
    if (value.IsEmpty()) {
        const Column* existing = ColIf(col);
        // Blanking a cell beyond the used rows changes nothing, and must not grow the column.
        if (!existing || row > existing->used()) return;
    }
    Column& c = Col(col);
    if (row > c.used()) {
        c.kind.resize(size_t(row), Kind::Empty);
        c.value.resize(size_t(row), 0.0);
    }
    const size_t i = size_t(row - 1);
    switch (value.type()) {
    case Variant::Type::Empty: c.kind[i] = Kind::Empty; c.value[i] = 0; break;
    case Variant::Type::Number: c.kind[i] = Kind::Number; c.value[i] = value.Number(); break;
    case Variant::Type::Text: c.kind[i] = Kind::Text; c.value[i] = double(TextId(value.Text())); break;
    case Variant::Type::Error: c.kind[i] = Kind::Error; c.value[i] = double(int(value.Error())); break;
    }
    // Only blanking the last used row can leave blanks at the end. With values in rows 1 and 5,
    // clearing row 5 brings used() down to 1.
    if (value.IsEmpty() && row == c.used()) Trim(c);
}

void SheetData::Put(int32_t row, int32_t col, const Variant& value) {
    // The formula goes first; otherwise the next Get could evaluate it and overwrite the value put
    // here.
    if (!formulas.empty()) formulas.erase(Key(row, col));
    Variant typed = value;
    if (value.IsText()) {
        double number = 0;
        if (value.Text().empty()) typed = Variant();
        else if (ParseCellNumber(value.Text(), number)) typed = number;
    }
    Store(row, col, typed);
    if (value.IsDate() && StyleOf(StyleAt(row, col)).numberFormat == "General") {
        // Starts from the resolved style, so bold or font inherited from row, column or sheet
        // survives when the cell gets a style of its own.
        Style s = StyleOf(StyleAt(row, col));
        s.numberFormat = "m/d/yyyy h:mm";
        SetOwnStyle(row, col, uint16_t(InternStyle(s) + 1));
    }
    Touch();
}

void SheetData::ClearCell(int32_t row, int32_t col) {
    if (!formulas.empty()) formulas.erase(Key(row, col));
    Store(row, col, Variant());
}

int32_t SheetData::LastRowOf(int32_t col) const {
    const Column* c = ColIf(col);
    return c ? c->used() : 0;
}

// Counts values only: a cell that merely has a style does not extend the sheet.
int32_t SheetData::LastRow() const {
    int32_t last = 0;
    for (const auto& c : columns) last = std::max(last, c.used());
    return last;
}

int32_t SheetData::LastColumn() const {
    for (int32_t i = int32_t(columns.size()); i >= 1; --i)
        if (columns[size_t(i - 1)].used() > 0) return i;
    return 0;
}

uint16_t SheetData::OwnStyle(int32_t row, int32_t col) const {
    const Column* c = ColIf(col);
    if (!c || row < 1 || row > int32_t(c->style.size())) return 0;
    return c->style[size_t(row - 1)];
}

void SheetData::SetOwnStyle(int32_t row, int32_t col, uint16_t idPlusOne) {
    if (row < 1 || col < 1 || row > kMaxRows || col > kMaxColumns) return;
    if (idPlusOne == 0) {
        const Column* existing = ColIf(col);
        if (!existing || row > int32_t(existing->style.size())) return;
    }
    Column& c = Col(col);
    if (row > int32_t(c.style.size())) c.style.resize(size_t(row), 0);
    c.style[size_t(row - 1)] = idPlusOne;
}

// The first level with an entry wins: cell, row, column, sheet. Entries hold id + 1, so a cell
// entry of 1 means the default style and hides the row's, while 0 passes on to the next level.
uint16_t SheetData::StyleAt(int32_t row, int32_t col) const {
    if (const uint16_t own = OwnStyle(row, col)) return uint16_t(own - 1);
    if (!rowStyle.empty()) {
        auto it = rowStyle.find(row);
        if (it != rowStyle.end() && it->second) return uint16_t(it->second - 1);
    }
    if (col >= 1 && col <= int32_t(columnStyle.size()) && columnStyle[size_t(col - 1)])
        return uint16_t(columnStyle[size_t(col - 1)] - 1);
    return sheetStyle;
}

double SheetData::WidthOf(int32_t col) const {
    if (col >= 1 && col <= int32_t(columnWidth.size()) && columnWidth[size_t(col - 1)] > 0)
        return columnWidth[size_t(col - 1)];
    return 8.43;
}

// The callback changes a formula's top left cell in place and returns false to drop it. A formula
// over 2 by 2 cells sits under four keys, so `seen` makes sure it is shifted once, not four times;
// the map is then rebuilt with a key for each covered cell.
void SheetData::MoveFormulas(const std::function<bool(int32_t&, int32_t&)>& move) {
    if (formulas.empty()) return;
    std::set<Formula*> seen;
    std::vector<std::shared_ptr<Formula>> kept;
    for (auto& [key, f] : formulas) {
        if (!seen.insert(f.get()).second) continue;
        if (move(f->row, f->col)) kept.push_back(f);
    }
    formulas.clear();
    for (auto& f : kept)
        for (int32_t r = 0; r < f->rows; ++r)
            for (int32_t c = 0; c < f->cols; ++c) formulas[Key(f->row + r, f->col + c)] = f;
}

void SheetData::InsertRows(int32_t at, int32_t count) {
    for (auto& c : columns) {
        InsertAt(c.kind, at - 1, count);
        InsertAt(c.value, at - 1, count);
        InsertAt(c.style, at - 1, count);
        // Rows pushed past the sheet's end are lost, and the new last row may be blank, hence the
        // Trim.
        if (c.used() > kMaxRows) { c.kind.resize(kMaxRows); c.value.resize(kMaxRows); Trim(c); }
        if (int32_t(c.style.size()) > kMaxRows) c.style.resize(kMaxRows);
    }
    std::map<int32_t, uint16_t> moved;
    for (auto [r, s] : rowStyle)
        if (r < at) moved[r] = s;
        else if (int64_t(r) + count <= kMaxRows) moved[r + count] = s;
    rowStyle.swap(moved);
    // With at 3 and count 2, a formula in row 3 moves to row 5, and one in row 2 stays.
    MoveFormulas([&](int32_t& r, int32_t&) {
        if (r >= at) r += count;
        return r <= kMaxRows;
    });
    Touch();
}

void SheetData::DeleteRows(int32_t at, int32_t count) {
    for (auto& c : columns) {
        EraseAt(c.kind, at - 1, count);
        EraseAt(c.value, at - 1, count);
        EraseAt(c.style, at - 1, count);
        Trim(c);
    }
    std::map<int32_t, uint16_t> moved;
    // Deleting 2 rows at 3 drops the styles of rows 3 and 4 and moves that of row 5 to row 3.
    for (auto [r, s] : rowStyle)
        if (r < at) moved[r] = s;
        else if (r >= at + count) moved[r - count] = s;
    rowStyle.swap(moved);
    MoveFormulas([&](int32_t& r, int32_t&) {
        if (r >= at && r < at + count) return false;
        if (r >= at + count) r -= count;
        return true;
    });
    Touch();
}

void SheetData::InsertColumns(int32_t at, int32_t count) {
    if (at - 1 < int32_t(columns.size())) columns.insert(columns.begin() + (at - 1), size_t(count), Column{});
    if (int32_t(columns.size()) > kMaxColumns) columns.resize(kMaxColumns);
    InsertAt(columnStyle, at - 1, count);
    InsertAt(columnWidth, at - 1, count);
    MoveFormulas([&](int32_t&, int32_t& c) {
        if (c >= at) c += count;
        return c <= kMaxColumns;
    });
    Touch();
}

void SheetData::DeleteColumns(int32_t at, int32_t count) {
    // Blank columns may remain at the end; LastColumn skips them.
    EraseAt(columns, at - 1, count);
    EraseAt(columnStyle, at - 1, count);
    EraseAt(columnWidth, at - 1, count);
    MoveFormulas([&](int32_t&, int32_t& c) {
        if (c >= at && c < at + count) return false;
        if (c >= at + count) c -= count;
        return true;
    });
    Touch();
}

// Shifts only the area's columns and leaves row styles alone, since the rest of each row stays
// put.
void SheetData::InsertCellsDown(const Area& a) {
    const auto n = int32_t(a.Rows());
    for (int32_t col = a.col1; col <= a.col2 && col <= int32_t(columns.size()); ++col) {
        Column& c = columns[size_t(col - 1)];
        InsertAt(c.kind, a.row1 - 1, n);
        InsertAt(c.value, a.row1 - 1, n);
        InsertAt(c.style, a.row1 - 1, n);
        if (c.used() > kMaxRows) { c.kind.resize(kMaxRows); c.value.resize(kMaxRows); Trim(c); }
    }
    MoveFormulas([&](int32_t& r, int32_t& c) {
        if (c >= a.col1 && c <= a.col2 && r >= a.row1) r += n;
        return r <= kMaxRows;
    });
    Touch();
}

void SheetData::DeleteCellsUp(const Area& a) {
    const auto n = int32_t(a.Rows());
    for (int32_t col = a.col1; col <= a.col2 && col <= int32_t(columns.size()); ++col) {
        Column& c = columns[size_t(col - 1)];
        EraseAt(c.kind, a.row1 - 1, n);
        EraseAt(c.value, a.row1 - 1, n);
        EraseAt(c.style, a.row1 - 1, n);
        Trim(c);
    }
    // Formulas inside the area are dropped and those below move up: for rows 2 to 3, row 4 becomes
    // row 2.
    MoveFormulas([&](int32_t& r, int32_t& c) {
        if (c < a.col1 || c > a.col2 || r < a.row1) return true;
        if (r <= a.row2) return false;
        r -= n;
        return true;
    });
    Touch();
}

namespace {

// Moves the cells of rows row1..row2 from column `from` to column `to` (value, style).
void MoveCell(SheetData& s, int32_t row, int32_t from, int32_t to) {
    // The source stays as it was; the callers overwrite or blank it. A text finds its existing
    // index again in TextId.
    s.Store(row, to, s.IsBlank(row, from) ? Variant() : s.Get(row, from));
    s.SetOwnStyle(row, to, s.OwnStyle(row, from));
}

}  // namespace

void SheetData::InsertCellsRight(const Area& a) {
    const auto n = int32_t(a.Columns());
    const int32_t last = LastColumn();
    for (int32_t row = a.row1; row <= a.row2; ++row) {
        // Runs from right to left so each cell is read before it is overwritten. Inserting one
        // column at 2 with last 4 moves 4 to 5, 3 to 4 and 2 to 3, then blanks 2.
        for (int32_t col = last; col >= a.col1; --col)
            if (col + n <= kMaxColumns) MoveCell(*this, row, col, col + n);
        for (int32_t col = a.col1; col < a.col1 + n; ++col) {
            Store(row, col, Variant());
            SetOwnStyle(row, col, 0);
        }
    }
    MoveFormulas([&](int32_t& r, int32_t& c) {
        if (r >= a.row1 && r <= a.row2 && c >= a.col1) c += n;
        return c <= kMaxColumns;
    });
    Touch();
}

void SheetData::DeleteCellsLeft(const Area& a) {
    const auto n = int32_t(a.Columns());
    const int32_t last = LastColumn();
    for (int32_t row = a.row1; row <= a.row2; ++row) {
        // Runs from left to right for the same reason. Deleting column 2 with last 4 moves 3 to 2
        // and 4 to 3, then blanks 4, which has no right neighbour to take from.
        for (int32_t col = a.col1; col <= last; ++col) {
            if (col + n <= last) MoveCell(*this, row, col + n, col);
            else { Store(row, col, Variant()); SetOwnStyle(row, col, 0); }
        }
    }
    MoveFormulas([&](int32_t& r, int32_t& c) {
        if (r < a.row1 || r > a.row2 || c < a.col1) return true;
        if (c <= a.col2) return false;
        c -= n;
        return true;
    });
    Touch();
}

void SheetData::Compact() {
    for (auto& c : columns) {
        c.value.shrink_to_fit();
        c.kind.shrink_to_fit();
        c.style.shrink_to_fit();
    }
    // May move the columns, so no Column reference should be held across the call.
    columns.shrink_to_fit();
}

}  // namespace sheet::detail
