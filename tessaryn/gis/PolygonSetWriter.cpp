#include "tessaryn/gis/PolygonSetWriter.h"

#include <map>
#include <memory>
#include <set>

#include "platform/forms/SaveFiles.h"
#include "platform/forms/StagingNames.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtensions[] = {".dbf", ".shp", ".shx", ".cpg"};

fs::path WithExtension(const fs::path& base, const char* extension) {
    fs::path p = base;
    p += extension;
    return p;
}

}  // namespace

PolygonSetWriter::PolygonSetWriter(fs::path target)
    : target_(std::move(target)), temporary_(TemporaryBase(target_)) {}

PolygonSetWriter::~PolygonSetWriter() {
    table_.CloseFile();
    if (!committed_) RemoveTemporary();
}

fs::path PolygonSetWriter::TemporaryBase(const fs::path& target) {
    return forms::StagingName(forms::Staging::NewSet, target);
}

std::string PolygonSetWriter::Named(std::string sentence) const {
    const std::string from = temporary_.string(), to = target_.string();
    for (size_t at = sentence.find(from); at != std::string::npos; at = sentence.find(from, at + to.size()))
        sentence.replace(at, from.size(), to);
    return sentence;
}

bool PolygonSetWriter::Fail(std::string message) {
    error_ = Named(std::move(message));
    return false;
}

void PolygonSetWriter::RemoveTemporary() {
    for (const char* extension : kExtensions) {
        std::error_code ec;
        fs::remove(WithExtension(temporary_, extension), ec);
    }
}

bool PolygonSetWriter::Create() {
    if (!table_.MakeNew(temporary_.string())) return Fail(table_.LastError());
    table_.HoldAppends(true);
    return true;
}

bool PolygonSetWriter::Commit() {
    if (!table_.CloseFile()) return Fail(table_.LastError());
    const ShapeFileTools::Outcome written = ShapeFileTools::WritePolygonShapefile(temporary_.string(), polygons_);
    if (!written.ok) return Fail(written.message);
    // The .dbf goes first: once it has gone from the temporary names the renames have begun, and
    // CompleteCutShortCommits ends them.
    for (const char* extension : kExtensions) {
        std::error_code ec;
        const fs::path from = WithExtension(temporary_, extension);
        const fs::path to = WithExtension(target_, extension);
        fs::rename(from, to, ec);
        if (ec) {
            error_ = "Could not put " + from.string() + " in place of " + to.string() + ": " + ec.message() + ".";
            return false;
        }
    }
    committed_ = true;
    return true;
}

std::string CompleteCutShortCommits(const fs::path& folder) {
    // The temporary files of each set, by the set's base path.
    std::map<fs::path, std::set<std::string>> staged;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const char* extension : kExtensions) {
            const std::string tail = PolygonSetWriter::TemporaryBase("").string() + extension;
            if (name.size() > tail.size() && name.ends_with(tail))
                staged[folder / name.substr(0, name.size() - tail.size())].insert(extension);
        }
    }
    if (ec) return "could not read " + folder.string() + ": " + ec.message() + ".";
    for (const auto& [base, extensions] : staged) {
        const bool begun = !extensions.count(".dbf");
        for (const char* extension : kExtensions) {
            if (!extensions.count(extension)) continue;
            const fs::path from = WithExtension(PolygonSetWriter::TemporaryBase(base), extension);
            if (begun) {
                fs::rename(from, WithExtension(base, extension), ec);
                if (ec)
                    return "could not put " + from.string() + " in place of " + WithExtension(base, extension).string() +
                           ": " + ec.message() + ".";
            } else {
                fs::remove(from, ec);
            }
        }
    }
    return {};
}

std::string CopyPolygonSet(const fs::path& fromBase, const fs::path& toBase) {
    const fs::path staging = PolygonSetWriter::TemporaryBase(toBase);
    struct Copy {
        std::unique_ptr<forms::StagedFile> staged;
        fs::path from, to;
    };
    std::vector<Copy> copies;
    // A set written without a code page file is copied without one.
    std::error_code ec;
    const bool withCodePage = fs::exists(WithExtension(fromBase, ".cpg"), ec);
    std::vector<const char*> extensions = {".shp", ".shx", ".dbf"};
    if (withCodePage) extensions.push_back(".cpg");
    for (const char* extension : extensions) {
        const fs::path from = WithExtension(fromBase, extension), to = WithExtension(toBase, extension);
        auto copy = std::make_unique<forms::StagedFile>(WithExtension(staging, extension));
        if (!copy->CopyFrom(from) || !copy->Close())
            return "could not copy " + from.string() + " over " + to.string() + ": " + copy->Reason() + ".";
        copies.push_back({std::move(copy), from, to});
    }
    for (const Copy& copy : copies)
        if (!copy.staged->Rename(copy.to))
            return "could not put " + copy.from.string() + " in place of " + copy.to.string() + ": " +
                   copy.staged->Reason() + ".";
    if (!withCodePage) {
        std::error_code ignored;
        fs::remove(WithExtension(toBase, ".cpg"), ignored);
    }
    return {};
}
