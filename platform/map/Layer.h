#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/map/Shape.h"
#include "platform/map/Symbol.h"

struct GEOSPrepGeom_t;

namespace map {

// The most records a shapefile set or a dBASE table may hold; a header asking for more is refused
// before anything is read.
constexpr int kRecordLimit = 10'000'000;

// A field value of a record: Null, a number, a text, a boolean, or the record's shape.
using Value = std::variant<std::monostate, double, std::string, bool, ShapePtr>;
inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

struct LayerData;

// A cursor over some records of a layer, in ascending record order. It keeps the layer's
// records alive after the layer has left the map.
class RecordSet {
public:
    RecordSet() = default;
    RecordSet(std::shared_ptr<const LayerData> data, std::vector<int> records);

    void MoveFirst() { position_ = 0; }
    void MoveNext() {
        if (position_ < records_.size()) ++position_;
    }
    bool AtEnd() const { return position_ >= records_.size(); }
    int Count() const { return static_cast<int>(records_.size()); }
    // The current record's value of the field, the name compared without regard to case;
    // "Shape" gives its shape. Null at the end, for an unknown name and for a Null value.
    Value FieldValue(const std::string& name) const;
    // The current record's 0-based number in the layer's file order; -1 at the end.
    int RecordNumber() const { return AtEnd() ? -1 : records_[position_]; }

    const std::vector<int>& Records() const { return records_; }
    // The shape of a record of the layer (a number from Records()); null for a record without one.
    const ShapePtr& ShapeAt(int record) const;
    const std::shared_ptr<const LayerData>& Data() const { return data_; }

private:
    std::shared_ptr<const LayerData> data_;
    std::vector<int> records_;
    size_t position_ = 0;
};

class Layer;
struct LayerOutcome {
    std::shared_ptr<Layer> layer;  // null on failure
    std::string message;           // one sentence naming the file and the fault
};

// A layer read whole from a polygon shapefile set (.shp, .shx, .dbf), so no file stays open.
class Layer {
public:
    // basePath is the set's path without extension. A set with a file missing, unreadable or
    // damaged, or whose files disagree, is refused with a sentence for each file at fault
    // (ReadSetFiles); a .dbf of no records alone loads as a layer without shapes.
    static LayerOutcome Load(const std::filesystem::path& basePath);
    // A layer made in memory, one record per shape (a null shape is a record without one),
    // record r holding rows[r]'s values of the named fields (Null where a row is short).
    // Without shapes it is an empty layer.
    static std::shared_ptr<Layer> Make(const std::string& name, std::vector<std::string> fieldNames = {},
                                       std::vector<ShapePtr> shapes = {},
                                       const std::vector<std::vector<Value>>& rows = {});
    explicit Layer(std::shared_ptr<const LayerData> data);

    std::string name;
    int tag = 0;
    Symbol symbol;
    bool visible = true;

    Rectangle Extent() const;
    RecordSet Records() const;
    int RecordCount() const;
    // False when no record has a shape; the extent is then all zeros.
    bool HasShapes() const;
    // Records whose shapes share area with the shape (their interiors meet), or for a point
    // the records whose polygons hold it (outline included).
    RecordSet SearchShape(const Shape& shape) const;
    // Records that any shape of the record set would find.
    RecordSet SearchShape(const RecordSet& shapes) const;

private:
    std::vector<int> Candidates(const Bounds& box) const;
    void Search(const Shape& shape, std::vector<char>& found) const;

    std::shared_ptr<const LayerData> data_;
};

// A shape prepared to be tested against many others as SearchShape tests a layer's records: one
// is found when the interiors meet (a touch along an edge or at a corner is not enough), or,
// for a point, when it holds the point (outline included). The shape must outlive the search.
class ShapeSearch {
public:
    explicit ShapeSearch(const Shape& shape);
    ~ShapeSearch();
    ShapeSearch(const ShapeSearch&) = delete;
    ShapeSearch& operator=(const ShapeSearch&) = delete;
    bool Finds(const Shape& other) const;

private:
    const Shape& shape_;
    const GEOSPrepGeom_t* prepared_ = nullptr;
};

}  // namespace map
