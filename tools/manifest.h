// A manifest: the files of a batch, one line each with its own settings, as CSV (RFC 4180, read by
// libcsv: fields with commas, quotes or line breaks are quoted, a quote inside one doubled). Its
// header names the columns: `input` and `output`, and any of `preset`, `gain` and the parameters'
// symbols (`replace`, `derez`, `filter`, `wider`, `dry_wet`), each once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mistvale::tools {

struct ManifestLine {
    std::size_t line = 0;  // where the record starts in the file, from 1
    std::vector<std::string> cells;
};

struct Manifest {
    std::string path;    // as given; "-" for the standard input
    std::string folder;  // that relative paths in it start from: its own, the working folder for a stream
    std::vector<std::string> columns;
    std::vector<ManifestLine> lines;

    // The column's index, or -1 if the header has none of that name.
    int column(const std::string& name) const;
    // "corpus.csv line 7" for messages.
    std::string where(const ManifestLine& line) const;
};

// The columns a manifest may have, in the order the help gives them.
std::vector<std::string> manifestColumns();

// Reads and checks the manifest at `path`: the header's columns, the fields of every line, an
// input and an output on each. Throws a usage error in one line (with the line's number) for
// anything else.
Manifest readManifest(const std::string& path);

// The settings a line gives in its cells (an empty cell gives none): its preset as written, its
// parameters' values (index, value) and its gain. Throws a usage error naming the line for a
// value that is not a number or out of range.
struct LineSettings {
    std::optional<std::string> preset;
    std::vector<std::pair<int, float>> values;
    std::optional<double> gainDb;
    bool any() const { return preset || !values.empty() || gainDb; }
};
LineSettings lineSettings(const Manifest& manifest, const ManifestLine& line);

}  // namespace mistvale::tools
