// Who Mistvale is to a host.
#pragma once

#include "vst/aeffect.h"

constexpr const char* kEffectName = "Mistvale";
constexpr const char* kVendorName = "quillforge";
constexpr const char* kProductName = "quillforge Mistvale";
constexpr VstInt32 kVendorVersion = 1000;
constexpr VstInt32 kUniqueId = fourCharCode('m', 's', 'a', 'l');
constexpr const char* kDefaultProgramName = "Default";

// The capabilities answered yes: a stereo insert or send.
constexpr const char* kCapabilities[] = {"plugAsChannelInsert", "plugAsSend", "x2in2out"};
