/*
 * Gives each fuzz process its own scratch folder and puts every input there as a file. A target
 * calls Initialize first, then for each input WriteInput, and RequireUnchanged once the reader is
 * done. Folder makes the directory on its first call and returns the same path afterwards; the
 * other helpers build on it.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/forms/MessageBox.h"
#include "platform/sheet/sheet.h"

namespace fuzz {

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

void Initialize(bool pictures) {
    qInstallMessageHandler(Quiet);
    // A process for every legacy workbook would cost the targets most of their time.
    sheet::KeepLegacyReader(true);
    if (pictures) {
        // Qt keeps references to argc and argv, so they are static like the application. The
        // platform variable must be set before the application is constructed.
        static QGuiApplication* app = [] {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            static int argc = 1;
            static char name[] = "fuzz";
            static char* argv[] = {name, nullptr};
            return new QGuiApplication(argc, argv);
        }();
        (void)app;
    }
    Folder();
}

void InitializeTessaryn() {
    setenv("TESSARYN_HOME", Folder().c_str(), 1);
    forms::SetMessageHandler([](const forms::MessageBoxCall& call) { return forms::FirstAnswer(call.buttons); });
}

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("FUZZ_TMPDIR");
        // FUZZ_TMPDIR wins when set and not empty, then /dev/shm, then /tmp. The process id keeps
        // parallel runs apart: process 4242 may get /dev/shm/corvanel-fuzz-4242.
        std::filesystem::path root = base && *base ? base : (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
        auto path = root / ("corvanel-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return path;
    }();
    return folder;
}

void Clear() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

std::filesystem::path WriteInput(std::string_view name, const uint8_t* data, size_t size) {
    // Clearing first removes what the previous input left, so paths from an earlier call no longer
    // hold.
    Clear();
    auto path = Folder() / std::string(name);
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        // An empty input still creates an empty file, without touching data.
        if (size) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

void RequireUnchanged(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ifstream in(path, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened counts as changed, even when the input was empty and the
    // contents would compare equal.
    if (!in.is_open() || now != std::string_view(reinterpret_cast<const char*>(data), size)) {
        std::fprintf(stderr, "The input %s was changed.\n", path.c_str());
        std::abort();
    }
}

}  // namespace fuzz
