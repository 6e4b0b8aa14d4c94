#pragma once
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile/IniDocument.h"

// The error a CSetting operation raises: its number, the operation ("CSetting.GetSettingStr")
// and a description that holds the number and description of the error it caught, as in
// "Error reading Setting (75, Could not read /home/me/tessaryn.ini: Permission denied.)".
class CSettingError : public std::exception {
public:
    CSettingError(int32_t number, std::string source, std::string description)
        : number_(number), source_(std::move(source)), description_(std::move(description)) {}
    int32_t number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    int32_t number_;
    std::string source_;
    std::string description_;
};

// A settings store with one interface over two back ends: an INI file (SaveMode nonzero) or the
// user's application settings (SaveMode 0, through QSettings). Values are kept as texts:
// integers in decimal, doubles in the general form with a decimal point, booleans "1" and "0";
// a boolean reads true only from "1", and a double that is not a number reads as 0.
//
// Each operation but Init and SaveMode first initialises an object that has no application
// name yet, as Init(nothing, nothing, 1) does: the INI file named after the executable in the
// program folder. Their failures come as CSettingError. A write the file refuses goes
// unreported, as does a text the INI file cannot hold (a line break, "]" in a section name,
// "=" in a key name).
//
// By itself every operation reads the INI file anew and every write rewrites it at once. For a
// whole workspace, LoadDocument (or StartDocument) keeps one document that the later reads and
// writes use, and WriteDocument then writes it once.
class CSetting {
public:
    static constexpr int32_t kErrorWritingSetting = static_cast<int32_t>(0x80040202u);
    static constexpr int32_t kErrorReadingSetting = static_cast<int32_t>(0x80040203u);
    static constexpr int32_t kErrorReadingSection = static_cast<int32_t>(0x80040204u);
    static constexpr int32_t kErrorDeletingKey = static_cast<int32_t>(0x80040205u);

    // Key names and values of a section, in order.
    using Rows = std::vector<std::pair<std::string, std::string>>;

    // The application name is appName with blanks trimmed, or the executable's name when it is
    // missing; the file is iniPath (the program folder when missing), then the application name
    // and ".ini". An application name that trims to nothing leaves the object uninitialised.
    void Init(const std::optional<std::filesystem::path>& iniPath, const std::optional<std::string>& appName,
              int32_t mode);

    // Values of at most 255 characters, blanks trimmed, from the INI file; the default when the
    // file, the section or the key is missing.
    std::string GetSettingStr(const std::string& section, const std::string& keyName, const std::string& defaultValue);
    // In the INI file the value's leading integer (0 when it has none).
    int32_t GetSettingInt(const std::string& section, const std::string& keyName, int32_t defaultValue);
    double GetSettingDouble(const std::string& section, const std::string& keyName, double defaultValue);
    bool GetSettingBoolean(const std::string& section, const std::string& keyName, bool defaultValue);
    // Nothing for a missing or empty section.
    std::optional<Rows> GetSettingAll(const std::string& section);
    // Nothing when there is no section.
    std::optional<std::vector<std::string>> GetSectionNames();

    void SaveSettingStr(const std::string& section, const std::string& keyName, const std::string& setting);
    void SaveSettingInt(const std::string& section, const std::string& keyName, int32_t setting);
    void SaveSettingDouble(const std::string& section, const std::string& keyName, double setting);
    void SaveSettingBoolean(const std::string& section, const std::string& keyName, bool setting);
    // In the INI file removes the key; a file that cannot be read or written is an error. In
    // the user's settings an empty key name removes the whole section.
    void DeleteKey(const std::string& section, const std::string& keyName);

    int32_t SaveMode() const { return saveMode_; }
    void SaveMode(int32_t mode) { saveMode_ = mode; }

    // The INI file's path.
    const std::filesystem::path& FilePath();
    // Reads the INI file once and keeps it: later operations read and change the kept document
    // and leave the file alone until WriteDocument. Fails for a file that cannot be read (a
    // missing one is empty), keeping an empty document.
    profile::Outcome LoadDocument();
    // Keeps an empty document in place of the file's, which stays as it is until WriteDocument.
    void StartDocument();
    // Writes the kept document once to a temporary file renamed over the INI file, so that a
    // failure leaves the old file whole. Without a kept document writes nothing.
    profile::Outcome WriteDocument();
    // The text WriteDocument would write; empty without a kept document.
    std::string DocumentText();
    // The kept document; null without one.
    const profile::IniDocument* KeptDocument() const { return kept_ ? &*kept_ : nullptr; }

private:
    void EnsureInit();
    bool IniMode() const { return saveMode_ != 0; }
    // The kept document, or the file read now into scratch.
    const profile::IniDocument& Document(profile::IniDocument& scratch);
    std::string ReadText(const std::string& section, const std::string& keyName, const std::string& defaultValue);
    void WriteText(const std::string& section, const std::string& keyName, const std::string& text);
    static std::string StripNulls(const std::string& text);

    int32_t saveMode_ = 0;
    std::filesystem::path filePath_;
    std::string appName_;
    std::optional<profile::IniDocument> kept_;
};
