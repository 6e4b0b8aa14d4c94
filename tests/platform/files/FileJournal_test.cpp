#include "platform/files/FileJournal.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <xxhash.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaultInjection.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using files::FileJournal;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Two files written under staging names, to take the place of two older ones and of a third
// that the newer set lacks.
class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "a", "older a");
        WriteFile(dir / "b", "older b");
        WriteFile(dir / "c", "older c, which the newer set lacks");
        WriteFile(dir / "a~new", "newer a");
        WriteFile(dir / "b~new", "newer b, longer");
    }
    FileJournal Make() const {
        FileJournal journal(dir.path(), dir / "set.placing");
        journal.Rename("a~new", "a");
        journal.Remove("c");
        journal.Rename("b~new", "b");
        return journal;
    }
    void ExpectNewer() const {
        EXPECT_EQ(ReadFile(dir / "a"), "newer a");
        EXPECT_EQ(ReadFile(dir / "b"), "newer b, longer");
        EXPECT_FALSE(fs::exists(dir / "c"));
        EXPECT_FALSE(fs::exists(dir / "set.placing"));
        EXPECT_FALSE(fs::exists(dir / "a~new"));
    }
    void ExpectOlder() const {
        EXPECT_EQ(ReadFile(dir / "a"), "older a");
        EXPECT_EQ(ReadFile(dir / "b"), "older b");
        EXPECT_EQ(ReadFile(dir / "c"), "older c, which the newer set lacks");
    }
    testsupport::TempDir dir;
};

TEST_F(Journal, WrittenThenCarriedPutsEveryFileInPlaceAndGoes) {
    FileJournal journal = Make();
    std::vector<std::string> steps;
    auto hook = [&](const fs::path& file) {
        steps.push_back(file.filename().string());
        return 0;
    };
    ASSERT_TRUE(journal.Write(hook).ok);
    ASSERT_TRUE(fs::exists(dir / "set.placing"));
    const std::optional<FileJournal> read = FileJournal::Read(dir.path(), dir / "set.placing");
    ASSERT_TRUE(read.has_value()) << "what Write writes, Read reads";
    ASSERT_EQ(read->Entries().size(), 3u);
    EXPECT_EQ(read->Entries()[2].to, "b");
    EXPECT_EQ(read->Entries()[2].size, 15u);
    EXPECT_TRUE(journal.Carry(false, hook).ok);
    ExpectNewer();
    EXPECT_EQ(steps, (std::vector<std::string>{"set.placing~new", "set.placing", "a~new", "c", "b~new", "set.placing"}));
}

// Killed before each step of a write and completed from what is on disk: the older files whole
// when the journal had not taken its name, the newer whole once it had.
TEST_F(Journal, AProcessKilledAtAnyStepLeavesOneWholeSetOnceCompleted) {
    for (int killed = 1; killed <= 7; ++killed) {
        SCOPED_TRACE("killed before step " + std::to_string(killed));
        SetUp();
        fs::remove(dir / "set.placing");
        const testsupport::ChildOutcome outcome = testsupport::RunInChild({}, [&] {
            int step = 0;
            auto hook = [&](const fs::path&) {
                if (++step == killed) ::raise(SIGKILL);
                return 0;
            };
            FileJournal journal = Make();
            const bool ok = journal.Write(hook).ok && journal.Carry(false, hook).ok;
            ::raise(SIGKILL);
            return testsupport::StepOutcome{ok, ""};
        });
        EXPECT_FALSE(outcome.finished);
        if (const std::optional<FileJournal> found = FileJournal::Read(dir.path(), dir / "set.placing")) {
            EXPECT_GE(killed, 3) << "a journal is there only once renamed into place";
            EXPECT_TRUE(found->Carry(true).ok);
        }
        if (killed < 3) {
            ExpectOlder();
        } else {
            ExpectNewer();
        }
    }
}

// A journal Read takes for one Write made: anything else is no journal at all, and nothing
// is done from it.
TEST_F(Journal, ReadRefusesAnythingButAWholeJournal) {
    FileJournal journal = Make();
    ASSERT_TRUE(journal.Write().ok);
    const std::string whole = ReadFile(dir / "set.placing");
    const std::string lines = whole.substr(0, whole.rfind("end\t"));
    std::string longList = lines;
    while (longList.size() <= (size_t(1) << 20)) longList += "remove\tc\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"empty", [](const fs::path& at) { WriteFile(at, ""); }},
        {"random bytes", [](const fs::path& at) { WriteFile(at, std::string("\x8f\x01\xfe\n\t\x00zz", 8)); }},
        {"cut short before its end", [&](const fs::path& at) { WriteFile(at, lines); }},
        {"cut inside its last line", [&](const fs::path& at) { WriteFile(at, whole.substr(0, whole.size() - 3)); }},
        {"a line altered", [&](const fs::path& at) {
             std::string altered = whole;
             altered.replace(altered.find("\tc\n"), 3, "\td\n");
             WriteFile(at, altered);
         }},
        {"a line outside the folder", [&](const fs::path&) {
             FileJournal outside(dir.path(), dir / "set.placing");
             outside.Remove("../elsewhere");
             EXPECT_FALSE(outside.Write().ok);
             std::string text = whole;
             text.replace(text.find("\tc\n"), 3, "\t../c\n");
             WriteFile(dir / "set.placing", text);
         }},
        {"an absolute path", [&](const fs::path& at) {
             std::string text = whole;
             text.replace(text.find("\tc\n"), 3, "\t/etc/passwd\n");
             WriteFile(at, text);
         }},
        {"more than 1 MiB", [&](const fs::path& at) { WriteFile(at, longList); }},
        {"a link to a whole journal", [&](const fs::path& at) {
             WriteFile(dir / "elsewhere", whole);
             fs::create_symlink(dir / "elsewhere", at);
         }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "set.placing");
        c.make(dir / "set.placing");
        EXPECT_FALSE(FileJournal::Read(dir.path(), dir / "set.placing").has_value());
    }
}

// A file at a staging name that is not the one written (another file, a link to it, a second
// name of it) is never renamed over the older one: the journal changes nothing and stays.
TEST_F(Journal, CompletingRenamesOnlyTheFilesThatWereWritten) {
    struct Case {
        const char* name;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"other bytes of the same size", [&] { WriteFile(dir / "b~new", "newer B, longer"); }},
        {"a link to the file written", [&] {
             fs::rename(dir / "b~new", dir / "kept");
             fs::create_symlink(dir / "kept", dir / "b~new");
         }},
        {"a second name of it", [&] { fs::create_hard_link(dir / "b~new", dir / "another name"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::vector<fs::directory_entry>(fs::directory_iterator(dir.path()), {}))
            fs::remove_all(entry.path());
        SetUp();
        FileJournal journal = Make();
        ASSERT_TRUE(journal.Write().ok);
        c.replace();
        const files::JournalStep step = FileJournal::Read(dir.path(), dir / "set.placing")->Carry(true);
        EXPECT_FALSE(step.ok);
        EXPECT_TRUE(step.stranger);
        EXPECT_EQ(step.file, dir / "b~new");
        ExpectOlder();
        EXPECT_TRUE(fs::exists(dir / "set.placing"));
    }
}

// A file to rename that has gone counts as renamed before only where its new name holds the very
// file written; one removed by anyone else (a cleaner, a user tidying the folder) stops the
// journal before anything changes, so no set is made of two writings. The step says what is
// known: a file gone whose new name holds what it held before was never renamed, one whose new
// name was emptied or changed since may have been renamed or not, unless a later file was
// renamed, which the renames' order proves it had been.
TEST_F(Journal, AFileGoneFromItsStagingNameCountsAsRenamedOnlyWhereItArrived) {
    const std::string notRenamed = "is gone without having become ";
    struct Case {
        const char* name;
        std::function<void()> change;
        bool completes;
        const char* stranger;
        std::string reason;  // after the new name's path, or before it for notRenamed
        std::vector<const char*> placed = {};
    };
    const Case cases[] = {
        {"the first removed", [&] { fs::remove(dir / "a~new"); }, false, "a~new", notRenamed},
        {"the last removed", [&] { fs::remove(dir / "b~new"); }, false, "b~new", notRenamed},
        {"the first renamed before", [&] { fs::rename(dir / "a~new", dir / "a"); }, true, "", ""},
        {"the first renamed before, then rewritten at its new name with bytes of its size",
         [&] {
             fs::rename(dir / "a~new", dir / "a");
             WriteFile(dir / "a", "NEWER A");
         },
         false, "a~new", ", the name it was to take, holds another file"},
        {"the first renamed before, then removed at its new name",
         [&] {
             fs::rename(dir / "a~new", dir / "a");
             fs::remove(dir / "a");
         },
         false, "a~new", ", the name it was to take, is missing as well"},
        {"the first renamed before, the last removed",
         [&] {
             fs::rename(dir / "a~new", dir / "a");
             fs::remove(dir / "b~new");
         },
         false, "b~new", notRenamed, {"a"}},
        {"both renamed, then the first removed at its new name",
         [&] {
             fs::rename(dir / "a~new", dir / "a");
             fs::rename(dir / "b~new", dir / "b");
             fs::remove(dir / "a");
         },
         false, "a~new", ", which has been removed since", {"b", "a"}},
        {"both renamed, then the first changed at its new name",
         [&] {
             fs::rename(dir / "a~new", dir / "a");
             fs::rename(dir / "b~new", dir / "b");
             WriteFile(dir / "a", "NEWER A");
         },
         false, "a~new", ", which has been changed since", {"b", "a"}},
    };
    for (const bool verify : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (verify ? ", verified" : ", unverified"));
            for (const auto& entry : std::vector<fs::directory_entry>(fs::directory_iterator(dir.path()), {}))
                fs::remove_all(entry.path());
            SetUp();
            ASSERT_TRUE(Make().Write().ok);
            c.change();
            const std::map<std::string, std::string> before = testsupport::Snapshot(dir.path());
            const files::JournalStep step = FileJournal::Read(dir.path(), dir / "set.placing")->Carry(verify);
            if (c.completes) {
                EXPECT_TRUE(step.ok) << step.reason;
                ExpectNewer();
                continue;
            }
            EXPECT_FALSE(step.ok);
            EXPECT_TRUE(step.stranger);
            EXPECT_FALSE(step.changed);
            EXPECT_EQ(step.file, dir / c.stranger);
            const std::string to = step.to.string();
            EXPECT_EQ(step.reason, c.reason == notRenamed                   ? notRenamed + to
                                   : c.reason.starts_with(", which")       ? "had become " + to + c.reason
                                                                            : "is gone, and " + to + c.reason);
            std::vector<fs::path> placed;
            for (const char* name : c.placed) placed.push_back(dir / name);
            EXPECT_EQ(step.placed, placed) << "the new names the renames had changed";
            EXPECT_EQ(testsupport::Snapshot(dir.path()), before) << "nothing changed, the journal kept";
        }
    }
}

// Files removed at their staging names, one of them with its new name holding the same bytes
// already (a code page file both writings share): only files gone before the first still at its
// staging name can have been renamed, and only where the rename changed what their new names
// held, so only they tell that the journal had begun.
TEST_F(Journal, AFileAlikeAtItsNewNameTellsOfARenameOnlyWhereTheRenamesReachedIt) {
    struct Case {
        const char* name;
        bool firstRenamed;
    };
    const Case cases[] = {{"the first still at its staging name", false}, {"the first renamed before", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::vector<fs::directory_entry>(fs::directory_iterator(dir.path()), {}))
            fs::remove_all(entry.path());
        SetUp();
        WriteFile(dir / "cpg", "1252");
        WriteFile(dir / "cpg~new", "1252");
        FileJournal journal(dir.path(), dir / "set.placing");
        journal.Rename("a~new", "a");
        journal.Rename("cpg~new", "cpg");
        journal.Rename("b~new", "b");
        ASSERT_TRUE(journal.Write().ok);
        if (c.firstRenamed) fs::rename(dir / "a~new", dir / "a");
        fs::remove(dir / "cpg~new");
        fs::remove(dir / "b~new");
        const std::map<std::string, std::string> before = testsupport::Snapshot(dir.path());
        const files::JournalStep step = FileJournal::Read(dir.path(), dir / "set.placing")->Carry(true);
        EXPECT_TRUE(step.stranger);
        EXPECT_EQ(step.file, dir / "b~new");
        EXPECT_EQ(step.Begun(), c.firstRenamed) << "whether files already hold their new names";
        EXPECT_EQ(step.placed, c.firstRenamed ? std::vector<fs::path>{dir / "a"} : std::vector<fs::path>{})
            << "the new names changed by files gone in order, never one gone after a file still staged nor one "
               "holding the bytes it held";
        EXPECT_EQ(testsupport::Snapshot(dir.path()), before) << "nothing changed";
    }
}

// A journal an older build wrote, found by the updated program: its renames do not say what their
// new names held. It is read and completed all the same, and a file found at its new name counts
// as a change, as it did then.
TEST_F(Journal, AJournalOfTheOlderVersionIsStillCompleted) {
    ASSERT_TRUE(Make().Write().ok);
    std::string body = "files put in place together, version 2\n";
    size_t lines = 0;
    const std::string text = ReadFile(dir / "set.placing");
    for (size_t at = text.find('\n') + 1, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (line.starts_with("end\t")) break;
        if (line.starts_with("rename\t"))
            for (int field = 0; field < 2; ++field) line.erase(line.rfind('\t'));
        body += line + "\n";
        ++lines;
    }
    const XXH128_hash_t hash = XXH3_128bits(body.data(), body.size());
    char digest[33];
    std::snprintf(digest, sizeof digest, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    WriteFile(dir / "set.placing", body + "end\t" + std::to_string(lines) + "\t" + digest + "\n");

    fs::rename(dir / "a~new", dir / "a");
    fs::remove(dir / "b~new");
    const std::optional<FileJournal> older = FileJournal::Read(dir.path(), dir / "set.placing");
    ASSERT_TRUE(older.has_value());
    EXPECT_EQ(older->Entries()[0].before, files::JournalEntry::Before::Unknown);
    const files::JournalStep step = older->Carry(true);
    EXPECT_TRUE(step.stranger);
    EXPECT_EQ(step.placed, std::vector<fs::path>{dir / "a"}) << "a file at its new name is taken for a change";

    WriteFile(dir / "a~new", "newer a");
    WriteFile(dir / "a", "older a");
    WriteFile(dir / "b~new", "newer b, longer");
    EXPECT_TRUE(older->Carry(true).ok);
    ExpectNewer();
}

// A writer whose staged file goes between its journal and the renames abandons the write whole.
TEST_F(Journal, LandingAbandonsAWriteWhoseFileWentBeforeTheRenames) {
    FileJournal journal = Make();
    const files::JournalStep step = journal.Land([&](const fs::path& file) {
        if (file == dir / "set.placing") fs::remove(dir / "b~new");
        return 0;
    });
    EXPECT_FALSE(step.ok);
    EXPECT_FALSE(step.written);
    EXPECT_EQ(step.file, dir / "b~new");
    EXPECT_EQ(step.reason, testsupport::SystemErrorText(ENOENT));
    ExpectOlder();
    EXPECT_FALSE(fs::exists(dir / "set.placing"));
}

TEST_F(Journal, AFailedChangeKeepsTheJournalForTheNextTry) {
    FileJournal journal = Make();
    ASSERT_TRUE(journal.Write().ok);
    const files::JournalStep step =
        journal.Carry(false, [&](const fs::path& file) { return file.filename() == "b~new" ? EIO : 0; });
    EXPECT_FALSE(step.ok);
    EXPECT_FALSE(step.stranger);
    EXPECT_EQ(step.file, dir / "b~new");
    EXPECT_EQ(step.to, dir / "b");
    EXPECT_EQ(step.reason, testsupport::SystemErrorText(EIO));
    ASSERT_TRUE(fs::exists(dir / "set.placing"));
    EXPECT_TRUE(FileJournal::Read(dir.path(), dir / "set.placing")->Carry(true).ok);
    ExpectNewer();
}

TEST_F(Journal, ADamagedJournalIsKeptAsideUnderANameOfItsOwn) {
    WriteFile(dir / "set.placing.damaged", "kept from before");
    EXPECT_EQ(FileJournal::AsidePath(dir / "set.placing"), dir / "set.placing.damaged-2");
    EXPECT_EQ(FileJournal::AsidePath(dir / "other.placing"), dir / "other.placing.damaged");
}

// Putting a journal aside never replaces one kept before: with every name taken it fails, and the
// journal and the kept ones stay as they were.
TEST_F(Journal, PuttingAJournalAsideNeverReplacesOneKeptBefore) {
    WriteFile(dir / "set.placing", "the journal");
    WriteFile(dir / "set.placing.damaged", "kept first");
    int error = 0;
    EXPECT_EQ(FileJournal::PutAside(dir / "set.placing", error), dir / "set.placing.damaged-2");
    EXPECT_EQ(ReadFile(dir / "set.placing.damaged-2"), "the journal");
    EXPECT_EQ(ReadFile(dir / "set.placing.damaged"), "kept first");

    WriteFile(dir / "set.placing", "the last journal");
    for (int n = 3; n <= 999; ++n) WriteFile(dir / ("set.placing.damaged-" + std::to_string(n)), "kept");
    EXPECT_FALSE(FileJournal::PutAside(dir / "set.placing", error).has_value());
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(ReadFile(dir / "set.placing"), "the last journal");
    EXPECT_EQ(ReadFile(dir / "set.placing.damaged-999"), "kept");
}

// From now on in this process the system calls named fail with their error number without being
// made, as a system without them, or a sandbox that forbids them, answers.
bool RefuseCalls(const std::vector<std::pair<long, int>>& calls) {
    std::vector<sock_filter> filter = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const auto& [call, error] : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A system without the rename that refuses a taken name (an older kernel answers ENOSYS, a
// sandbox EPERM), and one whose file system has no second names either: a journal is put aside
// all the same, never over one kept before, and with every name taken it stays and says so.
// Such a system used to have the damaged journal refused and left where it was.
TEST_F(Journal, WithoutTheRefusingRenameAJournalIsStillPutAsideAndNeverOverOneKeptBefore) {
    struct Case {
        const char* name;
        std::vector<std::pair<long, int>> refused;
    };
    const Case cases[] = {
        {"no such call", {{SYS_renameat2, ENOSYS}}},
        {"a sandbox forbids it", {{SYS_renameat2, EPERM}}},
        {"a sandbox forbids it, on a file system without second names",
         {{SYS_renameat2, EPERM}, {SYS_link, EPERM}, {SYS_linkat, EPERM}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::vector<fs::directory_entry>(fs::directory_iterator(dir.path()), {}))
            fs::remove_all(entry.path());
        WriteFile(dir / "set.placing", "the journal");
        WriteFile(dir / "set.placing.damaged", "kept first");
        auto putAside = [&] {
            int error = 0;
            const std::optional<fs::path> aside = FileJournal::PutAside(dir / "set.placing", error);
            return testsupport::StepOutcome{aside.has_value(), aside ? aside->string() : std::to_string(error)};
        };
        const testsupport::ChildOutcome first =
            testsupport::RunInPreparedChild({}, [&] { return RefuseCalls(c.refused); }, putAside);
        ASSERT_TRUE(first.finished) << "the calls could not be refused here";
        EXPECT_TRUE(first.step.ok) << first.step.message;
        EXPECT_EQ(first.step.message, (dir / "set.placing.damaged-2").string());
        EXPECT_EQ(ReadFile(dir / "set.placing.damaged-2"), "the journal");
        EXPECT_EQ(ReadFile(dir / "set.placing.damaged"), "kept first");
        EXPECT_FALSE(fs::exists(dir / "set.placing"));

        WriteFile(dir / "set.placing", "the last journal");
        for (int n = 3; n <= 999; ++n) WriteFile(dir / ("set.placing.damaged-" + std::to_string(n)), "kept");
        const testsupport::ChildOutcome full =
            testsupport::RunInPreparedChild({}, [&] { return RefuseCalls(c.refused); }, putAside);
        ASSERT_TRUE(full.finished);
        EXPECT_FALSE(full.step.ok);
        EXPECT_EQ(full.step.message, std::to_string(EEXIST));
        EXPECT_EQ(ReadFile(dir / "set.placing"), "the last journal");
        EXPECT_EQ(ReadFile(dir / "set.placing.damaged-2"), "the journal");
    }
    EXPECT_EQ(FileJournal::NotPutAside("Shape/set.placing", EEXIST),
              "it could not be kept aside, as Shape/set.placing.damaged and every name up to "
              "Shape/set.placing.damaged-999 is taken by a list kept aside before");
}

// Every name a journal is kept aside under leads back to the journal, and no other name does,
// however alike it looks.
TEST_F(Journal, AKeptAsideNameLeadsBackToItsJournalAndNoOtherNameDoes) {
    for (int kept = 0; kept < 12; ++kept) {
        const fs::path aside = FileJournal::AsidePath(dir / "set.placing");
        EXPECT_EQ(FileJournal::KeptAsideJournal(aside.filename().string()), "set.placing") << aside;
        WriteFile(aside, "damaged");
    }
    for (const char* name : {"set.placing", "set.placingNOTES.txt", "set.placing.damagedX", "set.placing.damaged-",
                             "set.placing.damaged-2b", "set.placing.damaged-02", "set.placing.damaged-1",
                             "set.placing.damaged-0", "set.placing.damaged-1000", "set.placing.damaged.txt",
                             ".damaged"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileJournal::KeptAsideJournal(name), "");
    }
}

// A folder at the journal's staging name, or at its name, fails the writing with that name, so
// that the user knows what to remove; nothing is moved and no journal is left.
TEST_F(Journal, AFolderInTheJournalsWayIsNamed) {
    for (const fs::path& blocked : {FileJournal::StagingPath(dir / "set.placing"), dir / "set.placing"}) {
        SCOPED_TRACE(blocked);
        fs::create_directory(blocked);
        WriteFile(blocked / "inside", "the user's");
        const files::JournalStep step = Make().Land();
        EXPECT_FALSE(step.ok);
        EXPECT_FALSE(step.written);
        EXPECT_EQ(step.file, blocked);
        EXPECT_EQ(step.reason, testsupport::SystemErrorText(EISDIR));
        ExpectOlder();
        EXPECT_EQ(ReadFile(blocked / "inside"), "the user's");
        fs::remove_all(blocked);
    }
}

}  // namespace
