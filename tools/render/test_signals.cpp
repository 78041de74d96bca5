/*
 * Computes test signals frame by frame, so that a long one needs no memory for its samples. The
 * base class handles length and position in read and asks the derived class for each frame's two
 * values. testSignal picks the class by name and turns seconds into frames.
 */
#include "tools/render/test_signals.h"

#include <algorithm>
#include <cmath>

namespace mistvale::tools {

namespace {

constexpr double kPi = 3.14159265358979323846;

// read calls frame once for each index, in rising order and without gaps. The classes with a
// random generator rely on that: their state moves on with each call, so the samples do not depend
// on the block sizes asked for.
class GeneratedSignal : public FrameSource {
public:
    GeneratedSignal(std::uint64_t frames, double rate) : total(frames), rate(rate) {}
    std::size_t read(double* left, double* right, std::size_t count) override
    {
        // `at` never passes `total`, so the unsigned difference cannot wrap; at the end it is 0
        // and read returns 0.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, total - at));
        for (std::size_t i = 0; i < n; ++i, ++at) frame(at, left[i], right[i]);
        return n;
    }
    std::uint64_t frames() const override { return total; }

protected:
    virtual void frame(std::uint64_t index, double& left, double& right) = 0;
    const std::uint64_t total;
    const double rate;
    std::uint64_t at = 0;
};

class Impulse : public GeneratedSignal {
    using GeneratedSignal::GeneratedSignal;
    void frame(std::uint64_t index, double& left, double& right) override { left = right = index == 0 ? 1.0 : 0.0; }
};

class Silence : public GeneratedSignal {
    using GeneratedSignal::GeneratedSignal;
    void frame(std::uint64_t, double& left, double& right) override { left = right = 0.0; }
};

// Uniform in [-0.25, 0.25), left and right drawn in turn from one linear congruential generator.
class Noise : public GeneratedSignal {
    using GeneratedSignal::GeneratedSignal;
    void frame(std::uint64_t, double& left, double& right) override
    {
        for (double* channel : {&left, &right}) {
            // The 32-bit state wraps by design. Its low 8 bits, the least random ones, are
            // dropped, and the other 24 are scaled to [-1, 1). From the seed 1 the first state is
            // 1015568748, which gives 3967065 / 8388608 - 1 = -0.527, and so a left sample of
            // about -0.132.
            lcg = lcg * 1664525u + 1013904223u;
            *channel = 0.25 * ((lcg >> 8) / 8388608.0 - 1.0);
        }
    }
    std::uint32_t lcg = 1;
};

// Hits of decaying noise every half second, alternating left, right and centre, over a sine
// swept from 110 Hz to 3.5 kHz and back, slowly panned; silence in the last quarter second so
// the reverb's own tail is heard on its own.
class Demo : public GeneratedSignal {
    using GeneratedSignal::GeneratedSignal;
    void frame(std::uint64_t index, double& left, double& right) override
    {
        const double t = static_cast<double>(index) / rate;
        const double length = static_cast<double>(total) / rate;
        const double playing = std::max(0.0, length - 0.25);
        left = right = 0.0;
        // A signal of a quarter second or less is silent throughout, and returning here also keeps
        // the divisions by `half` and `playing` below from meeting a zero.
        if (t >= playing) return;
        // A logarithmic sweep up and down: the phase is the integral of the frequency.
        const double half = 0.5 * playing;
        const double low = 110.0, ratio = std::log(3500.0 / low);
        // The way down mirrors the way up. With 4 seconds playing, t = 3 gives u = 1, the middle
        // of the sweep, at 110 * sqrt(3500 / 110), about 620 Hz.
        const double u = t < half ? t : playing - t;
        const double phaseAtU = low * half / ratio * (std::exp(ratio * u / half) - 1.0);
        // On the way down the phase is twice that at the peak less the mirrored one, so it runs on
        // without a jump at the turn, where a jump would click.
        const double phase = t < half ? phaseAtU : 2.0 * low * half / ratio * (std::exp(ratio) - 1.0) - phaseAtU;
        // 50 ms ramps at both ends keep the tone from starting or stopping abruptly.
        const double fade = std::min({1.0, t / 0.05, (playing - t) / 0.05});
        const double tone = 0.12 * fade * std::sin(2.0 * kPi * phase);
        const double pan = 0.5 + 0.4 * std::sin(2.0 * kPi * t / playing);
        // The square roots keep the tone's power the same wherever it stands, as the two squares
        // add up to tone * tone; `pan` goes from 0.1 to 0.9, so neither side falls silent.
        left = tone * std::sqrt(1.0 - pan);
        right = tone * std::sqrt(pan);

        const double sinceHit = std::fmod(t, 0.5);
        // 0 is left, 1 right and 2 centre, with the far side at 0.3: t = 0.7 is in the second hit,
        // so hit is 1 and the left gets the smaller share.
        const auto hit = static_cast<int>(t / 0.5) % 3;
        lcg = lcg * 1664525u + 1013904223u;
        const double noise = (lcg >> 8) / 8388608.0 - 1.0;
        const double click = 0.6 * noise * std::exp(-sinceHit / 0.025);
        left += hit == 1 ? 0.3 * click : click;
        right += hit == 0 ? 0.3 * click : click;
    }
    std::uint32_t lcg = 7;
};

}  // namespace

std::unique_ptr<FrameSource> testSignal(const std::string& kind, double seconds, double rate)
{
    const auto frames = static_cast<std::uint64_t>(std::llround(seconds * rate));
    // At least one frame, so that even a length of 0 holds the impulse.
    if (kind == "impulse") return std::make_unique<Impulse>(std::max<std::uint64_t>(frames, 1), rate);
    if (kind == "noise") return std::make_unique<Noise>(frames, rate);
    if (kind == "silence") return std::make_unique<Silence>(frames, rate);
    if (kind == "demo") return std::make_unique<Demo>(frames, rate);
    return nullptr;
}

bool testSignalKnown(const std::string& kind)
{
    // These names must match those in testSignal, or a kind accepted here would give a null source
    // there.
    return kind == "impulse" || kind == "noise" || kind == "silence" || kind == "demo";
}

}  // namespace mistvale::tools
