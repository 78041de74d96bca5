// Who Mistvale is, whatever the plug-in format: the names every format shows a host.
#pragma once

constexpr const char* kEffectName = "Mistvale";
constexpr const char* kVendorName = "quillforge";
