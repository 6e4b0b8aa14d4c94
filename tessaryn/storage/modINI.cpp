#include "tessaryn/storage/modINI.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>

#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "platform/forms/Numbers.h"
#include "platform/map/Symbol.h"
#include "platform/profile/IniDocument.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/storage/CSetting.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/storage/modScenarioControls.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modINI {
namespace {

using modWorkspace::WorkspaceState;

// A fault that ends reading or writing; its text names the section and key.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Indexed(const std::string& name, int i) { return name + "_" + std::to_string(i); }
std::string Indexed(const std::string& name, int i, int j) { return Indexed(Indexed(name, i), j); }
std::string Indexed(const std::string& name, int i, int j, int k) { return Indexed(Indexed(name, i, j), k); }
std::string SlotKey(size_t slot, const char* member) { return "Weed" + std::to_string(slot + 1) + "_" + member; }

std::string DateText(std::chrono::year_month_day date) {
    if (!date.ok()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<std::chrono::year_month_day> DateOf(const std::string& text) {
    const QDate date = QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
    if (!date.isValid()) return std::nullopt;
    return std::chrono::year_month_day{std::chrono::year(date.year()), std::chrono::month(static_cast<unsigned>(date.month())),
                                       std::chrono::day(static_cast<unsigned>(date.day()))};
}

// The settings object of one operation on the workspace file.
CSetting WorkspaceSettings() {
    const std::filesystem::path folder = modProgramFolder::ShapeFolder();
    if (folder.empty()) throw Fault("The folder Shape under " + modProgramFolder::ProgramFolder().string() + " cannot be made.");
    CSetting settings;
    settings.Init(folder, std::nullopt, 1);
    return settings;
}

// The entries that a count covers; a count beyond what the array holds is a fault.
template <class Record>
size_t Covered(const std::vector<Record>& list, int count, const std::string& what) {
    if (count > 0 && static_cast<size_t>(count) > list.size())
        throw Fault(what + " counts " + std::to_string(count) + " entries but holds " + std::to_string(list.size()) + ".");
    return count > 0 ? static_cast<size_t>(count) : 0;
}

// Only an entity whose map window Save is under way, or was cut short, carries the key; a value
// typed by hand is written back as it was read, so that Evaluate goes on refusing the entity.
void WriteSavePending(CSetting& ini, const std::string& section, const SavePendingValue& pending) {
    if (pending) ini.SaveSettingStr(section, "SavePending", *pending);
}

// Only an entity its map window saved since stamps were written has one, written as it was read.
void WriteSetStamp(CSetting& ini, const std::string& section, const SetStampValue& stamp) {
    if (!stamp.empty()) ini.SaveSettingStr(section, "SetStamp", stamp);
}

void WriteWeedMap(CSetting& ini, const WeedMapRecord& weeds, int i, int j) {
    const std::string section = Indexed("Weed", i, j);
    ini.SaveSettingBoolean(section, "Density", weeds.Density);
    ini.SaveSettingStr(section, "Name", weeds.Name);
    ini.SaveSettingInt(section, "WeedPatchesCount", weeds.WeedPatchesCount);
    WriteSavePending(ini, section, weeds.SavePending);
    WriteSetStamp(ini, section, weeds.SetStamp);
    const size_t patches = Covered(weeds.Patches, weeds.WeedPatchesCount, section);
    for (size_t k = 0; k < patches; ++k) {
        // A slot writes only its keys that hold something; a patch of empty slots has no section.
        const std::string patch = Indexed("Patch", i, j, static_cast<int>(k));
        for (size_t n = 0; n < SpeciesSlots.size(); ++n) {
            const SpeciesEntry& slot = weeds.Patches[k].*SpeciesSlots[n];
            if (slot.WeedIndex != 0) ini.SaveSettingInt(patch, SlotKey(n, "WeedIndex"), slot.WeedIndex);
            if (slot.Value != 0) ini.SaveSettingDouble(patch, SlotKey(n, "Value"), slot.Value);
            if (!slot.Density.empty()) ini.SaveSettingStr(patch, SlotKey(n, "Density"), slot.Density);
            if (slot.Pressure != 0) ini.SaveSettingInt(patch, SlotKey(n, "Pressure"), slot.Pressure);
        }
    }
}

void WriteUnitSet(CSetting& ini, const UnitSetRecord& units, int i, int j) {
    const std::string section = Indexed("Unit", i, j);
    ini.SaveSettingBoolean(section, "UseTactics", units.UseTactics);
    ini.SaveSettingStr(section, "Name", units.Name);
    ini.SaveSettingInt(section, "UnitsPolysCount", units.UnitsPolysCount);
    WriteSavePending(ini, section, units.SavePending);
    WriteSetStamp(ini, section, units.SetStamp);
    const size_t polys = Covered(units.Polys, units.UnitsPolysCount, section);
    for (size_t k = 0; k < polys; ++k) {
        const std::string poly = Indexed("UnitPoly", i, j, static_cast<int>(k));
        ini.SaveSettingDouble(poly, "Size", units.Polys[k].Size);
        ini.SaveSettingInt(poly, "TacticId", units.Polys[k].TacticId);
    }
}

void WriteField(CSetting& ini, const FieldRecord& field, int i) {
    const std::string section = Indexed("Field", i);
    ini.SaveSettingInt(section, "Weeds_Selected", field.Weeds_Selected);
    ini.SaveSettingInt(section, "Weeds_Count", field.Weeds_Count);
    ini.SaveSettingInt(section, "Sprayers_Selected", field.Sprayers_Selected);
    ini.SaveSettingInt(section, "Sprayers_Count", field.Sprayers_Count);
    ini.SaveSettingInt(section, "Units_Selected", field.Units_Selected);
    ini.SaveSettingInt(section, "Units_Count", field.Units_Count);
    ini.SaveSettingStr(section, "Name", field.Name);
    ini.SaveSettingDouble(section, "Size", field.Size);
    ini.SaveSettingDouble(section, "SizeMult", field.SizeMult);
    ini.SaveSettingDouble(section, "PctOM", field.PctOM);
    ini.SaveSettingInt(section, "SoilTexture_Selected", field.SoilTexture_Selected);
    WriteSavePending(ini, section, field.SavePending);
    WriteSetStamp(ini, section, field.SetStamp);

    const size_t weeds = Covered(field.Weeds, field.Weeds_Count, section + " weed maps");
    for (size_t j = 0; j < weeds; ++j) WriteWeedMap(ini, field.Weeds[j], i, static_cast<int>(j));
    const size_t sprayers = Covered(field.Sprayers, field.Sprayers_Count, section + " sprayer grids");
    for (size_t j = 0; j < sprayers; ++j) {
        const SprayerGridRecord& grid = field.Sprayers[j];
        const std::string sprayer = Indexed("Sprayer", i, static_cast<int>(j));
        ini.SaveSettingStr(sprayer, "Name", grid.Name);
        ini.SaveSettingDouble(sprayer, "CellWidth", grid.CellWidth);
        ini.SaveSettingDouble(sprayer, "CellLength", grid.CellLength);
        ini.SaveSettingInt(sprayer, "RowDir", grid.RowDir);
        WriteSavePending(ini, sprayer, grid.SavePending);
        WriteSetStamp(ini, sprayer, grid.SetStamp);
    }
    const size_t units = Covered(field.Units, field.Units_Count, section + " unit sets");
    for (size_t j = 0; j < units; ++j) WriteUnitSet(ini, field.Units[j], i, static_cast<int>(j));
}

void WriteWorkspace(CSetting& ini, const WorkspaceState& s) {
    ini.SaveSettingInt("Main", "Fields_Count", s.Fields_Count);
    // After clearing CurrentField is 0 with no field; the list then shows "<New>", stored as -1.
    const bool fieldChosen = s.CurrentField >= 0 && s.CurrentField < s.Fields_Count;
    ini.SaveSettingInt("Main", "Fields_Selected", fieldChosen ? s.CurrentField : -1);
    ini.SaveSettingInt("Main", "Selected_Model", s.SelectedModel);

    const ScenarioParams& p = s.CurrentScenario;
    ini.SaveSettingStr("Params", "CropHybridId", p.CropHybridId);
    ini.SaveSettingStr("Params", "PlantingDate", DateText(p.PlantingDate));
    ini.SaveSettingDouble("Params", "WeedFreeYield", p.WeedFreeYield);
    ini.SaveSettingDouble("Params", "CropSellingPrice", p.CropSellingPrice);
    ini.SaveSettingDouble("Params", "POSTSprayRate", p.POSTSprayRate);
    ini.SaveSettingDouble("Params", "POSTCost", p.POSTCost);
    ini.SaveSettingDouble("Params", "PRECost", p.PRECost);
    ini.SaveSettingDouble("Params", "PPICost", p.PPICost);
    ini.SaveSettingStr("Params", "ScenarioName", p.ScenarioName);
    ini.SaveSettingInt("Params", "PatchGridMax", p.PatchGridMax);
    ini.SaveSettingInt("Params", "GridDivide", p.GridDivide);
    ini.SaveSettingDouble("Params", "SiteSpecificCost", p.SiteSpecificCost);
    ini.SaveSettingBoolean("Params", "Tactics", p.Tactics);

    if (!s.UncheckedTactics.empty()) {
        for (const auto& [key, value] : s.UncheckedTactics) ini.SaveSettingStr("Tactics", key, value);
    } else {
        const size_t tactics = Covered(p.ScenarioTactics, p.TacticCount, std::string("Tactics"));
        for (size_t t = 0; t < tactics; ++t)
            ini.SaveSettingBoolean("Tactics", "Selected_" + std::to_string(t), p.ScenarioTactics[t].Selected);
    }

    const size_t fields = Covered(s.Fields, s.Fields_Count, std::string("Main fields"));
    for (size_t i = 0; i < fields; ++i) WriteField(ini, s.Fields[i], static_cast<int>(i));
}

// The value as a whole number: an optional minus sign and decimal digits, held to the 64-bit
// range; nothing for any other text.
std::optional<int64_t> WholeNumber(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number > (std::numeric_limits<int64_t>::max() - 9) / 10 ? std::numeric_limits<int64_t>::max()
                                                                           : number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

// The typed reads of one reading, with the rule that every integer but PatchGridMax must fit
// 16 bits, and the hidden map the reading loads the stored layers on. It notes every line it
// takes, and every value it cannot take as its key holds (a number that is none, a whole number
// with a fraction, a boolean other than 1 or 0, a text cut short). Such a number or boolean reads
// as missing, so that its default stands in its place, told with the value taken, and the next
// writing writes what was read; a text keeps what was read of it.
class Reader {
public:
    Reader(CSetting& ini, const profile::IniDocument& document, HiddenMap& layers)
        : ini_(ini), document_(document), layers_(layers) {}

    HiddenMap& Layers() { return layers_; }

    int16_t Int16(const std::string& section, const std::string& key, int16_t fallback) {
        const int64_t value = Whole(section, key, fallback);
        if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
            throw Fault(section + " " + key + " = " + std::to_string(value) + " lies outside -32768 to 32767.");
        return static_cast<int16_t>(value);
    }
    int32_t Int32(const std::string& section, const std::string& key, int32_t fallback) {
        const int64_t value = Whole(section, key, fallback);
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(value);
        Unread(section, key, "outside -2147483648 to 2147483647, taken as " + std::to_string(fallback));
        return fallback;
    }
    double Double(const std::string& section, const std::string& key, double fallback) {
        const std::optional<std::string> raw = Raw(section, key);
        if (!raw) return fallback;
        if (const std::optional<double> number = forms::ParseNumber(*raw)) return *number;
        Unread(section, key, "not a number, taken as " + forms::GeneralForm(fallback));
        return fallback;
    }
    bool Boolean(const std::string& section, const std::string& key, bool fallback) {
        const std::optional<std::string> raw = Raw(section, key);
        if (!raw) return fallback;
        if (*raw == "1" || *raw == "0") return *raw == "1";
        Unread(section, key, std::string("neither 1 nor 0, taken as ") + (fallback ? "1" : "0"));
        return fallback;
    }
    // A text is kept as the file can give it back once written: a value cut at a NUL loses the
    // blanks and tabs it then ends with (a line's end loses them when read), and a lone carriage
    // return, which no line can hold once written, makes the file a damaged one.
    std::string Text(const std::string& section, const std::string& key, const std::string& fallback) {
        if (const std::optional<std::string> raw = Raw(section, key)) {
            if (raw->find('\0') != std::string::npos)
                Unread(section, key, "holds a NUL character, and only what stands before it was read");
            else if (profile::CutToCharacters(*raw, profile::kValueLimit).size() < raw->size())
                Unread(section, key, "longer than " + std::to_string(profile::kValueLimit) + " characters, cut to them");
        }
        std::string text = ini_.GetSettingStr(section, key, fallback);
        if (text.find('\r') != std::string::npos) throw Fault(section + " " + key + " holds a line break.");
        text.erase(text.find_last_not_of(" \t") + 1);
        return text;
    }

    // The value of a key that may be missing; nothing when it is. No stored value holds a line
    // end, so one stands for the missing key.
    std::optional<std::string> Present(const std::string& section, const std::string& key) {
        std::string text = Text(section, key, "\n");
        if (text == "\n") return std::nullopt;
        return text;
    }

    // The section's keys and values in file order, every one taken; none for a missing section
    // or one without keys.
    CSetting::Rows Rows(const std::string& section) {
        for (const std::string& key : document_.KeyNames(section)) Take(section, key);
        return ini_.GetSettingAll(section).value_or(CSetting::Rows{});
    }
    // Whether the section holds a key, and the key; they take none.
    bool HasKeys(const std::string& section) { return !document_.KeyNames(section).empty(); }
    bool Holds(const std::string& section, const std::string& key) { return document_.Value(section, key).has_value(); }

    // A stored list choice must name an entry of its list (or one of its sentinels, from `lowest`).
    int16_t Choice(const std::string& section, const std::string& key, int16_t fallback, int16_t lowest, int count) {
        const int16_t value = Int16(section, key, fallback);
        if (value < lowest || value >= count)
            throw Fault(section + " " + key + " = " + std::to_string(value) + " names no entry of its list.");
        return value;
    }

    // Notes that the key's value, taken, is not what its key holds: why, as the start tells it.
    // A key that is missing is noted at its section's header.
    void Unread(const std::string& section, const std::string& key, const std::string& why) {
        const std::optional<size_t> line = document_.KeyLine(section, key);
        const std::optional<size_t> at = line ? line : document_.SectionLine(section);
        std::vector<std::string>& whys = unread_[at.value_or(0)];
        // The counts are read twice, once to survey them.
        if (std::find(whys.begin(), whys.end(), why) == whys.end()) whys.push_back(why);
    }

    // The lines the reading did not take and the values it did not take as their keys hold, one
    // line each of the start's box, in file order (ReadOutcome::notTaken).
    std::vector<std::string> NotTaken() const;

private:
    void Take(const std::string& section, const std::string& key) {
        if (const std::optional<size_t> line = document_.KeyLine(section, key)) taken_.insert(*line);
        if (const std::optional<size_t> header = document_.SectionLine(section)) taken_.insert(*header);
    }
    std::optional<std::string> Raw(const std::string& section, const std::string& key) {
        Take(section, key);
        return document_.Value(section, key);
    }
    int64_t Whole(const std::string& section, const std::string& key, int32_t fallback) {
        const std::optional<std::string> raw = Raw(section, key);
        if (!raw) return fallback;
        if (const std::optional<int64_t> number = WholeNumber(*raw)) return *number;
        Unread(section, key, "not a whole number, taken as " + std::to_string(fallback));
        return fallback;
    }

    CSetting& ini_;
    const profile::IniDocument& document_;
    HiddenMap& layers_;
    std::set<size_t> taken_;
    std::map<size_t, std::vector<std::string>> unread_;  // why, by line (0 for none)
};

// A line of the file as the start's box shows it: blanks trimmed, a control character as \xNN,
// at most 60 characters.
std::string Shown(std::string_view text) {
    constexpr size_t kMost = 60;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string shown;
    for (char c : profile::CutToCharacters(text, kMost)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    return profile::CutToCharacters(text, kMost).size() < text.size() ? shown + "..." : shown;
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Why a section no reading took was passed over.
std::string UntakenSection(const profile::IniDocument::LineView& header) {
    if (!header.read) return "a second section of this name, never read";
    static const std::regex indexed("(field_[0-9]+|(weed|sprayer|unit)_[0-9]+_[0-9]+|(patch|unitpoly)_[0-9]+_[0-9]+_[0-9]+)",
                                    std::regex::icase);
    static const std::regex fixed("main|params|tactics", std::regex::icase);
    const std::string name(header.section);
    if (std::regex_match(name, indexed)) return "a section that no count of the workspace reaches";
    if (std::regex_match(name, fixed)) return "a section Tessaryn did not read";
    return "a section Tessaryn does not know";
}

// Why a line of a section that the reading took was passed over.
std::string UntakenLine(const profile::IniDocument::LineView& line) {
    if (line.key) return line.read ? "a key Tessaryn does not read" : "a second " + std::string(line.keyName) + ", never read";
    const std::string_view text = line.text.substr(std::min(line.text.find_first_not_of(" \t"), line.text.size()));
    if (text.starts_with(';') || text.starts_with('#')) return "a comment";
    if (text.find('=') != std::string_view::npos) return "a key line without a key name";
    return "not a key line, as it holds no \"=\"";
}

std::vector<std::string> Reader::NotTaken() const {
    std::vector<std::string> told;
    auto tell = [&told](size_t number, std::string_view section, bool header, std::string_view text, const std::string& why) {
        std::string where = number > 0 ? "Line " + std::to_string(number) + ", " : std::string();
        if (!header && !section.empty()) where += "[" + Shown(section) + "] ";
        told.push_back(where + Shown(text) + ": " + why);
    };
    const std::vector<profile::IniDocument::LineView> lines = document_.Lines();
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const profile::IniDocument::LineView& line = lines[i];
        inSection = inSection || line.header;
        if (const auto found = unread_.find(line.number); line.number > 0 && found != unread_.end())
            for (const std::string& why : found->second) tell(line.number, line.section, line.header, line.text, why);
        if (line.header && !taken_.count(line.number)) {
            // A section passed over whole is one line of the box, with the count of its own.
            size_t held = 0;
            while (i + 1 < lines.size() && !lines[i + 1].header) held += Blank(lines[++i].text) ? 0 : 1;
            std::string why = UntakenSection(line);
            if (held > 0) why += held == 1 ? ", with its one line" : ", with its " + std::to_string(held) + " lines";
            tell(line.number, line.section, true, line.text, why);
            continue;
        }
        if (line.header || Blank(line.text) || taken_.count(line.number)) continue;
        tell(line.number, line.section, false, line.text, inSection ? UntakenLine(line) : "a line before the first section");
    }
    if (const auto found = unread_.find(0); found != unread_.end())
        for (const std::string& why : found->second) told.push_back(why);
    return told;
}

// The most records a workspace file may ask for: far above any plausible workspace (a weed map
// holds at most 30 drawn patches), low enough that a file that asks for more costs no memory.
constexpr int64_t kMostRecords = 1'000'000;

// Walks the file's counts before anything is read into the workspace. Adds up the records they
// ask for (fields, weed maps with their patches, sprayer grids, unit sets with their units):
// more than kMostRecords is a fault, and the walk stops as soon as they pass it, so it is short
// whatever the file says. Returns the first section the counts promise that the file lacks (a
// section without keys counts as lacking), "" when it lacks none: Field_<i> for each counted
// field, Weed_, Sprayer_ and Unit_<i>_<j> for each counted entity, UnitPoly_<i>_<j>_<k> for each
// counted unit. A patch has a section only when one of its slots holds something.
std::string SurveyCounts(Reader& in) {
    int64_t records = 0;
    std::string missing;
    auto promise = [&](const std::string& section) {
        if (missing.empty() && !in.HasKeys(section)) missing = section;
    };
    auto add = [&](const std::string& section, const char* key) {
        const int16_t count = in.Int16(section, key, 0);
        if (count > 0) records += count;
        if (records > kMostRecords)
            throw Fault(section + " " + key + " brings the records the file asks for (fields, weed maps, weed patches, "
                        "sprayer grids, unit sets, units) to " + std::to_string(records) + ", more than the " +
                        std::to_string(kMostRecords) + " allowed.");
        return count;
    };
    const int16_t fields = add("Main", "Fields_Count");
    for (int i = 0; i < fields; ++i) {
        const std::string field = Indexed("Field", i);
        promise(field);
        const int16_t weeds = add(field, "Weeds_Count");
        const int16_t sprayers = add(field, "Sprayers_Count");
        const int16_t units = add(field, "Units_Count");
        for (int j = 0; j < weeds; ++j) {
            promise(Indexed("Weed", i, j));
            add(Indexed("Weed", i, j), "WeedPatchesCount");
        }
        for (int j = 0; j < sprayers; ++j) promise(Indexed("Sprayer", i, j));
        for (int j = 0; j < units; ++j) {
            promise(Indexed("Unit", i, j));
            const int16_t polys = add(Indexed("Unit", i, j), "UnitsPolysCount");
            for (int k = 0; k < polys; ++k) promise(Indexed("UnitPoly", i, j, k));
        }
    }
    return missing;
}

// Whether the file's bytes end with a line end; nothing for a missing or empty file.
std::optional<bool> LastLineEnded(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) return std::nullopt;
    in.seekg(-1, std::ios::end);
    return in.get() == '\n';
}

// Whole as ReadINI defines it: a missing or empty file had nothing to lose; any other must hold
// what every file WriteINI writes holds. A cut on a line end that leaves Params and every
// promised section begun goes unseen: it lost the last keys of the last section it left, and
// sections nothing promises (tactic choices, patches), which then read as their defaults.
// Empty when whole, else the sentence that says what it lacks.
std::string NotWhole(Reader& in, const std::filesystem::path& file, const std::string& missingSection) {
    const std::optional<bool> ended = LastLineEnded(file);
    if (!ended) return {};
    for (const char* section : {"Main", "Params"})
        if (!in.HasKeys(section)) return std::string("It holds no section ") + section + ".";
    if (!missingSection.empty()) return "It lacks the section " + missingSection + " that its counts promise.";
    if (!*ended) return "It ends inside a line.";
    return {};
}

// The stored layers' symbols: a light stipple for fields (dark green) and weed maps (green),
// cross-hatching for unit sets (dark blue).
constexpr uint32_t kFieldColour = 0x008000;
constexpr uint32_t kWeedColour = 0x00FF00;
constexpr uint32_t kUnitColour = 0x804000;

// Loads the set Shape/file onto the hidden map in place of the layer and adds its shapes to the
// collection. A set that is missing, has only its table or cannot be read loads as an empty
// layer: nothing is added and reading goes on, so that the next writing keeps the rest of the
// workspace. True when the set was read.
bool LoadStoredLayer(HiddenMap& hidden, const modMapLayers::LayerPosition& layer, const std::string& file,
                     int16_t style, int16_t size, uint32_t colour, ShapeCollection& shapes) {
    hidden.RemoveLayer(layer.lName);
    if (!hidden.LoadLayer(layer.Position, layer.lName, file, map::SymbolTypes::Fill, style, size, colour, true, true).ok)
        return false;
    modModel::CollectLayerShapes(shapes, layer.lName, hidden.mapMain());
    return true;
}

std::string Counted(int n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A weed map's or unit set's count of entries against the shapes its set holds: entry 0 is the
// whole field, each other one shape. A count the file gives that disagrees is a value not read as
// its key holds, unless the set is one the start tells of as holding files of two writings (a Save
// cut short, a set changed since its stamp).
void CheckDrawnCount(Reader& in, const std::string& section, const char* key, int16_t entries, int shapes,
                     const std::string& set, const SetStampValue& stamp, const SavePendingValue& pending,
                     const std::string& one, const std::string& many) {
    if (!in.Holds(section, key)) return;
    const int counted = std::max(entries - 1, 0);
    // A set whose shapefile is gone beside its table reads as one without shapes: lost, not none.
    if (shapes == counted || pending || !modMapEdit::ShapesGone(set).empty()) return;
    if (!stamp.empty() && SetStamp(modProgramFolder::ShapeFolderPath() / set) != stamp) return;
    in.Unread(section, key, "counts " + Counted(counted, one, many) + ", but its set " + set + " holds " +
                                Counted(shapes, "shape", "shapes"));
}

// A patch's or unit set's stored count of entries, which cannot be negative.
int16_t EntryCount(Reader& in, const std::string& section, const char* key) {
    const int16_t count = in.Int16(section, key, 0);
    if (count < 0) throw Fault(section + " " + key + " = " + std::to_string(count) + " is below 0.");
    return count;
}

void ReadWeedMap(modWorkspace::WorkspaceState& s, Reader& in, FieldRecord& field, int i, int j) {
    if (!modWorkspace::AddWeedMap(s)) throw Fault(Indexed("Field", i) + " holds too many weed maps.");
    WeedMapRecord& weeds = field.Weeds[static_cast<size_t>(field.Weeds_Selected)];
    const std::string set = modMapLayers::WeedFileName(i, field.Weeds_Selected);
    const bool loaded = LoadStoredLayer(in.Layers(), modMapLayers::WeedLayer, set, map::FillStyles::LightGray, 2,
                                        kWeedColour, weeds.Shapes);
    const std::string section = Indexed("Weed", i, j);
    weeds.Density = in.Boolean(section, "Density", false);
    weeds.Name = in.Text(section, "Name", "Weed " + std::to_string(j));
    weeds.WeedPatchesCount = EntryCount(in, section, "WeedPatchesCount");
    weeds.SavePending = in.Present(section, "SavePending");
    weeds.SetStamp = in.Text(section, "SetStamp", "");
    // One slot more than patches, the last left blank, as the map window appends there.
    weeds.Patches.assign(static_cast<size_t>(weeds.WeedPatchesCount) + 1, WeedPatchRecord{});
    for (int k = 0; k < weeds.WeedPatchesCount; ++k) {
        const std::string patch = Indexed("Patch", i, j, k);
        for (size_t n = 0; n < SpeciesSlots.size(); ++n) {
            SpeciesEntry& slot = weeds.Patches[static_cast<size_t>(k)].*SpeciesSlots[n];
            slot.WeedIndex = in.Int16(patch, SlotKey(n, "WeedIndex"), 0);
            if (slot.WeedIndex < 0) {
                // Below 1 a slot holds no species: a negative index would leave it out unseen.
                in.Unread(patch, SlotKey(n, "WeedIndex"), "below 0, taken as 0, a slot without a species");
                slot.WeedIndex = 0;
            }
            slot.Value = in.Double(patch, SlotKey(n, "Value"), 0);
            slot.Density = in.Text(patch, SlotKey(n, "Density"), "");
            slot.Pressure = in.Int16(patch, SlotKey(n, "Pressure"), 0);
        }
    }
    if (loaded)
        CheckDrawnCount(in, section, "WeedPatchesCount", weeds.WeedPatchesCount, weeds.Shapes.Count(), set, weeds.SetStamp,
                        weeds.SavePending, "drawn weed patch", "drawn weed patches");
}

void ReadSprayerGrid(modWorkspace::WorkspaceState& s, Reader& in, FieldRecord& field, int i, int j) {
    if (!modWorkspace::AddSprayerGrid(s)) throw Fault(Indexed("Field", i) + " holds too many sprayer grids.");
    SprayerGridRecord& grid = field.Sprayers[static_cast<size_t>(field.Sprayers_Selected)];
    const std::string section = Indexed("Sprayer", i, j);
    grid.Name = in.Text(section, "Name", "Sprayer " + std::to_string(j));
    grid.CellWidth = in.Double(section, "CellWidth", 0);
    grid.CellLength = in.Double(section, "CellLength", 0);
    grid.RowDir = in.Int16(section, "RowDir", 0);
    grid.SavePending = in.Present(section, "SavePending");
    grid.SetStamp = in.Text(section, "SetStamp", "");
}

void ReadUnitSet(modWorkspace::WorkspaceState& s, Reader& in, FieldRecord& field, int i, int j) {
    if (!modWorkspace::AddManagementUnits(s)) throw Fault(Indexed("Field", i) + " holds too many unit sets.");
    UnitSetRecord& units = field.Units[static_cast<size_t>(field.Units_Selected)];
    const std::string set = modMapLayers::UnitFileName(i, field.Units_Selected);
    const bool loaded =
        LoadStoredLayer(in.Layers(), modMapLayers::UnitLayer, set, map::FillStyles::Cross, 2, kUnitColour, units.Shapes);
    const std::string section = Indexed("Unit", i, j);
    units.UseTactics = in.Boolean(section, "UseTactics", true);
    units.Name = in.Text(section, "Name", "Unit " + std::to_string(j));
    units.UnitsPolysCount = EntryCount(in, section, "UnitsPolysCount");
    units.SavePending = in.Present(section, "SavePending");
    units.SetStamp = in.Text(section, "SetStamp", "");
    units.Polys.assign(static_cast<size_t>(units.UnitsPolysCount) + 1, UnitPolyRecord{});
    for (int k = 0; k < units.UnitsPolysCount; ++k) {
        const std::string poly = Indexed("UnitPoly", i, j, k);
        units.Polys[static_cast<size_t>(k)].Size = in.Double(poly, "Size", 0);
        units.Polys[static_cast<size_t>(k)].TacticId = in.Int16(poly, "TacticId", 0);
    }
    if (loaded)
        CheckDrawnCount(in, section, "UnitsPolysCount", units.UnitsPolysCount, units.Shapes.Count(), set, units.SetStamp,
                        units.SavePending, "drawn management unit", "drawn management units");
}

void ReadField(modWorkspace::WorkspaceState& s, Reader& in, int i) {
    if (!modWorkspace::AddNewField(s)) throw Fault("The workspace holds too many fields.");
    FieldRecord& field = s.Fields[static_cast<size_t>(s.CurrentField)];
    LoadStoredLayer(in.Layers(), modMapLayers::FieldLayer, modMapLayers::FieldFileName(s.CurrentField),
                    map::FillStyles::LightGray, 3, kFieldColour, field.Shapes);
    const std::string section = Indexed("Field", i);

    const int16_t weedCount = in.Int16(section, "Weeds_Count", 0);
    const int16_t sprayerCount = in.Int16(section, "Sprayers_Count", 0);
    const int16_t unitCount = in.Int16(section, "Units_Count", 0);
    field.Name = in.Text(section, "Name", "0");
    field.Size = in.Double(section, "Size", 0);
    field.SizeMult = in.Double(section, "SizeMult", 0);
    field.PctOM = in.Double(section, "PctOM", 0);
    field.SoilTexture_Selected = in.Int16(section, "SoilTexture_Selected", 0);
    field.SavePending = in.Present(section, "SavePending");
    field.SetStamp = in.Text(section, "SetStamp", "");

    for (int j = 0; j < weedCount; ++j) ReadWeedMap(s, in, field, i, j);
    for (int j = 0; j < sprayerCount; ++j) ReadSprayerGrid(s, in, field, i, j);
    for (int j = 0; j < unitCount; ++j) ReadUnitSet(s, in, field, i, j);

    // Marks go on and never off, and the fields read before have marked theirs: this field's
    // units are the ones left (a scan of every field per field would be quadratic).
    modScenarioControls::SelectUnitTactics(s, field);
    field.Weeds_Selected = in.Choice(section, "Weeds_Selected", -1, -1, field.Weeds_Count);
    field.Sprayers_Selected = in.Choice(section, "Sprayers_Selected", -1, -1, field.Sprayers_Count);
    field.Units_Selected = in.Choice(section, "Units_Selected", -2, -2, field.Units_Count);
}

void ReadParams(modWorkspace::WorkspaceState& s, Reader& in, const ReadINIWindow& window) {
    ScenarioParams& p = s.CurrentScenario;

    // Without the chosen model's tactics there is nothing to check the stored choices against:
    // they are kept as they stand for the next writing.
    s.UncheckedTactics = s.ModelDatabaseFault.empty() ? CSetting::Rows{} : in.Rows("Tactics");

    p.CropHybridId = in.Text("Params", "CropHybridId", p.CropHybridId);
    window.SelectHybridItem(modDatabase::FindCropHybridIndex(s, p.CropHybridId).value_or(0));

    const std::string date = in.Text("Params", "PlantingDate", DateText(p.PlantingDate));
    if (!date.empty() || p.PlantingDate.ok()) {
        const std::optional<std::chrono::year_month_day> planted = DateOf(date);
        if (!planted) throw Fault("Params PlantingDate = " + date + " is not a date (yyyy-MM-dd).");
        p.PlantingDate = *planted;
    }

    p.WeedFreeYield = in.Double("Params", "WeedFreeYield", p.WeedFreeYield);
    p.CropSellingPrice = in.Double("Params", "CropSellingPrice", p.CropSellingPrice);
    p.POSTSprayRate = in.Double("Params", "POSTSprayRate", p.POSTSprayRate);
    p.POSTCost = in.Double("Params", "POSTCost", p.POSTCost);
    p.PRECost = in.Double("Params", "PRECost", p.PRECost);
    p.PPICost = in.Double("Params", "PPICost", p.PPICost);
    p.ScenarioName = in.Text("Params", "ScenarioName", modScenarioControls::DefaultScenarioName);
    if (s.SetupRows.empty() || s.SetupCount < 1) throw Fault("The set-up table gave no row for the grid defaults.");
    // ReadINI began with the set-up values; a value without a number leaves them.
    p.PatchGridMax = in.Int32("Params", "PatchGridMax", p.PatchGridMax);
    p.GridDivide = in.Int16("Params", "GridDivide", p.GridDivide);
    p.SiteSpecificCost = in.Double("Params", "SiteSpecificCost", p.SiteSpecificCost);
    p.Tactics = in.Boolean("Params", "Tactics", p.Tactics);

    const size_t tactics = modWorkspace::CountedEntries(p.ScenarioTactics, p.TacticCount);
    for (size_t t = 0; t < tactics; ++t) p.ScenarioTactics[t].Selected = in.Boolean("Tactics", "Selected_" + std::to_string(t), true);
}

}  // namespace

std::filesystem::path WorkspaceIniFile() {
    // The folder is made when missing; the file is named even when it cannot be.
    modProgramFolder::ShapeFolder();
    CSetting settings;
    settings.Init(modProgramFolder::ShapeFolderPath(), std::nullopt, 1);
    return settings.FilePath();
}

namespace {

// The workspace of the state as a document of its file; with keepOldCopy the old file is first
// copied beside it as <name>.bak. Then finish writes the document.
Outcome WriteDocument(const modWorkspace::WorkspaceState& state, bool keepOldCopy,
                      const std::function<Outcome(CSetting& ini)>& finish) {
    try {
        CSetting ini = WorkspaceSettings();
        ini.StartDocument();
        WriteWorkspace(ini, state);

        const std::filesystem::path& file = ini.FilePath();
        std::error_code ec;
        if (keepOldCopy && std::filesystem::exists(file, ec)) {
            // The copy is made beside its name and renamed over an older copy once complete.
            const std::filesystem::path copy = files::StagingName(files::Staging::KeptCopy, file);
            files::StagedFile staged(files::StagingName(files::Staging::KeptCopyStaging, file));
            // What lies at the staging name and cannot be replaced (a folder) is named for the user.
            if (staged.error() != 0)
                return {false, "Could not keep " + file.string() + " as " + copy.string() + ", since " +
                                   staged.path().string() + " could not be written: " + staged.Reason() + "."};
            staged.TakeModeOf(file);
            if (!staged.CopyFrom(file) || !staged.Rename(copy))
                return {false,
                        "Could not keep " + file.string() + " as " + copy.string() + ": " + staged.Reason() + "."};
        }
        return finish(ini);
    } catch (const Fault& e) {
        return {false, e.what()};
    } catch (const CSettingError& e) {
        return {false, e.description()};
    }
}

}  // namespace

Outcome WriteINI(const modWorkspace::WorkspaceState& state, bool keepOldCopy) {
    return WriteDocument(state, keepOldCopy, [](CSetting& ini) {
        const profile::Outcome saved = ini.WriteDocument();
        return Outcome{saved.ok, saved.message};
    });
}

namespace {

// The refusal of every writing of the workspace file in a session whose start could not keep the
// file aside; empty when it may be written.
std::string HeldBack(const modWorkspace::WorkspaceState& s) {
    if (!s.IniNotKept) return {};
    return "Tessaryn left " + WorkspaceIniFile().string() +
           " as it is, since it could not read it whole and could not keep it aside at the start. Close Tessaryn, "
           "mend what kept it from being copied (the start's box said what) and start Tessaryn again.";
}

}  // namespace

Outcome WriteWorkspaceFile(modWorkspace::WorkspaceState& s) {
    if (const std::string held = HeldBack(s); !held.empty()) return {false, held};
    const Outcome written = WriteINI(s, s.KeepIniCopy);
    if (written.ok) s.KeepIniCopy = false;
    return written;
}

StepOutcome CheckWritable(const modWorkspace::WorkspaceState& s) {
    if (const std::string held = HeldBack(s); !held.empty())
        return StepFailure("Nothing was saved. " + held, forms::Icon::Exclamation, "Save");
    return {};
}

StepOutcome SaveFailure(const Outcome& written) {
    const std::string reason = written.message.empty() ? std::string() : "\n" + written.message;
    return StepFailure(" Could not save this information as Last Results." + reason, forms::Icon::None, "Tessaryn");
}

SetCompanion WorkspaceCompanion(modWorkspace::WorkspaceState& s, const StampedSet& saved) {
    const std::filesystem::path target = WorkspaceIniFile();
    return {target, [&s, target, saved](std::string& fault) {
                if (fault = HeldBack(s); !fault.empty()) return std::unique_ptr<files::StagedFile>();
                // The set's staged files are whole and become the set as they are: their stamp is
                // the one the set will hold beside these records.
                if (saved.stamp) {
                    const std::string stamp = SetStamp(PolygonSetWriter::TemporaryBase(saved.set), &fault);
                    if (stamp.empty()) return std::unique_ptr<files::StagedFile>();
                    *saved.stamp = stamp;
                }
                auto staged = std::make_unique<files::StagedFile>(files::StagingName(files::Staging::Settings, target));
                const Outcome written = WriteDocument(s, s.KeepIniCopy, [&](CSetting& ini) {
                    staged->TakeModeOf(target);
                    if (staged->Write(ini.DocumentText()) && staged->Close()) return Outcome{};
                    return Outcome{false, "Could not write " + staged->path().string() + ": " + staged->Reason() + "."};
                });
                if (!written.ok) {
                    fault = written.message;
                    return std::unique_ptr<files::StagedFile>();
                }
                // The old file is kept as it was read: a later writing need not keep it again.
                s.KeepIniCopy = false;
                return staged;
            }};
}

std::optional<std::string> StoredEntityName(const std::string& set) {
    try {
        CSetting ini = WorkspaceSettings();
        if (!ini.LoadDocument().ok || !ini.GetSettingAll(set)) return std::nullopt;
        return ini.GetSettingStr(set, "Name", "");
    } catch (const Fault&) {
    } catch (const CSettingError&) {
    }
    return std::nullopt;
}

std::map<std::string, std::optional<std::string>> StoredEntities() {
    std::map<std::string, std::optional<std::string>> entities;
    try {
        CSetting ini = WorkspaceSettings();
        if (!ini.LoadDocument().ok) return {};
        for (const std::string& section : ini.GetSectionNames().value_or(std::vector<std::string>{})) {
            if (!modMapLayers::EntityOfSetName(section)) continue;
            // A name holding a line break is none the reading takes either.
            const std::string name = ini.GetSettingStr(section, "Name", "\n");
            if (name.find_first_of("\r\n") == std::string::npos)
                entities[section] = name;
            else
                entities[section] = std::nullopt;
        }
    } catch (const Fault&) {
    } catch (const CSettingError&) {
    }
    return entities;
}

std::map<std::string, std::string> StoredSetStamps(const std::filesystem::path& file) {
    profile::IniDocument document;
    if (!document.Load(file).ok) return {};
    std::map<std::string, std::string> stamps;
    for (const std::string& section : document.SectionNames())
        if (modMapLayers::EntityOfSetName(section))
            if (const std::optional<std::string> stamp = document.Value(section, "SetStamp"); stamp && !stamp->empty())
                stamps[section] = *stamp;
    return stamps;
}

bool MarkSaveCutShort(const std::string& set) {
    try {
        CSetting ini = WorkspaceSettings();
        if (!ini.LoadDocument().ok || !ini.GetSettingAll(set)) return false;
        ini.SaveSettingStr(set, "SavePending", SavePendingMark);
        return ini.WriteDocument().ok;
    } catch (const Fault&) {
    } catch (const CSettingError&) {
    }
    return false;
}

void ClearData(modWorkspace::WorkspaceState& s) {
    s.Fields.assign(1, FieldRecord{});
    s.Fields_Count = 0;
    s.CurrentField = 0;
}

namespace {

// A reading stopped by a fault: what follows the fault was never looked at.
ReadOutcome Stopped(const std::string& why) {
    ReadOutcome stopped;
    stopped.ok = stopped.whole = false;
    stopped.message = why;
    return stopped;
}

}  // namespace

ReadOutcome ReadINI(modWorkspace::WorkspaceState& s, const ReadINIWindow& window) {
    // The grid settings start from the general database's set-up values, so that a reading that
    // stops before them, or a file without them, leaves those and never 0.
    if (!s.SetupRows.empty() && s.SetupCount > 0) {
        s.CurrentScenario.PatchGridMax = s.SetupRows[0].PatchGridMax;
        s.CurrentScenario.GridDivide = s.SetupRows[0].GridDivide;
    }
    s.UncheckedTactics.clear();
    try {
        CSetting ini = WorkspaceSettings();
        const profile::Outcome loaded = ini.LoadDocument();
        if (!loaded.ok) throw Fault(loaded.message);
        HeadlessMap layers;
        Reader in(ini, *ini.KeptDocument(), layers);
        const std::string missingSection = SurveyCounts(in);
        const std::string notWhole = NotWhole(in, ini.FilePath(), missingSection);
        const bool empty = !LastLineEnded(ini.FilePath());

        const int16_t fieldCount = in.Int16("Main", "Fields_Count", 0);
        const int16_t model = in.Choice("Main", "Selected_Model", 0, 0,
                                        static_cast<int>(modWorkspace::CountedEntries(s.ModelRows, s.ModelCount)));
        s.SelectedModel = model;
        window.SelectModelItem(model);
        ReadParams(s, in, window);
        window.DisplayModelDefaults();

        for (int i = 0; i < fieldCount; ++i) ReadField(s, in, i);
        s.CurrentField = in.Choice("Main", "Fields_Selected", -1, -1, s.Fields_Count);
        ReadOutcome read;
        read.message = notWhole;
        // A file without its main sections is none of ours: its lines would say no more.
        if (in.HasKeys("Main") && in.HasKeys("Params")) read.notTaken = in.NotTaken();
        read.whole = notWhole.empty() && read.notTaken.empty();
        read.empty = empty;
        return read;
    } catch (const Fault& e) {
        return Stopped(e.what());
    } catch (const CSettingError& e) {
        return Stopped(e.description());
    }
}

}  // namespace modINI
