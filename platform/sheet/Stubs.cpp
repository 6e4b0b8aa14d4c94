/*
 * Gives the classes of the sheet object model bodies with fixed answers that depend on no
 * argument. Calls that return a Status or Result hand back the shared failure kTodo, plain queries
 * give false, zero or an empty value, and most calls that return an object give a
 * default-constructed one. Only Application holds something, an AppData made in its constructor
 * and passed on to Workbooks and Window. The three detail types are defined empty here, so
 * including Store.h, which defines them with fields, would not compile.
 */
#include "platform/sheet/sheet.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace sheet {
namespace detail { struct AppData {}; struct BookData {}; struct SheetData {}; }
namespace { const Status kTodo = Status::Fail("Not built yet."); }
// The argument is dropped and the caller gets the text "Not built yet." as a failed Status; Bold()
// answers false afterwards as before.
Status Font::SetBold(bool bold) { return kTodo; }
Status Font::SetName(const std::string& name) { return kTodo; }
Status Font::SetSize(double points) { return kTodo; }
bool Font::Bold() const { return false; }
std::string Font::Name() const { return {}; }
double Font::Size() const { return 0; }
// Keeps nothing of the range; the cast to void only marks the parameter as used.
Font::Font(const Range& range) { (void)range; }
Status Interior::SetColorIndex(int index) { return kTodo; }
int Interior::ColorIndex() const { return 0; }
Interior::Interior(const Range& range) { (void)range; }
sheet::Worksheet Range::Parent() const { return {}; }
// A loop bounded by this count makes no pass.
int64_t Range::Count() const { return 0; }
sheet::Range Range::Rows() const { return {}; }
sheet::Range Range::Columns() const { return {}; }
// Row and column are not checked, so an index outside the sheet gives the same default Range as a
// valid one.
sheet::Range Range::Cells(int32_t row, int32_t column) const { return {}; }
Status Range::Select() const { return kTodo; }
Status Range::Activate() const { return kTodo; }
// kTodo converts to a Result, so the caller sees a failure and not a blank cell's value.
Result<Variant> Range::Value() const { return kTodo; }
Result<double> Range::ValueAsDouble() const { return kTodo; }
Result<std::string> Range::ValueAsText() const { return kTodo; }
Status Range::SetValue(const Variant& value) const { return kTodo; }
Result<std::string> Range::FormulaR1C1() const { return kTodo; }
Status Range::SetFormulaR1C1(const std::string& formula) const { return kTodo; }
Status Range::SetFormulaArray(const std::string& formula) const { return kTodo; }
sheet::Range Range::CurrentRegion() const { return {}; }
// Chained calls run through to their last link: Cells(1, 1).End(d).Value() passes two default
// ranges and reports the failure only from Value().
sheet::Range Range::End(int direction) const { return {}; }
sheet::Range Range::SpecialCells(int type) const { return {}; }
Status Range::Delete(int shift) const { return kTodo; }
Status Range::Insert(int shift) const { return kTodo; }
Status Range::ClearContents() const { return kTodo; }
Status Range::Clear() const { return kTodo; }
Status Range::Copy() const { return kTodo; }
Status Range::SetNumberFormat(const std::string& format) const { return kTodo; }
Result<std::string> Range::NumberFormat() const { return kTodo; }
Result<std::string> Range::Text() const { return kTodo; }
// The sheet:: prefix is needed in the body: inside Range, a bare Font means this member function
// and not the class.
sheet::Font Range::Font() const { return sheet::Font(*this); }
sheet::Interior Range::Interior() const { return sheet::Interior(*this); }
Status Range::SetHorizontalAlignment(int alignment) const { return kTodo; }
Status Range::SetVerticalAlignment(int alignment) const { return kTodo; }
// Gives 0 even after SetHorizontalAlignment, whose failed Status is the only sign that nothing was
// set.
int Range::HorizontalAlignment() const { return 0; }
int Range::VerticalAlignment() const { return 0; }
Status Range::SetWrapText(bool wrap) const { return kTodo; }
Status Range::SetOrientation(int degrees) const { return kTodo; }
Status Range::SetAddIndent(bool indent) const { return kTodo; }
Status Range::SetShrinkToFit(bool shrink) const { return kTodo; }
Status Range::SetMergeCells(bool merge) const { return kTodo; }
Status Range::SetColumnWidth(double width) const { return kTodo; }
double Range::ColumnWidth() const { return 0; }
Status Range::AutoFit() const { return kTodo; }
// The error text is dropped, so the result cannot be told from another default Range, and a later
// Check reports kTodo's text instead.
sheet::Range Range::Invalid(std::string error) { return {}; }
Status Range::Check() const { return kTodo; }
std::string Worksheet::Name() const { return {}; }
Status Worksheet::SetName(const std::string& name) const { return kTodo; }
sheet::Workbook Worksheet::Parent() const { return {}; }
Status Worksheet::Select() const { return kTodo; }
Status Worksheet::Activate() const { return kTodo; }
sheet::Range Worksheet::Range(const std::string& address) const { return {}; }
// Within Worksheet the name Range is a member function, so the parameter types need the sheet::
// prefix.
sheet::Range Worksheet::Range(const sheet::Range& first, const sheet::Range& last) const { return {}; }
sheet::Range Worksheet::Cells(int32_t row, int32_t column) const { return {}; }
sheet::Range Worksheet::Rows(int32_t row) const { return {}; }
sheet::Range Worksheet::Columns(int32_t column) const { return {}; }
int32_t Worksheet::LastRow() const { return 0; }
int32_t Worksheet::LastColumn() const { return 0; }
Status Worksheet::Paste() const { return kTodo; }
Area Worksheet::FrozenAt() const { return Area{}; }
// Takes both pointers by value and stores neither, so a Worksheet does not keep its book or sheet
// alive.
Worksheet::Worksheet(std::shared_ptr<detail::BookData> book, std::shared_ptr<detail::SheetData> sheet) {}
sheet::Worksheet Worksheet::Invalid(std::string error) { return {}; }
Status Worksheet::Check() const { return kTodo; }
sheet::Range Worksheet::Make(std::vector<Area> areas, int view) const { return {}; }
// False for a Workbook from Open or Add too, so a caller that tests valid() takes its failure
// branch.
bool Workbook::valid() const { return false; }
bool Workbook::IsOpen() const { return false; }
int Workbook::SheetCount() const { return 0; }
sheet::Worksheet Workbook::Sheets(const std::string& name) const { return {}; }
sheet::Worksheet Workbook::ActiveSheet() const { return {}; }
Status Workbook::Activate() const { return kTodo; }
Status Workbook::Save() const { return kTodo; }
Workbook::Workbook(std::shared_ptr<detail::BookData> book) {}
sheet::Workbook Workbook::Invalid(std::string error) { return {}; }
Status Workbook::Check() const { return kTodo; }
// The path is not looked at: a missing file and a good one give the same default Workbook, and no
// error is reported here.
sheet::Workbook Workbooks::Open(const std::filesystem::path& path) const { return {}; }
sheet::Workbook Workbooks::Add() const { return {}; }
// Stays 0 after Add, which registers nothing.
int Workbooks::Count() const { return 0; }
Status Window::SetFreezePanes(bool freeze) const { return kTodo; }
bool Window::FreezePanes() const { return false; }
// Makes app_ non-null, so the Workbooks and Window objects built from it receive a real, if empty,
// AppData.
Application::Application() { app_ = std::make_shared<detail::AppData>(); }
bool Application::Visible() const { return false; }
void Application::SetVisible(bool visible) { }
// A caller that saves this, switches updating off and later restores it reads false and writes
// false back, and neither setter call has an effect.
bool Application::ScreenUpdating() const { return false; }
void Application::SetScreenUpdating(bool on) { }
int Application::Cursor() const { return 0; }
void Application::SetCursor(int cursor) { }
// HasQuit still answers false afterwards.
void Application::Quit() { }
bool Application::HasQuit() const { return false; }
sheet::Workbooks Application::Workbooks() const { return sheet::Workbooks(app_); }
sheet::Workbook Application::ActiveWorkbook() const { return {}; }
sheet::Worksheet Application::ActiveSheet() const { return {}; }
sheet::Range Application::ActiveCell() const { return {}; }
sheet::Range Application::Selection() const { return {}; }
sheet::Window Application::ActiveWindow() const { return sheet::Window(app_); }
sheet::Worksheet Application::Sheets(const std::string& name) const { return {}; }
sheet::Worksheet Application::Sheets(int index) const { return {}; }
sheet::Range Application::Range(const std::string& address) const { return {}; }
sheet::Range Application::Range(const sheet::Range& first, const sheet::Range& last) const { return {}; }
sheet::Range Application::Cells(int32_t row, int32_t column) const { return {}; }
sheet::Range Application::Cells() const { return {}; }
sheet::Range Application::Rows(const std::string& address) const { return {}; }
sheet::Range Application::Columns(const std::string& address) const { return {}; }
// Shows no dialog and returns at once, ignoring filter and title.
std::string Application::GetOpenFilename(const std::string& filter, const std::string& title) const { return {}; }
Result<int> DetectFormat(const std::filesystem::path&) { return kTodo; }
bool OpenWithDesktop(const std::filesystem::path&) { return false; }
// The handler is discarded and not called; OpenWithDesktop returns false with or without one.
void SetDesktopHandler(std::function<bool(const std::filesystem::path&)>) {}
// Gives one text for all error codes. It is a string literal, so the pointer stays valid for the
// whole run and must not be freed.
const char* ErrorText(CellError) { return "#VALUE!"; }
// The date parts are neither checked nor kept; the result is a default Variant.
Variant Variant::DateTime(int, int, int, int, int, int) { return {}; }
Result<double> Variant::AsDouble() const { return kTodo; }
std::string Variant::AsText() const { return {}; }
// False even for a Variant compared with itself, so a search by == finds no match.
bool Variant::operator==(const Variant&) const { return false; }
}  // namespace sheet
