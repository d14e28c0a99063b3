// The table of checked runs in four forms: text for a terminal, CSV (RFC
// 4180) for a spreadsheet, one JSON document for a program, and one HTML
// page that stands alone (no script, nothing loaded from elsewhere) for a
// club to publish, its runs linked to the page that plays them.
#pragma once

#include "session/RunTable.h"

#include <string>

namespace mirelvon {

enum class TTableFormat { Text, Csv, Json, Html };

// "text", "csv", "json", "html"; false for anything else.
bool ReadTableFormat(const std::string& name, TTableFormat& format);

// The line after the table: the counts, and what is counted apart.
std::string TableSummary(const TRunTable& table);

// Text: a line a row, the categories, then the summary line.
std::string TableText(const TRunTable& table);
// CSV: a header line and a record a row, CRLF after each; UTF-8.
std::string TableCsv(const TRunTable& table);
// JSON: {"runs": [...], "categories": [...], "summary": {...}}.
std::string TableJson(const TRunTable& table);
// HTML: a table for each category, the rows in no category after them;
// each run linked as `page` + its "#run=..." (rows need their links).
std::string TableHtml(const TRunTable& table, const std::string& page);

// Each cleared stage as "stage:seconds:attempts", separated by spaces
// ("1:12.35:2 2:4.10:1"); seconds empty for a run timed by the clock.
std::string StageTimesCell(const TRunRow& row);

// What --verify answers with a table: the table in its form for the
// output, the status of its worst row, and the summary line, which text
// ends with and the other forms leave to the error stream (so the output
// stays one document).
struct TTableAnswer {
    int Status = ReplayAgrees;
    std::string Out;
    std::string Summary;
};
// `format` as --format gives it (empty: text), `page` as --page (empty:
// index.html beside the table). The options' Links are set for HTML.
TTableAnswer VerifyTable(const IRunInputs& inputs, const std::string& format,
                         const std::string& page, TCheckOptions check);

// The progress line a terminal shows while a table is checked, rewritten
// in place about a hundred times in all, and wiped when the last run is
// done; empty when nothing need be written now.
std::string ProgressText(std::size_t done, std::size_t total);

// Whether --verify makes a table: anything but one file or link named
// alone with no --format, which is answered as it always was.
bool TableWanted(std::size_t inputs, bool firstIsFolder, const std::string& format);

} // namespace mirelvon
