/*
 * Runs SQL statements for the model and turns their failures into report texts. Execute, Query and
 * OpenTable write a label into the run before they touch the database and let a db::Error pass
 * through, so ReportCurrentError can later combine that label with the error. MakeConnection,
 * OpenRecordSet and FilterField instead build the report themselves and throw it as ModelFailure.
 * The value helpers bring numbers into the precision in which the run stores and compares them.
 */
#include "tessaryn/model/Database_Actions.h"

#include <cmath>
#include <limits>
#include <new>

#include "platform/forms/Numbers.h"
#include "tessaryn/model/RunState.h"

namespace Database_Actions {
namespace {

const char* const kLineEnd = "\r\n";

std::string ShownValue(const db::Value& value) {
    switch (value.kind()) {
        case db::Value::Kind::Null: return "Null";
        case db::Value::Kind::Integer: return std::to_string(value.integer());
        case db::Value::Kind::Real: return forms::GeneralForm(value.real());
        // Text leaves the switch and is quoted below, with inner apostrophes doubled: O'Brien
        // becomes 'O''Brien'.
        case db::Value::Kind::Text: break;
    }
    std::string shown = "'";
    for (char c : value.text()) shown += c == '\'' ? std::string("''") : std::string(1, c);
    return shown + "'";
}

std::string TableSql(const std::string& table, bool withRowid) {
    return std::string("SELECT ") + (withRowid ? "rowid, " : "") + "* FROM " + QuoteIdentifier(table) + " ORDER BY rowid;";
}

}  // namespace

void Fail(const std::string& message) { throw ModelFailure(message); }

std::string ReportModelError(const std::string& routine, const std::string& sql, long number,
                             const std::string& description, const std::string& source) {
    return "Error in Subroutine " + routine + kLineEnd + "Last strSQL " + sql + kLineEnd + "Number " +
           std::to_string(number) + kLineEnd + description + kLineEnd + "Error Source " + source + kLineEnd;
}

std::string ReportCurrentError(const RunState& run) {
    try {
        // Throws the exception being handled once more, so that its type picks the report. With
        // none being handled, a bare throw ends the program through std::terminate. The bad_alloc
        // handler must precede the one for std::exception, its base class.
        throw;
    } catch (const db::Error& e) {
        return ReportModelError(run.CurrentRoutine, run.LastSql, e.number(), e.description());
    } catch (const std::bad_alloc&) {
        return ReportModelError(run.CurrentRoutine, run.LastSql, 7, "Out of memory");
    } catch (const std::exception& e) {
        return ReportModelError(run.CurrentRoutine, run.LastSql, 5, e.what());
    } catch (...) {
        return ReportModelError(run.CurrentRoutine, run.LastSql, 5, "Unknown error");
    }
}

std::string SqlWithValues(const std::string& sql, const db::Params& params) {
    std::string shown;
    shown.reserve(sql.size() + 16 * params.size());
    size_t next = 0;
    char quote = 0;
    for (char c : sql) {
        // Inside quotes a `?` is plain text. A doubled quote closes and reopens the quoted part,
        // so in a = 'x?''y' AND b = ? just the last mark takes a value. Marks beyond the given
        // values stay as they are.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && next < params.size()) {
            shown += ShownValue(params[next++]);
            continue;
        }
        shown += c;
    }
    return shown;
}

std::string Placeholders(size_t count) {
    std::string marks;
    // Three items give "?, ?, ?"; zero items give an empty text.
    for (size_t i = 0; i < count; ++i) marks += i ? ", ?" : "?";
    return marks;
}

std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    // An inner double quote is doubled, so it can't end the identifier early.
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

double SingleNumber(float value) {
    if (!std::isfinite(value)) return value;
    // 0.6f widened directly would be about 0.60000002; going through the 7-digit text gives 0.6. A
    // text that can't be parsed falls back to the widened value.
    return forms::ParseNumber(forms::GeneralForm(value, 7)).value_or(value);
}

float ToSingle(double value) {
    // The range is tested before the cast, because converting a finite double outside the float
    // range is undefined in C++. Infinity and NaN pass through without an error.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) throw db::Error(db::kOverflow, "Overflow");
    return static_cast<float>(value);
}

db::Value SingleValue(float value) { return db::Value(SingleNumber(value)); }

db::Value DecimalValue(double value) {
    // Infinity and NaN have no two-decimal text, so they bypass the rounding.
    if (!std::isfinite(value)) return db::Value(value);
    return db::Value(forms::ParseNumber(forms::FixedForm(value, 2)).value_or(value));
}

void MakeConnection(RunState&, const std::filesystem::path& path, db::Connection& connection) {
    try {
        connection.Open(path);
    } catch (const db::Error& e) {
        throw ModelFailure(ReportModelError("MakeConnection", path.string(), e.number(), e.description()));
    }
}

db::Recordset OpenRecordSet(RunState& run, db::Connection& connection, const std::string& table) {
    run.LastSql = "";
    try {
        return connection.OpenRecordset(TableSql(table, false));
    } catch (const db::Error& e) {
        throw ModelFailure(ReportModelError("Open RecordSet", run.LastSql, e.number(), e.description()));
    }
}

db::Recordset FilterField(RunState& run, db::Connection& connection, const std::string& table,
                          const std::string& field, const db::Value& value) {
    const std::string label = "Filter Field Function";
    const std::string sql =
        "SELECT * FROM " + QuoteIdentifier(table) + " WHERE " + QuoteIdentifier(field) + " = ? ORDER BY rowid;";
    try {
        run.LastSql = SqlWithValues(sql, {value});
        return connection.OpenRecordset(sql, {value});
    } catch (const db::Error& e) {
        // The old program showed a second box after the report; both texts end the run together.
        throw ModelFailure(ReportModelError(label, run.LastSql, e.number(), e.description()) + e.description() +
                           kLineEnd + "Tessaryn" + kLineEnd + label + kLineEnd + run.LastSql);
    }
}

long Execute(RunState& run, db::Connection& connection, const std::string& sql, const db::Params& params) {
    // The label is set first, so when the statement throws it is already the one to report.
    run.LastSql = SqlWithValues(sql, params);
    return connection.Execute(sql, params);
}

void DropIgnoringFailure(RunState& run, db::Connection& connection, const std::string& table) {
    try {
        // Execute replaces LastSql, so afterwards the label shows this DROP even if it failed.
        // Errors of other types than db::Error still pass through.
        Execute(run, connection, "DROP TABLE " + QuoteIdentifier(table) + ";");
    } catch (const db::Error&) {
    }
}

db::Recordset Query(RunState& run, db::Connection& connection, const std::string& sql, const db::Params& params) {
    run.LastSql = SqlWithValues(sql, params);
    return connection.OpenRecordset(sql, params);
}

db::Recordset OpenTable(RunState& run, db::Connection& connection, const std::string& table, bool withRowid) {
    run.CurrentTable = table;
    // A label rather than SQL: a report on a failed open shows this text instead of the SELECT.
    run.LastSql = "Open Table " + table;
    return connection.OpenRecordset(TableSql(table, withRowid));
}

}  // namespace Database_Actions
