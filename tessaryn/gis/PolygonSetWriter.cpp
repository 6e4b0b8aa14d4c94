/*
 * Writes a polygon shapefile set under temporary names and puts its files in place together
 * through a journal of renames. Create opens the table, the caller adds the records, and Commit
 * closes the table, writes the shapes and lands the journal. CompleteCutShortCommits later takes
 * up journals left in a folder and either finishes them or puts them aside. CopyPolygonSet goes
 * through the same temporary names and journal, so its interrupted copies are recognised too. The
 * stamps reduce a set's files to one digest, read from disk or taken from a journal's entries.
 */
#include "tessaryn/gis/PolygonSetWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>

#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace fs = std::filesystem;
using ShapeFileTools::CodePageExtension;
using ShapeFileTools::SetExtensions;

namespace {

// Appends instead of replacing, so a base name with a dot survives: "north.2" gives "north.2.shp",
// where replace_extension would give "north.shp".
fs::path WithExtension(const fs::path& base, const char* extension) {
    fs::path p = base;
    p += extension;
    return p;
}

bool Exists(const fs::path& file) {
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    struct stat there {};
    return ::lstat(file.c_str(), &there) == 0;
}

// The renames of a set's temporary files over its own, by their names in the set's folder: the
// .shp, .shx and .dbf always (one that is missing fails the journal's writing, naming it), the
// .cpg when there is one, else the target's goes. A companion's file comes last.
files::FileJournal SetJournal(const fs::path& temporary, const fs::path& base,
                              const files::StagedFile* companion = nullptr, const fs::path& companionTarget = {}) {
    files::FileJournal journal(base.parent_path(), SetJournalPath(base));
    for (const char* extension : SetExtensions) {
        const fs::path from = WithExtension(temporary, extension), to = WithExtension(base, extension);
        // Without the removal, the replaced set's .cpg would stay beside a table it was not
        // written for and could give readers the wrong code page.
        if (std::string_view(extension) != CodePageExtension || Exists(from))
            journal.Rename(from.filename(), to.filename());
        else if (Exists(to))
            journal.Remove(to.filename());
    }
    if (companion) journal.Rename(companion->path().filename(), companionTarget.filename());
    return journal;
}

// A journal of the set base as SetJournal writes them: the set's own temporary files renamed over
// its files (the .dbf, .shp and .shx among them), at most its .cpg removed, and last at most one
// rename that the companion test accepts.
bool IsSetJournal(const files::FileJournal& journal, const fs::path& base,
                  const std::function<bool(const files::JournalEntry&)>& companion, bool& withCompanion) {
    const std::string name = base.filename().string();
    const std::string temporary = PolygonSetWriter::TemporaryBase(name).string();
    std::span<const files::JournalEntry> entries = journal.Entries();
    // The companion's names do not follow the set's pattern, so it is split off before the loop
    // checks the rest. Both names must be bare before the companion test sees them, which keeps
    // the rename inside the set's folder.
    withCompanion = !entries.empty() && entries.back().kind == files::JournalEntry::Kind::Rename && companion &&
                    !entries.back().from.has_parent_path() && !entries.back().to.has_parent_path() &&
                    companion(entries.back());
    if (withCompanion) entries = entries.first(entries.size() - 1);
    size_t required = 0;
    for (const files::JournalEntry& entry : entries) {
        const std::string from = entry.from.string(), to = entry.to.string();
        if (entry.from.has_parent_path() || entry.to.has_parent_path()) return false;
        const std::string extension = SetFileExtension(from);
        if (entry.kind == files::JournalEntry::Kind::Remove) {
            if (from != name + CodePageExtension) return false;
            continue;
        }
        if (extension.empty() || from != temporary + extension || to != name + extension) return false;
        // The .cpg is optional and is therefore left out of the count.
        if (extension != CodePageExtension) ++required;
    }
    return required == ShapeFileTools::RequiredSetExtensions.size();
}

// One line of a stamp's text: a file of the set, its size and digest.
std::string StampLine(const std::string& extension, std::uint64_t size, const std::string& digest) {
    // StampOf and StampOfJournalSet both build their text here, which is what makes their digests
    // comparable. Changing the separators changes the stamp of every set that has files.
    return extension + "\t" + std::to_string(size) + "\t" + digest + "\n";
}

}  // namespace

namespace {

// The stamp over the set's files, each read where `file` finds it for its extension.
std::string StampOf(const std::function<fs::path(const char* extension)>& file, std::string* fault) {
    std::string text;
    for (const char* extension : SetExtensions) {
        const fs::path at = file(extension);
        std::uint64_t size = 0;
        std::string digest;
        int error = 0;
        // An absent file adds no line and is no fault, so gaining or losing a .cpg changes the
        // stamp. Any other read error ends the work with an empty string.
        if (files::DigestFile(at, size, digest, error)) {
            text += StampLine(extension, size, digest);
        } else if (error != ENOENT) {
            if (fault) *fault = "Could not read " + at.string() + ": " + files::DescribeWriteError(error) + ".";
            return {};
        }
    }
    return files::DigestText(text);
}

}  // namespace

std::string SetStamp(const fs::path& base, std::string* fault) {
    return StampOf([&](const char* extension) { return WithExtension(base, extension); }, fault);
}

// Reads each file from its temporary name if it is there, else from its final name. This also
// works with the renames half done: if the .dbf has moved and the .shp has not, it takes the final
// .dbf and the temporary .shp. An unreadable file gives an empty string without a reason.
std::string StagedSetStamp(const fs::path& base) {
    const fs::path staged = PolygonSetWriter::TemporaryBase(base);
    return StampOf(
        [&](const char* extension) {
            const fs::path file = WithExtension(staged, extension);
            return Exists(file) ? file : WithExtension(base, extension);
        },
        nullptr);
}

std::string StampOfJournalSet(const std::vector<files::JournalEntry>& entries, const fs::path& base) {
    std::string text;
    // Lines follow the order of SetExtensions, not that of the entries, so the digest can equal
    // one from SetStamp. Sizes and digests come from the journal and no file is read; a removed
    // .cpg adds no line, just like an absent one.
    for (const char* extension : SetExtensions) {
        const fs::path file = WithExtension(base.filename(), extension);
        for (const files::JournalEntry& entry : entries)
            if (entry.kind == files::JournalEntry::Kind::Rename && entry.to == file)
                text += StampLine(extension, entry.size, entry.digest);
    }
    return files::DigestText(text);
}

fs::path SetJournalPath(const fs::path& base) { return files::StagingName(files::Staging::Journal, base); }

std::string SetOfJournal(const std::string& name) {
    // The suffix is what remains of the journal name of a set called "x" once that letter is
    // dropped, which relies on StagingName putting its addition after the set's name. A name made
    // of the suffix alone yields no set.
    static const std::string suffix = SetJournalPath("x").string().substr(1);
    return name.size() > suffix.size() && name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size())
                                                                 : std::string();
}

std::string SetFileExtension(const std::string& name) {
    // The name must be longer than the extension, so "a.shp" gives ".shp" while a bare ".shp"
    // gives an empty string. Letter case counts.
    for (const char* extension : SetExtensions)
        if (name.size() > std::string(extension).size() && name.ends_with(extension)) return extension;
    return {};
}

std::vector<fs::path> SetFiles(const fs::path& folder, const std::string& base) {
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path journal = SetJournalPath(folder / base);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Exactly one dot may follow the base: for the base "a", "a.shp" belongs to the set, but
        // "a1.shp" and "a.b.shp" do not.
        if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 && name[base.size()] == '.' &&
            name.find('.', base.size() + 1) == std::string::npos && it->path() != journal)
            files.push_back(it->path());
    }
    return files;
}

// temporary_ is computed from the member target_, so target_ has to stay declared before it in the
// class.
PolygonSetWriter::PolygonSetWriter(fs::path target)
    : target_(std::move(target)), temporary_(TemporaryBase(target_)) {}

PolygonSetWriter::~PolygonSetWriter() {
    table_.CloseFile();
    // Once the journal is written it names the temporary files as the sources of its renames;
    // removing them here would leave nothing to complete the commit with.
    if (!journaled_) RemoveTemporary();
}

// SetJournal records bare file names within the target's folder, so the temporary base has to lie
// in that same folder.
fs::path PolygonSetWriter::TemporaryBase(const fs::path& target) {
    return files::StagingName(files::Staging::NewSet, target);
}

std::string PolygonSetWriter::Named(std::string sentence) const {
    const std::string from = temporary_.string(), to = target_.string();
    // The search resumes behind the inserted text, so a target path that itself contains the
    // temporary one cannot make the loop run forever.
    for (size_t at = sentence.find(from); at != std::string::npos; at = sentence.find(from, at + to.size()))
        sentence.replace(at, from.size(), to);
    return sentence;
}

// A step on the disk names the file it failed at, a staging name too: what lies there (a folder,
// say) is for the user to remove.
bool PolygonSetWriter::Fail(std::string message) {
    error_ = std::move(message);
    return false;
}

void PolygonSetWriter::RemoveTemporary() {
    for (const char* extension : SetExtensions) {
        std::error_code ec;
        // The error code form keeps the destructor from throwing, and a file that was never made
        // is no error.
        fs::remove(WithExtension(temporary_, extension), ec);
    }
}

bool PolygonSetWriter::Create() {
    if (!table_.MakeNew(temporary_.string())) return Fail(table_.LastError());
    // Nothing reads the temporary table before Commit, so records may be gathered in blocks. The
    // last of them reach the disk when Commit closes the table.
    table_.HoldAppends(true);
    return true;
}

bool PolygonSetWriter::Commit(const files::JournalHook& hook, const SetCompanion* with) {
    // Closing writes the held records and can fail, so it comes before any other step. Until the
    // journal lands, a failure leaves the target's files as they were.
    if (!table_.CloseFile()) return Fail(table_.LastError());
    const ShapeFileTools::Outcome written = ShapeFileTools::WritePolygonShapefile(temporary_.string(), polygons_);
    if (!written.ok) return Fail(written.message);
    std::unique_ptr<files::StagedFile> companion;
    if (with) {
        // The hook is asked about the companion's target first; a result other than 0 is taken as
        // an error number and stops the commit before staging.
        if (const int error = hook ? hook(with->target) : 0)
            return Fail("Could not write " + with->target.string() + ": " + files::DescribeWriteError(error) + ".");
        std::string fault;
        if (!(companion = with->Stage(fault))) return Fail(fault);
    }
    files::FileJournal journal = SetJournal(temporary_, target_, companion.get(), with ? with->target : fs::path());
    const files::JournalStep step = journal.Land(hook);
    // Once the journal vouches for the files, it completes what stops halfway at the next start.
    journaled_ = step.written;
    // The journal now names the staged companion as well, so it has to outlive this object even
    // when a rename failed.
    if (companion && step.written) companion->Keep();
    // False can therefore also mean that the journal is written and the set may still be completed
    // at the next start.
    if (step.ok) return true;
    error_ = step.to.empty() ? "Could not write " + step.file.string() + ": " + step.reason + "."
                             : "Could not put " + step.file.string() + " in place of " + step.to.string() + ": " +
                                   step.reason + ".";
    return false;
}

SetJournals CompleteCutShortCommits(const fs::path& folder, const std::function<bool(const std::string&)>& skip,
                                    const std::function<bool(const files::JournalEntry&)>& companion) {
    SetJournals found;
    std::vector<fs::path> journals;
    std::error_code ec;
    // The journals are collected before any is carried out, because completing one renames files
    // in the folder being listed.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string set = SetOfJournal(it->path().filename().string());
        if (!set.empty() && !(skip && skip(set)) && it->is_regular_file(ec) && !it->is_symlink(ec))
            journals.push_back(it->path());
    }
    if (ec) {
        found.faults.push_back("could not read " + folder.string() + ": " + ec.message() + ".");
        return found;
    }
    // Directory order is unspecified; sorting makes the order of work and of the reports
    // repeatable.
    std::sort(journals.begin(), journals.end());
    for (const fs::path& file : journals) {
        const fs::path base = folder / SetOfJournal(file.filename().string());
        // Each set with a journal is listed here, whether its commit is then completed, fails or
        // is put aside.
        found.held.push_back(base);
        const std::optional<files::FileJournal> journal = files::FileJournal::Read(folder, file);
        bool withCompanion = false;
        const bool whole = journal && IsSetJournal(*journal, base, companion, withCompanion);
        const files::JournalStep step = whole ? journal->Carry(true) : files::JournalStep{};
        // A failed rename is reported as a fault and its journal is not put aside. Only a journal
        // that is damaged or meets a stranger goes on to the code below.
        if (whole && !step.stranger) {
            if (step.ok)
                found.completed.push_back({base, withCompanion});
            else
                found.faults.push_back("could not put " + step.file.string() + " in place of " + step.to.string() + ": " +
                                       step.reason + ".");
            continue;
        }
        int error = 0;
        if (const std::optional<fs::path> aside = files::FileJournal::PutAside(file, error))
            found.setAside.push_back({file, *aside, whole ? step.StrangerClause() : "is damaged", step.Begun(),
                                      withCompanion, whole ? journal->Entries() : std::vector<files::JournalEntry>()});
        else
            found.notKept.push_back({file, whole ? step.StrangerClause() : "is damaged", error});
    }
    return found;
}

// Returns an empty string on success, else a sentence starting in lower case. The copies are
// staged under the target's own temporary names, the only ones IsSetJournal accepts for a set.
std::string CopyPolygonSet(const fs::path& fromBase, const fs::path& toBase, const files::JournalHook& hook) {
    const fs::path staging = PolygonSetWriter::TemporaryBase(toBase);
    struct Copy {
        std::unique_ptr<files::StagedFile> staged;
        fs::path from, to;
    };
    std::vector<Copy> copies;
    // A set written without a code page file is copied without one.
    std::error_code ec;
    const bool withCodePage = fs::exists(WithExtension(fromBase, CodePageExtension), ec);
    for (const char* extension : SetExtensions) {
        if (std::string_view(extension) == CodePageExtension && !withCodePage) continue;
        const fs::path from = WithExtension(fromBase, extension), to = WithExtension(toBase, extension);
        auto copy = std::make_unique<files::StagedFile>(WithExtension(staging, extension));
        if (!copy->CopyFrom(from) || !copy->Close())
            return "could not copy " + from.string() + " over " + to.string() + ": " + copy->Reason() + ".";
        copies.push_back({std::move(copy), from, to});
    }
    // Built only after the copies are on disk, since SetJournal looks for the temporary .cpg to
    // choose between renaming it and removing the target's.
    files::FileJournal journal = SetJournal(staging, toBase);
    const files::JournalStep step = journal.Land(hook);
    if (step.written)
        for (Copy& copy : copies) copy.staged->Keep();
    if (step.ok) return {};
    if (step.to.empty()) return "could not write " + step.file.string() + ": " + step.reason + ".";
    // The message names the source file the caller knows instead of its staged copy; a path that
    // matches no copy is named as it stands.
    fs::path from = step.file;
    for (const Copy& copy : copies)
        if (copy.staged->path() == step.file) from = copy.from;
    return "could not put " + from.string() + " in place of " + step.to.string() + ": " + step.reason + ".";
}
