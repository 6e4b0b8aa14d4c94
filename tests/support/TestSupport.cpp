/*
 * Gives tests temporary folders, whole-file reads and writes, child processes, and process-wide
 * settings that are put back afterwards. The helpers that start Python, sqlite3 or another program
 * all end in one QProcess runner, which reports a bad exit as a test expectation and still returns
 * the output. The message handler, environment variables and locales are shared by the whole
 * process, so the objects that change them undo it in their destructors and overlapping ones
 * should end in reverse order.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QProcess>
#include <QStringList>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("ctest-" + std::to_string(rd()) + "-" + std::to_string(i));
        // False means the name already exists, so a folder is adopted only if this call made it;
        // the next round tries a new random number and index.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string SystemErrorText(int error) { return std::generic_category().message(error); }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

namespace {

std::string RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Waits up to 120000 ms, two minutes; QProcess buffers both output channels meanwhile, so a
    // talkative child does not block on a full pipe.
    process.waitForFinished(120000);
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err;
    return out;
}

}  // namespace

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
    QStringList arguments{"-c", QString::fromStdString(script)};
    for (const auto& a : args) arguments << QString::fromStdString(a);
    return RunProgram("/usr/bin/python3", arguments);
}

std::string RunProgram(const std::string& program, const std::vector<std::string>& args) {
    QStringList arguments;
    for (const auto& a : args) arguments << QString::fromStdString(a);
    return RunProgram(QString::fromStdString(program), arguments);
}

std::string Sqlite3(const std::filesystem::path& database, const std::string& sql) {
    // With -bail the shell stops at the first SQL error and exits non-zero, which the runner's
    // exit code check turns into a test failure.
    return RunProgram("sqlite3", {"-readonly", "-bail", QString::fromStdString(database.string()),
                                  QString::fromStdString(sql)});
}

MessageRecorder::MessageRecorder() { Listen(); }

void MessageRecorder::Listen() {
    forms::SetMessageHandler([this](const forms::MessageBoxCall& call) {
        // Recorded before answering: with Yes and No queued, a third box is still kept and gets
        // its first button.
        calls_.push_back(call);
        if (!answers_.empty()) {
            forms::Answer a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        }
        return forms::FirstAnswer(call.buttons);
    });
}

MessageRecorder::~MessageRecorder() { forms::SetMessageHandler(nullptr); }

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) {
        // Tells a variable that was set but empty from one that was unset, which must be removed
        // again.
        had_ = true;
        old_ = v;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void RunInEventLoop(const std::function<void()>& step) {
    // Queued because an exit called before exec() starts would not end that loop.
    QMetaObject::invokeMethod(qApp, [&step] {
        step();
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    QCoreApplication::exec();
    // A quit request delivered outside the loop would end every later local event loop at once.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}

ScopedDecimalCommaLocale::ScopedDecimalCommaLocale() {
    old_ = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE"}) {
        // A successful setlocale has already switched the locale, so a name without a decimal
        // comma is replaced by the next one or undone after the loop.
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
            ok_ = true;
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            return;
        }
    }
    std::setlocale(LC_NUMERIC, old_.c_str());
}

ScopedDecimalCommaLocale::~ScopedDecimalCommaLocale() {
    std::setlocale(LC_NUMERIC, old_.c_str());
    // oldQt_ was default-constructed before the constructor body ran, so it holds the earlier Qt
    // default.
    if (ok_) QLocale::setDefault(oldQt_);
}

}  // namespace testsupport
