// The host's side of the VST3 interface, for our tests, fuzzers and benchmarks: a memory stream,
// parameter change lists and a component handler. Each lives on the host's stack or in its
// containers: the reference counts are kept, for the tests to read, but never free anything.
#pragma once

#include "formats/vst3/vst3_interfaces.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace mistvale::host {

using namespace formats::vst3;

namespace vst3host {

template <class Interface>
class HostObject : public Interface {
public:
    tresult VST3_CALL queryInterface(const char* interfaceId, void** obj) override
    {
        if (!obj) return kInvalidArgument;
        if (sameTuid(interfaceId, FUnknown::iid) || sameTuid(interfaceId, Interface::iid)) {
            *obj = static_cast<Interface*>(this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 VST3_CALL addRef() override { return ++references; }
    uint32 VST3_CALL release() override { return --references; }

    uint32 referenceCount() const { return references; }

private:
    std::atomic<uint32> references{1};
};

// Bytes in memory. `bytesPerCall` (0: no limit) makes every read and write move at most that
// many bytes, as some hosts' streams do.
class MemoryStream final : public HostObject<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<unsigned char> bytes, int32 bytesPerCall = 0)
        : data(std::move(bytes)), perCall(bytesPerCall)
    {
    }

    tresult VST3_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult VST3_CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult VST3_CALL seek(int64 pos, int32 mode, int64* result) override;
    tresult VST3_CALL tell(int64* pos) override;

    const std::vector<unsigned char>& bytes() const { return data; }
    std::size_t position() const { return at; }
    void rewind() { at = 0; }

private:
    std::size_t movable(int32 numBytes) const;
    std::vector<unsigned char> data;
    std::size_t at = 0;
    int32 perCall = 0;
};

// One parameter's points of one block, in the order they were added.
class ParamValueQueue final : public HostObject<IParamValueQueue> {
public:
    explicit ParamValueQueue(ParamID id) : id(id) {}

    ParamID VST3_CALL getParameterId() override { return id; }
    int32 VST3_CALL getPointCount() override { return static_cast<int32>(points.size()); }
    tresult VST3_CALL getPoint(int32 index, int32* sampleOffset, ParamValue* value) override;
    tresult VST3_CALL addPoint(int32 sampleOffset, ParamValue value, int32* index) override;

private:
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

// The changes of one block: a queue per parameter, in the order they were first named.
class ParameterChangeList final : public HostObject<IParameterChanges> {
public:
    int32 VST3_CALL getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* VST3_CALL getParameterData(int32 index) override;
    IParamValueQueue* VST3_CALL addParameterData(const ParamID* id, int32* index) override;

    // A point at `offset` in the queue of `id` (made if need be).
    void add(ParamID id, int32 offset, ParamValue value);
    void clear() { queues.clear(); }

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

// Answers every call with kResultOk and keeps what the plug-in asked for.
class ComponentHandler final : public HostObject<IComponentHandler> {
public:
    tresult VST3_CALL beginEdit(ParamID) override { return kResultOk; }
    tresult VST3_CALL performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult VST3_CALL endEdit(ParamID) override { return kResultOk; }
    tresult VST3_CALL restartComponent(int32 flags) override
    {
        restartFlags |= flags;
        return kResultOk;
    }

    int32 restartFlags = 0;
};

}  // namespace vst3host

}  // namespace mistvale::host
