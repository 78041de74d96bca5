/*
 * Carries audio from a reader or a generated signal through a plug-in instance, or past it, into a
 * writer on the output's descriptor. The render loop pulls blocks from the source and hands them
 * to one sink, which mixes down, applies the gain and passes them either to the writer or, for a
 * normalized output, to a scratch file that is replayed into the writer once its peak is known.
 * Refusals that need no audio come before the render. The output is finished only after the writer
 * has closed and, for an impulse response, the plot is drawn.
 */
#include "tools/render_job.h"

#include "tools/analysis/decay_report.h"
#include "tools/console.h"
#include "tools/failure.h"
#include "tools/render/audio_file.h"
#include "tools/render/resampled_render.h"
#include "tools/render/safe_output.h"
#include "tools/render/test_signals.h"
#include "tools/value_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

// The state of rand() belongs to the whole process, so seeding and creation have to be one step
// that no other render's seeding can split.
std::mutex instanceLock;

// Lets the render loop pull from an AudioReader. The reader is borrowed, so it must outlive this
// source; renderTask declares it first, and locals are destroyed in reverse order.
class FileSource : public FrameSource {
public:
    explicit FileSource(AudioReader& reader) : reader(reader) {}
    std::size_t read(double* left, double* right, std::size_t count) override
    {
        return reader.read(left, right, count);
    }
    bool failed() const override { return reader.failed(); }
    std::uint64_t frames() const override { return reader.frames(); }

private:
    AudioReader& reader;
};

// The render of a normalized output, as doubles in a scratch file until its peak is known.
class ScratchAudio {
public:
    // A failure throws out of the constructor, so the destructor does not run for it; past this
    // point the descriptor is valid and owned here.
    explicit ScratchAudio(const std::string& folder) : folder(folder)
    {
        std::string error;
        fd = scratchFile(folder, error);
        if (fd < 0) fail(error);
    }
    ~ScratchAudio() { close(fd); }
    ScratchAudio(const ScratchAudio&) = delete;
    ScratchAudio& operator=(const ScratchAudio&) = delete;

    // Interleaves one block, appends it at the descriptor's offset and raises the peak on the way.
    // A failure is kept in `error` rather than thrown, because the sink can only answer false;
    // renderTask picks the text up afterwards.
    bool write(const double* left, const double* right, std::size_t n)
    {
        frames.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            frames[2 * i] = left[i];
            frames[2 * i + 1] = right[i];
            peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
        }
        if (writeAll(fd, frames.data(), frames.size() * sizeof(double))) return true;
        error = "cannot write the scratch file of --normalize in " + folder + ": " + std::strerror(errno);
        return false;
    }

    // Every frame again, scaled, in pieces.
    template <typename Each>
    void replay(double scale, Each each)
    {
        // Reads and writes share one offset, so the rewind has to follow the last write; a write
        // after it would land over the render.
        if (lseek(fd, 0, SEEK_SET) != 0) fail("cannot read back the render: " + std::string(std::strerror(errno)));
        constexpr std::size_t kPiece = 4096;
        std::vector<double> interleaved(2 * kPiece), left(kPiece), right(kPiece);
        std::size_t carried = 0;  // bytes of a frame read only in part
        for (;;) {
            // read() may stop inside a frame, and the rest of that frame must land right behind
            // its first bytes. With 40 bytes read and 16 to a frame, two frames go out and 8 bytes
            // are carried, so the next read starts at byte 8. The carry stays below 16 bytes, so
            // the size asked for is never 0 and a result of 0 means the end of the file.
            const ssize_t n = read(fd, reinterpret_cast<char*>(interleaved.data()) + carried,
                                   interleaved.size() * sizeof(double) - carried);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("cannot read back the render: " + std::string(std::strerror(errno)));
            if (n == 0) break;
            const std::size_t bytes = carried + static_cast<std::size_t>(n);
            const std::size_t count = bytes / (2 * sizeof(double));
            for (std::size_t i = 0; i < count; ++i) {
                left[i] = interleaved[2 * i] * scale;
                right[i] = interleaved[2 * i + 1] * scale;
            }
            each(left.data(), right.data(), count);
            carried = bytes - count * 2 * sizeof(double);
            // With no whole frame yet, source and destination are the same bytes, which memmove
            // allows and memcpy does not.
            std::memmove(interleaved.data(), reinterpret_cast<char*>(interleaved.data()) + count * 2 * sizeof(double),
                         carried);
        }
    }

    double peak = 0.0;
    std::string error;

private:
    const std::string folder;
    int fd = -1;
    std::vector<double> frames;
};

// Full scale is 1.0: a level of 0.5 gives "-6.02 dBFS" and 1.0 gives "+0.00 dBFS". A level of 0
// has no finite value here, which is why renderTask handles a silent scratch peak before it asks
// for this text.
std::string decibels(double linear)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dBFS", 20.0 * std::log10(linear));
    return text;
}

}  // namespace

std::unique_ptr<HostedEffect> freshInstance(const PluginLibrary& library, std::string& error)
{
    std::lock_guard<std::mutex> lock(instanceLock);
    std::srand(1);
    return HostedEffect::open(library, error);
}

// Later steps win: an index that stands in both lists ends with the value from `plan.values`.
void applySettings(HostedEffect& effect, const RenderPlan& plan)
{
    if (!plan.presetChunk.empty()) effect.setChunk(plan.presetChunk, true);
    for (const auto& [index, value] : plan.presetValues) effect.setParameter(index, value);
    for (const auto& [index, value] : plan.values) effect.setParameter(index, value);
}

// The values are read back from the instance, not taken from the plan, so parameters that no
// setting touched appear too, with what the plug-in holds.
std::string settingsTitle(HostedEffect& effect, double rate, bool doublePath)
{
    std::string title = "Mistvale impulse response:";
    for (VstInt32 i = 0; i < effect.record().numParams; ++i)
        title += (i ? ", " : " ") + effect.parameterName(i) + " " + valueText(effect.getParameter(i));
    char tail[64];
    std::snprintf(tail, sizeof tail, "; %g Hz, %s path", rate, doublePath ? "64-bit" : "32-bit");
    return title + tail;
}

namespace {

// What the overs of `format`'s output mean, and what keeps them in range.
std::string oversMessage(const AudioWriter& writer, const OutputFormat& format, double gainDb)
{
    // The peak already includes the gain in use, so the hint subtracts the excess from that gain.
    // The excess is rounded up to a tenth, since rounding down would leave a little over: a peak
    // of 1.5 is 3.52 dB over, taken as 3.6, so a gain of 0 gives "--gain -3.6" and a gain of 2
    // gives "--gain -1.6".
    const double overDb = 20.0 * std::log10(writer.peak());
    char hint[64];
    std::snprintf(hint, sizeof hint, "--gain %.1f", gainDb - std::ceil(overDb * 10.0) / 10.0);
    const std::string count = std::to_string(writer.samplesOver());
    const std::string peak = "(peak " + decibels(writer.peak()) + ")";
    // Integer formats are told first, then codecs; what is left is float samples, the one case
    // where the values beyond full scale survive in the file.
    if (format.integerBits)
        return count + " samples clipped at full scale " + peak + "; " + hint + " or --normalize keeps them in range";
    if (format.container->codec)
        return count + " samples beyond full scale " + peak + " clip in the " + format.container->name + " file; " +
               hint + " or --normalize keeps them in range";
    return count + " samples lie beyond full scale " + peak +
           ": the float file keeps them, players and integer copies clip them; " + hint +
           " or --normalize brings them in range";
}

// The frames the output can reach, from what is known before the render; 0 if the input's
// length is not known.
std::uint64_t boundFrames(const RenderPlan& plan, std::uint64_t inputFrames, double rate)
{
    // An unknown length must stay 0: adding the tail to it would pass off the tail alone as the
    // whole length.
    if (inputFrames == 0) return 0;
    if (plan.bypass) return inputFrames;
    // A negative tail length means an automatic one, so the cap stands in as its longest case. At
    // 44100 Hz, 441000 input frames and a 2 s tail give 441000 + 88200 = 529200.
    const double tail = plan.render.tailSeconds >= 0.0 ? plan.render.tailSeconds : kTailCapSeconds;
    return inputFrames + static_cast<std::uint64_t>(std::llround(tail * rate));
}

// The largest raise --normalize gives: the most that --gain gives.
constexpr double kLargestRaiseDb = 100.0;

// For a response rendered at another rate than its file's: the file's rate.
std::string resampledNote(double rate, double clock)
{
    // The title already names the plug-in's rate, so the file's is added only where the two
    // differ, as for a plug-in at 96000 Hz and a file at 44100. Comparing doubles exactly works
    // because `clock` is a plain copy of `rate` when nothing is resampled.
    if (rate == clock) return "";
    char text[64];
    std::snprintf(text, sizeof text, ", resampled to %g Hz", rate);
    return text;
}

}  // namespace

// Every failure leaves by an exception, so cleanup rests on the locals' destructors and on their
// order: the source goes before the reader it borrows, and the writer before the target whose
// descriptor it uses. `library` is dereferenced only without a bypass.
RenderOutcome renderTask(const PluginLibrary* library, const RenderPlan& runPlan, const RenderTask& task,
                         Progress* progress, bool quietTable)
{
    // A task's own plan replaces the run's as a whole; the two are not merged field by field.
    const RenderPlan& plan = task.plan ? *task.plan : runPlan;
    std::string error;
    std::unique_ptr<AudioReader> reader;
    std::unique_ptr<FrameSource> source;
    double rate = plan.rate;
    if (task.input.empty()) {
        source = testSignal(plan.signal, plan.seconds, rate);
        if (!source) fail("--signal is impulse, noise, silence or demo, not '" + plan.signal + "'");
    } else {
        reader = AudioReader::open(task.input, error);
        if (!reader) fail(error);
        rate = reader->sampleRate();
        source = std::make_unique<FileSource>(*reader);
    }
    if (progress) progress->expect(static_cast<double>(source->frames()) / rate);
    // The plug-in's rate: the source's own, or --process-rate's (the same rate needs no resampling).
    const double clock = plan.processRate > 0.0 && !plan.bypass ? plan.processRate : rate;
    const std::string& outputName = task.output.name;
    const std::string refusal = rateRefusal(*task.format.container, static_cast<int>(rate));
    if (!refusal.empty()) fail(outputName + ": " + refusal);
    // The container's form and limit from the length known now.
    const OutputFormat format = settleLength(task.format, boundFrames(plan, source->frames(), rate), plan.testLimit);
    const std::string tooLong = lengthRefusal(format, source->frames());
    if (!tooLong.empty()) fail((reader ? reader->name() : "the signal") + ": " + tooLong);

    std::unique_ptr<HostedEffect> effect;
    if (!plan.bypass) {
        effect = freshInstance(*library, error);
        if (!effect) fail(error);
        // Settings, rate and block size all go in before resume(): VST 2 expects the rate and
        // block size to be set while the effect is suspended. The rate is `clock`, the one the
        // plug-in is fed at, which may differ from the file's.
        applySettings(*effect, plan);
        effect->setSampleRate(static_cast<float>(clock));
        effect->setBlockSize(plan.render.block);
        effect->resume();
    }

    // Opened only after the plug-in has loaded, so that a library that fails to open leaves no
    // output begun.
    auto target = OutputTarget::create(task.output, format.container->pipeWritable, false, error);
    if (!target) fail(error);
    const int fd = target->descriptor(error);
    if (fd < 0) fail(error);
    const auto writer = AudioWriter::open(fd, outputName, format, static_cast<int>(rate),
                                          reader ? reader->metadata() : Metadata{}, error);
    if (!writer) fail(error);
    // The plot's file before the render, so that a plot that cannot be written costs no render.
    std::unique_ptr<OutputTarget> plot;
    if (plan.plot) {
        plot = OutputTarget::create(*plan.plot, false, true, error);
        if (!plot) fail(error);
    }

    // Decibels to a linear factor: -20 gives 0.1, and 0 gives 1, a case the sink skips altogether.
    const double gain = std::pow(10.0, plan.gainDb / 20.0);
    std::vector<double> keptL, keptR, gainL, gainR, meanOf;
    // The last stage of both the direct and the normalized way. The copies for the decay table are
    // taken here, after gain and scaling, so the table measures the same levels the writer
    // receives. They hold the whole response in memory.
    auto deliver = [&](const double* left, const double* right, std::size_t n) {
        if (plan.impulse) {
            keptL.insert(keptL.end(), left, left + n);
            keptR.insert(keptR.end(), right, right + n);
        }
        return writer->write(left, right, n);
    };
    std::unique_ptr<ScratchAudio> scratch;
    if (plan.normalizePeak) scratch = std::make_unique<ScratchAudio>(target->folder());
    // The block belongs to the caller and is const, so each stage writes to its own buffer and
    // points `left` and `right` there. Mono comes first: outputs of 0.8 and 0.4 become 0.6 on both
    // sides, and the scratch peak is then that of the mean with the gain applied.
    const FrameSink sink = [&](const double* left, const double* right, std::size_t n) {
        if (format.channels == 1) {
            // The mean of the two outputs, before the level is measured or set.
            meanOf.resize(n);
            for (std::size_t i = 0; i < n; ++i) meanOf[i] = 0.5 * (left[i] + right[i]);
            left = right = meanOf.data();
        }
        if (plan.gainDb != 0.0) {
            gainL.resize(n);
            gainR.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                gainL[i] = left[i] * gain;
                gainR[i] = right[i] * gain;
            }
            left = gainL.data();
            right = gainR.data();
        }
        return scratch ? scratch->write(left, right, n) : deliver(left, right, n);
    };

    RenderSettings settings = plan.render;
    if (progress)
        settings.advanced = [&](std::size_t n, bool tail) { progress->advanced(static_cast<double>(n) / clock, tail); };
    RenderOutcome outcome;
    bool rendered = true;
    if (plan.bypass) {
        std::vector<double> left(4096), right(4096);
        // A read of 0 frames may be the end or a failure, so failed() has to be asked after the
        // loop; without it a broken input would pass as a shorter one.
        while (rendered) {
            const std::size_t n = source->read(left.data(), right.data(), left.size());
            if (n == 0) break;
            rendered = sink(left.data(), right.data(), n);
            if (settings.advanced) settings.advanced(n, false);
        }
        if (rendered && source->failed()) error = "reading the input failed part way through";
        rendered = rendered && !source->failed();
    } else {
        RenderResult result;
        rendered = clock == rate ? render(*effect, rate, *source, sink, settings, result, error)
                                 : renderAtRate(*effect, rate, clock, *source, sink, settings, result, error);
        outcome.tailCut = result.tailCut;
        if (rendered && result.tailCut)
            console::say(outputName + ": the tail still rang after " +
                         std::to_string(static_cast<int>(kTailCapSeconds)) +
                         " s and was cut there (--tail sets its length)");
    }
    // The sink reports only false, so the text comes from whichever stage has one: the render or
    // the reader, then the scratch file, then the writer. While a scratch file is in use the
    // writer has been given nothing yet.
    if (!rendered) fail(!error.empty() ? error : scratch && !scratch->error.empty() ? scratch->error : writer->error());

    if (scratch) {
        double scale = 1.0;
        // A silent render would divide by zero below. It keeps a scale of 1 and is still replayed,
        // since the writer has received no frames so far.
        if (scratch->peak == 0.0) {
            console::say(outputName + ": the output is silent; --normalize left it as it is");
        } else {
            scale = *plan.normalizePeak / scratch->peak;
            // A peak this low is a noise floor: raising it all the way would only make noise loud.
            if (20.0 * std::log10(scale) > kLargestRaiseDb) {
                // The cap is a factor of 100000. Bringing a peak of 0.000001 to 0.5 would take
                // 500000, about 114 dB, so it is raised to 0.1 instead and the message says -20.00
                // dBFS.
                scale = std::pow(10.0, kLargestRaiseDb / 20.0);
                console::say(outputName + ": its peak of " + decibels(scratch->peak) +
                             " is no more than a noise floor; --normalize raised it by at most the +100 dB that "
                             "--gain allows, to " +
                             decibels(scratch->peak * scale));
            }
        }
        // replay() has no result to pass back, so a failed write leaves it by the exception.
        scratch->replay(scale, [&](const double* left, const double* right, std::size_t n) {
            if (!deliver(left, right, n)) fail(writer->error());
        });
    }
    if (!writer->close(error)) fail(error);

    // A header may promise more than the file holds. This is a warning and not a failure, and the
    // outcome below counts the frames really read.
    if (reader && reader->framesRead() < reader->promisedFrames())
        console::say(reader->name() + ": its header promises " + std::to_string(reader->promisedFrames()) +
                     " frames, but it holds " + std::to_string(reader->framesRead()) + ": rendered those");
    if (writer->samplesOver()) console::say(outputName + ": " + oversMessage(*writer, format, plan.gainDb));

    outcome.inputRate = rate;
    outcome.processRate = clock;
    outcome.outputRate = rate;
    // A generated signal has no reader to ask and counts as two channels.
    outcome.inputChannels = reader ? reader->channels() : 2;
    outcome.outputChannels = format.channels;
    outcome.inputFrames = reader ? reader->framesRead() : source->frames();
    outcome.outputFrames = writer->frames();
    outcome.peak = writer->peak();
    outcome.samplesOver = writer->samplesOver();
    if (effect) {
        for (VstInt32 i = 0; i < effect->record().numParams; ++i)
            outcome.values.emplace_back(i, effect->getParameter(i));
    }
    if (!plan.impulse) {
        if (!target->finish(error)) fail(error);
        return outcome;
    }
    std::vector<std::vector<double>> responses = {std::move(keptL)};
    // In mono both kept vectors hold the same mean, so a second one would only repeat the first
    // channel's decay.
    if (format.channels == 2) responses.push_back(std::move(keptR));
    outcome.decay = measureChannels(responses, rate);
    // An impulse plan needs a plug-in: a bypass leaves `effect` null, and the title reads its
    // parameters.
    const std::string title = settingsTitle(*effect, clock, plan.render.doublePath) + resampledNote(rate, clock);
    // The plot is drawn before either output is finished, so a plot that fails to draw stops the
    // task ahead of both. The table comes last, once the files are done.
    if (plot && !plotDecay(plot->path(), plan.plotFormat, title, responses, outcome.decay, rate, error)) fail(error);
    if (!target->finish(error)) fail(error);
    if (plot && !plot->finish(error)) fail(error);
    if (!quietTable) {
        std::printf("%s\n%s", title.c_str(), decayTable(outcome.decay).c_str());
        std::fflush(stdout);
    }
    return outcome;
}

}  // namespace mistvale::tools
