#include "tools/analysis/decay_analysis.h"

#include <algorithm>
#include <cmath>

namespace mistvale::tools {

namespace {

constexpr double kTinyPower = 1e-300;  // keeps the logarithm of digital silence finite

double powerDb(double meanSquare)
{
    return 10.0 * std::log10(std::max(meanSquare, kTinyPower));
}

// The response's mean square in consecutive intervals of `width` samples from `from`, in dB, with
// each interval's centre time in seconds.
struct Envelope {
    std::vector<double> seconds;
    std::vector<double> levelDb;
};

Envelope envelope(const std::vector<double>& squares, double rate, std::size_t from, std::size_t width)
{
    Envelope e;
    for (std::size_t at = from; at + width <= squares.size(); at += width) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + width; ++i) sum += squares[i];
        e.seconds.push_back((static_cast<double>(at) + 0.5 * static_cast<double>(width)) / rate);
        e.levelDb.push_back(powerDb(sum / static_cast<double>(width)));
    }
    return e;
}

double meanSquare(const std::vector<double>& squares, std::size_t from)
{
    if (from >= squares.size()) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < squares.size(); ++i) sum += squares[i];
    return sum / static_cast<double>(squares.size() - from);
}

// The means of x and y over [begin, end) and the sums of the products of their deviations, for a
// least-squares line; `x(i)` gives the i-th abscissa.
struct Moments {
    double mx = 0.0, my = 0.0, sxy = 0.0, sxx = 0.0;
};

template <typename X>
Moments moments(X x, const std::vector<double>& y, std::size_t begin, std::size_t end)
{
    const double n = static_cast<double>(end - begin);
    Moments m;
    for (std::size_t i = begin; i < end; ++i) {
        m.mx += x(i);
        m.my += y[i];
    }
    m.mx /= n;
    m.my /= n;
    for (std::size_t i = begin; i < end; ++i) {
        const double dx = x(i) - m.mx;
        m.sxy += dx * (y[i] - m.my);
        m.sxx += dx * dx;
    }
    return m;
}

// From the first level at or below `upperDb` to the first at or below `lowerDb` (or the end).
void fallRange(const std::vector<double>& levelDb, double upperDb, double lowerDb, std::size_t& begin, std::size_t& end)
{
    begin = 0;
    while (begin < levelDb.size() && levelDb[begin] > upperDb) ++begin;
    end = begin;
    while (end < levelDb.size() && levelDb[end] > lowerDb) ++end;
}

// The envelope's intervals over its fall from `upperDb` to `lowerDb`, fitted with a line; false if
// fewer than three intervals lie there or it does not fall.
bool fitEnvelope(const Envelope& e, double upperDb, double lowerDb, DecayLine& line)
{
    std::size_t begin = 0, end = 0;
    fallRange(e.levelDb, upperDb, lowerDb, begin, end);
    if (end < begin + 3) return false;
    const Moments m = moments([&](std::size_t i) { return e.seconds[i]; }, e.levelDb, begin, end);
    if (m.sxx <= 0.0) return false;
    line.slopeDbPerSecond = m.sxy / m.sxx;
    line.levelDb = m.my - line.slopeDbPerSecond * m.mx;
    return std::isfinite(line.slopeDbPerSecond) && std::isfinite(line.levelDb) && line.slopeDbPerSecond < 0.0;
}

// Lundeby, Vigran, Bietz and Vorländer (1995): estimate the floor from the tail, fit the decay
// above it, move the estimate of the floor past the crossing, refit the late decay, repeat.
Truncation findTruncation(const std::vector<double>& response, double rate, std::size_t from)
{
    const std::size_t n = response.size();
    Truncation t;
    t.end = n;
    if (from >= n) return t;
    std::vector<double> squares(n);
    for (std::size_t i = 0; i < n; ++i) squares[i] = response[i] * response[i];
    const double peakPower = *std::max_element(squares.begin() + static_cast<std::ptrdiff_t>(from), squares.end());
    if (!(peakPower > 0.0)) return t;
    const double peakDb = powerDb(peakPower);
    const double span = static_cast<double>(n - from);
    const std::size_t lastTenth = from + static_cast<std::size_t>(0.9 * span);

    // Steps 1 to 4: 10 ms intervals, the floor from the last tenth, the decay from the peak to 10 dB
    // above the floor, and where the two lines cross.
    auto width = std::max<std::size_t>(1, static_cast<std::size_t>(0.010 * rate));
    width = std::min<std::size_t>(width, std::max<std::size_t>(1, (n - from) / 10));
    double floorDb = std::max(powerDb(meanSquare(squares, lastTenth)), peakDb - 300.0);
    Envelope e = envelope(squares, rate, from, width);
    DecayLine line;
    if (!fitEnvelope(e, peakDb + 1.0, floorDb + 10.0, line)) {
        t.floorDb = floorDb - peakDb;
        return t;
    }
    auto crossing = [&](const DecayLine& l, double level) {
        const double seconds = (level - l.levelDb) / l.slopeDbPerSecond;
        return std::clamp(seconds * rate, static_cast<double>(from), static_cast<double>(n));
    };
    t.decayFound = true;
    double cross = crossing(line, floorDb);
    auto floorStart = static_cast<double>(lastTenth);

    // Steps 5 to 9: intervals of a fifth of the time of a 10 dB decay; the floor from 10 dB of decay
    // past the crossing (at least the last tenth); the late decay from 25 to 5 dB above the floor.
    for (int iteration = 0; iteration < 8; ++iteration) {
        const double tenDbSamples = -10.0 / line.slopeDbPerSecond * rate;
        width = std::clamp<std::size_t>(static_cast<std::size_t>(tenDbSamples / 5.0), 1,
                                        std::max<std::size_t>(1, (n - from) / 10));
        const double noiseFrom = std::min(cross + tenDbSamples, static_cast<double>(lastTenth));
        floorDb = std::max(powerDb(meanSquare(squares, static_cast<std::size_t>(noiseFrom))), peakDb - 300.0);
        floorStart = noiseFrom;
        e = envelope(squares, rate, from, width);
        DecayLine late;
        if (!fitEnvelope(e, floorDb + 25.0, floorDb + 5.0, late) && !fitEnvelope(e, peakDb + 1.0, floorDb + 5.0, late))
            break;
        line = late;
        const double next = crossing(line, floorDb);
        const bool settled = std::fabs(next - cross) < 0.001 * rate;
        cross = next;
        if (settled) break;
    }
    t.end = static_cast<std::size_t>(cross);
    t.floorDb = floorDb - peakDb;
    // A floor is flat: where the stretch it was measured on still falls, the response ended first.
    const auto floorFrom = static_cast<std::size_t>(floorStart);
    const std::size_t middle = floorFrom + (n - floorFrom) / 2;
    if (middle > floorFrom && middle < n) {
        double early = 0.0, late = 0.0;
        for (std::size_t i = floorFrom; i < middle; ++i) early += squares[i];
        for (std::size_t i = middle; i < n; ++i) late += squares[i];
        early /= static_cast<double>(middle - floorFrom);
        late /= static_cast<double>(n - middle);
        t.floorReached = late > 0.0 && std::fabs(10.0 * std::log10(early / late)) < 3.0;
    }
    // The decay's energy beyond the crossing: the fitted line's mean square integrated from there on.
    const double levelThere = line.at(static_cast<double>(t.end) / rate);
    const double perSecondFall = -line.slopeDbPerSecond * std::log(10.0) / 10.0;
    t.tailEnergy = std::pow(10.0, levelThere / 10.0) / perSecondFall * rate;
    return t;
}

}  // namespace

DecayTime fitDecay(const std::vector<double>& curveDb, double rate, double upperDb, double lowerDb)
{
    DecayTime d;
    std::size_t begin = 0, end = 0;
    fallRange(curveDb, upperDb, lowerDb, begin, end);
    if (end >= curveDb.size()) return d;  // the range's end lies beyond the floor
    // Sample times relative to the range's start keep the sums well conditioned.
    const Moments m =
        moments([begin](std::size_t i) { return static_cast<double>(i - begin); }, curveDb, begin, end + 1);
    if (!(m.sxx > 0.0)) return d;
    const double slopePerSample = m.sxy / m.sxx;
    if (!(slopePerSample < 0.0)) return d;
    d.line.slopeDbPerSecond = slopePerSample * rate;
    d.line.levelDb = m.my - slopePerSample * (m.mx + static_cast<double>(begin));
    d.seconds = -60.0 / d.line.slopeDbPerSecond;
    d.valid = std::isfinite(d.seconds);
    return d;
}

DecayAnalysis analyseDecay(const std::vector<double>& response, double rate)
{
    DecayAnalysis a;
    if (response.empty()) return a;
    for (double v : response) a.peak = std::max(a.peak, std::fabs(v));
    if (!(a.peak > 0.0) || !std::isfinite(a.peak)) return a;
    const double onsetPower = a.peak * a.peak * 0.01;
    while (response[a.onset] * response[a.onset] < onsetPower) ++a.onset;

    a.truncation = findTruncation(response, rate, a.onset);
    if (!a.truncation.decayFound) return a;
    const std::size_t end = std::max(a.truncation.end, a.onset + 1);
    a.curveDb.assign(end - a.onset, 0.0);
    double energy = a.truncation.tailEnergy;
    for (std::size_t i = end; i-- > a.onset;) {
        energy += response[i] * response[i];
        a.curveDb[i - a.onset] = energy;
    }
    const double total = energy;
    for (double& value : a.curveDb) value = powerDb(value / total);
    a.edt = fitDecay(a.curveDb, rate, 0.0, -10.0);
    a.t20 = fitDecay(a.curveDb, rate, -5.0, -25.0);
    a.t30 = fitDecay(a.curveDb, rate, -5.0, -35.0);
    a.decays = a.edt.valid || a.t20.valid || a.t30.valid;
    return a;
}

}  // namespace mistvale::tools
