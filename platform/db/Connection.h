#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/db/Recordset.h"
#include "platform/db/Value.h"

struct sqlite3;

namespace db {

using Params = std::vector<Value>;

// A connection to one database file. The old connection text reduces to the file's path.
// Only an existing file opens (a missing one is an error, never a new empty database); the
// file stays in rollback-journal mode. Every file is opened as one from outside: defensive
// mode, an untrusted schema (no function with side effects in its views and triggers), and
// cell sizes checked as they are read. A failure's description says why in words (a file that
// could not be opened is named, with the system's reason where it gave one: a folder, a
// permission, a file that is no database); it never holds the statement, which is no user's
// business.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Open(const std::filesystem::path& path);
    // Opens the file to read it as it lies, changing nothing: a journal beside it is neither
    // rolled back nor heeded, and no statement writes. For a file that is never written once in
    // place, so that a journal there can only be stale.
    void OpenReadOnly(const std::filesystem::path& path);
    // The file's last connection in this program also rolls back a journal that a failed
    // write left beside it.
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    // Runs one statement; `?` marks take the parameters in order. Returns the rows changed.
    long Execute(const std::string& sql, const Params& params = {});
    // Runs one query and keeps its rows (a static record set).
    Recordset OpenRecordset(const std::string& sql, const Params& params = {});

    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
    std::filesystem::path path_;
    bool readOnly_ = false;
};

// A statement text kept with its connection, run as often as needed.
class Command {
public:
    explicit Command(Connection& connection, std::string text = {})
        : connection_(&connection), text_(std::move(text)) {}
    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }
    long Execute(const Params& params = {}) { return connection_->Execute(text_, params); }
    Recordset Open(const Params& params = {}) { return connection_->OpenRecordset(text_, params); }

private:
    Connection* connection_;
    std::string text_;
};

// One transaction: begun by the constructor, kept by Commit, rolled back when the guard goes
// out of scope without Commit (so a writer that fails half way leaves nothing behind).
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Connection& connection_;
    bool open_ = true;
};

// True while a connection of this program holds the file open.
bool IsHeldOpen(const std::filesystem::path& path);

// Fails (kOpenFailed, naming the file) unless the file opens as a database, the engine's quick
// check finds its pages whole and it holds every table named. The file is opened read-only, as
// one from outside, so that an input is checked without a change (a journal beside it is not
// rolled back).
void CheckDatabase(const std::filesystem::path& path, std::initializer_list<const char*> tables = {});

// Copies a database file over another: to "<target>.copying", created new beside the target (a
// file or link left under that name is removed first, never written through), renamed over it
// at the end; then a leftover "<target>-journal" is removed (the engine would roll a stale
// journal back into the new copy). Refuses (kFileInUse) while this program holds the target
// open; a missing source, or a copy or rename that fails, fails with kOpenFailed and leaves
// the target and its journal as they were.
void CopyDatabase(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace db
