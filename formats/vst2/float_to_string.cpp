// Parameter displays: the one formatting every format shows.
#include "formats/common/parameter_text.h"
#include "formats/vst2/audio_effect.h"

#include <cstddef>

namespace mistvale::formats::vst2 {

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen)
{
    if (maxLen < 0) return;
    formatParameterValue(value, text, static_cast<std::size_t>(maxLen));
}

}  // namespace mistvale::formats::vst2
