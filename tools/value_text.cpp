#include "tools/value_text.h"

#include <cstdio>
#include <cstdlib>

namespace mistvale::tools {

std::string valueText(float value)
{
    char text[32];
    // Nine significant digits always read back as the same float; fewer often do.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace mistvale::tools
