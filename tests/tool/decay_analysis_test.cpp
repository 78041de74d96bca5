// Decay times of synthetic responses whose T60 is known: white noise under an exponential
// envelope, alone, over a noise floor, and built band by band with one band decaying slower.
#include "tests/support/seeded_random.h"
#include "tools/analysis/decay_analysis.h"
#include "tools/analysis/octave_bands.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace mistvale::tests {

using namespace tools;

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

// The amplitude of a decay of `t60` seconds after `seconds`: 60 dB down at t60.
double envelope(double t60, double seconds)
{
    return std::pow(10.0, -3.0 * seconds / t60);
}

std::vector<double> noiseDecay(double t60, double seconds, double floorDb, std::uint32_t seed)
{
    SeededRandom noise(seed), floorNoise(seed + 1);
    const double floorAmplitude = std::pow(10.0, floorDb / 20.0);
    std::vector<double> response(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        response[i] =
            noise.uniform() * envelope(t60, t) + (floorDb > -400.0 ? floorAmplitude * floorNoise.uniform() : 0.0);
    }
    return response;
}

void expectWithin(const DecayTime& measured, double expected, const char* what)
{
    ASSERT_TRUE(measured.valid) << what;
    EXPECT_NEAR(measured.seconds, expected, 0.02 * expected) << what;
}

struct NoiseCase {
    double t60;
    double floorDb;  // of the floor's amplitude against the decay's start; below -400: none
};

class NoiseDecay : public testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseDecay, EveryDecayTimeIsWithinTwoPerCent)
{
    const auto [t60, floorDb] = GetParam();
    const double seconds = floorDb > -400.0 ? 2.0 * t60 + 1.0 : 1.6 * t60;
    const auto response = noiseDecay(t60, seconds, floorDb, 12345);
    const DecayAnalysis a = analyseDecay(response, kRate);
    ASSERT_TRUE(a.decays);
    expectWithin(a.edt, t60, "EDT");
    expectWithin(a.t20, t60, "T20");
    expectWithin(a.t30, t60, "T30");
    EXPECT_EQ(a.truncation.floorReached, floorDb > -400.0);
    if (floorDb > -400.0) {
        // Where the decay meets the floor: the time of a fall by the floor's depth, within 10 per cent.
        const double meets = -floorDb / 60.0 * t60;
        EXPECT_NEAR(static_cast<double>(a.truncation.end) / kRate, meets, 0.1 * meets);
        // Uniform noise: its mean square lies 4.8 dB under its peak's square.
        EXPECT_NEAR(a.truncation.floorDb, floorDb - 10.0 * std::log10(3.0), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Decays, NoiseDecay,
                         testing::Values(NoiseCase{0.4, -1000.0}, NoiseCase{1.5, -1000.0}, NoiseCase{5.0, -1000.0},
                                         NoiseCase{1.5, -70.0}, NoiseCase{1.0, -55.0}, NoiseCase{3.0, -80.0}));

// A floor under the whole decay bends a plain Schroeder curve: integrated to the end, T30
// comes out far too long, which is why the integral stops at the floor.
TEST(DecayTruncation, IntegratingTheFloorWouldLengthenT30)
{
    const double t60 = 1.5;
    const auto response = noiseDecay(t60, 4.0, -50.0, 777);
    std::vector<double> curve(response.size());
    double energy = 0.0;
    for (std::size_t i = response.size(); i-- > 0;) curve[i] = energy += response[i] * response[i];
    for (double& v : curve) v = 10.0 * std::log10(v / energy);
    const DecayTime plain = fitDecay(curve, kRate, -5.0, -35.0);
    ASSERT_TRUE(plain.valid);
    EXPECT_GT(plain.seconds, 1.1 * t60);
    expectWithin(analyseDecay(response, kRate).t30, t60, "T30 truncated at the floor");
}

TEST(DecayTruncation, SilenceAndAStepDoNotDecay)
{
    EXPECT_FALSE(analyseDecay(std::vector<double>(44100, 0.0), kRate).decays);
    EXPECT_FALSE(analyseDecay(std::vector<double>(44100, 0.5), kRate).decays);
    EXPECT_FALSE(analyseDecay({}, kRate).decays);
}

// Each band's squared gain and its neighbours' sum to one, so the bands split the energy.
TEST(OctaveBands, SquaredGainsSumToOneAcrossTheBands)
{
    for (double f = 125.0 * std::exp2(0.25); f <= 8000.0 * std::exp2(-0.25); f *= 1.01) {
        double sum = 0.0;
        for (double centre : kOctaveCentres) sum += octaveBandGain(centre, f) * octaveBandGain(centre, f);
        EXPECT_NEAR(sum, 1.0, 1e-12) << f << " Hz";
    }
    EXPECT_EQ(octaveBandGain(1000.0, 1000.0 * std::exp2(0.76)), 0.0);
    EXPECT_EQ(octaveBandGain(1000.0, 1000.0 * std::exp2(-0.2)), 1.0);
}

// Each band holds three tones, at its centre and a fifth of an octave to either side (their beats
// are fast against the decay), under its own envelope: every band decays in 1.5 s but 1 kHz,
// which decays in 3 s. The band filters must keep them apart.
class BandedDecay : public testing::TestWithParam<std::uint32_t> {};

TEST_P(BandedDecay, EachBandShowsItsOwnDecay)
{
    const double seconds = 4.0;
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> response(n, 0.0);
    std::vector<double> t60s;
    SeededRandom draw(GetParam());
    for (double centre : kOctaveCentres) {
        const double t60 = centre == 1000.0 ? 3.0 : 1.5;
        t60s.push_back(t60);
        for (double octaves : {-0.2, 0.0, 0.2}) {
            // Recursive oscillator: sin((i + 1) w + p) = 2 cos w sin(i w + p) - sin((i - 1) w + p).
            const double w = 2.0 * kPi * centre * std::exp2(octaves) / kRate;
            const double phase = kPi * draw.uniform();
            const double c = 2.0 * std::cos(w);
            double previous = std::sin(phase - w), current = std::sin(phase);
            const double step = envelope(t60, 1.0 / kRate);
            double gain = 0.2;
            for (std::size_t i = 0; i < n; ++i) {
                response[i] += gain * current;
                const double next = c * current - previous;
                previous = current;
                current = next;
                gain *= step;
            }
        }
    }

    const auto bands = octaveBands(response, kRate);
    ASSERT_EQ(bands.size(), t60s.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
        ASSERT_EQ(bands[b].size(), n);
        expectWithin(analyseDecay(bands[b], kRate).t30, t60s[b], (std::to_string(kOctaveCentres[b]) + " Hz").c_str());
    }
    // The broadband curve mixes both decays: its T30 lies between them.
    const DecayAnalysis broadband = analyseDecay(response, kRate);
    ASSERT_TRUE(broadband.t30.valid);
    EXPECT_GT(broadband.t30.seconds, 1.5);
    EXPECT_LT(broadband.t30.seconds, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BandedDecay, testing::Values(99u, 2024u, 31337u));

TEST(OctaveBands, BandsBeyondNyquistAreLeftOut)
{
    const auto bands = octaveBands(std::vector<double>(8000, 0.0), 16000.0);
    for (int b = 0; b < kOctaveBandCount; ++b)
        EXPECT_EQ(bands[static_cast<std::size_t>(b)].empty(), kOctaveCentres[b] * std::exp2(0.75) >= 8000.0)
            << kOctaveCentres[b];
}

}  // namespace

}  // namespace mistvale::tests
