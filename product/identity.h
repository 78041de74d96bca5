// Who Mistvale is, whatever the plug-in format: the names and the version every format shows a
// host, and the tools print. What only one format asks (an ID, a category) is that format's own.
#pragma once

namespace mistvale {

constexpr const char* kEffectName = "Mistvale";
constexpr const char* kVendorName = "quillforge";
constexpr const char* kProductName = "quillforge Mistvale";  // the vendor, a blank, the effect

// The version, named on this line only: the build reads it from here (cmake/version.cmake) for the
// release's file names and its package and installer versions.
constexpr const char* kProductVersionText = "1.0.0";

struct ProductVersion {
    int major;
    int minor;
    int patch;
};

// MAJOR.MINOR.PATCH read back into its numbers.
constexpr ProductVersion parseProductVersion(const char* text)
{
    int parts[3] = {0, 0, 0};
    for (int part = 0; *text != '\0'; ++text) {
        if (*text == '.')
            ++part;
        else
            parts[part] = parts[part] * 10 + (*text - '0');
    }
    return {parts[0], parts[1], parts[2]};
}
constexpr ProductVersion kProductVersion = parseProductVersion(kProductVersionText);

}  // namespace mistvale
