// A picture of an impulse response, drawn by gnuplot (run as a child process) as PNG, SVG or
// PDF: the waveform of each channel (one or two), their energy decay curves with the fitted T30
// lines, and their energy envelopes.
#pragma once

#include "tools/analysis/decay_report.h"

#include <string>
#include <vector>

namespace mistvale::tools {

constexpr int kPlotWidth = 1200;
constexpr int kPlotHeight = 900;

// Gnuplot's colours for the left and right channel, as 0xRRGGBB.
constexpr unsigned kLeftColour = 0x1f77b4;
constexpr unsigned kRightColour = 0xd62728;

// The picture's file formats, each drawn by its own gnuplot terminal.
enum class PlotFormat { png, svg, pdf };

// The format a file name's extension names (.png, .svg or .pdf, in any case); false for others.
bool plotFormatOf(const std::string& path, PlotFormat& format);

// Writes the picture of `responses` (one or two channels) and their `decays` into `path` (the
// caller's temporary file, already there and overwritten); false with the reason if gnuplot is
// missing or fails.
bool plotDecay(const std::string& path, PlotFormat format, const std::string& title,
               const std::vector<std::vector<double>>& responses, const std::vector<ChannelDecay>& decays,
               double sampleRate, std::string& error);

}  // namespace mistvale::tools
