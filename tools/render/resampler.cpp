/*
 * Streams stereo audio through one libsoxr state per Resampler. Setting up opens the state and
 * keeps the rate ratio, process feeds it input in pieces of any size and appends what comes out to
 * the caller's vectors, and the destructor frees it. The state carries filter history from call to
 * call, so a stream's pieces go in order, and the call with `last` ends the stream.
 */
#include "tools/render/resampler.h"

#include <cmath>
#include <cstdlib>
#include <soxr.h>

namespace mistvale::tools {

void useScalarResampling()
{
    // The last argument 1 overwrites a value the user's environment already holds.
    setenv("SOXR_USE_SIMD", "0", 1);
    setenv("SOXR_USE_SIMD32", "0", 1);
    setenv("SOXR_USE_SIMD64", "0", 1);
}

std::unique_ptr<Resampler> Resampler::create(double from, double to, std::string& error)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_S, SOXR_FLOAT64_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    // One thread: a batch already runs a render per core.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t failure = nullptr;
    soxr_t state = soxr_create(from, to, 2, &failure, &io, &quality, &runtime);
    if (!state || failure) {
        if (state) soxr_delete(state);
        error = "cannot resample from " + std::to_string(static_cast<long>(from)) + " to " +
                std::to_string(static_cast<long>(to)) + " Hz: " + (failure ? failure : "libsoxr failed");
        return nullptr;
    }
    std::unique_ptr<Resampler> r(new Resampler);
    r->state = state;
    r->ratio = to / from;
    return r;
}

Resampler::~Resampler()
{
    if (state) soxr_delete(state);
}

bool Resampler::process(const double* left, const double* right, std::size_t count, bool last,
                        std::vector<double>& outL, std::vector<double>& outR, std::string& error)
{
    // Room for what `count` frames give, and a few more; libsoxr takes less input when it has to.
    const auto room = static_cast<std::size_t>(std::ceil(static_cast<double>(count) * ratio)) + 64;
    std::size_t taken = 0;
    for (;;) {
        const std::size_t at = outL.size();
        // Both vectors grow by the most one pass may give, behind what the caller already has:
        // 4096 frames from 44100 to 48000 Hz make room for 4459 + 64 = 4523.
        outL.resize(at + room);
        outR.resize(at + room);
        const void* in[2] = {left + taken, right + taken};
        void* out[2] = {outL.data() + at, outR.data() + at};
        std::size_t used = 0, made = 0;
        // A null input tells libsoxr that no more will come, so it is passed only once the whole
        // input is taken. With a count of 0 and `last` that is the first pass, and the caller's
        // pointers may be null.
        const bool flushing = taken == count && last;
        const soxr_error_t failure = flushing ? soxr_process(state, nullptr, 0, nullptr, out, room, &made)
                                              : soxr_process(state, in, count - taken, &used, out, room, &made);
        // Cut back to the frames really made, before the failure check, so that no blank frames
        // stay at the end either way.
        outL.resize(at + made);
        outR.resize(at + made);
        if (failure) {
            error = std::string("resampling failed: ") + failure;
            return false;
        }
        taken += used;
        if (taken < count) continue;
        if (!last) return true;
        // Flushed: libsoxr gives what it holds over as many calls as it needs, then nothing.
        if (flushing && made == 0) return true;
    }
}

}  // namespace mistvale::tools
