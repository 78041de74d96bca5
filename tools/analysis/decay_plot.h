// A picture of an impulse response, drawn by gnuplot (run as a child process) as PNG, SVG or
// PDF: the waveform of each channel, both energy decay curves with their fitted T30 lines, and
// both energy envelopes.
#pragma once

#include "tools/analysis/decay_report.h"

#include <string>
#include <vector>

constexpr int kPlotWidth = 1200;
constexpr int kPlotHeight = 900;

// Gnuplot's colours for the left and right channel, as 0xRRGGBB.
constexpr unsigned kLeftColour = 0x1f77b4;
constexpr unsigned kRightColour = 0xd62728;

// The picture's file formats, each drawn by its own gnuplot terminal.
enum class PlotFormat { png, svg, pdf };

// The format a file name's extension names (.png, .svg or .pdf, in any case); false for others.
bool plotFormatOf(const std::string& path, PlotFormat& format);

// Writes the picture into `path` (the caller's temporary file, already there and overwritten);
// false with the reason if gnuplot is missing or fails.
bool plotDecay(const std::string& path, PlotFormat format, const std::string& title, const std::vector<double>& left,
               const std::vector<double>& right, const ChannelDecay& leftDecay, const ChannelDecay& rightDecay,
               double sampleRate, std::string& error);
