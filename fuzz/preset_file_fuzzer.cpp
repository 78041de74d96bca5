// Any bytes as the render tool's .fxp preset: the reader refuses them with one printable line, or
// gives a preset that accounts for every byte of the file, and which the tool's own writer turns
// back into a file the reader reads as the same preset. It never reads beyond the file.
#include "fuzz/fuzz_check.h"
#include "tools/render/preset_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mistvale::fuzz {

using namespace tests;
using namespace tools;

namespace {

constexpr std::size_t kHeaderBytes = 56;  // up to and including the program name
constexpr std::size_t kNameBytes = 28;

std::uint32_t bigEndianAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

bool isOnePrintableLine(const std::string& text)
{
    if (text.empty() || text.size() > 200) return false;
    for (char c : text)
        if (c < 32 || c > 126) return false;
    return true;
}

void checkRefusal(const std::string& error)
{
    if (!isOnePrintableLine(error)) {
        std::fprintf(stderr, "refused with: \"%s\"\n", error.c_str());
        FUZZ_CHECK(isOnePrintableLine(error));
    }
}

void checkPreset(const std::vector<unsigned char>& file, const Preset& preset)
{
    FUZZ_CHECK(file.size() >= kHeaderBytes);
    FUZZ_CHECK(std::memcmp(file.data(), "CcnK", 4) == 0);
    FUZZ_CHECK(bigEndianAt(file, 4) + std::uint64_t{8} == file.size());
    FUZZ_CHECK(bigEndianAt(file, 16) == static_cast<std::uint32_t>(preset.uniqueId));
    FUZZ_CHECK(bigEndianAt(file, 20) == static_cast<std::uint32_t>(preset.pluginVersion));
    FUZZ_CHECK(bigEndianAt(file, 24) == static_cast<std::uint32_t>(preset.parameterCount));
    FUZZ_CHECK(preset.programName.size() <= kNameBytes && preset.programName.find('\0') == std::string::npos);
    FUZZ_CHECK(std::memcmp(&file[28], preset.programName.data(), preset.programName.size()) == 0);

    if (preset.opaqueChunk) {
        FUZZ_CHECK(std::memcmp(&file[8], "FPCh", 4) == 0 && preset.parameters.empty());
        FUZZ_CHECK(bigEndianAt(file, kHeaderBytes) + kHeaderBytes + 4 == file.size());
        FUZZ_CHECK(preset.chunk.size() == file.size() - kHeaderBytes - 4);
        FUZZ_CHECK(std::equal(preset.chunk.begin(), preset.chunk.end(), file.begin() + kHeaderBytes + 4));

        // Written back by the tool, read as the same preset (the name keeps a terminator, so it
        // holds at most 27 characters).
        const std::vector<unsigned char> written =
            chunkPreset(preset.uniqueId, preset.pluginVersion, preset.parameterCount, preset.programName, preset.chunk);
        Preset again;
        std::string error;
        FUZZ_CHECK(parsePreset(written, again, error));
        FUZZ_CHECK(again.opaqueChunk && again.uniqueId == preset.uniqueId &&
                   again.pluginVersion == preset.pluginVersion && again.parameterCount == preset.parameterCount);
        FUZZ_CHECK(again.programName == preset.programName.substr(0, kNameBytes - 1));
        FUZZ_CHECK(again.chunk == preset.chunk);
        return;
    }
    FUZZ_CHECK(std::memcmp(&file[8], "FxCk", 4) == 0 && preset.chunk.empty());
    FUZZ_CHECK(preset.parameterCount >= 0 && preset.parameters.size() == std::size_t(preset.parameterCount));
    FUZZ_CHECK(kHeaderBytes + 4 * preset.parameters.size() == file.size());
    for (std::size_t i = 0; i < preset.parameters.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &preset.parameters[i], sizeof bits);
        FUZZ_CHECK(bits == bigEndianAt(file, kHeaderBytes + 4 * i));
    }
}

}  // namespace

int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // The file in a block of exactly its size, so that any read beyond it is caught.
    const std::vector<unsigned char> file(bytes, bytes + size);
    Preset preset;
    std::string error;
    if (parsePreset(file, preset, error))
        checkPreset(file, preset);
    else
        checkRefusal(error);
    return 0;
}

}  // namespace mistvale::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
