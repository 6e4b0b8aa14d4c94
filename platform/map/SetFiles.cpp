#include "platform/map/SetFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/map/Layer.h"

namespace map {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMainHeader = 100;  // the .shp's and the .shx's
constexpr size_t kTableHeader = 32;  // the .dbf's, before its field list
constexpr uint32_t kFileCode = 9994;
constexpr uint32_t kVersion = 1000;

std::string N(int64_t number) { return std::to_string(number); }

uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

uint32_t LittleEndian(const std::string& bytes, size_t at, size_t width) {
    uint32_t v = 0;
    for (size_t i = width; i-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

bool IsShapeType(int32_t type) {
    static constexpr int32_t kTypes[] = {0, 1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::optional<fs::path> Existing(const fs::path& base, const char* lower, const char* upper) {
    for (const char* ext : {lower, upper}) {
        fs::path p = base;
        p += ext;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

// The whole file in one buffer sized from its status, read until the end of the file: a file cut
// short by another program while it is read gives a short copy, checked as what it is.
int ReadWhole(const fs::path& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) != 0 ? errno : 0;
    bytes.resize(error ? 0 : static_cast<size_t>(std::max<off_t>(info.st_size, 0)));
    size_t done = 0;
    while (!error && done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return error;
}

// The first bytes of a file (fewer when it is shorter) and its size: enough to refuse a header
// whose counts do not fit the file before the whole file is read for them.
int ReadHead(const fs::path& path, size_t length, std::string& head, int64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info {};
    head.resize(length);
    const ssize_t n = ::fstat(fd, &info) == 0 ? ::pread(fd, head.data(), length, 0) : -1;
    const int error = n < 0 ? errno : 0;
    ::close(fd);
    head.resize(n < 0 ? 0 : static_cast<size_t>(n));
    size = info.st_size;
    return error;
}

// A file as its sentences name it: "The shapefile index /path/set.shx".
struct Named {
    const char* noun;
    const SetFile& file;
    std::string operator()() const { return std::string("The ") + noun + " " + file.path->string(); }
};

// The header the .shp and its index share: the file code, the version, a shape type and the
// file's length in 16-bit words, which must be the file's own size.
std::optional<std::string> CheckMainHeader(const Named& file, const std::string& head, int64_t size) {
    if (head.size() < kMainHeader)
        return file() + " is damaged: it holds " + N(std::min<int64_t>(size, head.size())) + " bytes, fewer than the " +
               N(kMainHeader) + " of its header.";
    if (BigEndian32(head, 0) != kFileCode || LittleEndian(head, 28, 4) != kVersion)
        return file() + " is damaged: it does not begin with a shapefile header.";
    const auto type = static_cast<int32_t>(LittleEndian(head, 32, 4));
    if (!IsShapeType(type))
        return file() + " is damaged: its header gives the shape type " + N(type) + ", which is no shapefile's.";
    const int64_t length = int64_t(BigEndian32(head, 24)) * 2;
    if (length != size)
        return file() + " is damaged: its header gives a length of " + N(length) + " bytes where the file holds " +
               N(size) + ".";
    return std::nullopt;
}

std::string TooMany(const Named& file, int64_t records) {
    return file() + " holds " + N(records) + " records, more than the " + N(kRecordLimit) + " a layer may hold.";
}

// Where a record lies in the .shp, in 16-bit words, as its index lists it.
struct Entry {
    uint32_t offset, length;
    bool operator==(const Entry&) const = default;
};

struct Shapes {
    std::vector<Entry> records;
    bool anyShape = false;  // a record holds a shape of the file's type, not a null shape
};

// The .shp's records, read from their own headers (each gives its content's length in 16-bit
// words) from the header to the end: each lies whole within the file and holds a null shape or
// one of the type the header gives.
std::optional<std::string> WalkShapes(const Named& file, const std::string& bytes, int32_t type, Shapes& shapes) {
    for (size_t at = kMainHeader; at < bytes.size();) {
        const auto record = [&] { return file() + " is damaged: its record " + N(shapes.records.size() + 1); };
        if (bytes.size() - at < 8) return record() + " is cut short in its header.";
        const uint64_t content = uint64_t(BigEndian32(bytes, at + 4)) * 2;
        if (content > bytes.size() - at - 8) return record() + " runs past its end.";
        if (content < 4) return record() + " holds no shape type.";
        const auto recordType = static_cast<int32_t>(LittleEndian(bytes, at + 8, 4));
        if (recordType != 0 && recordType != type)
            return record() + " holds a shape of type " + N(recordType) + " where its header gives " + N(type) + ".";
        shapes.anyShape = shapes.anyShape || recordType != 0;
        shapes.records.push_back({static_cast<uint32_t>(at / 2), static_cast<uint32_t>(content / 2)});
        at += 8 + content;
    }
    const auto count = static_cast<int64_t>(shapes.records.size());
    return count > kRecordLimit ? std::optional(TooMany(file, count)) : std::nullopt;
}

std::optional<std::string> CheckShapes(const Named& file, const std::string& bytes, Shapes& shapes) {
    if (auto fault = CheckMainHeader(file, bytes, static_cast<int64_t>(bytes.size()))) return fault;
    return WalkShapes(file, bytes, static_cast<int32_t>(LittleEndian(bytes, 32, 4)), shapes);
}

// The index: its header, then 8 bytes (offset and length) per record.
std::optional<std::string> CheckIndexHeader(const Named& file, const std::string& head, int64_t size) {
    if (auto fault = CheckMainHeader(file, head, size)) return fault;
    const int64_t listed = size - static_cast<int64_t>(kMainHeader);
    if (listed % 8 != 0)
        return file() + " is damaged: its " + N(listed) + " bytes after the header are no whole number of 8-byte entries.";
    if (listed / 8 > kRecordLimit) return TooMany(file, listed / 8);
    return std::nullopt;
}

std::optional<std::string> CheckIndex(const Named& file, const std::string& bytes, std::vector<Entry>& entries) {
    if (auto fault = CheckIndexHeader(file, bytes, static_cast<int64_t>(bytes.size()))) return fault;
    entries.reserve((bytes.size() - kMainHeader) / 8);
    for (size_t at = kMainHeader; at < bytes.size(); at += 8) entries.push_back({BigEndian32(bytes, at), BigEndian32(bytes, at + 4)});
    return std::nullopt;
}

// The table's header: its record count, the length of its header and of a record, and its field
// list, each field 32 bytes ending with a carriage return within the header; the fields fill a
// record but its deletion mark, and the records all lie within the file. Header counts that do
// not fit the file would have the reader allocate room for records that are not there. The head
// holds the whole header, which its 16-bit length keeps under kTableHeadMost bytes.
constexpr size_t kTableHeadMost = 65536;

std::optional<std::string> CheckTable(const Named& file, const std::string& head, int64_t size, int64_t& records) {
    if (head.size() < kTableHeader)
        return file() + " is damaged: it holds " + N(std::min<int64_t>(size, head.size())) + " bytes, fewer than the " +
               N(kTableHeader) + " of its header.";
    records = static_cast<int32_t>(LittleEndian(head, 4, 4));
    const int64_t headerLength = LittleEndian(head, 8, 2), recordLength = LittleEndian(head, 10, 2);
    if (records > kRecordLimit) return TooMany(file, records);
    if (records < 0)
        return file() + " is damaged: its header gives " + N(records) + " records, more than the file holds.";
    int64_t fieldBytes = 0;
    size_t at = kTableHeader;
    for (; at < head.size() && head[at] != '\r' && at + 32 <= static_cast<size_t>(headerLength); at += 32) {
        const auto type = static_cast<char>(head[at + 11]);
        const uint32_t low = static_cast<uint8_t>(head[at + 16]), high = static_cast<uint8_t>(head[at + 17]);
        fieldBytes += type == 'N' || type == 'F' ? low : low + 256 * high;
    }
    if (at >= head.size() || at >= static_cast<size_t>(headerLength) || head[at] != '\r')
        return file() + " is damaged: its field list does not end within the " + N(headerLength) +
               " bytes its header gives it.";
    if (fieldBytes + 1 != recordLength)
        return file() + " is damaged: its fields take " + N(fieldBytes + 1) + " bytes of a record where its header gives " +
               N(recordLength) + ".";
    if (headerLength + records * recordLength > size)
        return file() + " is damaged: its header gives " + N(records) + " records, more than the file holds.";
    return std::nullopt;
}

// A set whose three files count different records mixes files of different sets: record r would
// pair one set's shape with another's attributes, or shapes would go missing without a word.
// The file that disagrees with the other two is the one at fault.
std::optional<std::string> CheckRecordCounts(const fs::path& base, const SetFiles& set, int64_t shapes,
                                             int64_t indexed, int64_t rows) {
    if (shapes == indexed && indexed == rows) return std::nullopt;
    const std::string shp = set.shp.path->filename().string(), shx = set.shx.path->filename().string(),
                      dbf = set.dbf.path->filename().string();
    if (shapes == rows)
        return "The shapefile index " + set.shx.path->string() + " is damaged: it lists " + N(indexed) +
               " records where " + shp + " and " + dbf + " hold " + N(shapes) + ".";
    if (indexed == rows)
        return "The shapefile " + set.shp.path->string() + " is damaged: it holds " + N(shapes) + " records where " +
               shx + " and " + dbf + " list " + N(rows) + ".";
    if (shapes == indexed)
        return "The attribute table " + set.dbf.path->string() + " is damaged: it holds " + N(rows) +
               " records where " + shp + " and " + shx + " hold " + N(shapes) + ".";
    return "The shapefile set " + base.string() + " is damaged: " + shp + " holds " + N(shapes) + " records, " + shx +
           " lists " + N(indexed) + " and " + dbf + " holds " + N(rows) + ".";
}

// The .shp and its index agree: one shape type, and an entry for each record where it lies. A
// .shp whose records hold shapes of its header's type is sound, so a disagreement is the index's.
std::optional<std::string> CheckIndexAgainstShapes(const SetFiles& set, const Shapes& shapes,
                                                   const std::vector<Entry>& entries) {
    const Named shx{"shapefile index", set.shx};
    const auto shpType = static_cast<int32_t>(LittleEndian(set.shp.bytes, 32, 4)),
               shxType = static_cast<int32_t>(LittleEndian(set.shx.bytes, 32, 4));
    if (shpType != shxType) {
        if (shapes.anyShape)
            return shx() + " is damaged: its header gives the shape type " + N(shxType) + " where " +
                   set.shp.path->filename().string() + " holds shapes of type " + N(shpType) + ".";
        return "The shapefile " + set.shp.path->string() + " and its index " + set.shx.path->string() +
               " give different shape types, " + N(shpType) + " and " + N(shxType) + ": one of them is damaged.";
    }
    if (entries.size() != shapes.records.size()) return std::nullopt;  // the count check names the file
    for (size_t r = 0; r < entries.size(); ++r)
        if (!(entries[r] == shapes.records[r]))
            return shx() + " is damaged: its entry for record " + N(r + 1) + " does not give where " +
                   set.shp.path->filename().string() + " holds that record.";
    return std::nullopt;
}

}  // namespace

SetFiles ReadSetFiles(const fs::path& basePath) {
    SetFiles set;
    set.shp.path = Existing(basePath, ".shp", ".SHP");
    set.shx.path = Existing(basePath, ".shx", ".SHX");
    set.dbf.path = Existing(basePath, ".dbf", ".DBF");
    const std::string base = basePath.string();
    if (!set.shp.path && !set.shx.path && !set.dbf.path) {
        set.fault = "The shapefile set " + base + " was not found.";
        return set;
    }

    std::vector<std::string> faults;
    // Each file checked on its own: its header against the file's size first, so that counts that
    // do not fit are refused before the file is read, then the whole file. Sound when it was read
    // and found whole.
    auto check = [&](const char* noun, SetFile& file, size_t headLength, auto&& headChecks, auto&& checks) {
        if (!file.path) return false;
        const Named named{noun, file};
        std::string head;
        int64_t size = 0;
        int error = ReadHead(*file.path, headLength, head, size);
        std::optional<std::string> fault = error ? std::nullopt : headChecks(named, head, size);
        if (!error && !fault) error = ReadWhole(*file.path, file.bytes);
        if (!error && !fault) fault = checks(named, file.bytes);
        if (error) fault = named() + " could not be read: " + std::strerror(error) + ".";
        if (fault) faults.push_back(*fault);
        return !fault;
    };
    Shapes shapes;
    std::vector<Entry> entries;
    int64_t rows = 0;
    const bool shpSound = check(
        "shapefile", set.shp, kMainHeader, CheckMainHeader,
        [&](const Named& f, const std::string& b) { return CheckShapes(f, b, shapes); });
    const bool shxSound = check(
        "shapefile index", set.shx, kMainHeader, CheckIndexHeader,
        [&](const Named& f, const std::string& b) { return CheckIndex(f, b, entries); });
    const bool dbfSound = check(
        "attribute table", set.dbf, kTableHeadMost,
        [&](const Named& f, const std::string& h, int64_t size) { return CheckTable(f, h, size, rows); },
        [&](const Named& f, const std::string& b) { return CheckTable(f, b, static_cast<int64_t>(b.size()), rows); });

    // A table alone of no records is a set without shapes (as a set of no shapes is written);
    // one that holds records, or an index, lacks its shapes.
    std::vector<std::string> missing;
    if (!set.shp.path && (set.shx.path || !set.dbf.path || (dbfSound && rows > 0))) missing.push_back("shapefile " + base + ".shp");
    if (!set.shx.path && (set.shp.path || !missing.empty())) missing.push_back("shapefile index " + base + ".shx");
    if (!set.dbf.path) missing.push_back("attribute table " + base + ".dbf");
    if (!missing.empty()) {
        std::string sentence = "The shapefile set " + base + " has no " + missing[0];
        for (size_t m = 1; m < missing.size(); ++m) sentence += " and no " + missing[m];
        faults.insert(faults.begin(), sentence + ".");
    }

    if (shpSound && shxSound) {
        if (auto fault = CheckIndexAgainstShapes(set, shapes, entries)) faults.push_back(*fault);
        if (dbfSound) {
            if (auto counts = CheckRecordCounts(basePath, set, shapes.records.size(), entries.size(), rows))
                faults.push_back(*counts);
        } else if (shapes.records.size() != entries.size()) {
            faults.push_back("The shapefile " + set.shp.path->string() + " holds " + N(shapes.records.size()) +
                             " records where its index " + set.shx.path->string() + " lists " + N(entries.size()) +
                             ": one of them is damaged.");
        }
    }

    for (const std::string& fault : faults) set.fault += (set.fault.empty() ? "" : " ") + fault;
    if (set.fault.empty()) {
        set.shapeType = shpSound ? static_cast<int32_t>(LittleEndian(set.shp.bytes, 32, 4)) : 0;
        set.records = shpSound ? static_cast<int64_t>(shapes.records.size()) : 0;
    }
    return set;
}

}  // namespace map
