/*
 * Paints result tables and maps on a paged device and looks after the PDF file they may go to. A
 * PrintJob must run Begin first, which sets the scale to twips and measures the page, the column
 * width and the line height; then PrintGrid and PrintMapPage each open a page through NextPage,
 * and End closes the document. The free functions break cell text into lines that fit, name the
 * temporary PDF, test the finished one and refuse targets in the program's own folders. The PDF
 * test makes sense only after End, when the file has been written out.
 */
#include "tessaryn/results/modResultPrint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPen>
#include <cmath>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/forms/Numbers.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace modResultPrint {

namespace {

constexpr double kTwipsPerInch = 1440;

QString Shown(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::string GeneralDate(const QDateTime& when) {
    return QLocale::system().toString(when, QLocale::LongFormat).toStdString();
}

// Gives one line when the text fits, otherwise splits at the last blank in the first half. "Weed
// Escapes" has 12 characters, so the search runs back from 6, finds the blank at 5 and gives
// "Weed" and "Escapes". "Herbicide Cost" has no blank up to its middle, 7, and becomes "Herbici"
// and "de Cost". The halves are not measured here; CellTextLines does that.
CellLines SplitCellText(const QString& text, double width, const std::function<double(const QString&)>& textWidth) {
    QString flat = text;
    flat.replace(QChar('\n'), QChar(' ')).replace(QChar('\r'), QChar(' '));
    CellLines lines;
    if (width >= textWidth(flat)) {
        lines.First = flat;
        return lines;
    }
    lines.TwoLines = true;
    const int m = static_cast<int>(forms::RoundHalfEven(flat.size() / 2.0, 0));
    int split = 0;  // 1-based position of the blank
    // Stops at 2, because a blank in first place would leave the first line empty.
    for (int position = m; position >= 2 && split == 0; --position)
        if (position <= flat.size() && flat[position - 1] == QChar(' ')) split = position;
    if (split > 0) {
        lines.First = flat.left(split - 1);
        lines.Second = flat.mid(split, 255);
    } else {
        lines.First = flat.left(m);
        lines.Second = flat.mid(m, 255);
    }
    return lines;
}

// Keeps the two halves of SplitCellText only when they part at a blank and both fit. Otherwise the
// text is filled again word by word, with as many lines as it takes.
QStringList CellTextLines(const QString& text, double width, const std::function<double(const QString&)>& textWidth) {
    const CellLines split = SplitCellText(text, width, textWidth);
    if (!split.TwoLines) return {split.First};
    QString flat = text;
    flat.replace(QChar('\n'), QChar(' ')).replace(QChar('\r'), QChar(' '));
    const bool betweenWords = split.First.size() < flat.size() && flat[split.First.size()] == QChar(' ');
    if (betweenWords && textWidth(split.First) <= width && textWidth(split.Second) <= width)
        return {split.First, split.Second};

    QStringList lines;
    QString line;
    // Runs of blanks, such as the two that a carriage return and line feed leave, count as one
    // here.
    for (const QString& word : flat.split(QChar(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (textWidth(longer) <= width) {
            line = longer;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        line = word;
        // A word wider than the cell is cut by letters: with room for five equal letters,
        // "Herbicide" gives "Herbi" and leaves "cide" in line, where the next word may join it. A
        // single letter is accepted even when too wide, so the loop ends for a width of zero or
        // less.
        while (line.size() > 1 && textWidth(line) > width) {
            int cut = line.size() - 1;
            while (cut > 1 && textWidth(line.left(cut)) > width) --cut;
            lines << line.left(cut);
            line = line.mid(cut);
        }
    }
    // A text of blanks alone still gives one empty line.
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

std::filesystem::path TemporaryPdfName(const std::filesystem::path& target) {
    return files::StagingName(files::Staging::PrintFile, target);
}

// Reads the end of the file backwards: the last text must be "%%EOF", and the number after the
// last "startxref" must be the place of the word "xref". A PDF that keeps its cross-references in
// a stream has no such word there and does not pass.
bool IsWholePdf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0) return false;
    const std::streamoff tailSize = std::min<std::streamoff>(size, 1024);
    std::string tail(static_cast<size_t>(tailSize), '\0');
    in.seekg(size - tailSize);
    if (!in.read(tail.data(), tailSize)) return false;
    const size_t end = tail.find_last_not_of(" \r\n");
    if (end == std::string::npos || end < 4 || tail.compare(end - 4, 5, "%%EOF") != 0) return false;
    const size_t startxref = tail.rfind("startxref");
    if (startxref == std::string::npos) return false;
    std::streamoff offset = 0;
    size_t digits = 0;
    // Reads only what lies between "startxref", 9 letters long, and "%%EOF", which begins at end -
    // 4.
    for (size_t i = startxref + 9; i + 4 < end; ++i) {
        // Once offset has reached the file's size, a further digit falls through to the refusal,
        // so a long number cannot overflow. In a file of 5000 bytes, 4321 passes, as the four
        // letters end at 4325.
        if (tail[i] >= '0' && tail[i] <= '9' && offset < size) {
            offset = offset * 10 + (tail[i] - '0');
            ++digits;
        } else if (tail[i] != ' ' && tail[i] != '\r' && tail[i] != '\n') {
            return false;
        }
    }
    if (digits == 0 || offset + 4 > size) return false;
    std::string xref(4, '\0');
    in.seekg(offset);
    return in.read(xref.data(), 4) && xref == "xref";
}

// An empty result means the target is accepted. Both paths are made canonical first, so links and
// ".." in their existing parts do not hide where the file lies; the file itself need not exist
// yet.
std::string RefusePrintFile(const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::weakly_canonical(fs::absolute(target, error), error);
    for (const fs::path& folder : {modProgramFolder::DataFolder(), modProgramFolder::ShapeFolder()}) {
        if (folder.empty()) continue;
        const fs::path own = fs::weakly_canonical(folder, error);
        if (error) continue;
        const fs::path relative = file.lexically_relative(own);
        // A relative path that starts with ".." leads out of the folder, and an empty one means
        // the two have no common root. For the folder /a/Data, /a/Data/x/r.pdf gives x/r.pdf and
        // is refused, while /a/r.pdf gives ../r.pdf and passes.
        if (relative.empty() || *relative.begin() == "..") continue;
        return "Could not print to " + target.string() + ": it lies in " + folder.string() +
               ", where Tessaryn keeps its databases and layers. Please choose a file in another folder.";
    }
    return {};
}

// The device is held by reference and must outlive the job, whose destructor may still end
// painting on it.
PrintJob::PrintJob(QPagedPaintDevice& device, PageTexts texts) : device_(device), texts_(std::move(texts)) {}

// Covers a job dropped after a failed page, where End was not reached.
PrintJob::~PrintJob() {
    if (painter_.isActive()) painter_.end();
}

bool PrintJob::Begin() {
    // Comes before the painter starts, so that the first page and the sizes measured below are
    // those of a landscape sheet.
    device_.setPageOrientation(QPageLayout::Landscape);
    if (!painter_.begin(&device_)) return false;
    const double dpiX = device_.logicalDpiX(), dpiY = device_.logicalDpiY();
    if (dpiX <= 0 || dpiY <= 0) return false;
    // From here on one painter unit is a twip. At 1200 dots per inch a width of 13200 pixels
    // becomes 15840 twips, or 11 inches.
    painter_.scale(dpiX / kTwipsPerInch, dpiY / kTwipsPerInch);
    w_ = device_.width() * kTwipsPerInch / dpiX;
    h_ = device_.height() * kTwipsPerInch / dpiY;
    SetFont(PageFontPoints, false);
    const QString measure = QStringLiteral("qqqqXXXXqqqqXX");
    // The sample's width in the page font is the width of a table column, so the columns follow
    // the font. The font must be set before this and before the line height is taken.
    cw_ = TextWidth(measure);
    th_ = QFontMetricsF(painter_.font(), &device_).height();
    painter_.setPen(Qt::black);
    painter_.setBrush(Qt::NoBrush);
    return true;
}

bool PrintJob::NextPage() {
    if (!painter_.isActive()) return false;
    // The painter's start has already opened the first page, so a new one is asked for only from
    // the second on. The number goes up before the frame is drawn because the frame prints it.
    if (page_ > 0 && !device_.newPage()) return false;
    ++page_;
    PrintPageFrame();
    return true;
}

void PrintJob::SetFont(double points, bool bold) {
    // The painter's units are twips: a point is 20 of them, whatever the device's resolution.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // The size is enlarged to make up for the painter's scale: at 1200 dots per inch 10 points are
    // set as 12, which is 200 units, or 200 twips. The lower bound of 1 avoids a division by zero.
    font.setPointSizeF(points * kTwipsPerInch / std::max(device_.logicalDpiY(), 1));
    font.setBold(bold);
    painter_.setFont(font);
}

void PrintJob::SetLineWidth(int devicePixels) {
    QPen pen(Qt::black);
    pen.setWidthF(devicePixels * kTwipsPerInch / std::max(device_.logicalDpiX(), 1));
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
}

double PrintJob::TextWidth(const QString& text) const {
    return QFontMetricsF(painter_.font(), &device_).horizontalAdvance(text);
}

// A position is the top left corner of the text.
void PrintJob::PrintAt(const QString& text, double x, double top) {
    // Qt draws text from its baseline, so the ascent is added to the top.
    painter_.drawText(QPointF(x, top + QFontMetricsF(painter_.font(), &device_).ascent()), text);
}

void PrintJob::PrintPageFrame() {
    SetLineWidth(1);
    SetFont(PageFontPoints, false);
    const double m = M();
    PrintAt("Tessaryn : " + Shown(texts_.ModelName), m, m / 2);
    PrintAt(Shown(texts_.Date), m, h_ - m / 2);
    const QString page = QStringLiteral("Page %1").arg(page_);
    PrintAt(page, w_ - m - TextWidth(page), h_ - m / 2);
    const QString scenario = "Scenario : " + Shown(texts_.ScenarioName);
    PrintAt(scenario, w_ - m - TextWidth(scenario), m / 2);
    painter_.drawRect(QRectF(QPointF(m, m), QPointF(w_ - m, h_ - m)));
}

// Bold letters are wider, so the weight is set before measuring. PrintCellText must be given the
// same weight, or the lines may no longer fit.
QStringList PrintJob::CellLinesIn(const QString& text, bool bold, double width) {
    QFont font = painter_.font();
    font.setBold(bold);
    painter_.setFont(font);
    return CellTextLines(text, width, [this](const QString& t) { return TextWidth(t); });
}

// y is where a single line would start; more lines spread evenly around it, three of them starting
// one line height higher. Bold texts start at the left, others are centred line by line.
void PrintJob::PrintCellText(const QStringList& lines, bool bold, double x, double y, double width, double lineHeight) {
    QFont font = painter_.font();
    font.setBold(bold);
    painter_.setFont(font);
    double top = y - (lines.size() - 1) * lineHeight / 2;
    for (const QString& line : lines) {
        PrintAt(line, bold ? x + lineHeight / 2 : x + width / 2 - TextWidth(line) / 2, top);
        top += lineHeight;
    }
}

bool PrintJob::PrintGrid(const modResultTables::ResultTable& grid, const std::string& title) {
    if (!NextPage()) return false;
    SetFont(PageFontPoints, false);
    const double m = M();
    const QString heading = Shown(title);
    const double headingWidth = TextWidth(heading);
    SetLineWidth(10);
    SetFont(TitlePoints, true);
    PrintAt(heading, 2 * m + (w_ - 4 * m) / 2 - headingWidth / 2, 4 * m);
    SetFont(PageFontPoints, false);

    auto cellWidth = [this](int c) { return c == 0 ? 1.5 * cw_ : cw_; };
    double top = 6 * m;
    for (int r = 0; r < grid.Rows(); ++r) {
        // Each row is broken into lines before anything of it is drawn, as its tallest cell sets
        // the height of all its boxes.
        std::vector<QStringList> cells;
        qsizetype lines = 1;
        for (int c = 0; c < grid.Cols(); ++c) {
            // The text gets one line height less than the column, which leaves half of it free on
            // each side of a bold text.
            cells.push_back(CellLinesIn(Shown(grid.TextMatrix(r, c)), r == 0 || c == 0, cellWidth(c) - th_));
            lines = std::max(lines, cells.back().size());
        }
        // One or two lines give a row of three line heights; from three lines on it is one more
        // than the lines, so three give four.
        const double height = static_cast<double>(lines > 2 ? lines + 1 : 3) * th_;
        double x = 3 * m;
        for (int c = 0; c < grid.Cols(); ++c) {
            const double w = cellWidth(c);
            painter_.drawRect(QRectF(QPointF(x, top), QPointF(x + w, top + height)));
            PrintCellText(cells[static_cast<size_t>(c)], r == 0 || c == 0, x, top + height / 2 - th_ / 2, w - th_, th_);
            x += w;
        }
        top += height;
    }
    return true;
}

bool PrintJob::PrintMapPage(const std::function<void(QPainter&, const QRect&)>& drawMap) {
    if (!NextPage()) return false;
    const double m = M();
    const double toX = device_.logicalDpiX() / kTwipsPerInch, toY = device_.logicalDpiY() / kTwipsPerInch;
    const QRect pixels(static_cast<int>(std::lround(2 * m * toX)), static_cast<int>(std::lround(2 * m * toY)),
                       static_cast<int>(std::lround((w_ - 4 * m) * toX)),
                       static_cast<int>(std::lround((h_ - 4 * m) * toY)));
    // The map is drawn in device pixels, so the twip scale is taken off for it. Restoring brings
    // back the scale, pen and font; without that, later pages would be laid out in pixels.
    painter_.save();
    painter_.resetTransform();
    drawMap(painter_, pixels);
    painter_.restore();
    return true;
}

// False when painting never started or has already ended. After a successful end the destructor
// has nothing left to do.
bool PrintJob::End() { return painter_.isActive() && painter_.end(); }

}  // namespace modResultPrint
