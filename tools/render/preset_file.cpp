/*
 * Loads, checks and builds program presets in memory. readPresetFile fetches a bounded number of
 * bytes, parsePreset takes such a vector apart, and chunkPreset writes the same layout from its
 * parts. Parsing settles the sizes first, so that the fixed offsets used afterwards lie inside the
 * vector. The big-endian helpers and kCommonBytes are shared by both directions, so a change of
 * layout has to be made in parsing and building alike.
 */
#include "tools/render/preset_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

constexpr std::size_t kNameBytes = 28;
// 28 + 28 = 56 bytes: seven 32-bit fields at offsets 0 to 24, then the name at 28. The chunk size
// or the first parameter follows at 56.
constexpr std::size_t kCommonBytes = 7 * 4 + kNameBytes;  // up to and including the name

// The bytes are widened to unsigned before the shift; as plain ints, a first byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t readBig(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

void putBig(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// Reads the literal the way file bytes are read, so comparisons hold on any host byte order. The
// text needs at least four characters.
std::uint32_t code(const char* text)
{
    return readBig(reinterpret_cast<const unsigned char*>(text));
}

}  // namespace

// Bytes outside printable ASCII become '?', which keeps an error message on one readable line:
// 0x6D73616C gives "msal", 0x00414243 gives "?ABC".
std::string fourCharText(std::int32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(static_cast<std::uint32_t>(id) >> shift);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

bool readPresetFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error)
{
    // Non-blocking, so that a FIFO without a writer is refused rather than waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Asks the open descriptor rather than the path, so the file checked is the file read. If
    // fstat itself fails, the zeroed status leads to the "not a regular file" message.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "is a folder, not a preset" : "is not a regular file, so not a preset";
        close(fd);
        return false;
    }
    // At most one byte more than the largest preset: enough to tell that a file is too large.
    bytes.assign(kLargestPresetBytes + 1, 0);
    std::size_t got = 0;
    // A read may return less than asked, so this goes on until the end of the file or a full
    // buffer; an interrupted read is simply repeated.
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // Drops the unused zeros, since parsePreset takes the vector's size for the file's size.
    bytes.resize(got);
    if (got > kLargestPresetBytes) {
        error = "too large to be a preset (more than " + std::to_string(kLargestPresetBytes) + " bytes)";
        return false;
    }
    return true;
}

bool parsePreset(const std::vector<unsigned char>& bytes, Preset& preset, std::string& error)
{
    // The length is tested first, as the magic and the size field are read without further checks.
    if (bytes.size() < 8 || readBig(bytes.data()) != code("CcnK")) {
        error = "not a VST preset (no 'CcnK' header)";
        return false;
    }
    // The stored size leaves out the magic and itself: an 80-byte preset stores 72. The 64-bit sum
    // keeps a stored 0xFFFFFFFF from wrapping round to a small number.
    const std::uint64_t declared = 8ull + readBig(&bytes[4]);
    if (declared > bytes.size()) {
        error = "the preset is truncated: " + std::to_string(bytes.size()) + " bytes, its header promises " +
                std::to_string(declared);
        return false;
    }
    // A tiny file can agree with its own size field, so this separate test is what makes the fixed
    // offsets below readable.
    if (bytes.size() < kCommonBytes) {
        error = "the preset is truncated: " + std::to_string(bytes.size()) + " bytes, less than a preset header";
        return false;
    }
    // With larger values refused above, passing this means an exact match: trailing bytes are
    // refused too.
    if (declared < bytes.size()) {
        error = "the preset's sizes disagree: its header counts " + std::to_string(declared) + " bytes, the file has " +
                std::to_string(bytes.size());
        return false;
    }
    const std::uint32_t kind = readBig(&bytes[8]);
    if (kind == code("FBCh") || kind == code("FxBk")) {
        error = "a bank of programs, not a program preset";
        return false;
    }
    if (kind != code("FPCh") && kind != code("FxCk")) {
        error = "not a program preset (its kind is '" + fourCharText(static_cast<std::int32_t>(kind)) + "')";
        return false;
    }
    // The fields are filled from here on, so a later false leaves the preset partly written; use
    // it only after true.
    preset.opaqueChunk = kind == code("FPCh");
    preset.uniqueId = static_cast<std::int32_t>(readBig(&bytes[16]));
    preset.pluginVersion = static_cast<std::int32_t>(readBig(&bytes[20]));
    preset.parameterCount = static_cast<std::int32_t>(readBig(&bytes[24]));
    const char* name = reinterpret_cast<const char*>(&bytes[28]);
    // A name that fills all 28 bytes has no terminating zero, hence the bounded length.
    preset.programName.assign(name, strnlen(name, kNameBytes));

    if (preset.opaqueChunk) {
        if (bytes.size() < kCommonBytes + 4) {
            error = "the preset is truncated: it ends before its chunk size";
            return false;
        }
        const std::uint64_t chunkSize = readBig(&bytes[kCommonBytes]);
        // The chunk must end exactly where the file does: in an 80-byte preset, 56 + 4 leaves 20
        // bytes for it. This also bounds the copy below. A size of 0 is accepted when nothing
        // follows.
        if (kCommonBytes + 4 + chunkSize != bytes.size()) {
            error = "the preset's sizes disagree: a chunk of " + std::to_string(chunkSize) + " bytes in " +
                    std::to_string(bytes.size() - kCommonBytes - 4) + " bytes";
            return false;
        }
        preset.chunk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(kCommonBytes + 4), bytes.end());
        return true;
    }
    // A negative count is caught before the cast would turn it into a huge one, and the product is
    // 64-bit so it cannot wrap. Three parameters need 56 + 12 = 68 bytes.
    if (preset.parameterCount < 0 ||
        kCommonBytes + 4ull * static_cast<std::uint64_t>(preset.parameterCount) != bytes.size()) {
        error = "the preset's sizes disagree: " + std::to_string(preset.parameterCount) + " parameters in " +
                std::to_string(bytes.size() - kCommonBytes) + " bytes";
        return false;
    }
    // The loop appends, so values from an earlier parse into the same Preset have to go first.
    preset.parameters.clear();
    for (std::int32_t i = 0; i < preset.parameterCount; ++i) {
        const std::uint32_t bits = readBig(&bytes[kCommonBytes + 4 * static_cast<std::size_t>(i)]);
        float value;
        // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
        std::memcpy(&value, &bits, sizeof value);
        preset.parameters.push_back(value);
    }
    return true;
}

std::vector<unsigned char> chunkPreset(std::int32_t uniqueId, std::int32_t pluginVersion, std::int32_t parameterCount,
                                       const std::string& programName, const std::vector<unsigned char>& chunk)
{
    std::vector<unsigned char> out;
    putBig(out, code("CcnK"));
    // Counts everything after the first two fields: a 20-byte chunk gives 56 + 4 + 20 - 8 = 72,
    // which parsePreset adds up to 80 again.
    putBig(out, static_cast<std::uint32_t>(kCommonBytes + 4 + chunk.size() - 8));
    putBig(out, code("FPCh"));
    putBig(out, 1);
    putBig(out, static_cast<std::uint32_t>(uniqueId));
    putBig(out, static_cast<std::uint32_t>(pluginVersion));
    // Stored as given; for an opaque chunk parsePreset does not compare it with the size.
    putBig(out, static_cast<std::uint32_t>(parameterCount));
    // At most 27 characters are kept, so the field always ends in a zero; shorter names are padded
    // with zeros to keep the chunk size at offset 56.
    for (std::size_t i = 0; i < kNameBytes; ++i)
        out.push_back(i < programName.size() && i + 1 < kNameBytes ? static_cast<unsigned char>(programName[i]) : 0);
    putBig(out, static_cast<std::uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

}  // namespace mistvale::tools
