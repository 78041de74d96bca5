// Near-silent input is replaced by a tiny positive value from the channel's noise state (from
// 1.18e-17 to about 5e-8), which keeps subnormal numbers out of the network. A non-finite sample
// from a misbehaving source upstream is replaced the same way, so it can never lodge in the delay
// lines and leave a constant offset on the output. Neither can a finite double beyond the float
// range: a few of those overflow the network's sums into infinities, so the guard takes them as
// non-finite too. Every finite float at or above the floor passes as it is.
#pragma once

namespace mistvale::dsp {

constexpr double kGuardFloor = 1.18e-23;
constexpr double kGuardScale = 1.18e-17;

}  // namespace mistvale::dsp
