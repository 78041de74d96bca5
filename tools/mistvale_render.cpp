// mistvale-render: drives the built plug-in file through its entry point, as a host does.
//   mistvale-render --info                      what a host sees: identity and parameters
//   mistvale-render [options] OUTPUT.wav        renders a file or a test signal through it
#include "host/hosted_effect.h"
#include "tools/wav_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* kUsage = "usage: mistvale-render [--plugin FILE] --info\n"
                     "       mistvale-render [--plugin FILE] [--input IN.wav | --signal impulse|noise|silence]\n"
                     "                       [--seconds S] [--rate HZ] [--block N] [--double] [--set INDEX=VALUE]...\n"
                     "                       OUTPUT.wav\n"
                     "Renders through the plug-in in blocks of N frames (default 512), on the 32-bit path or, with\n"
                     "--double, the 64-bit path, and writes a 32- or 64-bit float WAV file. Test signals last\n"
                     "--seconds (default 4) at --rate (default 44100); an input file brings its own rate, and the\n"
                     "output runs on for --seconds after it so the tail is heard.\n";

struct Options {
    std::string plugin = MISTVALE_PLUGIN_PATH;
    bool info = false;
    std::string input;
    std::string signal = "impulse";
    double seconds = 4.0;
    double rate = 44100.0;
    int block = 512;
    bool doublePath = false;
    std::vector<std::pair<int, float>> parameters;
    std::string output;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--info")
            o.info = true;
        else if (arg == "--double")
            o.doublePath = true;
        else if (arg == "--plugin" && (v = value()))
            o.plugin = v;
        else if (arg == "--input" && (v = value()))
            o.input = v;
        else if (arg == "--signal" && (v = value()))
            o.signal = v;
        else if (arg == "--seconds" && (v = value()))
            o.seconds = std::atof(v);
        else if (arg == "--rate" && (v = value()))
            o.rate = std::atof(v);
        else if (arg == "--block" && (v = value()))
            o.block = std::atoi(v);
        else if (arg == "--set" && (v = value())) {
            const char* equals = std::strchr(v, '=');
            if (!equals) return false;
            o.parameters.emplace_back(std::atoi(v), static_cast<float>(std::atof(equals + 1)));
        } else if (arg.rfind("--", 0) != 0 && o.output.empty())
            o.output = arg;
        else
            return false;
    }
    const bool knownSignal = o.signal == "impulse" || o.signal == "noise" || o.signal == "silence";
    return o.info || (!o.output.empty() && o.block > 0 && o.rate > 0 && o.seconds >= 0 && knownSignal);
}

void printInfo(HostedEffect& effect)
{
    const AEffect& r = effect.record();
    std::printf("name      %s\nvendor    %s\nproduct   %s\nversion   %ld\ncategory  %ld\n", effect.effectName().c_str(),
                effect.vendorString().c_str(), effect.productString().c_str(),
                static_cast<long>(effect.vendorVersion()), static_cast<long>(effect.category()));
    const auto id = static_cast<unsigned>(r.uniqueID);
    std::printf("unique id 0x%08X '%c%c%c%c'\naudio     %d in, %d out\nflags     0x%X\nprogram   %s\n", id,
                static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                static_cast<char>(id), r.numInputs, r.numOutputs, static_cast<unsigned>(r.flags),
                effect.programName().c_str());
    std::printf("parameters\n");
    for (VstInt32 i = 0; i < r.numParams; ++i)
        std::printf("  %d  %-8s %s %s\n", i, effect.parameterName(i).c_str(), effect.parameterDisplay(i).c_str(),
                    effect.parameterLabel(i).c_str());
}

StereoAudio testSignal(const Options& o)
{
    StereoAudio audio;
    audio.sampleRate = o.rate;
    const auto frames = static_cast<std::size_t>(o.seconds * o.rate);
    audio.left.assign(frames, 0.0);
    audio.right.assign(frames, 0.0);
    if (o.signal == "impulse" && frames) audio.left[0] = audio.right[0] = 1.0;
    if (o.signal == "noise") {
        std::uint32_t lcg = 1;
        for (std::size_t i = 0; i < frames; ++i) {
            for (double* channel : {&audio.left[i], &audio.right[i]}) {
                lcg = lcg * 1664525u + 1013904223u;
                *channel = 0.25 * ((lcg >> 8) / 8388608.0 - 1.0);
            }
        }
    }
    return audio;
}

template <typename Sample>
StereoAudio render(HostedEffect& effect, const StereoAudio& in, int block)
{
    StereoAudio out;
    out.sampleRate = in.sampleRate;
    const std::size_t frames = in.left.size();
    std::vector<Sample> inL(in.left.begin(), in.left.end()), inR(in.right.begin(), in.right.end());
    std::vector<Sample> outL(frames), outR(frames);
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(block)) {
        const auto n = static_cast<VstInt32>(std::min<std::size_t>(static_cast<std::size_t>(block), frames - at));
        Sample* inputs[] = {inL.data() + at, inR.data() + at};
        Sample* outputs[] = {outL.data() + at, outR.data() + at};
        if constexpr (sizeof(Sample) == sizeof(float))
            effect.processReplacing(inputs, outputs, n);
        else
            effect.processDoubleReplacing(inputs, outputs, n);
    }
    out.left.assign(outL.begin(), outL.end());
    out.right.assign(outR.begin(), outR.end());
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string error;
    auto library = PluginLibrary::load(o.plugin, &error);
    if (!library) {
        std::fprintf(stderr, "mistvale-render: cannot load %s: %s\n", o.plugin.c_str(), error.c_str());
        return 1;
    }
    auto effect = HostedEffect::create(*library);
    if (!effect) {
        std::fprintf(stderr, "mistvale-render: %s gave no VST 2.4 effect\n", o.plugin.c_str());
        return 1;
    }
    if (o.info) {
        printInfo(*effect);
        return 0;
    }

    StereoAudio in;
    if (!o.input.empty()) {
        if (!readWav(o.input, in, error)) {
            std::fprintf(stderr, "mistvale-render: %s\n", error.c_str());
            return 1;
        }
        const auto tail = static_cast<std::size_t>(o.seconds * in.sampleRate);
        in.left.resize(in.left.size() + tail, 0.0);
        in.right.resize(in.right.size() + tail, 0.0);
    } else {
        in = testSignal(o);
    }
    effect->setSampleRate(static_cast<float>(in.sampleRate));
    effect->setBlockSize(o.block);
    for (const auto& [index, value] : o.parameters) effect->setParameter(index, value);
    effect->resume();
    const StereoAudio out = o.doublePath ? render<double>(*effect, in, o.block) : render<float>(*effect, in, o.block);
    if (!writeWav(o.output, out, o.doublePath ? 64 : 32, error)) {
        std::fprintf(stderr, "mistvale-render: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu frames at %g Hz, %s path\n", o.output.c_str(), out.left.size(), out.sampleRate,
                o.doublePath ? "64-bit" : "32-bit");
    return 0;
}
