// The state chunk: the five parameters as little-endian 32-bit floats in parameter order, 20
// bytes, no header. Programs and banks have the same form. The program name is not part of it.
#include "formats/vst2/mistvale.h"

#include "formats/vst2/bounded_text.h"

#include <cstdint>
#include <cstring>

namespace {

void storeLittleEndian(unsigned char* bytes, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float loadLittleEndian(const unsigned char* bytes)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

VstInt32 Mistvale::getChunk(void** data, bool /*isPreset*/)
{
    for (VstInt32 i = 0; i < kParameterCount; ++i) storeLittleEndian(chunk + 4 * i, getParameter(i));
    *data = chunk;
    return kChunkSize;
}

// A chunk shorter than 20 bytes is refused and changes nothing; bytes after the first 20 are ignored.
VstInt32 Mistvale::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    if (!data || byteSize < kChunkSize) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Restored values are held to the parameters' range.
    for (VstInt32 i = 0; i < kParameterCount; ++i) setParameter(i, clampToUnit(loadLittleEndian(bytes + 4 * i)));
    return 0;
}

void Mistvale::getProgramName(char* name)
{
    copyBoundedText(name, programName, kVstMaxProgNameLen);
}

void Mistvale::setProgramName(const char* name)
{
    copyBoundedText(programName, name, kVstMaxProgNameLen);
}
