/*
 * Keeps the parameter values in an array of atomics, where single writes, whole sets and restored
 * chunks all pass through the one index check in setParameter. Stores are relaxed and separate, so
 * a block that starts during setValues may read some new values and some old.
 */
#include "formats/common/instance_core.h"

#include "formats/common/tail_length.h"

namespace mistvale::formats {

InstanceCore::InstanceCore(dsp::EnginePath path) : engine(path)
{
    for (const Parameter& p : kParameters) parameters[indexOf(p.id)].store(p.defaultValue);
}

void InstanceCore::setParameter(int index, float value)
{
    if (index >= 0 && index < kParameterCount) parameters[index].store(value, std::memory_order_relaxed);
}

float InstanceCore::parameter(int index) const
{
    return index >= 0 && index < kParameterCount ? parameters[index].load(std::memory_order_relaxed) : 0.0f;
}

void InstanceCore::setValues(const ParameterValues& values)
{
    for (int i = 0; i < kParameterCount; ++i) setParameter(i, values[static_cast<std::size_t>(i)]);
}

bool InstanceCore::restoreChunk(const unsigned char* bytes, std::size_t size)
{
    // Checked first because decodeStateChunk is given no length.
    if (!bytes || size < kStateChunkSize) return false;
    setValues(decodeStateChunk(bytes));
    return true;
}

std::uint64_t InstanceCore::tailFrames() const
{
    return tailLengthFrames(values(), rate());
}

}  // namespace mistvale::formats
