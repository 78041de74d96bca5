/*
 * Reads a whole impulse response into memory, one vector per channel, measures its decay and hands
 * the one result to the plot, the report and the printed table in turn. Failures end it by an
 * exception, so the table is printed only after the plot is finished.
 */
#include "tools/response_analysis.h"

#include "tools/failure.h"
#include "tools/render/audio_file.h"

#include <cstdio>

namespace mistvale::tools {

void analyzeResponse(const std::string& input, const std::optional<OutputPlace>& plot, PlotFormat format,
                     RunReport* report)
{
    std::string error;
    const auto reader = AudioReader::open(input, error);
    if (!reader) fail(error);
    // Created before the reading, so that a plot that cannot be written is refused at once.
    std::unique_ptr<OutputTarget> picture;
    if (plot) {
        picture = OutputTarget::create(*plot, false, true, error);
        if (!picture) fail(error);
    }
    std::vector<double> left, right, pieceL(4096), pieceR(4096);
    for (std::size_t n; (n = reader->read(pieceL.data(), pieceR.data(), pieceL.size())) > 0;) {
        // The last piece may be shorter than the buffer; past `n` it still holds samples of the
        // piece before.
        left.insert(left.end(), pieceL.begin(), pieceL.begin() + static_cast<std::ptrdiff_t>(n));
        right.insert(right.end(), pieceR.begin(), pieceR.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (reader->failed()) fail(reader->name() + ": reading it failed part way through");
    // This has to come before `left` is moved from below, and measuring needs at least one frame.
    if (left.empty()) fail(reader->name() + ": holds no audio frames");
    const double rate = reader->sampleRate();
    std::vector<std::vector<double>> responses = {std::move(left)};
    // For a mono input the left vector alone is measured.
    if (reader->channels() == 2) responses.push_back(std::move(right));
    const std::vector<ChannelDecay> decay = measureChannels(responses, rate);

    char rateText[48];
    std::snprintf(rateText, sizeof rateText, ": %g Hz", rate);
    const std::string title =
        "Impulse response " + (input == "-" ? std::string("from the standard input") : input) + rateText;
    if (picture) {
        if (!plotDecay(picture->path(), format, title, responses, decay, rate, error)) fail(error);
        if (!picture->finish(error)) fail(error);
    }
    if (report) report->add(analysisObject(input, rate, reader->channels(), reader->framesRead(), decay));
    // The table would break up the JSON lines if both went to the standard output.
    if (!report || !report->toStandardOutput()) {
        std::printf("%s\n%s", title.c_str(), decayTable(decay).c_str());
        std::fflush(stdout);
    }
}

}  // namespace mistvale::tools
