// The reverb network: four delay grids, two traversed by rows and two by columns.
//
//   left  -> gridRowL -> (same step) -> gridColR <- right      cross-coupled pair: each of its
//            ^---------- (next step) ----------'                 outputs carries both inputs
//   left  -> gridColL -> itself                                 self-closed: left only
//   right -> gridRowR -> itself                                 self-closed: right only
//
// Each grid's last stage is mixed into its feedback vector, which re-enters a grid input scaled
// by the feedback gain (1/32 to 1/16). Four stages raise the level by 16, so at 1/16 the tail
// circulates without decay and at lower gains it dies away.
#pragma once

#include "network/delay_grid.h"
#include "network/mix_stage.h"

struct ReverbNetwork {
    DelayGrid gridRowL;
    DelayGrid gridColR;
    GridCounters rowCounters;
    GridCounters colCounters;
    Quad rowFeedbackL;
    Quad colFeedbackR;
    DelayGrid gridRowR;
    DelayGrid gridColL;
    Quad rowFeedbackR;
    Quad colFeedbackL;

    // Silent lines and feedback, every position at 1.
    void clear();
};

struct NetworkOutputs {
    double rowOutL;
    double rowOutR;
    double colOutL;
    double colOutR;
};

// One reduced-rate step: pushes the two gathered inputs through all four grids and returns each
// grid's last-stage sum over 8. The row traversal runs first, because gridColR takes
// rowFeedbackL from this very step.
NetworkOutputs networkStep(ReverbNetwork& network, double inputAccumL, double inputAccumR, double feedbackGain);
