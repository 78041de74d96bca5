// One plug-in format as the suite over every format drives it: the built file, loaded as a host
// of that format loads it, and its instances, each call made the format's way. The suite's cases
// (every_format_*_test.cpp) are written once against this; a format joins them by writing its
// adapter (tests/FORMAT/FORMAT_under_test.cpp), which defines formatUnderTest() and says, in
// `offers`, which groups of cases apply to it and, beside each that does not, why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace mistvale::tests {

// A host's change of a table parameter (or of the bypass, kBypassIndex) at a frame of one call.
struct BlockChange {
    std::int32_t offset;
    int index;
    double value;  // as the format's host hands it: a double for VST3 and CLAP, else the float nearest
};

// Changes made ready for the format (its event list, its queues) before the calls that take them,
// so that taking them allocates nothing.
class PreparedChanges {
public:
    virtual ~PreparedChanges() = default;
};

class InstanceUnderTest {
public:
    virtual ~InstanceUnderTest() = default;

    // Set up for `rate` and calls of up to `maxFrames` frames, and processing: false where the
    // format refuses the rate or the memory for it is not there. LV2 instantiates at the rate the
    // host names, so its instance comes into being (and draws its noise seeds) here.
    virtual bool start(double rate, std::int32_t maxFrames) = 0;
    // Stopped and started again at `rate`, as a host does around a new set-up.
    virtual bool restart(double rate, std::int32_t maxFrames) = 0;

    virtual std::unique_ptr<PreparedChanges> prepare(const std::vector<BlockChange>& changes) = 0;
    // One processing call over the caller's buffers (the same ones in and out for in place), with
    // the changes at their offsets where the format takes changes within a call, else all before
    // it. True if the format took the call.
    virtual bool process(float* const* inputs, float* const* outputs, std::int32_t frames,
                         const PreparedChanges* changes = nullptr) = 0;
    virtual bool process(double* const* inputs, double* const* outputs, std::int32_t frames,
                         const PreparedChanges* changes = nullptr) = 0;
    // Between calls, as a host's controls change values: the offsets do not count.
    virtual void apply(const PreparedChanges& changes) = 0;
    void set(int index, double value) { apply(*prepare({{0, index, value}})); }

    virtual double get(int index) = 0;           // as the host reads the value back
    virtual std::string display(int index) = 0;  // the text of the value now
    virtual std::vector<unsigned char> saveState() = 0;
    virtual bool loadState(const std::vector<unsigned char>& bytes) = 0;
    virtual std::uint64_t tail() = 0;  // the frames the host is told

    // What else the format's host calls on its own thread beside processing (round by round), and
    // on the audio thread, where nothing may allocate.
    virtual void otherHostCalls(long /*round*/) {}
    virtual void otherAudioCalls() {}
};

// What a format offers, each group of cases its own: as a VST3 or CLAP plug-in offers it unless
// an adapter says otherwise (and why).
struct FormatOffers {
    bool doublePath = true;               // 64-bit audio as well as 32-bit
    bool changesWithinACall = true;       // changes at frames of a call
    bool bypass = true;                   // a host bypass switch (kBypassIndex)
    bool announcesLargestBlock = true;    // the host says how long a call may be; longer ones run in pieces
    bool hostThread = true;               // calls on the host's thread beside processing
    bool setsBesideProcessing = true;     // among them, values set
    bool keepsTailThroughRestart = true;  // a stop and start (a new rate, a restored state) leaves the tail
    bool refusesRates = true;             // a rate that is no positive finite float is refused
    bool tellsTail = true;
    bool startNeedsMemory = true;  // the start sets aside what the bypass's fades need
    int mostCreationAllocations = 1;
    std::size_t stateSize = 0;                   // bytes a saved state holds
    std::uint64_t endlessTail = 0;               // the tail told for one that never ends
    std::vector<std::int32_t> emptyCalls = {0};  // frame counts of calls that process nothing
};

class FormatUnderTest {
public:
    virtual ~FormatUnderTest() = default;
    virtual const char* name() const = 0;
    // The built file, loaded before any test draws on the C runtime's generator.
    virtual void load() const = 0;
    // A new instance, not started; it draws its noise seeds as it is made (LV2: as it starts).
    virtual std::unique_ptr<InstanceUnderTest> create() const = 0;
    // An instance as a host makes it through the entry point, nothing of our host library in
    // between (null if the format declines), and its end.
    virtual void* createBare() const = 0;
    virtual void destroyBare(void* instance) const = 0;
    // Creations the format refuses (a host it cannot work with, a rate it cannot run at), each
    // true once refused.
    struct Refusal {
        const char* name;
        bool (*attempt)();
    };
    virtual std::vector<Refusal> refusedCreations() const = 0;

    FormatOffers offers;
};

// The format of this test program: its adapter defines it.
const FormatUnderTest& formatUnderTest();

// How GoogleTest names a case's format.
inline void PrintTo(const FormatUnderTest* format, std::ostream* out)
{
    *out << format->name();
}

}  // namespace mistvale::tests
