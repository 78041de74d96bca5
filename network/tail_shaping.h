// Tail shaping turns the network's four outputs into one interpolation point per channel.
// "Wider" crossfades between three anchors: at 0 each channel takes a grid of the cross-coupled
// pair (both inputs in each), at 1 each takes its own self-closed grid (no crosstalk), at 2 the
// cross-coupled pair again with the right channel inverted. A clamp and an odd polynomial then
// saturate softly, so the histories never hold anything but finite values within +/-1.2211.
#pragma once

#include "network/reverb_network.h"

// Clamp to +/-2.032610446872596, then x - x^3/8 + x^5/128 - x^7/4096 + x^9/262144 - x^11/33554432.
// The clamp passes no NaN on: fmax returns its other operand.
double saturate(double v);

// history[0] is the newest point, history[2] the oldest.
void pushHistory(double (&history)[3], double point);

// Blends by `widthBlend` (twice "Wider"), saturates and pushes one point per channel, then clears
// the input accumulators so the next reduced-rate period gathers from zero.
void shapeTail(const NetworkOutputs& outputs, double widthBlend, double (&historyL)[3], double (&historyR)[3],
               double& inputAccumL, double& inputAccumR);
