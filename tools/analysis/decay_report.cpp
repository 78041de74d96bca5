/*
 * Measures the channels of an impulse response and sets the figures out as text. measureChannels
 * hands every response to measureChannel, which analyses the decay once over the full response and
 * once per octave band. decayTable then works from those ChannelDecay records alone, with no
 * further look at the samples. It prints the broadband figures with a row per channel, then T30
 * with a row per band and a column per channel.
 */
#include "tools/analysis/decay_report.h"

#include "tools/analysis/octave_bands.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace mistvale::tools {

namespace {

std::string seconds(const DecayTime& d)
{
    if (!d.valid) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", d.seconds);
    return text;
}

std::string decibels(double value)
{
    char text[32];
    // Zero has no logarithm, so silence is answered before log10. Above it 1.0 is full scale: 0.5
    // gives "-6.0 dBFS".
    if (value <= 0.0) return "-inf dBFS";
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(value));
    return text;
}

// The attribute has the compiler check the arguments from the third on against the format, which
// is the second.
void line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void line(std::string& out, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a row at 255 characters rather than overrun the buffer; the newline is added
    // afterwards, so even a cut row ends properly.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
    out += '\n';
}

}  // namespace

ChannelDecay measureChannel(const std::string& name, const std::vector<double>& response, double rate)
{
    ChannelDecay c;
    c.name = name;
    c.sampleRate = rate;
    c.lengthSeconds = static_cast<double>(response.size()) / rate;
    c.broadband = analyseDecay(response, rate);
    const auto bands = octaveBands(response, rate);
    // A left-out band still gets an entry, so that index i here stays the band of
    // kOctaveCentres[i], as decayTable expects.
    for (const auto& band : bands) c.bandT30.push_back(band.empty() ? DecayTime{} : analyseDecay(band, rate).t30);
    return c;
}

std::vector<ChannelDecay> measureChannels(const std::vector<std::vector<double>>& responses, double rate)
{
    std::vector<ChannelDecay> decay;
    for (std::size_t c = 0; c < responses.size(); ++c)
        decay.push_back(measureChannel(responses.size() == 1 ? "mono" : c == 0 ? "left" : "right", responses[c], rate));
    return decay;
}

std::string decayTable(const std::vector<ChannelDecay>& channels)
{
    std::string out;
    // Where the backward integral stopped, and the floor the decay met there.
    line(out, "%-10s %9s %11s %9s %9s %9s %14s %11s", "channel", "length", "peak", "EDT", "T20", "T30", "integrated to",
         "floor");
    for (const ChannelDecay& c : channels) {
        const auto& a = c.broadband;
        // Both cells keep their "-" when no decay was found.
        char truncation[40] = "-", floor[40] = "-";
        if (a.truncation.decayFound) {
            // The end is a sample index: 22050 at 44100 Hz reads "0.500 s".
            std::snprintf(truncation, sizeof truncation, "%.3f s",
                          static_cast<double>(a.truncation.end) / c.sampleRate);
            // floorDb is relative to the peak, so the peak's own level is added: a peak of 0.5 and
            // a floor of -60 dB give -66.0 dBFS.
            if (a.truncation.floorReached)
                std::snprintf(floor, sizeof floor, "%.1f dBFS", 20.0 * std::log10(a.peak) + a.truncation.floorDb);
            else
                std::snprintf(floor, sizeof floor, "not reached");
        }
        // The length takes seven characters and " s", the nine of its heading, so the columns stay
        // aligned.
        line(out, "%-10s %7.3f s %11s %9s %9s %9s %14s %11s", c.name.c_str(), c.lengthSeconds, decibels(a.peak).c_str(),
             seconds(a.edt).c_str(), seconds(a.t20).c_str(), seconds(a.t30).c_str(), truncation, floor);
    }
    out += '\n';
    // The bands: a column per channel.
    auto row = [&out, &channels](const char* first, auto cellOf) {
        // The first cell and the later ones are each padded to ten characters, which lines the
        // bands up under the channel names.
        char cell[32];
        std::snprintf(cell, sizeof cell, "%-10s", first);
        out += cell;
        for (const ChannelDecay& c : channels) {
            std::snprintf(cell, sizeof cell, " %9s", cellOf(c).c_str());
            out += cell;
        }
        out += '\n';
    };
    row("T30 band", [](const ChannelDecay& c) { return c.name; });
    for (int b = 0; b < kOctaveBandCount; ++b) {
        char band[24];
        if (kOctaveCentres[b] >= 1000.0)
            std::snprintf(band, sizeof band, "%g kHz", kOctaveCentres[b] / 1000.0);
        else
            std::snprintf(band, sizeof band, "%g Hz", kOctaveCentres[b]);
        const auto i = static_cast<std::size_t>(b);
        // A channel with fewer bands than there are centres shows "-" instead of being read past
        // its end.
        row(band, [i](const ChannelDecay& c) { return i < c.bandT30.size() ? seconds(c.bandT30[i]) : "-"; });
    }
    return out;
}

}  // namespace mistvale::tools
