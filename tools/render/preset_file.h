// Program presets (.fxp) as VST hosts save them, every integer big-endian:
//   'CcnK', the byte size of the rest, 'FPCh' (an opaque chunk) or 'FxCk' (a list of floats),
//   format version 1, the plug-in's unique ID, its version, its parameter count, a 28-byte
//   zero-padded program name, then the chunk's size and the chunk, or the parameter values as
//   big-endian floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mistvale::tools {

struct Preset {
    bool opaqueChunk = true;  // 'FPCh'; else 'FxCk'
    std::int32_t uniqueId = 0;
    std::int32_t pluginVersion = 0;
    std::int32_t parameterCount = 0;
    std::string programName;
    std::vector<unsigned char> chunk;  // for 'FPCh'
    std::vector<float> parameters;     // for 'FxCk'
};

// The largest preset file that is read: far above any Mistvale preset (80 bytes), so that a huge
// file is never read whole.
constexpr std::size_t kLargestPresetBytes = 1 << 16;

// The bytes of the preset file `path`; false, with one line of reason, for anything but a
// regular file (a folder, a device, a FIFO, which is never waited on), or one above
// kLargestPresetBytes.
bool readPresetFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

// False, with one line of reason, for a file that is not a program preset, is cut short, or
// whose sizes disagree with each other or with the file.
bool parsePreset(const std::vector<unsigned char>& bytes, Preset& preset, std::string& error);

// An 'FPCh' preset of `chunk`.
std::vector<unsigned char> chunkPreset(std::int32_t uniqueId, std::int32_t pluginVersion, std::int32_t parameterCount,
                                       const std::string& programName, const std::vector<unsigned char>& chunk);

// The four characters of an ID, for messages ('msal').
std::string fourCharText(std::int32_t id);

}  // namespace mistvale::tools
