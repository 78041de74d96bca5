// The LV2 entry under anything a host may do: instantiate at any rate (zero, negative, NaN,
// infinite, the tiniest and the largest) with any features and bundle path; connect the ports in
// any order, controls left unconnected, the audio separate, in place, crossed or on one shared
// input; any control value; activate and deactivate in any order; runs of 0 to 65,536 frames.
// Every step goes to two instances made after the same srand: the one under test takes the
// fuzzed buffer layout, its twin separate buffers, and the two must give the same bits. Whenever
// the controls are in range and the input in [-1, 1], the output is finite, bounded and never
// subnormal; run and connect_port allocate nothing.
#include "dsp/parameters.h"
#include "formats/lv2/plugin_description.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzzed_values.h"
#include "tests/support/output_bounds.h"

#include <lv2/core/lv2.h>
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mistvale::fuzz {

using namespace formats::lv2;
using namespace tests;

namespace {

const LV2_Descriptor& descriptor()
{
    static const LV2_Descriptor* const d = lv2_descriptor(0);
    return *d;
}

// Allocations are counted through the sanitizer's hooks, on this thread only (libFuzzer's own
// threads allocate as they please), and only while a call that must not allocate runs.
thread_local bool countingAllocations = false;
thread_local long allocationsCounted = 0;

void countAllocation(const volatile void*, std::size_t)
{
    if (countingAllocations) ++allocationsCounted;
}

void ignoreFree(const volatile void*) {}

template <typename Call>
void withoutAllocating(Call&& call)
{
    allocationsCounted = 0;
    countingAllocations = true;
    call();
    countingAllocations = false;
    FUZZ_CHECK(allocationsCounted == 0);
}

// Ordinary rates, and every kind of value that is no rate (half the smallest float rounds to zero
// as a float; the double after the largest float is beyond its range); else any bit pattern.
double fuzzedRate(FuzzedDataProvider& data)
{
    constexpr double inf = std::numeric_limits<double>::infinity(), minusInf = -inf;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double minusZero = -0.0, negative = -44100.0;
    constexpr double tiniest = std::numeric_limits<double>::denorm_min(), halfTiniestFloat = FLT_TRUE_MIN / 2.0;
    static const double beyondFloat = std::nextafter(static_cast<double>(FLT_MAX), inf);
    static const double kRates[] = {
        44100,   48000,       96000,    192000, 8000,    1,       0.0,          minusZero,        negative,
        nan,     inf,         minusInf, 1e-300, tiniest, DBL_MIN, FLT_TRUE_MIN, halfTiniestFloat, FLT_MIN,
        FLT_MAX, beyondFloat, 1e300,    DBL_MAX};
    if (data.ConsumeBool()) return kRates[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kRates) - 1)];
    return fuzzedSample<double>(data, false);
}

// Features the plug-in does not ask for, with any URI and data: it must look at none of them.
class FuzzedFeatures {
public:
    explicit FuzzedFeatures(FuzzedDataProvider& data)
    {
        static const char* const kUris[] = {
            "http://lv2plug.in/ns/ext/urid#map", "http://lv2plug.in/ns/ext/options#options",
            "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", "http://lv2plug.in/ns/lv2core#isLive", ""};
        if (data.ConsumeBool()) return;  // no list at all
        const int count = data.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < count; ++i)
            uris.push_back(data.ConsumeBool() ? kUris[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kUris) - 1)]
                                              : data.ConsumeRandomLengthString(80));
        for (const std::string& uri : uris) features.push_back({uri.c_str(), data.ConsumeBool() ? block : nullptr});
        for (const LV2_Feature& feature : features) list.push_back(&feature);
        list.push_back(nullptr);
    }
    FuzzedFeatures(const FuzzedFeatures&) = delete;
    FuzzedFeatures& operator=(const FuzzedFeatures&) = delete;

    const LV2_Feature* const* get() const { return list.empty() ? nullptr : list.data(); }

private:
    std::vector<std::string> uris;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> list;
    unsigned char block[64] = {};
};

std::optional<std::string> fuzzedBundlePath(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return std::nullopt;
    case 1: return "/usr/lib/lv2/mistvale.lv2/";
    case 2: return "";
    default: return data.ConsumeRandomLengthString(300);
    }
}

// Where an audio port of the instance under test points: its own buffer, another port's, or
// nowhere.
enum class Buffer { own, leftInput, rightInput, none };

class TwinInstances {
public:
    TwinInstances(unsigned seed, double rate, const char* bundlePath, const LV2_Feature* const* features)
    {
        for (Plugin& p : plugins) {
            std::srand(seed);
            p.handle = descriptor().instantiate(&descriptor(), rate, bundlePath, features);
        }
        FUZZ_CHECK((plugins[0].handle == nullptr) == (plugins[1].handle == nullptr));
        // A host's ordinary rates are always taken; what is no rate at all never is.
        if (rate >= 1.0 && rate <= 1e7) FUZZ_CHECK(exist());
        if (!(rate > 0.0)) FUZZ_CHECK(!exist());
    }
    ~TwinInstances()
    {
        for (Plugin& p : plugins)
            if (p.handle) descriptor().cleanup(p.handle);
    }
    TwinInstances(const TwinInstances&) = delete;
    TwinInstances& operator=(const TwinInstances&) = delete;

    bool exist() const { return plugins[0].handle != nullptr; }

    void activate()
    {
        for (Plugin& p : plugins) descriptor().activate(p.handle);
    }
    void deactivate()
    {
        for (Plugin& p : plugins) descriptor().deactivate(p.handle);
    }

    // A control port connected to its value, or disconnected; or a port number the plug-in does
    // not have, which it must ignore.
    void connectControl(FuzzedDataProvider& data)
    {
        if (data.ConsumeIntegralInRange(0, 7) == 0) {
            const std::uint32_t port = data.ConsumeBool() ? data.ConsumeIntegralInRange(kPortCount, kPortCount + 8)
                                                          : data.ConsumeIntegral<std::uint32_t>();
            if (port < kPortCount) return;
            for (Plugin& p : plugins) withoutAllocating([&] { descriptor().connect_port(p.handle, port, stray); });
            return;
        }
        const int i = data.ConsumeIntegralInRange(0, kParameterCount - 1);
        connected[i] = data.ConsumeIntegralInRange(0, 3) != 0;
        for (Plugin& p : plugins)
            withoutAllocating([&] {
                descriptor().connect_port(p.handle, kFirstControlPort + static_cast<std::uint32_t>(i),
                                          connected[i] ? &p.controls[i] : nullptr);
            });
    }

    void setControl(FuzzedDataProvider& data)
    {
        const int i = data.ConsumeIntegralInRange(0, kParameterCount - 1);
        const float value = fuzzedParameter(data);
        for (Plugin& p : plugins) p.controls[i] = value;
    }

    void run(FuzzedDataProvider& data);

private:
    struct Plugin {
        LV2_Handle handle = nullptr;
        float controls[kParameterCount] = {};
    };

    // What the plug-in reads for each parameter: the control where connected, else the default.
    ParameterValues heard() const
    {
        ParameterValues values = kDefaultParameterValues;
        for (int i = 0; i < kParameterCount; ++i)
            if (connected[i]) values[static_cast<std::size_t>(i)] = plugins[0].controls[i];
        return values;
    }

    Plugin plugins[2];  // the one under test, then its twin with separate buffers
    bool connected[kParameterCount] = {};
    float stray[16] = {};
};

// A value the plug-in never outputs (a signalling NaN), in outputs that must stay untouched.
float untouchedMark()
{
    const std::uint32_t bits = 0x7fa5a5a5;  // a signalling NaN
    float mark;
    std::memcpy(&mark, &bits, sizeof mark);
    return mark;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void TwinInstances::run(FuzzedDataProvider& data)
{
    // Now and then a long run; mostly short ones, which keep the executions many.
    const std::uint32_t frames = data.ConsumeIntegralInRange(0, 31) == 0 ? data.ConsumeIntegralInRange(0, 65536)
                                                                         : data.ConsumeIntegralInRange(0, 512);
    const std::size_t n = frames;

    // The input: a fuzzed stretch of frames, repeated over the run.
    const bool sane = data.ConsumeBool();
    const bool sharedInput = data.ConsumeIntegralInRange(0, 7) == 0;
    const std::size_t period = data.ConsumeIntegralInRange<std::size_t>(1, 64);
    std::vector<float> pattern[2] = {std::vector<float>(period), std::vector<float>(period)};
    for (std::size_t i = 0; i < period; ++i) {
        pattern[0][i] = fuzzedSample<float>(data, sane);
        pattern[1][i] = sharedInput ? pattern[0][i] : fuzzedSample<float>(data, sane);
    }

    // The layout under test: an output on its own buffer or on an input's (in place, crossed),
    // the inputs on two buffers or one; now and then a port left unconnected.
    auto fuzzedBuffer = [&](bool output) {
        if (data.ConsumeIntegralInRange(0, 31) == 0) return Buffer::none;
        if (!output) return Buffer::own;
        return static_cast<Buffer>(data.ConsumeIntegralInRange(0, 2));
    };
    Buffer layout[kAudioPortCount] = {fuzzedBuffer(false), fuzzedBuffer(false), fuzzedBuffer(true), fuzzedBuffer(true)};
    if (sharedInput && layout[kInputRight] != Buffer::none) layout[kInputRight] = Buffer::leftInput;
    // Two outputs on one buffer are no layout a host may give; the second one goes to its own.
    auto target = [&](Buffer b) {
        if (b == Buffer::rightInput && layout[kInputRight] == Buffer::leftInput) return Buffer::leftInput;
        return b;
    };
    if (layout[kOutputRight] != Buffer::own && target(layout[kOutputRight]) == target(layout[kOutputLeft]))
        layout[kOutputRight] = Buffer::own;

    // Buffers of exactly the run's size (even of none), so that any access beyond it is caught.
    std::unique_ptr<float[]> under[kAudioPortCount], twin[kAudioPortCount];
    for (std::uint32_t port = 0; port < kAudioPortCount; ++port) {
        twin[port] = std::make_unique<float[]>(n);
        for (std::size_t i = 0; i < n; ++i)
            twin[port][i] = port < kOutputLeft ? pattern[port][i % period] : untouchedMark();
        if (layout[port] == Buffer::own) {
            under[port] = std::make_unique<float[]>(n);
            std::copy(twin[port].get(), twin[port].get() + n, under[port].get());
        }
    }
    // The inputs first, so that an output on an input takes wherever that input points.
    float* ports[2][kAudioPortCount];
    for (std::uint32_t port = 0; port < kAudioPortCount; ++port) {
        switch (layout[port]) {
        case Buffer::own: ports[0][port] = under[port].get(); break;
        case Buffer::leftInput: ports[0][port] = ports[0][kInputLeft]; break;
        case Buffer::rightInput: ports[0][port] = ports[0][kInputRight]; break;
        case Buffer::none: ports[0][port] = nullptr; break;
        }
        // The twin's ports connected where those of the instance under test are.
        ports[1][port] = ports[0][port] ? twin[port].get() : nullptr;
    }

    // Any order of connection; an earlier run's connections are all replaced.
    std::uint32_t order[kAudioPortCount] = {kInputLeft, kInputRight, kOutputLeft, kOutputRight};
    for (std::uint32_t i = kAudioPortCount - 1; i > 0; --i)
        std::swap(order[i], order[data.ConsumeIntegralInRange(0u, i)]);
    for (int k = 0; k < 2; ++k) {
        for (std::uint32_t port : order)
            withoutAllocating([&] { descriptor().connect_port(plugins[k].handle, port, ports[k][port]); });
        withoutAllocating([&] { descriptor().run(plugins[k].handle, frames); });
    }

    bool processed = true;
    for (std::uint32_t port = 0; port < kAudioPortCount; ++port) processed = processed && ports[1][port] != nullptr;
    const float* outputs[2] = {twin[kOutputLeft].get(), twin[kOutputRight].get()};
    if (!processed) {
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < n && ports[1][kOutputLeft + c]; ++i)
                FUZZ_CHECK(sameBits(outputs[c][i], untouchedMark()));
        return;
    }
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK(sameBits(ports[0][kOutputLeft + c][i], outputs[c][i]));

    const ParameterValues values = heard();
    bool saneRun = true;
    for (float v : values) saneRun = saneRun && v >= 0.0f && v <= 1.0f;
    for (std::size_t i = 0; i < period && saneRun; ++i)
        saneRun = std::fabs(pattern[0][i]) <= 1.0f && std::fabs(pattern[1][i]) <= 1.0f;
    if (!saneRun) return;
    // The tail is held near 1.22 and the dry mix adds at most its share of the input.
    const double dryGain = 1.0 - values[ParameterId::dryWet];
    for (int c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < n; ++i) {
            const float out = outputs[c][i];
            const double dry = std::fabs(static_cast<double>(pattern[c][i % period]));
            FUZZ_CHECK(std::fabs(static_cast<double>(out)) <= dryGain * dry + kSaturationCeiling + kDitherAllowance);
            FUZZ_CHECK(std::fpclassify(out) != FP_SUBNORMAL);
        }
    }
}

}  // namespace

int initialize()
{
    FUZZ_CHECK(__sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0);
    return 0;
}

int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const unsigned seed = data.ConsumeIntegral<unsigned>();
    double rate = fuzzedRate(data);
    const std::optional<std::string> bundlePath = fuzzedBundlePath(data);
    const char* const bundle = bundlePath ? bundlePath->c_str() : nullptr;
    const FuzzedFeatures features(data);
    auto twins = std::make_unique<TwinInstances>(seed, rate, bundle, features.get());
    while (data.remaining_bytes() > 0 && twins->exist()) {
        switch (data.ConsumeIntegralInRange(0, 15)) {
        case 0: twins->activate(); break;
        case 1: twins->deactivate(); break;
        case 2:
        case 3: twins->connectControl(data); break;
        case 4:
        case 5:
        case 6: twins->setControl(data); break;
        case 7:  // cleaned up, and instantiated anew
            rate = fuzzedRate(data);
            twins.reset();
            twins = std::make_unique<TwinInstances>(seed, rate, bundle, features.get());
            break;
        case 8: {  // the plug-in offers no extension
            const std::string uri = data.ConsumeRandomLengthString(100);
            FUZZ_CHECK(descriptor().extension_data(uri.c_str()) == nullptr);
            break;
        }
        default: twins->run(data); break;
        }
    }
    return 0;
}

}  // namespace mistvale::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return mistvale::fuzz::initialize();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
