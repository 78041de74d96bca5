/*
 * Works out which input is rendered to which output. filesBatch takes files and folders, searches
 * the folders with a Walker and derives the output names; manifestBatch takes both names from the
 * lines of a manifest. Either way the result is a Batch of path pairs, which checkOutputsDiffer
 * can then examine for two entries with the same output. parseShard reads which part of a divided
 * run is meant. Problems are reported through fail and usageError.
 */
#include "tools/batch_plan.h"

#include "tools/failure.h"
#include "tools/render/containers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <set>
#include <sndfile.h>
#include <sys/stat.h>
#include <utility>

namespace mistvale::tools {

namespace {

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extensions of what libsndfile reads, and of the containers the tool writes.
std::set<std::string> audioExtensions()
{
    std::set<std::string> all;
    int count = 0;
    // These queries concern the library rather than an open file, hence the null handle.
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The format field carries the index in; the call replaces it with the format's code and
        // fills in the extension.
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.extension)
            all.insert(lower(info.extension));
    }
    for (const Container* c = containersBegin(); c != containersEnd(); ++c) {
        const std::string words = c->extensions;
        // The extensions are words parted by blanks: "aif aiff" is cut at the blank into "aif" and
        // "aiff", and the last word ends the loop.
        for (std::size_t at = 0; at < words.size();) {
            const auto blank = words.find(' ', at);
            all.insert(words.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
            if (blank == std::string::npos) break;
            at = blank + 1;
        }
    }
    return all;
}

std::string joined(const std::string& folder, const std::string& name)
{
    // The current folder adds nothing to a name. Otherwise a slash goes in only where one is
    // lacking, so "in" and "in/" both give "in/a.wav".
    if (folder.empty() || folder == ".") return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// Collects the audio files below one folder. The device and inode pair identifies a folder
// whatever path or link leads to it; the caller sets the pair to avoid and enters the starting
// folder in `visited`.
struct Walker {
    dev_t avoidDevice = 0;
    ino_t avoidInode = 0;
    bool avoiding = false;
    std::set<std::pair<dev_t, ino_t>> visited;  // folders, against links in a circle
    std::vector<std::string> found;             // relative paths
    std::size_t skipped = 0;

    // `relative` is the path below `root`, empty at the start, and grows by one name per level.
    // The names are all read and the folder closed before going deeper, so nesting does not pile
    // up open folders.
    void walk(const std::string& root, const std::string& relative)
    {
        const std::string path = joined(root, relative);
        DIR* dir = opendir(path.c_str());
        if (!dir) fail("cannot read the folder " + path + ": " + std::strerror(errno));
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        // Saved at once, since closedir may change errno.
        const int reason = errno;
        closedir(dir);
        if (reason) fail("cannot read the folder " + path + ": " + std::strerror(reason));
        for (const std::string& name : names) {
            // Hidden files and folders (and . and ..) are left out, as a listing leaves them.
            if (name.empty() || name[0] == '.') continue;
            const std::string inner = relative.empty() ? name : relative + "/" + name;
            const std::string full = joined(root, inner);
            struct stat status {};
            // stat follows links, so a linked file or folder is treated like the real one.
            if (stat(full.c_str(), &status) != 0) {
                ++skipped;  // a link that leads nowhere
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                if (avoiding && status.st_dev == avoidDevice && status.st_ino == avoidInode) continue;
                // insert reports false for a folder already entered, which ends circles of links
                // and keeps a folder with two paths from being listed twice.
                if (!visited.insert({status.st_dev, status.st_ino}).second) continue;
                walk(root, inner);
            } else if (S_ISREG(status.st_mode) && namesAudioFile(name)) {
                // The relative path is kept so that the output can repeat the subfolders.
                found.push_back(inner);
            } else {
                // Counts files that are not audio and special files such as sockets; hidden names
                // were passed over earlier, uncounted.
                ++skipped;
            }
        }
    }
};

// The output's name for `name`: the suffix before its extension, and --type's extension.
std::string outputName(const std::string& name, const std::string& suffix, const std::optional<std::string>& type)
{
    const auto slash = name.find_last_of('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // A dot further left belongs to a folder: in "v1.2/room" the base starts at 5 and the dot is
    // at 2, so there is no extension.
    const auto dot = name.find_last_of('.');
    // A name that starts with its only dot has no extension.
    const bool hasExtension = dot != std::string::npos && dot > base;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    std::string extension = hasExtension ? name.substr(dot) : "";
    // A type without a matching container leaves the extension alone.
    if (type)
        if (const Container* container = containerOfType(*type)) extension = "." + outputExtension(*container);
    // The folder part survives in the stem: "live/a.1.flac" with the suffix "-wet" and no type
    // becomes "live/a.1-wet.flac".
    return stem + suffix + extension;
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Shard parseShard(const std::string& text)
{
    const auto slash = text.find('/');
    // Accepts digits only, so signs and blanks are refused, and at most nine of them, which keeps
    // stoul within range.
    auto whole = [](const std::string& digits, std::size_t& value) {
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::stoul(digits);
        return true;
    };
    Shard s;
    // The index counts from 0, so "3/4" is the last of four and "4/4" is refused, as are "/4" and
    // "3/".
    if (slash == std::string::npos || !whole(text.substr(0, slash), s.index) ||
        !whole(text.substr(slash + 1), s.count) || s.count == 0 || s.index >= s.count)
        usageError("--shard is K/N, N runs in all and K from 0 to N-1 (0/4, 1/4, 2/4, 3/4), not '" + text + "'");
    return s;
}

bool namesAudioFile(const std::string& name)
{
    // Built on the first call and kept, so a walk over many files queries libsndfile once.
    static const std::set<std::string> extensions = audioExtensions();
    return extensions.count(extensionOf(name)) > 0;
}

// A folder is expanded to the audio files in it. Anything else is taken as a file as it stands,
// without a look at its extension; that includes a path stat cannot find.
Batch filesBatch(const std::vector<std::string>& inputs, const std::string& folder, const std::string& suffix,
                 const std::optional<std::string>& type)
{
    Batch batch;
    struct stat into {};
    const bool folderThere = stat(folder.c_str(), &into) == 0;
    for (const std::string& input : inputs) {
        struct stat status {};
        if (stat(input.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            Walker walker;
            // The output folder inside the one walked holds outputs, not inputs.
            walker.avoiding = folderThere;
            // These are zero when the output folder does not exist yet, and `avoiding` is then
            // false, so they go unused.
            walker.avoidDevice = into.st_dev;
            walker.avoidInode = into.st_ino;
            // The starting folder counts as visited, so a link back to it from below is not
            // followed.
            walker.visited.insert({status.st_dev, status.st_ino});
            walker.walk(input, "");
            // Folders are read in no fixed order; sorting makes the list the same for the same
            // files.
            std::sort(walker.found.begin(), walker.found.end());
            for (const std::string& relative : walker.found)
                batch.entries.push_back({joined(input, relative), joined(folder, outputName(relative, suffix, type))});
            batch.skipped += walker.skipped;
            continue;
        }
        // Only the last part of the path is used: "a/x.wav" and "b/x.wav" both map to "x.wav" in
        // the output folder, a clash that checkOutputsDiffer finds.
        std::string name = baseName(input);
        if (name.empty() || name == "." || name == "..") fail(input + ": names a folder, not a file");
        batch.entries.push_back({input, joined(folder, outputName(name, suffix, type))});
    }
    return batch;
}

Batch manifestBatch(const std::string& path, const std::optional<std::string>& folder)
{
    // Shared because each entry points at its line inside the manifest: the Batch holds it so that
    // those pointers stay valid.
    auto manifest = std::make_shared<const Manifest>(readManifest(path));
    Batch batch;
    batch.manifest = manifest;
    const auto input = static_cast<std::size_t>(manifest->column("input"));
    const auto output = static_cast<std::size_t>(manifest->column("output"));
    // An absolute path stands as it is; a relative one is taken from the given base.
    auto from = [](const std::string& base, const std::string& file) {
        return file.front() == '/' ? file : joined(base, file);
    };
    for (const ManifestLine& line : manifest->lines) {
        if (line.cells[input] == "-" || line.cells[output] == "-")
            usageError(manifest->where(line) + ": names files, not the standard input or output (-)");
        // Inputs start from the manifest's own folder, and `folder` moves only the outputs. With a
        // manifest in "jobs" and `folder` "out", the cells "a.wav" and "b.wav" become "jobs/a.wav"
        // and "out/b.wav".
        batch.entries.push_back({from(manifest->folder, line.cells[input]),
                                 from(folder ? *folder : manifest->folder, line.cells[output]), &line});
    }
    return batch;
}

void checkOutputsDiffer(const Batch& batch)
{
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < batch.entries.size(); ++i) {
        const BatchEntry& e = batch.entries[i];
        std::error_code unknown;
        // Compares full paths with "." and ".." resolved as text, so "out/a.wav" and
        // "out/x/../a.wav" count as the same. The outputs need not exist.
        const std::string key = std::filesystem::absolute(e.output, unknown).lexically_normal().string();
        // emplace keeps the earlier entry on a clash and points to it, which lets the message name
        // both.
        const auto [at, added] = seen.emplace(key, i);
        if (added) continue;
        const BatchEntry& first = batch.entries[at->second];
        // Only manifestBatch gives entries a line, so the line pointers are used in this branch
        // alone.
        if (batch.manifest)
            usageError(batch.manifest->where(*first.line) + " and line " + std::to_string(e.line->line) +
                       " both write " + first.output + ": give each line an output of its own");
        fail("two inputs would both be written to " + e.output + " (" + first.input + " and " + e.input +
             "): rename one");
    }
}

}  // namespace mistvale::tools
