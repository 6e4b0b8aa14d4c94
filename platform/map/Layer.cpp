/*
 * Builds a table of attribute values and polygons, parsed by shapelib from bytes in memory or
 * handed in by a caller, and searches it by shape. Load reads the set, serves its bytes to
 * shapelib through a thread-local pointer, then fills fields, shapes and values in that order. A
 * search takes candidates from a tree of bounding boxes, tests each exactly with ShapeSearch and
 * sets one flag per record, so that results come in record order without duplicates. A record
 * number is its 0-based index into the shapes.
 */
#include "platform/map/Layer.h"

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/map/Geos.h"
#include "platform/map/SetFiles.h"

namespace map {

// What a layer read from its files: immutable once loaded, shared by the layer and every
// record set taken from it. The search tree is built on the first search.
struct LayerData {
    std::vector<std::string> fieldNames;
    std::vector<char> fieldTypes;
    std::vector<Value> values;  // record r, field f at r * field count + f
    std::vector<ShapePtr> shapes;
    Bounds extent;
    bool hasShapes = false;
    // Mutable so that the const Candidates can build it; null until then. Its items are record
    // numbers plus one, not pointers, so freeing the tree is all the cleanup it needs.
    mutable GEOSSTRtree* tree = nullptr;

    ~LayerData() {
        if (tree) GEOSSTRtree_destroy_r(geos::Context(), tree);
    }
    int FieldIndex(const std::string& name) const;
};

namespace {

namespace fs = std::filesystem;

// Compares byte by byte without regard to case; texts of different length are unequal. The bytes
// go in as unsigned char because tolower is undefined for negative values.
bool SameText(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// dBASE texts are Windows-1252; the model holds UTF-8.
std::string FromWindows1252(const std::string& text) {
    // Covers bytes 0x80 to 0x9F, where Windows-1252 departs from Latin-1; the bytes it leaves
    // unassigned become U+FFFD.
    static const char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Outside that range the byte is its own code point: 0xE9 gives U+00E9, written C3 A9.
        // Byte 0x80 gives U+20AC, written E2 82 AC. No entry exceeds 16 bits, so three bytes are
        // enough.
        const char32_t u = c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string Trimmed(std::string s) {
    const auto first = s.find_first_not_of(' ');
    // A text of spaces alone has to leave here, since substr throws when it starts at npos.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Turns one dBASE cell into a Value by its field type; an empty Value means that the cell holds
// nothing usable. Text fields are the exception: a blank one gives an empty string.
Value ReadValue(DBFHandle dbf, int record, int field, char type) {
    const char* raw = DBFReadStringAttribute(dbf, record, field);
    if (!raw) return {};
    const std::string text = Trimmed(raw);
    switch (type) {
        case 'N':
        case 'F': {
            // dBASE writers fill a numeric cell with asterisks when the number does not fit its
            // width.
            if (text.empty() || text[0] == '*') return {};
            // from_chars refuses a leading plus, so it is stepped over: "+12.5" reads as 12.5.
            const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
            double number = 0;
            const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
            // The number must take up the whole text: "1,5" gives no value, not 1.
            if (error != std::errc() || end != text.data() + text.size()) return {};
            return number;
        }
        case 'L':
            if (text.empty()) return {};
            if (std::string("TtYy").find(text[0]) != std::string::npos) return true;
            if (std::string("FfNn").find(text[0]) != std::string::npos) return false;
            return {};
        case 'D':
            // A date left blank or written as zeros is no date; others stay as the text in the
            // file.
            if (text.empty() || text.find_first_not_of('0') == std::string::npos) return {};
            return text;
        default:
            return FromWindows1252(text);
    }
}

// A ring as the map holds it: without the closing point the writers add.
std::vector<XY> ReadRing(const SHPObject& obj, int from, int to) {
    std::vector<XY> ring;
    ring.reserve(to - from);
    for (int v = from; v < to; ++v) ring.push_back({obj.padfX[v], obj.padfY[v]});
    // A square stored as five points comes out as four. The size test keeps a ring of one point,
    // whose front and back are the same element.
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    return ring;
}

// Gives null for a record without a shape; Load stores that null so that later records keep their
// numbers.
ShapePtr ReadPolygon(const SHPObject& obj) {
    if (obj.nSHPType == SHPT_NULL || obj.nVertices == 0) return nullptr;
    std::vector<std::vector<XY>> parts;
    // A shape that lists no parts is read as one part holding all its vertices.
    const int partCount = std::max(obj.nParts, 1);
    for (int p = 0; p < partCount; ++p) {
        const int from = obj.nParts > 0 ? obj.panPartStart[p] : 0;
        // A part ends where the next begins, the last at the vertex count: starts 0 and 5 with 9
        // vertices give 0 to 4 and 5 to 8. Parts without vertices are dropped.
        const int to = p + 1 < obj.nParts ? obj.panPartStart[p + 1] : obj.nVertices;
        if (from < to) parts.push_back(ReadRing(obj, from, to));
    }
    return std::make_shared<Polygon>(std::move(parts));
}

// shapelib reads through these hooks from the bytes the set's checks read, so that each file is
// read once, what shapelib parses is what was checked, and its per-record seeks and reads make
// no system calls. It would print its own errors; the caller gets a sentence of ours instead.
struct MemoryFile {
    // A view only: the set's bytes must outlive the shapelib handle that reads them.
    std::string_view bytes;
    size_t position = 0;
};

MemoryFile* AsMemory(SAFile file) { return reinterpret_cast<MemoryFile*>(file); }

// The set whose files the hooks serve while Load reads it; shapelib opens no other file.
thread_local const SetFiles* tServed = nullptr;

// Clears the pointer on each way out of Load. It does not restore an earlier one, so two of these
// must not be nested on a thread.
struct Serving {
    explicit Serving(const SetFiles& set) { tServed = &set; }
    ~Serving() { tServed = nullptr; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

SAHooks ReadingHooks() {
    SAHooks hooks;
    // The defaults go in first, so that a hook not replaced below keeps shapelib's own function.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = [](const char* name, const char* access) -> SAFile {
        // Names must match the set's paths exactly, which is why Load opens with those same
        // strings. Any other name or mode gets null, as from a failed fopen.
        if (!tServed || std::string(access) != "rb") return nullptr;
        for (const SetFile* file : {&tServed->shp, &tServed->shx, &tServed->dbf})
            if (file->path && file->path->string() == name)
                return reinterpret_cast<SAFile>(new MemoryFile{file->bytes});
        return nullptr;
    };
    hooks.FRead = [](void* p, SAOffset size, SAOffset count, SAFile file) -> SAOffset {
        MemoryFile& m = *AsMemory(file);
        const size_t available = m.position < m.bytes.size() ? m.bytes.size() - m.position : 0;
        // Counts whole elements only, as fread does: with 10 bytes left, a request for 3 elements
        // of 4 bytes copies 2 and moves on by 8. A size of 0 must not reach the division.
        const SAOffset whole = size == 0 ? 0 : std::min<SAOffset>(count, available / size);
        if (whole == 0) return 0;
        std::memcpy(p, m.bytes.data() + m.position, whole * size);
        m.position += whole * size;
        return whole;
    };
    hooks.FWrite = [](void*, SAOffset, SAOffset, SAFile) -> SAOffset { return 0; };
    hooks.FSeek = [](SAFile file, SAOffset offset, int whence) -> SAOffset {
        MemoryFile& m = *AsMemory(file);
        const size_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.position : m.bytes.size();
        // The position may pass the end; FRead then finds nothing available and returns 0.
        m.position = base + offset;
        return 0;
    };
    hooks.FTell = [](SAFile file) -> SAOffset { return AsMemory(file)->position; };
    hooks.FFlush = [](SAFile) { return 0; };
    hooks.FClose = [](SAFile file) {
        // Frees what FOpen allocated; shapelib gets here through the closers below.
        delete AsMemory(file);
        return 0;
    };
    hooks.Error = [](const char*) {};
    return hooks;
}

struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};

// The diagonal of a box has the same envelope as the box, which is all the tree looks at, and
// needs two points instead of a closed ring. The line string takes ownership of the coordinate
// sequence.
GEOSGeometry* EnvelopeGeometry(const Bounds& b) {
    const double coords[4] = {b.minX, b.minY, b.maxX, b.maxY};
    auto ctx = geos::Context();
    return GEOSGeom_createLineString_r(ctx, GEOSCoordSeq_copyFromBuffer_r(ctx, coords, 2, 0, 0));
}

// Called by GEOS for each hit of a tree query; takes off the one that Candidates added to the
// record number.
void OnCandidate(void* item, void* userdata) {
    static_cast<std::vector<int>*>(userdata)->push_back(static_cast<int>(reinterpret_cast<intptr_t>(item)) - 1);
}

RecordSet FoundRecords(const std::shared_ptr<const LayerData>& data, const std::vector<char>& found) {
    std::vector<int> records;
    for (size_t r = 0; r < found.size(); ++r)
        if (found[r]) records.push_back(static_cast<int>(r));
    return RecordSet(data, std::move(records));
}

}  // namespace

// Gives the first field whose name matches in any case, or -1.
int LayerData::FieldIndex(const std::string& name) const {
    for (size_t f = 0; f < fieldNames.size(); ++f)
        if (SameText(fieldNames[f], name)) return static_cast<int>(f);
    return -1;
}

RecordSet::RecordSet(std::shared_ptr<const LayerData> data, std::vector<int> records)
    : data_(std::move(data)), records_(std::move(records)) {}

const ShapePtr& RecordSet::ShapeAt(int record) const { return data_->shapes[record]; }

Value RecordSet::FieldValue(const std::string& name) const {
    if (AtEnd()) return {};
    const int record = records_[position_];
    // Tested before the table's own fields, so a field with this name, in any case, is hidden by
    // the geometry.
    if (SameText(name, "Shape")) {
        const ShapePtr& shape = ShapeAt(record);
        return shape ? Value(shape) : Value();
    }
    const int field = data_->FieldIndex(name);
    if (field < 0) return {};
    // With 4 fields, field 1 of record 2 is at 2 * 4 + 1 = 9. The cast keeps the product from
    // overflowing an int.
    return data_->values[static_cast<size_t>(record) * data_->fieldNames.size() + field];
}

LayerOutcome Layer::Load(const fs::path& basePath) {
    const SetFiles set = ReadSetFiles(basePath);
    if (!set.fault.empty()) return {nullptr, set.fault};

    auto data = std::make_shared<LayerData>();
    // Has to be in place before the first open, since FOpen finds its files through it.
    const Serving serving(set);
    SAHooks hooks = ReadingHooks();
    const std::string dbfPath = set.dbf.path->string();
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL(dbfPath.c_str(), "rb", &hooks));
    if (!dbf) return {nullptr, "The attribute table " + dbfPath + " could not be read."};
    const int fieldCount = DBFGetFieldCount(dbf.get());
    for (int f = 0; f < fieldCount; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf.get(), f, name, nullptr, nullptr);
        data->fieldNames.push_back(name);
        data->fieldTypes.push_back(DBFGetNativeFieldType(dbf.get(), f));
    }
    // A layer takes the name of its set, with or without shapes.
    auto loaded = [&] {
        auto layer = std::make_shared<Layer>(data);
        layer->name = basePath.filename().string();
        return LayerOutcome{layer, {}};
    };
    // Without a .shp no records are read: the layer has its field names, and RecordCount gives 0.
    if (!set.shp.path) return loaded();

    const std::string shpPath = set.shp.path->string();
    std::unique_ptr<SHPInfo, ShpCloser> shp(SHPOpenLL(shpPath.c_str(), "rb", &hooks));
    if (!shp) return {nullptr, "The shapefile " + shpPath + " could not be read."};
    // This one count drives both loops below, so shapes and rows of values stay in step.
    const int count = static_cast<int>(set.records);
    // The type matters only when there are records; an empty shapefile passes with any type.
    if (count > 0 && set.shapeType != SHPT_POLYGON)
        return {nullptr, "The shapefile " + shpPath + " holds shapes of type " + std::to_string(set.shapeType) +
                             ", not polygons."};

    data->shapes.reserve(count);
    bool& any = data->hasShapes;
    for (int r = 0; r < count; ++r) {
        SHPObject* obj = SHPReadObject(shp.get(), r);
        if (!obj)
            return {nullptr, "Record " + std::to_string(r + 1) + " of the shapefile " +
                                 shpPath + " could not be read."};
        data->shapes.push_back(ReadPolygon(*obj));
        SHPDestroyObject(obj);
        if (const ShapePtr& shape = data->shapes.back()) {
            // The first shape's extent is taken as it is, so that the default Bounds never enter
            // the join.
            data->extent = any ? Join(data->extent, shape->Extent()) : shape->Extent();
            any = true;
        }
    }
    // Filled record by record, field by field: FieldValue's index arithmetic depends on this
    // order.
    data->values.reserve(static_cast<size_t>(count) * fieldCount);
    for (int r = 0; r < count; ++r)
        for (int f = 0; f < fieldCount; ++f)
            data->values.push_back(ReadValue(dbf.get(), r, f, data->fieldTypes[f]));
    return loaded();
}

// The shapes decide how many records there are. Missing rows and cells become empty Values, and
// surplus ones are ignored.
std::shared_ptr<Layer> Layer::Make(const std::string& name, std::vector<std::string> fieldNames,
                                   std::vector<ShapePtr> shapes, const std::vector<std::vector<Value>>& rows) {
    auto data = std::make_shared<LayerData>();
    data->fieldTypes.assign(fieldNames.size(), 'C');
    data->values.reserve(shapes.size() * fieldNames.size());
    for (size_t r = 0; r < shapes.size(); ++r)
        for (size_t f = 0; f < fieldNames.size(); ++f)
            data->values.push_back(r < rows.size() && f < rows[r].size() ? rows[r][f] : Value());
    // Moved only after the loops above, which still need its size; the shapes are moved last for
    // the same reason.
    data->fieldNames = std::move(fieldNames);
    for (const ShapePtr& shape : shapes) {
        if (!shape) continue;
        data->extent = data->hasShapes ? Join(data->extent, shape->Extent()) : shape->Extent();
        data->hasShapes = true;
    }
    data->shapes = std::move(shapes);
    auto layer = std::make_shared<Layer>(data);
    layer->name = name;
    return layer;
}

Layer::Layer(std::shared_ptr<const LayerData> data) : data_(std::move(data)) {}

Rectangle Layer::Extent() const { return Rectangle(data_->extent); }

// Counts records without a shape too.
int Layer::RecordCount() const { return static_cast<int>(data_->shapes.size()); }

bool Layer::HasShapes() const { return data_->hasShapes; }

RecordSet Layer::Records() const {
    std::vector<int> all(data_->shapes.size());
    for (size_t r = 0; r < all.size(); ++r) all[r] = static_cast<int>(r);
    return RecordSet(data_, std::move(all));
}

// Gives the records whose bounding box meets the box, in no set order; callers still have to test
// the shapes themselves.
std::vector<int> Layer::Candidates(const Bounds& box) const {
    auto ctx = geos::Context();
    if (!data_->tree) {
        // All shapes go in before the first query, because an STR tree takes no more items once it
        // has been queried.
        data_->tree = GEOSSTRtree_create_r(ctx, 10);
        for (size_t r = 0; r < data_->shapes.size(); ++r) {
            if (!data_->shapes[r]) continue;
            geos::GeometryPtr envelope(EnvelopeGeometry(data_->shapes[r]->Extent()));
            // Record 0 would be a null pointer as an item, so numbers are stored plus one.
            GEOSSTRtree_insert_r(ctx, data_->tree, envelope.get(), reinterpret_cast<void*>(static_cast<intptr_t>(r + 1)));
        }
    }
    std::vector<int> found;
    geos::GeometryPtr query(EnvelopeGeometry(box));
    GEOSSTRtree_query_r(ctx, data_->tree, query.get(), OnCandidate, &found);
    return found;
}

// Adds hits to the flags already set, so one array can gather several searches; it needs an entry
// for each record. A record found earlier skips the costly exact test.
void Layer::Search(const Shape& shape, std::vector<char>& found) const {
    const ShapeSearch search(shape);
    for (int r : Candidates(shape.Extent()))
        if (!found[r] && data_->shapes[r] && search.Finds(*data_->shapes[r])) found[r] = 1;
}

RecordSet Layer::SearchShape(const Shape& shape) const {
    std::vector<char> found(data_->shapes.size(), 0);
    Search(shape, found);
    return FoundRecords(data_, found);
}

// Gives the union of the searches for each shape in the set, with a record found twice listed
// once. A set without data finds nothing.
RecordSet Layer::SearchShape(const RecordSet& shapes) const {
    std::vector<char> found(data_->shapes.size(), 0);
    if (shapes.Data())
        for (int r : shapes.Records())
            if (const ShapePtr& shape = shapes.Data()->shapes[r]) Search(*shape, found);
    return FoundRecords(data_, found);
}

// Prepares the geometry once, so that testing it against many records is fast. The prepared form
// refers to the shape's geometry, so the shape must outlive this object. Points need none, and an
// empty geometry stays unprepared, which makes Finds answer false.
ShapeSearch::ShapeSearch(const Shape& shape) : shape_(shape) {
    if (shape.Kind() == ShapeKind::Point) return;
    const GEOSGeometry* g = shape.Geometry();
    if (g && GEOSisEmpty_r(geos::Context(), g) != 1) prepared_ = GEOSPrepare_r(geos::Context(), g);
}

ShapeSearch::~ShapeSearch() {
    if (prepared_) GEOSPreparedGeom_destroy_r(geos::Context(), prepared_);
}

// A point is found in the shapes that contain it; other shapes must share area with the record.
// Two squares with a common edge intersect, but their interiors do not, so the pattern's leading T
// fails. The full relation costs most and runs last. GEOS returns 2 on an error, so comparing with
// 1 counts an error as not found.
bool ShapeSearch::Finds(const Shape& other) const {
    if (shape_.Kind() == ShapeKind::Point) {
        const auto& p = static_cast<const Point&>(shape_);
        return other.IsPointIn(p.X(), p.Y());
    }
    if (!prepared_) return false;
    auto ctx = geos::Context();
    const GEOSGeometry* geometry = other.Geometry();
    if (!geometry || GEOSisEmpty_r(ctx, geometry) == 1) return false;
    // Shared area: the interiors meet. A touch along an edge or at a corner is not enough.
    // Most records found by a large shape lie wholly inside it, so that test comes first.
    return GEOSPreparedContainsProperly_r(ctx, prepared_, geometry) == 1 ||
           (GEOSPreparedIntersects_r(ctx, prepared_, geometry) == 1 &&
            GEOSRelatePattern_r(ctx, shape_.Geometry(), geometry, "T********") == 1);
}

}  // namespace map
