#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvanel/cleaning/ScratchRecordFile.h"

// The Clean Yield Data engine: the raw-file count, the John Deere conversion and the filter
// phases over the record files of the scratch folder. No widgets: the window reads its boxes,
// calls these and shows the outcome.
namespace modCleanYieldData {

using ScratchRecordFile::Layout;

// The state of one cleaning run: the combine chosen, what the browse of the raw file found and the
// header width. The cleaning window owns it and hands its values to the steps.
struct RunState {
    bool IsAgLeader = false;
    bool IsJohnDeere = false;
    std::string JohnDeereCropName;  // the crop the converted John Deere file names
    double NumDataPoints = 0;       // every raw record, dropped ones too
    double HeaderWidth = 0;         // feet
    // The record read last by the count: the Ag Leader crop check reads its crop name.
    std::vector<std::string> YieldMonitorRecord;
};

// Record files of a run, in the scratch folder.
inline constexpr const char* kJohnDeereRawFile = "rawDataJohnDeere.csv";
inline constexpr const char* kYieldFile = "combYield.csv";
inline constexpr const char* kYieldRawFile = "combCalculateYieldRawFile.csv";
inline constexpr const char* kWorkingFile = "combHeadDownData.csv";
inline constexpr const char* kNewWorkingFile = "combHeadDownDataNew.csv";
inline constexpr const char* kHeadUpFile = "combHeadUpData.csv";
inline constexpr const char* kFastFile = "combVelChangeFast.csv";
inline constexpr const char* kSlowFile = "combVelChangeSlow.csv";
inline constexpr const char* kZeroToOneMphFile = "combZeroToOneMPH.csv";
inline constexpr const char* kLowYieldFile = "combLowYield.csv";
inline constexpr const char* kHighFlowFile = "combHighDataPhase5.csv";
inline constexpr const char* kLowFlowFile = "combLowDataPhase5.csv";
inline constexpr const char* kLowMoistureFile = "combLowMoistureData.csv";
inline constexpr const char* kHighMoistureFile = "combHighMoistureData.csv";
inline constexpr const char* kLowFlowRateFile = "combLowFlowRate.csv";
inline constexpr const char* kCleanYieldFile = "combCleanYieldData.csv";

// True when the path names a record file that a cleaning run writes in the scratch folder, so a
// step must not take it as the user's input: the run would write over it.
bool IsRunRecordFile(const std::filesystem::path& path, const std::filesystem::path& scratch);
// The refusal of such an input.
std::string RunRecordFileMessage(const std::filesystem::path& path);

enum class Crop { Corn, Soybeans, Wheat };

struct CropConstants {
    const char* name;
    double baseMoisture;       // m
    double oneMinusBase;       // 1 - m, a constant of its own
    double poundsPerBushel;    // W
    double minimumYieldCap;    // bu/ac
    const char* capText;
    const char* capMessage;
    double testWeight;         // T of the low-flow phase
    const char* yieldHeader;
};

// "Corn", "Soybeans" or "Wheat" in any letter case; nothing for any other text.
std::optional<Crop> CropFromText(std::string_view text);
const CropConstants& ConstantsOf(Crop crop);
// The text every crop step shows when the crop is none of the three.
std::string UnknownCropMessage(std::string_view text);

// The header width in feet the header-width box names, else the width typed before.
double HeaderWidthFromText(std::string_view text, double typedWidth);

// Called now and then with the number of records read so far.
using Progress = std::function<void(long long)>;

struct Outcome {
    bool ok = true;
    std::string message;  // one sentence naming the file and the fault when !ok
};

// The most records a raw export may hold; a larger one is refused before anything is written.
// Tests lower it to reach the refusal with a small file.
inline long long MaxRawRecords = 10'000'000;

struct CountOutcome : Outcome {
    long long records = 0;  // whole records read, also when the count failed
    std::vector<std::string> lastRecord;
};
// Counts the records of a raw file (Ag Leader: 17 items, John Deere converted: 16).
CountOutcome CountRawDataRows(const std::filesystem::path& input, Layout layout, const Progress& progress = {});

// True when the file reads, holds a line and has no tab anywhere: a John Deere export is
// tab-delimited, so such a file (a comma-delimited one chosen by mistake) is refused before
// anything is written.
bool LacksTabs(const std::filesystem::path& input);
std::string NoTabMessage(const std::filesystem::path& input);

struct ConversionOutcome : Outcome {
    long long records = 0;
    std::string cropName;  // field 14 of the first record
};
// Turns a tab-separated John Deere text export into the comma-separated rawDataJohnDeere.csv
// of the scratch folder: 16 fields a line, the source text of each field kept (quoted where it
// would not read back whole). A file without tabs is refused first (LacksTabs).
ConversionOutcome ConvertJohnDeereFile(const std::filesystem::path& input, const std::filesystem::path& scratch);

struct MinimumYieldInput {
    std::filesystem::path rawInput;  // the Ag Leader file, or the converted John Deere file
    std::filesystem::path scratch;
    Layout layout = Layout::AgLeader;
    std::string cropText;       // as the window's crop box holds it
    std::string fileCropText;   // the crop the raw file names
    double headerWidth = 0;     // feet
    double numDataPoints = 0;   // every raw record, dropped ones too
    Progress progress;
};
struct MinimumYieldOutcome : Outcome {
    double average = 0, stdDev = 0, minimumYield = 0;  // bu/ac, minimum floored at 0
    long long kept = 0, dropped = 0;
};
// Phase I: drops records with a zero cycle time or distance and measures the point yields.
MinimumYieldOutcome CalculateMinimumYield(const MinimumYieldInput& input);
// The point yield of phase I (bu/ac) from flow (lb/s), moisture (%), distance (in), cycle (s).
double PointYield(const CropConstants& crop, double flow, double moisture, double distance, double cycleTime,
                  double headerWidth);
// A figure as the window shows it: two decimals, half to even, no trailing zeros.
std::string FigureText(double value);

struct PhaseInput {
    std::filesystem::path scratch;
    Layout layout = Layout::AgLeader;
    Progress progress;
};

struct HeadUpOutcome : Outcome {
    long long headDown = 0, headUp = 0;
};
// Phase II: records with head status 0 go to combHeadUpData.csv, the others start the working file.
HeadUpOutcome RemoveHeadUpRecords(const PhaseInput& input);

struct SpeedChangeOutcome : Outcome {
    long long inRange = 0, slower = 0, faster = 0;
};
// Phase III: each record's speed against its predecessor's, within the tolerance p (a fraction).
SpeedChangeOutcome RemoveSpeedChangeRecords(const PhaseInput& input, double tolerance);

struct SlowSpeedOutcome : Outcome {
    long long inRange = 0, slow = 0;
};
// Phase IV: records slower than 17.6 inches per second (one mile per hour) go.
SlowSpeedOutcome RemoveSlowSpeedRecords(const PhaseInput& input);

struct LowFlowOutcome : Outcome {
    long long inRange = 0, low = 0, skipped = 0;
};
// Phase V: records whose point yield from the test weight lies below the minimum yield go.
LowFlowOutcome RemoveLowFlowRecords(const PhaseInput& input, Crop crop, double minimumYield);

// The edge of phase VI's square blocks in feet: three header widths.
double BlockSize(std::string_view headerWidthText, double headerWidth);

struct YieldOutliersOutcome : Outcome {
    bool measured = false;  // the extent below was measured (also when the phase failed after it)
    double minLatitude = 0, maxLatitude = 0, minLongitude = 0, maxLongitude = 0;
    double eastWestFeet = 0, northSouthFeet = 0;
    bool tooLarge = false;  // the field is longer or wider than the size limit
    bool refused = false;   // no record, or a block size the grid cannot be laid with
    long long good = 0, high = 0, low = 0;
};
// The longest field edge phase VI accepts, in feet.
inline constexpr double kFieldSizeLimit = 10560;
inline constexpr const char* kDistanceProblem =
    "DISTANCE PROBLEM. The calculated length or width of field are more than 1 mile. GPS data receiver might "
    "have some problem.";
// Phase VI: a grid of square blocks over the field; records whose flow lies more than two
// standard deviations from their block's mean go, records of blocks under three records are
// dropped.
YieldOutliersOutcome RemoveYieldOutliers(const PhaseInput& input, double blockSize);

struct MoistureOutcome : Outcome {
    long long inRange = 0, lowMoisture = 0, highMoisture = 0, lowFlowRate = 0;
};
// Phase VII: moisture outside [low, high] goes, then a flow-rate index (inches per pound) more
// than three deviations below the mean. recordTotal is the working file's record count as
// phase VI showed it; `screening` is called when the second pass starts.
MoistureOutcome RemoveMoistureOutliers(const PhaseInput& input, double moistureLow, double moistureHigh,
                                       double recordTotal, const std::function<void()>& screening = {});

struct CleanYieldOutcome : Outcome {
    long long records = 0;
};
// Make Header: the working file becomes combCleanYieldData.csv, nine fields with the point yield,
// under a header line; the working file is deleted once the clean file is complete.
CleanYieldOutcome MakeCleanYieldFile(const PhaseInput& input, std::string_view cropText, double headerWidth);

// A name derived from an output name: trimmed, its extension replaced.
std::string DerivedName(std::string_view outputName, std::string_view extension);
// The nine-column workbook: the output name, trimmed, with ".xlsx" in place of a ".csv"
// extension (a workbook never takes a comma-separated file's name).
std::string CleanYieldOutputWorkbookName(std::string_view outputName);
// The three-column clean yield workbook and the report copy made beside the output file.
std::string CleanYieldWorkbookName(std::string_view outputName);
std::string ReportCopyName(std::string_view outputName);
// True when two of the files named after the output name would be one file.
bool DerivedNamesClash(std::string_view outputName);
// Why the files named after the output name cannot be written in its folder: the folder does not
// exist, or the user may not write there. Empty when they can.
std::string OutputFolderRefusal(std::string_view outputName);
// True when the output file or a file derived from its name would be the raw input or a record
// file of the run.
bool OutputOverwritesInput(std::string_view outputName, const std::filesystem::path& rawInput,
                           const std::filesystem::path& scratch);
// The output name the save dialog proposes for a raw input: its base name with ".xlsx".
std::string DefaultOutputName(std::string_view inputName);

}  // namespace modCleanYieldData
