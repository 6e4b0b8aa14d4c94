#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/Value.h"
#include "tessaryn/workspace/ShapeCollection.h"

// The records of Tessaryn's workspace and scenario. Plain values: copying one copies its
// numbers, texts and arrays, and shares its shapes collection. A default-constructed record
// holds what the adders of modWorkspace store in a new record, apart from its name.
//
// Patch and unit numbering: element 0 of a weed map's Patches (of a unit set's Polys) is the
// whole field (the field outside the drawn units); drawn patch or unit k is element k, and its
// shape is item k of Shapes, so element 0 has no shape.

// One weed species slot of a patch; a WeedIndex below 1 marks an empty slot.
struct SpeciesEntry {
    int16_t WeedIndex = 0;  // position in the weed species list
    double Value = 0;       // a density in density mode, the pressure class in pressure mode
    std::string Density;    // the density as typed
    int16_t Pressure = 0;   // position in the pressure class list
    bool operator==(const SpeciesEntry&) const = default;
};

struct WeedPatchRecord {
    double Area = 0;  // acres: the patch shape's area times the field's SizeMult
    SpeciesEntry Weed1, Weed2, Weed3, Weed4, Weed5, Weed6;
    bool operator==(const WeedPatchRecord&) const = default;
};
// A patch's six species slots in order, Weed1 first.
inline constexpr std::array<SpeciesEntry WeedPatchRecord::*, 6> SpeciesSlots = {
    &WeedPatchRecord::Weed1, &WeedPatchRecord::Weed2, &WeedPatchRecord::Weed3,
    &WeedPatchRecord::Weed4, &WeedPatchRecord::Weed5, &WeedPatchRecord::Weed6};

// An entity's SavePending value in the workspace file, as read and written back; nothing without
// the key. The start-up writes SavePendingMark where a map window Save stopped among its renames
// could not be completed (its set holds files of two Saves, its record those of the older), and
// older builds wrote it while a Save was under way; any other value was typed by hand. Either
// way the set may not be the one the record describes, and Evaluate refuses the entity until the
// map window saves it again, which drops the key.
using SavePendingValue = std::optional<std::string>;
inline const std::string SavePendingMark = "1";

// An entity's SetStamp in the workspace file: the stamp of its set (gis SetStamp) as the map
// window's Save wrote the set and the records together, carried as read by every other writing.
// A set that no longer holds it was changed since, so its shapes may not be the ones the records
// were paired with. Empty for an entity saved by a build that wrote no stamp: nothing to compare.
using SetStampValue = std::string;

struct WeedMapRecord {
    std::string Name;
    bool Density = false;  // true: amounts are densities ("D"); false: pressure classes ("P")
    ShapeCollection Shapes;
    std::vector<WeedPatchRecord> Patches = std::vector<WeedPatchRecord>(1);
    int16_t CurrentPatch = 0;
    int16_t WeedPatchesCount = 1;
    SavePendingValue SavePending = std::nullopt;
    SetStampValue SetStamp = {};
};

struct SprayerGridRecord {
    std::string Name;
    double CellWidth = 35;   // feet: the sprayer's width
    double CellLength = 75;  // feet: the length of a row
    int16_t RowDir = 0;      // degrees
    SavePendingValue SavePending = std::nullopt;
    SetStampValue SetStamp = {};
    bool operator==(const SprayerGridRecord&) const = default;
};

struct UnitPolyRecord {
    double Size = 0;       // acres; for element 0 the field's Size less the drawn units
    int16_t TacticId = 0;  // position of the grower tactic in the tactic table
    bool operator==(const UnitPolyRecord&) const = default;
};

struct UnitSetRecord {
    std::string Name;
    bool UseTactics = false;
    ShapeCollection Shapes;
    std::vector<UnitPolyRecord> Polys = std::vector<UnitPolyRecord>(1);
    int16_t CurrentPoly = 0;
    int16_t UnitsPolysCount = 1;
    SavePendingValue SavePending = std::nullopt;
    SetStampValue SetStamp = {};
};

// Each array holds the elements 0 to its count - 1, and possibly one blank element when the
// count is 0. Weeds_Selected and Sprayers_Selected are -1 for none chosen; Units_Selected is
// -1 for no unit set and -2 for none chosen.
struct FieldRecord {
    std::string Name;
    double Size = 10;     // acres as entered
    double SizeMult = 0;  // acres per square map unit; 1.0 while the boundary has no shape
    double PctOM = 0;
    ShapeCollection Shapes;
    int16_t SoilTexture_Selected = 0;
    std::vector<WeedMapRecord> Weeds;
    int16_t Weeds_Count = 0;
    int16_t Weeds_Selected = -1;
    std::vector<SprayerGridRecord> Sprayers;
    int16_t Sprayers_Count = 0;
    int16_t Sprayers_Selected = -1;
    std::vector<UnitSetRecord> Units;
    int16_t Units_Count = 0;
    int16_t Units_Selected = -2;
    SavePendingValue SavePending = std::nullopt;
    SetStampValue SetStamp = {};
};

struct TacticRecord {
    int16_t Id = 0;
    std::string TacticId;
    std::string Tactic;     // the tactic's name
    bool Selected = false;  // chosen for evaluation (in ScenarioTactics only)
};

// The parameters of one scenario; the members but ScenarioTactics and TacticCount bear the
// names of the scenario table's columns and of the workspace file's keys.
struct ScenarioParams {
    std::string CropID;
    std::string PopTypeID;
    bool WeedMeasure = false;  // true: densities ("D"); false: pressure classes ("P")
    double FieldSize = 0;
    int16_t SoilTypeId = 0;
    double PercentOrganic = 0;
    bool HasMgtUnits = false;
    bool DoGrMgt = false;
    std::string ModelID;
    std::string ModelName;
    std::string CropHybridId;
    std::chrono::year_month_day PlantingDate{};  // not a valid date until one is set
    double WeedFreeYield = 0;
    double CropSellingPrice = 0;
    double POSTSprayRate = 0;
    double POSTCost = 0;
    double PRECost = 0;
    double PPICost = 0;
    std::string ScenarioName;
    double SiteSpecificCost = 0;
    bool Tactics = false;  // true: evaluate all tactics ("A"); false: the selected ones ("S")
    std::vector<TacticRecord> ScenarioTactics;
    int16_t TacticCount = 0;
    int32_t PatchGridMax = 0;  // most grid cells allowed
    int16_t GridDivide = 0;    // grid cell size in feet
};

// One row of the general database's set-up table.
struct SetupRecord {
    int16_t PatchGridMax = 0;
    int16_t GridDivide = 0;
    bool Debug = false;
};

// One row of the models table, its values as the database gives them.
struct ModelRecord {
    db::Value ModelID, ModelName, DLLName, MDBName, CropId, PopTypeID, WdUserUnit, SdUserUnit, YieldUnit,
        AreaUnit, HerbUnit, SprayUnit, Developers;
};

// The reference lists of the chosen model, one record per row of the working model database's
// table (the column of each member has the member's name).
struct CropRecord {
    std::string CropID;
    std::string CropName;
};

struct CropHybridRecord {
    std::string CropHybridID;
    std::string CropHybridName;
};

struct SoilTextureRecord {
    int16_t SoilTypeID = 0;
    std::string SoilTypeName;
};

struct WeedSpeciesRecord {
    std::string WeedName;
    std::string WeedId;
    std::string WeedNameAbb;
};

// One weed pressure class.
struct PressureClassRecord {
    std::string PressureName;
    std::string pressureid;
    std::string pressureAbb;
    double Cload = 0;  // the competitive load of the class
    double HighClassValue = 0;
};

// One decision type: a strategy named in the results.
struct DecisionTypeRecord {
    std::string TypeName;
    std::string TypeId;
};
