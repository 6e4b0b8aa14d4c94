#pragma once
// The cell store behind the object model: columns of values with a kind byte per cell, texts
// kept once per sheet, styles kept once per program, formulas in a side table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sheet/sheet.h"

namespace sheet::detail {

struct Style {
    std::string numberFormat = "General";
    bool bold = false;
    std::string fontName = "Calibri";
    double fontSize = 11;
    int hAlign = xlGeneral;
    int vAlign = xlBottom;
    int fillIndex = xlColorIndexNone;
    bool operator==(const Style&) const = default;
};

// Styles are interned once for the program; id 0 is the default style.
uint16_t InternStyle(const Style& style);
const Style& StyleOf(uint16_t id);

enum class Kind : uint8_t { Empty, Number, Text, Error };

struct Column {
    std::vector<double> value;   // the number, the text's index, or the error code
    std::vector<Kind> kind;
    std::vector<uint16_t> style;  // own style id + 1 per cell, 0 for none; empty when no cell has one
    int32_t used() const { return int32_t(kind.size()); }
};

struct Formula;

struct SheetData {
    std::string name;
    std::vector<Column> columns;          // index 0 is column A
    std::vector<std::string> texts;       // texts of cells, each kept once
    std::unordered_map<std::string, uint32_t> textIndex;
    std::vector<uint16_t> columnStyle;    // style id + 1, 0 for none
    std::map<int32_t, uint16_t> rowStyle;  // row -> style id + 1
    uint16_t sheetStyle = 0;              // style id of cells nothing else formats
    std::vector<double> columnWidth;      // 0 for the default width
    std::unordered_map<uint64_t, std::shared_ptr<Formula>> formulas;
    uint64_t generation = 1;              // bumped by every change of a value
    std::vector<Area> selection{Area{}};
    int32_t activeRow = 1, activeColumn = 1;
    int32_t frozenRows = 0, frozenColumns = 0;

    static uint64_t Key(int32_t row, int32_t col) { return (uint64_t(uint32_t(col)) << 32) | uint32_t(row); }

    // Values (formula cells are brought up to date first).
    Variant Get(int32_t row, int32_t col);
    Kind KindAt(int32_t row, int32_t col) const;
    bool IsBlank(int32_t row, int32_t col) const { return KindAt(row, col) == Kind::Empty; }
    // Puts a value with the cell typing of a put: numeric text becomes a number, "" empties.
    void Put(int32_t row, int32_t col, const Variant& value);
    // Stores the value as it is (no typing), keeping any formula of the cell.
    void Store(int32_t row, int32_t col, const Variant& value);
    void ClearCell(int32_t row, int32_t col);  // value and formula

    int32_t LastRow() const;
    int32_t LastColumn() const;
    int32_t LastRowOf(int32_t col) const;

    // Styles.
    uint16_t StyleAt(int32_t row, int32_t col) const;  // resolved style id
    uint16_t OwnStyle(int32_t row, int32_t col) const;  // own style id + 1, 0 for none
    void SetOwnStyle(int32_t row, int32_t col, uint16_t idPlusOne);
    double WidthOf(int32_t col) const;

    // Shifts.
    void InsertRows(int32_t at, int32_t count);
    void DeleteRows(int32_t at, int32_t count);
    void InsertColumns(int32_t at, int32_t count);
    void DeleteColumns(int32_t at, int32_t count);
    void InsertCellsDown(const Area& area);
    void DeleteCellsUp(const Area& area);
    void InsertCellsRight(const Area& area);
    void DeleteCellsLeft(const Area& area);

    // Gives back the spare capacity of the columns (after a file was read).
    void Compact();

    Column& Col(int32_t col);
    const Column* ColIf(int32_t col) const {
        return col >= 1 && col <= int32_t(columns.size()) ? &columns[col - 1] : nullptr;
    }
    uint32_t TextId(const std::string& text);
    void Touch() { ++generation; }
    void MoveFormulas(const std::function<bool(int32_t&, int32_t&)>& move);
};

struct BookData {
    std::weak_ptr<AppData> app;
    std::vector<std::shared_ptr<SheetData>> sheets;
    std::filesystem::path path;  // empty before the first save
    std::string name;            // "Book1" before the first save
    int format = xlWorkbookNormal;
    size_t activeSheet = 0;
    bool open = true;
    bool saved = true;
    uint64_t lastActive = 0;  // when it last became the active workbook
    std::filesystem::file_time_type diskTime{};  // of the file when last read or written
};

struct Clipboard {
    std::shared_ptr<SheetData> cells;  // the copied block from A1 of this sheet
    bool wholeSheet = false;
    int32_t rows = 0, columns = 0;
};

struct AppData {
    std::vector<std::shared_ptr<BookData>> books;
    std::shared_ptr<BookData> active;
    Clipboard clipboard;
    bool visible = false, screenUpdating = true, quit = false;
    int cursor = xlDefault;
    int newBookNumber = 0;
    uint64_t clock = 0;

    void Activate(const std::shared_ptr<BookData>& book) {
        active = book;
        book->lastActive = ++clock;
    }
};

// Columns by letters: "A" -> 1, 1 -> "A".
int32_t ColumnNumber(std::string_view letters);
std::string ColumnLetters(int32_t column);
// "A1", "A1:B2", "C:H", "1:1", areas joined by commas (blanks allowed); nothing when malformed.
bool ParseAddress(std::string_view text, std::vector<Area>& areas);

// Files. The kind of file its first bytes show: a zip (.xlsx), an OLE2 compound file (.xls), text.
enum class FileKind { Zip, Ole, Text };
Result<FileKind> Sniff(const std::filesystem::path& path);
Result<std::shared_ptr<BookData>> ReadXlsx(const std::filesystem::path& path);
Result<std::shared_ptr<BookData>> ReadXls(const std::filesystem::path& path);
Result<std::shared_ptr<BookData>> ReadText(const std::filesystem::path& path);
Status WriteXlsx(BookData& book, const std::filesystem::path& path);
Status WriteText(SheetData& sheet, const std::filesystem::path& path);
Status WriteDbf(SheetData& sheet, const std::filesystem::path& path);
// The staging name beside the target a save writes under, renamed over the target once written;
// what ended copies of the program left at the target's staging names is removed first.
std::filesystem::path TempPathFor(const std::filesystem::path& target);
Status Commit(const std::filesystem::path& temp, const std::filesystem::path& target);

// The value of a cell as its number format shows it.
std::string Display(const Variant& value, const std::string& numberFormat);
// The number of characters of a UTF-8 text.
size_t CharacterCount(std::string_view text);
// A sheet name made of a file's stem: characters a sheet name cannot hold replaced, apostrophes
// at its ends dropped, cut to 31 characters (never inside one).
std::string SheetNameOf(std::string stem);

// Whether a cell's text puts a number (blanks trimmed); the number when it does.
bool ParseCellNumber(std::string_view text, double& number);
// RGB of a colour index of the default palette; index of an RGB, -1 when not in it.
uint32_t PaletteRgb(int index);
int PaletteIndex(uint32_t rgb);

}  // namespace sheet::detail
