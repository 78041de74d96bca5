#include "tools/analysis/decay_plot.h"

#include "tools/render/safe_output.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gnuplot's single-quoted strings double a single quote.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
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
    const std::size_t per = std::max<std::size_t>(1, (n + columns - 1) / columns);
    for (std::size_t at = 0; at < n; at += per) {
        const auto end = std::min(n, at + per);
        const auto [lo, hi] = std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                  samples.begin() + static_cast<std::ptrdiff_t>(end));
        const double t = static_cast<double>(at) / rate;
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
    const std::size_t per = std::max<std::size_t>({1, minimum, (n + columns - 1) / columns});
    for (std::size_t at = 0; at < n; at += per) {
        const auto end = std::min(n, at + per);
        double sum = 0.0;
        for (std::size_t i = at; i < end; ++i) sum += samples[i] * samples[i];
        const double db = std::max(10.0 * std::log10(sum / static_cast<double>(end - at) + 1e-30), -200.0);
        lowestDb = std::min(lowestDb, db);
        appendf(out, "%.6f %.3f\n", static_cast<double>(at) / rate, db);
    }
    return out + "EOD\n";
}

std::string curveBlock(const char* name, const DecayAnalysis& a, double rate, std::size_t points)
{
    std::string out = std::string("$") + name + " << EOD\n";
    const std::size_t n = a.curveDb.size();
    const std::size_t per = std::max<std::size_t>(1, n / points);
    for (std::size_t i = 0; i < n; i += per)
        appendf(out, "%.6f %.4f\n", static_cast<double>(a.onset + i) / rate, std::max(a.curveDb[i], -200.0));
    return out + "EOD\n";
}

// The fitted T30 line from the onset to where it reaches -60 dB.
std::string fitBlock(const char* name, const DecayAnalysis& a, double rate)
{
    std::string out = std::string("$") + name + " << EOD\n";
    if (a.t30.valid) {
        const double start = static_cast<double>(a.onset) / rate;
        appendf(out, "%.6f %.4f\n", start, a.t30.line.at(0.0));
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
    default:
        std::snprintf(text, sizeof text, "set terminal pngcairo size %d,%d font 'Sans,10' background '#ffffff'\n",
                      kPlotWidth, kPlotHeight);
    }
    return text;
}

std::string script(const std::string& path, PlotFormat format, const std::string& title,
                   const std::vector<double>& left, const std::vector<double>& right, const ChannelDecay& l,
                   const ChannelDecay& r, double rate)
{
    char colours[2][16];
    std::snprintf(colours[0], sizeof colours[0], "#%06x", kLeftColour);
    std::snprintf(colours[1], sizeof colours[1], "#%06x", kRightColour);
    const double seconds = static_cast<double>(std::max(left.size(), right.size())) / rate;
    std::string s;
    s += waveformBlock("waveL", left, rate, 1600);
    s += waveformBlock("waveR", right, rate, 1600);
    s += curveBlock("edcL", l.broadband, rate, 2000);
    s += curveBlock("edcR", r.broadband, rate, 2000);
    s += fitBlock("fitL", l.broadband, rate);
    s += fitBlock("fitR", r.broadband, rate);
    double lowestDb = 0.0;
    s += envelopeBlock("envL", left, rate, 1600, lowestDb);
    s += envelopeBlock("envR", right, rate, 1600, lowestDb);
    s += terminal(format);
    s += "set output " + quoted(path) + "\n";
    s += "set encoding utf8\nset grid lc rgb '#dddddd'\nset key top right opaque box lc rgb '#bbbbbb'\n";
    appendf(s, "set xrange [0:%.6f]\n", seconds);
    s += "set multiplot layout 4,1 title " + quoted(title) +
         " font 'Sans,12' margins 0.07,0.98,0.04,0.94 spacing 0,0.05\n";
    s += "set ylabel 'amplitude'\nset format x '%g s'\n";
    s += std::string("plot $waveL using 1:2 with lines lw 1 lc rgb '") + colours[0] + "' title 'left output'\n";
    s += std::string("plot $waveR using 1:2 with lines lw 1 lc rgb '") + colours[1] + "' title 'right output'\n";
    s += "set ylabel 'energy decay (dB)'\nset yrange [-100:5]\nset ytics 10\n";
    s += std::string("plot $edcL using 1:2 with lines lw 3 lc rgb '") + colours[0] + "' title " +
         quoted(label("left Schroeder curve", l.broadband.t30)) + ", \\\n";
    s += std::string("     $edcR using 1:2 with lines lw 1.5 lc rgb '") + colours[1] + "' title " +
         quoted(label("right Schroeder curve", r.broadband.t30)) + ", \\\n";
    s += std::string("     $fitL using 1:2 with lines lw 1.5 dt 2 lc rgb '#0b3c5d' title 'left T30 fit', \\\n");
    s += std::string("     $fitR using 1:2 with lines lw 1.5 dt 2 lc rgb '#7a1515' title 'right T30 fit'\n");
    appendf(s, "set ylabel 'energy (dBFS)'\nset yrange [%d:0]\nset ytics 20\n",
            -20 * static_cast<int>(std::ceil(-lowestDb / 20.0)));
    s += std::string("plot $envL using 1:2 with lines lw 1.5 lc rgb '") + colours[0] + "' title 'left energy', \\\n";
    s += std::string("     $envR using 1:2 with lines lw 1 lc rgb '") + colours[1] + "' title 'right energy'\n";
    s += "unset multiplot\nset output\n";
    return s;
}

}  // namespace

bool plotFormatOf(const std::string& path, PlotFormat& format)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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

bool plotDecay(const std::string& path, PlotFormat format, const std::string& title, const std::vector<double>& left,
               const std::vector<double>& right, const ChannelDecay& leftDecay, const ChannelDecay& rightDecay,
               double rate, std::string& error)
{
    const std::string text = script(path, format, title, left, right, leftDecay, rightDecay, rate);
    const std::string gnuplot = findProgram("gnuplot");
    if (gnuplot.empty()) {
        error = "cannot run gnuplot (install gnuplot-nox): it is not on PATH";
        return false;
    }
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot run gnuplot: ") + std::strerror(errno);
        return false;
    }
    // Its messages go to an unnamed file, for the one line that says why it failed.
    std::FILE* messages = std::tmpfile();
    const int messagesFd = messages ? fileno(messages) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = startChild(gnuplot, {"gnuplot"}, input[0], messagesFd, error);
    close(input[0]);
    if (!messages) close(messagesFd);
    if (child < 0) {
        close(input[1]);
        if (messages) std::fclose(messages);
        return false;
    }
    // SIGPIPE is ignored by the tool: a gnuplot that dies early gives a failed write here.
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = write(input[1], text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    close(input[1]);
    const int status = waitChild(child);
    std::string firstLine;
    if (messages) {
        std::rewind(messages);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, messages)) {
            std::string lineText = buffer;
            while (!lineText.empty() && (lineText.back() == '\n' || lineText.back() == '\r')) lineText.pop_back();
            if (lineText.find_first_not_of(" \t^") != std::string::npos) {
                firstLine = lineText;
                if (lineText.find("rror") != std::string::npos) break;
            }
        }
        std::fclose(messages);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "gnuplot failed" + (firstLine.empty() ? std::string() : ": " + firstLine);
        return false;
    }
    return true;
}
