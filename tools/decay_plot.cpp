/*
 * Draws an impulse response's two waveforms, energy decay curves and T30 fits as one PNG by
 * running gnuplot. script builds the whole program as text, with the data inline as named blocks,
 * and plotDecay starts gnuplot, feeds it that text through a pipe and waits for its exit status.
 * Gnuplot's own messages are collected on the side and serve only to explain a failure.
 */
#include "tools/decay_plot.h"

#include "tools/safe_output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that gnuplot gets
// this process's environment.
extern char** environ;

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
// Meant for short pieces: anything beyond 63 characters is cut off. Longer or unbounded text such
// as paths and titles is appended as strings instead.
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
    // Rounded up, so there are never more stretches than columns: 441000 samples in 1600 columns
    // give 276 each and 1598 stretches. The lower bound of 1 keeps the loop moving when there are
    // no samples.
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

std::string curveBlock(const char* name, const DecayAnalysis& a, double rate, std::size_t points)
{
    std::string out = std::string("$") + name + " << EOD\n";
    const std::size_t n = a.curveDb.size();
    // Rounded down, unlike the waveform's step, so up to nearly twice `points` can come out: 3999
    // values for 2000 points still give a step of 1.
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
        // The line need not start at 0 dB, so its level shifts the crossing. At -30 dB per second
        // from a level of 3 dB, 60 dB take 2 s and the 3 dB another 0.1 s: 3 - 30 * 2.1 = -60.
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

std::string script(const std::string& path, const std::string& title, const std::vector<double>& left,
                   const std::vector<double>& right, const ChannelDecay& l, const ChannelDecay& r, double rate)
{
    char colours[2][16];
    // Six digits with leading zeros, since a colour with little red would otherwise come out too
    // short for gnuplot.
    std::snprintf(colours[0], sizeof colours[0], "#%06x", kLeftColour);
    std::snprintf(colours[1], sizeof colours[1], "#%06x", kRightColour);
    // The longer channel sets the time axis shared by all three plots.
    const double seconds = static_cast<double>(std::max(left.size(), right.size())) / rate;
    std::string s;
    // The data blocks must come before the plot commands that refer to them by name.
    s += waveformBlock("waveL", left, rate, 1600);
    s += waveformBlock("waveR", right, rate, 1600);
    s += curveBlock("edcL", l.broadband, rate, 2000);
    s += curveBlock("edcR", r.broadband, rate, 2000);
    s += fitBlock("fitL", l.broadband, rate);
    s += fitBlock("fitR", r.broadband, rate);
    char size[96];
    std::snprintf(size, sizeof size, "set terminal pngcairo size %d,%d font 'Sans,10' background '#ffffff'\n",
                  kPlotWidth, kPlotHeight);
    s += size;
    s += "set output " + quoted(path) + "\n";
    s += "set encoding utf8\nset grid lc rgb '#dddddd'\nset key top right opaque box lc rgb '#bbbbbb'\n";
    appendf(s, "set xrange [0:%.6f]\n", seconds);
    s += "set multiplot layout 3,1 title " + quoted(title) +
         " font 'Sans,12' margins 0.07,0.98,0.05,0.94 spacing 0,0.06\n";
    s += "set ylabel 'amplitude'\nset format x '%g s'\n";
    s += std::string("plot $waveL using 1:2 with lines lw 1 lc rgb '") + colours[0] + "' title 'left output'\n";
    s += std::string("plot $waveR using 1:2 with lines lw 1 lc rgb '") + colours[1] + "' title 'right output'\n";
    // Set only now, so that the two waveforms above still scale themselves to their samples.
    s += "set ylabel 'energy decay (dB)'\nset yrange [-100:5]\nset ytics 10\n";
    s += std::string("plot $edcL using 1:2 with lines lw 3 lc rgb '") + colours[0] + "' title " +
         quoted(label("left Schroeder curve", l.broadband.t30)) + ", \\\n";
    // The right curve is drawn later and thinner, so the left one still shows at its edges where
    // the two coincide.
    s += std::string("     $edcR using 1:2 with lines lw 1.5 lc rgb '") + colours[1] + "' title " +
         quoted(label("right Schroeder curve", r.broadband.t30)) + ", \\\n";
    s += std::string("     $fitL using 1:2 with lines lw 1.5 dt 2 lc rgb '#0b3c5d' title 'left T30 fit', \\\n");
    s += std::string("     $fitR using 1:2 with lines lw 1.5 dt 2 lc rgb '#7a1515' title 'right T30 fit'\n");
    // The closing "set output" makes gnuplot finish and close the image file.
    s += "unset multiplot\nset output\n";
    return s;
}

}  // namespace

bool plotDecay(const std::string& path, const std::string& title, const std::vector<double>& left,
               const std::vector<double>& right, const ChannelDecay& leftDecay, const ChannelDecay& rightDecay,
               double rate, std::string& error)
{
    const std::string text = script(path, title, left, right, leftDecay, rightDecay, rate);
    int input[2];
    if (pipe(input) != 0) {
        error = std::string("cannot run gnuplot: ") + std::strerror(errno);
        return false;
    }
    // Its messages go to an unnamed file, for the one line that says why it failed.
    std::FILE* messages = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    // Were the writing end left open in the child, gnuplot would itself keep its input alive and
    // never see the end of the script.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    // Without a temporary file the plot is still drawn; gnuplot's messages then go wherever this
    // process's own output goes.
    if (messages) {
        posix_spawn_file_actions_adddup2(&actions, fileno(messages), 1);
        posix_spawn_file_actions_adddup2(&actions, fileno(messages), 2);
    }
    char program[] = "gnuplot";
    char* argv[] = {program, nullptr};
    pid_t child = 0;
    int spawned = 0;
    {
        // Interrupts wait until the child's pid is known, so that they can end it.
        SignalsHeld held;
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        // A child inherits the signal mask, so without this gnuplot would start with the held
        // signals still blocked.
        posix_spawnattr_setsigmask(&attributes, &held.previous());
        spawned = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        if (spawned == 0) setWritingChild(child);
    }
    posix_spawn_file_actions_destroy(&actions);
    // This process must not stay a reader of its own pipe: if gnuplot died, a write to the full
    // pipe would then block for good instead of failing.
    close(input[0]);
    if (spawned != 0) {
        close(input[1]);
        if (messages) std::fclose(messages);
        // posix_spawnp returns the error number itself, so errno is not consulted.
        error = "cannot run gnuplot (install gnuplot-nox): " + std::string(std::strerror(spawned));
        return false;
    }
    // A gnuplot that dies early must not take this process with it.
    struct sigaction ignore {
    }, previous{};
    // Set after the spawn, so that gnuplot does not inherit it. A write to a gnuplot that has gone
    // then fails with EPIPE, which ends the loop below.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = write(input[1], text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A pipe may take only part of the text at a time, so the loop goes on from where the last
        // write stopped.
        at += static_cast<std::size_t>(n);
    }
    // Closing the pipe ends gnuplot's input. It has to come before waitpid, or each process would
    // wait for the other.
    close(input[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    setWritingChild(0);
    std::string firstLine;
    if (messages) {
        // The child wrote through the same open file and moved its position, so reading has to
        // start over from the beginning.
        std::rewind(messages);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, messages)) {
            std::string lineText = buffer;
            while (!lineText.empty() && (lineText.back() == '\n' || lineText.back() == '\r')) lineText.pop_back();
            // Blank lines and those with only gnuplot's caret marker say nothing. Each other line
            // replaces the one before until one contains "rror", which matches "Error" and
            // "error"; with no such line, the last one is reported.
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
