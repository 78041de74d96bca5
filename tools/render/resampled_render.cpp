#include "tools/render/resampled_render.h"

#include "tools/render/resampler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace mistvale::tools {

namespace {

// The source at the processing rate.
class ResampledSource : public FrameSource {
public:
    ResampledSource(FrameSource& source, Resampler& resampler, double ratio)
        : source(source), resampler(resampler), ratio(ratio)
    {
    }

    std::size_t read(double* left, double* right, std::size_t count) override
    {
        while (heldL.size() - at < count && !ended) pull();
        const std::size_t n = std::min(count, heldL.size() - at);
        std::copy_n(heldL.begin() + static_cast<std::ptrdiff_t>(at), n, left);
        std::copy_n(heldR.begin() + static_cast<std::ptrdiff_t>(at), n, right);
        at += n;
        return n;
    }
    bool failed() const override { return source.failed() || !error.empty(); }
    std::uint64_t frames() const override
    {
        return source.frames() ? static_cast<std::uint64_t>(std::llround(static_cast<double>(source.frames()) * ratio))
                               : 0;
    }

    std::uint64_t sourceFrames = 0;  // read from the source so far
    std::string error;

private:
    void pull()
    {
        // What was handed out goes; the rest moves to the front.
        heldL.erase(heldL.begin(), heldL.begin() + static_cast<std::ptrdiff_t>(at));
        heldR.erase(heldR.begin(), heldR.begin() + static_cast<std::ptrdiff_t>(at));
        at = 0;
        const std::size_t n = source.read(inL.data(), inR.data(), inL.size());
        sourceFrames += n;
        ended = n < inL.size() || source.failed();
        if (!resampler.process(inL.data(), inR.data(), n, ended, heldL, heldR, error)) ended = true;
    }

    FrameSource& source;
    Resampler& resampler;
    const double ratio;
    std::vector<double> inL = std::vector<double>(4096), inR = std::vector<double>(4096);
    std::vector<double> heldL, heldR;
    std::size_t at = 0;
    bool ended = false;
};

// The rendered output back at the source's rate, to `sink`. The last frames are held back until
// the length is known, which may differ by a frame or two from what the resampler gives.
class ResampledSink {
public:
    ResampledSink(const FrameSink& sink, Resampler& resampler) : sink(sink), resampler(resampler) {}

    bool take(const double* left, const double* right, std::size_t n)
    {
        rendered += n;
        if (!resampler.process(left, right, n, false, outL, outR, error)) return false;
        return pass(outL.size() > kHeld ? outL.size() - kHeld : 0);
    }

    // Flushes the resampler and ends the output at `frames` frames, padded with silence if need be.
    bool finish(std::uint64_t frames)
    {
        if (!resampler.process(nullptr, nullptr, 0, true, outL, outR, error)) return false;
        if (delivered + outL.size() < frames) {
            outL.resize(static_cast<std::size_t>(frames - delivered), 0.0);
            outR.resize(static_cast<std::size_t>(frames - delivered), 0.0);
        }
        return pass(static_cast<std::size_t>(std::min<std::uint64_t>(outL.size(), frames - delivered)));
    }

    std::uint64_t rendered = 0;  // frames at the processing rate
    std::string error;

private:
    static constexpr std::size_t kHeld = 64;

    bool pass(std::size_t n)
    {
        if (n == 0) return true;
        if (!sink(outL.data(), outR.data(), n)) return false;
        delivered += n;
        outL.erase(outL.begin(), outL.begin() + static_cast<std::ptrdiff_t>(n));
        outR.erase(outR.begin(), outR.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }

    const FrameSink& sink;
    Resampler& resampler;
    std::vector<double> outL, outR;
    std::uint64_t delivered = 0;
};

}  // namespace

bool renderAtRate(HostedEffect& effect, double sourceRate, double processRate, FrameSource& source,
                  const FrameSink& sink, const RenderSettings& settings, RenderResult& result, std::string& error)
{
    const auto forward = Resampler::create(sourceRate, processRate, error);
    const auto back = forward ? Resampler::create(processRate, sourceRate, error) : nullptr;
    if (!back) return false;
    ResampledSource resampled(source, *forward, processRate / sourceRate);
    ResampledSink output(sink, *back);
    const FrameSink take = [&](const double* left, const double* right, std::size_t n) {
        return output.take(left, right, n);
    };
    const bool rendered = render(effect, processRate, resampled, take, settings, result, error);
    if (!resampled.error.empty()) error = resampled.error;
    if (!output.error.empty()) error = output.error;
    if (!rendered || !error.empty()) return false;
    // The source's frames and the tail's: a fixed tail's seconds exactly, else what was rendered.
    const std::uint64_t frames =
        settings.tailSeconds >= 0.0
            ? resampled.sourceFrames + static_cast<std::uint64_t>(std::llround(settings.tailSeconds * sourceRate))
            : std::max(resampled.sourceFrames, static_cast<std::uint64_t>(std::llround(
                                                   static_cast<double>(output.rendered) * sourceRate / processRate)));
    if (!output.finish(frames)) {
        error = output.error;
        return false;
    }
    return true;
}

}  // namespace mistvale::tools
