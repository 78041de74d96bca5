// Reverberation times of one impulse response, as ISO 3382 measures them: the Schroeder backward
// integral of the squared response gives the energy decay curve, and a least-squares line over a
// stretch of it, extrapolated to 60 dB, gives the decay time (EDT from 0 to -10 dB, T20 from -5
// to -25 dB, T30 from -5 to -35 dB).
//
// Integrating a noise floor along with the decay bends the late curve flat, so the integral stops
// where the decay meets the floor, found by Lundeby's iteration, and the energy the decay would
// still have carried beyond that point is added back from the fitted late slope.
#pragma once

#include <cstddef>
#include <vector>

namespace mistvale::tools {

struct DecayLine {
    double levelDb = 0.0;  // at time 0
    double slopeDbPerSecond = 0.0;

    double at(double seconds) const { return levelDb + slopeDbPerSecond * seconds; }
};

struct DecayTime {
    bool valid = false;  // false when the curve does not reach the end of the range before the floor
    double seconds = 0.0;
    DecayLine line;  // the fit, on the curve's scale (0 dB at the onset)
};

struct Truncation {
    std::size_t end = 0;        // samples integrated: where the decay meets the floor
    double floorDb = 0.0;       // the floor's mean square relative to the peak's square
    double tailEnergy = 0.0;    // the decay's energy extrapolated beyond the end
    bool decayFound = false;    // false if the response's envelope does not fall at all
    bool floorReached = false;  // false if the response ends while still decaying
};

struct DecayAnalysis {
    bool decays = false;    // false for silence, or a response that does not fall at all
    double peak = 0.0;      // absolute value
    std::size_t onset = 0;  // first sample within 20 dB of the peak: the curve's time 0
    Truncation truncation;
    std::vector<double> curveDb;  // the energy decay curve from the onset to the truncation point
    DecayTime edt, t20, t30;
};

DecayAnalysis analyseDecay(const std::vector<double>& response, double sampleRate);

// The decay time from a least-squares fit of `curveDb` (one value per sample from time 0) over the
// stretch from its first fall to `upperDb` to its first fall to `lowerDb`, extrapolated to 60 dB.
DecayTime fitDecay(const std::vector<double>& curveDb, double sampleRate, double upperDb, double lowerDb);

}  // namespace mistvale::tools
