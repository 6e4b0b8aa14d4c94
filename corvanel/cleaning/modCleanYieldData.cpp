/*
 * Cleans a yield file in phases that hand records on through files in the scratch folder.
 * CalculateMinimumYield screens the raw records into the yield file, RemoveHeadUpRecords turns
 * that into the working file, and the later Remove functions each read the working file and
 * replace it with the records that pass, putting most rejects in side files. MakeCleanYieldFile
 * then writes the final table and deletes the working file, so the phases depend on their order.
 * Failures are thrown inside a phase and come back as ok and message in its outcome. The last
 * functions derive and check output names.
 */
#include "corvanel/cleaning/modCleanYieldData.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "corvanel/common/modGeodesy.h"

#include "platform/forms/Numbers.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace modCleanYieldData {

using ScratchRecordFile::Failure;
using ScratchRecordFile::OutputFile;
using ScratchRecordFile::Record;
using ScratchRecordFile::RecordReader;
namespace F = ScratchRecordFile;

namespace {

// The rows must stand in the order of the Crop enumerators: CropFromText casts a row's index to
// Crop, and ConstantsOf uses the Crop as an index. In each row the base moisture and the fraction
// after it add up to 1, as in 0.155 + 0.845.
constexpr std::array<CropConstants, 3> kCrops{{
    {"Corn", 0.155, 0.845, 56, 40, "40", "The minimum yield of corn is very high. Recommended 40 bu/acre.", 47.32,
     "Yield_Bu/Ac15.5"},
    {"Soybeans", 0.13, 0.87, 60, 10, "10", "The minimum yield of soybean is very high. Recommended 10 bu/acre.",
     52.2, "Yield_Bu/Ac13"},
    {"Wheat", 0.135, 0.865, 60, 10, "10", "The minimum yield of Wheat is very high. Recommended 10 bu/acre.", 51.6,
     "Yield_Bu/Ac13"},
}};

// With 10000 records the callback gets 4096, 8192 and then 10000 from Finish.
constexpr long long kProgressStep = 4096;

// Reports progress every few thousand records and once at the end.
class ProgressCounter {
public:
    explicit ProgressCounter(const Progress& progress) : progress_(progress) {}
    void Step() {
        if ((++count_ % kProgressStep) == 0 && progress_) progress_(count_);
    }
    void Finish() const {
        if (progress_) progress_(count_);
    }

private:
    // Held by reference, so the callback passed in must outlive the counter. An empty callback is
    // allowed and simply not called.
    const Progress& progress_;
    long long count_ = 0;
};

// Folds only the letters A to Z. Texts of different length compare unequal, because std::equal is
// given both ends; surrounding spaces count as well.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string RecordPlace(const Record& record) {
    return "Record " + std::to_string(record.number()) + " of " + record.fileName();
}

// Speed in inches per second; a zero cycle time is a fault of the file, not a speed.
double Speed(const Record& record) {
    const double cycle = record.Number(F::CycleTime);
    if (cycle == 0) throw Failure{RecordPlace(record) + " has a cycle time of 0, so it has no speed."};
    return record.Number(F::Distance) / cycle;
}

// An empty path stands for a scratch folder that could not be made. Without this test the file
// names joined to it would land in the current directory.
void RequireScratch(const std::filesystem::path& scratch) {
    if (scratch.empty()) throw Failure{"The scratch folder cannot be created."};
}

// Runs a phase's body on a fresh result and turns what it throws into ok = false plus a message.
// The body fills the result by reference, so counts and flags set before the throw still reach the
// caller. A Refusal is neither of the caught types and has to be translated before it gets here.
template <class Result, class Body>
Result Guarded(Body body) {
    Result result;
    try {
        body(result);
    } catch (const Failure& failure) {
        result.ok = false;
        result.message = failure.message;
    } catch (const std::exception& error) {
        result.ok = false;
        result.message = error.what();
    }
    return result;
}

}  // namespace

bool IsRunRecordFile(const std::filesystem::path& path, const std::filesystem::path& scratch) {
    static constexpr const char* kRunFiles[] = {
        kJohnDeereRawFile, kYieldFile, kYieldRawFile, kWorkingFile, kNewWorkingFile, kHeadUpFile, kFastFile,
        kSlowFile, kZeroToOneMphFile, kLowYieldFile, kHighFlowFile, kLowFlowFile, kLowMoistureFile,
        kHighMoistureFile, kLowFlowRateFile, kCleanYieldFile};
    // Joined to an empty scratch path, the names below would be taken as files of the current
    // directory.
    if (scratch.empty()) return false;
    std::error_code ec;
    // A bare file name has no parent path, so the current directory stands in for it.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // Two tests work together: the name within the scratch folder catches a run file that does not
    // exist yet, and equivalent catches an existing one reached by a link or another spelling. The
    // error code keeps a missing file from throwing; it just counts as no match.
    const bool inScratch = std::filesystem::equivalent(folder, scratch, ec);
    for (const char* name : kRunFiles)
        if ((inScratch && path.filename() == name) || std::filesystem::equivalent(path, scratch / name, ec))
            return true;
    return false;
}

std::string RunRecordFileMessage(const std::filesystem::path& path) {
    return "The file " + path.string() +
           " is one of the record files the cleaning writes in the scratch folder; copy it to another folder "
           "and browse the copy.";
}

std::optional<Crop> CropFromText(std::string_view text) {
    for (size_t i = 0; i < kCrops.size(); ++i)
        if (EqualsNoCase(text, kCrops[i].name)) return static_cast<Crop>(i);
    return std::nullopt;
}

const CropConstants& ConstantsOf(Crop crop) { return kCrops[static_cast<size_t>(crop)]; }

std::string UnknownCropMessage(std::string_view text) {
    return "The crop \"" + std::string(text) + "\" is none of Corn, Soybeans and Wheat; choose one of them.";
}

// The label must match exactly; any other text, an empty one included, yields the typed width.
// BlockSize tests the same three labels, so a change to one belongs in both.
double HeaderWidthFromText(std::string_view text, double typedWidth) {
    if (text == "15 feet head") return 15;
    if (text == "20 feet head") return 20;
    if (text == "30 feet head") return 30;
    return typedWidth;
}

namespace {

void CheckRecordLimit(long long records, const std::filesystem::path& input) {
    // Callers pass the count with the current record already added, so a file of exactly
    // MaxRawRecords records is accepted and the next record raises the failure.
    if (records > MaxRawRecords)
        throw Failure{"The raw file " + input.filename().string() + " holds more than " +
                      forms::PlainDigits(MaxRawRecords) + " records; split it into smaller files before cleaning."};
}

}  // namespace

CountOutcome CountRawDataRows(const std::filesystem::path& input, Layout layout, const Progress& progress) {
    return Guarded<CountOutcome>([&](CountOutcome& result) {
        RecordReader reader(input, layout);
        ProgressCounter counter(progress);
        Record record;
        // Record fields are numbered from 1, the vector from 0, hence field - 1 below. A file
        // without records leaves these texts empty but still gives one per field of the layout.
        std::vector<std::string> last(F::FieldCount(layout));
        while (reader.Next(record)) {
            counter.Step();
            record.CheckNumbers(layout);
            // The texts are copied because the one Record object is filled again by the next read,
            // and which record is the last shows only when reading ends.
            for (int field = 1; field <= record.size(); ++field) last[field - 1].assign(record.Text(field));
            CheckRecordLimit(++result.records, input);
        }
        counter.Finish();
        // Reached only after the whole file was read, so a failed count reports no last record.
        result.lastRecord = std::move(last);
    });
}

namespace {

// Splits a tab-separated line into the first 16 fields; a double quote encloses a field's text.
void SplitTabLine(std::string_view line, std::array<std::string, 16>& fields) {
    // The field array is reused from line to line. Columns past the sixteenth are ignored, and
    // columns the line lacks come out empty.
    size_t i = 0;
    bool more = true;
    for (std::string& field : fields) {
        field.clear();
        // Goes on instead of leaving the loop, so the remaining fields are still cleared and keep
        // nothing of the previous line.
        if (!more) continue;
        if (i < line.size() && line[i] == '"') {
            // Inside quotes a tab is ordinary text and a doubled quote stands for one, so "a""b"
            // gives a"b. A quote left open runs to the end of the line.
            for (++i; i < line.size(); ++i) {
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        // Takes the rest of the field up to the tab. For a quoted field that is whatever follows
        // the closing quote, usually nothing.
        const size_t tab = line.find('\t', i);
        field.append(line.substr(i, tab == std::string_view::npos ? std::string_view::npos : tab - i));
        if (tab == std::string_view::npos) {
            more = false;
            i = line.size();
        } else {
            i = tab + 1;
        }
    }
}

}  // namespace

// Stops at the first tab it finds. An empty file, or one with only empty lines, does not count as
// lacking tabs, so the conversion goes ahead and gives 0 records.
bool LacksTabs(const std::filesystem::path& input) {
    try {
        F::LineSource lines(input);
        bool anyLine = false;
        std::string_view line;
        while (lines.Next(line)) {
            if (line.find('\t') != std::string_view::npos) return false;
            anyLine = anyLine || !line.empty();
        }
        return anyLine;
    } catch (const Failure&) {
        return false;  // the conversion names the fault of a file it cannot read
    }
}

std::string NoTabMessage(const std::filesystem::path& input) {
    return "The file " + input.string() +
           " has no tab in it: a John Deere export is tab-delimited. Choose the John Deere text export.";
}

ConversionOutcome ConvertJohnDeereFile(const std::filesystem::path& input, const std::filesystem::path& scratch) {
    return Guarded<ConversionOutcome>([&](ConversionOutcome& result) {
        RequireScratch(scratch);
        // Has to come before the removal below: if the input were the earlier converted file, it
        // would be deleted before it could be read.
        if (IsRunRecordFile(input, scratch)) throw Failure{RunRecordFileMessage(input)};
        if (LacksTabs(input)) throw Failure{NoTabMessage(input)};
        // No converted file of an earlier browse may outlive a failed conversion.
        std::error_code ec;
        std::filesystem::remove(scratch / kJohnDeereRawFile, ec);
        F::LineSource lines(input);
        OutputFile output(scratch / kJohnDeereRawFile);
        std::array<std::string, 16> fields;
        std::string text;
        std::string_view line;
        while (lines.Next(line)) {
            if (line.empty()) continue;
            SplitTabLine(line, fields);
            text.clear();
            for (size_t i = 0; i < fields.size(); ++i) {
                if (i) text += ',';
                F::AppendTextItem(text, fields[i]);
            }
            // The count is still 0 only at the first non-empty line, so the crop name comes from
            // that line alone. CropName is a field number counted from 1.
            if (result.records == 0) result.cropName = fields[F::CropName - 1];
            CheckRecordLimit(++result.records, input);
            output.WriteLine(text);
        }
        output.Commit();
    });
}

double PointYield(const CropConstants& crop, double flow, double moisture, double distance, double cycleTime,
                  double headerWidth) {
    // Flow is first reduced to dry matter, then brought to the crop's base moisture, and divided
    // by ground speed in feet per second and by header width. Corn at 10 lb/s, 15.5 % moisture, 60
    // inches in 1 second and a 20 foot header: 8.45 dry, 10 at base, 5 ft/s, so 10 / 5 / 20 *
    // 43560 / 56 = 77.8 bu/acre. Distance, cycle time and header width must not be 0; the callers
    // test for that.
    const double dry = flow - moisture * 0.01 * flow;
    const double atBase = dry * crop.baseMoisture / crop.oneMinusBase + dry;
    return (1 / ((distance / 12) / cycleTime)) * atBase * (1 / headerWidth) * 43560 * (1 / crop.poundsPerBushel);
}

std::string FigureText(double value) { return forms::GeneralForm(forms::RoundHalfEven(value, 2)); }

MinimumYieldOutcome CalculateMinimumYield(const MinimumYieldInput& in) {
    return Guarded<MinimumYieldOutcome>([&](MinimumYieldOutcome& result) {
        const std::optional<Crop> crop = CropFromText(in.cropText);
        if (!crop) throw Failure{UnknownCropMessage(in.cropText)};
        // Written as a negated comparison so that a width that is not a number is refused along
        // with 0 and negative ones.
        if (!(in.headerWidth > 0))
            throw Failure{"The header width is 0 feet: choose a header width, or type one through \"Others\"."};
        // The caller's count of data points, not the number kept here. A record dropped below
        // therefore still weighs in the average and the deviation like a yield of 0. Two points
        // are the least, since the variance divides by n - 1.
        const double n = in.numDataPoints;
        if (n < 2)
            throw Failure{"The raw file " + in.rawInput.filename().string() + " holds " + forms::GeneralForm(n) +
                          " record(s); the minimum yield needs at least two."};
        RequireScratch(in.scratch);
        // The converted John Deere file is the run's own; any other raw input must not be one.
        if (in.layout == Layout::AgLeader && IsRunRecordFile(in.rawInput, in.scratch))
            throw Failure{RunRecordFileMessage(in.rawInput)};
        const CropConstants& constants = ConstantsOf(*crop);
        RecordReader reader(in.rawInput, in.layout);
        // Compared before the two output files are opened, so a mismatch ends the run without
        // starting either.
        if (!EqualsNoCase(in.cropText, in.fileCropText))
            throw Failure{"Crop name in raw data file and the crop name in the form did not match."};
        OutputFile yieldFile(in.scratch / kYieldFile);
        OutputFile rawFile(in.scratch / kYieldRawFile);
        ProgressCounter counter(in.progress);
        double sum = 0, sumSq = 0;
        Record record;
        std::string line;
        while (reader.Next(record)) {
            counter.Step();
            const double cycle = record.Number(F::CycleTime);
            const double distance = record.Number(F::Distance);
            if (cycle == 0 || distance == 0) {
                // A dropped record skips the reads of flow and moisture below, so its numbers are
                // checked here instead.
                record.CheckNumbers(in.layout);
                ++result.dropped;
                continue;
            }
            const double y = PointYield(constants, record.Number(F::Flow), record.Number(F::Moisture), distance,
                                        cycle, in.headerWidth);
            sum += y;
            sumSq += y * y;
            line.clear();
            F::AppendFormatted(line, record, in.layout);
            // One buffer serves both files: the yield file gets the record in its own layout,
            // which the next phase can read back, and the raw file gets the same text with the
            // yield appended.
            yieldFile.WriteLine(line);
            line += ',';
            F::AppendPrintForm(line, y);
            rawFile.WriteLine(line);
            ++result.kept;
        }
        counter.Finish();
        result.average = sum / n;
        // Rounding can leave the variance of equal yields a hair below 0.
        const double variance = std::max(0.0, (sumSq * n - sum * sum) / ((n - 1) * n));
        result.stdDev = std::sqrt(variance);
        // Widely scattered yields can put three deviations below 0; the minimum then stays at 0.
        result.minimumYield = std::max(0.0, result.average - 3 * result.stdDev);
        // Both commits wait until every record is through, so a failure in the loop reaches
        // neither.
        yieldFile.Commit();
        rawFile.Commit();
    });
}

namespace {

// Hands every record of the reader to `decide`, which names the file it goes to (none: the
// record is dropped), and writes it there as it was read.
template <class Decide>
void Screen(RecordReader& reader, const PhaseInput& in, Decide decide) {
    // The pointer `decide` returns must belong to a file the calling phase still holds open. An
    // exception from it passes through, and the phase then skips its commits.
    ProgressCounter counter(in.progress);
    Record record;
    while (reader.Next(record)) {
        counter.Step();
        if (OutputFile* out = decide(record)) out->WriteRecord(record, in.layout);
    }
    counter.Finish();
}

// Joins the count and the choice of file in one step, so a phase cannot send a record to a file
// without counting it.
OutputFile* Counted(OutputFile& file, long long& count) {
    ++count;
    return &file;
}

// Opens the working file as the previous phase left it. Some phases call this more than once,
// since each reader goes through the file a single time.
RecordReader WorkingFile(const PhaseInput& in) {
    RequireScratch(in.scratch);
    return RecordReader(in.scratch / kWorkingFile, in.layout);
}

// The records that pass a phase, given the working file's name once the phase is through.
OutputFile NewWorkingFile(const PhaseInput& in) {
    // Written under a staging name because the same phase is still reading the old working file.
    return OutputFile(in.scratch / kWorkingFile, files::StagingName(files::Staging::NewWorkingFile, in.scratch / kWorkingFile));
}

}  // namespace

HeadUpOutcome RemoveHeadUpRecords(const PhaseInput& in) {
    return Guarded<HeadUpOutcome>([&](HeadUpOutcome& result) {
        RequireScratch(in.scratch);
        // Input and output are different files here, so the working file is written directly; this
        // phase creates it for the ones that follow. Head status 0 means up, any other number
        // down.
        RecordReader reader(in.scratch / kYieldFile, in.layout);
        OutputFile down(in.scratch / kWorkingFile);
        OutputFile up(in.scratch / kHeadUpFile);
        Screen(reader, in, [&](const Record& record) {
            return record.Number(F::HeadStatus) != 0 ? Counted(down, result.headDown) : Counted(up, result.headUp);
        });
        up.Commit();
        // The working file is committed after the side file, so it only moves on once the rejects
        // are stored. The later phases keep the same order.
        down.Commit();
    });
}

SpeedChangeOutcome RemoveSpeedChangeRecords(const PhaseInput& in, double tolerance) {
    return Guarded<SpeedChangeOutcome>([&](SpeedChangeOutcome& result) {
        RecordReader reader = WorkingFile(in);
        OutputFile pass = NewWorkingFile(in);
        OutputFile slow(in.scratch / kSlowFile);
        OutputFile fast(in.scratch / kFastFile);
        Record first;
        // The first record only supplies the starting speed: it is read before Screen begins and
        // goes to no file and no count.
        if (!reader.Next(first))
            throw Failure{std::string(kWorkingFile) + " holds no record, so there is no first speed to compare with."};
        double previous = Speed(first);
        Screen(reader, in, [&](const Record& record) {
            const double speed = Speed(record);
            const double upper = previous + previous * tolerance;
            const double lower = previous - previous * tolerance;
            // Updated for rejected records too, so each speed is compared with the one just before
            // it, not with the last accepted one. With a tolerance of 0.1 and a previous speed of
            // 80, the band is 72 to 88; a speed of 90 goes to the fast file, and the next band is
            // 81 to 99.
            previous = speed;
            if (lower <= speed && speed <= upper) return Counted(pass, result.inRange);
            if (speed < lower) return Counted(slow, result.slower);
            return Counted(fast, result.faster);
        });
        slow.Commit();
        fast.Commit();
        pass.Commit();
    });
}

SlowSpeedOutcome RemoveSlowSpeedRecords(const PhaseInput& in) {
    return Guarded<SlowSpeedOutcome>([&](SlowSpeedOutcome& result) {
        RecordReader reader = WorkingFile(in);
        OutputFile pass = NewWorkingFile(in);
        OutputFile slow(in.scratch / kZeroToOneMphFile);
        Screen(reader, in, [&](const Record& record) {
            // 17.6 inches per second is 1 mile per hour: 63360 inches over 3600 seconds. Exactly
            // that speed passes.
            return Speed(record) >= 17.6 ? Counted(pass, result.inRange) : Counted(slow, result.slow);
        });
        slow.Commit();
        pass.Commit();
    });
}

LowFlowOutcome RemoveLowFlowRecords(const PhaseInput& in, Crop crop, double minimumYield) {
    return Guarded<LowFlowOutcome>([&](LowFlowOutcome& result) {
        const double t = ConstantsOf(crop).testWeight;
        RecordReader reader = WorkingFile(in);
        OutputFile pass = NewWorkingFile(in);
        OutputFile low(in.scratch / kLowYieldFile);
        Screen(reader, in, [&](const Record& record) -> OutputFile* {
            const double moisture = record.Number(F::Moisture);
            // At 100 the divisor 1 - moisture / 100 in the next formula would be 0.
            if (moisture == 100)
                throw Failure{RecordPlace(record) + " has a moisture of 100 %, which leaves no dry matter."};
            // Works out to t / (1 - moisture / 100), the crop's weight figure raised by its water:
            // for corn at 15.5 %, 47.32 / 0.845 = 56.
            const double testWeight = moisture * t / 100 / (1 - moisture / 100) + t;
            const double distance = record.Number(F::Distance);
            const double swath = record.Number(F::Swath);
            // These are divisors of the yield below. Such a record goes to neither file and
            // appears only in the skipped count.
            if (testWeight == 0 || distance == 0 || swath == 0) {
                ++result.skipped;
                return nullptr;
            }
            const double y = record.Number(F::Flow) / testWeight * (1 / distance) * (1 / swath) * 144 * 43560;
            // A yield equal to the minimum passes; only one below it is rejected.
            return minimumYield > y ? Counted(low, result.low) : Counted(pass, result.inRange);
        });
        low.Commit();
        pass.Commit();
    });
}

// A block is three header widths on a side, so 15 feet gives 45. For the three fixed labels the
// number passed in is ignored.
double BlockSize(std::string_view headerWidthText, double headerWidth) {
    if (headerWidthText == "15 feet head") return 45;
    if (headerWidthText == "20 feet head") return 60;
    if (headerWidthText == "30 feet head") return 90;
    return 3 * headerWidth;
}

namespace {

// A field or a block size phase VI cannot work with, told as it stands.
struct Refusal {
    // Deliberately apart from Failure: RemoveYieldOutliers catches this type to set the refused
    // flag, which a field too large to clean does not get.
    std::string message;
};

struct Block {
    // Sums of flow and of its square over a block's records. The deviation is filled in once all
    // records are added and stays 0 for blocks of fewer than three.
    double sum = 0, sumSq = 0, count = 0, deviation = 0;
};

// The block tables of phase VI: dense for the grids the fixed widths give, a map for the huge
// grids a tiny typed width gives, where only the blocks that hold records take room.
class BlockTable {
public:
    BlockTable(int columns, int rows) : rows_(rows) {
        const long long blocks = static_cast<long long>(columns) * rows;
        // Both counts are at least 1, so a dense table is never empty; an empty one therefore
        // tells At to use the map.
        if (blocks <= kDenseLimit) dense_.resize(static_cast<size_t>(blocks));
    }
    Block& At(int column, int row) {
        // Column and row count from 1. With 10 rows, column 3 and row 4 give key 2 * 10 + 3 = 23.
        // In the map, the first use of a key creates a zeroed block.
        const long long key = static_cast<long long>(column - 1) * rows_ + (row - 1);
        return dense_.empty() ? sparse_[key] : dense_[static_cast<size_t>(key)];
    }
    template <class F>
    void ForEach(F f) {
        for (Block& block : dense_) f(block);
        for (auto& [key, block] : sparse_) f(block);
    }

private:
    // 1048576 blocks, so a grid of 1024 by 1024 is still dense.
    static constexpr long long kDenseLimit = 1 << 20;
    long long rows_;
    std::vector<Block> dense_;
    std::unordered_map<long long, Block> sparse_;
};

// One axis of the block grid: a coordinate's block, 1 to count.
struct Axis {
    double min = 0, span = 0, real = 1;
    int count = 1;

    int Index(double value) const {
        if (span == 0) return 1;  // no extent: one block
        // Scales the position within the extent to 1 up to `real` and rounds it. With min 0, span
        // 10 and real 5.4, the value 5 gives 3.2 and so block 3, and 10 gives block 5. The clamp
        // keeps rounding from stepping outside the table.
        const std::optional<int16_t> index = forms::RoundToInteger(1 + (real - 1) * (value - min) / span);
        return std::clamp(index ? static_cast<int>(*index) : count, 1, count);
    }
};

Axis MakeAxis(double min, double max, double feet, double blockSize) {
    // 450 feet in blocks of 45 give 11. The unrounded figure is kept for Index, and the rounded
    // one sizes the table.
    Axis axis{min, max - min, feet / blockSize + 1, 1};
    const std::optional<int16_t> whole = forms::RoundToInteger(axis.real);
    if (!whole)
        throw Refusal{"Blocks of " + forms::GeneralForm(blockSize) +
                      " feet make more than 32767 blocks across the field; choose a wider header."};
    axis.count = std::max<int>(1, *whole);
    return axis;
}

}  // namespace

namespace {

void ScreenBlocks(const PhaseInput& in, double blockSize, YieldOutliersOutcome& result) {
    // Goes through the working file three times: for the extent of the field, for the flow sums of
    // each block, and to sort the records. The inner scopes end each reader before the next pass
    // opens its own.
    Record record;
    {
        RecordReader reader = WorkingFile(in);
        ProgressCounter counter(in.progress);
        if (!reader.Next(record))
            throw Refusal{std::string(kWorkingFile) + " holds no record, so the field has no extent to measure."};
        counter.Step();
        // The extent starts at the first record, wherever on the globe the field lies.
        result.minLongitude = result.maxLongitude = record.Number(F::Longitude);
        result.minLatitude = result.maxLatitude = record.Number(F::Latitude);
        while (reader.Next(record)) {
            counter.Step();
            const double longitude = record.Number(F::Longitude), latitude = record.Number(F::Latitude);
            result.maxLongitude = std::max(result.maxLongitude, longitude);
            result.minLongitude = std::min(result.minLongitude, longitude);
            result.maxLatitude = std::max(result.maxLatitude, latitude);
            result.minLatitude = std::min(result.minLatitude, latitude);
        }
        counter.Finish();
    }
    // A degree of longitude shrinks towards the poles, so both lengths are taken at the field's
    // middle latitude.
    const double mid = (result.maxLatitude + result.minLatitude) / 2;
    result.eastWestFeet = (result.maxLongitude - result.minLongitude) * modGeodesy::FeetPerDegreeLong(mid);
    result.northSouthFeet = modGeodesy::FeetPerDegreeLat(mid) * (result.maxLatitude - result.minLatitude);
    // Set before the size tests, so the caller can tell that the extents hold real figures even
    // when the phase fails after this point.
    result.measured = true;
    if (std::abs(result.eastWestFeet) > kFieldSizeLimit || std::abs(result.northSouthFeet) > kFieldSizeLimit) {
        result.tooLarge = true;
        throw Failure{kDistanceProblem};
    }
    if (!(blockSize > 0))
        throw Refusal{"The block size is " + forms::GeneralForm(blockSize) +
                      " feet; it must be above 0: choose a header width above 0."};
    const Axis columns = MakeAxis(result.minLongitude, result.maxLongitude, result.eastWestFeet, blockSize);
    const Axis rows = MakeAxis(result.minLatitude, result.maxLatitude, result.northSouthFeet, blockSize);
    BlockTable blocks(columns.count, rows.count);
    // Both later passes find the block through this one function, so a record is judged against
    // the same block it was added to.
    auto blockOf = [&](const Record& r) -> Block& {
        return blocks.At(columns.Index(r.Number(F::Longitude)), rows.Index(r.Number(F::Latitude)));
    };
    {
        RecordReader reader = WorkingFile(in);
        ProgressCounter counter(in.progress);
        while (reader.Next(record)) {
            counter.Step();
            Block& block = blockOf(record);
            const double flow = record.Number(F::Flow);
            block.sum += flow;
            block.sumSq += flow * flow;
            block.count += 1;
        }
        counter.Finish();
    }
    blocks.ForEach([](Block& block) {
        // Flows of 10, 12 and 14 give (440 - 36 * 36 / 3) / 2 = 4 and a deviation of 2, so the
        // accepted band is 8 to 16, ends included.
        if (block.count < 3) return;
        // Rounding can leave the variance of equal flows a hair below 0.
        const double variance = (block.sumSq - block.sum * block.sum / block.count) / (block.count - 1);
        block.deviation = std::sqrt(std::max(0.0, variance));
    });
    RecordReader reader = WorkingFile(in);
    OutputFile pass = NewWorkingFile(in);
    OutputFile high(in.scratch / kHighFlowFile);
    OutputFile low(in.scratch / kLowFlowFile);
    Screen(reader, in, [&](const Record& r) -> OutputFile* {
        const Block& block = blockOf(r);
        // Too few records to judge by: they are left out of all three files and all three counts.
        if (block.count < 3) return nullptr;
        // A deviation of 0 means equal flows, which the rounding of the mean must not push
        // out of the band.
        if (block.deviation == 0) return Counted(pass, result.good);
        const double mean = block.sum / block.count;
        const double flow = r.Number(F::Flow);
        if (flow > mean + 2 * block.deviation) return Counted(high, result.high);
        if (flow < mean - 2 * block.deviation) return Counted(low, result.low);
        return Counted(pass, result.good);
    });
    high.Commit();
    low.Commit();
    pass.Commit();
}

}  // namespace

YieldOutliersOutcome RemoveYieldOutliers(const PhaseInput& in, double blockSize) {
    return Guarded<YieldOutliersOutcome>([&](YieldOutliersOutcome& result) {
        try {
            ScreenBlocks(in, blockSize, result);
        } catch (const Refusal& refusal) {
            // Marks a refusal apart from other failures, then throws it again as a Failure, the
            // form Guarded turns into a message.
            result.refused = true;
            throw Failure{refusal.message};
        }
    });
}

namespace {
// Distance travelled per pound of grain (in/lb); none unless flow, distance and cycle time
// are all non-zero.
std::optional<double> FlowRateIndex(const Record& record) {
    const double flow = record.Number(F::Flow), distance = record.Number(F::Distance);
    const double cycle = record.Number(F::CycleTime);
    if (flow == 0 || distance == 0 || cycle == 0) return std::nullopt;
    // 60 inches in 1 second at 10 lb/s give 6 inches per pound. A low index means much grain over
    // little ground.
    return distance / (cycle * flow);
}
}  // namespace

MoistureOutcome RemoveMoistureOutliers(const PhaseInput& in, double moistureLow, double moistureHigh,
                                       double recordTotal, const std::function<void()>& screening) {
    return Guarded<MoistureOutcome>([&](MoistureOutcome& result) {
        double sum = 0, sumSq = 0;
        {
            RecordReader reader = WorkingFile(in);
            if (!(recordTotal >= 2))
                throw Failure{"Phase VI passed " + forms::GeneralForm(recordTotal) +
                              " record(s); the flow-rate index needs at least two."};
            ProgressCounter counter(in.progress);
            Record record;
            while (reader.Next(record)) {
                counter.Step();
                if (const std::optional<double> index = FlowRateIndex(record)) {
                    sum += *index;
                    sumSq += *index * *index;
                }
            }
            counter.Finish();
        }
        // The count handed in by the caller. Records without an index add nothing to the sums but
        // still count here.
        const double n = recordTotal;
        const double mean = sum / n;
        // Rounding can leave the variance of equal indexes a hair below 0.
        const double deviation = std::sqrt(std::max(0.0, (n * sumSq - sum * sum) / (n * (n - 1))));
        // Only the low side is bounded; a high index is no reason to reject a record. With a mean
        // of 6 and a deviation of 1 the bound is 3.
        const double lowerBound = mean - 3 * deviation;
        // Tells the caller that the measuring pass is over and the sorting pass begins; the
        // callback may be empty.
        if (screening) screening();
        OutputFile lowMoisture(in.scratch / kLowMoistureFile);
        OutputFile highMoisture(in.scratch / kHighMoistureFile);
        OutputFile pass = NewWorkingFile(in);
        OutputFile lowFlowRate(in.scratch / kLowFlowRateFile);
        RecordReader reader = WorkingFile(in);
        double current = 0;  // a record without an index is judged by the last one that had one
        Screen(reader, in, [&](const Record& record) {
            // Updated before the moisture tests, so a record rejected for moisture still passes
            // its index on to a following record that has none. Moisture is tested first, so a
            // record that fails on both counts lands in a moisture file only.
            if (const std::optional<double> index = FlowRateIndex(record)) current = *index;
            const double moisture = record.Number(F::Moisture);
            if (moisture < moistureLow) return Counted(lowMoisture, result.lowMoisture);
            if (moisture > moistureHigh) return Counted(highMoisture, result.highMoisture);
            if (current < lowerBound) return Counted(lowFlowRate, result.lowFlowRate);
            return Counted(pass, result.inRange);
        });
        lowMoisture.Commit();
        highMoisture.Commit();
        lowFlowRate.Commit();
        pass.Commit();
    });
}

CleanYieldOutcome MakeCleanYieldFile(const PhaseInput& in, std::string_view cropText, double headerWidth) {
    return Guarded<CleanYieldOutcome>([&](CleanYieldOutcome& result) {
        const std::optional<Crop> crop = CropFromText(cropText);
        if (!crop) throw Failure{UnknownCropMessage(cropText)};
        if (!(headerWidth > 0))
            throw Failure{"The header width is " + forms::GeneralForm(headerWidth) + " feet; it must be above 0."};
        const CropConstants& constants = ConstantsOf(*crop);
        RecordReader reader = WorkingFile(in);
        // Staged under the name the phases use for a new working file, then committed as the clean
        // file.
        OutputFile clean(in.scratch / kCleanYieldFile,
                         files::StagingName(files::Staging::NewWorkingFile, in.scratch / kWorkingFile));
        // The order of these columns must match the order in which the loop below appends them.
        clean.WriteLine(std::string("Longitude,Latitude,Flow,Distance,Swath,Moisture,Crop,Elevation,") +
                        constants.yieldHeader);
        ProgressCounter counter(in.progress);
        Record record;
        std::string line;
        const int elevation = F::ElevationField(in.layout);
        while (reader.Next(record)) {
            counter.Step();
            const double cycle = record.Number(F::CycleTime), distance = record.Number(F::Distance);
            // Zero is a failure here, not a reason to skip: one such record ends the phase before
            // the clean file is committed.
            if (cycle == 0 || distance == 0)
                throw Failure{RecordPlace(record) + " has a " + (cycle == 0 ? "cycle time" : "distance") +
                              " of 0, so it has no yield."};
            line.clear();
            for (int field : {F::Longitude, F::Latitude, F::Flow, F::Distance, F::Swath, F::Moisture}) {
                F::AppendNumberItem(line, record.Text(field), record, field);
                line += ',';
            }
            F::AppendTextItem(line, record.Text(F::CropName));
            line += ',';
            F::AppendNumberItem(line, record.Text(elevation), record, elevation);
            line += ',';
            F::AppendPrintForm(line, PointYield(constants, record.Number(F::Flow), record.Number(F::Moisture),
                                                distance, cycle, headerWidth));
            clean.WriteLine(line);
            ++result.records;
        }
        counter.Finish();
        clean.Commit();
        // Only a complete clean file takes the working file's place.
        std::error_code ec;
        // Comes after the commit, so a failed deletion is reported while the clean file stays
        // complete. A working file that is already gone raises no error.
        std::filesystem::remove(in.scratch / kWorkingFile, ec);
        if (ec)
            throw Failure{"The clean yield file is complete, but the working file " +
                          (in.scratch / kWorkingFile).string() + " cannot be deleted: " + ec.message() + "."};
    });
}

namespace {
// Cuts spaces only, not tabs. The result is a view into the caller's text, so that text must stay
// alive while it is used.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}
}  // namespace

std::string DerivedName(std::string_view outputName, std::string_view extension) {
    // Only the last extension is replaced: with ".dat", "field.a.csv" becomes "field.a.dat". A
    // name without one gains it.
    std::filesystem::path path{std::string(Trimmed(outputName))};
    path.replace_extension(std::string(extension));
    return path.string();
}

std::string CleanYieldOutputWorkbookName(std::string_view outputName) {
    const std::string_view name = Trimmed(outputName);
    // "FIELD.CSV" is as much a comma-separated name as "field.csv".
    return EqualsNoCase(std::filesystem::path(std::string(name)).extension().string(), ".csv")
               ? DerivedName(name, ".xlsx")
               : std::string(name);
}

// The output workbook may carry ".xlsx" itself, so the three-column one is told apart by its name.
std::string CleanYieldWorkbookName(std::string_view outputName) {
    std::filesystem::path path{std::string(Trimmed(outputName))};
    // The extension goes first, so "field.csv" becomes "field_3col.xlsx".
    path.replace_extension();
    return path.string() + "_3col.xlsx";
}

std::string ReportCopyName(std::string_view outputName) { return DerivedName(outputName, ".dat"); }

bool DerivedNamesClash(std::string_view outputName) {
    // An output named "field.dat" keeps its name as the workbook and is also the name of the
    // report copy, so one would overwrite the other.
    const std::string workbook = CleanYieldOutputWorkbookName(outputName);
    return CleanYieldWorkbookName(outputName) == workbook || ReportCopyName(outputName) == workbook;
}

std::string OutputFolderRefusal(std::string_view outputName) {
    const std::string output(Trimmed(outputName));
    const std::filesystem::path folder = std::filesystem::path(output).parent_path();
    std::error_code ec;
    // A bare file name has an empty folder part, which is no directory, so it is refused here too.
    // An empty return value means the folder will do.
    if (!std::filesystem::is_directory(folder, ec))
        return "The folder " + folder.string() + " of the output file " + output +
               " does not exist; choose an output file in a folder that does.";
    // The workbooks and the report are written under staging names beside the output and renamed.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "The folder " + folder.string() + " of the output file " + output +
               " cannot be written: " + files::DescribeWriteError(errno) + ". Choose an output file in another folder.";
    return {};
}

bool OutputOverwritesInput(std::string_view outputName, const std::filesystem::path& rawInput,
                           const std::filesystem::path& scratch) {
    const std::string output(Trimmed(outputName));
    // Tests each name the output can lead to, not just the one typed. Names that do not exist yet
    // cannot be equivalent to the input, and the error code keeps them from throwing.
    for (const std::filesystem::path written : {output, CleanYieldOutputWorkbookName(output),
                                                CleanYieldWorkbookName(output), ReportCopyName(output)}) {
        std::error_code ec;
        if (std::filesystem::equivalent(written, rawInput, ec) || IsRunRecordFile(written, scratch)) return true;
    }
    return false;
}

std::string DefaultOutputName(std::string_view inputName) {
    const std::filesystem::path path{std::string(Trimmed(inputName))};
    // The folder is dropped along with the extension: "/data/field.txt" gives "field.xlsx".
    return path.stem().string() + ".xlsx";
}

}  // namespace modCleanYieldData
