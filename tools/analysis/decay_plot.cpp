/*
 * Draws the decay of up to two channels by writing a gnuplot script and piping it to a gnuplot
 * child process. The script carries its data inline: named blocks come first, since the plot
 * commands after them refer to them by name. One picture then stacks a waveform panel per channel,
 * a panel of decay curves with their fits, and a panel of energy envelopes, all on one time axis.
 * The child's exit status decides success, and its messages supply the error text.
 */
#include "tools/analysis/decay_plot.h"

#include "tools/render/containers.h"
#include "tools/render/safe_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

// Gnuplot's single-quoted strings double a single quote.
std::string quoted(const std::string& text)
{
    // The result includes the enclosing quotes, so "it's" becomes 'it''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into 64 bytes, so anything past 63 characters is cut silently. It suits short numeric
// lines; text of open length, such as the path and title, is appended to the string directly.
void appendf(std::string& out, const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
}

// The waveform as the lowest and highest sample of each of `columns` stretches, joined in turn,
// which draws what a full-resolution plot would show at this width.
std::string waveformBlock(const char* name, const std::vector<double>& samples, double rate, std::size_t columns)
{
    std::string out = std::string("$") + name + " << EOD\n";
    const std::size_t n = samples.size();
    // Rounding up keeps the number of stretches within `columns`: 4000 samples over 1600 columns
    // give 3 samples each and 1334 stretches.
    const std::size_t per = std::max<std::size_t>(1, (n + columns - 1) / columns);
    for (std::size_t at = 0; at < n; at += per) {
        const auto end = std::min(n, at + per);
        const auto [lo, hi] = std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                  samples.begin() + static_cast<std::ptrdiff_t>(end));
        const double t = static_cast<double>(at) / rate;
        // Both extremes carry the same time, so the line between them is a vertical stroke
        // covering the stretch's full range.
        appendf(out, "%.6f %.6g\n", t, *lo);
        appendf(out, "%.6f %.6g\n", t, *hi);
    }
    return out + "EOD\n";
}

// The energy envelope: the mean square over stretches of at least 5 ms, in dB relative to full
// scale; also the lowest value, for the axis.
std::string envelopeBlock(const char* name, const std::vector<double>& samples, double rate, std::size_t columns,
                          double& lowestDb)
{
    std::string out = std::string("$") + name + " << EOD\n";
    const std::size_t n = samples.size();
    const auto minimum = static_cast<std::size_t>(rate * 0.005);
    // The longer of 5 ms and one column's share wins. At 48 kHz, 5 ms is 240 samples, while a 10 s
    // response over 1600 columns needs 300, so 300 is used.
    const std::size_t per = std::max<std::size_t>({1, minimum, (n + columns - 1) / columns});
    for (std::size_t at = 0; at < n; at += per) {
        const auto end = std::min(n, at + per);
        double sum = 0.0;
        for (std::size_t i = at; i < end; ++i) sum += samples[i] * samples[i];
        // The last stretch may be short, so the sum is divided by its actual length. The small
        // addend keeps the logarithm of silence finite, at -300 dB, which is then raised to -200.
        const double db = std::max(10.0 * std::log10(sum / static_cast<double>(end - at) + 1e-30), -200.0);
        // Only ever lowered, so passing the same variable for each channel gives the minimum over
        // them all.
        lowestDb = std::min(lowestDb, db);
        appendf(out, "%.6f %.3f\n", static_cast<double>(at) / rate, db);
    }
    return out + "EOD\n";
}

std::string curveBlock(const char* name, const DecayAnalysis& a, double rate, std::size_t points)
{
    std::string out = std::string("$") + name + " << EOD\n";
    const std::size_t n = a.curveDb.size();
    // Rounding down means up to nearly twice `points` lines: a curve of 3999 values with 2000
    // points is written whole.
    const std::size_t per = std::max<std::size_t>(1, n / points);
    // The curve's index 0 is the onset, so the onset is added back to place it on the waveform's
    // time axis.
    for (std::size_t i = 0; i < n; i += per)
        appendf(out, "%.6f %.4f\n", static_cast<double>(a.onset + i) / rate, std::max(a.curveDb[i], -200.0));
    return out + "EOD\n";
}

// The fitted T30 line from the onset to where it reaches -60 dB.
std::string fitBlock(const char* name, const DecayAnalysis& a, double rate)
{
    std::string out = std::string("$") + name + " << EOD\n";
    // Without a valid fit the block stays empty but is still defined, because the plot command
    // names it regardless.
    if (a.t30.valid) {
        const double start = static_cast<double>(a.onset) / rate;
        appendf(out, "%.6f %.4f\n", start, a.t30.line.at(0.0));
        // The line need not start at 0 dB, so it meets -60 dB at T30 plus the time its starting
        // level takes to fall. At -30 dB per second from 2 dB, that is 2 + 0.067 s after the
        // onset.
        appendf(out, "%.6f %.4f\n", start + a.t30.seconds + a.t30.line.levelDb / -a.t30.line.slopeDbPerSecond, -60.0);
    }
    return out + "EOD\n";
}

std::string label(const char* channel, const DecayTime& t30)
{
    char text[64];
    if (t30.valid)
        std::snprintf(text, sizeof text, "%s, T30 %.3f s", channel, t30.seconds);
    else
        std::snprintf(text, sizeof text, "%s", channel);
    return text;
}

// The terminal line: the same picture in each format (PDF sizes are in inches, at 100 pixels each).
std::string terminal(PlotFormat format)
{
    char text[160];
    switch (format) {
    case PlotFormat::svg:
        std::snprintf(text, sizeof text, "set terminal svg size %d,%d font 'Sans,10' background '#ffffff'\n",
                      kPlotWidth, kPlotHeight);
        break;
    case PlotFormat::pdf:
        std::snprintf(text, sizeof text, "set terminal pdfcairo size %gin,%gin font 'Sans,10' background '#ffffff'\n",
                      kPlotWidth / 100.0, kPlotHeight / 100.0);
        break;
    // PNG is handled here, along with any value that has no case above.
    default:
        std::snprintf(text, sizeof text, "set terminal pngcairo size %d,%d font 'Sans,10' background '#ffffff'\n",
                      kPlotWidth, kPlotHeight);
    }
    return text;
}

// How each channel is drawn: the first in blue, the second in red, the first's decay curve broader
// so that the second's shows on it where the two agree.
struct ChannelStyle {
    const char* suffix;  // of the data blocks' names
    unsigned colour;
    const char* fitColour;
    const char* waveWidth;
    const char* curveWidth;
    const char* energyWidth;
};
// The number of entries is also the limit on channels drawn: script leaves out responses beyond
// it.
constexpr ChannelStyle kStyles[] = {{"L", kLeftColour, "#0b3c5d", "1", "3", "1.5"},
                                    {"R", kRightColour, "#7a1515", "1", "1.5", "1"}};

// One plot command of a line per channel: `each` gives a channel's data block, style and title.
template <typename Each>
std::string plotLines(std::size_t channels, Each each)
{
    std::string s = "plot ";
    // Every line but the first is preceded by a comma and a backslash at the line's end, which
    // continues one gnuplot command over several lines.
    for (std::size_t c = 0; c < channels; ++c) s += (c ? ", \\\n     " : "") + each(c);
    return s + "\n";
}

std::string colourOf(unsigned colour)
{
    char text[16];
    // Padding to six digits keeps leading zeros, so 0x0000ff becomes #0000ff.
    std::snprintf(text, sizeof text, "#%06x", colour);
    return text;
}

std::string script(const std::string& path, PlotFormat format, const std::string& title,
                   const std::vector<std::vector<double>>& responses, const std::vector<ChannelDecay>& decays,
                   double rate)
{
    // `decays` must have an entry for each channel drawn, in the order of `responses`, since both
    // are indexed alike below.
    const std::size_t n = std::min(responses.size(), std::size(kStyles));
    std::size_t longest = 0;
    for (const auto& r : responses) longest = std::max(longest, r.size());
    const double seconds = static_cast<double>(longest) / rate;
    // The one place where block names are made, so definition and use agree: "wave" for the first
    // channel is waveL, plotted as $waveL.
    auto block = [](const char* kind, std::size_t c) { return std::string(kind) + kStyles[c].suffix; };
    std::string s;
    for (std::size_t c = 0; c < n; ++c) s += waveformBlock(block("wave", c).c_str(), responses[c], rate, 1600);
    for (std::size_t c = 0; c < n; ++c) s += curveBlock(block("edc", c).c_str(), decays[c].broadband, rate, 2000);
    for (std::size_t c = 0; c < n; ++c) s += fitBlock(block("fit", c).c_str(), decays[c].broadband, rate);
    double lowestDb = 0.0;
    for (std::size_t c = 0; c < n; ++c) s += envelopeBlock(block("env", c).c_str(), responses[c], rate, 1600, lowestDb);
    s += terminal(format);
    s += "set output " + quoted(path) + "\n";
    s += "set encoding utf8\nset grid lc rgb '#dddddd'\nset key top right opaque box lc rgb '#bbbbbb'\n";
    appendf(s, "set xrange [0:%.6f]\n", seconds);
    // A row for each channel's waveform plus the two shared panels: four rows for stereo.
    appendf(s, "set multiplot layout %zu,1 title ", n + 2);
    s += quoted(title) + " font 'Sans,12' margins 0.07,0.98,0.04,0.94 spacing 0,0.05\n";
    s += "set ylabel 'amplitude'\nset format x '%g s'\n";
    // Each plot command fills the next panel, so these are separate commands. They come before the
    // first yrange setting, which would otherwise persist and fix the amplitude axis too.
    for (std::size_t c = 0; c < n; ++c)
        s += "plot $" + block("wave", c) + " using 1:2 with lines lw " + kStyles[c].waveWidth + " lc rgb '" +
             colourOf(kStyles[c].colour) + "' title '" + decays[c].name + " output'\n";
    s += "set ylabel 'energy decay (dB)'\nset yrange [-100:5]\nset ytics 10\n";
    std::string curves = plotLines(n, [&](std::size_t c) {
        return "$" + block("edc", c) + " using 1:2 with lines lw " + kStyles[c].curveWidth + " lc rgb '" +
               colourOf(kStyles[c].colour) + "' title " +
               quoted(label((decays[c].name + " Schroeder curve").c_str(), decays[c].broadband.t30));
    });
    // Removes the newline that ends the plot command, so that the fits continue it and land in the
    // same panel, drawn over the curves.
    curves.pop_back();
    for (std::size_t c = 0; c < n; ++c)
        curves += ", \\\n     $" + block("fit", c) + " using 1:2 with lines lw 1.5 dt 2 lc rgb '" +
                  kStyles[c].fitColour + "' title '" + decays[c].name + " T30 fit'";
    s += curves + "\n";
    // The lower limit is rounded down to a multiple of 20 to match the tics: a lowest level of -93
    // dB gives -100.
    appendf(s, "set ylabel 'energy (dBFS)'\nset yrange [%d:0]\nset ytics 20\n",
            -20 * static_cast<int>(std::ceil(-lowestDb / 20.0)));
    s += plotLines(n, [&](std::size_t c) {
        return "$" + block("env", c) + " using 1:2 with lines lw " + kStyles[c].energyWidth + " lc rgb '" +
               colourOf(kStyles[c].colour) + "' title '" + decays[c].name + " energy'";
    });
    // Resetting the output makes gnuplot finish and close the picture's file.
    s += "unset multiplot\nset output\n";
    return s;
}

}  // namespace

// `format` is written only when the extension is known; on false it keeps its former value.
bool plotFormatOf(const std::string& path, PlotFormat& format)
{
    const std::string ext = extensionOf(path);
    if (ext == "png")
        format = PlotFormat::png;
    else if (ext == "svg")
        format = PlotFormat::svg;
    else if (ext == "pdf")
        format = PlotFormat::pdf;
    else
        return false;
    return true;
}

bool plotDecay(const std::string& path, PlotFormat format, const std::string& title,
               const std::vector<std::vector<double>>& responses, const std::vector<ChannelDecay>& decays, double rate,
               std::string& error)
{
    const std::string text = script(path, format, title, responses, decays, rate);
    const std::string gnuplot = findProgram("gnuplot");
    if (gnuplot.empty()) {
        error = "cannot run gnuplot (install gnuplot-nox): it is not on PATH";
        return false;
    }
    int input[2];
    // Close-on-exec keeps the pipe's write end out of gnuplot, which would otherwise hold its own
    // input open and never see it end.
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot run gnuplot: ") + std::strerror(errno);
        return false;
    }
    // Its messages go to an unnamed file, for the one line that says why it failed.
    std::FILE* messages = std::tmpfile();
    // Without a temporary file the messages are discarded and only the exit status remains. That
    // descriptor is closed by hand below, whereas the temporary file's belongs to its stream.
    const int messagesFd = messages ? fileno(messages) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = startChild(gnuplot, {"gnuplot"}, input[0], messagesFd, error);
    // The child has its own copy of the read end. Were this one kept open, writing to a dead
    // gnuplot could block on a full pipe instead of failing.
    close(input[0]);
    if (!messages) close(messagesFd);
    if (child < 0) {
        close(input[1]);
        if (messages) std::fclose(messages);
        return false;
    }
    // SIGPIPE is ignored by the tool: a gnuplot that dies early gives a failed write here, and
    // its status says why.
    writeAll(input[1], text.data(), text.size());
    // Gives gnuplot the end of its input. This must precede the wait, or each process would wait
    // for the other.
    close(input[1]);
    const int status = waitChild(child);
    std::string firstLine;
    if (messages) {
        std::rewind(messages);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, messages)) {
            std::string lineText = buffer;
            while (!lineText.empty() && (lineText.back() == '\n' || lineText.back() == '\r')) lineText.pop_back();
            // Skips blank lines and those holding only the caret with which gnuplot marks a
            // position.
            if (lineText.find_first_not_of(" \t^") != std::string::npos) {
                firstLine = lineText;
                // "rror" matches both "Error" and "error". The first such line ends the search; if
                // there is none, the last line with content is the one reported.
                if (lineText.find("rror") != std::string::npos) break;
            }
        }
        std::fclose(messages);
    }
    // A child ended by a signal has no exit status and counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "gnuplot failed" + (firstLine.empty() ? std::string() : ": " + firstLine);
        return false;
    }
    return true;
}

}  // namespace mistvale::tools
