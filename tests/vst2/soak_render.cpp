// The soak: long renders through the built plug-in, as fast as the machine allows, at the
// settings that stress the tail most (Replace 1, where it never dies; Replace 0; Derez and
// Filter at both ends), on both paths. Each render is noise for its first half and silence for
// its second; every output sample must be finite, within the saturation ceiling and never
// subnormal, and the process's memory must not grow. Not part of the test run: scripts/soak.sh.
//   mistvale_soak [MINUTES]      minutes of audio per setting and path (default 60)
#include "dsp/parameters.h"
#include "host/hosted_effect.h"
#include "tests/support/output_bounds.h"
#include "tests/support/seeded_random.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace mistvale::tests {

using namespace host;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr double kBound = kSaturationCeiling + kDitherAllowance;

struct Setting {
    const char* name;
    VstInt32 index;
    float value;
};
constexpr VstInt32 kReplace = indexOf(ParameterId::replace), kDerez = indexOf(ParameterId::derez),
                   kFilter = indexOf(ParameterId::filter);
const Setting kSettings[] = {{"Replace 1", kReplace, 1.0f}, {"Replace 0", kReplace, 0.0f}, {"Derez 0", kDerez, 0.0f},
                             {"Derez 1", kDerez, 1.0f},     {"Filter 0", kFilter, 0.0f},   {"Filter 1", kFilter, 1.0f}};

// kB of VmRSS and VmHWM from /proc/self/status.
struct Memory {
    long rss = -1;
    long hwm = -1;
};

Memory memoryNow()
{
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string key;
    long value;
    while (status >> key) {
        if (key == "VmRSS:" && status >> value) m.rss = value;
        if (key == "VmHWM:" && status >> value) m.hwm = value;
    }
    return m;
}

struct Levels {
    double noisePeak = 0;
    double silencePeak = 0;
    double finalPeak = 0;  // over the last second
    long bad = 0;          // samples non-finite, beyond the ceiling or subnormal
    long rssWarm = 0;      // kB, once the first second is rendered
    long rssEnd = 0;
};

template <typename Sample>
void process(HostedEffect& effect, std::vector<Sample>* in, std::vector<Sample>* out)
{
    Sample* inputs[] = {in[0].data(), in[1].data()};
    Sample* outputs[] = {out[0].data(), out[1].data()};
    if constexpr (std::is_same_v<Sample, float>)
        effect.processReplacing(inputs, outputs, kBlock);
    else
        effect.processDoubleReplacing(inputs, outputs, kBlock);
}

template <typename Sample>
Levels render(HostedEffect& effect, const Setting& setting, long frames)
{
    std::vector<Sample> in[2] = {std::vector<Sample>(kBlock), std::vector<Sample>(kBlock)};
    std::vector<Sample> out[2] = {std::vector<Sample>(kBlock), std::vector<Sample>(kBlock)};
    const long blocks = frames / kBlock, noiseBlocks = blocks / 2, finalBlocks = kRate / kBlock;
    // At Replace 1 the input is shut out: the tail that must never die is laid down first, at
    // the default, during the first second.
    const long primingBlocks = setting.index == kReplace && setting.value == 1.0f ? kRate / kBlock : 0;
    effect.setParameter(setting.index, primingBlocks ? 0.5f : setting.value);
    SeededRandom random(1);
    Levels levels;
    for (long block = 0; block < blocks; ++block) {
        if (block == primingBlocks) effect.setParameter(setting.index, setting.value);
        const bool noise = block < noiseBlocks;
        for (auto& channel : in)
            for (Sample& v : channel) v = noise ? static_cast<Sample>(0.5 * random.uniform()) : Sample(0);
        process(effect, in, out);
        double peak = 0;
        for (const auto& channel : out) {
            for (Sample v : channel) {
                const double magnitude = std::fabs(static_cast<double>(v));
                if (!(magnitude <= kBound) || std::fpclassify(v) == FP_SUBNORMAL) ++levels.bad;
                if (magnitude > peak) peak = magnitude;
            }
        }
        double& phasePeak = noise ? levels.noisePeak : levels.silencePeak;
        if (peak > phasePeak) phasePeak = peak;
        if (block >= blocks - finalBlocks && peak > levels.finalPeak) levels.finalPeak = peak;
        if (block == finalBlocks) levels.rssWarm = memoryNow().rss;
    }
    levels.rssEnd = memoryNow().rss;
    return levels;
}

double decibels(double level)
{
    return level > 0 ? 20.0 * std::log10(level) : -999.0;
}

}  // namespace

}  // namespace mistvale::tests

int main(int argc, char** argv)
{
    using namespace mistvale::tests;
    double minutes = 60;
    if (argc > 2 || (argc == 2 && !(std::sscanf(argv[1], "%lf", &minutes) == 1 && minutes > 0 && minutes <= 1e4))) {
        std::fprintf(stderr, "usage: mistvale_soak [MINUTES]   (minutes of audio per run, default 60)\n");
        return 2;
    }
    std::string error;
    const char* overridePath = std::getenv("MISTVALE_PLUGIN");
    const auto library = PluginLibrary::load(overridePath ? overridePath : MISTVALE_PLUGIN_PATH, &error);
    if (!library) {
        std::fprintf(stderr, "mistvale_soak: cannot load the plug-in: %s\n", error.c_str());
        return 1;
    }
    const long frames = static_cast<long>(minutes * 60 * kRate);
    std::printf("%.1f min of audio per run at %d Hz (half noise, half silence), blocks of %d\n", minutes, kRate,
                kBlock);
    std::printf("%-10s %-6s %8s %15s %17s %17s %6s %s\n", "setting", "path", "seconds", "noise peak", "silence peak",
                "final peak", "bad", "VmRSS from 1 s to the end");

    Memory afterFirstSetting{0, 0};  // what the process sets up once is not growth
    const auto start = std::chrono::steady_clock::now();
    long failures = 0;
    for (const Setting& setting : kSettings) {
        for (bool doublePath : {false, true}) {
            auto effect = HostedEffect::create(*library);
            if (!effect) {
                std::fprintf(stderr, "mistvale_soak: the plug-in gave no instance\n");
                return 1;
            }
            effect->setSampleRate(kRate);
            effect->setBlockSize(kBlock);
            effect->resume();
            const auto runStart = std::chrono::steady_clock::now();
            const Levels l =
                doublePath ? render<double>(*effect, setting, frames) : render<float>(*effect, setting, frames);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
            std::printf("%-10s %-6s %8.1f %7.4f %4.0f dB %7.2e %4.0f dB %7.2e %4.0f dB %6ld %6ld -> %ld kB\n",
                        setting.name, doublePath ? "double" : "float", seconds, l.noisePeak, decibels(l.noisePeak),
                        l.silencePeak, decibels(l.silencePeak), l.finalPeak, decibels(l.finalPeak), l.bad, l.rssWarm,
                        l.rssEnd);
            failures += l.rssEnd != l.rssWarm;
            if (&setting == &kSettings[0] && doublePath) afterFirstSetting = memoryNow();
            std::fflush(stdout);
            failures += l.bad;
        }
    }
    const Memory after = memoryNow();
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("total %.1f s; after the first setting and at the end: VmRSS %ld -> %ld kB, VmHWM %ld -> %ld kB\n",
                total, afterFirstSetting.rss, after.rss, afterFirstSetting.hwm, after.hwm);
    // Each run creates and releases an instance: the process may end a few pages of stdio and
    // allocator bookkeeping larger than after the first setting, never by anything that grows.
    constexpr long kSlackKb = 16;
    const bool memoryConstant =
        after.rss - afterFirstSetting.rss <= kSlackKb && after.hwm - afterFirstSetting.hwm <= kSlackKb;
    if (failures || !memoryConstant) {
        std::fprintf(stderr, "mistvale_soak: FAILED: %ld bad samples or growing runs%s\n", failures,
                     memoryConstant ? "" : ", memory grew");
        return 1;
    }
    return 0;
}
