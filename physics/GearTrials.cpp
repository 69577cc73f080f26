#include "physics/GearTrials.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The engine curve as EnginePower reads it, for a trial whose engine speeds move a little at a
// time: each gear keeps the segment it last read and walks from there instead of searching the
// samples again, and picks the same segment the search would.
class CurveWalk {
public:
    CurveWalk(const double* speeds, const double* powers, int count, double factor)
        : speeds(speeds), powers(powers), last(count - 1), factor(factor)
    {
        for (int i = 0; i < last; ++i) {
            slopes[i] = (powers[i + 1] - powers[i]) / (speeds[i + 1] - speeds[i]);
            steepest = std::max(steepest, std::fabs(slopes[i]));
        }
        for (int i = 0; i < count; ++i)
            widest = std::max(widest, std::fabs(speeds[i]));
    }

    double Power(double w, int& segment) const
    {
        Walk(w, segment);
        return (powers[segment] + slopes[segment] * (w - speeds[segment])) * factor;
    }

    // One segment's line with the engine speeds for which the walk picks it, so that a gear held
    // for many steps reads its power without walking.
    struct Piece {
        double low, high;  // picked for low <= w < high
        double power, slope, speed;
    };

    void Read(double w, int& segment, Piece& piece) const
    {
        Walk(w, segment);
        piece = PieceOf(segment);
    }

    Piece PieceOf(int segment) const
    {
        return Piece{segment == 0 ? -kInfinity : speeds[segment], segment + 1 == last ? kInfinity : speeds[segment + 1],
                     powers[segment], slopes[segment], speeds[segment]};
    }

    // The most the power can move per unit of engine speed, with a small allowance for the
    // rounded slopes.
    double SteepestSlope() const { return steepest * std::fabs(factor) * (1.0 + 1e-6); }

    // A bound far above the rounding in Power at engine speeds up to w: the evaluation rounds a
    // few times at the magnitudes of the power, the factor and the slope's term.
    double RoundingAllowance(double w, double power) const
    {
        return 1e-9 * (std::fabs(factor) + std::fabs(power) + SteepestSlope() * (std::fabs(w) + widest));
    }

private:
    void Walk(double w, int& segment) const
    {
        while (segment + 1 < last && speeds[segment + 1] <= w)
            ++segment;
        while (segment > 0 && speeds[segment] > w)
            --segment;
    }

    const double* speeds;
    const double* powers;
    int last;
    double factor;
    double steepest = 0.0;
    double widest = 0.0;
    double slopes[VehicleModel::kMaxCurvePoints];
};

// Two lanes in one register: SSE2 on x86-64, plain code elsewhere. Each operation rounds each
// lane as the scalar operation would, and no multiply-add is contracted without FMA in the
// target, so a lane's arithmetic is a trial's own.
using Double2 = double __attribute__((vector_size(16)));

Double2 Both(double x) { return Double2{x, x}; }

// Comparisons give masks of all ones or zeros per lane. The vector extension's own comparisons
// give 64-bit integer lanes, which SSE2 cannot make without taking the register apart.
#if defined(__SSE2__)
Double2 AtLeast(Double2 a, Double2 b) { return _mm_cmpge_pd(a, b); }
Double2 Below(Double2 a, Double2 b) { return _mm_cmplt_pd(a, b); }
Double2 And(Double2 a, Double2 b) { return _mm_and_pd(a, b); }
Double2 Select(Double2 mask, Double2 a, Double2 b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
int Set(Double2 mask) { return _mm_movemask_pd(mask); }
#else
using Bits2 = std::uint64_t __attribute__((vector_size(16)));
Double2 Mask(bool low, bool high)
{
    return reinterpret_cast<Double2>(Bits2{low ? ~std::uint64_t{0} : 0, high ? ~std::uint64_t{0} : 0});
}
Double2 AtLeast(Double2 a, Double2 b) { return Mask(a[0] >= b[0], a[1] >= b[1]); }
Double2 Below(Double2 a, Double2 b) { return Mask(a[0] < b[0], a[1] < b[1]); }
Double2 And(Double2 a, Double2 b) { return reinterpret_cast<Double2>(reinterpret_cast<Bits2>(a) & reinterpret_cast<Bits2>(b)); }
Double2 Select(Double2 mask, Double2 a, Double2 b)
{
    const Bits2 m = reinterpret_cast<Bits2>(mask);
    return reinterpret_cast<Double2>((m & reinterpret_cast<Bits2>(a)) | (~m & reinterpret_cast<Bits2>(b)));
}
int Set(Double2 mask) { return (reinterpret_cast<Bits2>(mask)[0] ? 1 : 0) | (reinterpret_cast<Bits2>(mask)[1] ? 2 : 0); }
#endif

constexpr int kPairs = (GearTrials::kMaxTrials + 1) / 2;

// The lanes' state, a pair of lanes per register for the common step: a gear kept, its engine
// speed within the curve segment it read, the speed between 0 and the maximum.
struct Lanes {
    Double2 speed[kPairs];
    Double2 value[kPairs];  // the gear's
    // The gear's segment of the curve, with the engine speeds for which the walk picks it.
    Double2 low[kPairs], high[kPairs];
    Double2 power[kPairs], slope[kPairs], at[kPairs];
    // Speeds at which the gear is certainly kept, narrowed to the speeds above 0 and below the
    // maximum, so that one range test covers the common step.
    Double2 keepLow[kPairs], keepHigh[kPairs];
    int common[kPairs];  // bit i: lane i of the pair took the common step last

    int gear[2 * kPairs];
    int segments[2 * kPairs][VehicleModel::kMaxGears];
};

// One lane of the pairs as a plain double. The language extension lets no reference bind to a
// vector's element in every compiler, but a vector type may alias its element type, so the pairs
// are read as the doubles they are laid out as.
double& At(Double2* pairs, int lane)
{
    static_assert(sizeof(Double2) == 2 * sizeof(double));
    return reinterpret_cast<double*>(pairs)[lane];
}

}  // namespace

GearTrials::GearTrials(const double* speeds, const double* powers, int count, double factor, double startSlope)
    : speeds(speeds), powers(powers), count(count), factor(factor), startSlope(startSlope)
{
}

int GearTrials::Fastest(const double (*series)[VehicleModel::kMaxGears], int trials, int gears) const
{
    const CurveWalk curve(speeds, powers, count, factor);
    constexpr double maxSpeed = 1.0;
    const double push = kStep;
    // The speeds above 0 and below the maximum, as range ends.
    const double lowest = std::numeric_limits<double>::denorm_min();
    const double highest = std::nextafter(maxSpeed, 0.0);
    // How far the spin may move from where gear g led gear o by p - q with g still at least as
    // strong: the lead, less an allowance for the rounding of both readings, over the fastest the
    // lead can shrink as the spin moves. Within twice the spin, so that the allowance holds there.
    auto keepReach = [&](double spin, double p, double q, double g, double o) {
        const double shrink = curve.SteepestSlope() * (1.0 / g + 1.0 / o);
        const double lead = p - q - curve.RoundingAllowance(2.0 * spin / std::min(g, o), std::max(std::fabs(p), std::fabs(q)));
        return lead > 0 ? std::min(spin, lead / shrink) : 0.0;
    };
    // The same while both gears read the segments they read now (pieces a and b), where the lead
    // is a straight line in the spin: how far the spin may rise (ahead) and fall (behind). Near a
    // shift the lead falls far slower than the steepest slope allows, so the gear is checked a
    // few times on the way instead of at every step.
    auto keepSpan = [&](double spin, double p, double q, double g, double o, const CurveWalk::Piece& a,
                        const CurveWalk::Piece& b, double& ahead, double& behind) {
        ahead = behind = 0.0;
        const double lead = p - q - curve.RoundingAllowance(2.0 * spin / std::min(g, o), std::max(std::fabs(p), std::fabs(q)));
        if (!(lead > 0))
            return;
        // The lead's fall per unit of spin, and an allowance for the rounding of that rate.
        const double fall = factor * (b.slope / o - a.slope / g);
        const double error = 1e-6 * factor * (std::fabs(a.slope) / g + std::fabs(b.slope) / o);
        // The spins at which both gears still read these segments, a little inside, and within
        // twice the spin.
        double top = 2.0 * spin, bottom = 0.0;
        for (const auto& [piece, value] : {std::pair{a, g}, std::pair{b, o}}) {
            if (piece.high < kInfinity)
                top = std::min(top, piece.high * value * (1.0 - 1e-12));
            if (piece.low > 0)
                bottom = std::max(bottom, piece.low * value * (1.0 + 1e-12));
        }
        ahead = std::max(0.0, std::min(top - spin, lead / (std::max(fall, 0.0) + error)));
        behind = std::max(0.0, std::min(spin - bottom, lead / (std::max(-fall, 0.0) + error)));
    };

    // The fastest trial so far and its steps. Every trial's time after n steps is the same sum of
    // n steps, which grows with each step (the step lies far above the rounding of the sum within
    // the step limit), so steps order the trials as their times would; a trial still running
    // after one step more than the fastest cannot win.
    int best = -1;
    long bestSteps = 0;
    long limit = kMaxSteps;

    Lanes lanes;
    auto forgetPiece = [&](int l) {
        At(lanes.low, l) = kInfinity;
        At(lanes.high, l) = -kInfinity;
    };
    auto forgetKeep = [&](int l) {
        At(lanes.keepLow, l) = kInfinity;
        At(lanes.keepHigh, l) = -kInfinity;
    };
    // A lane without a trial: its common step changes nothing and never leaves the common step.
    auto idle = [&](int l) {
        At(lanes.speed, l) = 0.5;
        At(lanes.value, l) = 1.0;
        At(lanes.low, l) = -kInfinity;
        At(lanes.high, l) = kInfinity;
        At(lanes.power, l) = At(lanes.slope, l) = At(lanes.at, l) = 0.0;
        At(lanes.keepLow, l) = lowest;
        At(lanes.keepHigh, l) = highest;
    };

    // Every trial of a round side by side from rest, so that the first to arrive is the fastest
    // and the others stop a step later.
    for (int first = 0; first < trials; first += kMaxTrials) {
        const double (*round)[VehicleModel::kMaxGears] = series + first;
        const int laneCount = std::min(kMaxTrials, trials - first);
        const int pairs = (laneCount + 1) / 2;
        int running = laneCount;
        for (int l = 0; l < 2 * pairs; ++l) {
            if (l >= laneCount) {
                idle(l);
                continue;
            }
            // From rest the first gear, which the gear choice then keeps until it pays to shift.
            lanes.gear[l] = 1;
            std::fill(lanes.segments[l], lanes.segments[l] + VehicleModel::kMaxGears, 0);
            At(lanes.speed, l) = 0.0;
            At(lanes.value, l) = round[l][0];
            At(lanes.power, l) = At(lanes.slope, l) = At(lanes.at, l) = 0.0;
            forgetPiece(l);
            forgetKeep(l);
        }

        // The step of a lane that has left the common step: an arrival, a gear change to consider,
        // a new segment of the curve or the start from rest.
        auto fullStep = [&](int l, long step) {
            const double spin = At(lanes.speed, l);
            if (spin >= maxSpeed) {
                if (best < 0 || step < bestSteps) {
                    best = first + l;
                    bestSteps = step;
                    limit = step + 1;
                }
                --running;
                idle(l);
                return;
            }
            const double* values = round[l];
            int* segments = lanes.segments[l];
            auto power = [&](int gear, double s) { return curve.Power(s / values[gear - 1], segments[gear - 1]); };
            double torque;
            if (spin > 0) {
                // The power in the gear kept or chosen; the neighbours' powers are read only where
                // the spin has left the range in which the gear is certainly kept.
                const int gear = lanes.gear[l];
                const double w = spin / At(lanes.value, l);
                if (!(w >= At(lanes.low, l) && w < At(lanes.high, l))) {
                    CurveWalk::Piece piece;
                    curve.Read(w, segments[gear - 1], piece);
                    At(lanes.low, l) = piece.low;
                    At(lanes.high, l) = piece.high;
                    At(lanes.power, l) = piece.power;
                    At(lanes.slope, l) = piece.slope;
                    At(lanes.at, l) = piece.speed;
                }
                double p = (At(lanes.power, l) + At(lanes.slope, l) * (w - At(lanes.at, l))) * factor;
                // Between 0 and the maximum speed the narrowed range tests as the gear's own would.
                if (!(spin >= At(lanes.keepLow, l) && spin <= At(lanes.keepHigh, l))) {
                    bool stays = true;
                    double ahead = kInfinity, behind = kInfinity;
                    const CurveWalk::Piece own{At(lanes.low, l), At(lanes.high, l), At(lanes.power, l),
                                               At(lanes.slope, l), At(lanes.at, l)};
                    for (int other : {gear - 1, gear + 1})
                        if (stays && other >= 1 && other <= gears) {
                            const double q = power(other, spin);
                            stays = p >= q;
                            const double g = values[gear - 1], o = values[other - 1];
                            // Either bound holds, so the spin may go as far as the wider allows.
                            const double reach = keepReach(spin, p, q, g, o);
                            double up, down;
                            keepSpan(spin, p, q, g, o, own, curve.PieceOf(segments[other - 1]), up, down);
                            ahead = std::min(ahead, std::max(reach, up));
                            behind = std::min(behind, std::max(reach, down));
                        }
                    if (stays) {
                        At(lanes.keepLow, l) = std::max(spin - behind, lowest);
                        At(lanes.keepHigh, l) = std::min(spin + ahead, highest);
                    } else {
                        int strongest = 0;
                        double strongestPower = 0.0;
                        for (int g = 1; g <= gears; ++g) {
                            const double pg = power(g, spin);
                            if (pg > strongestPower) {
                                strongestPower = pg;
                                strongest = g;
                            }
                        }
                        lanes.gear[l] = strongest ? strongest : gears;
                        p = strongest ? strongestPower : power(lanes.gear[l], spin);
                        At(lanes.value, l) = values[lanes.gear[l] - 1];
                        forgetPiece(l);
                        forgetKeep(l);
                    }
                }
                torque = p / spin;
            } else {
                torque = startSlope / At(lanes.value, l);
            }
            At(lanes.speed, l) = spin + push * torque;
        };

        const Double2 factors = Both(factor);
        const Double2 pushes = Both(push);
        // The trials of a round take their steps together, so that a lane's step count is the
        // round's; those arriving at the same step tie, and the earliest wins.
        for (long step = 0; step < limit && running > 0; ++step) {
            // The common step for every lane, kept where the lane's gear, segment and range hold.
            int all = 3;
            for (int v = 0; v < pairs; ++v) {
                const Double2 spin = lanes.speed[v];
                const Double2 w = spin / lanes.value[v];
                const Double2 p = (lanes.power[v] + lanes.slope[v] * (w - lanes.at[v])) * factors;
                const Double2 stepped = spin + pushes * (p / spin);
                const Double2 common = And(And(AtLeast(w, lanes.low[v]), Below(w, lanes.high[v])),
                                           And(AtLeast(spin, lanes.keepLow[v]), AtLeast(lanes.keepHigh[v], spin)));
                lanes.speed[v] = Select(common, stepped, spin);
                all &= lanes.common[v] = Set(common);
            }
            if (all == 3)
                continue;
            for (int v = 0; v < pairs; ++v)
                for (int i = 0; i < 2; ++i)
                    if (!(lanes.common[v] & (1 << i)))
                        fullStep(2 * v + i, step);
        }
    }
    return best;
}
