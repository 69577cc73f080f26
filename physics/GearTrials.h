#pragma once

#include "physics/VehicleModel.h"

// The gear search's trials: each an acceleration from rest at unit mass in a series of gears,
// choosing its gear as the vehicle does, with speeds in units of the maximum speed and spins in
// units of the maximum speed over the wheel radius, until it reaches the maximum speed. The
// trials run side by side, each with the same arithmetic in the same order as one run alone.
class GearTrials {
public:
    // The step, which grows with the maximum speed squared so that every trial takes a similar
    // number of steps; in these units it is the same for every vehicle.
    static constexpr double kStep = 0.00016666666666666666;
    // A trial that has not reached the maximum speed after this many steps cannot with this
    // engine and is discarded, so the search always ends.
    static constexpr long kMaxSteps = 200000;
    // Trials that step side by side at most; more run in rounds of this many.
    static constexpr int kMaxTrials = 64;

    // The engine curve as VehicleModel reads it (at least two samples with rising speeds), the
    // factor that scales its powers and the torque per unit of gear value at rest.
    GearTrials(const double* speeds, const double* powers, int count, double factor, double startSlope);

    // Of the trials' series (count gears each, values for a maximum speed and radius of 1), the
    // one that reaches the maximum speed in the fewest steps, the earliest on ties; -1 when none
    // arrives within the step limit. A trial stops once it has taken more steps than the fastest
    // known, so it cannot win; one that ties runs to the end.
    int Fastest(const double (*series)[VehicleModel::kMaxGears], int trials, int count) const;

private:
    const double* speeds;
    const double* powers;
    int count;
    double factor;
    double startSlope;
};
