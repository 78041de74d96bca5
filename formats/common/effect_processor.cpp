#include "formats/common/effect_processor.h"

#include "dsp/engine/chunk_bounds.h"
#include "formats/common/narrow_to_float.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace mistvale::formats {

namespace {

// The scratch holds the input of one piece; longer calls run in pieces of this many frames, so
// that a host's largest block, however large it claims it to be, costs no more memory than this.
constexpr std::int32_t kLongestPiece = 8192;
constexpr std::int32_t kLongestFade = 1 << 16;

// A sample the bypass hands out: below the smallest normal number of its type, a zero of its
// sign (hosts and the processors after us may run slowly on subnormal numbers, and a bypassed
// quiet passage is where they would pile up); any other sample as it is, bit for bit.
template <typename Sample>
Sample withoutSubnormal(Sample sample)
{
    return std::fabs(sample) < std::numeric_limits<Sample>::min() ? std::copysign(Sample{0}, sample) : sample;
}

std::int32_t fadeLength(float sampleRate)
{
    const double frames = std::round(static_cast<double>(sampleRate) * EffectProcessor::kBypassFadeSeconds);
    if (!(frames >= 1.0)) return 1;  // a NaN too
    return frames < kLongestFade ? static_cast<std::int32_t>(frames) : kLongestFade;
}

}  // namespace

bool EffectProcessor::prepare(float rate, std::int32_t maxFrames)
{
    if (maxFrames < 1) return false;
    const std::int32_t frames = std::min(maxFrames, kLongestPiece);
    if (frames != scratchFrames) {
        std::unique_ptr<float[]> floats(new (std::nothrow) float[2 * static_cast<std::size_t>(frames)]);
        std::unique_ptr<double[]> doubles(new (std::nothrow) double[2 * static_cast<std::size_t>(frames)]);
        if (!floats || !doubles) return false;
        floatScratch = std::move(floats);
        doubleScratch = std::move(doubles);
        scratchFrames = frames;
    }
    instance.setSampleRate(rate);
    const std::int32_t length = fadeLength(rate);
    // A fade under way goes on from where it stood, at the new length.
    fadePosition = static_cast<std::int32_t>(static_cast<std::int64_t>(fadePosition) * length / fadeFrames);
    fadeFrames = length;
    return true;
}

void EffectProcessor::setBypass(bool on)
{
    bypassOn.store(on, std::memory_order_relaxed);
}

void EffectProcessor::apply(const ParameterChange& change)
{
    if (change.index == kBypassIndex)
        setBypass(change.value >= 0.5);
    else
        instance.setParameter(change.index, narrowToFloat(change.value));
}

double EffectProcessor::value(int index) const
{
    if (index == kBypassIndex) return bypass() ? 1.0 : 0.0;
    return instance.parameter(index);
}

SavedState EffectProcessor::saved() const
{
    SavedState state;
    state.values = instance.values();
    state.bypass = bypass();
    return state;
}

void EffectProcessor::restore(const SavedState& state)
{
    instance.setValues(state.values);
    setBypass(state.bypass);
}

void EffectProcessor::restart()
{
    instance.restart();
    fadePosition = bypass() ? fadeFrames : 0;  // a fresh start has no earlier output to fade from
}

template <>
float* EffectProcessor::scratch<float>(int channel)
{
    return floatScratch.get() + channel * static_cast<std::size_t>(scratchFrames);
}

template <>
double* EffectProcessor::scratch<double>(int channel)
{
    return doubleScratch.get() + channel * static_cast<std::size_t>(scratchFrames);
}

// One piece of at most scratchFrames frames, one block of the core. With the bypass off and
// no fade running the engine writes straight to the host's buffers. Otherwise the input is kept
// first (the engine may be writing over it in place), the engine runs on the kept copy, and the
// output is the fade between the two, then the kept input itself while the bypass holds; a fade
// or bypassed sample is never subnormal. A frame that ends a fade back to the engine keeps the
// engine's own output.
template <typename Sample>
void EffectProcessor::runPiece(const Sample* const* inputs, Sample* const* outputs, std::int32_t frames)
{
    const bool on = bypass();
    if (!on && fadePosition == 0) {
        instance.process<Sample>(inputs, outputs, frames);
        return;
    }
    Sample* const kept[] = {scratch<Sample>(0), scratch<Sample>(1)};
    for (int c = 0; c < 2; ++c) std::copy_n(inputs[c], frames, kept[c]);
    instance.process<Sample>(kept, outputs, frames);

    const std::int32_t step = on ? 1 : -1;
    const std::int32_t target = on ? fadeFrames : 0;
    std::int32_t i = 0;
    for (; i < frames && fadePosition != target; ++i) {
        fadePosition += step;
        if (fadePosition == target) break;  // this frame is the side faded to, exactly
        const double input = static_cast<double>(fadePosition) / fadeFrames;
        const double processed = 1.0 - input;
        for (int c = 0; c < 2; ++c)
            outputs[c][i] = withoutSubnormal(static_cast<Sample>(static_cast<double>(outputs[c][i]) * processed +
                                                                 static_cast<double>(kept[c][i]) * input));
    }
    if (on)
        for (int c = 0; c < 2; ++c)
            for (std::int32_t k = i; k < frames; ++k) outputs[c][k] = withoutSubnormal(kept[c][k]);
}

template <typename Sample>
bool EffectProcessor::process(const Sample* const* inputs, Sample* const* outputs, std::int32_t frames,
                              ParameterChanges* changes)
{
    ParameterChange change{};
    bool pending = changes && changes->next(change);
    const auto applyRest = [&] {
        for (; pending; pending = changes->next(change)) apply(change);
    };
    if (frames <= 0) {
        applyRest();
        return true;
    }
    if (!prepared() || !inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) {
        applyRest();
        return false;
    }

    // A change whose offset lies before the frames already done (before the block, or before the
    // change ahead of it) applies where the processing stands; one at or past the block's end,
    // after the last frame.
    std::int32_t done = 0;
    while (done < frames) {
        std::int32_t end = frames;
        for (; pending; pending = changes->next(change)) {
            const std::int32_t at = std::clamp(change.offset, done, frames);
            if (at > done) {
                end = at;
                break;
            }
            apply(change);
        }
        end = dsp::chunkEnd(done, end, scratchFrames);
        const Sample* const pieceInputs[] = {inputs[0] + done, inputs[1] + done};
        Sample* const pieceOutputs[] = {outputs[0] + done, outputs[1] + done};
        runPiece<Sample>(pieceInputs, pieceOutputs, end - done);
        done = end;
    }
    applyRest();
    return true;
}

template bool EffectProcessor::process<float>(const float* const*, float* const*, std::int32_t, ParameterChanges*);
template bool EffectProcessor::process<double>(const double* const*, double* const*, std::int32_t, ParameterChanges*);

}  // namespace mistvale::formats
