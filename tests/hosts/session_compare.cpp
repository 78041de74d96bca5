// Checks what a DAW session exported against our own render of the same input through the built
// plug-in, on the float path a DAW uses.
//   mistvale_session_compare generate INPUT.wav                 writes the test signal
//   mistvale_session_compare compare INPUT.wav EXPORT.wav [INDEX=VALUE]...
//   mistvale_session_compare audible INPUT.wav EXPORT.wav       any plug-in: sound came out
//   mistvale_session_compare identical INPUT.wav EXPORT.wav     the session passed the input through
//
// The DAW's instance and ours cannot agree bit for bit, for two reasons that only move the lowest
// bits. The plug-in seeds its noise from the C runtime's generator, which in the DAW's process is
// the DAW's: the input guard's replacement for silence (2.5e-8 to 5.1e-8) and the dither (under
// one float step: 6e-8 at full scale) differ between the two. And the DAW runs the plug-in on
// silence from the moment it joins the track until the export starts, a number of frames nobody
// chooses, which sets where the two reduced-rate clocks stand: the comparison tries every clock
// position (their common period) after a second of silence and keeps the best. Within the guard's
// and the dither's noise, the sum of a few such terms after the network's gain, the two must then
// agree to 1e-6 absolute on every sample; a wrong setting, a frame of misalignment or a silent
// export misses by orders of magnitude.
#include "dsp/engine/block_controls.h"
#include "dsp/parameters.h"
#include "host/hosted_effect.h"
#include "tests/support/audio_file.h"
#include "tests/support/seeded_random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace host;

namespace {

constexpr double kTolerance = 1e-6;
constexpr double kMissFactor = 100.0;  // how far past the tolerance a wrong render must land
constexpr double kAudibleRms = 1e-3;
constexpr double kTailRms = 1e-5;
constexpr int kSignalRate = 48000;
constexpr int kBlock = 512;
constexpr int kMaxClockPeriod = 1000;
constexpr std::size_t kMaxFrames = std::size_t{1} << 26;  // over 20 minutes at 48 kHz

struct Audio {
    int rate = 0;
    std::vector<float> left;
    std::vector<float> right;
    std::size_t frames() const { return left.size(); }
};

bool fail(const std::string& message)
{
    std::fprintf(stderr, "mistvale_session_compare: %s\n", message.c_str());
    return false;
}

bool readStereo(const std::string& path, Audio& audio)
{
    AudioFile file;
    std::string error;
    if (!readAudioFile(path, file, error)) return fail(error);
    if (file.channels != 2 || file.frames() > kMaxFrames || file.rate <= 0)
        return fail(path + ": not a stereo file of at most " + std::to_string(kMaxFrames) + " frames");
    const Stereo<float> samples = stereoFloats(file);
    audio.rate = file.rate;
    audio.left = samples.left;
    audio.right = samples.right;
    return true;
}

bool writeStereo(const std::string& path, const Audio& audio)
{
    Stereo<float> samples;
    samples.left = audio.left;
    samples.right = audio.right;
    std::string error;
    return writeAudioFile(path, stereoFile(samples, audio.rate), error) || fail(error);
}

// 0.1 s of silence, then 0.5 s of different material on each side (decaying noise bursts on the
// left, a rising sine on the right), then 0.9 s of silence for the tail. The noise is an integer
// generator, so the file is the same wherever it is made.
Audio testSignal()
{
    Audio audio;
    audio.rate = kSignalRate;
    const int lead = kSignalRate / 10;
    const int body = kSignalRate / 2;
    const int total = kSignalRate * 3 / 2;
    audio.left.assign(total, 0.0f);
    audio.right.assign(total, 0.0f);
    SeededRandom random(0x12345678u);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < body; ++i) {
        const double noise = 0.5 * random.uniform();
        const double burst = std::exp(-static_cast<double>(i % (kSignalRate / 8)) / (kSignalRate / 40.0));
        const double t = static_cast<double>(i) / kSignalRate;
        const double sweep = std::sin(2.0 * pi * (200.0 * t + 1800.0 * t * t));
        audio.left[lead + i] = static_cast<float>(0.8 * noise * burst);
        audio.right[lead + i] = static_cast<float>(0.4 * sweep);
    }
    return audio;
}

using Settings = std::vector<std::pair<int, float>>;

bool parseSettings(int argc, char** argv, int first, Settings& settings)
{
    for (int i = first; i < argc; ++i) {
        const char* text = argv[i];
        const char* equals = std::strchr(text, '=');
        char* end = nullptr;
        const long index = equals ? std::strtol(text, &end, 10) : -1;
        if (!equals || end != equals || index < 0 || index >= kParameterCount)
            return fail(std::string("a setting is INDEX=VALUE with INDEX 0 to ") + std::to_string(kParameterCount - 1) +
                        ": " + text);
        const float value = std::strtof(equals + 1, &end);
        if (*end != '\0' || end == equals + 1 || !std::isfinite(value))
            return fail(std::string("not a finite value: ") + text);
        settings.emplace_back(static_cast<int>(index), value);
    }
    return true;
}

ParameterValues valuesOf(const Settings& settings)
{
    ParameterValues values = kDefaultParameterValues;
    for (const auto& [index, value] : settings) values[static_cast<std::size_t>(index)] = value;
    return values;
}

std::string describe(const Settings& settings)
{
    const ParameterValues p = valuesOf(settings);
    std::string text;
    for (const Parameter& info : kParameters) {
        char one[64];
        std::snprintf(one, sizeof one, "%s%s %g", text.empty() ? "" : ", ", info.name, p[info.id]);
        text += one;
    }
    return text;
}

// Every position the two reduced-rate clocks can stand at repeats after this many frames.
int clockPeriod(const Settings& settings, int rate)
{
    const BlockControls c = deriveBlockControls(valuesOf(settings), static_cast<float>(rate));
    return std::lcm(framesPerFiring(c.derezIncrement), framesPerFiring(c.filterIncrement));
}

class Renderer {
public:
    static std::unique_ptr<Renderer> open()
    {
        const char* overridePath = std::getenv("MISTVALE_PLUGIN");
        const std::string path = overridePath ? overridePath : MISTVALE_PLUGIN_PATH;
        std::string error;
        auto library = PluginLibrary::load(path, &error);
        if (!library) {
            fail("cannot load " + path + ": " + error);
            return nullptr;
        }
        return std::unique_ptr<Renderer>(new Renderer(std::move(library)));
    }

    // A fresh instance, `preroll` frames of silence, then the input, in the DAW's float path.
    bool render(const Audio& input, const Settings& settings, int preroll, Audio& output)
    {
        auto effect = HostedEffect::create(*library);
        if (!effect) return fail("the plug-in gave no instance");
        effect->setSampleRate(static_cast<float>(input.rate));
        effect->setBlockSize(kBlock);
        for (const auto& [index, value] : settings) effect->setParameter(index, value);
        effect->resume();

        const std::size_t total = static_cast<std::size_t>(preroll) + input.frames();
        std::vector<float> inL(total, 0.0f), inR(total, 0.0f), outL(total), outR(total);
        std::copy(input.left.begin(), input.left.end(), inL.begin() + preroll);
        std::copy(input.right.begin(), input.right.end(), inR.begin() + preroll);
        for (std::size_t at = 0; at < total; at += kBlock) {
            const auto frames = static_cast<VstInt32>(std::min<std::size_t>(kBlock, total - at));
            float* inputs[] = {inL.data() + at, inR.data() + at};
            float* outputs[] = {outL.data() + at, outR.data() + at};
            effect->processReplacing(inputs, outputs, frames);
        }
        output.rate = input.rate;
        output.left.assign(outL.begin() + preroll, outL.end());
        output.right.assign(outR.begin() + preroll, outR.end());
        return true;
    }

private:
    explicit Renderer(std::unique_ptr<PluginLibrary> library) : library(std::move(library)) {}
    std::unique_ptr<PluginLibrary> library;
};

double maxDifference(const Audio& a, const Audio& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < a.frames(); ++i) {
        worst = std::max({worst, std::fabs(static_cast<double>(a.left[i]) - b.left[i]),
                          std::fabs(static_cast<double>(a.right[i]) - b.right[i])});
        if (std::isnan(a.left[i]) || std::isnan(a.right[i]) || std::isnan(b.left[i]) || std::isnan(b.right[i]))
            return INFINITY;
    }
    return worst;
}

double rms(const Audio& a, std::size_t from = 0)
{
    double sum = 0.0;
    for (std::size_t i = from; i < a.frames(); ++i) sum += a.left[i] * a.left[i] + a.right[i] * a.right[i];
    const std::size_t count = a.frames() > from ? 2 * (a.frames() - from) : 1;
    return std::sqrt(sum / static_cast<double>(count));
}

// The frame after the input's last sound: what follows is the tail alone.
std::size_t endOfSound(const Audio& a)
{
    std::size_t end = 0;
    for (std::size_t i = 0; i < a.frames(); ++i)
        if (std::fabs(a.left[i]) > 1e-6f || std::fabs(a.right[i]) > 1e-6f) end = i + 1;
    return end;
}

struct Match {
    int clock = 0;
    double difference = INFINITY;
    double otherClocks = INFINITY;  // the best of the other positions
};

// A second of silence, as the DAW runs before the export, then each clock position in turn.
bool bestMatch(Renderer& renderer, const Audio& input, const Settings& settings, const Audio& exported, Match& best)
{
    const int period = clockPeriod(settings, input.rate);
    if (period > kMaxClockPeriod)
        return fail("the clocks of " + describe(settings) + " repeat only every " + std::to_string(period) +
                    " frames: too many positions to try");
    best = Match{};
    for (int clock = 0; clock < period; ++clock) {
        Audio ours;
        if (!renderer.render(input, settings, input.rate + clock, ours)) return false;
        const double difference = maxDifference(ours, exported);
        if (difference < best.difference) {
            best.otherClocks = best.difference;
            best.clock = clock;
            best.difference = difference;
        } else {
            best.otherClocks = std::min(best.otherClocks, difference);
        }
    }
    return true;
}

bool sameShape(const Audio& input, const Audio& exported)
{
    if (exported.rate != input.rate)
        return fail("the export runs at " + std::to_string(exported.rate) + " Hz, the input at " +
                    std::to_string(input.rate));
    if (exported.frames() != input.frames())
        return fail("the export has " + std::to_string(exported.frames()) + " frames, the input " +
                    std::to_string(input.frames()));
    return true;
}

bool audible(const Audio& input, const Audio& exported)
{
    if (!sameShape(input, exported)) return false;
    const std::size_t end = endOfSound(input);
    const double level = rms(exported);
    const double tail = rms(exported, end);
    std::printf("export: %zu frames at %d Hz, rms %.3g, rms after the input ends %.3g\n", exported.frames(),
                exported.rate, level, tail);
    if (!(level > kAudibleRms)) return fail("the export is silent");
    if (!(tail > kTailRms)) return fail("the export has no tail: no effect was in the path");
    const double fromDry = maxDifference(input, exported);
    std::printf("differs from the dry input by up to %.3g\n", fromDry);
    if (!(fromDry > kAudibleRms)) return fail("the export is the dry input");
    return true;
}

bool compare(const Audio& input, const Audio& exported, const Settings& settings)
{
    if (!audible(input, exported)) return false;
    auto renderer = Renderer::open();
    if (!renderer) return false;

    Match match;
    if (!bestMatch(*renderer, input, settings, exported, match)) return false;
    std::printf("%s: clock position %d of %d, largest difference %.3g (tolerance %.0e)\n", describe(settings).c_str(),
                match.clock, clockPeriod(settings, input.rate), match.difference, kTolerance);
    bool ok = match.difference <= kTolerance;
    if (!ok) fail("the export differs from our render");

    // The comparison must be able to fail: every other clock position, a setting off by a
    // quarter and an input one frame late all miss by far.
    const double miss = kTolerance * kMissFactor;
    std::printf("at the other clock positions: %.3g\n", match.otherClocks);
    if (!(match.otherClocks > miss)) ok = fail("another clock position matches the export too");
    Settings wrong = settings;
    const float wider = valuesOf(settings)[ParameterId::wider];
    wrong.emplace_back(3, wider < 0.5f ? wider + 0.25f : wider - 0.25f);
    Match wrongMatch;
    if (!bestMatch(*renderer, input, wrong, exported, wrongMatch)) return false;
    std::printf("against %s: %.3g\n", describe(wrong).c_str(), wrongMatch.difference);
    if (!(wrongMatch.difference > miss)) ok = fail("a wrong setting matches the export too");

    Audio late = input;
    late.left.insert(late.left.begin(), 0.0f);
    late.right.insert(late.right.begin(), 0.0f);
    late.left.pop_back();
    late.right.pop_back();
    Match lateMatch;
    if (!bestMatch(*renderer, late, settings, exported, lateMatch)) return false;
    std::printf("against the input one frame late: %.3g\n", lateMatch.difference);
    if (!(lateMatch.difference > miss)) ok = fail("a misaligned input matches the export too");
    return ok;
}

bool identical(const Audio& input, const Audio& exported)
{
    if (!sameShape(input, exported)) return false;
    const double difference = maxDifference(input, exported);
    std::printf("export: %zu frames at %d Hz, rms %.3g, differs from the input by up to %.3g\n", exported.frames(),
                exported.rate, rms(exported), difference);
    if (!(difference <= kTolerance)) return fail("the export is not the input");
    return true;
}

const char* kUsage = "usage: mistvale_session_compare generate INPUT.wav\n"
                     "       mistvale_session_compare compare INPUT.wav EXPORT.wav [INDEX=VALUE]...\n"
                     "       mistvale_session_compare audible|identical INPUT.wav EXPORT.wav\n";

}  // namespace

}  // namespace mistvale::tests

int main(int argc, char** argv)
{
    using namespace mistvale::tests;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 3) return writeStereo(argv[2], testSignal()) ? 0 : 1;
    const bool check = command == "audible" || command == "identical";
    if ((command == "compare" && argc >= 4) || (check && argc == 4)) {
        Audio input, exported;
        Settings settings;
        if (!readStereo(argv[2], input) || !readStereo(argv[3], exported)) return 1;
        if (command == "audible") return audible(input, exported) ? 0 : 1;
        if (command == "identical") return identical(input, exported) ? 0 : 1;
        if (!parseSettings(argc, argv, 4, settings)) return 1;
        return compare(input, exported, settings) ? 0 : 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
