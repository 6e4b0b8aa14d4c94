// Ranges: values, formulas, regions, shifts, clipboard and formats.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/sheet/Formula.h"
#include "platform/sheet/Store.h"

namespace sheet {

using detail::Kind;
using detail::SheetData;
using detail::Style;

namespace {

// The most cells one fill may write. SetValue and the formula setters count the cells before they
// write, so a range over the limit is refused with nothing changed.
constexpr int64_t kMaxCellsPerPut = 4'000'000;

// The whole sheet satisfies both this test and WholeRows, so code that treats it differently has
// to ask for both together, or exclude one with the other.
bool WholeColumns(const Area& a) { return a.row1 == 1 && a.row2 == kMaxRows; }
bool WholeRows(const Area& a) { return a.col1 == 1 && a.col2 == kMaxColumns; }

// The part of an area that holds anything (rows and columns up to the last used ones).
Area Clamp(const SheetData& s, const Area& a) {
    // The first row and column stay as they are, so an area that starts past the used part comes
    // out with row2 below row1 and loops over it do nothing. For rows 50 to 60 with 10 as the last
    // used row, row2 becomes 10. The floor of 1 keeps cell A1 in reach on an empty sheet.
    Area c = a;
    c.row2 = std::min(a.row2, std::max(s.LastRow(), 1));
    c.col2 = std::min(a.col2, std::max(s.LastColumn(), 1));
    return c;
}

bool Inside(const Area& a, int32_t r, int32_t c) { return r >= a.row1 && r <= a.row2 && c >= a.col1 && c <= a.col2; }

// Applies a change of style to every cell of the areas, the way whole rows, whole columns and
// the whole sheet carry their own formats that later values take.
template <class F>
void ApplyStyle(SheetData& s, const std::vector<Area>& areas, F&& change) {
    // Maps an old style id to the changed one, so change and InternStyle run once for each
    // distinct id rather than once for each cell.
    std::unordered_map<uint16_t, uint16_t> memo;
    auto next = [&](uint16_t id) -> uint16_t {
        auto it = memo.find(id);
        if (it != memo.end()) return it->second;
        // Works on a copy, because cells outside the areas may use the same style id and must keep
        // their look.
        Style st = detail::StyleOf(id);
        change(st);
        const uint16_t out = detail::InternStyle(st);
        memo.emplace(id, out);
        return out;
    };
    // Changes the cells in the block that already have a style of their own. Stored entries are
    // the style id plus one, with 0 for no own style, so id 4 is kept as 5 and has to be
    // decremented before next and incremented after it. Cells past the end of a style vector have
    // no own style and are left to the row, column or sheet format.
    auto ownAll = [&](int32_t r1, int32_t r2, int32_t c1, int32_t c2) {
        for (int32_t c = c1; c <= c2 && c <= int32_t(s.columns.size()); ++c) {
            auto& st = s.columns[size_t(c - 1)].style;
            for (int32_t r = r1; r <= r2 && r <= int32_t(st.size()); ++r)
                if (st[size_t(r - 1)]) st[size_t(r - 1)] = uint16_t(next(uint16_t(st[size_t(r - 1)] - 1)) + 1);
        }
    };
    // A cell can pass through change more than once, when areas overlap or when it is given its
    // own style and then met again by ownAll. A change must therefore give the same result when
    // repeated: setting a field is fine, adding to one is not.
    for (const Area& a : areas) {
        if (WholeColumns(a) && WholeRows(a)) {
            // sheetStyle holds a plain style id, while the column, row and cell entries hold the
            // id plus one. Column and row entries that are 0 stay 0, as they take the new sheet
            // style anyway.
            s.sheetStyle = next(s.sheetStyle);
            for (auto& cs : s.columnStyle)
                if (cs) cs = uint16_t(next(uint16_t(cs - 1)) + 1);
            for (auto& [r, rs] : s.rowStyle)
                if (rs) rs = uint16_t(next(uint16_t(rs - 1)) + 1);
            ownAll(1, kMaxRows, 1, kMaxColumns);
        } else if (WholeColumns(a)) {
            const int32_t last = std::min(a.col2, kMaxColumns);
            // Rows with a format of their own get the change where they cross these columns.
            for (auto [r, rs] : s.rowStyle)
                for (int32_t c = a.col1; c <= last; ++c)
                    if (!s.OwnStyle(r, c)) s.SetOwnStyle(r, c, uint16_t(next(s.StyleAt(r, c)) + 1));
            // Runs after the crossings with formatted rows were given their own style. Those
            // styles were worked out with StyleAt while the column formats were still the old
            // ones, so the column entries may be replaced only further down.
            ownAll(1, kMaxRows, a.col1, last);
            if (int32_t(s.columnStyle.size()) < last) s.columnStyle.resize(size_t(last), 0);
            for (int32_t c = a.col1; c <= last; ++c) {
                uint16_t& cs = s.columnStyle[size_t(c - 1)];
                // A column without a format starts from the sheet's style, so the rest of that
                // style survives. Making such a column bold keeps the sheet's font and number
                // format.
                cs = uint16_t(next(cs ? uint16_t(cs - 1) : s.sheetStyle) + 1);
            }
        } else if (WholeRows(a)) {
            for (int32_t r = a.row1; r <= a.row2; ++r) {
                // Where a formatted column crosses this row, the cell gets a style of its own
                // built from what it shows now. This has to come before the row entry is written,
                // since StyleAt should still see the old state.
                for (size_t c = 1; c <= s.columnStyle.size(); ++c)
                    if (s.columnStyle[c - 1] && !s.OwnStyle(r, int32_t(c)))
                        s.SetOwnStyle(r, int32_t(c), uint16_t(next(s.StyleAt(r, int32_t(c))) + 1));
                auto it = s.rowStyle.find(r);
                // The base is the row's own format when it has one, otherwise the sheet's. An
                // entry of 0 counts as having none, just like a missing entry.
                const uint16_t base = it != s.rowStyle.end() && it->second ? uint16_t(it->second - 1) : s.sheetStyle;
                s.rowStyle[r] = uint16_t(next(base) + 1);
            }
            ownAll(a.row1, a.row2, 1, kMaxColumns);
        } else {
            // A smaller block has no shared place for its format, so each cell gets its own style,
            // starting from the one it shows now, whether that came from the cell, row, column or
            // sheet.
            for (int32_t c = a.col1; c <= a.col2; ++c)
                for (int32_t r = a.row1; r <= a.row2; ++r) s.SetOwnStyle(r, c, uint16_t(next(s.StyleAt(r, c)) + 1));
        }
    }
}

}  // namespace

Range::Range(std::shared_ptr<detail::BookData> book, std::shared_ptr<SheetData> sheet, std::vector<Area> areas,
             View view)
    : book_(std::move(book)), sheet_(std::move(sheet)), areas_(std::move(areas)), view_(view) {}

// A failed lookup is returned as a range that carries its error. Methods that return a range hand
// an invalid one back unchanged, so a chain such as Cells, End and CurrentRegion reports the first
// failure at its end.
Range Range::Invalid(std::string error) {
    Range r;
    r.error_ = std::move(error);
    return r;
}

bool Range::valid() const { return Check().ok(); }
std::string Range::Error() const { return Check().error; }

// Asked again at each use rather than once at construction, because the workbook can be closed
// while a range still refers to it. A stored error takes precedence over the other two causes.
// After success, sheet_ is set and areas_ has at least one entry, which the other methods rely on
// when they read areas_[0].
Status Range::Check() const {
    if (!error_.empty()) return Status::Fail(error_);
    if (!sheet_ || areas_.empty()) return Status::Fail("The range does not exist.");
    if (book_ && !book_->open) return Status::Fail("The workbook " + book_->name + " is closed.");
    return Status::Ok();
}

Worksheet Range::Parent() const {
    if (!Check()) return Worksheet::Invalid(Check().error);
    return Worksheet(book_, sheet_);
}

// Gives 0, which is no valid row, when there are no areas. It does not call Check, so the position
// can still be read after the workbook was closed.
int32_t Range::Row() const { return areas_.empty() ? 0 : areas_[0].row1; }
int32_t Range::Column() const { return areas_.empty() ? 0 : areas_[0].col1; }

// Builds absolute A1 addresses joined by commas. Rows 1 to 3 of column 2 give $B$1:$B$3, a single
// cell gives $B$1, whole columns 2 to 3 give $B:$C and whole rows 4 to 5 give $4:$5. The whole
// sheet is written as columns, since that test comes first.
std::string Range::Address() const {
    std::string out;
    for (const Area& a : areas_) {
        if (!out.empty()) out += ',';
        auto cell = [](int32_t r, int32_t c) { return "$" + detail::ColumnLetters(c) + "$" + std::to_string(r); };
        if (WholeColumns(a))
            out += "$" + detail::ColumnLetters(a.col1) + ":$" + detail::ColumnLetters(a.col2);
        else if (WholeRows(a))
            out += "$" + std::to_string(a.row1) + ":$" + std::to_string(a.row2);
        else
            out += a.row1 == a.row2 && a.col1 == a.col2 ? cell(a.row1, a.col1) : cell(a.row1, a.col1) + ":" + cell(a.row2, a.col2);
    }
    return out;
}

// In the row or column view only the first area is counted. Otherwise the cells of the areas are
// added up, so a 3 by 2 block and a single cell give 7, and a cell that lies in two areas counts
// twice.
int64_t Range::Count() const {
    if (!Check()) return 0;
    if (view_ == View::Rows) return areas_[0].Rows();
    if (view_ == View::Columns) return areas_[0].Columns();
    int64_t n = 0;
    for (const Area& a : areas_) n += a.Rows() * a.Columns();
    return n;
}

// Keeps the same areas and changes only the view, which decides what Count counts and whether
// AutoFit is allowed.
Range Range::Rows() const {
    if (!Check()) return *this;
    return Range(book_, sheet_, areas_, View::Rows);
}

Range Range::Columns() const {
    if (!Check()) return *this;
    return Range(book_, sheet_, areas_, View::Columns);
}

// Positions are relative to the first area's top left cell and start at 1. From C5, Cells(1, 1) is
// C5 and Cells(0, 1) is C4; the result may lie outside the range but not outside the sheet.
Range Range::Cells(int32_t row, int32_t column) const {
    if (!Check()) return *this;
    // The sums are made in 64 bits so that a very large argument is caught by the check below
    // instead of overflowing.
    const int64_t r = int64_t(areas_[0].row1) + row - 1, c = int64_t(areas_[0].col1) + column - 1;
    if (r < 1 || c < 1 || r > kMaxRows || c > kMaxColumns) return Invalid("The cell lies outside the sheet.");
    return Range(book_, sheet_, {Area{int32_t(r), int32_t(c), int32_t(r), int32_t(c)}});
}

Status Range::Select() const {
    if (auto st = Check(); !st) return st;
    // The sheet is selected first, so a failure there leaves the sheet's selection and active cell
    // as they were.
    if (auto st = Worksheet(book_, sheet_).Select(); !st) return st;
    sheet_->selection = areas_;
    sheet_->activeRow = areas_[0].row1;
    sheet_->activeColumn = areas_[0].col1;
    return Status::Ok();
}

// When the first cell already lies in the current selection, only the active cell moves and the
// selection stays. Otherwise the call acts like Select and replaces the selection with this range.
Status Range::Activate() const {
    if (auto st = Check(); !st) return st;
    for (const Area& a : sheet_->selection)
        if (Inside(a, areas_[0].row1, areas_[0].col1)) {
            if (auto st = Worksheet(book_, sheet_).Select(); !st) return st;
            sheet_->activeRow = areas_[0].row1;
            sheet_->activeColumn = areas_[0].col1;
            return Status::Ok();
        }
    return Select();
}

Result<Variant> Range::Value() const {
    if (auto st = Check(); !st) return st;
    return sheet_->Get(areas_[0].row1, areas_[0].col1);
}

// Reads the first cell of the first area, and when the value is no number it puts the cell and
// sheet name in front of the conversion's message, so the caller can tell which cell was at fault.
Result<double> Range::ValueAsDouble() const {
    auto v = Value();
    if (!v) return v.status();
    auto d = v->AsDouble();
    if (!d) return Status::Fail("Cell " + detail::ColumnLetters(Column()) + std::to_string(Row()) + " of sheet " +
                                sheet_->name + ": " + d.error());
    return d;
}

Result<std::string> Range::ValueAsText() const {
    auto v = Value();
    if (!v) return v.status();
    return v->AsText();
}

// Writes the same value to all cells of all areas, column by column. The count comes first, so a
// range that is too large is left untouched.
Status Range::SetValue(const Variant& value) const {
    if (auto st = Check(); !st) return st;
    int64_t cells = 0;
    for (const Area& a : areas_) cells += a.Rows() * a.Columns();
    if (cells > kMaxCellsPerPut) return Status::Fail("The range " + Address() + " is too large to fill.");
    for (const Area& a : areas_)
        for (int32_t c = a.col1; c <= a.col2; ++c)
            for (int32_t r = a.row1; r <= a.row2; ++r) sheet_->Put(r, c, value);
    if (book_) book_->saved = false;
    return Status::Ok();
}

Result<std::string> Range::FormulaR1C1() const {
    if (auto st = Check(); !st) return st;
    auto it = sheet_->formulas.find(SheetData::Key(areas_[0].row1, areas_[0].col1));
    // The cells of an array formula share one Formula, so each of them gives the same text. A cell
    // without a formula gives its value as text instead.
    if (it != sheet_->formulas.end()) return *it->second->text;
    return sheet_->Get(areas_[0].row1, areas_[0].col1).AsText();
}

Status Range::SetFormulaR1C1(const std::string& formula) const {
    if (auto st = Check(); !st) return st;
    // Text that does not begin with an equals sign is stored as a plain value. The test for empty
    // text must come first, as formula[0] is read right after it.
    if (formula.empty() || formula[0] != '=') return SetValue(Variant(formula));
    // Parsed before anything is written, so a formula that cannot be read leaves the cells as they
    // were.
    auto tree = detail::ParseFormula(formula);
    if (!tree) return tree.status();
    int64_t cells = 0;
    for (const Area& a : areas_) cells += a.Rows() * a.Columns();
    if (cells > kMaxCellsPerPut) return Status::Fail("The range " + Address() + " is too large to fill.");
    // One text and one tree serve all the cells, because R1C1 references are relative to the cell
    // that holds them. C[-1] means column 2 in a cell of column 3 and column 3 in a cell of column
    // 4, so only row and col differ between the Formula objects.
    const auto text = std::make_shared<const std::string>(formula);
    for (const Area& a : areas_)
        for (int32_t c = a.col1; c <= a.col2; ++c)
            for (int32_t r = a.row1; r <= a.row2; ++r) {
                auto f = std::make_shared<detail::Formula>();
                f->text = text;
                f->tree = *tree;
                f->row = r;
                f->col = c;
                sheet_->Store(r, c, Variant());
                sheet_->formulas[SheetData::Key(r, c)] = f;
                sheet_->Touch();
                // Each cell is computed as soon as its formula is entered, going down a column and
                // then on to the next one.
                detail::Evaluate(*sheet_, *f);
            }
    if (book_) book_->saved = false;
    return Status::Ok();
}

Status Range::SetFormulaArray(const std::string& formula) const {
    if (auto st = Check(); !st) return st;
    // A Formula describes one rectangle through row, col, rows and cols, so several areas cannot
    // share an array formula.
    if (areas_.size() != 1) return Status::Fail("An array formula needs a single block of cells.");
    auto tree = detail::ParseFormula(formula.empty() || formula[0] == '=' ? formula : "=" + formula);
    if (!tree) return tree.status();
    const Area& a = areas_[0];
    if (a.Rows() * a.Columns() > kMaxCellsPerPut) return Status::Fail("The range " + Address() + " is too large to fill.");
    auto f = std::make_shared<detail::Formula>();
    f->text = std::make_shared<const std::string>(formula);
    f->tree = *tree;
    f->row = a.row1;
    f->col = a.col1;
    f->rows = int32_t(a.Rows());
    f->cols = int32_t(a.Columns());
    f->array = true;
    // Unlike SetFormulaR1C1, all cells of the block point to the same Formula object. Looking up
    // any of them leads to the whole block, and the single Evaluate call below fills all of it.
    for (int32_t c = a.col1; c <= a.col2; ++c)
        for (int32_t r = a.row1; r <= a.row2; ++r) sheet_->formulas[SheetData::Key(r, c)] = f;
    sheet_->Touch();
    detail::Evaluate(*sheet_, *f);
    if (book_) book_->saved = false;
    return Status::Ok();
}

namespace {

// Accepts bounds outside the sheet, because CurrentRegion asks for one column more on either side.
// Column 0 is raised to 1, and columns beyond the stored ones are skipped as they hold nothing.
bool AnyInRow(const SheetData& s, int32_t r, int32_t c1, int32_t c2) {
    if (r < 1 || r > kMaxRows) return false;
    for (int32_t c = std::max(c1, 1); c <= std::min<int32_t>(c2, int32_t(s.columns.size())); ++c)
        if (!s.IsBlank(r, c)) return true;
    return false;
}

bool AnyInColumn(const SheetData& s, int32_t c, int32_t r1, int32_t r2) {
    const auto* col = s.ColIf(c);
    if (!col) return false;
    r1 = std::max(r1, 1);
    // With 10 stored cells, rows 8 to 12 answer true without a scan, rows 11 to 20 answer false,
    // and only a span that ends above row 10, such as 3 to 5, has to be looked through.
    const int32_t used = col->used();
    if (used == 0 || r1 > used) return false;
    if (r2 >= used) return true;  // the last stored cell of a column is never blank
    for (int32_t r = r1; r <= r2; ++r)
        if (col->kind[size_t(r - 1)] != Kind::Empty) return true;
    return false;
}

}  // namespace

// Grows a rectangle from the first cell until a full pass over the four sides adds nothing. The
// strips looked at reach one cell past each corner, so diagonal neighbours join: with only A1 and
// B2 filled, starting at A1 first takes in row 2, then column 2, and ends as A1:B2.
Range Range::CurrentRegion() const {
    if (!Check()) return *this;
    const SheetData& s = *sheet_;
    Area a{areas_[0].row1, areas_[0].col1, areas_[0].row1, areas_[0].col1};
    // Another pass is needed after any growth, because a wider rectangle looks at longer strips
    // and may touch cells that an earlier side missed. It ends because the rectangle only grows
    // and the sheet's edges bound it.
    for (bool changed = true; changed;) {
        changed = false;
        while (a.row2 < kMaxRows && AnyInRow(s, a.row2 + 1, a.col1 - 1, a.col2 + 1)) { ++a.row2; changed = true; }
        while (a.row1 > 1 && AnyInRow(s, a.row1 - 1, a.col1 - 1, a.col2 + 1)) { --a.row1; changed = true; }
        while (a.col2 < kMaxColumns && AnyInColumn(s, a.col2 + 1, a.row1 - 1, a.row2 + 1)) { ++a.col2; changed = true; }
        while (a.col1 > 1 && AnyInColumn(s, a.col1 - 1, a.row1 - 1, a.row2 + 1)) { --a.col1; changed = true; }
    }
    return Range(book_, sheet_, {a});
}

// Moves from the first cell as Ctrl with an arrow key does. With A1 to A3 and A7 filled, going
// down from A1 gives A3, and from A3 gives A7; from A7 it gives the last row of the sheet.
Range Range::End(int direction) const {
    if (!Check()) return *this;
    const SheetData& s = *sheet_;
    int32_t r = areas_[0].row1, c = areas_[0].col1;
    int dr = 0, dc = 0;
    switch (direction) {
    case xlDown: dr = 1; break;
    case xlUp: dr = -1; break;
    case xlToRight: dc = 1; break;
    case xlToLeft: dc = -1; break;
    default: return Invalid("The direction " + std::to_string(direction) + " is not one End knows.");
    }
    auto inside = [](int32_t rr, int32_t cc) { return rr >= 1 && rr <= kMaxRows && cc >= 1 && cc <= kMaxColumns; };
    // At the edge of the sheet there is nowhere to go, so the starting cell itself is the answer.
    if (!inside(r + dr, c + dc)) return Range(book_, sheet_, {Area{r, c, r, c}});
    // When this cell and the next are both filled, the move ends on the last filled cell before a
    // blank or the edge. In the other cases it looks for the next filled cell.
    if (!s.IsBlank(r, c) && !s.IsBlank(r + dr, c + dc)) {
        while (inside(r + dr, c + dc) && !s.IsBlank(r + dr, c + dc)) { r += dr; c += dc; }
    } else {
        // Skip the blanks to the next filled cell, or to the edge of the sheet.
        r += dr;
        // The first step is taken before the loop tests for a blank; otherwise a filled starting
        // cell would end the search where it began.
        c += dc;
        const int32_t lastRow = s.LastRow(), lastCol = s.LastColumn();
        while (inside(r + dr, c + dc) && s.IsBlank(r, c)) {
            // Past the last used row or column nothing is filled, so the search jumps straight to
            // the edge instead of stepping through the rest of the sheet. Moves up and left need
            // no such shortcut, as they head for row or column 1.
            if ((dr > 0 && r > lastRow) || (dc > 0 && c > lastCol)) {
                r = dr > 0 ? kMaxRows : r;
                c = dc > 0 ? kMaxColumns : c;
                break;
            }
            r += dr;
            c += dc;
        }
    }
    return Range(book_, sheet_, {Area{r, c, r, c}});
}

// Collects the blank cells as vertical runs, one area for each run in each column. Only the used
// part of the sheet is searched, so blanks beyond the last used row or column are not reported.
// Finding none gives an invalid range, not an empty one.
Range Range::SpecialCells(int type) const {
    if (!Check()) return *this;
    if (type != xlCellTypeBlanks) return Invalid("Only blank special cells are provided.");
    const SheetData& s = *sheet_;
    std::vector<Area> found;
    for (const Area& whole : areas_) {
        const Area a = Clamp(s, whole);
        for (int32_t c = a.col1; c <= a.col2; ++c) {
            int32_t start = 0;
            // Goes one row past the area, where blank is forced to false, so that a run reaching
            // the bottom is closed as well. In rows 1 to 6 with only row 3 filled, the runs are 1
            // to 2 and 4 to 6. A start of 0 means that no run is open, which works because rows
            // begin at 1.
            for (int32_t r = a.row1; r <= a.row2 + 1; ++r) {
                const bool blank = r <= a.row2 && s.IsBlank(r, c);
                if (blank && !start) start = r;
                if (!blank && start) {
                    found.push_back(Area{start, c, r - 1, c});
                    start = 0;
                }
            }
        }
    }
    if (found.empty()) return Invalid("No cells were found.");
    return Range(book_, sheet_, std::move(found));
}

namespace {

// Changes byte by byte and keeps the length, so positions found in the lowered text also fit the
// original, which Replace depends on. The cast is needed because tolower is undefined for negative
// char values.
std::string Lower(std::string s) {
    for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

Status Range::Replace(const std::string& what, const std::string& replacement, int lookAt, int, bool matchCase) const {
    if (auto st = Check(); !st) return st;
    SheetData& s = *sheet_;
    const std::string needle = matchCase ? what : Lower(what);
    for (const Area& whole : areas_) {
        const Area a = Clamp(s, whole);
        for (int32_t c = a.col1; c <= a.col2; ++c)
            for (int32_t r = a.row1; r <= a.row2; ++r) {
                // Cells with formulas are passed over, so neither a formula nor its computed value
                // is altered here.
                if (s.formulas.count(SheetData::Key(r, c))) continue;
                const bool blank = s.IsBlank(r, c);
                // An empty search text fills the blank cells and leaves the others alone. It must
                // not reach the loop below, where find would match an empty needle at the same
                // position again and again.
                if (what.empty()) {
                    if (blank) s.Put(r, c, Variant(replacement));
                    continue;
                }
                if (blank) continue;
                const std::string text = s.Get(r, c).AsText();
                const std::string hay = matchCase ? text : Lower(text);
                if (lookAt == xlWhole) {
                    if (hay == needle) s.Put(r, c, Variant(replacement));
                    continue;
                }
                std::string out;
                size_t from = 0, at;
                bool any = false;
                // Searches the possibly lowered text but copies from the original, so the parts
                // that stay keep their case. Replacing x with - in aXbxc without regard to case
                // finds positions 1 and 3 and gives a-b-c. The search resumes after the match in
                // the old text, so a replacement that contains the needle is not replaced again.
                while ((at = hay.find(needle, from)) != std::string::npos) {
                    out += text.substr(from, at - from) + replacement;
                    from = at + needle.size();
                    any = true;
                }
                if (any) s.Put(r, c, Variant(out + text.substr(from)));
            }
    }
    if (book_) book_->saved = false;
    return Status::Ok();
}

Status Range::Delete(int shift) const {
    if (auto st = Check(); !st) return st;
    auto areas = areas_;
    // Works from the bottom up, and from right to left within a row, so that a deletion does not
    // move the areas still to come. With rows 2 and 5, row 5 goes first; the other way round, the
    // old row 5 would already have become row 4. A copy is sorted, so the range keeps its own
    // order.
    std::sort(areas.begin(), areas.end(), [](const Area& x, const Area& y) {
        return x.row1 != y.row1 ? x.row1 > y.row1 : x.col1 > y.col1;
    });
    for (const Area& a : areas) {
        // The whole sheet also passes the tests for whole rows and whole columns, so it is handled
        // first. For these three cases shift is not looked at; it matters only for smaller blocks.
        if (WholeColumns(a) && WholeRows(a)) {
            sheet_->DeleteRows(1, kMaxRows);
        } else if (WholeRows(a)) {
            sheet_->DeleteRows(a.row1, int32_t(a.Rows()));
        } else if (WholeColumns(a)) {
            sheet_->DeleteColumns(a.col1, int32_t(a.Columns()));
        } else if (shift == xlShiftUp) {
            sheet_->DeleteCellsUp(a);
        } else if (shift == xlShiftToLeft) {
            sheet_->DeleteCellsLeft(a);
        } else {
            return Status::Fail("The shift " + std::to_string(shift) + " is not one Delete knows.");
        }
    }
    if (book_) book_->saved = false;
    return Status::Ok();
}

Status Range::Insert(int shift) const {
    if (auto st = Check(); !st) return st;
    for (const Area& a : areas_) {
        // Whole rows push down and whole columns push right whatever shift says. The whole sheet
        // meets both tests and is refused, since nothing could be placed in front of it.
        if (WholeRows(a) && !WholeColumns(a)) {
            sheet_->InsertRows(a.row1, int32_t(a.Rows()));
        } else if (WholeColumns(a) && !WholeRows(a)) {
            sheet_->InsertColumns(a.col1, int32_t(a.Columns()));
        } else if (WholeColumns(a)) {
            return Status::Fail("Cells cannot be inserted in front of the whole sheet.");
        } else if (shift == xlShiftDown) {
            sheet_->InsertCellsDown(a);
        } else if (shift == xlShiftToRight) {
            sheet_->InsertCellsRight(a);
        } else {
            return Status::Fail("The shift " + std::to_string(shift) + " is not one Insert knows.");
        }
    }
    if (book_) book_->saved = false;
    return Status::Ok();
}

Status Range::ClearContents() const {
    if (auto st = Check(); !st) return st;
    SheetData& s = *sheet_;
    for (const Area& whole : areas_) {
        if (WholeColumns(whole) && WholeRows(whole)) {
            // Empties all columns at once and asks for their memory back instead of clearing cell
            // by cell. Formats stay, because the style vectors are not touched.
            for (auto& c : s.columns) {
                c.kind.clear();
                c.value.clear();
                c.kind.shrink_to_fit();
                c.value.shrink_to_fit();
            }
            s.texts.clear();
            s.textIndex.clear();
            s.formulas.clear();
            continue;
        }
        const Area a = Clamp(s, whole);
        // LastRowOf is read once for each column, before the clearing can lower it, and the rows
        // are then cleared from the bottom up. Rows below the last used one are not visited.
        for (int32_t c = a.col1; c <= a.col2; ++c)
            for (int32_t r = std::min(a.row2, s.LastRowOf(c)); r >= a.row1; --r) s.ClearCell(r, c);
    }
    s.Touch();
    if (book_) book_->saved = false;
    return Status::Ok();
}

Status Range::Clear() const {
    // ClearContents also does the check, marks the sheet as touched and marks the workbook as
    // unsaved, so the rest only has to remove formats.
    if (auto st = ClearContents(); !st) return st;
    SheetData& s = *sheet_;
    for (const Area& a : areas_) {
        if (WholeColumns(a) && WholeRows(a)) {
            for (auto& c : s.columns) c.style.clear();
            s.columnStyle.clear();
            s.rowStyle.clear();
            s.sheetStyle = 0;
            continue;
        }
        // Entries are set to 0, meaning no format of their own, and only as far as the vectors
        // reach, since what lies beyond has none. The cells' own styles are cleared afterwards in
        // any case, as they take effect ahead of the column and row formats.
        if (WholeColumns(a))
            for (int32_t c = a.col1; c <= std::min<int32_t>(a.col2, int32_t(s.columnStyle.size())); ++c)
                s.columnStyle[size_t(c - 1)] = 0;
        if (WholeRows(a))
            for (int32_t r = a.row1; r <= a.row2; ++r) s.rowStyle.erase(r);
        for (int32_t c = a.col1; c <= std::min<int32_t>(a.col2, int32_t(s.columns.size())); ++c) {
            auto& st = s.columns[size_t(c - 1)].style;
            for (int32_t r = a.row1; r <= std::min<int32_t>(a.row2, int32_t(st.size())); ++r) st[size_t(r - 1)] = 0;
        }
    }
    return Status::Ok();
}

// Takes a snapshot, so later changes to the sheet do not alter what gets pasted. It holds values
// and formats but no formulas. The clipboard belongs to the application, so a range whose workbook
// has none cannot be copied.
Status Range::Copy() const {
    if (auto st = Check(); !st) return st;
    if (areas_.size() != 1) return Status::Fail("Only a single block of cells can be copied.");
    auto app = book_ ? book_->app.lock() : nullptr;
    if (!app) return Status::Fail("The range belongs to no application.");
    SheetData& s = *sheet_;
    const Area& whole = areas_[0];
    auto snap = std::make_shared<SheetData>();
    detail::Clipboard clip;
    clip.wholeSheet = WholeColumns(whole) && WholeRows(whole);
    if (clip.wholeSheet) {
        // Reads the first cell of each formula before the copy is made, so that formulas due for
        // another evaluation can bring their stored values up to date. The snapshot loses its
        // formulas just below and could not compute them later.
        for (auto& [key, f] : s.formulas) s.Get(f->row, f->col);
        *snap = s;
        snap->formulas.clear();
        clip.rows = std::max(s.LastRow(), 1);
        clip.columns = std::max(s.LastColumn(), 1);
    } else {
        const Area a = Clamp(s, whole);
        clip.rows = int32_t(a.Rows());
        clip.columns = int32_t(a.Columns());
        for (int32_t c = a.col1; c <= a.col2; ++c)
            for (int32_t r = a.row1; r <= a.row2; ++r) {
                // Cells are stored relative to the block and start at 1: from B4:D6, cell C5 goes
                // to row 2, column 2.
                snap->Store(r - a.row1 + 1, c - a.col1 + 1, s.Get(r, c));
                // Stores the style the cell shows, wherever it came from, because the snapshot has
                // none of the sheet's row, column or sheet formats. The added one marks it as the
                // cell's own style.
                snap->SetOwnStyle(r - a.row1 + 1, c - a.col1 + 1, uint16_t(s.StyleAt(r, c) + 1));
            }
    }
    clip.cells = std::move(snap);
    app->clipboard = std::move(clip);
    return Status::Ok();
}

Status Range::PasteSpecial(int paste, int, bool skipBlanks, bool transpose) const {
    if (auto st = Check(); !st) return st;
    if (transpose) return Status::Fail("Transposed pasting is not provided.");
    auto app = book_ ? book_->app.lock() : nullptr;
    if (!app || !app->clipboard.cells) return Status::Fail("Nothing has been copied.");
    // This copy shares ownership of the snapshot, which keeps src alive until the method returns.
    const detail::Clipboard clip = app->clipboard;
    SheetData& s = *sheet_;
    SheetData& src = *clip.cells;
    const int32_t r0 = areas_[0].row1, c0 = areas_[0].col1;
    // The snapshot covers the sheet from its first cell on, so only A1 gives every copied cell its
    // place.
    if (clip.wholeSheet && (r0 != 1 || c0 != 1))
        return Status::Fail("A copy of a whole sheet can only be pasted at cell A1.");
    if (paste == xlPasteAll && clip.wholeSheet) {
        const std::string name = s.name;
        const auto selection = s.selection;
        const int32_t ar = s.activeRow, ac = s.activeColumn, fr = s.frozenRows, fc = s.frozenColumns;
        const auto generation = s.generation;
        // Takes over everything at once, including column, row and sheet formats. Any formulas of
        // the target go too, as the snapshot has none. The name, active cell and frozen panes
        // belong to the target sheet and are put back.
        s = src;
        s.name = name;
        s.selection = selection;
        s.activeRow = ar;
        s.activeColumn = ac;
        s.frozenRows = fr;
        s.frozenColumns = fc;
        // Continues the target's own count instead of taking the source's, so the generation moves
        // forward. At 41 it becomes 42, even when the copied sheet stood at 7.
        s.generation = generation + 1;
    } else if (paste == xlPasteAll || paste == xlPasteValues) {
        // The loop below reaches only the last used cell of the copy, so old values beyond it
        // would remain. When blanks are skipped, the old values are meant to stay and nothing is
        // cleared.
        if (clip.wholeSheet && !skipBlanks) Range(book_, sheet_, {Area{1, 1, kMaxRows, kMaxColumns}}).ClearContents();
        for (int32_t c = 1; c <= clip.columns; ++c)
            for (int32_t r = 1; r <= clip.rows; ++r) {
                const int32_t tr = r0 + r - 1, tc = c0 + c - 1;
                // The part of the copy that would fall off the sheet is dropped without an error.
                if (tr > kMaxRows || tc > kMaxColumns) continue;
                const bool blank = src.IsBlank(r, c);
                // A skipped blank leaves the target's value and formula in place. Otherwise the
                // formula is removed along with the old value, so that no later evaluation
                // overwrites what was pasted.
                if (!(blank && skipBlanks)) {
                    if (!s.formulas.empty()) s.formulas.erase(SheetData::Key(tr, tc));
                    s.Store(tr, tc, blank ? Variant() : src.Get(r, c));
                }
                // Only a copied block gets here with xlPasteAll, as whole sheets were handled
                // above. Copy gave each of its cells a style of its own, so the look does not
                // depend on the row and column formats at the target.
                if (paste == xlPasteAll) s.SetOwnStyle(tr, tc, src.OwnStyle(r, c));
            }
        s.Touch();
    } else {
        return Status::Fail("The paste type " + std::to_string(paste) + " is not provided.");
    }
    // Selects the pasted block, cut off at the sheet's edge: three rows pasted at row 5 select
    // rows 5 to 7.
    s.selection = {Area{r0, c0, std::min(kMaxRows, r0 + clip.rows - 1), std::min(kMaxColumns, c0 + clip.columns - 1)}};
    if (clip.wholeSheet) s.selection = {Area{1, 1, kMaxRows, kMaxColumns}};
    if (book_) book_->saved = false;
    return Status::Ok();
}

Status Range::SetNumberFormat(const std::string& format) const {
    if (auto st = Check(); !st) return st;
    // An empty format stands for General, so the stored format is never empty when set through
    // here.
    ApplyStyle(*sheet_, areas_, [&](Style& st) { st.numberFormat = format.empty() ? "General" : format; });
    if (book_) book_->saved = false;
    return Status::Ok();
}

Result<std::string> Range::NumberFormat() const {
    if (auto st = Check(); !st) return st;
    return detail::StyleOf(sheet_->StyleAt(areas_[0].row1, areas_[0].col1)).numberFormat;
}

// Gives the first cell's value as it is displayed under its number format, where ValueAsText
// converts the value without regard to the format.
Result<std::string> Range::Text() const {
    if (auto st = Check(); !st) return st;
    const int32_t r = areas_[0].row1, c = areas_[0].col1;
    return detail::Display(sheet_->Get(r, c), detail::StyleOf(sheet_->StyleAt(r, c)).numberFormat);
}

sheet::Font Range::Font() const { return sheet::Font(*this); }
sheet::Interior Range::Interior() const { return sheet::Interior(*this); }

namespace {

// Changes the style of the range's cells; the workbook then has unsaved changes.
Status SetStyle(const Range& range, const std::shared_ptr<detail::BookData>& book,
                const std::shared_ptr<SheetData>& sheet, const std::function<void(Style&)>& change) {
    // The sheet is used without a test, so callers must have had a successful Check first.
    ApplyStyle(*sheet, range.Areas(), change);
    if (book) book->saved = false;
    return Status::Ok();
}

}  // namespace

Status Range::SetHorizontalAlignment(int alignment) const {
    if (auto st = Check(); !st) return st;
    if (alignment != xlGeneral && alignment != xlLeft && alignment != xlCenter && alignment != xlRight)
        return Status::Fail("The horizontal alignment " + std::to_string(alignment) + " is not provided.");
    return SetStyle(*this, book_, sheet_, [&](Style& s) { s.hAlign = alignment; });
}

Status Range::SetVerticalAlignment(int alignment) const {
    if (auto st = Check(); !st) return st;
    if (alignment != xlTop && alignment != xlCenter && alignment != xlBottom)
        return Status::Fail("The vertical alignment " + std::to_string(alignment) + " is not provided.");
    return SetStyle(*this, book_, sheet_, [&](Style& s) { s.vAlign = alignment; });
}

int Range::HorizontalAlignment() const {
    if (!Check()) return xlGeneral;
    return detail::StyleOf(sheet_->StyleAt(areas_[0].row1, areas_[0].col1)).hAlign;
}

int Range::VerticalAlignment() const {
    if (!Check()) return xlBottom;
    return detail::StyleOf(sheet_->StyleAt(areas_[0].row1, areas_[0].col1)).vAlign;
}

namespace {

// For settings that are not supported. Asking for the plain state succeeds, as that is already how
// cells are, and anything else fails: SetWrapText(false) is fine, while SetWrapText(true) reports
// that wrapping text is not provided. Nothing is stored and the workbook's saved state does not
// change.
Status PlainOnly(const Status& check, bool plain, const char* what) {
    if (!check) return check;
    if (!plain) return Status::Fail(std::string(what) + " is not provided.");
    return Status::Ok();
}

}  // namespace

Status Range::SetWrapText(bool wrap) const { return PlainOnly(Check(), !wrap, "Wrapping text"); }
Status Range::SetOrientation(int degrees) const { return PlainOnly(Check(), degrees == 0, "Rotated text"); }
Status Range::SetAddIndent(bool indent) const { return PlainOnly(Check(), !indent, "Indenting"); }
Status Range::SetShrinkToFit(bool shrink) const { return PlainOnly(Check(), !shrink, "Shrinking text to fit"); }
Status Range::SetMergeCells(bool merge) const { return PlainOnly(Check(), !merge, "Merging cells"); }

Status Range::SetColumnWidth(double width) const {
    if (auto st = Check(); !st) return st;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(width >= 0 && width <= 255)) return Status::Fail("A column width must lie between 0 and 255.");
    SheetData& s = *sheet_;
    for (const Area& a : areas_) {
        if (WholeRows(a)) {
            // Whole rows span all columns, so the width goes to every column that is used or
            // already has a width entry, rather than to the full width of the sheet.
            s.columnWidth.assign(std::max<size_t>(s.columnWidth.size(), size_t(std::max(s.LastColumn(), 1))), width);
            continue;
        }
        if (int32_t(s.columnWidth.size()) < a.col2) s.columnWidth.resize(size_t(a.col2), 0);
        for (int32_t c = a.col1; c <= a.col2; ++c) s.columnWidth[size_t(c - 1)] = width;
    }
    if (book_) book_->saved = false;
    return Status::Ok();
}

double Range::ColumnWidth() const {
    if (!Check()) return 0;
    return sheet_->WidthOf(areas_[0].col1);
}

Status Range::AutoFit() const {
    if (auto st = Check(); !st) return st;
    // Only a range obtained through Columns has this view; calling AutoFit directly on a plain
    // range fails.
    if (view_ != View::Columns) return Status::Fail("AutoFit applies to the columns of a range.");
    SheetData& s = *sheet_;
    for (const Area& whole : areas_) {
        const Area a = Clamp(s, whole);
        for (int32_t c = a.col1; c <= a.col2; ++c) {
            double widest = 0;
            const int32_t last = std::min(a.row2, s.LastRowOf(c));
            for (int32_t r = a.row1; r <= last; ++r) {
                if (s.IsBlank(r, c)) continue;
                const Style& st = detail::StyleOf(s.StyleAt(r, c));
                const std::string shown = detail::Display(s.Get(r, c), st.numberFormat);
                // Estimates the width from the length of the displayed text, scaled by the font
                // size against 11 points, with a tenth more for bold and a fixed margin. Five
                // characters at 22 points give 5 * 2 + 0.75 = 10.75.
                const double w = double(shown.size()) * (st.fontSize / 11.0) * (st.bold ? 1.1 : 1.0) + 0.75;
                widest = std::max(widest, w);
            }
            // A column with nothing to show keeps its present width.
            if (widest <= 0) continue;
            if (int32_t(s.columnWidth.size()) < c) s.columnWidth.resize(size_t(c), 0);
            // Rounds up to hundredths, so the column does not end up narrower than the estimate,
            // and stays within the 255 that SetColumnWidth allows.
            s.columnWidth[size_t(c - 1)] = std::min(255.0, std::ceil(widest * 100) / 100);
        }
    }
    if (book_) book_->saved = false;
    return Status::Ok();
}

// Keeps its own copy of the range, so a Font stays usable after the range it was taken from is
// gone. The setters change all areas, while the getters read the first cell of the first area.
Font::Font(const Range& range) : range_(std::make_shared<Range>(range)) {}

Status Font::SetBold(bool bold) {
    if (auto st = range_->Check(); !st) return st;
    return SetStyle(*range_, range_->book_, range_->sheet_, [&](Style& s) { s.bold = bold; });
}

Status Font::SetName(const std::string& name) {
    if (auto st = range_->Check(); !st) return st;
    if (name.empty()) return Status::Fail("A font needs a name.");
    return SetStyle(*range_, range_->book_, range_->sheet_, [&](Style& s) { s.fontName = name; });
}

Status Font::SetSize(double points) {
    if (auto st = range_->Check(); !st) return st;
    // The negated test also refuses NaN.
    if (!(points >= 1 && points <= 409)) return Status::Fail("A font size must lie between 1 and 409.");
    return SetStyle(*range_, range_->book_, range_->sheet_, [&](Style& s) { s.fontSize = points; });
}

bool Font::Bold() const {
    if (!range_->Check()) return false;
    return detail::StyleOf(range_->sheet_->StyleAt(range_->Row(), range_->Column())).bold;
}

std::string Font::Name() const {
    if (!range_->Check()) return {};
    return detail::StyleOf(range_->sheet_->StyleAt(range_->Row(), range_->Column())).fontName;
}

double Font::Size() const {
    if (!range_->Check()) return 0;
    return detail::StyleOf(range_->sheet_->StyleAt(range_->Row(), range_->Column())).fontSize;
}

Interior::Interior(const Range& range) : range_(std::make_shared<Range>(range)) {}

Status Interior::SetColorIndex(int index) {
    if (auto st = range_->Check(); !st) return st;
    // Accepts the palette entries 1 to 56 and the separate value for no fill, which is tested
    // first because it need not lie in that range.
    if (index != xlColorIndexNone && (index < 1 || index > 56))
        return Status::Fail("The colour index " + std::to_string(index) + " is not in the palette.");
    return SetStyle(*range_, range_->book_, range_->sheet_, [&](Style& s) { s.fillIndex = index; });
}

int Interior::ColorIndex() const {
    if (!range_->Check()) return xlColorIndexNone;
    return detail::StyleOf(range_->sheet_->StyleAt(range_->Row(), range_->Column())).fillIndex;
}

}  // namespace sheet
