/*
 * Accepts typed text in three steps, index, number, then range, parsing into a local because the
 * range can only be checked once the number has been written.
 */
#include "formats/common/typed_value.h"

#include "dsp/parameters.h"
#include "formats/common/parameter_text.h"

namespace mistvale::formats {

bool parseTypedValue(int index, const char* text, float& value)
{
    if (index < 0 || index >= kParameterCount) return false;
    float parsed;
    if (!parseParameterValue(text, parsed)) return false;
    const Parameter& p = kParameters[index];
    if (!(parsed >= p.minimum && parsed <= p.maximum)) return false;
    value = parsed;
    return true;
}

}  // namespace mistvale::formats
