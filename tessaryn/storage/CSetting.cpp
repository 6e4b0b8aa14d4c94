/*
 * Reads and writes named settings as texts, either in an INI file or through QSettings, depending
 * on the save mode. The public operations first make sure the object is initialised, then the
 * typed ones convert to or from text around ReadText and WriteText, inside Guarded, which turns
 * any exception into a CSettingError of that operation. In INI mode a kept document, once loaded
 * or started, takes the place of the file for reads, writes and deletions until WriteDocument
 * saves it. In QSettings mode those operations pass the kept document by.
 */
#include "tessaryn/storage/CSetting.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/forms/Numbers.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace {

// Numbers of the errors the operations catch and wrap.
constexpr int32_t kOverflow = 6;
constexpr int32_t kInternalError = 51;
constexpr int32_t kFileAccessError = 75;

// Trims spaces only; tabs and line breaks stay. A text of nothing but spaces becomes empty.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Runs an operation's body; an error inside becomes the operation's own error, whose
// description holds the caught error's number and description.
template <typename Body>
auto Guarded(const char* operation, int32_t number, const char* prefix, Body body) -> decltype(body()) {
    // Operations that call one another wrap twice: a GetSettingDouble whose INI file cannot be
    // read gives "Error reading Setting (-2147220989, Error reading Setting (75, ...))".
    auto wrapped = [&](int32_t caught, const std::string& description) {
        return CSettingError(number, std::string("CSetting.") + operation,
                             prefix + std::string("(") + std::to_string(caught) + ", " + description + ")");
    };
    try {
        // CSettingError is itself a std::exception, so its handler must stand first; otherwise its
        // own number would be lost and 51 reported instead.
        return body();
    } catch (const CSettingError& e) {
        throw wrapped(e.number(), e.description());
    } catch (const std::exception& e) {
        throw wrapped(kInternalError, e.what());
    }
}

constexpr const char* kWriting = "Error writing Setting ";
constexpr const char* kReading = "Error reading Setting ";
constexpr const char* kSection = "Error reading Section ";
constexpr const char* kDeleting = "Error Deleting Key ";

// The user's settings of the application: in the user's configuration folder, one group per
// section.
std::unique_ptr<QSettings> Store(const std::string& appName) {
    // Each call opens a new QSettings, which lives only as long as the caller holds the pointer;
    // changes still pending are handed on for storage when it is destroyed.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(appName));
}

// QSettings takes the slash as the mark between group and key, which is what makes a section a
// group.
QString StoreKey(const std::string& section, const std::string& keyName) {
    return QString::fromStdString(section + "/" + keyName);
}

std::string DoubleText(double value) { return forms::GeneralForm(value); }

double DoubleOf(const std::string& text) { return forms::ParseNumber(text).value_or(0); }

}  // namespace

void CSetting::Init(const std::optional<std::filesystem::path>& iniPath, const std::optional<std::string>& appName,
                    int32_t mode) {
    appName_ = appName ? TrimBlanks(*appName) : modProgramFolder::ExecutableName();
    filePath_ = (iniPath ? *iniPath : modProgramFolder::ProgramFolder()) / (appName_ + ".ini");
    saveMode_ = mode;
    // A new Init drops the kept document, and with it any changes WriteDocument has not yet
    // written.
    kept_.reset();
}

void CSetting::EnsureInit() {
    // An empty application name is the mark of an uninitialised object. The Init here sets mode 1,
    // so a SaveMode call made before any initialisation is overwritten.
    if (appName_.empty()) Init(std::nullopt, std::nullopt, 1);
}

// Blanks go first and the cut at the first null character comes after, so blanks just before that
// null stay in the result.
std::string CSetting::StripNulls(const std::string& text) {
    const std::string trimmed = TrimBlanks(text);
    return trimmed.substr(0, trimmed.find('\0'));
}

// The result refers either to the kept document or to the caller's scratch, so scratch must
// outlive every use of it. With no kept document, each call loads the file again.
const profile::IniDocument& CSetting::Document(profile::IniDocument& scratch) {
    if (kept_) return *kept_;
    const profile::Outcome loaded = scratch.Load(filePath_);
    if (!loaded.ok) throw CSettingError(kFileAccessError, {}, loaded.message);
    return scratch;
}

std::string CSetting::ReadText(const std::string& section, const std::string& keyName,
                               const std::string& defaultValue) {
    if (IniMode()) {
        profile::IniDocument scratch;
        return StripNulls(Document(scratch).GetString(section, keyName, defaultValue, profile::kValueLimit));
    }
    return Store(appName_)->value(StoreKey(section, keyName), QString::fromStdString(defaultValue)).toString().toStdString();
}

void CSetting::WriteText(const std::string& section, const std::string& keyName, const std::string& text) {
    if (!IniMode()) {
        Store(appName_)->setValue(StoreKey(section, keyName), QString::fromStdString(text));
        return;
    }
    // With a kept document the change stays in memory; the file sees it only at WriteDocument.
    if (kept_) {
        kept_->SetString(section, keyName, text);
        return;
    }
    // A write that fails goes unreported (callers never look); a file that cannot be read is not
    // written over, which would lose the rest of it.
    profile::IniDocument document;
    // The order of the conditions is the protection: Save runs only after a good load and an
    // accepted change.
    if (document.Load(filePath_).ok && document.SetString(section, keyName, text)) document.Save(filePath_);
}

std::string CSetting::GetSettingStr(const std::string& section, const std::string& keyName,
                                    const std::string& defaultValue) {
    EnsureInit();
    return Guarded("GetSettingStr", kErrorReadingSetting, kReading,
                   [&] { return ReadText(section, keyName, defaultValue); });
}

int32_t CSetting::GetSettingInt(const std::string& section, const std::string& keyName, int32_t defaultValue) {
    EnsureInit();
    return Guarded("GetSettingInt", kErrorReadingSetting, kReading, [&]() -> int32_t {
        if (IniMode()) {
            profile::IniDocument scratch;
            return Document(scratch).GetInt(section, keyName, defaultValue);
        }
        // Here the whole text is parsed and rounded, unlike the INI branch, which takes the
        // leading integer: "7.9" gives 8 here and 7 there. A text that is no number gives 0, not
        // the default, which serves only for a missing key.
        const std::optional<double> number = forms::ParseNumber(ReadText(section, keyName, std::to_string(defaultValue)));
        if (!number) return 0;
        const std::optional<int32_t> whole = forms::RoundToLong(*number);
        // A number beyond 32 bits, such as 3000000000, is raised as error 6, which Guarded then
        // wraps as a reading error.
        if (!whole) throw CSettingError(kOverflow, {}, "Overflow");
        return *whole;
    });
}

double CSetting::GetSettingDouble(const std::string& section, const std::string& keyName, double defaultValue) {
    EnsureInit();
    return Guarded("GetSettingDouble", kErrorReadingSetting, kReading, [&] {
        const std::string text = IniMode() ? GetSettingStr(section, keyName, DoubleText(defaultValue))
                                           : ReadText(section, keyName, DoubleText(defaultValue));
        return DoubleOf(text);
    });
}

bool CSetting::GetSettingBoolean(const std::string& section, const std::string& keyName, bool defaultValue) {
    EnsureInit();
    return Guarded("GetSettingBoolean", kErrorReadingSetting, kReading, [&] {
        const std::string fallback = defaultValue ? "1" : "0";
        const std::string text =
            IniMode() ? GetSettingStr(section, keyName, fallback) : ReadText(section, keyName, fallback);
        return text == "1";
    });
}

std::optional<CSetting::Rows> CSetting::GetSettingAll(const std::string& section) {
    EnsureInit();
    return Guarded("GetSettingAll", kErrorReadingSection, kSection, [&]() -> std::optional<Rows> {
        Rows rows;
        if (IniMode()) {
            profile::IniDocument scratch;
            // The document loaded here supplies only the key names. Each value goes through
            // GetSettingStr, which trims it and, without a kept document, reads the file again:
            // ten keys mean eleven loads.
            for (const std::string& key : Document(scratch).KeyNames(section))
                rows.emplace_back(key, GetSettingStr(section, key, ""));
        } else {
            const std::unique_ptr<QSettings> store = Store(appName_);
            store->beginGroup(QString::fromStdString(section));
            // childKeys lists only the keys directly in the group; those of nested groups are left
            // out.
            for (const QString& key : store->childKeys())
                rows.emplace_back(key.toStdString(), store->value(key).toString().toStdString());
        }
        if (rows.empty()) return std::nullopt;
        return rows;
    });
}

std::optional<std::vector<std::string>> CSetting::GetSectionNames() {
    EnsureInit();
    return Guarded("GetSectionNames", kErrorReadingSection, kSection, [&]() -> std::optional<std::vector<std::string>> {
        std::vector<std::string> names;
        if (IniMode()) {
            profile::IniDocument scratch;
            names = Document(scratch).SectionNames();
        } else {
            // Only top-level groups count as sections; a key stored outside any group does not
            // show up here.
            for (const QString& group : Store(appName_)->childGroups()) names.push_back(group.toStdString());
        }
        if (names.empty()) return std::nullopt;
        return names;
    });
}

void CSetting::SaveSettingStr(const std::string& section, const std::string& keyName, const std::string& setting) {
    EnsureInit();
    Guarded("SaveSettingStr", kErrorWritingSetting, kWriting, [&] { WriteText(section, keyName, setting); });
}

void CSetting::SaveSettingInt(const std::string& section, const std::string& keyName, int32_t setting) {
    EnsureInit();
    Guarded("SaveSettingInt", kErrorWritingSetting, kWriting,
            [&] { WriteText(section, keyName, std::to_string(setting)); });
}

void CSetting::SaveSettingDouble(const std::string& section, const std::string& keyName, double setting) {
    EnsureInit();
    Guarded("SaveSettingDouble", kErrorWritingSetting, kWriting,
            [&] { WriteText(section, keyName, DoubleText(setting)); });
}

void CSetting::SaveSettingBoolean(const std::string& section, const std::string& keyName, bool setting) {
    EnsureInit();
    Guarded("SaveSettingBoolean", kErrorWritingSetting, kWriting,
            [&] { WriteText(section, keyName, setting ? "1" : "0"); });
}

// Unlike the Save operations, a deletion that fails on the INI file is reported. With a kept
// document the key is removed in memory only, and a failure to write shows up later, in
// WriteDocument's outcome.
void CSetting::DeleteKey(const std::string& section, const std::string& keyName) {
    EnsureInit();
    Guarded("DeleteKey", kErrorDeletingKey, kDeleting, [&] {
        if (!IniMode()) {
            const std::unique_ptr<QSettings> store = Store(appName_);
            store->remove(QString::fromStdString(keyName.empty() ? section : section + "/" + keyName));
            return;
        }
        if (kept_) {
            kept_->DeleteKey(section, keyName);
            return;
        }
        profile::IniDocument document;
        // The file is saved only when DeleteKey returns true; otherwise it is left untouched and
        // no error is raised.
        const bool refused = !document.Load(filePath_).ok ||
                             (document.DeleteKey(section, keyName) && !document.Save(filePath_).ok);
        // Thrown inside the guarded body, so the caller sees this text within a second "Error
        // Deleting Key (...)" that carries the number.
        if (refused) throw CSettingError(kErrorDeletingKey, {}, std::string(kDeleting) + "(check if file is protected)");
    });
}

// The reference is to the member itself, so a later Init changes the path it shows.
const std::filesystem::path& CSetting::FilePath() {
    EnsureInit();
    return filePath_;
}

profile::Outcome CSetting::LoadDocument() {
    EnsureInit();
    // A fresh document replaces any earlier one before the load, so unsaved changes are gone even
    // if the load fails. Callers must look at the outcome before WriteDocument, which would put
    // the kept document in place of the file.
    kept_.emplace();
    return kept_->Load(filePath_);
}

void CSetting::StartDocument() {
    EnsureInit();
    kept_.emplace();
}

// The document stays kept after the save, so later operations go on using it and do not see
// changes made to the file by others. The save mode is not consulted: a kept document goes to the
// INI file in either mode.
profile::Outcome CSetting::WriteDocument() {
    EnsureInit();
    if (!kept_) return {};
    return kept_->Save(filePath_);
}

std::string CSetting::DocumentText() {
    EnsureInit();
    return kept_ ? kept_->Text() : std::string();
}
