#pragma once
#include <QDateTime>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>

#include "tessaryn/results/modResultTables.h"

class QPagedPaintDevice;

// The printed results: landscape pages inside a frame with the model, scenario, date and page
// number, a result table per page and the result map on a page. The painter works in twips
// (device resolution / 1440), so the page margin M, the table unit width cw and the line
// height th are twips measured in the page font (8.28 points). Any paged device will do: the
// window prints to a QPrinter, tests to a QPdfWriter.
namespace modResultPrint {

constexpr double PageFontPoints = 8.28;
constexpr double TitlePoints = 15;

// The texts around every page.
struct PageTexts {
    std::string ModelName;
    std::string ScenarioName;
    std::string Date;  // the system's general date and time
};
// A date and time in the system locale's long form: the whole year and the seconds.
std::string GeneralDate(const QDateTime& when = QDateTime::currentDateTime());

// A cell text too wide for its cell, in two lines: split at the first blank found from the
// middle m (half the length rounded half to even) down to the second character, the blank
// dropped; without such a blank, after character m. The second line holds at most 255
// characters. One line (First) when the text fits the width.
struct CellLines {
    QString First;
    QString Second;
    bool TwoLines = false;
};
CellLines SplitCellText(const QString& text, double width, const std::function<double(const QString&)>& textWidth);

// The lines a cell text is printed in: SplitCellText's one line, or its two lines when they part
// at a blank and each fits the width; else as many lines as the text needs, broken at blanks (a
// word wider than the width alone is broken inside it).
QStringList CellTextLines(const QString& text, double width, const std::function<double(const QString&)>& textWidth);

// A file written under this name beside `target` and then renamed over it; it ends in ".pdf"
// so that a printer keeps writing PDF.
std::filesystem::path TemporaryPdfName(const std::filesystem::path& target);

// Whether a PDF file was written to its end: it ends with the "%%EOF" marker after a
// "startxref" offset that points at its cross-reference table. The PDF writer reports no failed
// write, so a disk that filled up halfway shows only as a file cut short.
bool IsWholePdf(const std::filesystem::path& file);

// The refusal of a print file in the program's data or Shape folder, where a PDF would take the
// place of a database, a layer set or the workspace file; "" when the file lies elsewhere. The
// refusal names the file as the user gave it.
std::string RefusePrintFile(const std::filesystem::path& target);

// One print document. Each Print... starts a page, with a page break before every page but the
// first, and draws the page frame. Every step returns false when the device refuses it.
class PrintJob {
public:
    PrintJob(QPagedPaintDevice& device, PageTexts texts);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Landscape pages; opens the painter in twips and measures the page font.
    bool Begin();
    // The grid with its title, each cell boxed and its text as the grid holds it; row 0 and
    // column 0 bold and from the left, every other cell centred. A row is 3 lines high, and one
    // line higher than its cell of most lines when that has more than two. Rows and columns
    // beyond the page are cut off.
    bool PrintGrid(const modResultTables::ResultTable& grid, const std::string& title);
    // The map drawn by drawMap in device pixels, inset 2M from every side of the page.
    bool PrintMapPage(const std::function<void(QPainter&, const QRect&)>& drawMap);
    bool End();

    int Pages() const { return page_; }
    // The printable page and the page font's measures, twips.
    double W() const { return w_; }
    double H() const { return h_; }
    double M() const { return 3 * th_; }
    double CellUnit() const { return cw_; }
    double LineHeight() const { return th_; }

private:
    bool NextPage();
    void PrintPageFrame();
    // The lines of a cell centred on the row's middle; y is where a single line's top goes.
    void PrintCellText(const QStringList& lines, bool bold, double x, double y, double width, double lineHeight);
    QStringList CellLinesIn(const QString& text, bool bold, double width);
    void SetFont(double points, bool bold);
    void SetLineWidth(int devicePixels);
    void PrintAt(const QString& text, double x, double top);
    double TextWidth(const QString& text) const;

    QPagedPaintDevice& device_;
    PageTexts texts_;
    QPainter painter_;
    int page_ = 0;
    double w_ = 0, h_ = 0, cw_ = 0, th_ = 0;
};

}  // namespace modResultPrint
