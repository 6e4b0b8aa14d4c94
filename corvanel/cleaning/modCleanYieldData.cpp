#include "corvanel/cleaning/modCleanYieldData.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/forms/Numbers.h"

namespace modCleanYieldData {

using ScratchRecordFile::Failure;
using ScratchRecordFile::OutputFile;
using ScratchRecordFile::Record;
using ScratchRecordFile::RecordReader;
namespace F = ScratchRecordFile;

namespace {

constexpr std::array<CropConstants, 3> kCrops{{
    {"Corn", 0.155, 0.845, 56, 40, "40", "The minimum yield of corn is very high. Recommended 40 bu/acre.", 47.32,
     "Yield_Bu/Ac15.5"},
    {"Soybeans", 0.13, 0.87, 60, 10, "10", "The minimum yield of soybean is very high. Recommended 10 bu/acre.",
     52.2, "Yield_Bu/Ac13"},
    {"Wheat", 0.135, 0.865, 60, 10, "10", "The minimum yield of Wheat is very high. Recommended 10 bu/acre.", 51.6,
     "Yield_Bu/Ac13"},
}};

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
    const Progress& progress_;
    long long count_ = 0;
};

std::string Lower(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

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

void RequireScratch(const std::filesystem::path& scratch) {
    if (scratch.empty()) throw Failure{"The scratch folder cannot be created."};
}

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
        kSlowFile, kZeroToOneMphFile, kLowYieldFile, "combHighDataPhase5.csv", "combLowDataPhase5.csv",
        "combLowMoistureData.csv", "combHighMoistureData.csv", "combLowFlowRate.csv", "combCleanYieldData.csv"};
    if (scratch.empty()) return false;
    std::error_code ec;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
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

double HeaderWidthFromText(std::string_view text, double typedWidth) {
    if (text == "15 feet head") return 15;
    if (text == "20 feet head") return 20;
    if (text == "30 feet head") return 30;
    return typedWidth;
}

CountOutcome CountRawDataRows(const std::filesystem::path& input, Layout layout, const Progress& progress) {
    return Guarded<CountOutcome>([&](CountOutcome& result) {
        RecordReader reader(input, layout);
        ProgressCounter counter(progress);
        Record record;
        std::vector<std::string> last(F::FieldCount(layout));
        while (reader.Next(record)) {
            counter.Step();
            record.CheckNumbers(layout);
            for (int field = 1; field <= record.size(); ++field) last[field - 1].assign(record.Text(field));
            ++result.records;
        }
        counter.Finish();
        result.lastRecord = std::move(last);
    });
}

namespace {

// Splits a tab-separated line into the first 16 fields; a double quote encloses a field's text.
void SplitTabLine(std::string_view line, std::array<std::string, 16>& fields) {
    size_t i = 0;
    bool more = true;
    for (std::string& field : fields) {
        field.clear();
        if (!more) continue;
        if (i < line.size() && line[i] == '"') {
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

ConversionOutcome ConvertJohnDeereFile(const std::filesystem::path& input, const std::filesystem::path& scratch) {
    return Guarded<ConversionOutcome>([&](ConversionOutcome& result) {
        RequireScratch(scratch);
        if (IsRunRecordFile(input, scratch)) throw Failure{RunRecordFileMessage(input)};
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
            output.WriteLine(text);
            if (result.records++ == 0) result.cropName = fields[F::CropName - 1];
        }
        output.Commit();
    });
}

double PointYield(const CropConstants& crop, double flow, double moisture, double distance, double cycleTime,
                  double headerWidth) {
    const double dry = flow - moisture * 0.01 * flow;
    const double atBase = dry * crop.baseMoisture / crop.oneMinusBase + dry;
    return (1 / ((distance / 12) / cycleTime)) * atBase * (1 / headerWidth) * 43560 * (1 / crop.poundsPerBushel);
}

std::string FigureText(double value) { return forms::GeneralForm(forms::RoundHalfEven(value, 2)); }

MinimumYieldOutcome CalculateMinimumYield(const MinimumYieldInput& in) {
    return Guarded<MinimumYieldOutcome>([&](MinimumYieldOutcome& result) {
        const std::optional<Crop> crop = CropFromText(in.cropText);
        if (!crop) throw Failure{UnknownCropMessage(in.cropText)};
        if (!(in.headerWidth > 0))
            throw Failure{"The header width is 0 feet: choose a header width, or type one through \"Others\"."};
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
        if (Lower(in.cropText) != Lower(in.fileCropText))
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
        result.minimumYield = std::max(0.0, result.average - 3 * result.stdDev);
        yieldFile.Commit();
        rawFile.Commit();
    });
}

namespace {

// Hands every record of the reader to `decide`, which names the file it goes to (none: the
// record is dropped), and writes it there as it was read.
template <class Decide>
void Screen(RecordReader& reader, const PhaseInput& in, Decide decide) {
    ProgressCounter counter(in.progress);
    Record record;
    while (reader.Next(record)) {
        counter.Step();
        if (OutputFile* out = decide(record)) out->WriteRecord(record, in.layout);
    }
    counter.Finish();
}

OutputFile* Counted(OutputFile& file, long long& count) {
    ++count;
    return &file;
}

RecordReader WorkingFile(const PhaseInput& in) {
    RequireScratch(in.scratch);
    return RecordReader(in.scratch / kWorkingFile, in.layout);
}

// The records that pass a phase, given the working file's name once the phase is through.
OutputFile NewWorkingFile(const PhaseInput& in) {
    return OutputFile(in.scratch / kWorkingFile, in.scratch / kNewWorkingFile);
}

}  // namespace

HeadUpOutcome RemoveHeadUpRecords(const PhaseInput& in) {
    return Guarded<HeadUpOutcome>([&](HeadUpOutcome& result) {
        RequireScratch(in.scratch);
        RecordReader reader(in.scratch / kYieldFile, in.layout);
        OutputFile down(in.scratch / kWorkingFile);
        OutputFile up(in.scratch / kHeadUpFile);
        Screen(reader, in, [&](const Record& record) {
            return record.Number(F::HeadStatus) != 0 ? Counted(down, result.headDown) : Counted(up, result.headUp);
        });
        up.Commit();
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
        if (!reader.Next(first))
            throw Failure{std::string(kWorkingFile) + " holds no record, so there is no first speed to compare with."};
        double previous = Speed(first);
        Screen(reader, in, [&](const Record& record) {
            const double speed = Speed(record);
            const double upper = previous + previous * tolerance;
            const double lower = previous - previous * tolerance;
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
            if (moisture == 100)
                throw Failure{RecordPlace(record) + " has a moisture of 100 %, which leaves no dry matter."};
            const double testWeight = moisture * t / 100 / (1 - moisture / 100) + t;
            const double distance = record.Number(F::Distance);
            const double swath = record.Number(F::Swath);
            if (testWeight == 0 || distance == 0 || swath == 0) {
                ++result.skipped;
                return nullptr;
            }
            const double y = record.Number(F::Flow) / testWeight * (1 / distance) * (1 / swath) * 144 * 43560;
            return minimumYield > y ? Counted(low, result.low) : Counted(pass, result.inRange);
        });
        low.Commit();
        pass.Commit();
    });
}

namespace {
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}
}  // namespace

std::string DerivedName(std::string_view outputName, std::string_view extension) {
    std::filesystem::path path{std::string(Trimmed(outputName))};
    path.replace_extension(std::string(extension));
    return path.string();
}

std::string CleanYieldWorkbookName(std::string_view outputName) { return DerivedName(outputName, ".xlsx"); }

std::string ReportCopyName(std::string_view outputName) { return DerivedName(outputName, ".dat"); }

bool DerivedNamesClash(std::string_view outputName) {
    const std::string_view output = Trimmed(outputName);
    return CleanYieldWorkbookName(output) == output || ReportCopyName(output) == output;
}

bool OutputOverwritesInput(std::string_view outputName, const std::filesystem::path& rawInput,
                           const std::filesystem::path& scratch) {
    const std::string output(Trimmed(outputName));
    for (const std::filesystem::path written : {output, CleanYieldWorkbookName(output), ReportCopyName(output)}) {
        std::error_code ec;
        if (std::filesystem::equivalent(written, rawInput, ec) || IsRunRecordFile(written, scratch)) return true;
    }
    return false;
}

std::string DefaultOutputName(std::string_view inputName) {
    const std::filesystem::path path{std::string(Trimmed(inputName))};
    return path.stem().string() + ".csv";
}

}  // namespace modCleanYieldData
