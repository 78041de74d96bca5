/*
 * Implements the byte stream and the parameter change queues that a plug-in calls back into. The
 * stream keeps one position shared by reads, writes and seeks, so bytes just written are read back
 * only after moving it. A change list owns one queue per parameter id and lends out plain
 * pointers, which stay valid as more queues are added and end with clear() or the list.
 */
#include "host/vst3_host_objects.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mistvale::host {

namespace vst3host {

std::size_t MemoryStream::movable(int32 numBytes) const
{
    std::size_t count = static_cast<std::size_t>(numBytes);
    // The cap makes callers loop: with perCall 4, a request for 10 bytes moves 4, then 4, then 2.
    if (perCall > 0) count = std::min(count, static_cast<std::size_t>(perCall));
    return count;
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    // A seek may leave the position past the end, where the unsigned subtraction would wrap to a
    // huge count. Reading there gives kResultOk and 0 bytes.
    const std::size_t left = at < data.size() ? data.size() - at : 0;
    const std::size_t count = std::min(movable(numBytes), left);
    if (count > 0) std::memcpy(buffer, data.data() + at, count);
    at += count;
    if (numBytesRead) *numBytesRead = static_cast<int32>(count);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const std::size_t count = movable(numBytes);
    // Grows only past the end: at position 6 in 4 bytes, writing 3 resizes to 9 and leaves bytes 4
    // and 5 zero.
    if (data.size() < at + count) data.resize(at + count);
    if (count > 0) std::memcpy(data.data() + at, buffer, count);
    at += count;
    if (numBytesWritten) *numBytesWritten = static_cast<int32>(count);
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = static_cast<int64>(at); break;
    case kIBSeekEnd: base = static_cast<int64>(data.size()); break;
    default: return kInvalidArgument;
    }
    // Tested before adding, as base + pos could overflow. With base 10, -10 lands on 0 and -11 is
    // refused, the position unchanged.
    if (pos < -base || pos > std::numeric_limits<int64>::max() - base) return kInvalidArgument;
    at = static_cast<std::size_t>(base + pos);
    if (result) *result = static_cast<int64>(at);
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos)
{
    if (!pos) return kInvalidArgument;
    *pos = static_cast<int64>(at);
    return kResultOk;
}

tresult ParamValueQueue::getPoint(int32 index, int32* sampleOffset, ParamValue* value)
{
    if (index < 0 || index >= getPointCount() || !sampleOffset || !value) return kInvalidArgument;
    *sampleOffset = points[static_cast<std::size_t>(index)].first;
    *value = points[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32* index)
{
    points.emplace_back(sampleOffset, value);
    if (index) *index = getPointCount() - 1;
    return kResultOk;
}

IParamValueQueue* ParameterChangeList::getParameterData(int32 index)
{
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return queues[static_cast<std::size_t>(index)].get();
}

IParamValueQueue* ParameterChangeList::addParameterData(const ParamID* id, int32* index)
{
    if (!id) return nullptr;
    for (std::size_t i = 0; i < queues.size(); ++i) {
        if (queues[i]->getParameterId() == *id) {
            if (index) *index = static_cast<int32>(i);
            return queues[i].get();
        }
    }
    queues.push_back(std::make_unique<ParamValueQueue>(*id));
    if (index) *index = getParameterCount() - 1;
    return queues.back().get();
}

void ParameterChangeList::add(ParamID id, int32 offset, ParamValue value)
{
    // Receives the queue's index, then the point's; both are dropped.
    int32 index = 0;
    addParameterData(&id, &index)->addPoint(offset, value, &index);
}

}  // namespace vst3host

}  // namespace mistvale::host
