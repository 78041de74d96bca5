// --analyze: the decay table of an impulse response the user has (a measured room, another
// reverb's response), the same table, plot and report that --impulse gives of Mistvale's, so that
// the two compare.
#pragma once

#include "tools/analysis/decay_plot.h"
#include "tools/render/output_target.h"
#include "tools/run_report.h"

#include <optional>
#include <string>

namespace mistvale::tools {

using namespace files;
using namespace formats::vst2;
using namespace host;

// Reads `input` (a file or "-", one channel or two), prints its table on the standard output
// (unless the report goes there), draws it into `plot` if given and adds its object to `report`.
// Throws Failure with one line.
void analyzeResponse(const std::string& input, const std::optional<OutputPlace>& plot, PlotFormat format,
                     RunReport* report);

}  // namespace mistvale::tools
