#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

// Every folder of each program stands on a floor, and platform beneath both programs. A folder
// of a floor includes its own files and the floors below it, never a folder beside it or above it;
// platform includes neither program, and a program includes nothing of the other or of the tests.
// An engine file includes no window file, no message box and no widget, and no two engine folders
// include each other; nor does a stand-in that engines link (a file of platform outside the
// windows' libraries) include a window file of platform or a widget. Tessaryn: the shipped databases and texts (data, texts) at the bottom; the
// engine folders over them, side by side and stacked one way; the build-time canvas writer on the
// engine (tools) beside what every window uses (common); the map window with its dialogs and the
// results window side by side; start-up and the scenario window (shell). Corvanel: the pieces
// every tool uses (common), the tools side by side (cleaning, gridfile, maps), the main window and
// start-up (shell); its folders mix engine and window files. A program's main.cpp stands above its
// floors and its build list beneath them; any other file directly in a program folder stands on no
// floor.
// An include is followed as the compiler follows it, so that no spelling of a path hides it, and
// every file it may land on is read, whatever its name ends with.
namespace {

namespace fs = std::filesystem;

enum class Holds { Engine, Windows, Both };  // Both: a file is a window's by its name

struct Floor {
    int level;  // 1 the lowest; platform lies beneath them all
    Holds holds;
};

struct Program {
    std::string name;                          // its folder under the source root
    std::map<std::string, Floor> floors;       // every folder and every file directly in the program
    std::set<std::string> engineLibrary = {};  // engine folders side by side on one floor, stacked one way
    std::set<std::string> windowModules = {};  // where folders mix: windows' modules not named so
};

struct Include {
    std::string file;     // the including file, from the source root
    std::string spelled;  // as written between the quotes or the brackets
    bool quoted;
    std::string target;   // the file the compiler finds, from the source root; empty outside the tree
};

// Every file of platform and both programs, each with its includes.
struct Tree {
    fs::path root;
    std::map<std::string, std::vector<Include>> files;
};

constexpr const char* kSourceFolders[] = {"platform", "corvanel", "tessaryn"};

std::string FolderOf(const std::string& path) {
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string ParentOf(const std::string& path) { return fs::path(path).parent_path().generic_string(); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The include folders the build's lists give the sources (include_directories and
// target_include_directories, every target's taken for all files), in the order met.
std::vector<fs::path> IncludePaths(const fs::path& root) {
    std::vector<fs::path> lists;
    if (fs::exists(root / "CMakeLists.txt")) lists.push_back(root / "CMakeLists.txt");
    for (const char* folder : kSourceFolders)
        if (fs::is_directory(root / folder))
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                if (entry.path().filename() == "CMakeLists.txt") lists.push_back(entry.path());
    const std::regex call(R"(\b(target_)?include_directories\s*\(([^)]*)\))");
    const std::set<std::string> keywords{"SYSTEM", "BEFORE", "AFTER", "PUBLIC", "PRIVATE", "INTERFACE"};
    std::vector<fs::path> paths;
    for (const fs::path& list : lists) {
        const std::string text = std::regex_replace(testsupport::ReadFile(list), std::regex("#[^\n]*"), "");
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            std::istringstream words((*it)[2].str());
            std::string word;
            if ((*it)[1].matched) words >> word;  // the target
            while (words >> word) {
                if (keywords.count(word)) continue;
                word = Replaced(word, "${CMAKE_SOURCE_DIR}", root.generic_string());
                word = Replaced(word, "${CMAKE_CURRENT_SOURCE_DIR}", list.parent_path().generic_string());
                const fs::path path = (list.parent_path() / word).lexically_normal();
                if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
            }
        }
    }
    return paths;
}

// The file the compiler finds for an include: a quoted one in the including file's folder
// first, then in the include folders; one in angle brackets in the include folders alone.
std::string Resolve(const fs::path& root, const std::vector<fs::path>& paths, const std::string& file,
                    const std::string& spelled, bool quoted) {
    std::vector<fs::path> folders;
    if (quoted) folders.push_back((root / file).parent_path());
    folders.insert(folders.end(), paths.begin(), paths.end());
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_regular_file(folder / spelled, error)) continue;
        const fs::path found = fs::weakly_canonical(folder / spelled).lexically_relative(root);
        if (found.empty() || *found.begin() == "..") return {};
        return found.generic_string();
    }
    return {};
}

Tree ReadTree(const fs::path& sourceRoot) {
    Tree tree{fs::weakly_canonical(sourceRoot), {}};
    const std::vector<fs::path> paths = IncludePaths(tree.root);
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    for (const char* folder : kSourceFolders) {
        if (!fs::is_directory(tree.root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(tree.root / folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string file = entry.path().lexically_relative(tree.root).generic_string();
            std::vector<Include>& found = tree.files[file];
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line))
                if (std::regex_search(line, m, include))
                    found.push_back({file, m[2], m[1] == "\"", Resolve(tree.root, paths, file, m[2], m[1] == "\"")});
        }
    }
    return tree;
}

// The path within the program, empty for anything outside it.
std::string InProgram(const Program& program, const std::string& path) {
    const std::string prefix = program.name + "/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string{};
}

// What a path of the program stands on: its folder in the program, or the file itself when it lies
// directly in the program's folder; empty for anything outside the program.
std::string PlaceOf(const Program& program, const std::string& path) {
    const std::string inProgram = InProgram(program, path);
    const std::string folder = FolderOf(inProgram);
    return folder.empty() ? inProgram : folder;
}

const Floor* FloorOf(const Program& program, const std::string& path) {
    const auto floor = program.floors.find(PlaceOf(program, path));
    return floor == program.floors.end() ? nullptr : &floor->second;
}

bool IsWindowFile(const Program& program, const std::string& path) {
    const Floor* floor = FloorOf(program, path);
    if (!floor) return false;
    if (floor->holds != Holds::Both) return floor->holds == Holds::Windows;
    const std::string stem = fs::path(path).stem().string();
    return stem.rfind("frm", 0) == 0 || stem.find("Window") != std::string::npos ||
           program.windowModules.count(stem);
}

bool IsEngineFile(const Program& program, const std::string& path) {
    return FloorOf(program, path) && !IsWindowFile(program, path);
}

bool IsWidgetHeader(const std::string& spelled) {
    static const std::regex widgets(R"(^(QtWidgets/|QtPrintSupport/|Q(Widget|Dialog|MainWindow|Application|PushButton|Label|LineEdit|ComboBox|ListWidget|TableWidget|MessageBox|Printer|PrintDialog)\b))");
    return std::regex_search(spelled, widgets);
}

std::vector<std::string> PlacesOnNoFloor(const Tree& tree, const Program& program) {
    std::vector<std::string> found;
    if (!fs::is_directory(tree.root / program.name)) return found;
    for (const auto& entry : fs::directory_iterator(tree.root / program.name))
        if (!program.floors.count(entry.path().filename().string()))
            found.push_back(program.name + "/" + entry.path().filename().string() + " stands on no floor");
    return found;
}

// Platform's build puts some of its files in the windows' libraries: those of the forms that its
// list names, and the map's widget files (their names hold "Widget"). The test takes the list
// from the build, so the two cannot differ.
std::set<std::string> PlatformWindowFiles() {
    const std::string cmake =
        testsupport::ReadFile(fs::path(SOURCE_DIR) / "platform" / "forms" / "CMakeLists.txt");
    std::smatch m;
    if (!std::regex_search(cmake, m, std::regex(R"(set\(window_files\s+([^)]*)\))"))) return {};
    std::istringstream names(m[1].str());
    std::set<std::string> files;
    for (std::string name; names >> name;) files.insert("platform/forms/" + name);
    return files;
}

bool IsPlatformWindowFile(const std::string& path) {
    static const std::set<std::string> windows = PlatformWindowFiles();
    const fs::path file(path);
    const std::string stem = (file.parent_path() / file.stem()).generic_string();
    return windows.count(stem) || (file.parent_path() == "platform/map" && stem.find("Widget") != std::string::npos);
}

// What an include reaches, met directly or through the headers of platform, which hold the
// windows' helpers beside what engines use: the first file (its spelling where it lies outside
// the tree) that `refused` refuses; empty when it reaches none.
template <typename Refused>
std::string Reaching(const Tree& tree, const Include& include, const Refused& refused) {
    std::vector<const Include*> next{&include};
    std::set<std::string> seen;
    while (!next.empty()) {
        const Include& inc = *next.back();
        next.pop_back();
        if (refused(inc)) return inc.target.empty() ? inc.spelled : inc.target;
        if (FolderOf(inc.target) != "platform" || !seen.insert(inc.target).second) continue;
        const auto file = tree.files.find(inc.target);
        if (file != tree.files.end())
            for (const Include& further : file->second) next.push_back(&further);
    }
    return {};
}

// A window file of platform (the windows' libraries build it) or a widget.
bool IsPlatformWindowInclude(const Include& inc) { return IsPlatformWindowFile(inc.target) || IsWidgetHeader(inc.spelled); }

// What an engine may not include: a window file of its program or of platform, the message box,
// a widget.
std::string Forbidden(const Tree& tree, const Program& program, const Include& include) {
    return Reaching(tree, include, [&](const Include& inc) {
        return IsWindowFile(program, inc.target) || IsPlatformWindowInclude(inc) ||
               inc.target == "platform/forms/MessageBox.h";
    });
}

// The line of a file's include that reaches what it may not, naming the file reached when the
// include spells another.
std::string IncludeLine(const std::string& file, const Include& inc, const std::string& reached) {
    return file + " includes " + inc.spelled + (reached != inc.spelled ? ", reaching " + reached : "");
}

std::vector<std::string> EngineIncludesOfWindows(const Tree& tree, const Program& program) {
    std::vector<std::string> found;
    for (const auto& [file, includes] : tree.files) {
        if (!IsEngineFile(program, file)) continue;
        for (const Include& inc : includes) {
            const std::string forbidden = Forbidden(tree, program, inc);
            if (!forbidden.empty()) found.push_back(IncludeLine(file, inc, forbidden));
        }
    }
    return found;
}

// The stand-ins engines link (platform's files, db, profile, sheet, the forms' core and the map's
// layer model: every file of platform that the windows' libraries do not build) include no window
// file of platform and no widget, directly or through a header of platform.
std::vector<std::string> StandInsIncludingWindows(const Tree& tree) {
    std::vector<std::string> found;
    for (const auto& [file, includes] : tree.files) {
        if (FolderOf(file) != "platform" || IsPlatformWindowFile(file)) continue;
        for (const Include& inc : includes) {
            const std::string reached = Reaching(tree, inc, IsPlatformWindowInclude);
            if (!reached.empty()) found.push_back(IncludeLine(file, inc, reached));
        }
    }
    return found;
}

// Directly or through a third folder: the engine folders stack in one order.
std::vector<std::string> EngineFoldersIncludingEachOther(const Tree& tree, const Program& program) {
    std::map<std::string, std::set<std::string>> reach;
    for (const auto& [file, includes] : tree.files)
        for (const Include& inc : includes) {
            const std::string from = PlaceOf(program, file), to = PlaceOf(program, inc.target);
            if (program.engineLibrary.count(from) && program.engineLibrary.count(to) && from != to)
                reach[from].insert(to);
        }
    for (const std::string& via : program.engineLibrary)
        for (auto& [from, targets] : reach)
            if (targets.count(via)) targets.insert(reach[via].begin(), reach[via].end());
    std::vector<std::string> found;
    for (const auto& [from, targets] : reach)
        for (const std::string& to : targets)
            if (from < to && reach[to].count(from))
                found.push_back(program.name + "/" + from + " and " + program.name + "/" + to + " include each other");
    return found;
}

// A file of a floor includes its own folder, the floors below its own and platform: never a
// folder beside it or above it, so the floors can have no circle. Platform includes only itself,
// and a program nothing of the other or of the tests: no include lands on a file left unread.
std::vector<std::string> FloorsIncludedSidewaysOrUp(const Tree& tree, const Program& program) {
    std::vector<std::string> found;
    for (const auto& [file, includes] : tree.files)
        for (const Include& inc : includes) {
            if (inc.target.empty()) continue;
            const std::string line = file + " includes " + inc.spelled + " (" + inc.target + ")";
            const std::string from = InProgram(program, file), to = InProgram(program, inc.target);
            if (FolderOf(file) == "platform") {
                if (!to.empty()) found.push_back(line + ", above platform");
                else if (FolderOf(inc.target) != "platform") found.push_back(line + ", outside platform");
            } else if (from.empty()) {
                continue;
            } else if (to.empty()) {
                if (FolderOf(inc.target) != "platform") found.push_back(line + ", outside its program and platform");
            } else if (PlaceOf(program, file) != PlaceOf(program, inc.target) &&
                       !(program.engineLibrary.count(FolderOf(from)) && program.engineLibrary.count(FolderOf(to)))) {
                const Floor *fromFloor = FloorOf(program, file), *toFloor = FloorOf(program, inc.target);
                if (fromFloor && toFloor && toFloor->level >= fromFloor->level) found.push_back(line);
            }
        }
    return found;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

Program Tessaryn() {
    return {"tessaryn",
            {{"CMakeLists.txt", {1, Holds::Engine}},
             {"data", {1, Holds::Engine}},
             {"texts", {1, Holds::Engine}},
             {"workspace", {2, Holds::Engine}},
             {"gis", {2, Holds::Engine}},
             {"storage", {2, Holds::Engine}},
             {"model", {2, Holds::Engine}},
             {"tools", {3, Holds::Engine}},
             {"common", {3, Holds::Windows}},
             {"mapedit", {4, Holds::Windows}},
             {"results", {4, Holds::Windows}},
             {"shell", {5, Holds::Windows}},
             {"main.cpp", {6, Holds::Windows}}},
            {"workspace", "gis", "storage", "model"}};
}

Program CorvanelFloors() {
    return {"corvanel",
            {{"CMakeLists.txt", {1, Holds::Engine}},
             {"common", {1, Holds::Both}},
             {"cleaning", {2, Holds::Both}},
             {"gridfile", {2, Holds::Both}},
             {"maps", {2, Holds::Both}},
             {"shell", {3, Holds::Both}},
             {"main.cpp", {4, Holds::Windows}}}};
}

// Corvanel's build names the modules of its windows library that carry no window's name; the
// test takes them from there, so the two cannot differ.
std::set<std::string> CorvanelWindowModules() {
    const std::string cmake = testsupport::ReadFile(fs::path(SOURCE_DIR) / "corvanel" / "CMakeLists.txt");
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

const Tree& SourceTree() {
    static const Tree tree = ReadTree(SOURCE_DIR);
    return tree;
}

using Check = std::vector<std::string> (*)(const Tree& tree, const Program& program);

// The check finds nothing in the sources of either program.
void ExpectNoneInEitherProgram(Check check) {
    for (const Program& program : BothPrograms()) {
        const std::vector<std::string> found = check(SourceTree(), program);
        EXPECT_TRUE(found.empty()) << program.name << ":" << Lines(found);
    }
}

std::string Directive(const std::string& target) {
    return target.front() == '<' ? "#include " + target + "\n" : "#include \"" + target + "\"\n";
}

}  // namespace

TEST(IncludeLayers, TheBuildsNameTheirWindowFiles) {
    EXPECT_TRUE(CorvanelWindowModules().count("modCommon"));
    const std::set<std::string> platform = PlatformWindowFiles();
    for (const char* file : {"Dialogs", "Controls", "TextBoxes", "MessageBoxWindow", "Keys", "KeyRepeats", "forms"})
        EXPECT_TRUE(platform.count(std::string("platform/forms/") + file)) << file;
    EXPECT_FALSE(platform.count("platform/forms/Numbers"));
}

// The project's own headers are included in quotes; one the test cannot find is one whose
// layers it cannot check (a path the build gained, a header it generates).
TEST(IncludeLayers, EveryQuotedIncludeLandsOnAFileOfTheTree) {
    std::vector<std::string> lost;
    for (const auto& [file, includes] : SourceTree().files)
        for (const Include& inc : includes)
            if (inc.quoted && inc.target.empty()) lost.push_back(file + " includes " + inc.spelled);
    EXPECT_TRUE(lost.empty()) << Lines(lost);
}

TEST(IncludeLayers, EveryFolderAndEveryFileDirectlyInAProgramStandsOnAFloor) { ExpectNoneInEitherProgram(PlacesOnNoFloor); }

TEST(IncludeLayers, EngineFilesIncludeNoWindowNoMessageBoxNoWidget) {
    ExpectNoneInEitherProgram(EngineIncludesOfWindows);
}

TEST(IncludeLayers, StandInsThatEnginesLinkIncludeNoWindowFileOfPlatform) {
    const std::vector<std::string> found = StandInsIncludingWindows(SourceTree());
    EXPECT_TRUE(found.empty()) << "platform:" << Lines(found);
}

TEST(IncludeLayers, NoTwoEngineFoldersIncludeEachOther) { ExpectNoneInEitherProgram(EngineFoldersIncludingEachOther); }

TEST(IncludeLayers, FloorsIncludeOnlyTheFloorsBelowThem) { ExpectNoneInEitherProgram(FloorsIncludedSidewaysOrUp); }

// The checks over a small tree of both programs and platform that keeps the layers, with one
// include planted (and the file planted in included by another, where the case names one): each
// plant is found by the checks it breaks and by no other, naming the file or folder it was planted
// in. A source's header lies beside it; the build's list gives the root as the include folder.
TEST(IncludeLayers, FindsAnIncludePlantedAgainstTheLayers) {
    enum Finder { Outside, Engine, EngineFolders, Floors, StandIns };
    const std::map<std::string, std::vector<std::string>> tree{
        {"platform/forms/Message.h", {}},
        {"platform/forms/MessageBox.h", {"platform/forms/Message.h"}},
        {"platform/forms/FormRegistry.h", {"<QWidget>"}},
        {"platform/forms/forms.h", {"platform/forms/MessageBox.h", "platform/forms/FormRegistry.h"}},
        {"platform/forms/Numbers.cpp", {}},
        {"platform/forms/Dialogs.h", {}},
        {"platform/forms/Controls.h", {}},
        {"platform/forms/KeyRepeats.h", {}},
        {"platform/map/MapWidget.h", {}},
        {"corvanel/main.cpp", {"corvanel/shell/modStartup.h"}},
        {"corvanel/common/modCommon.h", {"platform/forms/forms.h"}},
        {"corvanel/common/modGeodesy.h", {}},
        {"corvanel/cleaning/modCleanYieldData.cpp", {"corvanel/common/modGeodesy.h", "platform/forms/Message.h"}},
        {"corvanel/cleaning/frmCleanYieldData.cpp",
         {"corvanel/cleaning/modCleanYieldData.h", "corvanel/common/modCommon.h", "platform/forms/forms.h"}},
        {"corvanel/maps/frmViewer.cpp", {"corvanel/common/modCommon.h", "<QLabel>"}},
        {"corvanel/shell/modStartup.cpp", {"corvanel/shell/frmMain.h", "corvanel/common/modCommon.h"}},
        {"corvanel/shell/frmMain.cpp", {"corvanel/cleaning/frmCleanYieldData.h", "corvanel/maps/frmViewer.h"}},
        {"tessaryn/data/TessarynGeneral.sql", {}},
        {"tessaryn/texts/Disclaimer.rtf", {}},
        {"tessaryn/workspace/WorkspaceState.h", {}},
        {"tessaryn/workspace/StepOutcome.h", {"platform/forms/Message.h"}},
        {"tessaryn/gis/modGrids.cpp", {"tessaryn/workspace/WorkspaceState.h"}},
        {"tessaryn/storage/modScenario.cpp", {"tessaryn/gis/modGrids.h", "tessaryn/workspace/StepOutcome.h"}},
        {"tessaryn/common/ShowOutcome.cpp", {"tessaryn/storage/modScenario.h", "platform/forms/MessageBox.h"}},
        {"tessaryn/mapedit/frmMap.cpp", {"tessaryn/common/ShowOutcome.h", "tessaryn/gis/modGrids.h"}},
        {"tessaryn/results/frmResults.cpp", {"tessaryn/common/ShowOutcome.h"}},
        {"tessaryn/shell/frmMain.cpp", {"tessaryn/mapedit/frmMap.h", "tessaryn/results/frmResults.h"}},
        {"tessaryn/tools/MakeCanvas.cpp", {"tessaryn/gis/modGrids.h"}},
        {"tessaryn/main.cpp", {"tessaryn/shell/frmMain.h"}},
    };
    const struct {
        const char* what;
        const char* file;     // planted in, made when missing
        const char* include;  // in angle brackets when so written; empty: the tree as it is
        std::set<Finder> found;
        const char* includedBy = "";  // the file that includes the one planted in
    } cases[] = {
        {"both programs as they stand", "corvanel/shell/frmMain.cpp", "", {}},
        {"a tool's window includes the shell", "corvanel/cleaning/frmCleanYieldData.cpp", "corvanel/shell/frmMain.h",
         {Floors}},
        {"a tool includes the shell by a path from its own folder", "corvanel/cleaning/frmCleanYieldData.cpp",
         "../shell/frmMain.h", {Floors}},
        {"a tool includes the shell in angle brackets", "corvanel/maps/frmViewer.cpp", "<corvanel/shell/frmMain.h>",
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
        {"an engine includes the message box by a path from its own folder", "corvanel/cleaning/modCleanYieldData.cpp",
         "../../platform/forms/MessageBox.h", {Engine}},
        {"an engine includes the message box through the windows' forms header", "tessaryn/gis/modGrids.cpp",
         "platform/forms/forms.h", {Engine}},
        {"an engine includes a widget", "corvanel/common/modGeodesy.h", "<QWidget>", {Engine}},
        {"an engine includes a window file of platform's forms", "tessaryn/gis/modGrids.cpp",
         "platform/forms/Dialogs.h", {Engine}},
        {"an engine includes platform's key handling", "corvanel/cleaning/modCleanYieldData.cpp",
         "platform/forms/KeyRepeats.h", {Engine}},
        {"an engine reaches a window file of platform through a header of platform", "platform/forms/Numbers.h",
         "platform/forms/Controls.h", {Engine, StandIns}, "tessaryn/gis/modGrids.cpp"},
        {"an engine includes the map widget", "tessaryn/gis/modGrids.cpp", "platform/map/MapWidget.h", {Engine}},
        {"a file in a folder of no floor", "corvanel/plots/modPlot.cpp", "corvanel/common/modGeodesy.h", {Outside}},
        {"a folder of no floor holding no source", "tessaryn/help/Index.rtf", "", {Outside}},
        {"a program includes the other", "corvanel/maps/frmViewer.cpp", "tessaryn/gis/modGrids.h", {Floors}},
        {"platform includes a program", "platform/forms/Numbers.cpp", "tessaryn/workspace/WorkspaceState.h", {Floors}},
        {"platform includes a program by a path from its own folder", "platform/forms/Numbers.cpp",
         "../../corvanel/common/modGeodesy.h", {Floors}},
        {"a window folder includes the one beside it", "tessaryn/mapedit/frmMap.cpp",
         "tessaryn/results/frmResults.h", {Floors}},
        {"common includes the shell", "tessaryn/common/ShowOutcome.cpp", "tessaryn/shell/frmMain.h", {Floors}},
        {"an engine folder includes a window folder", "tessaryn/storage/modScenario.cpp",
         "tessaryn/common/ShowOutcome.h", {Engine, Floors}},
        {"two engine folders include each other", "tessaryn/gis/modGrids.cpp", "tessaryn/storage/modScenario.h",
         {EngineFolders}},
        {"the build tool includes the shell", "tessaryn/tools/MakeCanvas.cpp", "tessaryn/shell/frmMain.h",
         {Engine, Floors}},
        {"the build tool includes what every window uses", "tessaryn/tools/MakeCanvas.cpp",
         "tessaryn/common/ShowOutcome.h", {Engine, Floors}},
        {"an engine folder includes the build tool", "tessaryn/gis/modGrids.cpp", "tessaryn/tools/MakeCanvas.h",
         {Floors}},
        {"an engine's inline file includes the shell", "tessaryn/storage/modScenario.inl", "tessaryn/shell/frmMain.h",
         {Engine, Floors}, "tessaryn/storage/modScenario.cpp"},
        {"an engine's .hpp header includes a module of the shell", "corvanel/cleaning/RecordLayout.hpp",
         "corvanel/shell/modStartup.h", {Engine, Floors}, "corvanel/cleaning/modCleanYieldData.cpp"},
        {"an engine reaches the shell through a header directly in the program folder", "tessaryn/Shared.h",
         "tessaryn/shell/frmMain.h", {Outside}, "tessaryn/storage/modScenario.cpp"},
        {"a file directly in the program folder includes nothing", "corvanel/notes.txt", "", {Outside}},
        {"platform includes a file of the tests", "tests/support/TestSupport.h", "", {Floors},
         "platform/forms/Numbers.cpp"},
        {"an engine includes the program's main", "corvanel/cleaning/modCleanYieldData.cpp", "corvanel/main.cpp",
         {Engine, Floors}},
        {"the file journal includes a window file of the forms", "platform/files/FileJournal.cpp",
         "platform/forms/Dialogs.h", {StandIns}},
        {"the staging names include the map widget", "platform/files/StagingNames.cpp", "platform/map/MapWidget.h",
         {StandIns}},
        {"the database includes a widget", "platform/db/Connection.cpp", "<QWidget>", {StandIns}},
        {"the settings file reaches a window file through a header of the forms' core", "platform/forms/Numbers.h",
         "platform/forms/KeyRepeats.h", {StandIns}, "platform/profile/IniDocument.cpp"},
        {"the spreadsheet includes the windows' forms header", "platform/sheet/Store.cpp", "platform/forms/forms.h",
         {StandIns}},
        {"the layer model includes the map widget", "platform/map/Layer.cpp", "platform/map/MapWidget.h", {StandIns}},
        {"the forms' core includes a window file by a path from its own folder", "platform/forms/EventQueue.cpp",
         "Dialogs.h", {StandIns}},
        {"the map widget includes a window file of the forms", "platform/map/MapWidget.h",
         "platform/forms/Controls.h", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir root;
        testsupport::WriteFile(root / "CMakeLists.txt", "target_include_directories(any PUBLIC ${CMAKE_SOURCE_DIR})\n");
        for (const auto& [file, includes] : tree) {
            std::string text;
            for (const std::string& target : includes) text += Directive(target);
            fs::create_directories((root / file).parent_path());
            testsupport::WriteFile(root / file, text);
            const fs::path header = fs::path(root / file).replace_extension(".h");
            if (fs::path(file).extension() == ".cpp" && fs::path(file).stem() != "main" && !fs::exists(header))
                testsupport::WriteFile(header, "");
        }
        fs::create_directories((root / c.file).parent_path());
        std::ofstream(root / c.file, std::ios::app) << (*c.include ? Directive(c.include) : "");
        if (*c.includedBy) std::ofstream(root / c.includedBy, std::ios::app) << Directive(c.file);

        const Tree planted = ReadTree(root.path());
        std::map<Finder, std::vector<std::string>> reports;
        for (Program program : {CorvanelFloors(), Tessaryn()}) {
            program.windowModules = {"modCommon", "modStartup"};
            const std::pair<Finder, Check> checks[] = {{Outside, PlacesOnNoFloor},
                                                       {Engine, EngineIncludesOfWindows},
                                                       {EngineFolders, EngineFoldersIncludingEachOther},
                                                       {Floors, FloorsIncludedSidewaysOrUp}};
            for (const auto& [finder, check] : checks) {
                const std::vector<std::string> found = check(planted, program);
                reports[finder].insert(reports[finder].end(), found.begin(), found.end());
            }
        }
        reports[StandIns] = StandInsIncludingWindows(planted);
        const char* names[] = {"folders on no floor", "engine includes of windows",
                               "engine folders including each other", "floors included sideways or up",
                               "stand-ins including windows"};
        for (const auto& [finder, found] : reports) {
            SCOPED_TRACE(names[finder] + Lines(found));
            EXPECT_EQ(!found.empty(), c.found.count(finder) == 1);
            for (const std::string& line : found) EXPECT_TRUE(line.find(ParentOf(c.file)) != std::string::npos);
        }
    }
}
