/*
 * Streams a text file of X, Y, Z records and derives from it a row count, the extents, five class
 * bounds and a picture of circles. Counting, finding the extents and drawing each open a
 * ChartReader of their own and loop on Next while it returns Record, so every pass reads the file
 * afresh and keeps no records in memory. A Fault ends the pass with the reader's message.
 * DrawChart takes extents and class bounds from its caller, so these have to be worked out before
 * it is called.
 */
#include "corvanel/maps/modChart.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "corvanel/common/modGeodesy.h"
#include "platform/forms/Message.h"
#include "platform/forms/Numbers.h"

namespace modChart {
namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Without this return a text of blanks alone would reach substr with npos as its start, which
    // throws.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The fields of one line; a field in double quotes may hold commas.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    // The end test sits after the push, so a line gives at least one field and a closing comma
    // gives an empty last one: "1,2," becomes "1", "2" and "".
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            // A quote that is never closed takes the rest of the line. Blanks inside the quotes
            // are kept, unlike those around a plain field.
            field = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? line.size() : close + 1;
            // Whatever stands between the closing quote and the next comma is dropped.
            i = std::min(line.find(',', i), line.size());
        } else {
            const size_t comma = std::min(line.find(',', i), line.size());
            field = Trimmed(line.substr(i, comma - i));
            i = comma;
        }
        fields.push_back(field);
        if (i >= line.size()) break;
        ++i;
    }
    return fields;
}

std::string FileName(const std::filesystem::path& path) { return path.filename().string(); }

// A line of a text file holds no control bytes but tabs.
bool IsText(const std::string& line) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control bytes
    // without the cast, refusing UTF-8 text.
    return std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
}

}  // namespace

Outcome ChartReader::Open(const std::filesystem::path& path) {
    path_ = path;
    std::error_code kind;
    // Tested first because on some systems opening a folder as a stream succeeds and only reading
    // from it fails. With the error code a failed query does not throw but goes on to the open
    // below.
    if (std::filesystem::is_directory(path, kind)) return {false, path.string() + " is a folder, not a file."};
    in_.open(path, std::ios::binary);
    if (!in_) {
        // Saved before the message is built, since the string work could change errno.
        const int error = errno;
        return {false,
                "The file " + path.string() + " cannot be opened: " + std::generic_category().message(error) + "."};
    }
    // The names come through NextField like the numbers, so they may spread over several lines,
    // and the reader then stands at the first record, where Next carries on.
    for (int i = 0; i < 3; ++i) {
        if (!NextField(names_[i])) {
            if (notText_) return {false, message_};
            if (i == 0) return {false, FileName(path) + " is empty."};
            return {false, FileName(path) + " ends inside its column names."};
        }
    }
    return {};
}

bool ChartReader::NextField(std::string& field) {
    // Reads on only when the current line is used up. A loop is needed because blank lines are
    // passed over, though they still count in lineNo_.
    while (nextInLine_ >= line_.size()) {
        std::string text;
        if (!std::getline(in_, text)) return false;
        ++lineNo_;
        if (lineNo_ == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // UTF-8 byte order mark
        // The file is opened in binary, so the carriage return of a CRLF line end is still here;
        // it has to go before IsText, which would refuse it.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!IsText(text)) {
            notText_ = true;
            return Fail(FileName(path_) + " is not a comma-delimited text file: line " + std::to_string(lineNo_) +
                        " holds bytes that are not text.");
        }
        if (Trimmed(text).empty()) continue;
        line_ = SplitFields(text);
        nextInLine_ = 0;
    }
    field = line_[nextInLine_++];
    return true;
}

bool ChartReader::Fail(const std::string& sentence) {
    message_ = sentence;
    return false;
}

ChartReader::Step ChartReader::Next(double& x, double& y, double& z) {
    double* values[3] = {&x, &y, &z};
    std::string field;
    long long firstLine = 0;  // where the record begins, as a text editor counts the lines
    for (int i = 0; i < 3; ++i) {
        if (!NextField(field)) {
            // NextField returns false both for a line that is not text and at the end of the file;
            // only the flag tells them apart, and its message is already set.
            if (notText_) return Step::Fault;
            // The file may end only between records; an end after one or two fields is a fault.
            if (i == 0) return Step::End;
            Fail("The last record of " + FileName(path_) + " (line " + std::to_string(firstLine) + ") has " +
                 std::to_string(i) + " of its 3 fields.");
            return Step::Fault;
        }
        if (i == 0) firstLine = lineNo_;
        const std::optional<double> value = forms::ParseNumber(field);
        if (!value) {
            Fail("Line " + std::to_string(lineNo_) + " of " + FileName(path_) + " holds " + forms::Quoted(field) +
                 " where a number was expected.");
            return Step::Fault;
        }
        *values[i] = *value;
    }
    return Step::Record;
}

CountOutcome CountChartRows(const std::filesystem::path& input) {
    CountOutcome outcome;
    ChartReader reader;
    if (Outcome open = reader.Open(input); !open.ok) {
        outcome.ok = false;
        outcome.message = open.message;
        return outcome;
    }
    // Set before the records are read, so the names, and the rows counted so far, remain in the
    // outcome when a later record fails.
    outcome.namesRead = true;
    outcome.names = reader.names();
    double x, y, z;
    ChartReader::Step step;
    while ((step = reader.Next(x, y, z)) == ChartReader::Step::Record) ++outcome.rows;
    if (step == ChartReader::Step::Fault) {
        outcome.ok = false;
        outcome.message = reader.message();
    }
    return outcome;
}

ExtentsOutcome FindChartExtents(const std::filesystem::path& input, const std::function<void()>& perRecord) {
    ExtentsOutcome outcome;
    ChartReader reader;
    if (Outcome open = reader.Open(input); !open.ok) return {false, open.message, {}};
    ChartExtents& e = outcome.extents;
    bool first = true;
    double x, y, z;
    ChartReader::Step step;
    while ((step = reader.Next(x, y, z)) == ChartReader::Step::Record) {
        if (perRecord) perRecord();
        // The first record seeds all six bounds; starting from the zeros of ChartExtents would
        // pull 0 into the extents of data lying wholly above or below it.
        if (first) {
            e = {x, x, y, y, z, z};
            first = false;
            continue;
        }
        e.xmin = std::min(e.xmin, x);
        e.xmax = std::max(e.xmax, x);
        e.ymin = std::min(e.ymin, y);
        e.ymax = std::max(e.ymax, y);
        e.zmin = std::min(e.zmin, z);
        e.zmax = std::max(e.zmax, z);
    }
    if (step == ChartReader::Step::Fault) return {false, reader.message(), e};
    if (first) return {false, FileName(input) + " holds no data records.", e};
    return outcome;
}

std::string ShownValue(double value, int decimals) {
    // Adding 0 turns a rounded -0 into 0, so no "-0" is shown.
    return forms::GeneralForm(forms::RoundHalfEven(value, decimals) + 0.0);
}

std::array<ChartRangeText, 5> MakeChartRanges(double zmin, double zmax) {
    // The bounds are chained unrounded; only the shown texts are rounded.
    const double width = (zmax - zmin) / 5;
    std::array<ChartRangeText, 5> texts;
    double low = zmin;
    for (int k = 0; k < 5; ++k) {
        // The last bound is zmax itself, so rounding errors of the additions cannot shift it. From
        // 0 to 10.01 the width is 2.002 and the inner bounds show as 2, 4, 6.01 and 8.01.
        const double high = k < 4 ? low + width : zmax;
        texts[k].low = ShownValue(low, 2);
        texts[k].high = ShownValue(high, 2);
        texts[k].label = RangeLabel(texts[k].low, texts[k].high);
        low = high;
    }
    return texts;
}

std::string RangeLabel(const std::string& low, const std::string& high) { return low + " - " + high; }

int ChartClass(double z, const std::array<ChartRange, 5>& ranges) {
    // Half of the shown last decimal, with room for the binary rounding of the subtraction.
    const auto slack = [](double bound) { return 0.005 + 1e-12 * std::max(1.0, std::fabs(bound)); };
    for (int k = 0; k < 5; ++k) {
        const double low = k == 0 ? ranges[0].low - slack(ranges[0].low) : ranges[k].low;
        const bool belowHigh = k == 4 ? z <= ranges[4].high + slack(ranges[4].high) : z < ranges[k].high;
        // A z on an inner bound belongs to the class above it: with classes 0 - 2 and 2 - 4, z = 2
        // gives 2.
        if (low <= z && belowHigh) return k + 1;
    }
    return 0;
}

QPointF ChartView::ToPicture(double x, double y) const {
    // The middle of the extents falls on the middle of the picture; y is subtracted because
    // picture rows count downwards.
    return {picture.width() / 2.0 + (x - midX) * pixelsPerDegreeX,
            picture.height() / 2.0 - (y - midY) * pixelsPerDegreeY};
}

std::optional<ChartView> MakeChartView(double xmin, double xmax, double ymin, double ymax, QSize picture) {
    // Feet per degree depend on the distance from the equator, not on the hemisphere.
    const double midLatitude = std::fabs((ymin + ymax) / 2);
    const double feetX = modGeodesy::FeetPerDegreeLong(midLatitude);
    const double feetY = modGeodesy::FeetPerDegreeLat(midLatitude);
    const double groundWidth = (xmax - xmin) * feetX;
    const double groundHeight = (ymax - ymin) * feetY;
    // One empty span is accepted, as for points along a line; the finite tests also catch NaN.
    if (!std::isfinite(groundWidth) || !std::isfinite(groundHeight) || feetX <= 0 || feetY <= 0 ||
        groundWidth < 0 || groundHeight < 0 || (groundWidth == 0 && groundHeight == 0) || picture.isEmpty())
        return std::nullopt;
    double pixelsPerFoot = INFINITY;
    if (groundWidth > 0) pixelsPerFoot = picture.width() / groundWidth;
    // The smaller scale lets both spans fit: 2000 by 2000 feet on 1000 by 500 pixels gives 0.5 and
    // 0.25, so 0.25 is used.
    if (groundHeight > 0) pixelsPerFoot = std::min(pixelsPerFoot, picture.height() / groundHeight);
    ChartView view;
    view.midX = (xmin + xmax) / 2;
    view.midY = (ymin + ymax) / 2;
    view.pixelsPerDegreeX = feetX * pixelsPerFoot;
    view.pixelsPerDegreeY = feetY * pixelsPerFoot;
    view.picture = picture;
    return view;
}

Outcome DrawChart(const ChartDrawing& drawing, QImage& picture, const std::function<void()>& perRecord) {
    const std::optional<ChartView> view =
        MakeChartView(drawing.xmin, drawing.xmax, drawing.ymin, drawing.ymax, picture.size());
    if (!view)
        return {false, "The extents of " + FileName(drawing.input) + " give no area to draw the map on."};
    ChartReader reader;
    if (Outcome open = reader.Open(drawing.input); !open.ok) return open;
    // A fiftieth of the Y extent; points along one parallel have none, so theirs is a fiftieth of the X extent.
    double radius = (drawing.ymax - drawing.ymin) / 50 * view->pixelsPerDegreeY;
    if (radius == 0) radius = (drawing.xmax - drawing.xmin) / 50 * view->pixelsPerDegreeX;
    QPainter painter(&picture);
    painter.setBrush(Qt::NoBrush);
    std::array<QPen, 5> pens;
    // A pen of width 0 is cosmetic in Qt: one pixel wide whatever the painter's scale.
    for (int k = 0; k < 5; ++k) pens[k] = QPen(drawing.colours[k], 0);
    double x, y, z;
    ChartReader::Step step;
    while ((step = reader.Next(x, y, z)) == ChartReader::Step::Record) {
        if (perRecord) perRecord();
        // Class 0 means no class holds z, and the record is passed over; the others are one more
        // than their index in pens.
        if (const int k = ChartClass(z, drawing.ranges)) {
            painter.setPen(pens[k - 1]);
            painter.drawEllipse(view->ToPicture(x, y), radius, radius);
        }
    }
    if (step == ChartReader::Step::Fault) return {false, reader.message()};
    return {};
}

}  // namespace modChart
