#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

// The About box, with a button that starts the system information program.
class frmAbout : public QWidget {
public:
    // Where the system keeps program paths: a value read by root, key and value name.
    // Empty by default, so no program is found.
    using KeyValueLookup = std::function<std::optional<std::string>(
        uint32_t keyRoot, const std::string& keyName, const std::string& valueName)>;
    // Starts a program on its own; false when it cannot be started.
    using ProgramStarter = std::function<bool(const std::string& path)>;

    static constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;

    // nullptr restores the defaults: an empty lookup and a detached process start.
    static void SetKeyValueLookup(KeyValueLookup lookup);
    static void SetProgramStarter(ProgramStarter starter);

    frmAbout();

    // Starts the system information program or says that it is unavailable.
    void StartSysInfo();
    // Reads one value; on failure keyVal is emptied and the result is false.
    bool GetKeyValue(uint32_t keyRoot, const std::string& keyName, const std::string& subKeyRef,
                     std::string& keyVal);

    QLabel* Picture1;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QLabel* Label2;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QPushButton* cmdSysInfo;
    QPushButton* cmdOKAbout;

private:
    void Form_Load();
};
