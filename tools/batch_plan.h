// The outputs of a batch, before any is checked or rendered: the inputs given with -o DIR (files
// as they are, folders walked for the audio files under them) or the lines of a manifest, each
// with the output it is rendered into; and the shard of them that a run takes.
#pragma once

#include "tools/manifest.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mistvale::tools {

// --shard K/N: the entries K, K+N, K+2N, ...
struct Shard {
    std::size_t index = 0;
    std::size_t count = 1;
    bool takes(std::size_t entry) const { return entry % count == index; }
};

// "K/N" with N from 1 and K from 0 to N-1; a usage error in one line otherwise.
Shard parseShard(const std::string& text);

struct BatchEntry {
    std::string input;
    std::string output;
    const ManifestLine* line = nullptr;  // a manifest's, else null
};

struct Batch {
    std::vector<BatchEntry> entries;
    std::size_t skipped = 0;  // files under the folders that are not audio files
    std::shared_ptr<const Manifest> manifest;
};

// Whether a file's name ends in the extension of an audio file the tool reads (any case).
bool namesAudioFile(const std::string& name);

// The inputs given (files, and folders walked, their audio files sorted by the bytes of their
// paths), each into `folder`: a file under its own name, a folder's files under their paths in it,
// with `suffix` before the extension and --type's extension if `type` names a container. Throws
// Failure for a folder that cannot be read.
Batch filesBatch(const std::vector<std::string>& inputs, const std::string& folder, const std::string& suffix,
                 const std::optional<std::string>& type);

// The manifest's lines: inputs from the manifest's folder, outputs into `folder` if given, else
// into the manifest's folder (absolute paths as they are).
Batch manifestBatch(const std::string& path, const std::optional<std::string>& folder);

// A failure if two entries would write one file (by their paths, ".." and "." taken out); for two
// lines of a manifest, a usage error.
void checkOutputsDiffer(const Batch& batch);

}  // namespace mistvale::tools
