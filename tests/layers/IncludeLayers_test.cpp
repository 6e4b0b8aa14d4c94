#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The folders of tessaryn/ are its layers: the engine folders below, the window folders on top.
// An engine file includes no window folder, no message box and no widget, and no two engine
// folders include each other both ways. The window folders stand in floors: what every window
// uses (common), then the map window with its dialogs and the results window side by side, then
// start-up and the scenario window (shell).
namespace {

namespace fs = std::filesystem;

const std::set<std::string> engineFolders{"workspace", "storage", "gis", "model"};
const std::map<std::string, int> windowFloors{{"common", 1}, {"mapedit", 2}, {"results", 2}, {"shell", 3}};

struct Include {
    std::string file;  // relative to tessaryn/
    std::string target;
};

std::vector<Include> TessarynIncludes() {
    const fs::path root = fs::path(SOURCE_DIR) / "tessaryn";
    const std::regex include(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, include))
                found.push_back({fs::relative(entry.path(), root).generic_string(), m[1]});
    }
    return found;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

// The tessaryn/ folder an include names, empty for anything outside tessaryn/.
std::string TargetFolder(const std::string& target) {
    const std::string prefix = "tessaryn/";
    if (target.rfind(prefix, 0) != 0) return {};
    return FolderOf(target.substr(prefix.size()));
}

bool IsWidgetHeader(const std::string& target) {
    static const std::regex widgets(R"(^(QtWidgets/|QtPrintSupport/|Q(Widget|Dialog|MainWindow|Application|PushButton|Label|LineEdit|ComboBox|ListWidget|TableWidget|MessageBox|Printer|PrintDialog)\b))");
    return std::regex_search(target, widgets);
}

}  // namespace

TEST(IncludeLayers, EveryFileLiesInALayerFolder) {
    for (const Include& inc : TessarynIncludes()) {
        const std::string folder = FolderOf(inc.file);
        if (inc.file.find('/') == std::string::npos || folder == "tools" || folder == "data") continue;
        EXPECT_TRUE(engineFolders.count(folder) || windowFloors.count(folder)) << inc.file;
    }
}

TEST(IncludeLayers, EngineFilesIncludeNoWindowNoMessageBoxNoWidget) {
    for (const Include& inc : TessarynIncludes()) {
        if (!engineFolders.count(FolderOf(inc.file))) continue;
        SCOPED_TRACE(inc.file + " includes " + inc.target);
        EXPECT_FALSE(windowFloors.count(TargetFolder(inc.target)));
        EXPECT_NE(inc.target, "platform/forms/MessageBox.h");
        EXPECT_FALSE(IsWidgetHeader(inc.target));
    }
}

// Directly or through a third folder: the engine folders stack in one order.
TEST(IncludeLayers, NoTwoEngineFoldersIncludeEachOther) {
    std::map<std::string, std::set<std::string>> reach;
    for (const Include& inc : TessarynIncludes()) {
        const std::string from = FolderOf(inc.file), to = TargetFolder(inc.target);
        if (engineFolders.count(from) && engineFolders.count(to) && from != to) reach[from].insert(to);
    }
    for (const std::string& via : engineFolders)
        for (auto& [from, targets] : reach)
            if (targets.count(via)) targets.insert(reach[via].begin(), reach[via].end());
    for (const auto& [from, targets] : reach)
        for (const std::string& to : targets)
            if (from < to) EXPECT_FALSE(reach[to].count(from)) << from << " and " << to << " include each other";
}

// A window file includes the engine, its own folder and the floors below its own: never a folder
// beside it or above it, so the floors can have no circle.
TEST(IncludeLayers, WindowFoldersIncludeOnlyTheFloorsBelowThem) {
    for (const Include& inc : TessarynIncludes()) {
        const std::string from = FolderOf(inc.file), to = TargetFolder(inc.target);
        if (!windowFloors.count(from) || !windowFloors.count(to) || from == to) continue;
        EXPECT_LT(windowFloors.at(to), windowFloors.at(from)) << inc.file << " includes " << inc.target;
    }
}
