// The application, its workbooks and their worksheets.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/files/SaveFiles.h"
#include "platform/sheet/Store.h"

namespace sheet {

using detail::AppData;
using detail::BookData;
using detail::SheetData;

namespace {

// Compares without regard to case, byte by byte. The size test comes first because std::equal
// takes its length from a alone and would otherwise read past a shorter b. The casts are needed
// since std::tolower is undefined for negative char values. "Sheet1" and "SHEET1" match.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::shared_ptr<SheetData> NewSheet(const std::string& name) {
    auto s = std::make_shared<SheetData>();
    s->name = name;
    return s;
}

// Resolves links in the part of the path that exists and keeps the rest, so a file that is yet to
// be written can be named too. When resolving fails the path comes back as it was given.
std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code ec;
    auto abs = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : abs;
}

// The name a workbook is saved under: its folder resolved, its own name kept, so that a link
// left at the name is replaced by the saved file and never written through.
std::filesystem::path SaveTarget(const std::filesystem::path& path) {
    // A path that ends in a separator has no name to keep, so it is resolved whole.
    if (!path.has_filename()) return Absolute(path);
    // A bare name such as "a.xlsx" has an empty parent; "." stands in for it so that the current
    // folder is what gets resolved.
    return Absolute(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path()) / path.filename();
}

// A file whose time cannot be read gives the default time point. Open compares these times for
// equality, so a failure has to yield a fixed value and not raise an error.
std::filesystem::file_time_type DiskTime(const std::filesystem::path& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(path, ec);
    return ec ? std::filesystem::file_time_type{} : t;
}

// The book refers to its application weakly, as the application's list already owns the book. Once
// the application data is gone there is nothing to activate and the call does nothing.
void MakeActive(const std::shared_ptr<BookData>& book) {
    if (auto app = book->app.lock()) app->Activate(book);
}

}  // namespace

// Worksheet

Worksheet::Worksheet(std::shared_ptr<BookData> book, std::shared_ptr<SheetData> sheet)
    : book_(std::move(book)), sheet_(std::move(sheet)) {}

// A failed lookup still returns a Worksheet, one that holds no data but carries the reason. Calls
// can therefore be chained, and the first error surfaces at the end of the chain.
Worksheet Worksheet::Invalid(std::string error) {
    Worksheet w;
    w.error_ = std::move(error);
    return w;
}

// The order matters: a handle made by Invalid has null pointers, so its own message must be
// returned before they are tested, and they must be tested before open is read. Handles share
// ownership of the data and outlive Close, which is why the open flag is looked at on each call.
Status Worksheet::Check() const {
    if (!error_.empty()) return Status::Fail(error_);
    if (!sheet_ || !book_) return Status::Fail("The worksheet does not exist.");
    if (!book_->open) return Status::Fail("The workbook " + book_->name + " is closed.");
    return Status::Ok();
}

bool Worksheet::valid() const { return Check().ok(); }
std::string Worksheet::Error() const { return Check().error; }

std::string Worksheet::Name() const { return Check() ? sheet_->name : std::string(); }

Status Worksheet::SetName(const std::string& name) const {
    if (auto st = Check(); !st) return st;
    // The empty test must stay in front, because front() and back() are undefined on an empty
    // string.
    if (name.empty() || detail::CharacterCount(name) > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
        name.front() == '\'' || name.back() == '\'')
        return Status::Fail("\"" + name + "\" cannot name a worksheet.");
    // The sheet itself is left out of the comparison so that a change of case alone, "data" to
    // "Data", is accepted. Otherwise names must differ by more than case, since Sheets(name) looks
    // them up that way.
    for (const auto& other : book_->sheets)
        if (other != sheet_ && SameName(other->name, name))
            return Status::Fail("The workbook " + book_->name + " already has a sheet named " + name + ".");
    sheet_->name = name;
    book_->saved = false;
    return Status::Ok();
}

// Counts from 1, so 0 is free to mean that the handle cannot be used.
int Worksheet::Index() const {
    if (!Check()) return 0;
    auto it = std::find(book_->sheets.begin(), book_->sheets.end(), sheet_);
    return int(it - book_->sheets.begin()) + 1;
}

Workbook Worksheet::Parent() const {
    if (auto st = Check(); !st) return Workbook::Invalid(st.error);
    return Workbook(book_);
}

// Selecting a sheet also brings its workbook to the front. Index() counts from 1 and activeSheet
// from 0, hence the subtraction; Check has already ruled out the 0 that Index() gives for an
// unusable handle.
Status Worksheet::Select() const {
    if (auto st = Check(); !st) return st;
    book_->activeSheet = size_t(Index() - 1);
    MakeActive(book_);
    return Status::Ok();
}

Status Worksheet::Activate() const { return Select(); }

// The ranges built by this class's cell, row and column methods pass through here, so those
// methods need no Check of their own. The view is 1 from Rows and 2 from Columns, and must match
// the values of Range::View.
sheet::Range Worksheet::Make(std::vector<Area> areas, int view) const {
    if (auto st = Check(); !st) return sheet::Range::Invalid(st.error);
    return sheet::Range(book_, sheet_, std::move(areas), sheet::Range::View(view));
}

sheet::Range Worksheet::Range(const std::string& address) const {
    std::vector<Area> areas;
    // The address is parsed before the sheet is checked, so a malformed address is what gets
    // reported even on an unusable sheet.
    if (!detail::ParseAddress(address, areas)) return sheet::Range::Invalid("\"" + address + "\" is not a cell address.");
    return Make(std::move(areas));
}

// Gives the smallest rectangle that covers both ranges with all their areas. B2 and D5:E6 start
// from rows 2 to 2 and columns 2 to 2, then grow to rows 2 to 6 and columns 2 to 5, which is
// B2:E6.
sheet::Range Worksheet::Range(const sheet::Range& first, const sheet::Range& last) const {
    // A range that fails its check is handed back unchanged, because it already carries the error
    // to report.
    if (auto st = first.Check(); !st) return first;
    if (auto st = last.Check(); !st) return last;
    // The sheets' data pointers are compared, not the handles, so ranges taken through different
    // Worksheet objects of one sheet can be combined.
    if (first.sheet_ != sheet_ || last.sheet_ != sheet_)
        return sheet::Range::Invalid("The two cells of a range lie on different sheets.");
    Area a = first.areas_[0];
    for (const auto* r : {&first, &last})
        for (const Area& x : r->areas_) {
            a.row1 = std::min(a.row1, x.row1);
            a.col1 = std::min(a.col1, x.col1);
            a.row2 = std::max(a.row2, x.row2);
            a.col2 = std::max(a.col2, x.col2);
        }
    return Make({a});
}

sheet::Range Worksheet::Cells(int32_t row, int32_t column) const {
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return sheet::Range::Invalid("Cells(" + std::to_string(row) + ", " + std::to_string(column) +
                                     ") lies outside the sheet.");
    return Make({Area{row, column, row, column}});
}

sheet::Range Worksheet::Cells() const { return Make({Area{1, 1, kMaxRows, kMaxColumns}}); }

// Whole rows are recognised by an area that runs from column 1 to kMaxColumns: "2:4" passes and
// "A1:B2" does not. One area is required here, whereas Columns takes several.
sheet::Range Worksheet::Rows(const std::string& address) const {
    std::vector<Area> areas;
    if (!detail::ParseAddress(address, areas) || areas.size() != 1 || areas[0].col1 != 1 || areas[0].col2 != kMaxColumns)
        return sheet::Range::Invalid("\"" + address + "\" does not name rows.");
    return Make(std::move(areas), 1);
}

// The number goes through its text form, 5 becoming "5:5", so that both overloads share one test
// and one message.
sheet::Range Worksheet::Rows(int32_t row) const { return Rows(std::to_string(row) + ":" + std::to_string(row)); }

// Each area must run the full height of the sheet; a single partial area refuses the whole
// address.
sheet::Range Worksheet::Columns(const std::string& address) const {
    std::vector<Area> areas;
    if (!detail::ParseAddress(address, areas) || areas.empty())
        return sheet::Range::Invalid("\"" + address + "\" does not name columns.");
    for (const Area& a : areas)
        if (a.row1 != 1 || a.row2 != kMaxRows) return sheet::Range::Invalid("\"" + address + "\" does not name columns.");
    return Make(std::move(areas), 2);
}

// Builds its area without the address parser, so it has to test the limits itself.
sheet::Range Worksheet::Columns(int32_t column) const {
    if (column < 1 || column > kMaxColumns) return sheet::Range::Invalid("Column " + std::to_string(column) + " lies outside the sheet.");
    return Make({Area{1, column, kMaxRows, column}}, 2);
}

int32_t Worksheet::LastRow() const { return Check() ? sheet_->LastRow() : 0; }
int32_t Worksheet::LastColumn() const { return Check() ? sheet_->LastColumn() : 0; }

Status Worksheet::Paste() const {
    if (auto st = Check(); !st) return st;
    return Cells(sheet_->activeRow, sheet_->activeColumn).PasteSpecial(xlPasteAll);
}

// Freezes what lies above and to the left of the active cell. With C4 active, row 4 and column 3,
// three rows and two columns are frozen; with A1 active both counts are 0, the same as not frozen.
Status Worksheet::SetFreezePanes(bool freeze) const {
    if (auto st = Check(); !st) return st;
    sheet_->frozenRows = freeze ? sheet_->activeRow - 1 : 0;
    sheet_->frozenColumns = freeze ? sheet_->activeColumn - 1 : 0;
    book_->saved = false;
    return Status::Ok();
}

// The reverse of SetFreezePanes: the first cell that still scrolls. Three frozen rows and two
// frozen columns give row 4, column 3, and an unfrozen sheet gives row 1, column 1.
Area Worksheet::FrozenAt() const {
    if (!Check()) return Area{};
    const int32_t r = sheet_->frozenRows + 1, c = sheet_->frozenColumns + 1;
    return Area{r, c, r, c};
}

// Workbook

Workbook::Workbook(std::shared_ptr<BookData> book) : book_(std::move(book)) {}

Workbook Workbook::Invalid(std::string error) {
    Workbook w;
    w.error_ = std::move(error);
    return w;
}

// Follows the same order as Worksheet::Check, for the same reason: the stored error first, then
// the null test, then the open flag.
Status Workbook::Check() const {
    if (!error_.empty()) return Status::Fail(error_);
    if (!book_) return Status::Fail("There is no workbook.");
    if (!book_->open) return Status::Fail("The workbook " + book_->name + " is closed.");
    return Status::Ok();
}

bool Workbook::valid() const { return Check().ok(); }
std::string Workbook::Error() const { return Check().error; }
// This query and the four after it test for null but do not call Check, so the name, path, format
// and saved state of a workbook can still be read after it was closed. SheetCount does go through
// Check.
bool Workbook::IsOpen() const { return book_ && book_->open; }
std::string Workbook::Name() const { return book_ ? book_->name : std::string(); }
std::filesystem::path Workbook::FullName() const { return book_ ? book_->path : std::filesystem::path(); }
int Workbook::FileFormat() const { return book_ ? book_->format : xlWorkbookNormal; }
bool Workbook::Saved() const { return book_ && book_->saved; }
int Workbook::SheetCount() const { return valid() ? int(book_->sheets.size()) : 0; }

Worksheet Workbook::Sheets(const std::string& name) const {
    if (auto st = Check(); !st) return Worksheet::Invalid(st.error);
    for (const auto& s : book_->sheets)
        if (SameName(s->name, name)) return Worksheet(book_, s);
    return Worksheet::Invalid("The workbook " + book_->name + " has no sheet named " + name + ".");
}

Worksheet Workbook::Sheets(int index) const {
    if (auto st = Check(); !st) return Worksheet::Invalid(st.error);
    if (index < 1 || index > int(book_->sheets.size()))
        return Worksheet::Invalid("The workbook " + book_->name + " has no sheet " + std::to_string(index) + ".");
    return Worksheet(book_, book_->sheets[size_t(index - 1)]);
}

Worksheet Workbook::ActiveSheet() const {
    if (auto st = Check(); !st) return Worksheet::Invalid(st.error);
    // A stored index past the end is taken as the last sheet: 3 in a workbook of two gives the
    // second. The subtraction needs at least one sheet, since an unsigned 0 minus 1 would wrap;
    // ReadBook refuses files without sheets and Add creates two.
    return Worksheet(book_, book_->sheets[std::min(book_->activeSheet, book_->sheets.size() - 1)]);
}

Status Workbook::Activate() const {
    if (auto st = Check(); !st) return st;
    MakeActive(book_);
    return Status::Ok();
}

namespace {

// Writes the file of the workbook in the format under the target's staging name, with the
// permissions of the file it is to replace; the staged file's path.
Result<std::filesystem::path> WriteStaged(BookData& book, const std::filesystem::path& target, int format) {
    // The tests for name, folder and format come before the temporary file is created, so a
    // refused save leaves nothing on disk.
    if (target.empty()) return Status::Fail("A workbook needs a file name to be saved.");
    std::error_code ec;
    if (!std::filesystem::is_directory(target.parent_path(), ec))
        return Status::Fail("The folder " + target.parent_path().string() + " does not exist.");
    if (format != xlWorkbookNormal && format != xlCSV && format != xlDBF4)
        return Status::Fail("The file format " + std::to_string(format) + " is not provided.");
    const auto temp = detail::TempPathFor(target);
    // The writers open the temporary file by its name: they find a new, empty file there.
    if (int error = 0; !files::CreateEmptyFile(temp, error))
        return Status::Fail("Could not write " + target.string() + ": " + files::DescribeWriteError(error) + ".");
    // The CSV and DBF writers receive this one sheet, while the xlsx writer receives the whole
    // workbook. The index is clamped as in ActiveSheet.
    SheetData& active = *book.sheets[std::min(book.activeSheet, book.sheets.size() - 1)];
    const Status written = format == xlWorkbookNormal ? detail::WriteXlsx(book, temp)
                           : format == xlCSV          ? detail::WriteText(active, temp)
                                                      : detail::WriteDbf(active, temp);
    // A half-written file must not stay behind. The target has not been touched at this point, so
    // its former contents survive a failed save.
    if (!written) {
        std::filesystem::remove(temp, ec);
        return Status::Fail("Could not write " + target.string() + ": " + written.error);
    }
    // A file made read-only stays so when the user lets it be replaced.
    struct stat old {};
    // The mask drops the file type bits and keeps the permissions: 0100444 becomes 0444. This
    // follows the writing because a read-only mode set earlier could stop the writers from opening
    // the file. For a new target stat fails and the staged file keeps the mode it was created
    // with.
    if (::stat(target.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
    return temp;
}

// Writing and committing are separate steps, so Commit is reached only with a file that was
// written completely.
Status WriteAs(BookData& book, const std::filesystem::path& target, int format) {
    const Result<std::filesystem::path> temp = WriteStaged(book, target, format);
    if (!temp) return temp.status();
    return detail::Commit(*temp, target);
}

// The target of a save as: refused while another open workbook has that name.
Result<std::filesystem::path> SaveAsTarget(const BookData& book, const std::filesystem::path& path) {
    // The path is resolved before the comparison because open workbooks keep resolved paths and
    // are matched by plain equality. The workbook itself is passed over, so it may be saved over
    // its own file.
    const auto target = SaveTarget(path);
    if (auto app = book.app.lock())
        for (const auto& other : app->books)
            if (other.get() != &book && other->open && other->path == target)
                return Status::Fail("The workbook " + target.string() + " is open; it cannot be saved over.");
    return target;
}

// Must follow a successful write, as it marks the workbook saved. The time is read from written
// and not from target, because after a staged save the target does not hold the new file yet.
void TakeName(BookData& book, const std::filesystem::path& target, int format, const std::filesystem::path& written) {
    book.path = target;
    book.name = target.filename().string();
    book.format = format;
    book.saved = true;
    book.diskTime = DiskTime(written);
}

}  // namespace

Status Workbook::Save() const {
    if (auto st = Check(); !st) return st;
    // A workbook made by Add has an empty path until its first SaveAs.
    if (book_->path.empty()) return Status::Fail("The workbook " + book_->name + " has no file name yet.");
    if (auto st = WriteAs(*book_, book_->path, book_->format); !st) return st;
    book_->saved = true;
    // Without the new time, the next Open of this path would take the program's own save for a
    // change from outside and read the file again.
    book_->diskTime = DiskTime(book_->path);
    return Status::Ok();
}

Status Workbook::SaveAs(const std::filesystem::path& path, int fileFormat, bool, int) const {
    if (auto st = Check(); !st) return st;
    const Result<std::filesystem::path> target = SaveAsTarget(*book_, path);
    if (!target) return target.status();
    // On failure the workbook keeps its former path, name, format and saved state, since TakeName
    // is not reached.
    if (auto st = WriteAs(*book_, *target, fileFormat); !st) return st;
    TakeName(*book_, *target, fileFormat, *target);
    return Status::Ok();
}

// Does the work of SaveAs without the commit: the caller receives the staged file and has to move
// it to the target. The workbook takes the new name at once, before that move.
Result<std::filesystem::path> Workbook::SaveAsStaged(const std::filesystem::path& path, int fileFormat) const {
    if (auto st = Check(); !st) return st;
    const Result<std::filesystem::path> target = SaveAsTarget(*book_, path);
    if (!target) return target.status();
    const Result<std::filesystem::path> staged = WriteStaged(*book_, *target, fileFormat);
    if (!staged) return staged;
    // A rename keeps the file's time: the workbook is the file its name will hold.
    TakeName(*book_, *target, fileFormat, *staged);
    return staged;
}

Status Workbook::Close(bool saveChanges, const std::filesystem::path& fileName) const {
    if (auto st = Check(); !st) return st;
    if (saveChanges) {
        // A failed save returns before anything is closed, so the workbook stays open with its
        // changes. A given file name keeps the present format, whatever its extension.
        const Status st = fileName.empty() ? Save() : SaveAs(fileName, book_->format);
        if (!st) return st;
    }
    // Workbook and worksheet handles kept elsewhere share this data; clearing the flag is what
    // makes their checks fail from now on.
    book_->open = false;
    if (auto app = book_->app.lock()) {
        // Removing the list's entry does not destroy the data, as this handle still owns it.
        std::erase(app->books, book_);
        // The workbook active before it becomes active again.
        if (app->active == book_) {
            // Cleared first so that the loop can take the first book unconditionally and then
            // prefer a greater lastActive: of 3, 7 and 5 it settles on 7. With no book left,
            // active stays null. Closing a workbook that is not active leaves the active one
            // alone.
            app->active = nullptr;
            for (const auto& other : app->books)
                if (!app->active || other->lastActive > app->active->lastActive) app->active = other;
        }
    }
    return Status::Ok();
}

// Workbooks

namespace {

Result<std::shared_ptr<BookData>> ReadBook(const std::filesystem::path& path) {
    std::error_code ec;
    // The error code is not tested, since a failed lookup yields a status that is neither a folder
    // nor a regular file and so ends in the message for a missing file.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) return Status::Fail(path.string() + " is a folder, not a file.");
    if (!std::filesystem::is_regular_file(status)) return Status::Fail("The file " + path.string() + " does not exist.");
    // The reader is picked by the kind that Sniff reports; the extension plays no part here.
    auto kind = detail::Sniff(path);
    if (!kind) return kind.status();
    Result<std::shared_ptr<BookData>> read = *kind == detail::FileKind::Zip   ? detail::ReadXlsx(path)
                                             : *kind == detail::FileKind::Ole ? detail::ReadXls(path)
                                                                              : detail::ReadText(path);
    if (!read) return read;
    auto book = *read;
    // ActiveSheet and the writing code index the last sheet as size minus one, so an empty
    // workbook must not get past this point.
    if (book->sheets.empty()) return Status::Fail("The file " + path.string() + " holds no worksheet.");
    for (auto& sheet : book->sheets) sheet->Compact();
    book->path = path;
    book->name = path.filename().string();
    book->format = *kind == detail::FileKind::Text ? xlCSV : xlWorkbookNormal;
    book->saved = true;
    book->open = true;
    // The time is the mark by which Open later tells whether the file changed. The application
    // link is not set here; Open adds it for a workbook that joins the list.
    book->diskTime = DiskTime(path);
    return book;
}

}  // namespace

Workbook Workbooks::Open(const std::filesystem::path& path) const {
    const auto target = Absolute(path);
    for (const auto& book : app_->books) {
        if (book->path != target) continue;
        // Open already: it is taken afresh from its file when the file changed since.
        if (DiskTime(target) != book->diskTime) {
            // The file is read into a separate workbook first, so a failed read leaves the open
            // one as it was.
            auto read = ReadBook(target);
            if (!read) return Workbook::Invalid(read.error());
            const auto fresh = *read;
            // The contents move into the existing BookData, so Workbook handles to it see the new
            // sheets. Edits that were not saved go with the old ones. When the time is unchanged
            // nothing is read and such edits stay.
            book->sheets = fresh->sheets;
            book->activeSheet = fresh->activeSheet;
            book->format = fresh->format;
            book->saved = true;
            book->diskTime = fresh->diskTime;
        }
        app_->Activate(book);
        return Workbook(book);
    }
    auto read = ReadBook(target);
    if (!read) return Workbook::Invalid(read.error());
    auto book = *read;
    // The link must be set for MakeActive, SaveAsTarget and Close to find the application from the
    // workbook.
    book->app = app_;
    app_->books.push_back(book);
    app_->Activate(book);
    return Workbook(book);
}

Workbook Workbooks::Add() const {
    auto book = std::make_shared<BookData>();
    book->app = app_;
    // The counter is raised before use, so the first name is "Book1". Close does not lower it, and
    // a number is therefore not given out again.
    book->name = "Book" + std::to_string(++app_->newBookNumber);
    book->sheets = {NewSheet("Sheet1"), NewSheet("Sheet2")};
    app_->books.push_back(book);
    app_->Activate(book);
    return Workbook(book);
}

int Workbooks::Count() const { return int(app_->books.size()); }

Workbook Workbooks::Item(int index) const {
    // Positions count from 1 in the order of the list, and they shift down when an earlier
    // workbook is closed.
    if (index < 1 || index > Count()) return Workbook::Invalid("There is no workbook " + std::to_string(index) + ".");
    return Workbook(app_->books[size_t(index - 1)]);
}

// Window

Status Window::SetFreezePanes(bool freeze) const {
    if (!app_->active) return Status::Fail("No workbook is open.");
    return Workbook(app_->active).ActiveSheet().SetFreezePanes(freeze);
}

bool Window::FreezePanes() const {
    if (!app_->active) return false;
    const Area a = Workbook(app_->active).ActiveSheet().FrozenAt();
    // Either direction is enough. Panes frozen with A1 active read back as not frozen, because
    // both counts were stored as 0.
    return a.row1 > 1 || a.col1 > 1;
}

// Application

Application::Application() : app_(std::make_shared<AppData>()) {}

bool Application::Visible() const { return app_->visible; }
void Application::SetVisible(bool visible) { app_->visible = visible; }
bool Application::ScreenUpdating() const { return app_->screenUpdating; }
void Application::SetScreenUpdating(bool on) { app_->screenUpdating = on; }
int Application::Cursor() const { return app_->cursor; }
void Application::SetCursor(int cursor) { app_->cursor = cursor; }

void Application::Quit() {
    // The flags are cleared while the list still reaches the books, since handles held elsewhere
    // keep the data alive and must find it closed. Nothing is saved on the way.
    for (const auto& book : app_->books) book->open = false;
    app_->books.clear();
    app_->active.reset();
    app_->clipboard = {};
    app_->quit = true;
}

bool Application::HasQuit() const { return app_->quit; }

sheet::Workbooks Application::Workbooks() const { return sheet::Workbooks(app_); }

Workbook Application::ActiveWorkbook() const {
    if (!app_->active) return Workbook::Invalid("No workbook is open.");
    return Workbook(app_->active);
}

// With no active workbook the message of ActiveWorkbook passes through the invalid Workbook into
// an invalid Worksheet; the shortcuts below rely on this and test nothing themselves.
Worksheet Application::ActiveSheet() const { return ActiveWorkbook().ActiveSheet(); }

sheet::Range Application::ActiveCell() const {
    // Unlike those shortcuts, this method reads the sheet's data directly, so an invalid worksheet
    // with its null pointer has to be turned away first.
    Worksheet ws = ActiveSheet();
    if (!ws) return sheet::Range::Invalid(ws.Error());
    return ws.Cells(ws.sheet_->activeRow, ws.sheet_->activeColumn);
}

sheet::Range Application::Selection() const {
    Worksheet ws = ActiveSheet();
    if (!ws) return sheet::Range::Invalid(ws.Error());
    return ws.Make(ws.sheet_->selection);
}

Window Application::ActiveWindow() const { return Window(app_); }

Worksheet Application::Sheets(const std::string& name) const { return ActiveWorkbook().Sheets(name); }
Worksheet Application::Sheets(int index) const { return ActiveWorkbook().Sheets(index); }
sheet::Range Application::Range(const std::string& address) const { return ActiveSheet().Range(address); }
sheet::Range Application::Range(const sheet::Range& first, const sheet::Range& last) const {
    return ActiveSheet().Range(first, last);
}
sheet::Range Application::Cells(int32_t row, int32_t column) const { return ActiveSheet().Cells(row, column); }
sheet::Range Application::Cells() const { return ActiveSheet().Cells(); }
sheet::Range Application::Rows(const std::string& address) const { return ActiveSheet().Rows(address); }
sheet::Range Application::Columns(const std::string& address) const { return ActiveSheet().Columns(address); }

namespace {

// A static inside the function is built on first use, so a dialog can be installed during another
// unit's static initialisation.
OpenFileDialog& InstalledOpenFileDialog() {
    static OpenFileDialog dialog;
    return dialog;
}

}  // namespace

void SetOpenFileDialog(OpenFileDialog dialog) { InstalledOpenFileDialog() = std::move(dialog); }

std::string Application::GetOpenFilename(const std::string& filter, const std::string& title,
                                         const std::string& folder) const {
    // "Excel File,*.xls,CSV Files,*.csv" -> "Excel File (*.xlsx *.xls);;CSV Files (*.csv)"
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = filter.find(',', start);
        parts.push_back(filter.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::string qtFilter;
    // Labels and patterns come in pairs, and a last label without a pattern is dropped. An empty
    // filter yields one empty part, hence no pair and an empty result.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        size_t from = 0;
        const std::string& p = parts[i + 1];
        for (;;) {
            // One entry may list several patterns: "*.csv; *.txt" is split at the semicolon,
            // trimmed, and joined with a blank to "*.csv *.txt".
            const size_t semi = p.find(';', from);
            std::string one = p.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
            while (!one.empty() && one.front() == ' ') one.erase(0, 1);
            while (!one.empty() && one.back() == ' ') one.pop_back();
            // The length test keeps the subtraction from wrapping on short patterns. The match
            // ignores case while the text is kept, so "*.XLS" becomes "*.XLSx *.XLS".
            if (one.size() >= 4 && SameName(one.substr(one.size() - 4), ".xls")) one = one + "x " + one;
            if (!one.empty()) patterns += (patterns.empty() ? "" : " ") + one;
            if (semi == std::string::npos) break;
            from = semi + 1;
        }
        if (!qtFilter.empty()) qtFilter += ";;";
        qtFilter += parts[i] + " (" + patterns + ")";
    }
    const OpenFileDialog& dialog = InstalledOpenFileDialog();
    // No installed dialog and a cancelled one both end without a value, and the caller then
    // receives the text "False", which it must test for before using the result as a path.
    const std::optional<std::string> chosen = dialog ? dialog(title, qtFilter, folder) : std::nullopt;
    return chosen ? *chosen : std::string("False");
}

}  // namespace sheet
