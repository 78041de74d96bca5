#include "tools/analysis/octave_bands.h"

#include <cmath>
#include <fftw3.h>
#include <memory>

namespace mistvale::tools {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A length of at least `n` with no prime factor above 7, which FFTW transforms quickly.
std::size_t smoothLength(std::size_t n)
{
    for (std::size_t m = n;; ++m) {
        std::size_t r = m;
        for (std::size_t p : {2, 3, 5, 7})
            while (r % p == 0) r /= p;
        if (r == 1) return m;
    }
}

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
template <typename T>
using FftwBuffer = std::unique_ptr<T[], FftwFree>;

}  // namespace

double octaveBandGain(double centre, double frequency)
{
    if (!(frequency > 0.0)) return 0.0;
    const double octaves = std::fabs(std::log2(frequency / centre));
    if (octaves <= 0.25) return 1.0;
    if (octaves >= 0.75) return 0.0;
    return std::cos(0.5 * kPi * (octaves - 0.25) / 0.5);
}

std::vector<std::vector<double>> octaveBands(const std::vector<double>& response, double rate)
{
    std::vector<std::vector<double>> bands(kOctaveBandCount);
    const std::size_t n = response.size();
    if (n == 0) return bands;
    // Padding of half a second keeps the filters' ringing before time 0 from wrapping round onto
    // the late tail, where it would pose as a noise floor.
    const std::size_t m = smoothLength(n + static_cast<std::size_t>(0.5 * rate) + 1);
    const std::size_t bins = m / 2 + 1;
    FftwBuffer<double> time(static_cast<double*>(fftw_malloc(sizeof(double) * m)));
    FftwBuffer<fftw_complex> spectrum(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins)));
    FftwBuffer<fftw_complex> filtered(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins)));
    if (!time || !spectrum || !filtered) return bands;
    const int length = static_cast<int>(m);
    fftw_plan forward = fftw_plan_dft_r2c_1d(length, time.get(), spectrum.get(), FFTW_ESTIMATE);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(length, filtered.get(), time.get(), FFTW_ESTIMATE);
    for (std::size_t i = 0; i < m; ++i) time[i] = i < n ? response[i] : 0.0;
    fftw_execute(forward);
    for (int b = 0; b < kOctaveBandCount; ++b) {
        const double centre = kOctaveCentres[b];
        if (centre * std::exp2(0.75) >= 0.5 * rate) continue;
        for (std::size_t k = 0; k < bins; ++k) {
            const double gain =
                octaveBandGain(centre, static_cast<double>(k) * rate / static_cast<double>(m)) / static_cast<double>(m);
            filtered[k][0] = spectrum[k][0] * gain;
            filtered[k][1] = spectrum[k][1] * gain;
        }
        fftw_execute(inverse);  // overwrites `filtered`, which the next band fills anew
        bands[b].assign(time.get(), time.get() + n);
    }
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    return bands;
}

}  // namespace mistvale::tools
