// A new Mistvale instance, or null: what the entry point hands the host, and what a program
// linking the effect's code directly (the fuzzers) starts from. Its engine takes the given path
// where the processor runs it; the plug-in gives the fastest.
#pragma once

#include "dsp/engine/engine_path.h"
#include "formats/vst2/audio_effect.h"

namespace mistvale::formats::vst2 {

AudioEffect* createEffectInstance(audioMasterCallback audioMaster, dsp::EnginePath path = dsp::fastestPath()) noexcept;

}  // namespace mistvale::formats::vst2
