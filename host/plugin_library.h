// Loads a VST 2.4 plug-in file by path and finds its entry point, as a host does.
#pragma once

#include "formats/vst2/aeffect.h"

#include <memory>
#include <string>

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
    // Any exported symbol by name (a data record such as CLAP's clap_entry); null if absent.
    void* symbol(const char* name) const;

private:
    explicit PluginLibrary(void* handle) : handle(handle) {}
    void* handle;
};
