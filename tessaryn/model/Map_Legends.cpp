/*
 * Turns the values that the optimal cases take into legend classes, one map at a time, and records
 * for every case the number of its class. MakeMapLegends hands the run to a LegendBuilder, which
 * loads the colours and the map list, creates the case tables, replaces the Species row by one map
 * per weed, and then builds the maps in list order. For each map the distinct values become
 * classes in the scratch table ModelLegends, the classes get colours, the class numbers go into
 * ResOptimalCaseLegend, and the classes move on to Legends. The scratch table has to be empty
 * again before the next map starts. The free functions at the end compute classes, colours and
 * labels from their arguments without touching the database.
 */
#include "tessaryn/model/Map_Legends.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "tessaryn/model/Database_Actions.h"

namespace Map_Legends {
namespace {

using namespace Database_Actions;
using SetUp_ScenarioAndTactics::kNoControl;

// Colour number of a class that matches the map's white setting; it replaces the number
// SpreadColor would give.
const int16_t kWhiteColor = 100;

bool IsText(const std::string& kind) { return kind == "Text" || kind == "text"; }
bool IsFixed(const std::string& kind) { return kind == "Fixed" || kind == "fixed"; }
bool IsCurrency(const std::string& kind) { return kind == "Currency" || kind == "currency"; }

std::string RTrim(std::string text) {
    // For an empty or all-blank text the search gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased. Only spaces count: "ab  " ends as "ab", but a trailing tab stays.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string TextOrEmpty(const db::Value& value, const std::string& field) {
    return value.IsNull() ? std::string() : value.AsText(field);
}

// The old runtime's 16-bit integers: a result outside their range is an overflow error.
int16_t Int16(long long value) {
    // The test is made on the wide value before the cast, so 32768 raises the overflow error
    // instead of turning into a negative number.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        throw db::Error(db::kOverflow, "Overflow");
    return static_cast<int16_t>(value);
}

// A single-precision setting of Maps as the double it stands for (0.01, not 0.00999999977).
double SingleSetting(const db::Value& value, const std::string& field) {
    return SingleNumber(ToSingle(value.AsDouble(field)));
}

// A null setting means that no class is white. The comparison is exact, letter case included,
// unlike the grouping of text values, which ignores case.
bool IsWhiteLabel(const std::string& label, const MapRow& map) {
    return !map.Class_Label_White.IsNull() && label == map.Class_Label_White.AsText("Class_Label_White");
}

// Exact equality works here because the setting is first brought to the double its decimal digits
// stand for: a single 0.01 then equals a case value of 0.01.
bool IsWhiteValue(double value, const MapRow& map) {
    return !map.Class_Value_White.IsNull() && value == SingleSetting(map.Class_Value_White, "Class_Value_White");
}

// The C-locale number text in the user's decimal point and minus sign.
std::string Localized(const std::string& text) {
    const QLocale locale;
    QString shown;
    for (char c : text) {
        if (c == '.')
            shown += locale.decimalPoint();
        else if (c == '-')
            shown += locale.negativeSign();
        else
            shown += QLatin1Char(c);
    }
    return shown.toStdString();
}

// A row of ModelLegends with the rowid that keys its updates.
struct StoredClass {
    long long rowid = 0;
    LegendClass row;
};

// A null label stays unset rather than becoming empty text, so a class without a label can be told
// from one whose label is blank.
StoredClass ReadClass(const db::Recordset& rs) {
    StoredClass c;
    c.rowid = rs.Field("rowid").integer();
    c.row.map = TextOrEmpty(rs.Field("map"), "map");
    c.row.Classid = rs.GetInt16("Classid");
    c.row.Class_Lower = rs.GetDouble("Class_Lower");
    c.row.Class_Upper = rs.GetDouble("Class_Upper");
    c.row.Class_Value = rs.GetDouble("Class_Value");
    if (!rs.IsNull("Class_Label")) c.row.Class_Label = rs.GetText("Class_Label");
    c.row.Class_White = rs.GetInt16("Class_White");
    c.row.Class_LegColorNo = rs.GetInt16("Class_LegColorNo");
    return c;
}

// The module's state for one call of MakeMapLegends; its procedures keep their labels.
class LegendBuilder {
public:
    explicit LegendBuilder(RunState& run) : run_(run) {}
    void Make();

private:
    void ReadLegendsColors();
    void OpenMapList();
    void Set_up_Databases();
    void AddWeedSpeciesMaps();
    void AddOriginalWeedMap();
    void BuildMap(bool& pressureColorsDone);
    void OpenModelLegendList();
    void DetermineUniqueMapValues();
    void UserUniqueClasses();
    void MakeUniqueClasses();
    void PressureIsLegend();
    void Pressure_Legends_Colors();
    void ColorsForClasses();
    void WriteLegendData();
    void WriteLegendsTable();

    // Appends a classer's classes to ModelLegends, every value written, and reads them back.
    void SaveClasses(const std::vector<LegendClass>& classes);
    void InsertMap(const MapRow& row);
    // Valid only while current_ is below the size of MapList, that is, inside the loop of Make.
    const MapRow& Map() const { return MapList[current_]; }
    db::Connection& Scenario() { return run_.ScenarioConnection; }
    db::Connection& Model() { return run_.ModelConnection; }

    RunState& run_;
    std::vector<MapRow> MapList;  // Maps in table order, rewritten by AddWeedSpeciesMaps
    size_t current_ = 0;          // the map being built
    std::vector<MapValue> MapValueList;
    // Mirror of ModelLegends in rowid order; the position of a class plus one is the number
    // WriteLegendData gives to its cases.
    std::vector<StoredClass> ModelLegendList;
    // Filled at most once per run of the builder and then used by every pressure map;
    // pressureRowids_ runs parallel to it, index by index.
    std::vector<PressureClass> PressureLegendList;
    std::vector<long long> pressureRowids_;  // the Cload row of each pressure class
    // The kind the current map is treated as. It can differ from MapType, since BuildMap turns a
    // weed map into a pressure or fixed one.
    std::string MapKind;
    std::vector<int16_t> legendNumbers_;  // LegNo of each LegendColors row
    int16_t LegNoCount = 0;
};

// The order matters: the colour count is needed before any colour is spread, the map list must be
// loaded before the species rows are edited in it, and the case tables must exist before the
// WeedMap column is added to them.
void LegendBuilder::Make() {
    run_.Enter("Make Map Legends");
    ReadLegendsColors();
    run_.CurrentRoutine = "Make Map Legends";
    OpenMapList();
    Set_up_Databases();
    run_.CurrentRoutine = "Make Map Legends";
    forms::DoEventsThrottled();
    AddWeedSpeciesMaps();
    run_.CurrentRoutine = "Make Map Legends";
    AddOriginalWeedMap();

    bool pressureColorsDone = false;
    // The list no longer changes here, so the index in current_ keeps pointing at the map being
    // built.
    for (current_ = 0; current_ < MapList.size(); ++current_) BuildMap(pressureColorsDone);

    // The work table may be gone already; nothing depends on the drop.
    if (run_.Debug == 0) DropIgnoringFailure(run_, Scenario(), "ModelLegends");
}

// Builds one map from start to finish. The map's name doubles as a column name: the values are
// read from that column of ResOptimalCaseData, and the class numbers go to a column of the same
// name added here to ResOptimalCaseLegend. Two maps of the same name would therefore fail at the
// ALTER TABLE.
void LegendBuilder::BuildMap(bool& pressureColorsDone) {
    run_.CurrentRoutine = "MAKE MAP LEGENDS";
    forms::DoEventsThrottled();
    OpenModelLegendList();
    Execute(run_, Scenario(), " ALTER TABLE ResOptimalCaseLegend ADD " + QuoteIdentifier(Map().map) + " INT; ");

    MapKind = Map().MapType;
    // How weeds were measured decides how a species map is shown: "P" gives the named pressure
    // classes, "D" gives numbers with two decimals. Any other measure leaves the kind as "Weed".
    if (MapKind == "Weed") {
        const std::string measure = TextOrEmpty(run_.ScenarioRecord.Field("WeedMeasure"), "WeedMeasure");
        if (measure == "P") {
            MapKind = "Pressure";
            // Every species map of the run shares the colour numbers written into Cload once.
            if (!pressureColorsDone) {
                // The reversal setting is taken from the map being built at this moment, the first
                // that needs pressure classes.
                Pressure_Legends_Colors();
                pressureColorsDone = true;
            }
        } else if (measure == "D") {
            MapKind = "Fixed";
        }
    }

    // Pressure classes come with their colours, so this branch needs neither the distinct values
    // nor ColorsForClasses.
    if (MapKind == "Pressure") {
        PressureIsLegend();
    } else {
        DetermineUniqueMapValues();
        // Text gets a class per distinct value, however many there are. Numbers do so only while
        // there are fewer distinct values than NumberofClasses: with a setting of 5, four values
        // give four classes, while five or more are grouped into classes of similar case counts.
        if (MapKind == "Text" ||
            static_cast<long>(MapValueList.size()) < Map().NumberofClasses.AsInt16("NumberofClasses"))
            UserUniqueClasses();
        else
            MakeUniqueClasses();
        ColorsForClasses();
    }
    WriteLegendData();
    WriteLegendsTable();
    MapValueList.clear();
}

void LegendBuilder::ReadLegendsColors() {
    run_.Enter("Read Legends Colors");
    db::Recordset colors = Query(run_, Scenario(), " SELECT legno   FROM LegendColors ORDER BY rowid;");
    // A colour table too long for 16 bits stops the run here with an overflow error. The count is
    // later the n of SpreadColor.
    LegNoCount = Int16(colors.RecordCount());
    colors.MoveFirst();
    for (; !colors.IsEOF(); colors.MoveNext()) legendNumbers_.push_back(colors.GetInt16("LegNo"));
}

// Rowid order is kept because AddWeedSpeciesMaps deletes the lowest matching rowid and expects
// that to be the first match in the list.
void LegendBuilder::OpenMapList() {
    run_.CurrentTable = "Maps";
    db::Recordset maps = Query(run_, Model(), " SELECT rowid, * FROM Maps ORDER BY rowid;");
    maps.MoveFirst();
    for (; !maps.IsEOF(); maps.MoveNext())
        MapList.push_back({maps.GetText("map"), maps.GetText("MapType"), maps.Field("NumberofClasses"),
                           maps.Field("Class_Increment"), maps.Field("Class_Value_White"),
                           maps.Field("Class_Label_White"), maps.Field("Reverse_Colors"), maps.Field("Legend_Label")});
}

void LegendBuilder::Set_up_Databases() {
    run_.Enter("Set_up_Databases");
    // The grouping leaves each pair of population and tactic once, even when several strategies
    // chose it. Without it the join below would repeat cases and inflate the frequencies on which
    // the class limits rest.
    Execute(run_, Scenario(),
            " CREATE VIEW VIEWOptimalCaseData AS  SELECT weedpopid, tacticid FROM ResOptimalCaseTactics "
            " GROUP BY  weedpopid, tacticid;");
    Execute(run_, Scenario(),
            " CREATE TABLE ResOptimalCaseData AS SELECT res.* "
            "FROM ViewOptimalCaseData as vcd, resTacticWeedPop as res "
            "WHERE vcd.weedpopid = res.weedpopid AND vcd.tacticid = res.tacticid ORDER BY res.rowid;");
    // The view has served its purpose once the rows are copied into a table.
    Execute(run_, Scenario(), "DROP VIEW ViewOptimalCaseData; ");
    // Starts with the two keys only; BuildMap adds one column per map.
    Execute(run_, Scenario(),
            " CREATE TABLE ResOptimalCaseLegend AS SELECT tacticid, weedpopid FROM ResOptimalCaseData;");
    // The weed-map copy and the class-number writer find the cases by their keys.
    Execute(run_, Scenario(), "CREATE INDEX ResOptimalCaseData_Keys ON ResOptimalCaseData (weedpopid, tacticid);");
    Execute(run_, Scenario(), "CREATE INDEX ResOptimalCaseLegend_Keys ON ResOptimalCaseLegend (weedpopid, tacticid);");
}

// Appends to the table and to MapList together, which keeps the two in the same order.
void LegendBuilder::InsertMap(const MapRow& row) {
    Execute(run_, Model(),
            "INSERT INTO Maps (map, MapType, NumberofClasses, Class_Increment, Class_Value_White, Class_Label_White, "
            "Reverse_Colors, Legend_Label) VALUES (?, ?, ?, ?, ?, ?, ?, ?);",
            {row.map, row.MapType, row.NumberofClasses, row.Class_Increment, row.Class_Value_White,
             row.Class_Label_White, row.Reverse_Colors, row.Legend_Label});
    MapList.push_back(row);
}

void LegendBuilder::AddWeedSpeciesMaps() {
    run_.Enter("Add Weed Species Maps");
    // This routine sets a text of its own in LastSql, so until the next statement runs it shows
    // where the run is instead of the previous statement.
    run_.LastSql = "In Add Weed Species Maps";
    run_.CurrentTable = "Maps";
    // Without a Species row the weed map takes 0 and empty settings.
    MapRow settings{"", "", 0, 0.0, 0.0, "", 0, ""};
    // A Species row stands for every species map: it is deleted, and one row per field species,
    // then the weed map before control, follow the shipped rows.
    for (size_t i = 0; i < MapList.size(); ++i) {
        if (MapList[i].map != "Species") continue;
        // This reference points into MapList and is dead after the erase below, so all that is
        // needed from the row is copied into settings first.
        const MapRow& species = MapList[i];
        settings.NumberofClasses = species.NumberofClasses.AsInt16("NumberofClasses");
        // Going through single precision gives the settings the same form for every species row,
        // whatever width the table returned.
        settings.Class_Increment = SingleValue(ToSingle(species.Class_Increment.AsDouble("Class_Increment")));
        settings.Class_Label_White = species.Class_Label_White.AsText("Class_Label_White");
        settings.Class_Value_White = SingleValue(ToSingle(species.Class_Value_White.AsDouble("Class_Value_White")));
        settings.Reverse_Colors = species.Reverse_Colors.AsInt16("Reverse_Colors");
        // Only the first Species row is removed, in the table and in the list alike; the loop
        // stops after it.
        Execute(run_, Model(), "DELETE FROM Maps WHERE rowid = (SELECT MIN(rowid) FROM Maps WHERE map = ?);",
                {"Species"});
        MapList.erase(MapList.begin() + static_cast<long>(i));

        db::Recordset& fieldSpecies = run_.FieldSpecies;
        // The record set belongs to the run and may have been left at any position, so it is
        // rewound before the loop.
        if (fieldSpecies.RecordCount() > 0) fieldSpecies.MoveFirst();
        for (; !fieldSpecies.IsEOF(); fieldSpecies.MoveNext()) {
            MapRow row = settings;
            // The weed id becomes the map name and so the column to read; the weed's name is just
            // the label of the legend.
            row.map = fieldSpecies.GetText("weedid");
            row.MapType = "Weed";
            row.Legend_Label = fieldSpecies.Field("weedname");
            InsertMap(row);
            forms::DoEventsThrottled();
        }
        break;
    }
    // Being of type Text, this map gets a class per distinct weed population, so the copied class
    // count and increment have no effect on it. Its column does not exist yet; AddOriginalWeedMap
    // adds it before any map is built.
    MapRow weedMap = settings;
    weedMap.map = "WeedMap";
    weedMap.MapType = "Text";
    weedMap.Legend_Label = "Weed Population before POST";
    InsertMap(weedMap);
}

// What escapes when nothing is done is the weed population before treatment. The name is therefore
// read from the no-control row of each population and written to all its cases, whatever their
// tactic. A population without such a row keeps null, which later falls in the same class as empty
// text.
void LegendBuilder::AddOriginalWeedMap() {
    run_.Enter("Add Original_WeedMap");
    Execute(run_, Scenario(), "ALTER TABLE ResOptimalCaseData    ADD WeedMap CHAR(250);");
    db::Recordset noControl =
        Query(run_, Scenario(),
              " SELECT weedpopid, tacticid, escapesname   FROM ResTacticWeedPop WHERE Tacticid = ? ORDER BY rowid;",
              {kNoControl});
    noControl.MoveFirst();
    for (; !noControl.IsEOF(); noControl.MoveNext())
        Execute(run_, Scenario(), "UPDATE ResOptimalCaseData SET WeedMap = ?  WHERE weedpopid = ?;",
                {RTrim(TextOrEmpty(noControl.Field("escapesname"), "EscapesName")), noControl.Field("weedpopid")});
}

void LegendBuilder::OpenModelLegendList() {
    run_.CurrentTable = "ModelLegends";
    db::Recordset rows = Query(run_, Scenario(), " SELECT rowid, * FROM ModelLegends ORDER BY rowid;");
    ModelLegendList.clear();
    for (; !rows.IsEOF(); rows.MoveNext()) ModelLegendList.push_back(ReadClass(rows));
}

// The classes are read back because ColorsForClasses updates them by rowid. As the table was
// empty, the list returns in the order of the argument, which the numbering by position relies on.
void LegendBuilder::SaveClasses(const std::vector<LegendClass>& classes) {
    for (const LegendClass& c : classes)
        Execute(
            run_, Scenario(),
            "INSERT INTO ModelLegends (map, Classid, Class_Lower, Class_Upper, Class_Label, Class_Value, "
            "Class_White, Class_LegColorNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?);",
            {c.map, c.Classid, c.Class_Lower, c.Class_Upper, c.Class_Label ? db::Value(*c.Class_Label) : db::Value(),
             c.Class_Value, c.Class_White, c.Class_LegColorNo});
    OpenModelLegendList();
}

// Lists each distinct value of the map with its number of cases. Numbers come in ascending order,
// which MakeUniqueClasses needs for its running total.
void LegendBuilder::DetermineUniqueMapValues() {
    run_.Enter("Determine Unique Map Values");
    const std::string column = "CaseData." + QuoteIdentifier(Map().map);
    // Text maps group the right-trimmed text without regard to letter case, an empty value with
    // the empty text, so that the class-number writer finds a class for every case.
    const std::string trimmed = "RTRIM(COALESCE(" + column + ", ''))";
    // Within a group that differs only in letter case, MIN picks one spelling to serve as the
    // label: "Foxtail" and "foxtail" give one class labelled "Foxtail".
    const std::string value = IsText(MapKind) ? "MIN(" + trimmed + ")" : column;
    const std::string group = IsText(MapKind) ? trimmed + " COLLATE NOCASE" : column;
    const std::string order = IsText(MapKind) ? "TheValue COLLATE NOCASE" : column;
    const std::string sql = "SELECT " + value + " As TheValue, Count(*) AS Freq FROM ResOptimalCaseData AS CaseData " +
                            " GROUP BY " + group + " ORDER BY " + order + ";";
    db::Recordset values = Query(run_, Scenario(), sql);
    values.MoveFirst();
    MapValueList.clear();
    for (; !values.IsEOF(); values.MoveNext())
        MapValueList.push_back({values.Field("TheValue"), values.GetInt32("Freq")});
}

void LegendBuilder::UserUniqueClasses() {
    run_.Enter("UserUniqueClasses");
    SaveClasses(Map_Legends::UserUniqueClasses(Map(), MapKind, MapValueList));
}

void LegendBuilder::MakeUniqueClasses() {
    run_.Enter("MakeUniqueClasses");
    SaveClasses(Map_Legends::MakeUniqueClasses(Map(), MapKind, MapValueList));
}

void LegendBuilder::PressureIsLegend() {
    run_.Enter("Pressure is legend");
    // The pressure classes are read with their colours, before the first pressure map.
    if (PressureLegendList.empty()) throw db::Error(db::kNoCurrentRecord, "No current record.");
    SaveClasses(Map_Legends::PressureIsLegend(Map(), PressureLegendList));
}

void LegendBuilder::Pressure_Legends_Colors() {
    run_.Enter("Pressure_Legends_Colors");
    run_.CurrentTable = "Cload";
    db::Recordset pressures = Query(
        run_, Model(), "SELECT rowid, Pressureid,  PressureName,   LegColorNo  FROM Cload  ORDER BY pressureid ; ");
    pressures.MoveFirst();
    for (; !pressures.IsEOF(); pressures.MoveNext()) {
        PressureLegendList.push_back({pressures.GetInt16("Pressureid"), pressures.GetText("PressureName"), 0});
        pressureRowids_.push_back(pressures.Field("rowid").integer());
    }
    // The ids are sorted, so the spread of colours follows rising pressure, or falling pressure
    // when the setting reverses it.
    const int16_t reverse = Map().Reverse_Colors.AsInt16("Reverse_Colors");
    const int rc = Int16(static_cast<long long>(PressureLegendList.size()));
    for (int k = 1; k <= rc; ++k) {
        PressureClass& pressure = PressureLegendList[static_cast<size_t>(k - 1)];
        // The number is kept in memory for the legends and also stored in Cload, where it replaces
        // the earlier one.
        pressure.LegColorNo = SpreadColor(LegNoCount, reverse, rc, k);
        Execute(run_, Model(), "UPDATE Cload SET LegColorNo = ? WHERE rowid = ?;",
                {pressure.LegColorNo, pressureRowids_[static_cast<size_t>(k - 1)]});
    }
}

void LegendBuilder::ColorsForClasses() {
    run_.Enter("Colors for Classes ");
    LegNoCount = Int16(static_cast<long long>(legendNumbers_.size()));
    std::vector<LegendClass> classes;
    for (const StoredClass& c : ModelLegendList) classes.push_back(c.row);
    // Works on plain copies of the rows; their order equals that of ModelLegendList, so index i
    // means the same class in both when the numbers are carried back.
    Map_Legends::ColorsForClasses(Map(), LegNoCount, classes);
    for (size_t i = 0; i < classes.size(); ++i) {
        ModelLegendList[i].row.Class_LegColorNo = classes[i].Class_LegColorNo;
        Execute(run_, Scenario(), "UPDATE ModelLegends SET Class_LegColorNo = ? WHERE rowid = ?;",
                {classes[i].Class_LegColorNo, ModelLegendList[i].rowid});
    }
}

// Writes the class number of each case into the map's column. Text is matched by label, pressure
// by its id, and numbers by upper bound. A case whose number is null meets no condition and keeps
// a null class.
void LegendBuilder::WriteLegendData() {
    run_.Enter("Write Legend Data");
    const bool text = MapKind == "Text";
    const bool numeric = IsFixed(MapKind) || IsCurrency(MapKind);
    const bool pressure = MapKind == "Pressure";
    // A map of another kind keeps a null column here, although its classes still go to Legends.
    if (!text && !numeric && !pressure) return;
    const std::string column = QuoteIdentifier(Map().map);
    const std::string data = "CaseData." + column;
    const std::string update = "UPDATE ResOptimalCaseLegend  SET " + column +
                               "  = ? FROM ResOptimalCaseData AS CaseData "
                               "WHERE CaseData.tacticid = ResOptimalCaseLegend.tacticid "
                               " AND CaseData.weedpopid = ResOptimalCaseLegend.weedpopid AND ";
    // A text map may have a class per case: each class finds its cases through an index.
    const std::string textIndex = "ResOptimalCaseData_Text";
    // The indexed expression is the one used for grouping and for the match below; if one of them
    // changes, the others must change with it, or cases lose their class.
    if (text)
        Execute(run_, Scenario(),
                "CREATE INDEX " + textIndex + " ON ResOptimalCaseData (RTRIM(COALESCE(" + column +
                    ", '')) COLLATE NOCASE);");
    // Last class first: a later statement overwrites an earlier one, so a number ends in the
    // lowest class whose upper bound is not below it.
    for (size_t k = ModelLegendList.size(); k >= 1; --k) {
        const LegendClass& c = ModelLegendList[k - 1].row;
        const db::Value number(static_cast<long>(k));
        if (text)
            Execute(run_, Scenario(), update + "RTRIM(COALESCE(" + data + ", '')) = ? COLLATE NOCASE;",
                    {number, RTrim(c.Class_Label.value_or(""))});
        else if (numeric)
            Execute(run_, Scenario(), update + data + " <= ?;", {number, c.Class_Upper});
        else
            Execute(run_, Scenario(), update + data + " = ?;", {number, c.Class_Value});
    }
    // The index name is fixed, so it has to be free again for the next text map.
    if (text) Execute(run_, Scenario(), "DROP INDEX " + textIndex + ";");
}

// Copies the finished classes, colours included, and clears the scratch table. Rows left behind
// would be read back with the next map's classes and shift their numbers.
void LegendBuilder::WriteLegendsTable() {
    run_.Enter("Write Legends Table");
    Execute(run_, Scenario(),
            "INSERT INTO Legends(map, classid, class_Lower, Class_Upper, Class_Label, Class_Value,  Class_LegColorNo) "
            "SELECT map, classid, class_Lower, Class_Upper, Class_Label, Class_Value,  Class_LegColorNo "
            "FROM ModelLegends ORDER BY rowid;");
    Execute(run_, Scenario(), "DELETE FROM  ModelLegends WHERE classid > -9999;");
}

}  // namespace

// A ModelFailure passes through unchanged. Any other exception is reported first and leaves as a
// ModelFailure, so callers meet a single type. Tables created before the failure are not removed
// here.
void MakeMapLegends(RunState& run) {
    try {
        LegendBuilder(run).Make();
    } catch (const ModelFailure&) {
        throw;
    } catch (...) {
        throw ModelFailure(ReportCurrentError(run));
    }
}

// One class per distinct value, numbered from 1 in the order of the list. Text classes carry their
// own number as value; numeric ones carry the value itself, also as upper bound, which is what the
// class-number writer compares with.
std::vector<LegendClass> UserUniqueClasses(const MapRow& map, const std::string& mapKind,
                                           const std::vector<MapValue>& values) {
    std::vector<LegendClass> classes;
    for (const MapValue& v : values) {
        LegendClass c;
        c.map = map.map;
        c.Classid = Int16(static_cast<long long>(classes.size()) + 1);
        bool white = false;
        if (IsText(mapKind)) {
            c.Class_Label = RTrim(TextOrEmpty(v.TheValue, "TheValue"));
            c.Class_Value = c.Classid;
            white = IsWhiteLabel(*c.Class_Label, map);
        } else if (IsFixed(mapKind) || IsCurrency(mapKind)) {
            const double value = v.TheValue.AsDouble("TheValue");
            c.Class_Label = IsFixed(mapKind) ? FixedLabel(value) : CurrencyLabel(value);
            c.Class_Value = value;
            c.Class_Upper = value;
            white = IsWhiteValue(value, map);
        }
        if (white) c.Class_White = 1;
        classes.push_back(std::move(c));
    }
    return classes;
}

// Groups ascending values so that each class holds roughly the same number of cases. A class
// closes at the first value whose running total reaches the next target. Ten cases in two classes
// give targets 5 and 10: values 1, 2 and 3 with 3, 3 and 4 cases have totals 3, 6 and 10, so the
// classes end at 2 and 3. With an increment of 0.01 they read 1 to 2 and 2.01 to 3.
std::vector<LegendClass> MakeUniqueClasses(const MapRow& map, const std::string& mapKind,
                                           const std::vector<MapValue>& values) {
    struct Step {
        double value;
        int32_t cumulative;  // cases up to and including this value
    };
    std::vector<Step> steps;
    long long cumulative = 0;
    for (const MapValue& v : values) {
        const double value = v.TheValue.AsDouble("TheValue");
        cumulative += v.Freq;
        if (cumulative > std::numeric_limits<int32_t>::max()) throw db::Error(db::kOverflow, "Overflow");
        steps.push_back({value, static_cast<int32_t>(cumulative)});
    }
    // Tested before the class size is computed, since that reads the last step.
    if (steps.empty()) throw db::Error(9, "Subscript out of range");
    const double inc = SingleSetting(map.Class_Increment, "Class_Increment");
    const int16_t classCount = map.NumberofClasses.AsInt16("NumberofClasses");
    if (classCount == 0) throw db::Error(11, "Division by zero");
    const float size = static_cast<float>((1.0 / classCount) * steps.back().cumulative);

    std::vector<LegendClass> classes;
    float target = 1;  // the target index c
    for (const Step& step : steps) {
        // The target is worked out in single precision and rounded to a whole number of cases, so
        // that the comparison with the running total is between integers.
        const std::optional<int32_t> due = forms::RoundToLong(static_cast<float>(target * size));
        if (!due) throw db::Error(db::kOverflow, "Overflow");
        LegendClass c;
        // Zero always gets a class of its own, whether or not the target is reached, so it never
        // merges with gains or losses. The class before it is stretched to just below zero, which
        // takes in negative values skipped since it closed. The target moves on only if the total
        // has reached it, so this class can come on top of the number asked for.
        if (step.value == 0) {
            if (!classes.empty()) classes.back().Class_Upper = -inc;
            c.Class_Lower = c.Class_Upper = c.Class_Value = 0;
            if (step.cumulative >= *due) ++target;
        } else if (step.cumulative >= *due) {
            // The first class starts at the smallest value, later ones one increment above the
            // value that closed the class before. After zero, with an increment of 0.01, the next
            // class starts at 0.01.
            c.Class_Lower = classes.empty() ? steps.front().value : classes.back().Class_Value + inc;
            c.Class_Upper = c.Class_Value = step.value;
            // Moves by one target even if a frequent value passed several, so the values that
            // follow may each close a class until the targets catch up.
            ++target;
        } else {
            // The value opens no class; it falls within the next one to close.
            continue;
        }
        c.Classid = Int16(static_cast<long long>(classes.size()) + 1);
        classes.push_back(c);
    }

    // Done last because the upper bound of a class can still change when zero follows it; a label
    // made earlier would show the old bound.
    for (LegendClass& c : classes) {
        c.map = map.map;
        if (IsWhiteValue(c.Class_Value, map)) c.Class_White = 1;
        if (IsFixed(mapKind) || IsCurrency(mapKind)) c.Class_Label = RangeLabel(mapKind, c.Class_Lower, c.Class_Upper);
    }
    return classes;
}

std::vector<LegendClass> PressureIsLegend(const MapRow& map, const std::vector<PressureClass>& pressures) {
    std::vector<LegendClass> classes;
    for (const PressureClass& p : pressures) {
        LegendClass c;
        c.map = map.map;
        // Ids may start at 0, class numbers start one higher: pressure 0 is class 1. The plain id
        // stays in Class_Value for matching the cases.
        c.Classid = Int16(static_cast<long long>(p.pressureid) + 1);
        c.Class_Label = RTrim(p.PressureName);
        c.Class_Value = p.pressureid;
        c.Class_LegColorNo = IsWhiteLabel(p.PressureName, map) ? kWhiteColor : p.LegColorNo;
        classes.push_back(std::move(c));
    }
    return classes;
}

// Spreads rc classes over n colours and gives the colour of class k, counted from 1. With n = 10
// and rc = 4 the result is 1, 3, 6, 9; with reverse = 1 the base is 10 and the result is 9, 7, 4,
// 1. The absolute value turns the negative differences of the unreversed case into colour numbers.
int16_t SpreadColor(int n, int reverse, int rc, int k) {
    const long long base = Int16(static_cast<long long>(n) * reverse);
    long long g = 1;
    // The last class takes n - 1 directly, so rounding down in the division cannot leave it one
    // colour short. A single class has k = 1 and keeps g = 1, so the divisor rc - 1 is never zero
    // for k from 1 to rc.
    if (k == rc && k >= 2)
        g = Int16(n - 1);
    else if (k > 1)
        g = Int16(static_cast<long long>(std::floor((static_cast<double>(n - 1) / (rc - 1)) * (k - 1))));
    return Int16(std::llabs(Int16(base - g)));
}

void ColorsForClasses(const MapRow& map, int n, std::vector<LegendClass>& classes) {
    const int16_t reverse = map.Reverse_Colors.AsInt16("Reverse_Colors");
    const int rc = Int16(static_cast<long long>(classes.size()));
    for (int k = 1; k <= rc; ++k) {
        LegendClass& c = classes[static_cast<size_t>(k - 1)];
        // A white class still uses up its place in the spread, so the colours of the other classes
        // do not depend on whether one is white.
        c.Class_LegColorNo = c.Class_White == 1 ? kWhiteColor : SpreadColor(n, reverse, rc, k);
    }
}

std::string FixedLabel(double value) { return Localized(forms::FixedForm(value, 2)); }

std::string CurrencyLabel(double value) {
    // Rounded as the fixed-point form rounds (half away from zero on the shown digits), then
    // written in the user's currency form.
    const double rounded = forms::ParseNumber(forms::FixedForm(value, 2)).value_or(value);
    const QLocale locale;
    QString shown = locale.toCurrencyString(rounded, locale.currencySymbol(), 2);
    // Some locales write a negative amount in brackets; the legend shows a minus sign.
    if (shown.startsWith(QLatin1Char('(')) && shown.endsWith(QLatin1Char(')')))
        shown = locale.negativeSign() + shown.mid(1, shown.size() - 2);
    return shown.toStdString();
}

// Equal bounds show one number, others a span such as "2.00  -  3.00". The bounds are compared
// before rounding, so 1.001 and 1.002 still show as a span, with the same text on both sides.
std::string RangeLabel(const std::string& mapKind, double lower, double upper) {
    auto form = IsCurrency(mapKind) ? CurrencyLabel : FixedLabel;
    return lower == upper ? form(lower) : form(lower) + "  -  " + form(upper);
}

}  // namespace Map_Legends
