/*
 * Turns a CSV batch list into checked lines and then reads each line's settings. readManifest
 * feeds the text to libcsv one line at a time; its two callbacks gather fields and records in a
 * shared Records, along with the line each record started on, so that errors can name it. The
 * first record becomes the header and is checked against manifestColumns before the others are
 * taken as lines. lineSettings runs later on a line that passed, and relies on that line having
 * one cell for each column.
 */
#include "tools/manifest.h"

#include "dsp/parameters.h"
#include "tools/closest_match.h"
#include "tools/command_line.h"
#include "tools/failure.h"
#include "tools/render/safe_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csv.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <sys/stat.h>

namespace mistvale::tools {

namespace {

// What libcsv hands back: the fields of the record being read, each record as it ends.
struct Records {
    std::vector<std::vector<std::string>> records;
    std::vector<std::size_t> starts;
    std::vector<std::string> fields;
    std::size_t line = 0;        // the line being fed
    std::size_t start = 0;       // of the record being read
    bool betweenRecords = true;  // no field of a record read since the last one ended
};

void fieldRead(void* text, std::size_t size, void* data)
{
    auto& r = *static_cast<Records*>(data);
    r.fields.emplace_back(static_cast<const char*>(text), size);
}

// Called by libcsv at the end of a record. The moved-from vector is cleared so that the next
// record starts from a known empty state.
void recordRead(int, void* data)
{
    auto& r = *static_cast<Records*>(data);
    r.records.push_back(std::move(r.fields));
    r.starts.push_back(r.start);
    r.fields.clear();
    r.betweenRecords = true;
}

// Spaces are part of a field (RFC 4180), so a file name keeps its blanks.
int noSpaces(unsigned char)
{
    return 0;
}

// True for an empty line too. Such a line between records must not count as the start of one.
bool blank(const std::string& line)
{
    return line.find_first_not_of("\r\n") == std::string::npos;
}

}  // namespace

int Manifest::column(const std::string& name) const
{
    // The first match is the sole one, since readManifest refuses a column that comes twice.
    const auto at = std::find(columns.begin(), columns.end(), name);
    return at == columns.end() ? -1 : static_cast<int>(at - columns.begin());
}

std::string Manifest::where(const ManifestLine& line) const
{
    return (path == "-" ? std::string("the manifest") : path) + " line " + std::to_string(line.line);
}

std::vector<std::string> manifestColumns()
{
    std::vector<std::string> names = {"input", "output", "preset", "gain"};
    for (const Parameter& p : kParameters) names.emplace_back(p.symbol);
    return names;
}

Manifest readManifest(const std::string& path)
{
    Manifest m;
    m.path = path;
    const std::string name = path == "-" ? "the manifest" : path;
    std::ifstream file;
    std::istream* in = &std::cin;
    struct stat status {};
    if (path != "-") {
        if (stat(path.c_str(), &status) != 0) usageError("--manifest " + path + ": " + std::strerror(errno));
        if (S_ISDIR(status.st_mode)) usageError("--manifest " + path + ": is a folder, not a CSV file");
        file.open(path, std::ios::binary);
        if (!file) usageError("--manifest " + path + ": " + std::strerror(errno));
        in = &file;
    }
    // Relative paths start from the manifest's folder; a stream's are the working folder's.
    m.folder = path != "-" && S_ISREG(status.st_mode) ? folderOf(path) : ".";

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) fail("out of memory");
    // Frees the parser's buffer on each way out, the throwing ones included; the parser itself is
    // on the stack.
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> held(&parser, csv_free);
    csv_set_space_func(&parser, noSpaces);
    Records r;
    std::string line;
    while (std::getline(*in, line)) {
        ++r.line;
        // Left in, the mark would become part of the first column's name, and "input" would not be
        // recognised.
        if (r.line == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a byte-order mark
        // getline drops the newline, but libcsv ends a record on it and keeps it inside a quoted
        // field. A last line without one gets none; csv_fini ends that record.
        if (!in->eof()) line += '\n';
        if (r.betweenRecords && !blank(line)) {
            r.start = r.line;
            r.betweenRecords = false;
        }
        // csv_parse returns the number of bytes it took, so fewer than it was given means it
        // stopped at an error.
        if (csv_parse(&parser, line.data(), line.size(), fieldRead, recordRead, &r) == line.size()) continue;
        if (csv_error(&parser) != CSV_EPARSE) fail("out of memory");
        usageError(name + " line " + std::to_string(r.line) +
                   ": a quote inside a field that does not start with one, or text after a field's closing quote "
                   "(quote the whole field, and double the quotes in it)");
    }
    if (in->bad()) usageError("--manifest " + name + ": cannot read it: " + std::strerror(errno));
    // Delivers a last record that had no newline. With CSV_STRICT_FINI it fails on an open quote,
    // and the line named is where that record began, not the end of the file.
    if (csv_fini(&parser, fieldRead, recordRead, &r) != 0)
        usageError(name + " line " + std::to_string(r.start) + ": a quoted field is never closed");
    if (r.records.empty()) usageError(name + ": is empty; its first line names the columns (input,output,...)");

    m.columns = r.records.front();
    const std::vector<std::string> known = manifestColumns();
    for (std::size_t i = 0; i < m.columns.size(); ++i) {
        const std::string& c = m.columns[i];
        if (std::find(known.begin(), known.end(), c) == known.end()) {
            const std::string near = closestMatch(c, known);
            std::string all;
            for (const std::string& k : known) all += (all.empty() ? "" : ", ") + k;
            usageError(name + " line " + std::to_string(r.starts.front()) + ": no column is called '" + c + "'" +
                       (near.empty() ? "" : "; did you mean " + near + "?") + " (the columns: " + all + ")");
        }
        // Looks just at the columns before this one: in "input,output,input" the third, at index
        // 2, finds index 0.
        if (std::find(m.columns.begin(), m.columns.begin() + static_cast<std::ptrdiff_t>(i), c) !=
            m.columns.begin() + static_cast<std::ptrdiff_t>(i))
            usageError(name + " line " + std::to_string(r.starts.front()) + ": the column " + c + " comes twice");
    }
    for (const char* needed : {"input", "output"})
        if (m.column(needed) < 0)
            usageError(name + " line " + std::to_string(r.starts.front()) + ": its header has no " + needed +
                       " column (the first line names the columns: input, output and any settings)");
    // Record 0 is the header. A manifest with a header alone is accepted and has no lines.
    for (std::size_t i = 1; i < r.records.size(); ++i) {
        ManifestLine l{r.starts[i], std::move(r.records[i])};
        // After this check an index from column() is valid in the line's cells, which the input
        // and output check below and lineSettings both need.
        if (l.cells.size() != m.columns.size())
            usageError(m.where(l) + ": has " + std::to_string(l.cells.size()) + " fields where the header has " +
                       std::to_string(m.columns.size()));
        for (const char* needed : {"input", "output"})
            if (l.cells[static_cast<std::size_t>(m.column(needed))].empty())
                usageError(m.where(l) + ": its " + std::string(needed) + " is empty");
        m.lines.push_back(std::move(l));
    }
    return m;
}

LineSettings lineSettings(const Manifest& m, const ManifestLine& line)
{
    LineSettings settings;
    // Null both for a column the header lacks and for an empty cell, so the two mean the same:
    // nothing set.
    auto cell = [&](const std::string& column) -> const std::string* {
        const int at = m.column(column);
        if (at < 0 || line.cells[static_cast<std::size_t>(at)].empty()) return nullptr;
        return &line.cells[static_cast<std::size_t>(at)];
    };
    if (const std::string* preset = cell("preset")) settings.preset = *preset;
    for (int i = 0; i < kParameterCount; ++i)
        if (const std::string* value = cell(kParameters[i].symbol))
            settings.values.emplace_back(
                i, static_cast<float>(numberWithin(m.where(line) + ": " + kParameters[i].symbol, *value,
                                                   kParameters[i].minimum, kParameters[i].maximum)));
    if (const std::string* gain = cell("gain"))
        settings.gainDb = numberWithin(m.where(line) + ": gain", *gain, -100.0, 100.0);
    return settings;
}

}  // namespace mistvale::tools
