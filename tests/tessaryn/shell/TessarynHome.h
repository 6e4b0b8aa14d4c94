#pragma once
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modOptions.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace shelltest {

// A temporary program folder laid out as the build lays out the real one (the shipped
// databases in data, the canvas in Shape, the three rich-text files), named by TESSARYN_HOME
// while the object lives.
class TessarynHome {
public:
    TessarynHome() {
        namespace fs = std::filesystem;
        const fs::path built = TESSARYN_PROGRAM_DIR;
        fs::create_directories(data());
        fs::create_directories(shape());
        for (const auto& entry : fs::directory_iterator(built / "data")) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".mdb" && name != "TessarynModel.mdb" && name != "TessarynScenario.mdb" &&
                name != "TessarynScenarioRun.mdb")
                fs::copy_file(entry.path(), data() / name);
        }
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            fs::copy_file(built / "Shape" / (std::string("blank") + extension), shape() / (std::string("blank") + extension));
        for (const char* text : {"Herbicide.rtf", "ProjectLeaders.rtf", "Disclaimer.rtf"})
            fs::copy_file(built / text, path() / text);
    }
    TessarynHome(const TessarynHome&) = delete;
    TessarynHome& operator=(const TessarynHome&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path data() const { return path() / "data"; }
    std::filesystem::path shape() const { return path() / "Shape"; }

private:
    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_{"TESSARYN_HOME", dir_.path().string()};
};

}  // namespace shelltest
