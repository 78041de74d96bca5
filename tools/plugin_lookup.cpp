/*
 * Builds an ordered list of paths at which the plug-in could be, then picks the first that is a
 * regular file. pluginCandidates composes the paths without checking that they exist, and the
 * order in which it adds them is their priority; firstExisting does the checking.
 */
#include "tools/plugin_lookup.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

std::string ownFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the length it returns.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string exe(path, static_cast<std::size_t>(length));
    const auto slash = exe.find_last_of('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name)
{
    // Adds a slash only where one is missing; an empty folder leaves the name relative to the
    // working directory.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::vector<std::string> pluginCandidates(const std::string& builtPlugin, const std::string& installedFolder,
                                          const std::string& fileName)
{
    std::vector<std::string> candidates;
    if (!builtPlugin.empty()) candidates.push_back(builtPlugin);
    if (!installedFolder.empty()) {
        // A relative folder is tied to the executable's folder, not to the working directory:
        // "../lib/vst" for a tool in /opt/m/bin becomes /opt/m/bin/../lib/vst. If the executable's
        // folder is unknown, this place is left out.
        if (installedFolder.front() == '/') {
            candidates.push_back(joined(installedFolder, fileName));
        } else {
            const std::string folder = ownFolder();
            if (!folder.empty()) candidates.push_back(joined(joined(folder, installedFolder), fileName));
        }
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        candidates.push_back(joined(joined(home, ".vst"), fileName));
    candidates.push_back(joined("/usr/local/lib/vst", fileName));
    candidates.push_back(joined("/usr/lib/vst", fileName));
    if (const char* vstPath = std::getenv("VST_PATH")) {
        const std::string list = vstPath;
        std::size_t at = 0;
        // Empty parts are skipped, so "/a::/b:" gives just /a and /b. After a last colon, at
        // equals the size, where substr still returns an empty string.
        while (at <= list.size()) {
            const auto colon = list.find(':', at);
            const std::string folder = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
            if (!folder.empty()) candidates.push_back(joined(folder, fileName));
            if (colon == std::string::npos) break;
            at = colon + 1;
        }
    }
    return candidates;
}

std::string firstExisting(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates) {
        struct stat status {};
        // stat follows links, so a link to a file counts, while a folder of that name is passed
        // over.
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            char resolved[PATH_MAX];
            return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
        }
    }
    return "";
}

}  // namespace mistvale::tools
