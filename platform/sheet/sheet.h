#pragma once
// The spreadsheet object model the Corvanel tools drive: an application with its workbooks,
// worksheets and ranges, named as the tools name them. Every handle may be invalid (a sheet that
// does not exist, a closed workbook, a bad address); an invalid handle says why through Error(),
// and every call on it fails with that sentence. No call throws.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sheet/Variant.h"

namespace sheet {

namespace detail {
struct AppData;
struct BookData;
struct SheetData;
}  // namespace detail

class Application;
class Workbook;
class Worksheet;
class Range;

// A rectangle of cells, 1-based and inclusive.
struct Area {
    int32_t row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    int64_t Rows() const { return int64_t(row2) - row1 + 1; }
    int64_t Columns() const { return int64_t(col2) - col1 + 1; }
    bool operator==(const Area&) const = default;
};

constexpr int32_t kMaxRows = 1048576;
constexpr int32_t kMaxColumns = 16384;

// Font of a range: setting applies to every cell, reading gives the first cell's.
class Font {
public:
    Status SetBold(bool bold);
    Status SetName(const std::string& name);
    Status SetSize(double points);
    bool Bold() const;
    std::string Name() const;
    double Size() const;

private:
    friend class Range;
    explicit Font(const Range& range);
    std::shared_ptr<Range> range_;
};

// Fill of a range (Interior): a colour index of the default 56-colour palette or xlColorIndexNone.
class Interior {
public:
    Status SetColorIndex(int index);
    int ColorIndex() const;

private:
    friend class Range;
    explicit Interior(const Range& range);
    std::shared_ptr<Range> range_;
};

class Range {
public:
    Range() = default;

    bool valid() const;  // false also once its workbook is closed
    explicit operator bool() const { return valid(); }
    std::string Error() const;

    const std::vector<Area>& Areas() const { return areas_; }
    Worksheet Parent() const;
    int32_t Row() const;      // first row of the first area
    int32_t Column() const;   // first column of the first area
    std::string Address() const;  // "$A$1:$B$2", areas joined by commas

    // Number of cells; of rows of Rows(); of columns of Columns().
    int64_t Count() const;
    // The same cells seen as rows or as columns (Rows().Count(), Columns().AutoFit()).
    Range Rows() const;
    Range Columns() const;
    // One cell relative to the first cell of the range (1-based).
    Range Cells(int32_t row, int32_t column) const;

    Status Select() const;
    // Makes the first cell the active cell; selects the range when it is not in the selection.
    Status Activate() const;

    // The value of the first cell; a formula cell gives its computed value.
    Result<Variant> Value() const;
    Result<double> ValueAsDouble() const;
    Result<std::string> ValueAsText() const;
    // Puts the value in every cell: a numeric text becomes a number, "" empties the cell.
    Status SetValue(const Variant& value) const;

    // The first cell's formula in R1C1 notation, or its constant as text.
    Result<std::string> FormulaR1C1() const;
    // Enters the formula in every cell, relative references taken from each cell; a text that
    // is not a formula is put as a value.
    Status SetFormulaR1C1(const std::string& formula) const;
    // Enters one array formula over the whole (single-area) range.
    Status SetFormulaArray(const std::string& formula) const;

    // The block of filled cells around the first cell.
    Range CurrentRegion() const;
    // The cell reached from the first cell by Ctrl+arrow in direction xlToRight/xlDown/...
    Range End(int direction) const;
    // The blank cells of the range (within the used part of the sheet).
    Range SpecialCells(int type) const;

    Status Replace(const std::string& what, const std::string& replacement, int lookAt = xlPart,
                   int searchOrder = xlByRows, bool matchCase = false) const;
    // Whole rows and columns ignore the shift direction.
    Status Delete(int shift = xlShiftUp) const;
    Status Insert(int shift = xlShiftDown) const;
    Status ClearContents() const;
    // Contents and formats.
    Status Clear() const;

    // Copies values and formats to the application's clipboard.
    Status Copy() const;
    // Pastes the clipboard from the first cell of the range (values only with xlPasteValues).
    Status PasteSpecial(int paste = xlPasteValues, int operation = xlPasteSpecialOperationNone,
                        bool skipBlanks = false, bool transpose = false) const;

    Status SetNumberFormat(const std::string& format) const;
    Result<std::string> NumberFormat() const;
    // The first cell's value as its number format shows it.
    Result<std::string> Text() const;
    sheet::Font Font() const;
    sheet::Interior Interior() const;
    Status SetHorizontalAlignment(int alignment) const;
    Status SetVerticalAlignment(int alignment) const;
    int HorizontalAlignment() const;
    int VerticalAlignment() const;
    // The stand-in never wraps, rotates, indents, shrinks or merges: these accept the plain setting
    // (False, 0) and refuse any other.
    Status SetWrapText(bool wrap) const;
    Status SetOrientation(int degrees) const;
    Status SetAddIndent(bool indent) const;
    Status SetShrinkToFit(bool shrink) const;
    Status SetMergeCells(bool merge) const;

    Status SetColumnWidth(double width) const;
    double ColumnWidth() const;
    // Widths of the columns fitted to their contents.
    Status AutoFit() const;

private:
    friend class Worksheet;
    friend class Application;
    friend class Font;
    friend class Interior;
    enum class View { Cells, Rows, Columns };
    Range(std::shared_ptr<detail::BookData> book, std::shared_ptr<detail::SheetData> sheet,
          std::vector<Area> areas, View view = View::Cells);
    static Range Invalid(std::string error);
    Status Check() const;

    std::shared_ptr<detail::BookData> book_;
    std::shared_ptr<detail::SheetData> sheet_;
    std::vector<Area> areas_;
    View view_ = View::Cells;
    std::string error_;
};

class Worksheet {
public:
    Worksheet() = default;

    bool valid() const;  // false also once its workbook is closed
    explicit operator bool() const { return valid(); }
    std::string Error() const;

    std::string Name() const;
    Status SetName(const std::string& name) const;
    int Index() const;  // 1-based position in its workbook
    Workbook Parent() const;

    // Makes this the active sheet of its workbook and its workbook the active one.
    Status Select() const;
    Status Activate() const;

    // "A1", "A1:B2", "C:C,H:H", "1:1"; blanks around the parts are allowed.
    sheet::Range Range(const std::string& address) const;
    // The bounding block of two ranges (Range(Selection, Selection.End(xlToRight))).
    sheet::Range Range(const sheet::Range& first, const sheet::Range& last) const;
    sheet::Range Cells(int32_t row, int32_t column) const;
    sheet::Range Cells() const;  // every cell of the sheet
    sheet::Range Rows(const std::string& address) const;     // "1:1"
    sheet::Range Rows(int32_t row) const;
    sheet::Range Columns(const std::string& address) const;  // "A:B"
    sheet::Range Columns(int32_t column) const;
    // The last used row and column (0 when the sheet is empty).
    int32_t LastRow() const;
    int32_t LastColumn() const;

    // Pastes the clipboard at the active cell, values and formats.
    Status Paste() const;

    // The frozen split: rows above and columns left of it stay; (1, 1) means no frozen panes.
    Status SetFreezePanes(bool freeze) const;  // at the active cell, as the window does
    Area FrozenAt() const;

private:
    friend class Workbook;
    friend class Range;
    friend class Application;
    Worksheet(std::shared_ptr<detail::BookData> book, std::shared_ptr<detail::SheetData> sheet);
    static Worksheet Invalid(std::string error);
    Status Check() const;
    sheet::Range Make(std::vector<Area> areas, int view = 0) const;

    std::shared_ptr<detail::BookData> book_;
    std::shared_ptr<detail::SheetData> sheet_;
    std::string error_;
};

class Workbook {
public:
    Workbook() = default;

    bool valid() const;
    explicit operator bool() const { return valid(); }
    std::string Error() const;
    bool IsOpen() const;

    std::string Name() const;                // file name, "Book1" before the first save
    std::filesystem::path FullName() const;  // empty before the first save
    int FileFormat() const;                  // xlWorkbookNormal, xlCSV or xlDBF4
    bool Saved() const;                      // no changes since the last save or open

    int SheetCount() const;
    Worksheet Sheets(const std::string& name) const;
    Worksheet Sheets(int index) const;  // 1-based
    Worksheet ActiveSheet() const;
    Status Activate() const;

    // Writes the file in the workbook's current format under its current name.
    Status Save() const;
    // Writes the file under a new name and format; the workbook takes that name and format. A link
    // at the name is replaced by the file, never followed.
    Status SaveAs(const std::filesystem::path& path, int fileFormat = xlWorkbookNormal,
                  bool createBackup = false, int accessMode = xlNoChange) const;
    // SaveAs, but the file is left under the name's staging name for the caller to put in place
    // together with other files (by one journal); the workbook takes the name and format at once.
    // The staged file's path.
    Result<std::filesystem::path> SaveAsStaged(const std::filesystem::path& path,
                                               int fileFormat = xlWorkbookNormal) const;
    // Closes the workbook, saving it first when asked (under fileName when one is given).
    Status Close(bool saveChanges = false, const std::filesystem::path& fileName = {}) const;

private:
    friend class Workbooks;
    friend class Worksheet;
    friend class Range;
    friend class Application;
    friend class Window;
    explicit Workbook(std::shared_ptr<detail::BookData> book);
    static Workbook Invalid(std::string error);
    Status Check() const;

    std::shared_ptr<detail::BookData> book_;
    std::string error_;
};

class Workbooks {
public:
    // Opens a workbook (.xlsx, legacy .xls or delimited text, told by the first bytes); it
    // becomes the active workbook. A workbook already open under that path is activated.
    Workbook Open(const std::filesystem::path& path) const;
    // A new workbook with the sheets "Sheet1" and "Sheet2"; it becomes the active workbook.
    Workbook Add() const;
    int Count() const;
    Workbook Item(int index) const;  // 1-based, in opening order

private:
    friend class Application;
    explicit Workbooks(std::shared_ptr<detail::AppData> app) : app_(std::move(app)) {}
    std::shared_ptr<detail::AppData> app_;
};

// The active window of the application: its frozen panes.
class Window {
public:
    Status SetFreezePanes(bool freeze) const;
    bool FreezePanes() const;

private:
    friend class Application;
    explicit Window(std::shared_ptr<detail::AppData> app) : app_(std::move(app)) {}
    std::shared_ptr<detail::AppData> app_;
};

// One spreadsheet application instance. Copies share the same instance.
class Application {
public:
    Application();

    bool Visible() const;
    void SetVisible(bool visible);
    bool ScreenUpdating() const;
    void SetScreenUpdating(bool on);
    int Cursor() const;
    void SetCursor(int cursor);
    // Closes every workbook without saving; the instance may be used again afterwards.
    void Quit();
    bool HasQuit() const;

    sheet::Workbooks Workbooks() const;
    Workbook ActiveWorkbook() const;
    Worksheet ActiveSheet() const;
    sheet::Range ActiveCell() const;
    sheet::Range Selection() const;
    Window ActiveWindow() const;

    // The same calls on the active sheet of the active workbook.
    Worksheet Sheets(const std::string& name) const;
    Worksheet Sheets(int index) const;
    sheet::Range Range(const std::string& address) const;
    sheet::Range Range(const sheet::Range& first, const sheet::Range& last) const;
    sheet::Range Cells(int32_t row, int32_t column) const;
    sheet::Range Cells() const;
    sheet::Range Rows(const std::string& address) const;
    sheet::Range Columns(const std::string& address) const;

    // The file-open dialog: filter as description and pattern pairs joined by commas
    // ("Excel File,*.xls"; a *.xls pattern offers *.xlsx and *.xls), opening in `folder` (empty:
    // the dialog's own choice); the chosen path or "False". The dialog is the one SetOpenFileDialog
    // installed; without one every call answers "False".
    std::string GetOpenFilename(const std::string& filter, const std::string& title,
                                const std::string& folder = {}) const;

    bool operator==(const Application& other) const { return app_ == other.app_; }

private:
    std::shared_ptr<detail::AppData> app_;
};

// The name the sheet of a delimited text file takes when the file is opened: the file's name
// without its extension, made fit for a sheet name.
std::string SheetNameOf(const std::filesystem::path& file);

// The file-format code a path's first bytes show: xlWorkbookNormal for a zip (.xlsx) or an OLE2
// compound file (legacy .xls), xlCSV otherwise; fails when the file cannot be read.
Result<int> DetectFormat(const std::filesystem::path& path);

// Hands a saved file to the user's spreadsheet program through the desktop. False when the
// desktop cannot open it (always so on the offscreen platform, so tests launch nothing).
bool OpenWithDesktop(const std::filesystem::path& path);
// Tests replace the desktop call; nullptr restores it.
void SetDesktopHandler(std::function<bool(const std::filesystem::path&)> handler);

// Legacy .xls workbooks are read in a child process, one per file, so that a damaged file can
// harm neither the program nor the reading of the next file. Reading thousands of files a second
// (the fuzz target; a process costs milliseconds to start) keeps one reading process for file
// after file instead, started again whenever it fails to answer.
void KeepLegacyReader(bool keep);

// The dialog behind GetOpenFilename: title, filter in Qt's form ("Excel File (*.xlsx *.xls)") and
// the folder to open in; the chosen path, or nothing when the user cancels. The stand-in links
// no widgets, so a program's windows install the dialog; nullptr removes it.
using OpenFileDialog = std::function<std::optional<std::string>(const std::string& title, const std::string& filter,
                                                                const std::string& folder)>;
void SetOpenFileDialog(OpenFileDialog dialog);

}  // namespace sheet
