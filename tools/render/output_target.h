// Where an output's bytes go, by what its name is. A regular file (or a link to one, or a name
// not yet taken) gets a temporary file beside it that is renamed over it once complete. A stream,
// that is the standard output ("-" or one of its other names), a FIFO or a character device, is
// written into, straight where the container can be streamed or the stream is a file at its
// start, else through a scratch file copied in at the end. Nothing else is ever replaced: a
// folder, a block device or a socket is refused, and so is a terminal.
#pragma once

#include "tools/render/safe_output.h"

#include <memory>
#include <string>

namespace mistvale::tools {

using namespace files;

enum class OutputKind { file, stream };

struct OutputPlace {
    OutputKind kind = OutputKind::file;
    std::string path;             // as given
    std::string name;             // for messages: the path, or "the standard output"
    int standardDescriptor = -1;  // a stream the tool already holds (1 for "-"), else -1: opened by path
};

enum class Placement { ok, refused, terminal };

// What `path` is as an output ("-": the standard output); `refused` or `terminal` with one line
// in `error`. Opens nothing but a character device, briefly, to ask whether it is a terminal.
Placement placeOutput(const std::string& path, OutputPlace& place, std::string& error);

class OutputTarget {
public:
    // Ready for writing, or null with one line in `error`. A FIFO waits here for its reader, as
    // any writer of one does. `streamable`: the container can be written into a pipe as it comes.
    // `named`: the bytes are written by another program, which needs a path to them.
    static std::unique_ptr<OutputTarget> create(const OutputPlace& place, bool streamable, bool named,
                                                std::string& error);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // A descriptor for the writer, which closes it; -1 with the reason in `error`.
    int descriptor(std::string& error);
    // The file to write for `named` targets.
    const std::string& path() const;

    // The output in place: the temporary file renamed, or the scratch file copied into the
    // stream; false with the reason in `error`.
    bool finish(std::string& error);

    const std::string& name() const { return label; }
    // For scratch files: beside a file, in the temporary folder for a stream.
    const std::string& folder() const { return scratchFolder; }

private:
    OutputTarget() = default;
    std::string label;
    std::string scratchFolder;
    std::unique_ptr<PendingFile> pending;  // beside a file, or the named scratch of a stream
    int stream = -1;
    int scratch = -1;
};

// The folder for scratch files of streams: TMPDIR, else /tmp.
std::string temporaryFolder();

}  // namespace mistvale::tools
