// Batches: several inputs into one folder, side by side, each through its own instance. The
// bytes are those of single runs, whatever the number of jobs; a failing file is named and the
// others go on.
#include "tests/tool/tool_harness.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mistvale::tests {

namespace {

const char* const kSentences[] = {"The mist rolls in over the valley.",
                                  "Every echo fades into the evening.",
                                  "A short line.",
                                  "Seven bright bells rang across the hills at dawn.",
                                  "Speech for the data set, number five.",
                                  "Quiet now."};

// Speech made with espeak-ng (22.05 kHz mono 16-bit), as a data set's clips are; false without it.
bool speechFiles(const TempDir& dir, std::vector<std::string>& files)
{
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) return false;
    for (std::size_t i = 0; i < std::size(kSentences); ++i) {
        const std::string file = dir / ("clip" + std::to_string(i) + ".wav");
        const std::string command = "espeak-ng -w '" + file + "' '" + kSentences[i] + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        files.push_back(file);
    }
    return true;
}

std::string baseName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

TEST(Batch, GivesTheBytesOfSingleRunsWhateverTheJobs)
{
    TempDir dir;
    std::vector<std::string> inputs;
    if (!speechFiles(dir, inputs)) GTEST_SKIP() << "espeak-ng is not installed (apt-get install espeak-ng)";
    fs::create_directories(dir / "single");
    for (const std::string& input : inputs) {
        const ToolRun run = runTool({"--preset", "Room", input, dir / "single/" + baseName(input)});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const std::string folder = dir / (std::string("jobs") + jobs);
        fs::create_directories(folder);
        std::vector<std::string> args = {"--preset", "Room", "--jobs", jobs, "-o", folder};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const std::string& input : inputs) {
            const std::string name = baseName(input);
            EXPECT_TRUE(slurp(folder + "/" + name) == slurp(dir / "single/" + name)) << name;
        }
    }
    // And each equals our host's render of its clip.
    const Audio clip = readAudio(inputs[2]);
    const Audio out = readAudio(dir / "jobs4/clip2.wav");
    Audio stereo = clip;
    stereo.right = clip.left;
    expectSameSamples(out, hostRender(stereo, out.frames(),
                                      with({{ParameterId::replace, 0.2f},
                                            {ParameterId::filter, 0.5f},
                                            {ParameterId::wider, 0.25f},
                                            {ParameterId::dryWet, 0.35f}})));
}

TEST(Batch, AFailingFileIsNamedAndTheOthersAreRendered)
{
    TempDir dir;
    writeFloatFile(dir / "a.wav", testInput(2205, 44100, 2));
    writeText(dir / "broken.wav", "not audio at all\n");
    writeFloatFile(dir / "c.aiff", testInput(2205, 48000, 1), SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
    const ToolRun run = runTool({"--tail", "0.1", "--type", "flac", "--jobs", "2", "-o", dir / "out", dir / "a.wav",
                                 dir / "broken.wav", dir / "c.aiff"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lineCount(run.err), 2u) << run.err;
    EXPECT_NE(run.err.find("mistvale-render: " + dir / "broken.wav" + ": not an audio file"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("mistvale-render: 1 of 3 files failed\n"), std::string::npos) << run.err;
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "out")) written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"a.flac", "c.flac"}));
    EXPECT_EQ(readAudio(dir / "out/c.flac").rate, 48000);
}

// The bar of a batch: files done, the speed in times real time, the time left.
TEST(Batch, TheBarShowsFilesSpeedAndTimeLeft)
{
    TempDir dir;
    // Short inputs with a minute of tail each at 192 kHz: far more work than the second after which
    // the bar appears, however fast the machine (the test stops the tool once it has seen the bar).
    std::vector<std::string> args = {"--tail", "60", "--jobs", "2", "-o", dir / "out"};
    for (int i = 0; i < 200; ++i) {
        const std::string file = dir / ("n" + std::to_string(i) + ".wav");
        writeFloatFile(file, testInput(1920, 192000, 2));
        args.push_back(file);
    }
    fs::create_directories(dir / "out");
    int terminal = -1, side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = startTool(args, null, side);
    close(null);
    close(side);
    const std::string seen = readFor(terminal, std::chrono::milliseconds(60000),
                                     [](const std::string& s) { return s.find(" left") != std::string::npos; });
    kill(child, SIGINT);
    waitpid(child, nullptr, 0);
    close(terminal);
    EXPECT_NE(seen.find("/200 files"), std::string::npos) << seen;
    EXPECT_NE(seen.find("x real time"), std::string::npos) << seen;
    EXPECT_NE(seen.find(" left"), std::string::npos) << seen;
}

}  // namespace

}  // namespace mistvale::tests
