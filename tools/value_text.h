// A parameter's value as a person writes it: the shortest decimal that reads back as the same
// float (0.7, not the 0.699999 a display that cuts at six decimals shows, nor 0.699999988).
#pragma once

#include <string>

namespace mistvale::tools {

std::string valueText(float value);

}  // namespace mistvale::tools
