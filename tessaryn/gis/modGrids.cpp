#include "tessaryn/gis/modGrids.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "platform/map/Layer.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modGeometry.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modGrids {
namespace {

using ShapeFileTools::PolygonRecord;
using ShapeFileTools::ShapePoint;

// The square root of 43560, the square feet in an acre.
constexpr double kFeetPerAcreSide = 208.710325571113;

// The grid's measures in map units and the square of positions about the extent's centre.
struct Frame {
    double w = 0, l = 0, g = 0;  // sprayer width, row length, grid cell side
    double H = 0;                // half side of the square of positions
    double cx = 0, cy = 0;       // the extent's centre
    int16_t turn = 0;            // degrees handed to RotatePoint: minus the row direction
};

std::string Feet(double value) { return forms::GeneralForm(value) + " ft"; }

// The most positions the sprayer grid and cells the model grid may visit: far above any grid
// that Evaluate's cell count accepts, low enough that a refusal costs neither time nor memory.
constexpr double kMostSprayerPositions = 1'000'000;
constexpr double kMostModelCells = 10'000'000;

// How often a loop from `from` up to `to` by repeated addition of step runs; nothing when the
// step cannot move the largest value the loop meets, so the loop would never end.
std::optional<double> Visits(double from, double to, double step) {
    const double largest = std::max(std::fabs(from), std::fabs(to));
    if (!std::isfinite(largest) || largest + step == largest) return std::nullopt;
    return to < from ? 0 : std::floor((to - from) / step) + 1;
}

// Fills the frame; empty on success, else the description of the fault. The square's half
// side is a whole number of grid cells, for the sprayer grid too.
std::string MakeFrame(const FieldRecord* field, int16_t gridDivide, double width, double length, int16_t rotation,
                      const map::Rectangle& extent, Frame& frame) {
    if (!field) return "no field is current, so the grid has no scale.";
    if (!(field->SizeMult > 0))
        return "the current field's SizeMult is " + forms::GeneralForm(field->SizeMult) +
               ", not above 0, so the grid has no scale.";
    if (!(width > 0)) return "the sprayer width " + Feet(width) + " is not above 0.";
    if (!(length > 0)) return "the row length " + Feet(length) + " is not above 0.";
    if (gridDivide <= 0) return "the grid cell size GridDivide " + Feet(gridDivide) + " is not above 0.";
    if (!(extent.Width() > 0) || !(extent.Height() > 0)) return "the field's extent has no area.";

    const double f = std::sqrt(field->SizeMult) * kFeetPerAcreSide;
    frame.w = width / f;
    frame.l = length / f;
    frame.g = gridDivide / f;
    const double D = (extent.Height() < extent.Width() ? extent.Width() : extent.Height()) / 1.3;
    frame.H = forms::RoundHalfEven(D / frame.g + 1, 0) * frame.g;
    const map::Point centre = extent.Center();
    frame.cx = centre.X();
    frame.cy = centre.Y();
    frame.turn = static_cast<int16_t>(-(rotation % 360));
    return {};
}

// Counts, before any loop runs, the positions (sprayer grid) or the cells (model grid) the
// grid's loops would visit; empty when they stay within the limit, else the description of the
// refusal. A measure too small to move a coordinate makes a loop endless: more than any limit.
std::string CountVisits(int16_t gridDivide, const Frame& frame, double width, double length, bool cells) {
    const double most = cells ? kMostModelCells : kMostSprayerPositions;
    const std::string grid = cells ? "the model grid" : "the sprayer grid";
    const std::string unit = cells ? " cells" : " positions";
    auto tooSmall = [&](const std::string& measure) {
        return measure + " is too small to move a coordinate of " + grid + ", which would then have more than the " +
               forms::PlainDigits(most) + unit + " allowed.";
    };
    if (!std::isfinite(frame.H)) return tooSmall("the grid cell size GridDivide " + Feet(gridDivide));
    const std::optional<double> across = Visits(frame.cx - frame.H, frame.cx + frame.H, frame.w);
    if (!across) return tooSmall("the sprayer width " + Feet(width));
    const std::optional<double> down = Visits(frame.cy - frame.H, frame.cy + frame.H, frame.l);
    if (!down) return tooSmall("the row length " + Feet(length));
    // The rows of the square and the row below it.
    double count = *across * (*down + 1);
    if (cells) {
        // Within a position the cells run from its corner by steps of g, to half a cell short
        // of its far sides.
        const double reach = std::max(std::fabs(frame.cx), std::fabs(frame.cy)) + frame.H + frame.w + frame.l;
        if (reach + frame.g == reach) return tooSmall("the grid cell size GridDivide " + Feet(gridDivide));
        auto row = [&](double side) { return side < frame.g / 2 ? 0.0 : std::floor((side - frame.g / 2) / frame.g) + 1; };
        count *= std::max(1.0, row(frame.w) * row(frame.l));
    }
    if (count > most)
        return grid + " would have " + forms::PlainDigits(count) + unit + " over the field's extent; at most " +
               forms::PlainDigits(most) + " are allowed.";
    return {};
}

using Corners = std::array<ShapePoint, 5>;

// The rectangle [x0, x0 + a] x [y0, y0 + b] as a closed clockwise ring from its top-left
// corner, turned about the extent's centre.
Corners TurnedCell(const Frame& frame, double x0, double y0, double a, double b) {
    const double xs[5] = {x0, x0 + a, x0 + a, x0, x0};
    const double ys[5] = {y0 + b, y0 + b, y0, y0, y0 + b};
    Corners corners;
    for (int k = 0; k < 5; ++k) corners[k] = modGeometry::RotatePoint(xs[k], ys[k], frame.cx, frame.cy, frame.turn);
    return corners;
}

bool Kept(const Corners& corners, const map::Rectangle& extent) {
    for (const ShapePoint& p : corners)
        if (extent.IsPointIn(p.X, p.Y)) return true;
    return false;
}

PolygonRecord CellRecord(const Corners& corners) {
    PolygonRecord record;
    record.NumParts = 1;
    record.Parts = {0};
    record.Points.assign(corners.begin(), corners.end());
    record.NumPoints = 5;
    return record;
}

// The sprayer positions: X from the left edge of the square rightwards, and for every X, Y from
// the top downwards; then the row below the last Y, X again from the left. A cell reaches
// upwards from its position, so the last Y leaves up to a row length of the square's bottom
// without a cell, where a long row would leave the bottom of the field unsprayed and
// unevaluated; the row below covers it, numbered after the others so that theirs stay. Each
// loop takes its start, limit and step once and advances by repeated addition.
struct Positions {
    std::vector<double> xs, ys;  // the columns' X, the rows' Y
    double below = 0;            // the Y of the row below: the first below the square

    // The number of the position in visiting order, from 1: column by column, each row from
    // the top; then the row below.
    int64_t Number(size_t column, size_t row) const {
        return static_cast<int64_t>(column * ys.size() + row) + 1;
    }
    int64_t NumberBelow(size_t column) const { return static_cast<int64_t>(xs.size() * ys.size() + column) + 1; }
};

Positions PositionsOf(const Frame& frame) {
    Positions p;
    const double xLimit = frame.cx + frame.H, yLimit = frame.cy - frame.H;
    for (double X = frame.cx - frame.H; X <= xLimit; X += frame.w) p.xs.push_back(X);
    double Y = frame.cy + frame.H;
    for (; Y >= yLimit; Y -= frame.l) p.ys.push_back(Y);
    p.below = Y;
    return p;
}

// Visits the sprayer positions in their order; visit returns false to stop.
template <typename Visit>
bool ForEachPosition(const Frame& frame, Visit visit) {
    const Positions p = PositionsOf(frame);
    for (double X : p.xs)
        for (double Y : p.ys)
            if (!visit(X, Y)) return false;
    for (double X : p.xs)
        if (!visit(X, p.below)) return false;
    return true;
}

// Visits the model cells of the position (X, Y) as turned corners: from its corner by steps of g,
// column by column, each from bottom to top, to half a cell short of its far sides. visit returns
// false to stop.
template <typename Visit>
bool ForEachCell(const Frame& frame, double X, double Y, Visit visit) {
    const double g = frame.g;
    const double xLimit = X + frame.w - g / 2, yLimit = Y + frame.l - g / 2;
    for (double x2 = X; x2 <= xLimit; x2 += g)
        for (double y2 = Y; y2 <= yLimit; y2 += g)
            if (!visit(TurnedCell(frame, x2, y2, g, g))) return false;
    return true;
}

StepOutcome WriteFailure(const std::string& description) {
    return StepFailure("Could not write Sprayer Shape File \r\nError = " + description, forms::Icon::Exclamation,
                       "GIS Error");
}

struct FieldSpec {
    const char* name;
    char type;
    int16_t length;
    int16_t decimals;
};
constexpr FieldSpec kSprayerGridTable[] = {
    {"Id", 'N', 8, 0}, {"PatchId", 'C', 8, 0}, {"Area", 'N', 10, 4}, {"MuId", 'N', 8, 0}};
constexpr FieldSpec kModelGridTable[] = {
    {"Id", 'N', 8, 0}, {"CellId", 'N', 5, 0}, {"MuId", 'N', 3, 0}, {"PatchId", 'C', 10, 0}};

// The frame, the count of what the loops would visit (cells for the model grid, else sprayer
// positions) and the writer of Shape/baseName with its empty table of the fields made; the
// description of the fault or refusal when one of them cannot be had.
std::string Prepare(const modWorkspace::WorkspaceState& s, const std::string& baseName, double width, double length,
                    int16_t rotation,
                    const map::Rectangle& extent, std::span<const FieldSpec> fields, bool cells, Frame& frame,
                    std::optional<PolygonSetWriter>& writer) {
    const int16_t gridDivide = s.CurrentScenario.GridDivide;
    if (std::string fault = MakeFrame(modWorkspace::CurrentFieldRecord(s), gridDivide, width, length, rotation, extent, frame);
        !fault.empty())
        return fault;
    if (std::string fault = CountVisits(gridDivide, frame, width, length, cells); !fault.empty()) return fault;
    const std::filesystem::path folder = modProgramFolder::ShapeFolder();
    if (folder.empty())
        return "the folder Shape under " + modProgramFolder::ProgramFolder().string() + " could not be made.";
    writer.emplace(folder / baseName);
    for (const FieldSpec& field : fields)
        if (!writer->Table().AddField(field.name, field.type, field.length, field.decimals))
            return writer->Named(writer->Table().LastError());
    if (!writer->Create()) return writer->Error();
    return {};
}

std::string SprayerGrid(const modWorkspace::WorkspaceState& s, const std::string& baseName, double width,
                        double length, int16_t rotation,
                        const map::Rectangle& extent, const SetCompanion* with, const files::JournalHook& hook) {
    Frame frame;
    std::optional<PolygonSetWriter> writer;
    if (std::string fault = Prepare(s, baseName, width, length, rotation, extent, kSprayerGridTable, false, frame, writer);
        !fault.empty())
        return fault;
    CDBaseRecordSet& table = writer->Table();

    const double area = width * length / 43560;
    int32_t kept = 0;
    bool written = true;
    ForEachPosition(frame, [&](double X, double Y) {
        forms::DoEventsThrottled();
        const Corners corners = TurnedCell(frame, X, Y, frame.w, frame.l);
        if (!Kept(corners, extent)) return true;
        writer->Polygons().push_back(CellRecord(corners));
        ++kept;
        written = table.AddNew(true) && table.FieldValue("Id", kept + 1) &&
                  table.FieldValue("PatchId", std::string()) && table.FieldValue("Area", area) &&
                  table.FieldValue("MuId", kept + 1) && table.Update();
        return written;
    });
    if (!written) return writer->Named(table.LastError());
    if (!writer->Commit(hook, with)) return writer->Error();
    return {};
}

constexpr const char* kCancelled = "cancel";

// Empty after a complete grid, kCancelled after AbortRun, else the description of the fault.
std::string ModelGrid(const modWorkspace::WorkspaceState& s, const std::string& baseName, double width, double length,
                      int16_t rotation,
                      const map::Rectangle& extent, const CancelToken& cancel) {
    Frame frame;
    std::optional<PolygonSetWriter> writer;
    if (std::string fault = Prepare(s, baseName, width, length, rotation, extent, kModelGridTable, true, frame, writer);
        !fault.empty())
        return fault;
    CDBaseRecordSet& table = writer->Table();

    const double g = frame.g;
    // About one cell per grid square of the extent, and a ring of cells around it.
    const double across = extent.Width() / g + 2, down = extent.Height() / g + 2;
    if (across * down < 5e7) writer->Polygons().reserve(static_cast<size_t>(across * down + 2 * (across + down)));
    int32_t position = 0, kept = 0;
    std::string fault;
    ForEachPosition(frame, [&](double X, double Y) {
        ++position;
        return ForEachCell(frame, X, Y, [&](const Corners& corners) {
            forms::DoEventsThrottled();
            if (cancel.AbortRun) {
                fault = kCancelled;
                return false;
            }
            if (!Kept(corners, extent)) return true;
            writer->Polygons().push_back(CellRecord(corners));
            ++kept;
            const bool written = table.AddNew(true) && table.FieldValue("Id", kept) &&
                                 table.FieldValue("CellId", position + 1) && table.FieldValue("MuId", int32_t(1)) &&
                                 table.FieldValue("PatchId", std::string("1")) && table.Update();
            if (!written) fault = writer->Named(table.LastError());
            return written;
        });
    });
    if (!fault.empty()) return fault;
    if (!writer->Commit()) return writer->Error();
    if (kept == 0) return "no grid cell lies in the field's extent";
    return {};
}

// The cell as the grid's set gives it back: a polygon of its ring.
map::Polygon CellShape(const Corners& corners) {
    std::vector<map::XY> ring;
    for (const ShapePoint& p : corners) ring.push_back({p.X, p.Y});
    return map::Polygon({ring});
}

// Whether a cell of the position (X, Y) may reach into the bounds: the bounds of its turned
// reach, a cell wider than the cells' on every side, meet them. The margin is far above what
// rounding moves a turned corner.
bool Near(const Frame& frame, double X, double Y, const map::Bounds& bounds) {
    const Corners reach = TurnedCell(frame, X - frame.g, Y - frame.g, frame.w + 2 * frame.g, frame.l + 2 * frame.g);
    map::Bounds box{reach[0].X, reach[0].Y, reach[0].X, reach[0].Y};
    for (const ShapePoint& p : reach) box = map::Join(box, {p.X, p.Y, p.X, p.Y});
    return box.maxX >= bounds.minX && box.minX <= bounds.maxX && box.maxY >= bounds.minY && box.minY <= bounds.maxY;
}

}  // namespace

std::optional<int64_t> HighestCellId(const FieldRecord& field, int16_t gridDivide, double width, double length,
                                     int16_t rotation, const map::Rectangle& extent, const map::Shape* boundary) {
    Frame frame;
    if (!MakeFrame(&field, gridDivide, width, length, rotation, extent, frame).empty() ||
        !CountVisits(gridDivide, frame, width, length, true).empty())
        return std::nullopt;
    std::optional<map::ShapeSearch> search;
    if (boundary) search.emplace(*boundary);
    const map::Bounds bounds = boundary ? boundary->Extent() : extent.Extent();
    auto holds = [&](double X, double Y) {
        if (!Near(frame, X, Y, bounds)) return false;
        bool found = false;
        ForEachCell(frame, X, Y, [&](const Corners& corners) {
            found = Kept(corners, extent) && (!search || search->Finds(CellShape(corners)));
            return !found;
        });
        return found;
    };
    // From the last position back: the row below, then the columns from the right, each from the
    // bottom. A position's cells carry its number plus 1.
    const Positions p = PositionsOf(frame);
    for (size_t i = p.xs.size(); i-- > 0;)
        if (holds(p.xs[i], p.below)) return p.NumberBelow(i) + 1;
    for (size_t i = p.xs.size(); i-- > 0;)
        for (size_t j = p.ys.size(); j-- > 0;)
            if (holds(p.xs[i], p.ys[j])) return p.Number(i, j) + 1;
    return 0;
}

StepOutcome WriteSprayerGrid(const modWorkspace::WorkspaceState& s, const std::string& baseName, double width,
                             double length, int16_t rotation,
                             const map::Rectangle& extent, const SetCompanion* with,
                             const files::JournalHook& hook) {
    const std::string fault = SprayerGrid(s, baseName, width, length, rotation, extent, with, hook);
    if (fault.empty()) return {};
    return WriteFailure(fault);
}

StepOutcome WriteModelGrid(const modWorkspace::WorkspaceState& s, const std::string& baseName, double width,
                           double length, int16_t rotation,
                           const map::Rectangle& extent, const CancelToken& cancel) {
    const std::string fault = ModelGrid(s, baseName, width, length, rotation, extent, cancel);
    if (fault.empty()) return {};
    if (fault == kCancelled) return {false, true};
    return WriteFailure(fault);
}

bool AddCellRecord(std::vector<PolygonRecord>& polygons, int32_t& count, CDBaseRecordSet& dbf,
                   const map::Shape& shape, int32_t id, int32_t patchBits, int16_t muId, int16_t cellId,
                   std::string& fault) {
    fault.clear();
    if (shape.Kind() != map::ShapeKind::Polygon) return false;
    const auto& parts = static_cast<const map::Polygon&>(shape).Parts();
    if (parts.empty() || parts.front().empty()) return false;
    const bool written = dbf.AddNew(true) && dbf.FieldValue("Id", id) && dbf.FieldValue("PatchId", patchBits) &&
                         dbf.FieldValue("MUid", int32_t(muId)) && dbf.FieldValue("CellId", int32_t(cellId)) &&
                         dbf.Update();
    if (!written) {
        fault = dbf.LastError();
        return false;
    }
    if (polygons.size() < static_cast<size_t>(count) + 1) polygons.resize(static_cast<size_t>(count) + 1);
    PolygonRecord& record = polygons[count];
    record = PolygonRecord();
    record.NumParts = 1;
    record.Parts = {0};
    const std::vector<map::XY>& part = parts.front();
    record.Points.reserve(part.size() + 1);
    for (const map::XY& p : part) {
        forms::DoEventsThrottled();
        modGeometry::AddPolygonPoint(record, p.x, p.y);
    }
    modGeometry::AddPolygonPoint(record, part.front().x, part.front().y);
    ++count;
    return true;
}

}  // namespace modGrids
