#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile/IniDocument.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace fuzz {

// Reads the workspace file of the program folder (TESSARYN_HOME) as the program starts: through
// the profile reader, then ReadINI on the state `start` (the lists the program has read from its
// databases by then), the window choosing a model as the scenario window does. When that
// succeeds, writes it back (keeping the old file as ".bak"), reads what was written and writes
// it again. Returns what went wrong with that round trip: "" when what was written reads back
// whole and the two writes are byte-identical, or the first read failed.
inline std::string RunWorkspaceFile(const modWorkspace::WorkspaceState& start) {
    const auto file = modINI::WorkspaceIniFile();
    profile::IniDocument document;
    if (!document.Load(file).ok) return {};
    // A few bytes can ask for 32,767 fields (each read, written and read again): fuzzing keeps to
    // workspaces of up to a few thousand records so that it stays fast; the limit on what
    // ReadINI accepts is tested on its own.
    int64_t records = 0;
    for (const std::string& section : document.SectionNames())
        for (const std::string& key : document.KeyNames(section)) {
            const int32_t value = document.GetInt(section, key, 0);
            std::string folded = key;
            for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (folded.ends_with("count")) records += std::max(value, 0);
        }
    (void)document.Text();
    if (records > 1000) return {};
    modWorkspace::WorkspaceState state;
    int16_t shownModel = start.SelectedModel;
    const modINI::ReadINIWindow window{[&](int16_t model) {
                                           if (model == shownModel) return;
                                           shownModel = model;
                                           ShowOutcome(modDatabase::SelectModel(state, model));
                                       },
                                       [](int) {}, [] {}};
    auto readFresh = [&] {
        state = start;
        shownModel = start.SelectedModel;
        modINI::ClearData(state);
        return modINI::ReadINI(state, window);
    };
    auto contents = [&] {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    if (!readFresh().ok) return {};
    if (const modINI::Outcome written = modINI::WriteINI(state, true); !written.ok) return {};
    const std::string first = contents();
    if (const modINI::ReadOutcome read = readFresh(); !read.ok)
        return "The written workspace file does not read back: " + read.message;
    else if (!read.whole)
        return "The written workspace file does not read back whole: " + read.message +
               (read.notTaken.empty() ? std::string() : read.notTaken.front());
    if (const modINI::Outcome written = modINI::WriteINI(state, false); !written.ok)
        return "The workspace read back does not write: " + written.message;
    if (contents() != first) return "The workspace file written twice differs.";
    return {};
}

}  // namespace fuzz
