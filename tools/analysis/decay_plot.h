// A picture of an impulse response, drawn by gnuplot (run as a child process): the waveform of
// each channel, and both energy decay curves with their fitted T30 lines.
#pragma once

#include "tools/analysis/decay_report.h"

#include <string>
#include <vector>

constexpr int kPlotWidth = 1200;
constexpr int kPlotHeight = 900;

// Gnuplot's colours for the left and right channel, as 0xRRGGBB.
constexpr unsigned kLeftColour = 0x1f77b4;
constexpr unsigned kRightColour = 0xd62728;

// Writes the PNG into `path` (the caller's temporary file, already there and overwritten); false
// with the reason if gnuplot is missing or fails.
bool plotDecay(const std::string& path, const std::string& title, const std::vector<double>& left,
               const std::vector<double>& right, const ChannelDecay& leftDecay, const ChannelDecay& rightDecay,
               double sampleRate, std::string& error);
