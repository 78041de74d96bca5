// Who Mistvale is, whatever the plug-in format: the names and the version every format shows a
// host, and the tools print. What only one format asks (an ID, a category) is that format's own.
#pragma once

constexpr const char* kEffectName = "Mistvale";
constexpr const char* kVendorName = "quillforge";
constexpr const char* kProductName = "quillforge Mistvale";  // the vendor, a blank, the effect

struct ProductVersion {
    int major;
    int minor;
    int patch;
};
constexpr ProductVersion kProductVersion = {1, 0, 0};
constexpr const char* kProductVersionText = "1.0.0";
