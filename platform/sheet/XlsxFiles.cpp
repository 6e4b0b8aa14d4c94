// .xlsx workbooks: read with libzip and expat, written with libxlsxwriter.
#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/SaveFiles.h"
#include "platform/forms/Numbers.h"
#include "platform/sheet/Formula.h"
#include "platform/sheet/Store.h"

namespace sheet::detail {

namespace {

using Attrs = const XML_Char**;

// Expat passes attributes as one array of alternating names and values that ends in a null
// pointer, hence the step of two. Names are compared whole, prefix included. The returned text
// belongs to expat and must be copied if it is needed after the handler returns.
const char* Attr(Attrs attrs, const char* name) {
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
    return nullptr;
}

// The local part of a tag name ("x:c" -> "c").
const char* Local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// A decimal attribute of the file, always with a "." whatever the locale; 0 when unreadable.
double Decimal(const char* text) { return forms::ParseNumber(text ? text : "").value_or(0); }

// A callback left unset is skipped. Expat may deliver one run of text in several pieces, so a
// `text` callback has to append rather than assign.
struct XmlHandler {
    std::function<void(const char*, Attrs)> start;
    std::function<void(const char*)> end;
    std::function<void(const char*, int)> text;
};

// Streams one zip entry through expat; false when the entry is missing or malformed.
bool ParseEntry(zip_t* zip, const std::string& name, XmlHandler& handler, bool required = true) {
    zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
    // An optional part that is absent counts as success: the handler is simply not called and the
    // caller keeps its empty defaults.
    if (!file) return !required;
    XML_Parser parser = XML_ParserCreate(nullptr);
    // Expat takes plain function pointers, so the lambdas capture nothing and find the handler
    // through the user data. The handler therefore has to outlive the parse.
    XML_SetUserData(parser, &handler);
    XML_SetElementHandler(
        parser,
        [](void* ud, const XML_Char* tag, const XML_Char** attrs) {
            auto* h = static_cast<XmlHandler*>(ud);
            if (h->start) h->start(Local(tag), attrs);
        },
        [](void* ud, const XML_Char* tag) {
            auto* h = static_cast<XmlHandler*>(ud);
            if (h->end) h->end(Local(tag));
        });
    XML_SetCharacterDataHandler(parser, [](void* ud, const XML_Char* s, int len) {
        auto* h = static_cast<XmlHandler*>(ud);
        if (h->text) h->text(s, len);
    });
    // A small entry is read into a buffer of its size, a large one a block at a time.
    size_t size = 1 << 16;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer is one byte larger than the entry, kept between 4096 bytes and 64 KiB: an entry
    // of 1,000 bytes gets 4096, one of 20,000 gets 20,001, one of a megabyte gets 65,536 and is
    // read in turns. Without a known size the full 64 KiB is used.
    if (zip_stat(zip, name.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        size = size_t(std::clamp<zip_uint64_t>(stat.size + 1, 4096, size));
    std::vector<char> buffer(size);
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) { ok = false; break; }
        // The read that returns 0 bytes is still handed to expat, marked as the last. That is how
        // a document that ends with tags still open is reported as an error instead of passing as
        // complete.
        if (XML_Parse(parser, buffer.data(), int(got), got == 0) == XML_STATUS_ERROR) { ok = false; break; }
        if (got == 0) break;
    }
    XML_ParserFree(parser);
    zip_fclose(file);
    return ok;
}

// ReadStyles asks here only for ids the file does not define itself. An id without a case of its
// own is read as General.
std::string BuiltinFormat(int id) {
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 14: return "m/d/yyyy";
    case 22: return "m/d/yyyy h:mm";
    case 49: return "@";
    default: return "General";
    }
}

// Takes an address of exactly one area and returns its first corner, so "B3" gives row 3, column
// 2. On failure `row` and `col` are left as they were, and StartCell relies on that to keep its
// counted position.
bool ParseCellRef(const char* ref, int32_t& row, int32_t& col) {
    std::vector<Area> areas;
    if (!ref || !ParseAddress(ref, areas) || areas.size() != 1) return false;
    row = areas[0].row1;
    col = areas[0].col1;
    return true;
}

// An unknown text becomes #VALUE!, so the result alone cannot tell whether the text was an error
// at all. Where that is in question, StoreCell asks IsErrorText first.
CellError ErrorFromText(const std::string& t) {
    static const std::pair<const char*, CellError> kErrors[] = {
        {"#NULL!", CellError::Null}, {"#DIV/0!", CellError::Div0}, {"#VALUE!", CellError::Value},
        {"#REF!", CellError::Ref},   {"#NAME?", CellError::Name},  {"#NUM!", CellError::Num},
        {"#N/A", CellError::NA}};
    for (auto& [text, e] : kErrors)
        if (t == text) return e;
    return CellError::Value;
}

// This list has to match the table in ErrorFromText: a text accepted here but absent there would
// turn into #VALUE!.
bool IsErrorText(const std::string& t) {
    return t == "#NULL!" || t == "#DIV/0!" || t == "#VALUE!" || t == "#REF!" || t == "#NAME?" || t == "#NUM!" || t == "#N/A";
}

// What the styles part defines, kept in file order, because fonts, fills and cell formats are
// referred to by their position. A cell's "s" attribute is an index into `xfs`, which leads to the
// style id used in the rest of the program.
struct Styles {
    std::map<int, std::string> formats;
    // The defaults are the ones FormatFor treats as needing no setting, so a font entry that names
    // neither face nor size stays Calibri 11.
    struct FontInfo { bool bold = false; std::string name = "Calibri"; double size = 11; };
    std::vector<FontInfo> fonts;
    std::vector<int> fills;   // colour index per fill
    std::vector<uint16_t> xfs;  // style id per cell format
};

// Fills `st` in a single pass, which works because fonts, fills and number formats stand before
// the cell formats in a styles part. Each cell format is put together at its closing tag, once its
// alignment child has been seen.
void ReadStyles(zip_t* zip, Styles& st) {
    XmlHandler h;
    std::string section;
    // Cell formats are taken only inside "cellXfs". The same "xf" tag also occurs in the list of
    // named style formats, and counting those would shift the indexes that cells use.
    bool inXfs = false, inFont = false, inFill = false;
    int xfFormat = 0, xfFont = 0, xfFill = 0;
    Style xfStyle;
    auto finishXf = [&] {
        Style s = xfStyle;
        // A format code defined in the file wins over the built-in table for the same id.
        s.numberFormat = st.formats.count(xfFormat) ? st.formats[xfFormat] : BuiltinFormat(xfFormat);
        if (xfFont >= 0 && xfFont < int(st.fonts.size())) {
            s.bold = st.fonts[size_t(xfFont)].bold;
            s.fontName = st.fonts[size_t(xfFont)].name;
            s.fontSize = st.fonts[size_t(xfFont)].size;
        }
        if (xfFill >= 0 && xfFill < int(st.fills.size())) s.fillIndex = st.fills[size_t(xfFill)];
        // One entry is added per "xf", even when two describe the same style, so that positions in
        // `xfs` stay those of the file.
        st.xfs.push_back(InternStyle(s));
    };
    bool inXf = false;
    h.start = [&](const char* tag, Attrs a) {
        const std::string t = tag;
        if (t == "numFmt") {
            const char* id = Attr(a, "numFmtId");
            const char* code = Attr(a, "formatCode");
            if (id && code) st.formats[std::atoi(id)] = code;
        } else if (t == "font" && !inXfs) {
            inFont = true;
            st.fonts.emplace_back();
        } else if (inFont && t == "b") {
            // A bare "b" element means bold; val="0" switches it off.
            const char* v = Attr(a, "val");
            st.fonts.back().bold = !v || std::strcmp(v, "0") != 0;
        } else if (inFont && t == "sz") {
            if (const char* v = Attr(a, "val")) st.fonts.back().size = Decimal(v);
        } else if (inFont && t == "name") {
            if (const char* v = Attr(a, "val")) st.fonts.back().name = v;
        } else if (t == "fill") {
            inFill = true;
            // The entry is added before a colour is known, so a fill without one still holds its
            // place in the numbering.
            st.fills.push_back(xlColorIndexNone);
        } else if (inFill && t == "fgColor") {
            if (const char* rgb = Attr(a, "rgb")) {
                // The text is hexadecimal with alpha in front: "FFFF0000" is masked to 0xFF0000,
                // pure red, before the palette is asked for its index.
                const auto value = uint32_t(std::strtoul(rgb, nullptr, 16));
                const int idx = PaletteIndex(value & 0xFFFFFF);
                st.fills.back() = idx > 0 ? idx : xlColorIndexNone;
            } else if (const char* ix = Attr(a, "indexed")) {
                // Indexed colours 8 to 63 are the palette's 1 to 56, so indexed="10" becomes 3.
                // Numbers outside that span, such as 64, leave the cell without a fill.
                const int idx = std::atoi(ix) - 7;
                st.fills.back() = idx >= 1 && idx <= 56 ? idx : xlColorIndexNone;
            }
        } else if (t == "cellXfs") {
            inXfs = true;
        } else if (inXfs && t == "xf") {
            inXf = true;
            xfStyle = Style{};
            const char* f = Attr(a, "numFmtId");
            const char* fo = Attr(a, "fontId");
            const char* fi = Attr(a, "fillId");
            // A missing id counts as 0, the first entry of its list.
            xfFormat = f ? std::atoi(f) : 0;
            xfFont = fo ? std::atoi(fo) : 0;
            xfFill = fi ? std::atoi(fi) : 0;
        } else if (inXf && t == "alignment") {
            if (const char* hz = Attr(a, "horizontal")) {
                const std::string v = hz;
                xfStyle.hAlign = v == "center" ? xlCenter : v == "left" ? xlLeft : v == "right" ? xlRight : xlGeneral;
            }
            if (const char* vt = Attr(a, "vertical")) {
                const std::string v = vt;
                xfStyle.vAlign = v == "center" ? xlCenter : v == "top" ? xlTop : xlBottom;
            }
        }
    };
    h.end = [&](const char* tag) {
        const std::string t = tag;
        if (t == "font") inFont = false;
        else if (t == "fill") inFill = false;
        else if (t == "cellXfs") inXfs = false;
        else if (t == "xf" && inXf) { finishXf(); inXf = false; }
    };
    // The part is optional and its outcome is not passed on: a workbook without styles is still
    // read, with cells falling back to style 0.
    ParseEntry(zip, "xl/styles.xml", h, false);
}

// Zip entries have no leading slash. "/xl/worksheets/sheet1.xml" loses its slash, while
// "worksheets/sheet1.xml" is relative to the workbook's folder and gets "xl/" in front; both name
// the same entry.
std::string Resolve(const std::string& target) {
    if (target.rfind("/", 0) == 0) return target.substr(1);
    return "xl/" + target;
}

// The sheets in workbook order with their relationship ids, and the active tab.
struct SheetList {
    std::vector<std::pair<std::string, std::string>> refs;
    // Counted from 0 and taken from the file unchecked; ReadXlsx brings it within the number of
    // sheets.
    size_t activeTab = 0;
};

bool ReadSheetList(zip_t* zip, SheetList& list) {
    XmlHandler wb;
    wb.start = [&](const char* tag, Attrs a) {
        if (std::strcmp(tag, "sheet") == 0) {
            const char* name = Attr(a, "name");
            const char* rid = nullptr;  // the relationship id, whatever prefix its namespace has
            // The colon is required so that only a namespaced "id" counts as the relationship id.
            // The sheet's own "sheetId" has no prefix and a different local name, and is passed
            // over.
            for (int i = 0; a[i]; i += 2)
                if (std::strchr(a[i], ':') && std::strcmp(Local(a[i]), "id") == 0) rid = a[i + 1];
            if (name && rid) list.refs.emplace_back(name, rid);
        } else if (std::strcmp(tag, "workbookView") == 0) {
            if (const char* at = Attr(a, "activeTab")) list.activeTab = size_t(std::atoi(at));
        }
    };
    // A workbook that lists no sheets is refused here. ReadXlsx depends on this when it subtracts
    // one from the number of sheets.
    return ParseEntry(zip, "xl/workbook.xml", wb) && !list.refs.empty();
}

// The part each relationship id of the workbook names.
bool ReadRelationships(zip_t* zip, std::map<std::string, std::string>& targets) {
    XmlHandler rels;
    rels.start = [&](const char* tag, Attrs a) {
        if (std::strcmp(tag, "Relationship") == 0) {
            const char* id = Attr(a, "Id");
            const char* target = Attr(a, "Target");
            if (id && target) targets[id] = Resolve(target);
        }
    };
    return ParseEntry(zip, "xl/_rels/workbook.xml.rels", rels);
}

// The shared strings, phonetic runs left out; a workbook without them has none.
bool ReadSharedStrings(zip_t* zip, std::vector<std::string>& shared) {
    XmlHandler ss;
    // Only text inside "t" within "si" is kept. `inPhonetic` shuts out the "t" elements of
    // phonetic runs, which would otherwise be joined to the visible string.
    bool inSi = false, inT = false, inPhonetic = false;
    std::string current;
    ss.start = [&](const char* tag, Attrs) {
        // The string is cleared at "si", not at "t": rich text is split into runs with a "t" each,
        // and the runs "Hello " and "world" have to add up to "Hello world".
        if (std::strcmp(tag, "si") == 0) { inSi = true; current.clear(); }
        else if (std::strcmp(tag, "rPh") == 0) inPhonetic = true;
        else if (inSi && !inPhonetic && std::strcmp(tag, "t") == 0) inT = true;
    };
    ss.end = [&](const char* tag) {
        // An empty string is added as well, since cells refer to shared strings by position.
        if (std::strcmp(tag, "si") == 0) { shared.push_back(current); inSi = false; }
        else if (std::strcmp(tag, "rPh") == 0) inPhonetic = false;
        else if (std::strcmp(tag, "t") == 0) inT = false;
    };
    ss.text = [&](const char* s, int len) { if (inT) current.append(s, size_t(len)); };
    return ParseEntry(zip, "xl/sharedStrings.xml", ss, false);
}

// One worksheet part into a sheet: cells with their values and styles, row and column styles,
// column widths, frozen panes and the selection.
class SheetReader {
public:
    // The callbacks capture `this`, and the strings and styles are held by reference. The reader
    // therefore has to stay in place, and both tables have to stay alive and complete, until the
    // parse has ended.
    SheetReader(SheetData& sheet, const std::vector<std::string>& shared, const Styles& styles)
        : s_(sheet), shared_(shared), styles_(styles) {
        handler_.start = [this](const char* tag, Attrs a) { Start(tag, a); };
        handler_.text = [this](const char* str, int len) { if (inValue_) text_.append(str, size_t(len)); };
        handler_.end = [this](const char* tag) { End(tag); };
    }
    XmlHandler& handler() { return handler_; }

private:
    // Turns the file's cell format index into a style id; a missing or out-of-range index gives 0.
    // Rows, columns and cells store that id plus one, so that 0 there can mean "no style set", and
    // WriteXlsx takes the one off again.
    uint16_t StyleId(const char* s) const {
        if (!s) return 0;
        const int i = std::atoi(s);
        return i >= 0 && i < int(styles_.xfs.size()) ? styles_.xfs[size_t(i)] : 0;
    }

    // A cell is gathered over several calls: "c" resets the state, "v" or an inline "t" lets text
    // in, and the closing "c" stores the result. Formula elements are not collected, so a formula
    // cell is read as its last saved value.
    void Start(const char* tag, Attrs a) {
        const std::string t = tag;
        if (t == "row") {
            StartRow(a);
        } else if (t == "c") {
            StartCell(a);
        } else if (t == "v") {
            inValue_ = true;
            hasValue_ = true;
        } else if (t == "is") {
            // A "t" counts only inside "is". The text of several runs gathers in the same buffer.
            inInline_ = true;
        } else if (inInline_ && t == "t") {
            inValue_ = true;
            hasValue_ = true;
        } else if (t == "col") {
            ReadColumns(a);
        } else if (t == "pane") {
            ReadPane(a);
        } else if (t == "selection") {
            int32_t r, c;
            // A sheet with panes can have several selections; the last one with a readable active
            // cell wins. The selection is reduced to that single cell.
            if (ParseCellRef(Attr(a, "activeCell"), r, c)) {
                s_.activeRow = r;
                s_.activeColumn = c;
                s_.selection = {Area{r, c, r, c}};
            }
        }
    }

    void StartRow(Attrs a) {
        // The row number may be left out, in which case the row follows the one before: after row
        // 5 comes row 6, and the first row is 1 because `row_` starts at 0.
        if (const char* r = Attr(a, "r")) row_ = std::atoi(r);
        else ++row_;
        nextCol_ = 1;
        const char* custom = Attr(a, "customFormat");
        // The row's style applies only when the file flags it as custom. Style 0 is not stored,
        // since it is what a row has without an entry.
        if (custom && std::strcmp(custom, "0") != 0 && row_ >= 1 && row_ <= kMaxRows)
            if (const uint16_t id = StyleId(Attr(a, "s"))) s_.rowStyle[row_] = uint16_t(id + 1);
    }

    void StartCell(Attrs a) {
        // A cell without a usable reference takes the next place in its row. After a cell at D7,
        // which is column 4, the next one lands in column 5 of row 7.
        int32_t r = row_, c = nextCol_;
        if (const char* ref = Attr(a, "r")) ParseCellRef(ref, r, c);
        // The reference has the last word on the row as well, so cells without one that follow it
        // stay in that row.
        row_ = r;
        col_ = c;
        nextCol_ = c + 1;
        const char* ty = Attr(a, "t");
        type_ = ty ? ty : "n";
        cellStyle_ = StyleId(Attr(a, "s"));
        // Text and flag are reset for each cell; otherwise a cell without a value would store that
        // of the cell before it.
        text_.clear();
        hasValue_ = false;
    }

    void ReadColumns(Attrs a) {
        const char* mn = Attr(a, "min");
        const char* mx = Attr(a, "max");
        if (!mn || !mx) return;
        // The file gives a range of columns, counted from 1 with both ends included; here it is
        // cut to the columns a sheet can have.
        const int32_t c1 = std::max(1, std::atoi(mn)), c2 = std::min(kMaxColumns, std::atoi(mx));
        const char* w = Attr(a, "width");
        const char* custom = Attr(a, "customWidth");
        const uint16_t id = StyleId(Attr(a, "style"));
        // A range is applied only when its ends, after the cut, lie less than 1024 apart; a wider
        // one is passed over entirely, for width and style alike.
        for (int32_t c = c1; c <= c2 && c2 - c1 < 1024; ++c) {
            if (w && custom && std::strcmp(custom, "0") != 0) {
                // The list grows only as far as needed. Gaps are filled with 0, which WriteXlsx
                // takes as "no width of its own".
                if (int32_t(s_.columnWidth.size()) < c) s_.columnWidth.resize(size_t(c), 0);
                // The file holds the width with its cell padding of 5 pixels.
                const double stored = Decimal(w);
                // With 7 pixels to a character, a stored 9.140625 is 63.98 pixels; less 5 that is
                // 58.98, or 8.426 characters, rounded to 8.43. Widths of 1 or less are kept as
                // they stand, so a zero width does not become negative.
                s_.columnWidth[size_t(c - 1)] = stored > 1 ? std::round((stored * 7 - 5) / 7 * 100) / 100 : stored;
            }
            if (id) {
                if (int32_t(s_.columnStyle.size()) < c) s_.columnStyle.resize(size_t(c), 0);
                s_.columnStyle[size_t(c - 1)] = uint16_t(id + 1);
            }
        }
    }

    void ReadPane(Attrs a) {
        // Only frozen panes are taken. There the split attributes count columns and rows, while
        // for a pane that is merely split they hold a distance.
        const char* state = Attr(a, "state");
        if (state && (std::strcmp(state, "frozen") == 0 || std::strcmp(state, "frozenSplit") == 0)) {
            // The limit leaves at least one column, and below one row, that is not frozen.
            if (const char* x = Attr(a, "xSplit")) s_.frozenColumns = std::clamp(std::atoi(x), 0, kMaxColumns - 1);
            if (const char* y = Attr(a, "ySplit")) s_.frozenRows = std::clamp(std::atoi(y), 0, kMaxRows - 1);
        }
    }

    void End(const char* tag) {
        const std::string t = tag;
        if (t == "v" || t == "t") inValue_ = false;
        else if (t == "is") inInline_ = false;
        else if (t == "c") StoreCell();
    }

    // Runs at the closing "c", when type, style and text are all known. Positions outside the
    // sheet are dropped here, before they can reach the sheet's storage.
    void StoreCell() {
        if (row_ < 1 || col_ < 1 || row_ > kMaxRows) return;
        if (col_ > kMaxColumns) return;
        // The style is set before the test for a value, so a formatted cell without contents keeps
        // its look.
        if (cellStyle_) s_.SetOwnStyle(row_, col_, uint16_t(cellStyle_ + 1));
        if (!hasValue_) return;
        if (type_ == "s") {
            // The text is an index from 0: "3" means the fourth shared string. A negative number
            // turns into a huge one in `size_t` and fails the bound check. An empty string stores
            // nothing, and the cell stays blank.
            const size_t i = size_t(std::atol(text_.c_str()));
            if (i < shared_.size() && !shared_[i].empty()) s_.Store(row_, col_, Variant(shared_[i]));
        } else if (type_ == "str" || type_ == "inlineStr") {
            // A formula's text result can be the name of an error. WriteXlsx writes error cells in
            // that form, a formula with the error's text as its result, and this test turns them
            // back into errors.
            if (IsErrorText(text_)) s_.Store(row_, col_, Variant(ErrorFromText(text_)));
            else if (!text_.empty()) s_.Store(row_, col_, Variant(text_));
        } else if (type_ == "e") {
            s_.Store(row_, col_, Variant(ErrorFromText(text_)));
        } else if (type_ == "b") {
            // Truth values are stored as the numbers 1 and 0.
            s_.Store(row_, col_, Variant(text_ == "1" ? 1.0 : 0.0));
        } else {
            // The remaining types, plain numbers above all, come here. Text that does not parse as
            // a number stores nothing.
            double number = 0;
            if (ParseCellNumber(text_, number)) s_.Store(row_, col_, Variant(number));
        }
    }

    SheetData& s_;
    const std::vector<std::string>& shared_;
    const Styles& styles_;
    XmlHandler handler_;
    // Positions count from 1. `nextCol_` is the column for a cell that does not name its own.
    int32_t row_ = 0, col_ = 0, nextCol_ = 1;
    std::string type_, text_;
    // `inValue_` lets text in at the moment; `hasValue_` remembers until the end of the cell that
    // a value element was there at all, even an empty one.
    bool inValue_ = false, inInline_ = false, hasValue_ = false;
    uint16_t cellStyle_ = 0;
};

}  // namespace

// Works from the outside in: the workbook names sheets by relationship id, the relationships lead
// to their parts, and the cells in those parts point into the shared strings and styles, which
// must therefore be read first. One sheet that is missing or malformed fails the whole file.
Result<std::shared_ptr<BookData>> ReadXlsx(const std::filesystem::path& path) {
    int err = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    const std::string notBook = "The file " + path.string() + " is not a workbook.";
    if (!zip) return Status::Fail(notBook);
    // Closes the archive on every way out of the function, the failures below included.
    struct Closer { zip_t* z; ~Closer() { zip_discard(z); } } closer{zip};

    SheetList list;
    std::map<std::string, std::string> targets;
    std::vector<std::string> shared;
    if (!ReadSheetList(zip, list) || !ReadRelationships(zip, targets) || !ReadSharedStrings(zip, shared))
        return Status::Fail(notBook);
    Styles styles;
    ReadStyles(zip, styles);

    auto book = std::make_shared<BookData>();
    for (const auto& [name, rid] : list.refs) {
        auto sd = std::make_shared<SheetData>();
        sd->name = name;
        SheetReader reader(*sd, shared, styles);
        auto it = targets.find(rid);
        if (it == targets.end() || !ParseEntry(zip, it->second, reader.handler())) return Status::Fail(notBook);
        book->sheets.push_back(sd);
    }
    // The subtraction cannot wrap: ReadSheetList refused an empty list, and each listed sheet has
    // been added by now. An active tab of 9 in a book of three sheets becomes 2, the last one.
    book->activeSheet = std::min(list.activeTab, book->sheets.size() - 1);
    return book;
}

namespace {

// `n` is an offset from `base` when relative, otherwise the row or column itself. As a column, a
// relative -1 from base 3 gives "B", while an absolute 2 gives "$B".
std::string A1Part(const char* kind, bool relative, int32_t n, int32_t base, bool column) {
    (void)kind;
    const int32_t v = relative ? base + n : n;
    const std::string s = column ? ColumnLetters(v) : std::to_string(v);
    return relative ? s : "$" + s;
}

// The A1 form of an R1C1 formula entered at (row, col): references rewritten, the rest kept.
std::string ToA1(const std::string& r1c1, int32_t row, int32_t col) {
    // Entered at row 5, column 2, "=SUM(R[-2]C:R[-1]C)" becomes "=SUM(B3:B4)": the word SUM and
    // the signs are copied one character at a time, R[-2] is 5 - 2 = 3, R[-1] is 4, and the bare C
    // is column 2 itself.
    std::string out;
    size_t i = 0;
    const size_t n = r1c1.size();
    // Reads one half of a reference at `i` and moves `i` past it. "R" alone is an offset of 0,
    // "R[-2]" an offset of -2, "R2" the absolute row 2. When the letter is not there, `i` stays
    // put and only `present` is set, so the other results must not be used.
    auto readPart = [&](char letter, bool& present, bool& relative, int32_t& value) {
        present = false;
        if (i < n && std::toupper(static_cast<unsigned char>(r1c1[i])) == letter) {
            present = true;
            relative = true;
            value = 0;
            ++i;
            if (i < n && r1c1[i] == '[') {
                const size_t close = r1c1.find(']', i);
                value = std::atoi(r1c1.substr(i + 1, close - i - 1).c_str());
                i = close + 1;
            } else if (i < n && std::isdigit(static_cast<unsigned char>(r1c1[i]))) {
                relative = false;
                size_t end = i;
                while (end < n && std::isdigit(static_cast<unsigned char>(r1c1[end]))) ++end;
                value = std::atoi(r1c1.substr(i, end - i).c_str());
                i = end;
            }
        }
    };
    bool inText = false;
    while (i < n) {
        const char ch = r1c1[i];
        // A doubled quote inside a text flips the flag twice and so leaves it as it was;
        // references are not looked for until the text has really ended.
        if (ch == '"') inText = !inText;
        // A reference can begin only where the character before is not a letter or digit.
        // Otherwise the C inside a longer word would be rewritten.
        const bool startsWord = i == 0 || !std::isalnum(static_cast<unsigned char>(r1c1[i - 1]));
        if (!inText && startsWord && (ch == 'R' || ch == 'C' || ch == 'r' || ch == 'c')) {
            // Looks ahead over the whole word before anything is read as a reference: names such
            // as ROUND or COUNT begin with the same letters and are told apart by the bracket that
            // follows.
            size_t end = i;
            while (end < n && std::isalnum(static_cast<unsigned char>(r1c1[end]))) ++end;
            if (end < n && r1c1[end] == '(') {  // a function name
                out.append(r1c1, i, end - i);
                i = end;
                continue;
            }
            bool rp, rr, cp, cr;
            int32_t rv, cv;
            readPart('R', rp, rr, rv);
            readPart('C', cp, cr, cv);
            // R1C1 puts the row first and A1 the column, so the halves change places: R2C3 becomes
            // "$C$2".
            if (rp && cp) {
                out += A1Part("C", cr, cv, col, true) + A1Part("R", rr, rv, row, false);
            } else {
                // A whole column or row: "A:A" alone, "A:C" as a range.
                const std::string part = cp ? A1Part("C", cr, cv, col, true) : A1Part("R", rr, rv, row, false);
                // A part next to a colon is one end of a range and must not be doubled: C1:C3
                // becomes "$A:$C", while a lone C1 becomes "$A:$A".
                const bool rangeBefore = !out.empty() && out.back() == ':';
                const bool rangeAfter = i < n && r1c1[i] == ':';
                out += part;
                if (!rangeBefore && !rangeAfter) out += ":" + part;
            }
            continue;
        }
        out += ch;
        ++i;
    }
    return out;
}

// Keeps one library format per style id, so cells that share a style share the format. The formats
// belong to the workbook and are gone once it is closed or freed. The id expected here is the
// plain one, without the added one used in the sheet's stored styles; 0 means the library's
// default.
lxw_format* FormatFor(lxw_workbook* wb, std::map<uint16_t, lxw_format*>& cache, uint16_t id) {
    if (id == 0) return nullptr;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    const Style& s = StyleOf(id);
    lxw_format* f = workbook_add_format(wb);
    // From here on only what differs from a new format's defaults is set: General, Calibri, size
    // 11, bottom alignment.
    if (s.numberFormat != "General") format_set_num_format(f, s.numberFormat.c_str());
    if (s.bold) format_set_bold(f);
    if (s.fontName != "Calibri") format_set_font_name(f, s.fontName.c_str());
    if (s.fontSize != 11) format_set_font_size(f, s.fontSize);
    switch (s.hAlign) {
    case xlCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
    case xlLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
    case xlRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
    default: break;
    }
    if (s.vAlign == xlTop) format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    else if (s.vAlign == xlCenter) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (s.fillIndex != xlColorIndexNone) {
        // For a solid pattern without a foreground colour, the library uses the background colour
        // as the colour of the fill.
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, PaletteRgb(s.fillIndex));
    }
    cache.emplace(id, f);
    return f;
}

// The C numeric locale for this thread while it lives: libxlsxwriter prints numbers with the
// C library, which would otherwise write a decimal comma in some locales.
class CNumericLocale {
public:
    // Starts from a copy of the global locale and replaces only the numeric part; `newlocale`
    // takes over that copy. `uselocale` acts on the calling thread alone, so other threads keep
    // their number format.
    CNumericLocale() : c_(newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE))) {
        if (c_) old_ = uselocale(c_);
    }
    ~CNumericLocale() {
        if (!c_) return;
        // The old locale goes back into use first, because a locale must not be freed while a
        // thread still uses it.
        uselocale(old_);
        freelocale(c_);
    }
    // A copy would restore and free the same locale a second time.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t c_;
    locale_t old_ = LC_GLOBAL_LOCALE;
};

}  // namespace

namespace {

// The descriptors this process has open, but for the one that lists them.
std::set<int> OpenDescriptors() {
    // Without a readable /proc the set is empty, which callers cannot tell from having found
    // nothing.
    std::set<int> fds;
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing) return fds;
    // The "." and ".." entries are skipped, and so is the listing's own descriptor, whose number
    // is free again once the listing is closed.
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(listing)) fds.insert(std::atoi(entry->d_name));
    ::closedir(listing);
    return fds;
}

// The library leaves its temporary files open when it stops at a failure (a full disk), holding
// their space until the program ends. Each descriptor opened since `before` on a removed file of
// the folder is pointed at /dev/null instead: the space comes back at once, and the descriptor
// stays taken, as the library's stream that holds it may still be flushed at the program's end.
void ReleaseTemporaryFiles(const std::set<int>& before, const std::string& folder) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    // The slash keeps a folder "/data/a" from matching files in "/data/ab". The suffix is what
    // Linux adds to the link of an open file whose name has been removed, so a file that still has
    // its name is left alone.
    const std::string prefix = folder + "/", removed = " (deleted)";
    for (const int fd : OpenDescriptors()) {
        if (before.count(fd) || fd == null) continue;
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
        // `dup2` closes the old file and puts /dev/null under the same number in one step.
        if (!ec && target.starts_with(prefix) && target.ends_with(removed)) ::dup2(null, fd);
    }
    ::close(null);
}

// Whether each sheet's part of the written package holds at least the bytes of the cells the
// library kept for it: the library writes its temporary files without looking at the outcome,
// so a disk that filled and emptied again can leave a package that closes well around a cut sheet.
bool SheetsWhole(const std::filesystem::path& path, const std::vector<zip_uint64_t>& cellBytes) {
    int err = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!zip) return false;
    bool whole = true;
    // The library numbers the parts from 1 in the order the sheets were added, so entry 0 belongs
    // to sheet1.xml.
    for (size_t i = 0; i < cellBytes.size() && whole; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        // The size compared is the unpacked one. The part holds the cells and the XML around them,
        // so it can never be smaller than the cells alone: with 5,000 bytes of cells, a part of
        // 4,800 was cut short.
        whole = zip_stat(zip, part.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size >= cellBytes[i];
    }
    zip_discard(zip);
    return whole;
}

// The bytes of cells the library has put in a sheet's temporary file, or the error number of a
// write to it that failed (the stream keeps the failure, not its number: one more flush tells it).
int CellBytes(lxw_worksheet* sheet, zip_uint64_t& bytes) {
    // A sheet without a temporary file is no error; `bytes` then keeps the caller's value.
    FILE* cells = sheet->optimize_tmpfile;
    if (!cells) return 0;
    errno = 0;
    const bool flushed = std::fflush(cells) == 0;
    // The stream's error flag is checked as well as the flush, since a write that failed earlier
    // leaves the flag set even if this flush succeeds. When the system gives no number, EIO stands
    // in, so a failure is never returned as 0.
    if (!flushed || std::ferror(cells)) return errno != 0 ? errno : EIO;
    struct stat st {};
    if (::fstat(::fileno(cells), &st) != 0) return errno;
    // Measured after the flush, so the bytes that were waiting in the stream's buffer are counted.
    bytes = zip_uint64_t(st.st_size);
    return 0;
}

// Whether the folder has room for a file of that many bytes, the XML of the largest sheet that the
// library writes while it packs the workbook: without it the library would pack a cut sheet without
// a word. 0, or the error number a file of that size meets (the disk is full, the file too large).
int RoomFor(const std::string& folder, zip_uint64_t bytes) {
    // The file has no name and vanishes when it is closed, so nothing needs cleaning up. The room
    // is given back at the same moment: this is a test, not a reservation that lasts.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system without unnamed files or without reserving room leaves it to the check after.
    if (fd < 0) return 0;
    // `fallocate` claims real blocks, where merely setting the file's length would succeed on a
    // full disk. The error number is taken before `close` can change it.
    const int error = ::fallocate(fd, 0, 0, off_t(bytes)) == 0 ? 0 : errno;
    ::close(fd);
    return error == EOPNOTSUPP || error == EINVAL ? 0 : error;
}

// Ends a workbook whose cells did not all reach their temporary files: the files are closed here,
// where they are known to be open, and nothing is packed.
void Abandon(lxw_workbook* wb, const std::vector<lxw_worksheet*>& sheets) {
    // Both pointers are cleared after the stream is closed, so that freeing the workbook cannot
    // reach a closed stream through the sheet.
    for (lxw_worksheet* sheet : sheets) {
        if (sheet->optimize_tmpfile) std::fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
        sheet->file = nullptr;
    }
    lxw_workbook_free(wb);
}

}  // namespace

// Cells go out first, sheet by sheet and row by row, into the library's temporary files. Before
// packing, those files and the free room are checked; after packing, the descriptors are released
// and the finished package is measured. `abandon` serves only the time before `workbook_close`,
// which frees the workbook itself.
Status WriteXlsx(BookData& book, const std::filesystem::path& path) {
    // Has to live until the function returns, as numbers are printed both while cells are written
    // and while the workbook is packed.
    CNumericLocale numbers;
    lxw_workbook_options options = {};
    // In this mode the library holds just the current row in memory and writes finished ones to a
    // temporary file. Rows must therefore come in rising order, and a row cannot be changed once a
    // later one has begun. Texts are written inside the cells instead of as shared strings.
    options.constant_memory = LXW_TRUE;
    const std::string tmpdir = path.parent_path().string();
    // The temporary files go to the target's own folder, which is also the folder that RoomFor
    // tests and ReleaseTemporaryFiles searches. `tmpdir` is a named variable because the options
    // keep only a pointer to its characters.
    options.tmpdir = const_cast<char*>(tmpdir.c_str());
    // Taken before the library opens anything, so that descriptors missing from this set are known
    // to be newer than the workbook.
    const std::set<int> before = OpenDescriptors();
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) return Status::Fail("the file cannot be created");
    std::map<uint16_t, lxw_format*> formats;
    std::vector<lxw_worksheet*> sheets;
    auto abandon = [&](const std::string& why) {
        Abandon(wb, sheets);
        ReleaseTemporaryFiles(before, tmpdir);
        return Status::Fail(why);
    };
    for (size_t si = 0; si < book.sheets.size(); ++si) {
        SheetData& s = *book.sheets[si];
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.c_str());
        // The library checks names itself and returns null for one that is too long, holds a
        // forbidden character or is already in use.
        if (!ws) return abandon("the sheet name " + s.name + " is refused");
        sheets.push_back(ws);
        if (si == book.activeSheet) worksheet_activate(ws);
        const int32_t lastCol = s.LastColumn();
        // The two lists can differ in length, so the loop runs to the longer one and a missing
        // entry counts as 0.
        const int32_t styledCols = int32_t(std::max(s.columnStyle.size(), s.columnWidth.size()));
        for (int32_t c = 1; c <= styledCols; ++c) {
            const uint16_t cs = c <= int32_t(s.columnStyle.size()) ? s.columnStyle[size_t(c - 1)] : 0;
            const double w = c <= int32_t(s.columnWidth.size()) ? s.columnWidth[size_t(c - 1)] : 0;
            if (!cs && w <= 0) continue;
            // The library counts columns from 0. A stored style of 5 stands for id 4; a column
            // that has only a width gets id 0, the default format.
            worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), w > 0 ? w : LXW_DEF_COL_WIDTH,
                                 FormatFor(wb, formats, cs ? uint16_t(cs - 1) : 0));
        }
        // The sheet's style covers the columns beyond those listed. Unlike the row and column
        // styles it is the plain id, so nothing is taken off.
        if (s.sheetStyle != 0 && styledCols < kMaxColumns)
            worksheet_set_column(ws, lxw_col_t(styledCols), kMaxColumns - 1, LXW_DEF_COL_WIDTH,
                                 FormatFor(wb, formats, s.sheetStyle));
        // No one is subtracted here: the library wants the first row and column that scroll, and
        // with 2 frozen rows that is index 2.
        if (s.frozenRows > 0 || s.frozenColumns > 0)
            worksheet_freeze_panes(ws, lxw_row_t(s.frozenRows), lxw_col_t(s.frozenColumns));
        worksheet_set_selection(ws, lxw_row_t(s.activeRow - 1), lxw_col_t(s.activeColumn - 1),
                                lxw_row_t(s.activeRow - 1), lxw_col_t(s.activeColumn - 1));
        // The row styles are ordered by row, so the last key is the lowest styled row on the
        // sheet.
        const int32_t lastRow = std::max(s.LastRow(), s.rowStyle.empty() ? 0 : s.rowStyle.rbegin()->first);
        int32_t styledRows = 0;
        for (const auto& c : s.columns) styledRows = std::max(styledRows, int32_t(c.style.size()));
        // The loop has to reach past the last value: rows that hold only a row style or only
        // styled blank cells would otherwise be lost.
        const int32_t rows = std::max(lastRow, styledRows);
        const int32_t cols = std::max<int32_t>(lastCol, int32_t(s.columns.size()));
        for (int32_t r = 1; r <= rows; ++r) {
            auto rs = s.rowStyle.find(r);
            // Set before the row's cells, while the library still has this row in memory.
            if (rs != s.rowStyle.end() && rs->second)
                worksheet_set_row(ws, lxw_row_t(r - 1), LXW_DEF_ROW_HEIGHT, FormatFor(wb, formats, uint16_t(rs->second - 1)));
            for (int32_t c = 1; c <= cols; ++c) {
                const uint16_t own = s.OwnStyle(r, c);
                // A formula cell counts as filled even when its value is blank. Testing for an
                // empty map first spares sheets without formulas a lookup for each cell.
                const bool hasFormula = !s.formulas.empty() && s.formulas.count(SheetData::Key(r, c));
                if (s.IsBlank(r, c) && !hasFormula) {
                    // A blank cell is written only for a style of its own; row and column styles
                    // have been set above and need no cell.
                    if (own) worksheet_write_blank(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), FormatFor(wb, formats, uint16_t(own - 1)));
                    continue;
                }
                lxw_format* f = FormatFor(wb, formats, s.StyleAt(r, c));
                const Variant v = s.Get(r, c);
                const auto row0 = lxw_row_t(r - 1);
                const auto col0 = lxw_col_t(c - 1);
                std::shared_ptr<Formula> formula;
                if (hasFormula) formula = s.formulas[SheetData::Key(r, c)];
                // An array formula is not written as a formula: its cell goes on to the switch
                // below and is saved as its value.
                if (formula && !formula->array) {
                    const std::string a1 = ToA1(*formula->text, r, c);
                    // The current value is saved beside the formula, so a program that does not
                    // recalculate, ReadXlsx among them, still finds a result.
                    if (v.IsNumber()) worksheet_write_formula_num(ws, row0, col0, a1.c_str(), f, v.Number());
                    else worksheet_write_formula_str(ws, row0, col0, a1.c_str(), f, v.AsText().c_str());
                    continue;
                }
                switch (v.type()) {
                case Variant::Type::Number: worksheet_write_number(ws, row0, col0, v.Number(), f); break;
                case Variant::Type::Text: worksheet_write_string(ws, row0, col0, v.Text().c_str(), f); break;
                case Variant::Type::Error: {
                    // An error is written as a formula made of its own name, "=#N/A" with the
                    // result "#N/A".
                    const std::string e = std::string("=") + ErrorText(v.Error());
                    worksheet_write_formula_str(ws, row0, col0, e.c_str(), f, ErrorText(v.Error()));
                    break;
                }
                case Variant::Type::Empty: break;
                }
            }
        }
    }
    // Measured before the workbook is closed, because closing it also closes the temporary files.
    // The sizes are needed once more at the end, by SheetsWhole.
    std::vector<zip_uint64_t> cellBytes(sheets.size(), 0);
    for (size_t i = 0; i < sheets.size(); ++i)
        if (const int error = CellBytes(sheets[i], cellBytes[i])) return abandon(files::DescribeWriteError(error) + ".");
    // The sheet's cells and its XML are on the disk at once while the library packs it.
    const zip_uint64_t largest = cellBytes.empty() ? 0 : *std::max_element(cellBytes.begin(), cellBytes.end());
    // The extra 64 KiB allow for the XML around the cells: with 10,000,000 bytes in the largest
    // sheet, room for 10,065,536 is asked for.
    if (const int error = RoomFor(tmpdir, largest + (64 << 10))) return abandon(files::DescribeWriteError(error) + ".");
    // The library names a failure of the disk by its own code; the system's error number says why.
    errno = 0;
    const lxw_error result = workbook_close(wb);
    // Copied at once, since the system calls in ReleaseTemporaryFiles can overwrite `errno`.
    const int error = errno;
    ReleaseTemporaryFiles(before, tmpdir);
    // The system's number is preferred when there is one; the library's own text serves for
    // failures that left `errno` at 0.
    if (result != LXW_NO_ERROR)
        return Status::Fail(error != 0 ? files::DescribeWriteError(error) + "." : std::string(lxw_strerror(result)));
    // Success is reported only after this look at the finished file, as a close without an error
    // does not prove that every byte arrived.
    if (!SheetsWhole(path, cellBytes)) return Status::Fail("part of a sheet did not reach the disk, which may be full.");
    return Status::Ok();
}

}  // namespace sheet::detail
