#include "dsp/engine/block_controls.h"

namespace mistvale::dsp {

int framesPerFiring(double increment)
{
    double phase = 0.0;
    int frames = 0;
    do {
        phase = phase + increment;
        ++frames;
    } while (!(phase > 1.0) && frames <= 10001);  // 10,001 at most, for the slowest clock
    return frames;
}

}  // namespace mistvale::dsp
