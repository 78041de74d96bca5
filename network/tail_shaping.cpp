/*
 * Blends four network outputs into two channels, saturates each and pushes the results into
 * three-point histories. The clamp must precede the polynomial, whose negative eleventh-power term
 * would otherwise take over for large inputs.
 */
#include "network/tail_shaping.h"

#include "network/exact_arithmetic.h"

namespace {
// The polynomial's slope is below 0.01 here, so the curve runs into the clamp almost without a
// corner.
constexpr double kClampBound = 2.032610446872596;
constexpr double kCubic = 0.125;                     // 2^-3
constexpr double kQuintic = 0.0078125;               // 2^-7
constexpr double kSeptic = 0.000244140625;           // 2^-12
constexpr double kNonic = 3.814697265625e-06;        // 2^-18
constexpr double kUndecic = 2.9802322387695312e-08;  // 2^-25

// fmax(v, -kClampBound) then fmin(.., kClampBound), inline: a NaN compares false and takes the
// lower bound, just as fmax returns its other operand.
inline double clampToBound(double v)
{
    const double raised = v >= -kClampBound ? v : -kClampBound;
    return raised <= kClampBound ? raised : kClampBound;
}

}  // namespace

double saturate(double v)
{
    const double x = clampToBound(v);
    const double x2 = x * x;
    const double x3 = x2 * x;
    const double x5 = x3 * x2;
    const double x7 = x5 * x2;
    const double x9 = x7 * x2;
    const double x11 = x9 * x2;
    // An input of 1 gives 1 - 0.125 + 0.0078125 - ..., about 0.8826.
    return ((((x - x3 * kCubic) + x5 * kQuintic) - x7 * kSeptic) + x9 * kNonic) - x11 * kUndecic;
}

void pushHistory(double (&history)[3], double point)
{
    // Oldest first: the other order would copy the new point over all three.
    history[2] = history[1];
    history[1] = history[0];
    history[0] = point;
}

void shapeTail(const NetworkOutputs& o, double widthBlend, double (&historyL)[3], double (&historyR)[3],
               double& inputAccumL, double& inputAccumR)
{
    const double w = widthBlend;
    double left, right;
    // At w = 0.25 left is 0.75 rowOutL + 0.25 colOutL; at 1.5 right is 0.5 rowOutR - 0.5 colOutR.
    // Both branches give colOutL and rowOutR at exactly 1, so the blend has no jump there.
    if (w < 1.0) {
        left = (1.0 - w) * o.rowOutL + w * o.colOutL;
        right = (1.0 - w) * o.colOutR + w * o.rowOutR;
    } else {
        left = (2.0 - w) * o.colOutL + (w - 1.0) * o.rowOutL;
        right = (2.0 - w) * o.rowOutR - (w - 1.0) * o.colOutR;
    }
    const double shapedL = saturate(left);
    const double shapedR = saturate(right);
    pushHistory(historyL, shapedL);
    pushHistory(historyR, shapedR);
    inputAccumL = 0.0;
    inputAccumR = 0.0;
}
