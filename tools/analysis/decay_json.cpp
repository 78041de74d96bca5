/*
 * Turns finished decay measurements into one JSON object per channel, in the order given,
 * computing nothing new beyond unit conversions. Figures pass through small helpers that write
 * null for what was not measured, so a reader can tell a missing value from a real zero. Keys keep
 * their insertion order because the ordered JSON type is used throughout.
 */
#include "tools/analysis/decay_json.h"

#include "tools/analysis/octave_bands.h"

#include <cmath>
#include <string>

namespace mistvale::tools {

namespace {

// The flag decides, not the number: an invalid DecayTime may still hold its default of 0 seconds.
nlohmann::ordered_json secondsOf(const DecayTime& d)
{
    return d.valid ? nlohmann::ordered_json(d.seconds) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json dbfs(double linear)
{
    // The test avoids the logarithm of zero; 0.5 gives about -6.02.
    return linear > 0.0 ? nlohmann::ordered_json(20.0 * std::log10(linear)) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json decayJson(const std::vector<ChannelDecay>& channels)
{
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const ChannelDecay& c : channels) {
        const DecayAnalysis& a = c.broadband;
        nlohmann::ordered_json bands = nlohmann::ordered_json::object();
        for (int b = 0; b < kOctaveBandCount; ++b) {
            const auto i = static_cast<std::size_t>(b);
            char centre[16];
            // %g drops trailing zeros, so a centre of 1000.0 becomes the key "1000".
            std::snprintf(centre, sizeof centre, "%g", kOctaveCentres[b]);
            // A channel with fewer measured bands still gets every key, with null for the rest.
            bands[centre] = i < c.bandT30.size() ? secondsOf(c.bandT30[i]) : nlohmann::ordered_json(nullptr);
        }
        nlohmann::ordered_json integration = nullptr;
        if (a.truncation.decayFound) {
            // The end counts from the response's first sample, not from the onset. The floor is
            // stored relative to the peak, so the peak's level is added: a peak of 0.5 and a floor
            // of -80 dB give about -86 dBFS.
            integration = {{"end_s", static_cast<double>(a.truncation.end) / c.sampleRate},
                           {"floor_reached", a.truncation.floorReached},
                           {"floor_dbfs", a.truncation.floorReached && a.peak > 0.0
                                              ? nlohmann::ordered_json(20.0 * std::log10(a.peak) + a.truncation.floorDb)
                                              : nlohmann::ordered_json(nullptr)}};
        }
        all.push_back({{"channel", c.name},
                       {"length_s", c.lengthSeconds},
                       {"peak_dbfs", dbfs(a.peak)},
                       {"edt_s", secondsOf(a.edt)},
                       {"t20_s", secondsOf(a.t20)},
                       {"t30_s", secondsOf(a.t30)},
                       {"integration", integration},
                       {"t30_bands_s", bands}});
    }
    return all;
}

}  // namespace mistvale::tools
