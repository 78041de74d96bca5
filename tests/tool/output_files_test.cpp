// What the tool writes, and how: every container libsndfile writes, byte for byte the same on a
// second run (their limits: container_limits_test.cpp); writing through symbolic links with the old mode;
// the reason of a failed write; leftovers of killed runs; clipping, gain and normalization.
#include "tests/tool/tool_harness.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mistvale::tests {

namespace {

// ---- Containers ----

struct ContainerCase {
    const char* name;
    // When type is null the extension is the only thing on the command line that tells the tool
    // which container to write.
    const char* file;  // the output's name
    const char* type;  // --type, or null
    // The 0 of the raw row is false as a condition, so it selects readRawFloat and skips the check
    // against majorOf.
    int major;         // as libsndfile reads it back (0: raw, read as float)
    bool exact;        // float samples: equal to the host's render
    bool decodedOnly;  // Ogg: the stream's serial number comes from the clock; compare samples
};

// Headerless samples can only be read by telling libsndfile their layout, so the caller gives the
// rate, while two channels and float samples are fixed here. A file that cannot be opened gives a
// default Audio, and the caller's comparisons have to catch it.
Audio readRawFloat(const std::string& path, int rate)
{
    SF_INFO info{};
    // For SF_FORMAT_RAW libsndfile wants rate, channels and format filled in before it opens a
    // file for reading. For other formats it reads them from the header.
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_RAW | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Audio a;
    if (!file) return a;
    // The frame count comes from the file's length: a stereo float frame takes 8 bytes, so the
    // 7200 frames of the container test are 57600 bytes and need room for 14400 doubles.
    std::vector<double> interleaved(static_cast<std::size_t>(2 * info.frames));
    sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    a.rate = rate;
    for (std::size_t i = 0; i < interleaved.size(); i += 2) {
        a.left.push_back(interleaved[i]);
        a.right.push_back(interleaved[i + 1]);
    }
    return a;
}

// The -1 for a file that does not open equals no major format in the table, so it shows up as a
// mismatch in the caller's check.
int majorOf(const std::string& path)
{
    // The zeroed format lets libsndfile recognize the container by its contents rather than by
    // what the test expects.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return -1;
    sf_close(file);
    // The mask drops the sample encoding and byte order bits, which differ between outputs of the
    // same container.
    return info.format & SF_FORMAT_TYPEMASK;
}

// A new container needs one row here, with a file name unlike the others, because all rows write
// into the same folder. Opus expects SF_FORMAT_OGG because libsndfile reports it as an encoding
// inside Ogg. The last row pairs an extension of .bin with --type flac and expects FLAC, so the
// option has to win over the name.
const ContainerCase kContainerCases[] = {
    {"wav", "wet.wav", nullptr, SF_FORMAT_WAV, true, false},  // a plain WAV
    {"wavex", "wet-extensible.wav", "wavex", SF_FORMAT_WAVEX, true, false},
    {"rf64", "wet.rf64", nullptr, SF_FORMAT_RF64, true, false},
    {"w64", "wet.w64", nullptr, SF_FORMAT_W64, true, false},
    {"aiff", "wet.aiff", nullptr, SF_FORMAT_AIFF, true, false},
    {"caf", "wet.caf", nullptr, SF_FORMAT_CAF, true, false},
    {"au", "wet.au", nullptr, SF_FORMAT_AU, true, false},
    {"raw", "wet.raw", nullptr, 0, true, false},
    {"flac", "wet.flac", nullptr, SF_FORMAT_FLAC, false, false},
    {"ogg", "wet.ogg", nullptr, SF_FORMAT_OGG, false, true},
    {"opus", "wet.opus", nullptr, SF_FORMAT_OGG, false, true},
    {"mp3", "wet.mp3", nullptr, SF_FORMAT_MPEG, false, false},
    {"avr", "wet.avr", nullptr, SF_FORMAT_AVR, false, false},
    {"ircam", "wet.sf", nullptr, SF_FORMAT_IRCAM, true, false},
    {"mat4", "wet.mat4", nullptr, SF_FORMAT_MAT4, true, false},
    {"mat5", "wet.mat", nullptr, SF_FORMAT_MAT5, true, false},
    {"mpc2k", "wet.mpc", nullptr, SF_FORMAT_MPC2K, false, false},
    {"nist", "wet.nist", nullptr, SF_FORMAT_NIST, false, false},
    {"paf", "wet.paf", nullptr, SF_FORMAT_PAF, false, false},
    {"pvf", "wet.pvf", nullptr, SF_FORMAT_PVF, false, false},
    {"voc", "wet.voc", nullptr, SF_FORMAT_VOC, false, false},
    {"type_over_extension", "wet.bin", "flac", SF_FORMAT_FLAC, false, false},
};

// Each container twice, the runs a second apart (a time stamp would show), at 48 kHz, which
// every codec takes.
TEST(Containers, EachIsWrittenReadBackAndTheSameBytesASecondLater)
{
    TempDir dir;
    const Audio in = testInput(4800, 48000, 2);
    writeFloatFile(dir / "dry.wav", in);
    // The tail of 0.05 seconds is 2400 frames at 48 kHz, which makes 7200 in all; the host render
    // must cover the same length for the comparisons below.
    const std::size_t frames = 4800 + 2400;
    const Audio host = hostRender(in, frames, Settings{});
    // Each run gets a folder of its own, so that the second run leaves the first one's files in
    // place to be compared.
    auto renderInto = [&](const ContainerCase& c, const std::string& folder) {
        fs::create_directories(folder);
        std::vector<std::string> args = {"--tail", "0.05", dir / "dry.wav", folder + "/" + c.file};
        if (c.type) args.insert(args.begin(), {"--type", c.type});
        return runTool(args);
    };
    // The first pass goes through the whole table before the pause, so one wait serves every
    // container. A failure is only noted here, so the other containers still get written.
    for (const ContainerCase& c : kContainerCases) {
        const ToolRun run = renderInto(c, dir / "first");
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    }
    // More than a whole second, so that even a stamp counting full seconds has moved on between
    // the two files.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (const ContainerCase& c : kContainerCases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = renderInto(c, dir / "second");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string first = dir / "first" + "/" + c.file, second = dir / "second" + "/" + c.file;
        const Audio out = c.major ? readAudio(first) : readRawFloat(first, 48000);
        if (c.major) {
            EXPECT_EQ(majorOf(first), c.major);
        }
        EXPECT_EQ(out.rate, 48000);
        if (c.exact) {
            // Ogg and MP3 reach neither branch: they are lossy, so their samples are not held
            // against the host's render. Their rate and, for all but the raw row, their major
            // format are still checked.
            expectSameSamples(out, host);
        } else if (c.major != SF_FORMAT_OGG && c.major != SF_FORMAT_MPEG) {
            // Integer samples: within a step and a half of 16 bits of the float render (half a step
            // of rounding, and at most one of the 16-bit outputs' dither).
            ASSERT_EQ(out.frames(), frames);
            double worst = 0.0;
            for (std::size_t i = 0; i < frames; ++i)
                worst =
                    std::max({worst, std::fabs(out.left[i] - host.left[i]), std::fabs(out.right[i] - host.right[i])});
            // The bound is about 0.0000458 of full scale. It also serves outputs with more than 16
            // bits, whose own error is smaller.
            EXPECT_LE(worst, 1.5 / 32768.0);
        }
        if (c.decodedOnly) {
            const Audio again = readAudio(second);
            EXPECT_EQ(out.left, again.left);
            EXPECT_EQ(out.right, again.right);
        } else {
            // Comparing inside EXPECT_TRUE keeps two whole binary files out of the failure
            // message.
            EXPECT_TRUE(slurp(first) == slurp(second)) << "the second run gave other bytes";
        }
    }
}

// ---- Where the output lands ----

mode_t modeOf(const std::string& path)
{
    // Zeroed first, so a path that stat cannot reach gives mode 0, which matches none of the modes
    // the tests set.
    struct stat status {};
    stat(path.c_str(), &status);
    // Drops the file type and keeps the permission, set-id and sticky bits: a regular file's
    // 0100640 becomes 0640. Since stat follows links, a link would give its target's mode.
    return status.st_mode & 07777;
}

// Without targetExists the link dangles, and the tool has to create the file it points to.
struct LinkCase {
    const char* name;
    bool targetExists;
    bool chain;  // a link to a link to the file
};

class OutputThroughLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(OutputThroughLinks, TheLinkStaysAndItsFileGetsTheAudioWithItsMode)
{
    const LinkCase& c = GetParam();
    TempDir dir;
    fs::create_directories(dir / "takes");
    if (c.targetExists) {
        writeText(dir / "takes/target.wav", "the old output");
        chmod((dir / "takes/target.wav").c_str(), 0640);
    }
    // A relative target is resolved from the folder holding the link, not from the working
    // directory. In the chained case wet.wav leads to middle.wav, and that one to
    // takes/target.wav.
    fs::create_symlink("takes/target.wav", dir / (c.chain ? "middle.wav" : "wet.wav"));
    if (c.chain) fs::create_symlink("middle.wav", dir / "wet.wav");
    const ToolRun run = runTool({"--signal", "noise", "--seconds", "0.1", "--tail", "0", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Looks at the link itself without following it, so this fails if the output was renamed over
    // the link instead of over its target.
    EXPECT_TRUE(fs::is_symlink(dir / "wet.wav"));
    EXPECT_EQ(readAudio(dir / "takes/target.wav").frames(), 4410u);
    if (c.targetExists) {
        EXPECT_EQ(modeOf(dir / "takes/target.wav"), 0640u);
    }
    // The whole listing is compared, so a temporary file left beside the links fails the test too.
    EXPECT_EQ(dir.names(), (c.chain ? std::set<std::string>{"middle.wav", "takes", "wet.wav"}
                                    : std::set<std::string>{"takes", "wet.wav"}));
    EXPECT_EQ(fs::directory_iterator(dir / "takes")->path().filename(), "target.wav");
}

// The case names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Links, OutputThroughLinks,
                         testing::Values(LinkCase{"to_a_file", true, false}, LinkCase{"to_a_new_file", false, false},
                                         LinkCase{"through_two_links", true, true}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST(OutputMode, AReplacedFileKeepsItsMode)
{
    TempDir dir;
    writeText(dir / "wet.wav", "the old output");
    // An unusual mode on purpose: a file newly created under the common umask of 022 would get
    // 0644 and be told apart. The umask does not affect chmod itself.
    chmod((dir / "wet.wav").c_str(), 0604);
    const ToolRun run = runTool({"--signal", "noise", "--seconds", "0.1", "--tail", "0", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(dir / "wet.wav"), 0604u);
}

// ---- A failed write names the file and the reason ----

TEST(FailedWrite, NamesTheFileAndTheSystemsReason)
{
    TempDir dir;
    writeText(dir / "wet.wav", "the old output");
    RunOptions options;
    options.fileSizeLimit = 100000;  // the process may write no more: EFBIG, as a full disk gives ENOSPC
    // Five seconds of 24-bit samples at 44100 Hz are 661500 bytes for each channel, so the limit
    // of 100000 is hit long before the end.
    const ToolRun run =
        runTool({"--signal", "noise", "--seconds", "5", "--tail", "0", "--bits", "24", dir / "wet.wav"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write " + dir / "wet.wav" + ": File too large"), std::string::npos) << run.err;
    // The earlier output must survive a failed run whole, so the tool may neither truncate it at
    // the start nor write into it directly.
    EXPECT_EQ(slurp(dir / "wet.wav"), "the old output");
    EXPECT_EQ(dir.names(), std::set<std::string>{"wet.wav"});
}

TEST(FailedWrite, AFullStandardOutputSaysSo)
{
    RunOptions options;
    // On Linux each write to this device fails with ENOSPC, which stands in for a full disk
    // without filling one.
    options.output = "/dev/full";
    const ToolRun run = runTool({"--signal", "noise", "--seconds", "1", "--type", "au", "-"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write the standard output: No space left on device"), std::string::npos) << run.err;
}

// ---- Leftovers of killed runs ----

pid_t deadProcess()
{
    // The child leaves through _exit so that it neither flushes its copy of the parent's stdio
    // buffers nor runs exit handlers. Until waitpid reaps it, the child would remain as a zombie
    // and its number would still count as an existing process.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(Leftovers, OnlyThoseOfThisOutputByProcessesGoneAreRemoved)
{
    TempDir dir;
    const std::string dead = std::to_string(deadProcess()), alive = std::to_string(getpid());
    // Each name misses one condition for removal: its process is still running (this test itself),
    // it belongs to another output, it carries no process number, or its last part has eight
    // characters instead of six.
    const std::set<std::string> kept = {".wet.wav.partial-" + alive + "-a1b2c3",
                                        ".other.wav.partial-" + dead + "-a1b2c3", ".wet.wav.partial-a1b2c3",
                                        ".wet.wav.partial-" + dead + "-toolong1"};
    for (const std::string& name : kept) writeText(dir / name, "x");
    // The one entry that must go: this output's name, a dead process, a six-character ending and a
    // regular file.
    writeText(dir / (".wet.wav.partial-" + dead + "-a1b2c3"), "x");
    fs::create_directory(dir / (".wet.wav.partial-" + dead + "-d4e5f6"));  // not a file: left alone
    const ToolRun run = runTool({"--signal", "noise", "--seconds", "0.1", "--tail", "0", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Comparing the full set proves both halves at once: the stale file is gone, and nothing else
    // was touched.
    std::set<std::string> expected = kept;
    expected.insert({"wet.wav", ".wet.wav.partial-" + dead + "-d4e5f6"});
    EXPECT_EQ(dir.names(), expected);
}

// ---- Levels ----

struct Peak {
    double value = 0.0;
    std::size_t above = 0;  // samples beyond full scale
};

Peak peakOf(const Audio& a)
{
    Peak p;
    for (std::size_t i = 0; i < a.frames(); ++i) {
        for (double v : {a.left[i], a.right[i]}) {
            p.value = std::max(p.value, std::fabs(v));
            if (std::fabs(v) > 1.0) ++p.above;
        }
    }
    return p;
}

class Levels : public testing::Test {
protected:
    // This reference must match the options that render passes: replace at 0, and a tail of 0.3
    // seconds, which is 13230 frames at 44100 Hz. Change one and the other has to follow.
    void SetUp() override
    {
        in = testInput(22050, 44100, 2, 0.0, 0.9);
        writeFloatFile(dir / "loud.wav", in);
        loud = hostRender(in, 22050 + 13230, with({{ParameterId::replace, 0.0f}}));
    }
    ToolRun render(std::vector<std::string> extra, const std::string& output)
    {
        std::vector<std::string> args = {"--replace", "0", "--tail", "0.3"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {dir / "loud.wav", dir / output});
        return runTool(args);
    }
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // folder and its own loud.wav.
    TempDir dir;
    Audio in, loud;
};

// Integer and FLAC outputs count what they clip, and say it in one line with the peak.
TEST_F(Levels, ClippingIsCountedWithThePeak)
{
    const Peak peak = peakOf(loud);
    ASSERT_GT(peak.above, 100u) << "the fixture must clip";
    char expected[128];
    // The peak is a linear value turned into decibels, always with its sign: 1.5 would print as
    // +3.52.
    std::snprintf(expected, sizeof expected, ": %zu samples clipped at full scale (peak %+.2f dBFS); --gain",
                  peak.above, 20.0 * std::log10(peak.value));
    for (const char* output : {"wet16.wav", "wet.flac", "wet24.aiff"}) {
        SCOPED_TRACE(output);
        const bool explicitBits = std::string(output) != "wet.flac";
        // The fourth character of the name picks the depth, '1' for wet16.wav and otherwise 24.
        // FLAC gets no --bits, so its default depth is tested.
        const ToolRun run = render(explicitBits ? std::vector<std::string>{"--bits", output[3] == '1' ? "16" : "24"}
                                                : std::vector<std::string>{},
                                   output);
        ASSERT_EQ(run.status, 0) << run.err;
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the message begins with the expected text.
        EXPECT_EQ(run.err.rfind("mistvale-render: " + dir / output + expected, 0), 0u) << run.err;
        EXPECT_EQ(lineCount(run.err), 1u);
    }
}

// A float file keeps what lies beyond full scale, and a codec clips it: both say how many samples
// and the peak, as an integer output does, and what keeps them in range (from the gain given).
TEST_F(Levels, OversOfFloatAndCodecOutputsAreSaid)
{
    const Peak peak = peakOf(loud);
    char counted[96];
    // The doubled percent sign survives this call as a plain %s, so the result serves as the
    // format into which the expected lambda puts its wording.
    std::snprintf(counted, sizeof counted, ": %zu samples %%s (peak %+.2f dBFS)", peak.above,
                  20.0 * std::log10(peak.value));
    // Rounded up to a tenth of a decibel, so that the suggested gain is enough: a peak of 1.5 is
    // 3.52 dB over, giving --gain -3.6, where -3.5 would still clip.
    const double overDb = std::ceil(20.0 * std::log10(peak.value) * 10.0) / 10.0;
    char hint[32];
    std::snprintf(hint, sizeof hint, "--gain %.1f or --normalize", -overDb);
    auto expected = [&](const std::string& output, const char* what, const std::string& then) {
        char text[160];
        std::snprintf(text, sizeof text, counted, what);
        return "mistvale-render: " + dir / output + text + then + hint;
    };
    ToolRun run = render({}, "wet.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind(expected("wet.wav", "lie beyond full scale",
                                     ": the float file keeps them, players and integer copies clip them; "),
                            0),
              0u)
        << run.err;
    EXPECT_EQ(lineCount(run.err), 1u);
    expectSameSamples(readAudio(dir / "wet.wav"), loud);

    for (const char* output : {"wet.ogg", "wet.mp3"}) {
        SCOPED_TRACE(output);
        std::vector<std::string> args = {"--replace", "0", "--tail", "0.3", dir / "loud.wav", dir / output};
        run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string codec = std::string(output) == "wet.ogg" ? "Ogg Vorbis" : "MP3";
        EXPECT_EQ(run.err.rfind(expected(output, "beyond full scale", " clip in the " + codec + " file; "), 0), 0u)
            << run.err;
        EXPECT_EQ(lineCount(run.err), 1u);
    }

    // With a gain of its own, the hint is the gain that keeps them in range.
    run = render({"--gain", "3"}, "gained.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    char gained[32];
    // The hint replaces the gain given and is not added to it. With a peak of 1.5, the 3.52 dB
    // plus 3 round up to 6.6, and 3 minus 6.6 gives -3.6.
    std::snprintf(gained, sizeof gained, "--gain %.1f or",
                  3.0 - std::ceil((20.0 * std::log10(peak.value) + 3.0) * 10.0) / 10.0);
    EXPECT_NE(run.err.find(gained), std::string::npos) << run.err;
}

// Normalizing what is no signal but the floor the plug-in's input guard leaves in silence raises
// it by no more than the +100 dB that --gain allows, and says so.
TEST(NormalizeFloor, IsRaisedByAtMostAHundredDecibels)
{
    TempDir dir;
    ToolRun run = runTool({"--signal", "silence", "--seconds", "1", "--tail", "0.5", "--normalize", dir / "floor.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("is no more than a noise floor; --normalize raised it by at most the +100 dB that --gain "
                           "allows, to "),
              std::string::npos)
        << run.err;
    const Audio floor = readAudio(dir / "floor.wav");
    double peak = 0.0;
    for (std::size_t i = 0; i < floor.frames(); ++i)
        peak = std::max({peak, std::fabs(floor.left[i]), std::fabs(floor.right[i])});
    // One second of stereo zeros, rendered to 66150 frames to include the half-second tail, shows
    // the floor before any gain.
    const Audio raw =
        hostRender(Audio{44100, 2, std::vector<double>(44100), std::vector<double>(44100)}, 66150, Settings{});
    double rawPeak = 0.0;
    for (std::size_t i = 0; i < raw.frames(); ++i)
        rawPeak = std::max({rawPeak, std::fabs(raw.left[i]), std::fabs(raw.right[i])});
    // The peak is the divisor of the last check, and its logarithm is taken next, so it must not
    // be zero.
    ASSERT_GT(rawPeak, 0.0);
    // Only a floor this low makes the cap matter: from -120 dB, a target of -1 would need 119 dB,
    // and the tool has to stop at 100.
    EXPECT_LT(20.0 * std::log10(rawPeak), -100.0) << "the fixture is a noise floor";
    // A gain of 100 dB is a factor of 100000; the tolerance of 1 allows one part in 100000.
    EXPECT_NEAR(peak / rawPeak, 1e5, 1e-5 * 1e5);
}

TEST_F(Levels, GainScalesTheOutput)
{
    const ToolRun run = render({"--gain", "-6", "--bits", "double"}, "wet.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // About 0.501. Double output keeps the scaled samples from being rounded to float before the
    // comparison.
    const double gain = std::pow(10.0, -6.0 / 20.0);
    Audio expected = loud;
    for (std::size_t i = 0; i < expected.frames(); ++i) {
        expected.left[i] *= gain;
        expected.right[i] *= gain;
    }
    expectSameSamples(readAudio(dir / "wet.wav"), expected);
}

TEST_F(Levels, NormalizeBringsThePeakToTheLevelAsked)
{
    for (const double level : {-1.0, -6.5}) {
        SCOPED_TRACE(level);
        std::vector<std::string> args = {"--normalize", "--bits", "double"};
        // The first pass leaves --peak out and so tests the default of -1. The text here has to
        // match the second level in the loop.
        if (level != -1.0) args.insert(args.end(), {"--peak", "-6.5"});
        const ToolRun run = render(args, "wet.wav");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Normalizing is one factor for both channels: for -6.5 dB the target is 0.473, and a
        // measured peak of 1.5 would give a scale of 0.315.
        const double scale = std::pow(10.0, level / 20.0) / peakOf(loud).value;
        Audio expected = loud;
        for (std::size_t i = 0; i < expected.frames(); ++i) {
            expected.left[i] *= scale;
            expected.right[i] *= scale;
        }
        expectSameSamples(readAudio(dir / "wet.wav"), expected);
        EXPECT_NEAR(peakOf(readAudio(dir / "wet.wav")).value, std::pow(10.0, level / 20.0), 1e-15);
    }
    // A 16-bit normalized output clips nothing.
    const ToolRun run = render({"--normalize", "--bits", "16"}, "wet16.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    // Any clipping would be reported here, so an empty message shows that rounding and dither stay
    // within the room below full scale.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"loud.wav", "wet.wav", "wet16.wav"}));
}

}  // namespace

}  // namespace mistvale::tests
