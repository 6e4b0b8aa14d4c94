#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

// The folders of each program are its layers. An engine file includes no window file, no message
// box and no widget, and no two engine folders include each other. The floors run one way: a
// folder of a floor includes its own files and the floors below it, never a folder beside it or
// above it. Tessaryn: the engine folders below; over them what every window uses (common), the
// map window with its dialogs and the results window side by side, start-up and the scenario
// window (shell). Corvanel: the pieces every tool uses (common), the tools side by side (cleaning,
// gridfile, maps), the main window and start-up (shell); its folders mix engine and window files.
namespace {

namespace fs = std::filesystem;

struct Program {
    std::string name;                         // its folder under the source root, and its includes' start
    std::set<std::string> engineFolders;      // folders of engine files only
    std::map<std::string, int> floors;        // folders standing in floors, 1 the lowest
    std::set<std::string> outside;            // folders of no layer (build tools, data)
    bool foldersMix = false;                  // a file is a window's by its name, not by its folder
    std::set<std::string> windowModules = {}; // where folders mix: windows' modules not named so
};

struct Include {
    std::string file;  // relative to the program's folder
    std::string target;
};

std::string FolderOf(const std::string& path) {
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

bool IsSource(const fs::path& path) { return path.extension() == ".h" || path.extension() == ".cpp"; }

std::vector<std::string> SourceFiles(const fs::path& root, const Program& program) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / program.name))
        if (entry.is_regular_file() && IsSource(entry.path()))
            files.push_back(fs::relative(entry.path(), root / program.name).generic_string());
    return files;
}

std::vector<Include> Includes(const fs::path& root, const Program& program) {
    const std::regex include(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<Include> found;
    for (const std::string& file : SourceFiles(root, program)) {
        std::ifstream in(root / program.name / file);
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, include)) found.push_back({file, m[1]});
    }
    return found;
}

// The path within the program that an include names, empty for anything outside it.
std::string InProgram(const Program& program, const std::string& target) {
    const std::string prefix = program.name + "/";
    return target.rfind(prefix, 0) == 0 ? target.substr(prefix.size()) : std::string{};
}

bool InALayer(const Program& program, const std::string& file) {
    const std::string folder = FolderOf(file);
    return program.engineFolders.count(folder) || program.floors.count(folder);
}

bool IsWindowFile(const Program& program, const std::string& file) {
    if (!InALayer(program, file) || program.engineFolders.count(FolderOf(file))) return false;
    if (!program.foldersMix) return true;
    const std::string stem = fs::path(file).stem().string();
    return stem.rfind("frm", 0) == 0 || stem.find("Window") != std::string::npos ||
           program.windowModules.count(stem);
}

bool IsEngineFile(const Program& program, const std::string& file) {
    return InALayer(program, file) && !IsWindowFile(program, file);
}

bool IsWidgetHeader(const std::string& target) {
    static const std::regex widgets(R"(^(QtWidgets/|QtPrintSupport/|Q(Widget|Dialog|MainWindow|Application|PushButton|Label|LineEdit|ComboBox|ListWidget|TableWidget|MessageBox|Printer|PrintDialog)\b))");
    return std::regex_search(target, widgets);
}

std::vector<std::string> FilesOutsideTheLayers(const fs::path& root, const Program& program) {
    std::vector<std::string> found;
    for (const std::string& file : SourceFiles(root, program))
        if (!FolderOf(file).empty() && !program.outside.count(FolderOf(file)) && !InALayer(program, file))
            found.push_back(file);
    return found;
}

std::vector<std::string> EngineIncludesOfWindows(const fs::path& root, const Program& program) {
    std::vector<std::string> found;
    for (const Include& inc : Includes(root, program)) {
        if (!IsEngineFile(program, inc.file)) continue;
        const std::string target = InProgram(program, inc.target);
        if ((!target.empty() && IsWindowFile(program, target)) || inc.target == "platform/forms/MessageBox.h" ||
            IsWidgetHeader(inc.target))
            found.push_back(inc.file + " includes " + inc.target);
    }
    return found;
}

// Directly or through a third folder: the engine folders stack in one order.
std::vector<std::string> EngineFoldersIncludingEachOther(const fs::path& root, const Program& program) {
    std::map<std::string, std::set<std::string>> reach;
    for (const Include& inc : Includes(root, program)) {
        const std::string from = FolderOf(inc.file), to = FolderOf(InProgram(program, inc.target));
        if (program.engineFolders.count(from) && program.engineFolders.count(to) && from != to)
            reach[from].insert(to);
    }
    for (const std::string& via : program.engineFolders)
        for (auto& [from, targets] : reach)
            if (targets.count(via)) targets.insert(reach[via].begin(), reach[via].end());
    std::vector<std::string> found;
    for (const auto& [from, targets] : reach)
        for (const std::string& to : targets)
            if (from < to && reach[to].count(from)) found.push_back(from + " and " + to + " include each other");
    return found;
}

// A file of a floor includes its own folder and the floors below its own: never a folder beside
// it or above it, so the floors can have no circle.
std::vector<std::string> FloorsIncludedSidewaysOrUp(const fs::path& root, const Program& program) {
    std::vector<std::string> found;
    for (const Include& inc : Includes(root, program)) {
        const std::string from = FolderOf(inc.file), to = FolderOf(InProgram(program, inc.target));
        if (!program.floors.count(from) || !program.floors.count(to) || from == to) continue;
        if (program.floors.at(to) >= program.floors.at(from)) found.push_back(inc.file + " includes " + inc.target);
    }
    return found;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

Program Tessaryn() {
    return {"tessaryn", {"workspace", "storage", "gis", "model"},
            {{"common", 1}, {"mapedit", 2}, {"results", 2}, {"shell", 3}}, {"tools", "data"}};
}

Program CorvanelFloors() {
    return {"corvanel", {}, {{"common", 1}, {"cleaning", 2}, {"gridfile", 2}, {"maps", 2}, {"shell", 3}}, {}, true};
}

// Corvanel's build names the modules of its windows library that carry no window's name; the
// test takes them from there, so the two cannot differ.
std::set<std::string> CorvanelWindowModules() {
    std::ifstream in(fs::path(SOURCE_DIR) / "corvanel" / "CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string cmake = text.str();
    std::smatch m;
    if (!std::regex_search(cmake, m, std::regex(R"(set\(window_modules\s+([^)]*)\))"))) return {};
    std::istringstream names(m[1].str());
    std::set<std::string> modules;
    for (std::string name; names >> name;) modules.insert(name);
    return modules;
}

std::vector<Program> BothPrograms() {
    Program corvanel = CorvanelFloors();
    corvanel.windowModules = CorvanelWindowModules();
    return {Tessaryn(), corvanel};
}

using Check = std::vector<std::string> (*)(const fs::path& root, const Program& program);

// The check finds nothing in the sources of either program.
void ExpectNoneInEitherProgram(Check check) {
    for (const Program& program : BothPrograms()) {
        const std::vector<std::string> found = check(SOURCE_DIR, program);
        EXPECT_TRUE(found.empty()) << program.name << ":" << Lines(found);
    }
}

}  // namespace

TEST(IncludeLayers, CorvanelsBuildNamesItsWindowModules) {
    EXPECT_TRUE(CorvanelWindowModules().count("modCommon"));
}

TEST(IncludeLayers, EveryFileLiesInALayerFolder) { ExpectNoneInEitherProgram(FilesOutsideTheLayers); }

TEST(IncludeLayers, EngineFilesIncludeNoWindowNoMessageBoxNoWidget) {
    ExpectNoneInEitherProgram(EngineIncludesOfWindows);
}

TEST(IncludeLayers, NoTwoEngineFoldersIncludeEachOther) { ExpectNoneInEitherProgram(EngineFoldersIncludingEachOther); }

TEST(IncludeLayers, FloorsIncludeOnlyTheFloorsBelowThem) { ExpectNoneInEitherProgram(FloorsIncludedSidewaysOrUp); }

// The checks over a small tree of each program that keeps its layers, with one include planted:
// each plant is found by the checks it breaks and by no other, naming the file it was planted in.
TEST(IncludeLayers, FindsAnIncludePlantedAgainstTheLayers) {
    enum Finder { Outside, Engine, EngineFolders, Floors };
    const std::map<std::string, std::vector<std::string>> tree{
        {"corvanel/main.cpp", {"corvanel/shell/modStartup.h"}},
        {"corvanel/common/modCommon.h", {"platform/forms/FormRegistry.h"}},
        {"corvanel/common/modGeodesy.h", {}},
        {"corvanel/cleaning/modCleanYieldData.cpp", {"corvanel/common/modGeodesy.h", "platform/forms/Message.h"}},
        {"corvanel/cleaning/frmCleanYieldData.cpp",
         {"corvanel/cleaning/modCleanYieldData.h", "corvanel/common/modCommon.h", "platform/forms/forms.h"}},
        {"corvanel/maps/frmViewer.cpp", {"corvanel/common/modCommon.h", "QLabel"}},
        {"corvanel/shell/modStartup.cpp", {"corvanel/shell/frmMain.h", "corvanel/common/modCommon.h"}},
        {"corvanel/shell/frmMain.cpp", {"corvanel/cleaning/frmCleanYieldData.h", "corvanel/maps/frmViewer.h"}},
        {"tessaryn/workspace/WorkspaceState.h", {}},
        {"tessaryn/gis/modGrids.cpp", {"tessaryn/workspace/WorkspaceState.h"}},
        {"tessaryn/storage/modScenario.cpp", {"tessaryn/gis/modGrids.h", "tessaryn/workspace/WorkspaceState.h"}},
        {"tessaryn/common/ShowOutcome.cpp", {"tessaryn/storage/modScenario.h", "platform/forms/MessageBox.h"}},
        {"tessaryn/mapedit/frmMap.cpp", {"tessaryn/common/ShowOutcome.h", "tessaryn/gis/modGrids.h"}},
        {"tessaryn/results/frmResults.cpp", {"tessaryn/common/ShowOutcome.h"}},
        {"tessaryn/shell/frmMain.cpp", {"tessaryn/mapedit/frmMap.h", "tessaryn/results/frmResults.h"}},
        {"tessaryn/tools/MakeCanvas.cpp", {"tessaryn/gis/modGrids.h"}},
    };
    const struct {
        const char* what;
        const char* file;     // planted in, made when missing
        const char* include;  // empty: the tree as it is
        std::set<Finder> found;
    } cases[] = {
        {"Corvanel as it stands", "corvanel/shell/frmMain.cpp", "", {}},
        {"a tool's window includes the shell", "corvanel/cleaning/frmCleanYieldData.cpp", "corvanel/shell/frmMain.h",
         {Floors}},
        {"a tool's engine includes a module of the shell", "corvanel/cleaning/modCleanYieldData.cpp",
         "corvanel/shell/modStartup.h", {Engine, Floors}},
        {"a tool includes another tool", "corvanel/maps/frmViewer.cpp", "corvanel/cleaning/modCleanYieldData.h",
         {Floors}},
        {"the common pieces include a tool", "corvanel/common/modGeodesy.h", "corvanel/maps/frmViewer.h",
         {Engine, Floors}},
        {"an engine includes a window module of its floor", "corvanel/cleaning/modCleanYieldData.cpp",
         "corvanel/common/modCommon.h", {Engine}},
        {"an engine includes the message box", "corvanel/cleaning/modCleanYieldData.cpp",
         "platform/forms/MessageBox.h", {Engine}},
        {"an engine includes a widget", "corvanel/common/modGeodesy.h", "QWidget", {Engine}},
        {"a file in a folder of no layer", "corvanel/plots/modPlot.cpp", "corvanel/common/modGeodesy.h", {Outside}},
        {"Tessaryn as it stands", "tessaryn/shell/frmMain.cpp", "", {}},
        {"a window folder includes the one beside it", "tessaryn/mapedit/frmMap.cpp",
         "tessaryn/results/frmResults.h", {Floors}},
        {"common includes the shell", "tessaryn/common/ShowOutcome.cpp", "tessaryn/shell/frmMain.h", {Floors}},
        {"an engine folder includes a window folder", "tessaryn/storage/modScenario.cpp",
         "tessaryn/common/ShowOutcome.h", {Engine}},
        {"two engine folders include each other", "tessaryn/gis/modGrids.cpp", "tessaryn/storage/modScenario.h",
         {EngineFolders}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir root;
        for (const auto& [file, includes] : tree) {
            std::string text;
            for (const std::string& target : includes)
                text += (target.find('/') == std::string::npos ? "#include <" + target + ">\n"
                                                               : "#include \"" + target + "\"\n");
            fs::create_directories((root / file).parent_path());
            testsupport::WriteFile(root / file, text);
        }
        fs::create_directories((root / c.file).parent_path());
        if (*c.include) std::ofstream(root / c.file, std::ios::app) << "#include \"" << c.include << "\"\n";

        const bool corvanel = std::string(c.file).rfind("corvanel/", 0) == 0;
        Program program = corvanel ? CorvanelFloors() : Tessaryn();
        program.windowModules = {"modCommon", "modStartup"};
        const struct {
            Finder finder;
            const char* name;
            std::vector<std::string> found;
        } reports[] = {
            {Outside, "files outside the layers", FilesOutsideTheLayers(root.path(), program)},
            {Engine, "engine includes of windows", EngineIncludesOfWindows(root.path(), program)},
            {EngineFolders, "engine folders including each other", EngineFoldersIncludingEachOther(root.path(), program)},
            {Floors, "floors included sideways or up", FloorsIncludedSidewaysOrUp(root.path(), program)},
        };
        for (const auto& report : reports) {
            SCOPED_TRACE(report.name + Lines(report.found));
            EXPECT_EQ(!report.found.empty(), c.found.count(report.finder) == 1);
            const std::string planted = InProgram(program, c.file);
            for (const std::string& line : report.found)
                EXPECT_TRUE(line.find(planted) != std::string::npos || line.find(FolderOf(planted)) != std::string::npos);
        }
    }
}
