#include "tools/render/render_loop.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mistvale::tools {

namespace {

// 32-bit plug-in buffers on both sides of one processReplacing call; the 64-bit path needs none.
class FloatBuffers {
public:
    explicit FloatBuffers(std::size_t block) : inL(block), inR(block), outL(block), outR(block) {}

    void process(HostedEffect& effect, const double* left, const double* right, double* toLeft, double* toRight,
                 std::size_t n)
    {
        std::copy(left, left + n, inL.begin());
        std::copy(right, right + n, inR.begin());
        float* inputs[] = {inL.data(), inR.data()};
        float* outputs[] = {outL.data(), outR.data()};
        effect.processReplacing(inputs, outputs, static_cast<VstInt32>(n));
        std::copy(outL.begin(), outL.begin() + static_cast<std::ptrdiff_t>(n), toLeft);
        std::copy(outR.begin(), outR.begin() + static_cast<std::ptrdiff_t>(n), toRight);
    }

private:
    std::vector<float> inL, inR, outL, outR;
};

}  // namespace

bool render(HostedEffect& effect, double rate, FrameSource& source, const FrameSink& sink,
            const RenderSettings& settings, RenderResult& result, std::string& error)
{
    const auto block = static_cast<std::size_t>(settings.block);
    std::vector<double> inL(block), inR(block), outL(block), outR(block);
    FloatBuffers floats(settings.doublePath ? 0 : block);
    auto run = [&](std::size_t n) {
        if (settings.doublePath) {
            double* inputs[] = {inL.data(), inR.data()};
            double* outputs[] = {outL.data(), outR.data()};
            effect.processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(n));
        } else {
            floats.process(effect, inL.data(), inR.data(), outL.data(), outR.data(), n);
        }
    };
    // The first `n` output frames to the sink; false if it fails.
    auto deliver = [&](std::size_t n) { return sink(outL.data(), outR.data(), n); };
    auto advanced = [&](std::size_t n, bool tail) {
        if (settings.advanced) settings.advanced(n, tail);
    };

    // Frames are numbered over the whole output; `lastLoud` is the latest at or above the threshold.
    std::uint64_t done = 0;
    std::int64_t lastLoud = -1;
    auto noteLoud = [&](std::uint64_t first, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (std::fabs(outL[i]) >= kTailThreshold || std::fabs(outR[i]) >= kTailThreshold)
                lastLoud = static_cast<std::int64_t>(first + i);
    };

    for (;;) {
        const std::size_t n = source.read(inL.data(), inR.data(), block);
        if (n == 0) break;
        run(n);
        noteLoud(done, n);
        if (!deliver(n)) return false;
        done += n;
        advanced(n, false);
        if (n < block) break;
    }
    if (source.failed()) {
        error = "reading the input failed part way through";
        return false;
    }

    std::fill(inL.begin(), inL.end(), 0.0);
    std::fill(inR.begin(), inR.end(), 0.0);
    if (settings.tailSeconds >= 0.0) {
        const auto tail = static_cast<std::uint64_t>(std::llround(settings.tailSeconds * rate));
        for (std::uint64_t at = 0; at < tail;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block, tail - at));
            run(n);
            if (!deliver(n)) return false;
            at += n;
            advanced(n, true);
        }
        return true;
    }

    // Automatic: the output ends half a second after its last loud frame (never inside the input).
    // The loop runs only while that end lies ahead, so each block starts inside the output and goes
    // to the sink up to the end known once it is processed.
    const auto hold = static_cast<std::uint64_t>(std::llround(kTailHoldSeconds * rate));
    const auto cap = static_cast<std::uint64_t>(std::llround(kTailCapSeconds * rate));
    std::uint64_t processed = done;
    auto keepUntil = [&] { return std::max<std::uint64_t>(done, static_cast<std::uint64_t>(lastLoud + 1) + hold); };
    while (processed < keepUntil() && processed - done < cap) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block, done + cap - processed));
        run(n);
        noteLoud(processed, n);
        const auto keep = static_cast<std::size_t>(std::min<std::uint64_t>(n, keepUntil() - processed));
        if (!deliver(keep)) return false;
        processed += n;
        advanced(n, true);
    }
    result.tailCut = processed < keepUntil();
    return true;
}

}  // namespace mistvale::tools
