/*
 * Adds up the audio that workers have rendered and turns the sums into one line with a bar, the
 * speed and the time left. The workers only add to atomic counters, and text reads each counter
 * separately, so a line can mix values from slightly different moments.
 */
#include "tools/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mistvale::tools {

namespace {

std::uint64_t micro(double seconds)
{
    // Rounds to the nearest microsecond: 512 frames at 48000 Hz add 10667, so each call is off by
    // at most half a microsecond.
    return static_cast<std::uint64_t>(std::llround(seconds * 1e6));
}

std::string clock(double seconds)
{
    // Rounds up before splitting, so 0.2 s shows as 0:01 and 59.2 s as 1:00, never as 0:60.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

Progress::Progress(std::size_t files) : files(files) {}

void Progress::expect(double inputSeconds)
{
    inputTotal += micro(inputSeconds);
}

void Progress::advanced(double seconds, bool tail)
{
    (tail ? tailDone : inputDone) += micro(seconds);
    // Runs beside the total because fileDone clears it; text shows it only outside a batch, where
    // no other worker's tail mixes in.
    if (tail) tailOfRunning += micro(seconds);
}

void Progress::fileDone()
{
    ++filesDone;
    tailOfRunning = 0;
}

std::string Progress::text() const
{
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // This also keeps the divisions by elapsed below away from zero.
    if (elapsed < 1.0) return "";
    const double inputSeconds = static_cast<double>(inputTotal.load()) * 1e-6;
    const double input = static_cast<double>(inputDone.load()) * 1e-6;
    const double audio = input + static_cast<double>(tailDone.load()) * 1e-6;
    const std::size_t done = filesDone.load();
    // The part done: by files in a batch, by the input in a single render.
    double part = 0.0;
    if (files > 1)
        part = static_cast<double>(done) / static_cast<double>(files);
    else if (inputSeconds > 0.0)
        part = std::min(1.0, input / inputSeconds);
    constexpr int kWidth = 30;
    std::string bar(kWidth, '-');
    // The cast cuts, so the thirtieth mark appears only when part reaches 1; a larger part would
    // fill past the end of the bar.
    std::fill(bar.begin(), bar.begin() + static_cast<int>(part * kWidth), '#');
    char head[96];
    // The order of the cases matters: a batch counts files, an unfinished input of known length
    // shows a percentage, and then a tail counter still at zero means that input is being read.
    if (files > 1)
        std::snprintf(head, sizeof head, "[%s] %zu/%zu files", bar.c_str(), done, files);
    else if (inputSeconds > 0.0 && input < inputSeconds)
        std::snprintf(head, sizeof head, "[%s] %3d%%", bar.c_str(), static_cast<int>(part * 100.0));
    else if (tailOfRunning.load() == 0)  // a stream of unknown length: how much of it so far
        std::snprintf(head, sizeof head, "[%s] %.1f s in", bar.c_str(), input);
    else
        std::snprintf(head, sizeof head, "[%s] tail %.1f s", bar.c_str(),
                      static_cast<double>(tailOfRunning.load()) * 1e-6);
    char speed[64];
    // The tail counts as rendered audio too: 110 s of input and 10 s of tail in 4 s make 30.0x.
    std::snprintf(speed, sizeof speed, "  %.1fx real time", audio / elapsed);
    // For example, 2 of 8 files done after 10 s leave 10 / 2 * 6 = 30 s; a single render at a
    // quarter leaves 10 * 0.75 / 0.25, also 30 s.
    std::string line = std::string(head) + speed;
    // Time left, from the pace so far; a tail's length is not known ahead.
    if (files > 1 && done > 0)
        line += "  " + clock(elapsed / static_cast<double>(done) * static_cast<double>(files - done)) + " left";
    else if (files == 1 && part > 0.0 && part < 1.0)
        line += "  " + clock(elapsed * (1.0 - part) / part) + " left";
    return line;
}

}  // namespace mistvale::tools
