// Whole-count blocks through the built plug-ins, outside the test run (scripts/long_run.sh): the
// LV2 entry's run of UINT32_MAX frames, or the VST entry's processReplacing or
// processDoubleReplacing of INT32_MAX frames. Each buffer holds that many frames at real
// addresses: a window of memory mapped over and over into one stretch, with unmapped guards
// before it (16 GiB, as far as a 32-bit index gone negative reaches) and after it, so that any
// access outside the block faults. The block must leave the same output as the same frames in
// blocks of 2^20, bit for bit, and that output must be finite, within the saturation ceiling
// and never subnormal.
//   mistvale_long_run lv2|vst-float|vst-double
#include "formats/lv2/plugin_description.h"
#include "host/hosted_effect.h"
#include "tests/support/output_bounds.h"
#include "tests/support/seeded_random.h"

#include <lv2/core/lv2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace mistvale::tests {

using namespace formats::lv2;
using namespace host;

namespace {

constexpr std::uint64_t kWindowBytes = std::uint64_t{1} << 26;  // the real memory behind a buffer
constexpr std::uint64_t kGuardBefore = std::uint64_t{1} << 34;  // 2^31 doubles
constexpr std::uint64_t kGuardAfter = std::uint64_t{1} << 16;
constexpr std::uint32_t kShortBlock = 1u << 20;
constexpr unsigned kSeed = 14;
constexpr float kRate = 44100.0f;

void require(bool condition, const std::string& what)
{
    if (!condition) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// `frames` samples at consecutive addresses, ending where the guard after them begins; the
// window's memory is what every stretch of them reads and writes.
template <typename Sample>
class AliasedBuffer {
public:
    explicit AliasedBuffer(std::uint64_t frames)
    {
        const std::uint64_t bytes = frames * sizeof(Sample);
        const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        span = (bytes + page - 1) / page * page;
        fd = memfd_create("mistvale-long-run", 0);
        require(fd >= 0 && ftruncate(fd, static_cast<off_t>(kWindowBytes)) == 0, "memfd");
        total = kGuardBefore + span + kGuardAfter;
        base = static_cast<unsigned char*>(
            mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        require(base != MAP_FAILED, "reserving the addresses");
        for (std::uint64_t offset = 0; offset < span; offset += kWindowBytes) {
            void* at = base + kGuardBefore + offset;
            require(mmap(at, std::min(kWindowBytes, span - offset), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd,
                         0) == at,
                    "mapping the window");
        }
        window = static_cast<Sample*>(mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        require(window != MAP_FAILED, "mapping the window");
        start = reinterpret_cast<Sample*>(base + kGuardBefore + span - bytes);
    }
    ~AliasedBuffer()
    {
        munmap(window, kWindowBytes);
        munmap(base, total);
        close(fd);
    }
    AliasedBuffer(const AliasedBuffer&) = delete;
    AliasedBuffer& operator=(const AliasedBuffer&) = delete;

    Sample* frames() const { return start; }
    Sample* memory() const { return window; }
    static constexpr std::size_t kMemoryFrames = kWindowBytes / sizeof(Sample);

private:
    int fd = -1;
    unsigned char* base = nullptr;
    std::uint64_t span = 0, total = 0;
    Sample* window = nullptr;
    Sample* start = nullptr;
};

// A stereo block in, another out, with noise in [-0.5, 0.5] as the input.
template <typename Sample>
struct LongBlock {
    AliasedBuffer<Sample> in[2], out[2];

    explicit LongBlock(std::uint64_t frames)
        : in{AliasedBuffer<Sample>(frames), AliasedBuffer<Sample>(frames)}, out{AliasedBuffer<Sample>(frames),
                                                                                AliasedBuffer<Sample>(frames)}
    {
        SeededRandom random(kSeed);
        for (auto& channel : in)
            for (std::size_t i = 0; i < AliasedBuffer<Sample>::kMemoryFrames; ++i)
                channel.memory()[i] = static_cast<Sample>(0.5 * random.uniform());
    }

    std::vector<Sample> output() const
    {
        std::vector<Sample> all;
        for (const auto& channel : out)
            all.insert(all.end(), channel.memory(), channel.memory() + AliasedBuffer<Sample>::kMemoryFrames);
        return all;
    }
};

// Calls process(offset, frames) over `frames`: as one block, or in blocks of kShortBlock.
template <typename Count, typename Process>
void inBlocks(Count frames, bool whole, Process&& process)
{
    if (whole) return process(Count{0}, frames);
    for (Count done = 0; done < frames;) {
        const Count now = std::min<Count>(frames - done, kShortBlock);
        process(done, now);
        done += now;
    }
}

std::vector<float> viaLv2(bool whole)
{
    void* library = dlopen(MISTVALE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    require(library != nullptr, std::string("loading ") + MISTVALE_LV2_BINARY);
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    require(entry != nullptr, "lv2_descriptor");
    const LV2_Descriptor& d = *entry(0);
    constexpr std::uint32_t frames = UINT32_MAX;
    LongBlock<float> block(frames);
    std::srand(kSeed);
    LV2_Handle handle = d.instantiate(&d, kRate, "/nonexistent/", nullptr);
    require(handle != nullptr, "instantiate");
    d.activate(handle);
    inBlocks(frames, whole, [&](std::uint32_t offset, std::uint32_t n) {
        d.connect_port(handle, kInputLeft, block.in[0].frames() + offset);
        d.connect_port(handle, kInputRight, block.in[1].frames() + offset);
        d.connect_port(handle, kOutputLeft, block.out[0].frames() + offset);
        d.connect_port(handle, kOutputRight, block.out[1].frames() + offset);
        d.run(handle, n);
    });
    d.deactivate(handle);
    d.cleanup(handle);
    return block.output();
}

template <typename Sample>
std::vector<Sample> viaVst(bool whole)
{
    std::string error;
    const auto library = PluginLibrary::load(MISTVALE_PLUGIN_PATH, &error);
    require(library != nullptr, "loading " MISTVALE_PLUGIN_PATH ": " + error);
    constexpr VstInt32 frames = INT32_MAX;
    LongBlock<Sample> block(static_cast<std::uint64_t>(frames));
    std::srand(kSeed);
    const auto effect = HostedEffect::create(*library);
    require(effect != nullptr, "creating the effect");
    effect->setSampleRate(kRate);
    effect->resume();
    inBlocks(frames, whole, [&](VstInt32 offset, VstInt32 n) {
        Sample* inputs[] = {block.in[0].frames() + offset, block.in[1].frames() + offset};
        Sample* outputs[] = {block.out[0].frames() + offset, block.out[1].frames() + offset};
        if constexpr (std::is_same_v<Sample, float>)
            effect->processReplacing(inputs, outputs, n);
        else
            effect->processDoubleReplacing(inputs, outputs, n);
    });
    return block.output();
}

template <typename Sample>
int compare(const char* name, std::vector<Sample> (*render)(bool))
{
    const auto began = std::chrono::steady_clock::now();
    const std::vector<Sample> whole = render(true);
    const auto between = std::chrono::steady_clock::now();
    const std::vector<Sample> blocks = render(false);
    const auto ended = std::chrono::steady_clock::now();
    long bad = 0;
    double peak = 0;
    for (Sample v : whole) {
        const double magnitude = std::fabs(static_cast<double>(v));
        if (!(magnitude <= kSaturationCeiling + kDitherAllowance) || std::fpclassify(v) == FP_SUBNORMAL) ++bad;
        peak = std::max(peak, magnitude);
    }
    const bool same = std::memcmp(whole.data(), blocks.data(), whole.size() * sizeof(Sample)) == 0;
    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf("%-10s one block %6.1f s, in blocks of 2^20 %6.1f s: %s, peak %.4f, %ld bad samples\n", name,
                seconds(began, between), seconds(between, ended), same ? "the same output" : "OUTPUTS DIFFER", peak,
                bad);
    return same && bad == 0 && peak > 0 ? 0 : 1;
}

}  // namespace

}  // namespace mistvale::tests

int main(int argc, char** argv)
{
    using namespace mistvale::tests;
    const std::string mode = argc == 2 ? argv[1] : "";
    try {
        if (mode == "lv2") return compare<float>("LV2", viaLv2);
        if (mode == "vst-float") return compare<float>("VST float", viaVst<float>);
        if (mode == "vst-double") return compare<double>("VST double", viaVst<double>);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mistvale_long_run: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: mistvale_long_run lv2|vst-float|vst-double\n");
    return 2;
}
