// Octave bands of an impulse response for per-band decay times: zero-phase filtering by FFT
// (FFTW), with bands whose squared gains sum to one across every crossover, so the bands together
// hold the whole energy and no band delays its part of the response against another.
#pragma once

#include <vector>

namespace mistvale::tools {

inline constexpr double kOctaveCentres[] = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};
inline constexpr int kOctaveBandCount = static_cast<int>(sizeof kOctaveCentres / sizeof kOctaveCentres[0]);

// The gain of the band around `centre` at `frequency`: 1 within a quarter octave of the centre,
// falling as a quarter cosine to 0 at three quarters of an octave.
double octaveBandGain(double centre, double frequency);

// One filtered response per centre, in the order above; empty for a band that reaches beyond
// the Nyquist frequency.
std::vector<std::vector<double>> octaveBands(const std::vector<double>& response, double sampleRate);

}  // namespace mistvale::tools
