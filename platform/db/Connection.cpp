#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <map>
#include <system_error>

#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace db {
namespace fs = std::filesystem;
namespace {

// Files held open by connections of this program, with how many connections hold each.
std::map<std::string, int>& OpenFiles() {
    static std::map<std::string, int> files;
    return files;
}

std::string Key(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(path, ec);
    return (ec ? fs::absolute(path) : full).string();
}

// Why the engine failed, in words: the system's reason when a file could not be read or
// written (a permission, a full disk), else the engine's own message. Never the statement.
std::string Reason(sqlite3* handle) {
    if (!handle) return "out of memory";
    const int code = sqlite3_errcode(handle);
    const int system = sqlite3_system_errno(handle);
    if ((code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_FULL) && system != 0)
        return files::DescribeWriteError(system);
    return sqlite3_errmsg(handle);
}

[[noreturn]] void Fail(sqlite3* handle) { throw Error(kCommandFailed, Reason(handle)); }

// A path that no connection may open as a database: nothing at it, a folder or another kind of
// file. Empty for a regular file (or a link to one).
std::string NotAFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_regular_file(status)) return {};
    if (!fs::exists(status)) return "Could not find file '" + path.string() + "'.";
    return "Could not open '" + path.string() + "': " +
           (fs::is_directory(status) ? "it is a folder, not a file" : "it is not a regular file");
}

// Frees a prepared statement when it goes out of scope.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

void Prepare(sqlite3* handle, const std::string& sql, const Params& params, Statement& statement) {
    if (!handle) throw Error(kCommandFailed, "The connection is not open.");
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement.stmt, &tail) != SQLITE_OK)
        Fail(handle);
    if (!statement.stmt) throw Error(kCommandFailed, "The command text is empty.");
    for (const char* p = tail; p && *p; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            throw Error(kCommandFailed, "Characters found after end of SQL statement.");
    int expected = sqlite3_bind_parameter_count(statement.stmt);
    if (expected != static_cast<int>(params.size()))
        throw Error(kCommandFailed, "The statement takes " + std::to_string(expected) + " parameters; " +
                                        std::to_string(params.size()) + " were given.");
    for (int i = 0; i < expected; ++i) {
        const Value& v = params[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.kind()) {
            case Value::Kind::Null: rc = sqlite3_bind_null(statement.stmt, i + 1); break;
            case Value::Kind::Integer: rc = sqlite3_bind_int64(statement.stmt, i + 1, v.integer()); break;
            case Value::Kind::Real: rc = sqlite3_bind_double(statement.stmt, i + 1, v.real()); break;
            case Value::Kind::Text:
                rc = sqlite3_bind_text(statement.stmt, i + 1, v.text().data(), static_cast<int>(v.text().size()),
                                       SQLITE_TRANSIENT);
                break;
        }
        if (rc != SQLITE_OK) Fail(handle);
    }
}

Value ColumnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt, column));
        case SQLITE_NULL: return Value();
        default: {
            const unsigned char* text = sqlite3_column_text(stmt, column);
            return Value(std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
        }
    }
}

// Every file may come from outside (copied, carried between machines, edited): the engine's
// guards for untrusted files hold before its schema is read. Defensive mode keeps statements
// from corrupting the file on purpose, and an untrusted schema may call no function with side
// effects.
bool Harden(sqlite3* handle) {
    return sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
           sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK;
}

// After a failed write the engine no longer trusts its cache and leaves the file's journal
// for the next opener to roll back. The file's last connection in this program rolls it back
// at once, by opening the file and reading it, so that no journal outlives the failure.
void RollBackLeftJournal(const fs::path& path) {
    const fs::path journal = files::StagingName(files::Staging::DatabaseJournal, path);
    std::error_code ec;
    if (!fs::exists(journal, ec)) return;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK && Harden(handle))
        sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    sqlite3_close_v2(handle);
}

}  // namespace

Connection::~Connection() { Close(); }

void Connection::Open(const fs::path& path) {
    Close();
    if (std::string fault = NotAFile(path); !fault.empty()) throw Error(kOpenFailed, fault);
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = Reason(handle);
        sqlite3_close_v2(handle);
        throw Error(kOpenFailed, "Could not open '" + path.string() + "': " + message);
    }
    handle_ = handle;
    path_ = path;
    try {
        // Every cell's size is checked as it is read, too.
        if (!Harden(handle_)) Fail(handle_);
        Execute("PRAGMA cell_size_check=ON");
        // Reading the mode also proves that the file is a database; rollback journal always.
        Execute("PRAGMA journal_mode=DELETE");
        sqlite3_busy_timeout(handle_, 2000);
    } catch (const Error& e) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        path_.clear();
        throw Error(kOpenFailed, "Could not open '" + path.string() + "': " + e.description());
    }
    ++OpenFiles()[Key(path_)];
}

void Connection::OpenReadOnly(const fs::path& path) {
    Close();
    if (std::string fault = NotAFile(path); !fault.empty()) throw Error(kOpenFailed, fault);
    // As an immutable file the engine takes no lock and looks for no journal, so it reads the
    // bytes on disk and writes nothing beside them.
    std::string uri = "file://";
    for (const char c : fs::absolute(path).string()) {
        if (c == '%' || c == '?' || c == '#') {
            static const char digits[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            uri += {'%', digits[byte >> 4], digits[byte & 15]};
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK ||
        !Harden(handle)) {
        const std::string message = Reason(handle);
        sqlite3_close_v2(handle);
        throw Error(kOpenFailed, "Could not open '" + path.string() + "': " + message);
    }
    handle_ = handle;
    path_ = path;
    readOnly_ = true;
    try {
        Execute("PRAGMA cell_size_check=ON");
        // Reading the schema proves that the file is a database.
        Execute("PRAGMA schema_version");
    } catch (const Error& e) {
        Close();
        throw Error(kOpenFailed, "Could not open '" + path.string() + "': " + e.description());
    }
}

void Connection::Close() {
    if (!handle_) return;
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    // A connection that only read holds the file for nobody and leaves its journal alone.
    if (readOnly_) {
        readOnly_ = false;
        path_.clear();
        return;
    }
    auto it = OpenFiles().find(Key(path_));
    if (it != OpenFiles().end() && --it->second <= 0) {
        OpenFiles().erase(it);
        RollBackLeftJournal(path_);
    }
    path_.clear();
}

long Connection::Execute(const std::string& sql, const Params& params) {
    Statement statement;
    Prepare(handle_, sql, params, statement);
    int rc;
    while ((rc = sqlite3_step(statement.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail(handle_);
    return sqlite3_changes(handle_);
}

Recordset Connection::OpenRecordset(const std::string& sql, const Params& params) {
    Statement statement;
    Prepare(handle_, sql, params, statement);
    int columns = sqlite3_column_count(statement.stmt);
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) names.emplace_back(sqlite3_column_name(statement.stmt, c));
    std::vector<std::vector<Value>> rows;
    int rc;
    while ((rc = sqlite3_step(statement.stmt)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(statement.stmt, c));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) Fail(handle_);
    return Recordset(std::move(names), std::move(rows));
}

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.Execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!open_) return;
    try {
        connection_.Execute("ROLLBACK");
    } catch (const Error&) {
        // The engine has already rolled back after a failed statement.
    }
}

void Transaction::Commit() {
    connection_.Execute("COMMIT");
    open_ = false;
}

bool IsHeldOpen(const fs::path& path) { return OpenFiles().count(Key(path)) > 0; }

void CheckDatabase(const fs::path& path, std::initializer_list<const char*> tables) {
    if (std::string fault = NotAFile(path); !fault.empty()) throw Error(kOpenFailed, fault);
    sqlite3* handle = nullptr;
    std::string fault;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || !Harden(handle)) {
        fault = Reason(handle);
    } else {
        Statement check;
        const int prepared = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &check.stmt, nullptr);
        const int stepped = prepared == SQLITE_OK ? sqlite3_step(check.stmt) : prepared;
        if (stepped != SQLITE_ROW)
            fault = Reason(handle);
        else if (const unsigned char* verdict = sqlite3_column_text(check.stmt, 0);
                 !verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok")
            // The check's own lines speak of pages and trees; what they amount to is this.
            fault = sqlite3_errstr(SQLITE_CORRUPT);
        for (const char* table : tables) {
            if (!fault.empty()) break;
            Statement found;
            const std::string sql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
            if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &found.stmt, nullptr) != SQLITE_OK ||
                sqlite3_bind_text(found.stmt, 1, table, -1, SQLITE_STATIC) != SQLITE_OK)
                fault = Reason(handle);
            else if (const int row = sqlite3_step(found.stmt); row == SQLITE_DONE)
                fault = std::string("it holds no table ") + table;
            else if (row != SQLITE_ROW)
                fault = Reason(handle);
        }
    }
    sqlite3_close_v2(handle);
    if (!fault.empty()) throw Error(kOpenFailed, "Could not open '" + path.string() + "': " + fault);
}

void CopyDatabase(const fs::path& source, const fs::path& target) {
    if (IsHeldOpen(target)) throw Error(kFileInUse, "Could not use '" + target.string() + "'; file already in use.");
    if (std::string fault = NotAFile(source); !fault.empty()) throw Error(kOpenFailed, fault);
    {
        files::StagedFile copy(files::StagingName(files::Staging::DatabaseCopy, target));
        if (!copy.CopyFrom(source) || !copy.Rename(target))
            throw Error(kOpenFailed,
                        "Could not copy '" + source.string() + "' to '" + target.string() + "': " + copy.Reason());
    }
    // A journal left by an unfinished transaction of the old target would be rolled back into
    // the new copy, so it goes; only now, so that a copy that failed left the old target with
    // what undoes that transaction.
    const fs::path journal = files::StagingName(files::Staging::DatabaseJournal, target);
    std::error_code ec;
    fs::remove(journal, ec);
    if (ec)
        throw Error(kOpenFailed, "Copied '" + source.string() + "' to '" + target.string() +
                                     "' but could not remove the old journal '" + journal.string() + "': " + ec.message());
}

}  // namespace db
