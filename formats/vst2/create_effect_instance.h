// A new Mistvale instance, or null: what the entry point hands the host, and what a program
// linking the effect's code directly (the fuzzers) starts from.
#pragma once

#include "formats/vst2/audio_effect.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) noexcept;
