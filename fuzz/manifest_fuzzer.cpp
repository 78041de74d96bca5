// Any bytes as the render tool's manifest (CSV through libcsv): the reader refuses them with one
// line, or gives a header of known columns, each once, with an input and an output, and lines of
// as many cells as the header, each with an input and an output; every line's settings are then
// read, or refused with one line.
#include "dsp/parameters.h"
#include "fuzz/fuzz_check.h"
#include "tools/failure.h"
#include "tools/manifest.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>

namespace mistvale::fuzz {

using namespace tools;

namespace {

void checkOneLine(const Failure& failure)
{
    if (failure.message.empty() || failure.message.find('\n') != std::string::npos) {
        std::fprintf(stderr, "refused with: \"%s\"\n", failure.message.c_str());
        FUZZ_CHECK(!failure.message.empty() && failure.message.find('\n') == std::string::npos);
    }
}

void checkManifest(const Manifest& manifest)
{
    const std::vector<std::string> known = manifestColumns();
    FUZZ_CHECK(manifest.column("input") >= 0 && manifest.column("output") >= 0);
    FUZZ_CHECK(std::set<std::string>(manifest.columns.begin(), manifest.columns.end()).size() ==
               manifest.columns.size());
    for (const std::string& column : manifest.columns)
        FUZZ_CHECK(std::find(known.begin(), known.end(), column) != known.end());
    std::size_t previous = 1;
    for (const ManifestLine& line : manifest.lines) {
        FUZZ_CHECK(line.cells.size() == manifest.columns.size());
        FUZZ_CHECK(line.line >= previous);  // a bare carriage return ends a record, not a line
        previous = line.line;
        FUZZ_CHECK(!line.cells[static_cast<std::size_t>(manifest.column("input"))].empty());
        FUZZ_CHECK(!line.cells[static_cast<std::size_t>(manifest.column("output"))].empty());
        try {
            const LineSettings settings = lineSettings(manifest, line);
            for (const auto& [index, value] : settings.values) {
                FUZZ_CHECK(index >= 0 && index < kParameterCount);
                FUZZ_CHECK(value >= 0.0f && value <= 1.0f);
            }
        } catch (const Failure& failure) {
            checkOneLine(failure);
        }
    }
}

// The manifest's file, one per process, removed at exit.
const std::string& manifestPath()
{
    static const std::string path = [] {
        std::string p = "/tmp/mistvale-manifest-fuzz-" + std::to_string(getpid()) + ".csv";
        std::atexit([] { std::remove(manifestPath().c_str()); });
        return p;
    }();
    return path;
}

}  // namespace

int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string& path = manifestPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file);
    FUZZ_CHECK(std::fwrite(bytes, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
    try {
        checkManifest(readManifest(path));
    } catch (const Failure& failure) {
        checkOneLine(failure);
    }
    return 0;
}

}  // namespace mistvale::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
