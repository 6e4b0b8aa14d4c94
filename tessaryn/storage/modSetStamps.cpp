/*
 * Finds entities whose records and shape set may come from different writings, and words the boxes
 * that tell of them. Entities walks the whole workspace and ChosenEntity looks at the current
 * selection; both build Entity values through Of, which sets the recorded stamp and pending mark
 * beside the set's file name. OfTwoWritings judges such a value, and TellAtStart and TellOnOpening
 * turn the findings into StepOutcome messages. The workspace state is only read here, so a finding
 * lasts until the stamp, the mark or the files are changed elsewhere.
 */
#include "tessaryn/storage/modSetStamps.h"

#include <algorithm>
#include <utility>

#include "platform/forms/Message.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace modSetStamps {
namespace {

// How the messages speak of a kind of entity.
struct KindTexts {
    std::string check;        // what to check against the shapes
    std::string consequence;  // what a set of another writing may do to the records
    std::string how;          // how the map window shows it, after "check ..."
};

// The texts are function statics, so the references handed out here, and passed on by WhatToCheck,
// stay valid after the call.
const KindTexts& Texts(Kind kind) {
    static const KindTexts field{"the field boundary", "its boundary may not be the one its size was given for",
                                 ""};
    static const KindTexts weeds{"each patch's species against its shape",
                                 "a patch may show with the species of another", " (double-click a patch)"};
    static const KindTexts sprayer{"the sprayer grid's width, row length and rotation",
                                   "its cells may not be of its width, row length and rotation", ""};
    static const KindTexts units{"each unit's tactic against its shape",
                                 "a unit may show with the tactic of another", " (double-click a unit)"};
    switch (kind) {
        case Kind::Field: return field;
        case Kind::Weed: return weeds;
        case Kind::Sprayer: return sprayer;
        // Unit leaves the switch for the return below it, so the function ends in a return
        // whatever value kind holds.
        case Kind::Unit: break;
    }
    return units;
}

// A template because the four record types have no common base, only the same member names Name,
// SetStamp and SavePending. For a field, the caller passes the same record twice, so name and
// field are equal.
template <class Record>
Entity Of(Kind kind, const Record& record, const FieldRecord& field, std::string set) {
    // The values are matched to Entity's members by position. Name, field name and set are all
    // strings, so a changed order here or in the struct would still compile and mix them up.
    return {kind, record.Name, field.Name, std::move(set), record.SetStamp, record.SavePending};
}

std::string Words(const Entity& entity) { return modMapLayers::EntityWords(entity.kind, entity.name, entity.field); }

}  // namespace

const std::string& WhatToCheck(Kind kind) { return Texts(kind).check; }

std::vector<Entity> Entities(const modWorkspace::WorkspaceState& s) {
    std::vector<Entity> entities;
    // Set names are built from positions, not from entity names: the second weed map of the first
    // field asks for WeedFileName(0, 1). The loop indices must therefore stay the positions in the
    // workspace's own lists.
    for (size_t f = 0; f < modWorkspace::CountedEntries(s.Fields, s.Fields_Count); ++f) {
        const FieldRecord& field = s.Fields[f];
        const int i = static_cast<int>(f);
        entities.push_back(Of(Kind::Field, field, field, modMapLayers::FieldFileName(i)));
        for (size_t j = 0; j < modWorkspace::CountedEntries(field.Weeds, field.Weeds_Count); ++j)
            entities.push_back(Of(Kind::Weed, field.Weeds[j], field, modMapLayers::WeedFileName(i, static_cast<int>(j))));
        for (size_t j = 0; j < modWorkspace::CountedEntries(field.Sprayers, field.Sprayers_Count); ++j)
            entities.push_back(
                Of(Kind::Sprayer, field.Sprayers[j], field, modMapLayers::SprayerFileName(i, static_cast<int>(j))));
        for (size_t j = 0; j < modWorkspace::CountedEntries(field.Units, field.Units_Count); ++j)
            entities.push_back(Of(Kind::Unit, field.Units[j], field, modMapLayers::UnitFileName(i, static_cast<int>(j))));
    }
    return entities;
}

// Gives the same Entity that Entities would build for the chosen record. A selected index goes
// into a file name only after the matching lookup has returned a record; a null lookup breaks out
// to the nullopt at the end.
std::optional<Entity> ChosenEntity(const modWorkspace::WorkspaceState& s, Kind kind) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    if (!field) return std::nullopt;
    const int f = s.CurrentField;
    switch (kind) {
        case Kind::Field: return Of(kind, *field, *field, modMapLayers::FieldFileName(f));
        case Kind::Weed:
            if (const WeedMapRecord* weeds = modMapEdit::SelectedWeedMap(*field))
                return Of(kind, *weeds, *field, modMapLayers::WeedFileName(f, field->Weeds_Selected));
            break;
        case Kind::Sprayer:
            if (const SprayerGridRecord* grid = modMapEdit::SelectedSprayerGrid(*field))
                return Of(kind, *grid, *field, modMapLayers::SprayerFileName(f, field->Sprayers_Selected));
            break;
        case Kind::Unit:
            if (const UnitSetRecord* units = modMapEdit::SelectedUnitSet(*field))
                return Of(kind, *units, *field, modMapLayers::UnitFileName(f, field->Units_Selected));
            break;
    }
    return std::nullopt;
}

// An edit type outside the four gives nullopt, which TellOnOpening takes as nothing to tell.
std::optional<Kind> KindOfEditType(int16_t editType) {
    switch (editType) {
        case HiddenMap::EditTypeField: return Kind::Field;
        case HiddenMap::EditTypeWeedMap: return Kind::Weed;
        case HiddenMap::EditTypeSprayerGrid: return Kind::Sprayer;
        case HiddenMap::EditTypeUnitSet: return Kind::Unit;
        default: return std::nullopt;
    }
}

// The empty stamp is ruled out first, so SetStamp is not called for an entity that has nothing to
// compare with.
bool DiffersFromStamp(const Entity& entity) {
    return !entity.stamp.empty() && SetStamp(modProgramFolder::ShapeFolderPath() / entity.set) != entity.stamp;
}

// The mark decides alone: pending "1" gives true even when the stamp still matches. An absent key
// or another value, such as "yes", does not equal the mark and leaves the answer to the stamp.
bool OfTwoWritings(const Entity& entity) { return entity.pending == SavePendingMark || DiffersFromStamp(entity); }

namespace {

// One of the three files is enough, so a set that has lost some of them still counts as present.
// symlink_status looks at the entry itself, so a link whose target is gone counts too.
bool HasFiles(const std::string& set) {
    const std::string base = (modProgramFolder::ShapeFolderPath() / set).string();
    std::error_code ec;
    for (const char* ending : {".shp", ".shx", ".dbf"})
        if (std::filesystem::exists(std::filesystem::symlink_status(base + ending, ec))) return true;
    return false;
}

}  // namespace

StepOutcome TellAtStart(const modWorkspace::WorkspaceState& s, const std::set<std::string>& told) {
    std::vector<std::string> lines, unread;
    std::vector<Kind> kinds;
    for (const Entity& entity : Entities(s)) {
        // The lookup in told comes first and spares the stamp comparison for entities already
        // named.
        if (told.count(entity.set) || !OfTwoWritings(entity)) continue;
        // A damaged set (its files there, but not readable) has no shapes to check records against:
        // it is drawn again.
        if (const std::string why = HasFiles(entity.set) ? modMapEdit::SetUnreadable(entity.set) : std::string();
            !why.empty()) {
            unread.push_back(Words(entity) + ": " + why);
            continue;
        }
        // A set with none of its three files also gets here, since SetUnreadable is asked only
        // when HasFiles finds something.
        lines.push_back(Words(entity));
        // Each entity gets its own line but each kind is kept once, so three weed maps give three
        // lines and a single phrase on what to check.
        if (std::find(kinds.begin(), kinds.end(), entity.kind) == kinds.end()) kinds.push_back(entity.kind);
    }
    StepOutcome outcome;
    if (!lines.empty()) {
        // Sorting by enum value makes the order of the checks independent of which entity was met
        // first, such as a unit set of one field before a weed map of the next.
        std::sort(kinds.begin(), kinds.end());
        std::vector<std::string> checks;
        for (Kind kind : kinds) checks.push_back(WhatToCheck(kind));
        outcome.Tell("The shape files of these entities were changed after the Save that wrote their records, outside "
                     "Tessaryn or by a Save cut short, so their records may not belong to their shapes:\n\n" +
                         forms::ShortList(lines) + "\n\nOpen each with Edit, check " + forms::InSentence(checks) +
                         ", and save it. Evaluate refuses it until then.",
                     forms::Icon::Exclamation, "Tessaryn");
    }
    // Tested apart from the first list: when both hold entries, two boxes are told, the readable
    // sets first. The outcome's ok stays true either way, as these boxes only inform.
    if (!unread.empty())
        outcome.Tell("The shape files of these entities were changed after the Save that wrote their records, and "
                     "their sets cannot be read:\n\n" + forms::ShortList(unread) +
                         "\n\nEvaluate refuses each until it is drawn again: open it with Edit (the map window opens "
                         "it without its shapes, and its Save asks first and keeps the set's files and the workspace "
                         "file aside), draw it and save it.",
                     forms::Icon::Exclamation, "Tessaryn");
    return outcome;
}

StepOutcome TellOnOpening(const modWorkspace::WorkspaceState& s, int16_t editType) {
    StepOutcome outcome;
    const std::optional<Kind> kind = KindOfEditType(editType);
    // kind is tested before it is dereferenced. An entity can exist only if kind does, which is
    // what allows the plain *kind further down.
    const std::optional<Entity> entity = kind ? ChosenEntity(s, *kind) : std::nullopt;
    if (!entity || !OfTwoWritings(*entity)) return outcome;
    const KindTexts& texts = Texts(*kind);
    outcome.Tell("The shape file of " + Words(*entity) +
                     " was changed after the Save that wrote its records, outside Tessaryn or by a Save cut short, "
                     "so " + texts.consequence + ".\n\nCheck " + texts.check + texts.how +
                     ", then save it: the Save keeps the records with the shapes as you leave them.",
                 forms::Icon::Exclamation, "Map");
    return outcome;
}

}  // namespace modSetStamps
