// Inputs that are not whole regular files, and outputs that are not files: a truncated file is
// rendered with a warning of what its header promised; a FIFO, a pipe and the standard input are
// read as streams; the standard output gets any container, through a scratch file where
// libsndfile cannot stream it. Each render equals the host's, sample for sample.
#include "tests/tool/tool_harness.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mistvale::tests {

namespace {

struct TruncatedCase {
    const char* name;
    const char* file;
    int format;
    std::size_t keepBytes;   // of the written file
    std::size_t heldFrames;  // what those bytes hold
};

void PrintTo(const TruncatedCase& c, std::ostream* os)
{
    *os << c.name;
}

class Truncated : public testing::TestWithParam<TruncatedCase> {};

TEST_P(Truncated, WarnsWithTheFramesPromisedAndFoundAndRendersThose)
{
    const TruncatedCase& c = GetParam();
    TempDir dir;
    const Audio whole = testInput(4410, 44100, 2, 1.0 / 32768.0);
    writeFloatFile(dir / "whole", whole, c.format);
    writeText(dir / c.file, slurp(dir / "whole").substr(0, c.keepBytes));
    const ToolRun run = runTool({"--tail", "0.1", dir / c.file, dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "mistvale-render: " + dir / c.file + ": its header promises 4410 frames, but it holds " +
                           std::to_string(c.heldFrames) + ": rendered those\n");
    Audio held = whole;
    held.left.resize(c.heldFrames);
    held.right.resize(c.heldFrames);
    expectSameSamples(readAudio(dir / "wet.wav"), hostRender(held, c.heldFrames + 4410, Settings{}));
}

// 16-bit stereo: 4 bytes a frame after a 44-byte WAV header and a 54-byte AIFF one.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Truncated,
    testing::Values(TruncatedCase{"wav", "cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44 + 4000, 1000},
                    TruncatedCase{"aiff", "cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 54 + 4000, 1000}),
    [](const testing::TestParamInfo<TruncatedCase>& info) { return info.param.name; });

TEST(Truncated, AWholeFileGetsNoWarning)
{
    TempDir dir;
    writeFloatFile(dir / "dry.wav", testInput(4410, 44100, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// Headers as streaming writers leave them (espeak-ng's and sox's WAV, sox's AIFF, an AU of unknown
// size): a placeholder for the length, which promises nothing. Piped in, or saved as a file, each
// renders whole, without a word about frames it never promised.
struct StreamedHeader {
    const char* name;
    std::function<std::string(const Audio&, const TempDir&)> bytes;
};

void PrintTo(const StreamedHeader& c, std::ostream* os)
{
    *os << c.name;
}

void putBig(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A 16-bit AIFF as sox writes it into a pipe: 0x7F000000 bytes of samples promised.
std::string soxStreamedAiff(const Audio& a, const TempDir& dir)
{
    writeFloatFile(dir / "streamed.aiff", a, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    std::string bytes = slurp(dir / "streamed.aiff");
    fs::remove(dir / "streamed.aiff");
    const std::size_t comm = bytes.find("COMM"), ssnd = bytes.find("SSND");
    putBig(bytes, 4, 0x7F000000u + static_cast<std::uint32_t>(ssnd) + 8);
    putBig(bytes, comm + 10, 0x7F000000u / 4);
    putBig(bytes, ssnd + 4, 0x7F000000u + 8);
    return bytes;
}

// An AU of unknown size (its data size 0xFFFFFFFF), as any AU writer streams.
std::string streamedAu(const Audio& a, const TempDir& dir)
{
    writeFloatFile(dir / "streamed.au", a, SF_FORMAT_AU | SF_FORMAT_PCM_16);
    std::string bytes = slurp(dir / "streamed.au");
    fs::remove(dir / "streamed.au");
    putBig(bytes, 8, 0xFFFFFFFFu);
    return bytes;
}

class StreamedHeaders : public testing::TestWithParam<StreamedHeader> {};

TEST_P(StreamedHeaders, PromiseNothingAndRenderWhole)
{
    TempDir dir;
    const Audio in = testInput(4410, 44100, 2, 1.0 / 32768.0);
    const std::string bytes = GetParam().bytes(in, dir);
    const Audio expected = hostRender(in, 4410 + 4410, Settings{});
    RunOptions piped;
    piped.piped = bytes;
    ToolRun run = runTool({"--tail", "0.1", "-", dir / "piped.wav"}, piped);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expectSameSamples(readAudio(dir / "piped.wav"), expected);

    writeText(dir / "saved", bytes);
    run = runTool({"--tail", "0.1", dir / "saved", dir / "saved.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expectSameSamples(readAudio(dir / "saved.wav"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StreamedHeaders,
    testing::Values(StreamedHeader{"wav_0x7ffff000",
                                   [](const Audio& a, const TempDir&) { return streamedWavBytes(a, 0x7FFFF000u); }},
                    StreamedHeader{"wav_0xffffffff",
                                   [](const Audio& a, const TempDir&) { return streamedWavBytes(a, 0xFFFFFFFFu); }},
                    StreamedHeader{
                        "wav_0x7fffffff_less_a_header",
                        [](const Audio& a, const TempDir&) { return streamedWavBytes(a, 0x7FFFFFFFu - 44); }},
                    StreamedHeader{"aiff_of_sox", soxStreamedAiff}, StreamedHeader{"au_of_unknown_size", streamedAu}),
    [](const testing::TestParamInfo<StreamedHeader>& info) { return info.param.name; });

// A FIFO, and the standard input, fed by another process as a pipeline would.
TEST(StreamInput, AFifoAndTheStandardInputRenderAsTheFileDoes)
{
    TempDir dir;
    const Audio in = testInput(8820, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    const Audio expected = hostRender(in, 8820 + 4410, Settings{});

    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = open((dir / "pipe.wav").c_str(), O_WRONLY);
        const std::string bytes = slurp(dir / "dry.wav");
        for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        close(fd);
    });
    ToolRun run = runTool({"--tail", "0.1", dir / "pipe.wav", dir / "from-fifo.wav"});
    writer.join();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expectSameSamples(readAudio(dir / "from-fifo.wav"), expected);

    RunOptions options;
    options.input = dir / "dry.wav";
    run = runTool({"--tail", "0.1", "-", dir / "from-stdin.wav"}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    expectSameSamples(readAudio(dir / "from-stdin.wav"), expected);
}

// The standard output as a pipe: what libsndfile streams (AU) and what goes through a scratch
// file (WAV, AIFF, CAF, W64, RF64, and FLAC and MP3, whose length and checksum are written at the
// end) give the bytes a file output gives.
TEST(StreamOutput, EveryContainerThroughAPipeEqualsTheFile)
{
    TempDir dir;
    writeFloatFile(dir / "dry.wav", testInput(4410, 44100, 2));
    for (const char* type : {"au", "flac", "mp3", "wav", "aiff", "caf", "w64", "rf64", "raw"}) {
        SCOPED_TRACE(type);
        const std::string file = dir / (std::string("wet.") + type);
        ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", file});
        ASSERT_EQ(run.status, 0) << run.err;
        // Through a pipe read by another process: the shell's `mistvale-render ... - | cat > file`.
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const int errFd = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t child = startTool({"--type", type, "--tail", "0.1", dir / "dry.wav", "-"}, pipeEnds[1], errFd);
        close(pipeEnds[1]);
        close(errFd);
        std::string piped;
        char buffer[65536];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            piped.append(buffer, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir / "err");
        const std::string inFile = slurp(file);
        if (std::string(type) == "au") {
            // On a pipe the AU header leaves the length open; the samples are the same bytes.
            ASSERT_EQ(piped.size(), inFile.size());
            EXPECT_TRUE(piped.substr(24) == inFile.substr(24));
        } else {
            EXPECT_TRUE(piped == inFile) << piped.size() << " bytes piped, " << inFile.size() << " in the file";
        }
    }
}

// The standard input to the standard output, sox-style, with the output redirected to a file.
TEST(StreamOutput, StandardInputToStandardOutput)
{
    TempDir dir;
    const Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    RunOptions options;
    options.input = dir / "dry.wav";
    options.output = dir / "wet.wav";
    const ToolRun run = runTool({"--type", "wav", "--tail", "0.1", "-", "-"}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    expectSameSamples(readAudio(dir / "wet.wav"), hostRender(in, 4410 + 4410, Settings{}));
}

}  // namespace

}  // namespace mistvale::tests
