#pragma once
#include <exception>
#include <filesystem>
#include <string>

#include "platform/db/db.h"

namespace SetUp_ScenarioAndTactics {
struct RunState;
}

// Database access of the model run and its failure funnel. Every statement of the model goes
// through Execute, Query or OpenTable, which keep the run's labels (LastSql shows the statement
// with its values) so that a failure is reported with the statement that failed.
namespace Database_Actions {

using SetUp_ScenarioAndTactics::RunState;

// The one failure of the model: an error report or the message of an expected failure. Model
// procedures raise it (or let a db::Error escape, which the run turns into a report); only
// RunTessaryn catches it, and its text becomes the run's "failed" outcome.
class ModelFailure : public std::exception {
public:
    explicit ModelFailure(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// An expected failure (a required table without rows): its message ends the run.
[[noreturn]] void Fail(const std::string& message);

// The model's error report, every line ended by CR LF.
std::string ReportModelError(const std::string& routine, const std::string& sql, long number,
                             const std::string& description, const std::string& source = "Tessaryn");
// The report of whatever was thrown while `run` ran a procedure: its labels and the error's
// number and description. Call it only inside a catch block.
std::string ReportCurrentError(const RunState& run);

// The statement as it ran: each `?` outside quotes shows its value (texts between apostrophes,
// numbers in their general form, Null as Null).
std::string SqlWithValues(const std::string& sql, const db::Params& params);
// The parameter marks of an IN list or a VALUES list: one `?` per item, joined by ", ".
std::string Placeholders(size_t count);
// A table or column name as an SQL identifier, in double quotes.
std::string QuoteIdentifier(const std::string& name);
// A single-precision value as the run stores and compares it: the double of its 7-significant-
// digit text, as the old statements carried it (0.6f gives 0.6, 1.2f x 0.8f gives 0.96).
double SingleNumber(float value);
// A double as a single-precision value; beyond the single range it fails with Overflow.
float ToSingle(double value);
db::Value SingleValue(float value);
// A value of a DECIMAL(10,2) column: rounded to two decimals, a half away from zero.
db::Value DecimalValue(double value);

// Opens the database file into `connection` (closing what it held); a failure raises the report
// labelled "MakeConnection" with the path as its statement.
void MakeConnection(RunState& run, const std::filesystem::path& path, db::Connection& connection);
// All rows of a table in table order; LastSql is left empty, and a failure raises the report
// labelled "Open RecordSet".
db::Recordset OpenRecordSet(RunState& run, db::Connection& connection, const std::string& table);
// The rows of a table whose field equals the value, as a bound look-up; a failure raises the
// report labelled "Filter Field Function" followed by the error, its source, the label and LastSql.
db::Recordset FilterField(RunState& run, db::Connection& connection, const std::string& table,
                          const std::string& field, const db::Value& value);

// Runs one statement with its values bound, after copying it into LastSql.
long Execute(RunState& run, db::Connection& connection, const std::string& sql, const db::Params& params = {});
// Drops a work table at the end of a step, passing over any failure (a table never made).
void DropIgnoringFailure(RunState& run, db::Connection& connection, const std::string& table);
// Opens the rows of one query, after copying it into LastSql.
db::Recordset Query(RunState& run, db::Connection& connection, const std::string& sql, const db::Params& params = {});
// All rows of a table in table order (rowid order); CurrentTable names it and LastSql reads
// "Open Table <name>". With withRowid the first field, "rowid", keys each row for an UPDATE.
db::Recordset OpenTable(RunState& run, db::Connection& connection, const std::string& table, bool withRowid = false);

}  // namespace Database_Actions
