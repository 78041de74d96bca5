// A built plug-in file of one format, loaded once per test process, as a host loads it: from the
// path in the environment variable if it is set (to test another build), else from the build
// tree. A file that does not load ends the test program: no test of it could mean anything.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace mistvale::tests {

template <typename Module>
const Module& builtPlugin(const char* variable, const char* builtPath)
{
    static const std::unique_ptr<Module> module = [&] {
        const char* overridePath = std::getenv(variable);
        const std::string path = overridePath ? overridePath : builtPath;
        std::string error;
        auto loaded = Module::load(path, &error);
        if (!loaded) {
            ADD_FAILURE() << "cannot load " << path << ": " << error;
            std::abort();
        }
        return loaded;
    }();
    return *module;
}

}  // namespace mistvale::tests
