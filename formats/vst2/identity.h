// Who Mistvale is to a VST host: the names every format shares, and what VST asks beyond them.
#pragma once

#include "formats/vst2/aeffect.h"
#include "product/identity.h"

constexpr const char* kProductName = "quillforge Mistvale";
constexpr VstInt32 kVendorVersion = 1000;
constexpr VstInt32 kUniqueId = fourCharCode('m', 's', 'a', 'l');
constexpr const char* kDefaultProgramName = "Default";

// The capabilities answered yes: a stereo insert or send.
constexpr const char* kCapabilities[] = {"plugAsChannelInsert", "plugAsSend", "x2in2out"};
