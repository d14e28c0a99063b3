// The table's four forms. CSV and JSON carry the same fields a row, so a
// program reading either finds the same runs; text and HTML are for people.
#include "session/RunTableFormats.h"

#include "core/NumberFormat.h"
#include "session/RunVerdict.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mirelvon {

namespace {

// One field of a row as CSV and JSON give it.
struct TField {
    // Column title in CSV and key in JSON. Both writers take it from here, so a new spelling
    // changes both forms for every program that reads them.
    const char* Name;
    std::string Value;
    bool Present = true; // absent: an empty CSV field, JSON's null
    // When set, Value goes into the JSON without quotes, so set it only for text that is a JSON
    // number already, such as std::to_string gives for an integer.
    bool Number = false; // JSON: as a number, not a string
};

// A file's name as the system gave it may be any bytes; the forms that
// promise UTF-8 show what is no UTF-8 as U+FFFD.
std::string Utf8(const std::string& text) {
    // A well-formed sequence is copied whole; a byte that begins none is replaced and passed over
    // alone.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // char may be signed. Every byte from 0x80 up would then be negative and pass the test for
        // ASCII below.
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The length the first byte announces, 0 when no character can begin with it: 0x80 to 0xBF
        // only continue one, 0xC0 and 0xC1 could start only overlong forms, and 0xF5 and up would
        // pass U+10FFFF.
        const std::size_t n = b < 0x80                 ? 1
                              : b >= 0xC2 && b <= 0xDF ? 2
                              : b >= 0xE0 && b <= 0xEF ? 3
                              : b >= 0xF0 && b <= 0xF4 ? 4
                                                       : 0;
        // The length is tested before any further byte is read, so a name cut off inside a
        // character is not read past its end.
        bool whole = n != 0 && i + n <= text.size();
        for (std::size_t k = 1; whole && k < n; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole && n >= 3) {
            // No overlong form, no surrogate, nothing past U+10FFFF.
            const unsigned c = static_cast<unsigned char>(text[i + 1]);
            // The second byte decides all four cases. E0 80 AF would be '/' spelled in three
            // bytes, ED A0 80 the surrogate U+D800, and F4 90 80 80 is U+110000, one past the last
            // character.
            whole = !(b == 0xE0 && c < 0xA0) && !(b == 0xED && c >= 0xA0) &&
                    !(b == 0xF0 && c < 0x90) && !(b == 0xF4 && c >= 0x90);
        }
        if (whole) {
            out.append(text, i, n);
            i += n;
        } else {
            // The step is one byte, not n, so the next byte gets its own chance to begin a
            // character: E2 82 41 gives two U+FFFD and then "A", where a step of three would
            // swallow the letter.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// Tells whether Ticks and Replayed hold something from a replay. For the other findings the
// writers give those columns as absent or blank, not as zeros that look like results.
bool Played(const TRunRow& row) {
    return row.Finding == TRunFinding::Verified || row.Finding == TRunFinding::Differs ||
           row.Finding == TRunFinding::WatchOnly;
}

std::string VerdictWords(const TRunRow& row) {
    // Differs and WatchOnly leave the switch and give Detail as it stands. With no default, a
    // finding added later would do the same until it gets a case here.
    switch (row.Finding) {
    case TRunFinding::Verified:
        return "verified";
    case TRunFinding::OtherRules:
        return "other rules version " + std::to_string(row.Header.RulesVersion) + " (" +
               row.Detail + ")";
    case TRunFinding::Damaged:
        // rfind from position 0 can match only at the start, so this is a prefix test: "cut short"
        // becomes "damaged: cut short", while a Detail that begins with "damaged" is not given the
        // word twice.
        return row.Detail.rfind("damaged", 0) == 0 ? row.Detail : "damaged: " + row.Detail;
    case TRunFinding::NotReplay:
        return row.Detail == "not a replay" ? row.Detail : "not read: " + row.Detail;
    case TRunFinding::Differs:
    case TRunFinding::WatchOnly:
        break;
    }
    return row.Detail;
}

// Every row must give the same fields in the same order: TableCsv takes its header from an empty
// row and matches values to it by position alone. A value that is not known is marked absent,
// never dropped from the list.
std::vector<TField> Fields(const TRunRow& row, std::size_t number) {
    const bool header = row.HasHeader;
    const bool claim = header && row.Claimed.Ending != TRunEnding::None;
    const bool played = Played(row);
    // A run can be played again without reaching an ending. Its played_score is then absent,
    // though ticks and stage_times are still given.
    const bool replayed = played && row.Replayed.Ending != TRunEnding::None;
    auto n = [](std::int64_t v) { return std::to_string(v); };
    // Mode and start stage come from the claim when there is one, otherwise from the header.
    // last_stage is the claim's and LastStage the header's setting, so they are two columns. The
    // seed is not marked as a number, so JSON quotes it.
    return {
        {"row", n(static_cast<std::int64_t>(number)), true, true},
        {"file", Utf8(row.File)},
        {"sha256", row.Sha256, !row.Sha256.empty()},
        {"duplicate_of", n(static_cast<std::int64_t>(row.DuplicateOf)), row.DuplicateOf != 0, true},
        {"duplicate_how", row.DuplicateHow, row.DuplicateOf != 0},
        {"name", row.Name, header && row.HasName},
        {"verdict", FindingName(row.Finding)},
        {"detail", VerdictWords(row)},
        {"status", n(row.Status), true, true},
        {"rules_version", n(row.Header.RulesVersion), header, true},
        {"mode", ModeName(claim ? row.Claimed.Mode : row.Header.Mode), header},
        {"start_stage", n(claim ? row.Claimed.StartStage : row.Header.StartStage), header, true},
        {"last_stage", n(row.Claimed.LastStage), claim, true},
        {"claimed_score", n(row.Claimed.Score), claim, true},
        {"played_score", n(row.Replayed.Score), replayed, true},
        {"seed", std::to_string(row.Header.Seed), header},
        {"LastStage", n(row.Header.LastStage), header, true},
        {"GameTime", n(row.Header.GameTime), header, true},
        {"Interval", n(row.Header.Interval), header, true},
        {"ticks", n(row.Ticks), played, true},
        {"stage_times", StageTimesCell(row), played},
        {"category", n(static_cast<std::int64_t>(row.Category)), row.Category != 0, true},
        {"place", n(static_cast<std::int64_t>(row.Place)), row.Place != 0, true},
    };
}

std::string CsvField(const std::string& text) {
    // Only a comma, a quote or a line break could be taken for the end of a field or record; other
    // text needs no quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled: a"b goes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Compared as unsigned, bytes from 0x80 up are not mistaken for control characters. They
        // are copied unchanged, so the result is UTF-8 only if the text was.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(u));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Html(const std::string& text) {
    std::string out;
    // Each character is looked at once, so the & of an entity just written is not escaped again.
    // Both quotes are covered because the result also goes inside an href attribute.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Takes plain text: markup passed in would be shown as text. Cells holding a link or a code
// element are therefore put together in TableHtml itself.
std::string Cell(const std::string& text) {
    return "<td>" + Html(text) + "</td>";
}

std::string StagesInWords(const TRunRow& row) {
    std::string out;
    for (const TStageClear& c : row.Clears) {
        // Empty for a run timed by the player's clock, whose ticks have no fixed length; the tick
        // count is shown instead.
        const std::string seconds = ClearSeconds(c, row.Header.Interval);
        if (!out.empty()) out += ", ";
        out += std::to_string(c.Stage) + ": " +
               (seconds.empty() ? FormatN(c.Ticks) + " ticks" : seconds + " s");
        if (c.Attempts > 1) out += " (" + std::to_string(c.Attempts) + " attempts)";
    }
    return out;
}

std::string ScoreOf(const TReplayClaim& claim) {
    if (claim.Ending == TRunEnding::None) return "not ended";
    return ClaimText(claim);
}

} // namespace

// `format` is left as it was when the name is refused, which VerifyTable relies on. The match is
// exact, so "CSV" is refused.
bool ReadTableFormat(const std::string& name, TTableFormat& format) {
    if (name == "text")
        format = TTableFormat::Text;
    else if (name == "csv")
        format = TTableFormat::Csv;
    else if (name == "json")
        format = TTableFormat::Json;
    else if (name == "html")
        format = TTableFormat::Html;
    else
        return false;
    return true;
}

std::string StageTimesCell(const TRunRow& row) {
    std::string out;
    for (const TStageClear& c : row.Clears) {
        if (!out.empty()) out += ' ';
        // Both colons are written even when the seconds are empty, as in "1::2", so a reader can
        // still split each stage into three parts.
        out += std::to_string(c.Stage) + ":" + ClearSeconds(c, row.Header.Interval) + ":" +
               std::to_string(c.Attempts);
    }
    return out;
}

std::string TableSummary(const TRunTable& table) {
    return CountsLine(table.Counts) + "\n";
}

std::string TableText(const TRunTable& table) {
    std::string out;
    for (std::size_t i = 0; i < table.Rows.size(); ++i) {
        const TRunRow& row = table.Rows[i];
        // Numbered from 1, as DuplicateOf and the categories' row lists are shown, so the numbers
        // can be followed from one to the other.
        out += std::to_string(i + 1) + ". " + row.File + ": ";
        if (row.DuplicateOf)
            out += row.DuplicateHow + " as row " + std::to_string(row.DuplicateOf) + "; ";
        out += VerdictWords(row);
        if (Played(row)) {
            // One score when claim and replay agree in full, both when they differ in anything.
            if (row.Claimed == row.Replayed)
                out += "; " + ScoreOf(row.Claimed);
            else
                out +=
                    "; claimed " + ScoreOf(row.Claimed) + ", played again " + ScoreOf(row.Replayed);
            if (row.HasName) out += " by \"" + row.Name + "\"";
            out += "; " + FormatN(row.Ticks) + " ticks";
            if (!row.Clears.empty()) out += "; stages " + StagesInWords(row);
        }
        if (row.Place)
            out += "; place " + std::to_string(row.Place) + " in category " +
                   std::to_string(row.Category);
        else if (row.Category)
            out += "; category " + std::to_string(row.Category);
        out += "\n";
    }
    for (std::size_t c = 0; c < table.Categories.size(); ++c)
        out +=
            "category " + std::to_string(c + 1) + ": " + CategoryText(table.Categories[c]) + "\n";
    return out + TableSummary(table);
}

std::string TableCsv(const TRunTable& table) {
    std::string out;
    // An empty row, built only for its field names; its values are not used.
    const std::vector<TField> names = Fields(TRunRow{}, 0);
    for (std::size_t f = 0; f < names.size(); ++f)
        out += (f ? "," : "") + std::string(names[f].Name);
    out += "\r\n";
    for (std::size_t i = 0; i < table.Rows.size(); ++i) {
        const std::vector<TField> fields = Fields(table.Rows[i], i + 1);
        // An absent field still gets its comma, or the values after it would move one column to
        // the left.
        for (std::size_t f = 0; f < fields.size(); ++f)
            out += (f ? "," : "") + (fields[f].Present ? CsvField(fields[f].Value) : "");
        out += "\r\n";
    }
    return out;
}

std::string TableJson(const TRunTable& table) {
    std::string out = "{\n  \"runs\": [";
    for (std::size_t i = 0; i < table.Rows.size(); ++i) {
        const TRunRow& row = table.Rows[i];
        out += i ? ",\n    {" : "\n    {";
        const std::vector<TField> fields = Fields(row, i + 1);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const TField& field = fields[f];
            out += (f ? ", " : "") + JsonString(field.Name) + ": ";
            out += !field.Present ? "null" : field.Number ? field.Value : JsonString(field.Value);
        }
        // The clears once more as objects, beside the stage_times string, so a program need not
        // split it. A row without clears gets an empty array.
        out += ", \"stages\": [";
        for (std::size_t s = 0; s < row.Clears.size(); ++s) {
            const TStageClear& c = row.Clears[s];
            // Goes out unquoted as a JSON number, or as null when there are no seconds to give.
            const std::string seconds = ClearSeconds(c, row.Header.Interval);
            out += (s ? ", " : "") + std::string("{\"stage\": ") + std::to_string(c.Stage) +
                   ", \"ticks\": " + std::to_string(c.Ticks) +
                   ", \"seconds\": " + (seconds.empty() ? "null" : seconds) +
                   ", \"attempts\": " + std::to_string(c.Attempts) + "}";
        }
        out += "]}";
    }
    // With no rows the bracket closes on the line that opened it, giving "[]".
    out += table.Rows.empty() ? "],\n  \"categories\": [" : "\n  ],\n  \"categories\": [";
    for (std::size_t c = 0; c < table.Categories.size(); ++c) {
        const TRunCategory& k = table.Categories[c];
        out += c ? ",\n    {" : "\n    {";
        out += "\"category\": " + std::to_string(c + 1) +
               ", \"rules_version\": " + std::to_string(k.RulesVersion) +
               ", \"mode\": " + JsonString(ModeName(k.Mode)) +
               ", \"start_stage\": " + std::to_string(k.StartStage) +
               ", \"LastStage\": " + std::to_string(k.LastStage) +
               ", \"GameTime\": " + std::to_string(k.GameTime) +
               ", \"Interval\": " + std::to_string(k.Interval) + ", \"rows\": [";
        // Rows holds indexes from 0; adding 1 makes them agree with each run's "row" field.
        for (std::size_t r = 0; r < k.Rows.size(); ++r)
            out += (r ? ", " : "") + std::to_string(k.Rows[r] + 1);
        out += "]}";
    }
    out += table.Categories.empty() ? "],\n" : "\n  ],\n";
    const TRunCounts& n = table.Counts;
    out += "  \"summary\": {\"verified\": " + std::to_string(n.Verified) +
           ", \"differ\": " + std::to_string(n.Differ) +
           ", \"damaged\": " + std::to_string(n.Damaged) +
           ", \"watch_only\": " + std::to_string(n.WatchOnly) +
           ", \"other_rules\": " + std::to_string(n.OtherRules) +
           ", \"not_replays\": " + std::to_string(n.NotReplays) +
           ", \"status\": " + std::to_string(table.Status) +
           ", \"line\": " + JsonString(CountsLine(n)) + "}\n}\n";
    return out;
}

std::string TableHtml(const TRunTable& table, const std::string& page) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Mirelvon: checked runs</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;margin-bottom:1.5em}"
        "th,td{border:1px solid #999;padding:.2em .5em;text-align:left}"
        "code{font-size:.8em}\n"
        "</style>\n</head>\n<body>\n<h1>Checked runs</h1>\n<p>" +
        Html(CountsLine(table.Counts)) + "</p>\n";
    // Without a link the name stands alone. Page and fragment are joined first and escaped
    // together, since both end up in the same attribute.
    auto fileCell = [&](const TRunRow& row) {
        if (row.Link.empty()) return Cell(Utf8(row.File));
        return "<td><a href=\"" + Html(page + row.Link) + "\">" + Html(Utf8(row.File)) +
               "</a></td>";
    };
    for (std::size_t c = 0; c < table.Categories.size(); ++c) {
        const TRunCategory& k = table.Categories[c];
        out += "<h2>Category " + std::to_string(c + 1) + ": " + Html(CategoryText(k)) +
               "</h2>\n<table>\n<thead><tr><th>Place</th><th>Name</th><th>Score played "
               "again</th><th>Claimed</th><th>Verdict</th><th>Stage times</th><th>Ticks</th>"
               "<th>Seed</th><th>Run</th><th>Row</th><th>SHA-256</th></tr></thead>\n<tbody>\n";
        // `i` is the row's index in the whole table, not in the category, so the Row column agrees
        // with "as row" in another row's verdict.
        for (const std::size_t i : k.Rows) {
            const TRunRow& row = table.Rows[i];
            std::string verdict = VerdictWords(row);
            if (row.DuplicateOf)
                verdict += "; " + row.DuplicateHow + " as row " + std::to_string(row.DuplicateOf);
            const bool played = Played(row);
            out += "<tr>" + Cell(row.Place ? std::to_string(row.Place) : "") +
                   Cell(row.HasName ? row.Name : "") +
                   Cell(played && row.Replayed.Ending != TRunEnding::None
                            ? FormatN(std::int64_t{row.Replayed.Score})
                            : "") +
                   Cell(row.Claimed.Ending != TRunEnding::None ? ClaimText(row.Claimed) : "") +
                   Cell(verdict) + Cell(played ? StagesInWords(row) : "") +
                   Cell(played ? FormatN(row.Ticks) : "") + Cell(std::to_string(row.Header.Seed)) +
                   fileCell(row) + Cell(std::to_string(i + 1)) + "<td><code>" + Html(row.Sha256) +
                   "</code></td></tr>\n";
        }
        out += "</tbody>\n</table>\n";
    }
    // Puts off the heading until a row without a category turns up, so a table that has none gets
    // no empty section; the closing tags depend on it too.
    bool any = false;
    for (std::size_t i = 0; i < table.Rows.size(); ++i) {
        const TRunRow& row = table.Rows[i];
        if (row.Category) continue;
        if (!any)
            out += "<h2>Not played</h2>\n<table>\n<thead><tr><th>Row</th><th>File</th>"
                   "<th>Why</th><th>SHA-256</th></tr></thead>\n<tbody>\n";
        any = true;
        out += "<tr>" + Cell(std::to_string(i + 1)) + Cell(Utf8(row.File)) +
               Cell(VerdictWords(row)) + "<td><code>" + Html(row.Sha256) + "</code></td></tr>\n";
    }
    if (any) out += "</tbody>\n</table>\n";
    return out + "</body>\n</html>\n";
}

TTableAnswer VerifyTable(const IRunInputs& inputs, const std::string& format,
                         const std::string& page, TCheckOptions check) {
    TTableFormat form = TTableFormat::Text;
    // An empty or refused name leaves the form at Text.
    if (!format.empty()) ReadTableFormat(format, form);
    // Set before CheckRuns, which makes the links along with the rows, and whatever the caller
    // asked for; `check` is a copy, so the caller's options do not change.
    check.Links = form == TTableFormat::Html;
    const TRunTable table = CheckRuns(inputs, check);
    TTableAnswer answer;
    answer.Status = table.Status;
    answer.Summary = TableSummary(table);
    switch (form) {
    case TTableFormat::Text:
        answer.Out = TableText(table);
        answer.Summary.clear(); // the text's last line already
        break;
    case TTableFormat::Csv:
        answer.Out = TableCsv(table);
        break;
    case TTableFormat::Json:
        answer.Out = TableJson(table);
        break;
    // A page given as "play.html#x" is cut to "play.html"; without a '#', find gives npos and
    // substr keeps it all.
    case TTableFormat::Html:
        // Only the run's own fragment follows the page's address.
        answer.Out = TableHtml(table, page.empty() ? "index.html" : page.substr(0, page.find('#')));
        break;
    }
    return answer;
}

std::string ProgressText(std::size_t done, std::size_t total) {
    const std::string line = "checked " + FormatN(static_cast<std::int64_t>(done)) + " of " +
                             FormatN(static_cast<std::int64_t>(total)) + " runs";
    // Blanks out the line with spaces. The line for the last run is the longest, as `done` has
    // then as many digits as `total`, so nothing of an earlier one remains.
    if (done >= total) return "\r" + std::string(line.size(), ' ') + "\r";
    // A total of 1000 gives a step of 10. Under 100 the division gives 0, and the 1 keeps the
    // remainder below from dividing by zero.
    const std::size_t step = std::max<std::size_t>(1, total / 100);
    if (done % step != 0) return {};
    return "\r" + line;
}

bool TableWanted(std::size_t inputs, bool firstIsFolder, const std::string& format) {
    // No inputs at all also make a table, an empty one, and so does a folder holding a single run.
    return inputs != 1 || firstIsFolder || !format.empty();
}

} // namespace mirelvon
