/*
 * Drives the About box through two replaceable hooks, one that looks up registry-style values and
 * one that starts a program. The fixture answers lookups from a map and records each start, so a
 * test fills the map, presses the button, then compares what was started with the message that was
 * shown. Both hooks are static and their lambdas capture the fixture, so teardown has to reset
 * them before the fixture is destroyed.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <map>

#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "corvanel/shell/frmAbout.h"

namespace {

const std::string kPathKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const std::string kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        frmAbout::SetKeyValueLookup([this](uint32_t root, const std::string& key, const std::string& value)
                                        -> std::optional<std::string> {
            // The map joins key and value name with a bar, so kPathKey with PATH is found under
            // kPathKey + "|PATH"; tests must spell their entries the same way.
            const auto found = values.find(key + "|" + value);
            // A lookup under another root reads as not found even when the map holds the key.
            if (root != frmAbout::HKEY_LOCAL_MACHINE || found == values.end()) return std::nullopt;
            return found->second;
        });
        frmAbout::SetProgramStarter([this](const std::string& path) {
            // The path is recorded before the result is given, so a start that fails still appears
            // in the list.
            started.push_back(path);
            return startSucceeds;
        });
    }
    void TearDown() override {
        frmAbout::SetKeyValueLookup(nullptr);
        frmAbout::SetProgramStarter(nullptr);
        shelltest::CloseAllWindows();
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> started;
    bool startSucceeds = true;
};

}  // namespace

TEST_F(AboutBox, LoadShowsTitleAndVersion) {
    frmAbout& about = forms::Form<frmAbout>();
    EXPECT_EQ(about.windowTitle(), "About Corvanel 1.1");
    EXPECT_EQ(about.findChild<QLabel*>("lblTitle")->text(), "CORVANEL");
    EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text(), "Version 1.1.0");
    EXPECT_EQ(about.findChild<QLabel*>("Label10")->text().left(4), "8.  ");
}

TEST_F(AboutBox, SystemInfoStartsTheProgramTheLookupNamesOrSaysItIsUnavailable) {
    // Both folders exist and only one holds the file, so the two folder cases differ in nothing
    // but the program's presence. An empty file is enough, as it is never really run.
    testsupport::TempDir withProgram, withoutProgram;
    testsupport::WriteFile(withProgram / "MSINFO32.EXE", "");
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        bool startSucceeds;
        std::vector<std::string> started;
        // True exactly where no program was successfully started: nothing found, or found but
        // failing to start.
        bool message;
    };
    const Case cases[] = {
        {"empty lookup", {}, true, {}, true},
        {"path named", {{kPathKey + "|PATH", "/opt/sysinfo/msinfo"}}, true, {"/opt/sysinfo/msinfo"}, false},
        {"path named but it does not start", {{kPathKey + "|PATH", "/opt/sysinfo/msinfo"}}, false,
         {"/opt/sysinfo/msinfo"}, true},
        {"folder without the program", {{kFolderKey + "|MSINFO", withoutProgram.path().string()}}, true, {}, true},
        {"folder with the program", {{kFolderKey + "|MSINFO", withProgram.path().string()}}, true,
         {(withProgram / "MSINFO32.EXE").string()}, false},
        {"path wins over folder",
         {{kPathKey + "|PATH", "/opt/a"}, {kFolderKey + "|MSINFO", withProgram.path().string()}}, true,
         {"/opt/a"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        values = c.values;
        startSucceeds = c.startSucceeds;
        // One fixture serves all the cases, so the starts of the case before must be dropped.
        started.clear();
        // A fresh recorder for each case lets the count of exactly one message hold.
        testsupport::MessageRecorder recorder;
        forms::Form<frmAbout>().findChild<QPushButton*>("cmdSysInfo")->click();
        EXPECT_EQ(started, c.started);
        if (c.message) {
            ASSERT_EQ(recorder.calls().size(), 1u);
            EXPECT_EQ(recorder.last(), "System Information Is Unavailable At This Time");
            EXPECT_EQ(recorder.calls()[0].title, "Corvanel");
            EXPECT_EQ(recorder.calls()[0].buttons, forms::Buttons::OK);
        } else {
            EXPECT_TRUE(recorder.calls().empty());
        }
    }
}

TEST_F(AboutBox, SystemInfoTwiceStartsTheProgramTwice) {
    values[kPathKey + "|PATH"] = "/opt/sysinfo/msinfo";
    QPushButton* button = forms::Form<frmAbout>().cmdSysInfo;
    button->click();
    button->click();
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(AboutBox, GetKeyValueEmptiesTheValueWhenNothingIsFound) {
    // The non-empty start value tells a result that was emptied from one that was left untouched.
    std::string value = "left over";
    EXPECT_FALSE(forms::Form<frmAbout>().GetKeyValue(frmAbout::HKEY_LOCAL_MACHINE, kPathKey, "PATH", value));
    EXPECT_EQ(value, "");
    values[kPathKey + "|PATH"] = "/opt/x";
    EXPECT_TRUE(forms::Form<frmAbout>().GetKeyValue(frmAbout::HKEY_LOCAL_MACHINE, kPathKey, "PATH", value));
    EXPECT_EQ(value, "/opt/x");
}

TEST_F(AboutBox, DefaultLookupFindsNoProgram) {
    // Passing nullptr puts the default lookup back; the fixture's starter stays, so a start would
    // still be recorded.
    frmAbout::SetKeyValueLookup(nullptr);
    testsupport::MessageRecorder recorder;
    forms::Form<frmAbout>().StartSysInfo();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(recorder.last(), "System Information Is Unavailable At This Time");
}

TEST_F(AboutBox, OKClosesTheAboutBoxAndTheMainWindowStays) {
    shelltest::FakeClock clock;
    clock.Install();
    frmMain* main = modStartup::Start();
    main->mnuVantrel->trigger();
    forms::Form<frmAbout>().findChild<QPushButton*>("cmdOKAbout")->click();
    // A deferred deletion waits in the event queue, so it is delivered before asking whether the
    // form is still loaded.
    shelltest::DeliverDeferredDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmAbout>());
    ASSERT_EQ(modStartup::MainWindow(), main);
    EXPECT_TRUE(main->isVisible());
}
