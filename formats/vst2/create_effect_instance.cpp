#include "formats/vst2/create_effect_instance.h"

#include "formats/vst2/mistvale.h"

#include <cstring>
#include <new>

namespace mistvale::formats::vst2 {

// Zero-filled storage, so every field that construction does not set starts at zero. If any
// part of construction fails, what was built is released and there is no instance.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster, dsp::EnginePath path) noexcept
{
    void* storage = ::operator new(sizeof(Mistvale), std::nothrow);
    if (!storage) return nullptr;
    std::memset(storage, 0, sizeof(Mistvale));
    try {
        return new (storage) Mistvale(audioMaster, path);
    } catch (...) {
        ::operator delete(storage);
        return nullptr;
    }
}

}  // namespace mistvale::formats::vst2
