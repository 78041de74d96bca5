// Loads a plug-in file by path and finds its entry points, as a host does: VST 2.4's by name, any
// other format's as a plain symbol.
#pragma once

#include "formats/vst2/aeffect.h"

#include <memory>
#include <string>

namespace mistvale::host {

using namespace formats::vst2;

using PluginEntryProc = AEffect*(VSTCALLBACK*)(audioMasterCallback audioMaster);

class PluginLibrary {
public:
    // Null, with the reason in `error`, if the file cannot be loaded.
    static std::unique_ptr<PluginLibrary> load(const std::string& path, std::string* error = nullptr);
    ~PluginLibrary();

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // "VSTPluginMain" or the older "main"; null if the library does not export it.
    PluginEntryProc entryPoint(const char* name) const;
    // The first of those two names the library exports, as hosts look for them; null if neither.
    const char* entryName() const;
    // Any exported function or object, null if absent; and the loader's handle of the library.
    void* symbol(const char* name) const;
    void* nativeHandle() const { return handle; }

private:
    explicit PluginLibrary(void* handle) : handle(handle) {}
    void* handle;
};

}  // namespace mistvale::host
