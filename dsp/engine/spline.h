// Three-point interpolation shared by both interpolation stages: half of it is the uniform
// quadratic B-spline segment over (old, mid, new). At t = 0 it is old + mid, and it moves toward
// mid + new as t approaches 1. The grouping below fixes the rounding.
#pragma once

inline double splineSum(double old, double mid, double newest, double t)
{
    const double s = 1.0 - t;
    const double rising = (old * s + mid * t) * s + mid;
    const double falling = (newest * t + mid * s) * t;
    return rising + falling;
}
