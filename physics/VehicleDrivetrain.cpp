/*
 * Sets up and runs a vehicle's drivetrain. SetDrivetrain checks its inputs and finds the gear
 * spacing on a copy of the model: UsableSpacings marks the candidates, SearchSpacings races them
 * in GearTrials, and a GearSearchMemo may hand back an earlier winner. Only after that does it
 * write the curve, gears and driving flags into the model. While driving, ChooseGear keeps or
 * picks a gear by the power each gives at the driven wheels' spin, and SetThrottle turns the
 * current gear's WheelTorque into each driving wheel's torque.
 */
#include "physics/VehicleModel.h"

#include "physics/GearSearchMemo.h"
#include "physics/GearTrials.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Accepts 2 to kMaxCurvePoints finite samples with strictly rising speeds, no negative power and a
// positive peak, so later divisions by speed differences and by curveMaxPower never meet zero;
// powers {0, 0} fail on the peak alone.
bool ValidCurve(int count, const double* speeds, const double* powers)
{
    if (count < 2 || count > VehicleModel::kMaxCurvePoints || !speeds || !powers)
        return false;
    double largest = 0.0;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(speeds[i]) || !std::isfinite(powers[i]) || powers[i] < 0)
            return false;
        if (i > 0 && !(speeds[i] > speeds[i - 1]))
            return false;
        largest = std::max(largest, powers[i]);
    }
    return largest > 0.0;
}

}  // namespace

bool VehicleModel::SetEngineCurve(int count, const double* speeds, const double* powers)
{
    if (!ValidCurve(count, speeds, powers)) {
        QueryHook1("VehicleModel::SetEngineCurve: the curve needs 2 to 100 finite samples with rising engine speeds, "
                   "no negative power and a positive peak.");
        return false;
    }
    curveCount = count;
    curveMaxPower = 0.0;
    for (int i = 0; i < count; ++i) {
        curveSpeeds[i] = speeds[i];
        curvePowers[i] = powers[i];
        curveMaxPower = std::max(curveMaxPower, powers[i]);
    }
    return true;
}

double VehicleModel::EnginePower(double w) const
{
    if (curveCount < 2 || !(curveMaxPower > 0))
        return 0.0;
    // factor maps the peak sample to powerScale: with a peak of 200 and powerScale 1, a sample of
    // 100 reads as 0.5.
    const double factor = powerScale / curveMaxPower;
    const int last = curveCount - 1;
    int lo;
    // Speeds at or past either end read the first or the last segment, as the gear trials' curve
    // walk also does.
    if (w >= curveSpeeds[last]) {
        lo = last - 1;
    } else if (w <= curveSpeeds[0]) {
        lo = 0;
    } else {
        lo = 0;
        int hi = last;
        // The search keeps curveSpeeds[lo] <= w < curveSpeeds[hi]; with speeds {0, 10, 20, 30} and
        // w = 15, mid 1 moves lo to 1, mid 2 moves hi to 2, and segment 1 is read.
        while (hi - lo > 1) {
            int mid = (lo + hi) / 2;
            if (curveSpeeds[mid] <= w)
                lo = mid;
            else
                hi = mid;
        }
    }
    // Beyond the samples the neighbouring segment's line continues.
    const double slope = (curvePowers[lo + 1] - curvePowers[lo]) / (curveSpeeds[lo + 1] - curveSpeeds[lo]);
    return (curvePowers[lo] + slope * (w - curveSpeeds[lo])) * factor;
}

// Positive gears index the forward values and negative ones the reverse values; neutral and gears
// beyond the counts give 0, which WheelTorque treats as no drive.
double VehicleModel::GetGearValue(int gear) const
{
    if (gear > 0 && gear <= forwardGearCount)
        return forwardGears[gear - 1];
    if (gear < 0 && -gear <= reverseGearCount)
        return reverseGears[-gear - 1];
    return 0.0;
}

double VehicleModel::WheelTorque(int gear, double spin) const
{
    const double value = GetGearValue(gear);
    if (value == 0.0)
        return 0.0;
    // Power over spin is the wheel torque; at spin 0 or below that cannot be formed, so the first
    // segment's scaled slope over the gear value stands in, the same startSlope SearchSpacings
    // gives the trials.
    if (spin > 0)
        return EnginePower(spin / value) / spin;
    if (curveCount < 2 || !(curveMaxPower > 0))
        return 0.0;
    const double slope = (curvePowers[1] - curvePowers[0]) / (curveSpeeds[1] - curveSpeeds[0]);
    return slope * (powerScale / curveMaxPower) / value;
}

double VehicleModel::GearPowerAt(int gear, double spin) const
{
    return EnginePower(spin / GetGearValue(gear));
}

double VehicleModel::DrivenWheelSpin(int& drivenCount) const
{
    double sum = 0.0;
    drivenCount = 0;
    for (const Wheel& w : wheels)
        if (w.driving) {
            sum += w.spin;
            ++drivenCount;
        }
    return drivenCount ? sum / drivenCount : 0.0;
}

int VehicleModel::ChooseGear() const
{
    int driven = 0;
    // Forward rolling turns the wheels backwards about their axles.
    const double forwardSpin = -DrivenWheelSpin(driven);
    // With no driving wheel, or with the wheels at a standstill, the choice is neutral.
    if (driven == 0 || forwardSpin == 0.0)
        return 0;
    const int direction = forwardSpin > 0 ? 1 : -1;
    const int count = direction > 0 ? forwardGearCount : reverseGearCount;
    if (count == 0)
        return 0;
    const double s = std::fabs(forwardSpin);
    auto power = [&](int index) { return GearPowerAt(direction * index, s); };
    // The current gear in the rolling direction's units: a gear of the other sign comes out below
    // 1 and goes to the full choice.
    const int current = currentGear * direction;
    if (current >= 1 && current <= count) {
        double p = power(current);
        // The gear is kept while neither neighbour gives more power at this spin; a tie keeps it,
        // so the choice does not flip between equal gears.
        bool stays = (current == 1 || p >= power(current - 1)) && (current == count || p >= power(current + 1));
        if (stays)
            return currentGear;
    }
    int best = 0;
    double bestPower = 0.0;
    for (int g = 1; g <= count; ++g) {
        double p = power(g);
        if (p > bestPower) {
            bestPower = p;
            best = g;
        }
    }
    // When no gear gives positive power, the direction's top gear is taken.
    return direction * (best ? best : count);
}

void VehicleModel::SetGear(int gear)
{
    // Gear 0 is neutral and always accepted; a positive gear must not exceed the forward count,
    // and a negative one must not exceed the reverse count.
    if (gear > forwardGearCount || -gear > reverseGearCount) {
        QueryHook1("VehicleModel::SetGear: no such gear.");
        return;
    }
    currentGear = gear;
}

bool VehicleModel::FlankSpeeds(double spacing, double& low, double& high) const
{
    low = high = -1.0;
    int peak = 0;
    for (int i = 1; i < curveCount; ++i)
        if (curvePowers[i] > curvePowers[peak])
            peak = i;
    const double level = spacing * curveMaxPower;
    // low is where the power first rises to spacing times the peak before the peak, and high is
    // where it first falls below that level after it. With speeds {0, 10, 20}, powers {0, 100, 0}
    // and spacing 0.5, the level is 50, low is 5 and high is 15.
    for (int i = 0; i < peak; ++i)
        if (curvePowers[i] < level && curvePowers[i + 1] >= level) {
            double t = (level - curvePowers[i]) / (curvePowers[i + 1] - curvePowers[i]);
            low = curveSpeeds[i] + t * (curveSpeeds[i + 1] - curveSpeeds[i]);
            break;
        }
    for (int i = peak; i + 1 < curveCount; ++i)
        if (curvePowers[i] >= level && curvePowers[i + 1] < level) {
            double t = (curvePowers[i] - level) / (curvePowers[i] - curvePowers[i + 1]);
            high = curveSpeeds[i] + t * (curveSpeeds[i + 1] - curveSpeeds[i]);
            break;
        }
    // A curve already at the level at its first sample, or never falling below it after the peak,
    // leaves an end at -1 and fails.
    return low > 0 && high > low;
}

bool VehicleModel::BuildGearSeries(double spacing, double maxSpeed, double radius, double* values, int count) const
{
    double low, high;
    if (!FlankSpeeds(spacing, low, high))
        return false;
    // An up-shift at the falling flank lands on the rising flank of the next gear.
    values[count - 1] = (maxSpeed / radius) / high;
    // The top gear puts the maximum speed at engine speed high, and each lower gear is its upper
    // neighbour times low / high: with low 5, high 15, maxSpeed / radius 30 and three gears, the
    // values are 2, 2/3 and 2/9.
    for (int g = count - 2; g >= 0; --g)
        values[g] = values[g + 1] * low / high;
    // Overflow, underflow or a negative maximum speed shows up here as a value that is not
    // positive and finite.
    for (int g = 0; g < count; ++g)
        if (!(values[g] > 0) || !std::isfinite(values[g]))
            return false;
    return true;
}

std::uint64_t VehicleModel::UsableSpacings(double maxSpeed, double radius, int count) const
{
    // A candidate is tried where its gears exist both in the trial's units and in the vehicle's.
    std::uint64_t usable = 0;
    double values[kMaxGears];
    for (int k = 0; k < kSpacingCandidates; ++k)
        if (BuildGearSeries(SpacingCandidate(k), 1.0, 1.0, values, count) &&
            BuildGearSeries(SpacingCandidate(k), maxSpeed, radius, values, count))
            usable |= std::uint64_t{1} << k;
    return usable;
}

int VehicleModel::SearchSpacings(int count, std::uint64_t usable) const
{
    // The trials run for a maximum speed and wheel radius of 1: with gears (V / r) c, spins v / r
    // and a step growing with V squared, a trial in a vehicle's units reads the same engine speeds,
    // chooses the same gears and takes as many steps as this one, so the winner holds for every
    // maximum speed and wheel radius on the curve. Only rounding differs, which could move a
    // near-tie by one step.
    // The fastest trial wins, the earliest candidate on ties.
    static_assert(kSpacingCandidates <= GearTrials::kMaxTrials, "the candidates' trials run side by side");
    double series[kSpacingCandidates][kMaxGears];
    int candidates[kSpacingCandidates];
    int trials = 0;
    // The series are packed for the trials, and candidates maps each trial's index back to its
    // candidate k.
    for (int k = 0; k < kSpacingCandidates; ++k)
        if (((usable >> k) & 1) && BuildGearSeries(SpacingCandidate(k), 1.0, 1.0, series[trials], count))
            candidates[trials++] = k;
    // Without a curve, or without any buildable candidate, there is no trial to run and the search
    // reports -1.
    if (curveCount < 2 || !(curveMaxPower > 0) || trials == 0)
        return -1;
    const double startSlope =
        (curvePowers[1] - curvePowers[0]) / (curveSpeeds[1] - curveSpeeds[0]) * powerScale / curveMaxPower;
    const GearTrials runner(curveSpeeds, curvePowers, curveCount, powerScale / curveMaxPower, startSlope);
    const int winner = runner.Fastest(series, trials, count);
    return winner < 0 ? -1 : candidates[winner];
}

double VehicleModel::SetDrivetrain(const double* speeds, const double* powers, int count, double maxForward,
                                   double maxReverse, int forwardCount, int reverseCount, double radius,
                                   double scale, double neutralSpeed, const int driving[kWheels], double fixedSpacing,
                                   GearSearchMemo* shared)
{
    auto refuse = [this](const char* message) {
        QueryHook1(message);
        return -1.0;
    };
    // The curve is optional: with speeds and powers both null the model's current curve is used,
    // while either one alone is refused.
    if ((speeds || powers) && !ValidCurve(count, speeds, powers))
        return refuse("VehicleModel::SetDrivetrain: the curve needs 2 to 100 finite samples with rising engine "
                      "speeds, no negative power and a positive peak.");
    if (forwardCount < 0 || forwardCount > kMaxGears || reverseCount < 0 || reverseCount > kMaxGears)
        return refuse("VehicleModel::SetDrivetrain: the number of gears must be 0 to 16.");
    // The reverse maximum may have either sign and only zero is refused; its magnitude is used
    // below.
    if (!std::isfinite(maxForward) || !std::isfinite(maxReverse) || (forwardCount > 0 && !(maxForward > 0)) ||
        (reverseCount > 0 && maxReverse == 0.0))
        return refuse("VehicleModel::SetDrivetrain: the maximum speeds must be finite and not zero.");
    if (!std::isfinite(radius) || !(radius > 0))
        return refuse("VehicleModel::SetDrivetrain: the wheel radius must be positive.");
    if (!std::isfinite(scale) || scale < 0 || !std::isfinite(neutralSpeed))
        return refuse("VehicleModel::SetDrivetrain: the engine power scale and neutral speed must be finite, the scale "
                      "not negative.");
    if (!driving)
        return refuse("VehicleModel::SetDrivetrain: the driving-wheel flags are missing.");
    if (!std::isfinite(fixedSpacing) || fixedSpacing < 0 || fixedSpacing >= 1)
        return refuse("VehicleModel::SetDrivetrain: a fixed gear spacing must lie between 0 and 1.");
    const double reverseSpeed = std::fabs(maxReverse);
    // A direction without gears is tested with 1.0; for the others, the squared speed times the
    // step must neither overflow nor underflow to 0.
    for (double top : {forwardCount > 0 ? maxForward : 1.0, reverseCount > 0 ? reverseSpeed : 1.0})
        if (!(top * top * GearTrials::kStep > 0) || !std::isfinite(top * top))
            return refuse("VehicleModel::SetDrivetrain: the maximum speeds are out of range for the gear search.");

    // Work on a copy so that a refused set-up leaves the model as it was.
    VehicleModel trial(*this);
    trial.errorReporter = nullptr;
    trial.warningReporter = nullptr;
    if (speeds)
        trial.SetEngineCurve(count, speeds, powers);
    trial.powerScale = 1.0;  // the spacing search runs at unit power

    double forwardValues[kMaxGears] = {}, reverseValues[kMaxGears] = {};
    double chosen = 0.0;
    // The search's winner, from the memo when an equal search ran before, and its gears for the
    // vehicle's own maximum speed and wheel radius.
    auto search = [&](double top, double* values, int gears, double& spacing) {
        GearSearchMemo::Search key;
        key.curveCount = trial.curveCount;
        key.speeds = trial.curveSpeeds;
        key.powers = trial.curvePowers;
        key.gears = gears;
        // The usable candidates depend on this direction's maximum speed and on the wheel radius,
        // so vehicles sharing one curve can still have different keys.
        key.candidates = trial.UsableSpacings(top, radius, gears);
        int winner = -1;
        // A winner of -1 is recorded as well, so a search that found no winner is not run again
        // for an equal key.
        if (!shared || !shared->Find(key, winner)) {
            winner = trial.SearchSpacings(gears, key.candidates);
            if (shared)
                shared->Record(key, winner);
        }
        spacing = winner < 0 ? -1.0 : SpacingCandidate(winner);
        // The winning spacing is rebuilt at the vehicle's own speed and radius; having no winner
        // fails the direction.
        return winner >= 0 && trial.BuildGearSeries(spacing, top, radius, values, gears);
    };
    if (forwardCount > 0) {
        // A positive fixed spacing builds the gears directly and skips the search, and chosen then
        // stays 0.
        bool ok = fixedSpacing > 0 ? trial.BuildGearSeries(fixedSpacing, maxForward, radius, forwardValues, forwardCount)
                                   : search(maxForward, forwardValues, forwardCount, chosen);
        if (!ok)
            return refuse("VehicleModel::SetDrivetrain: the engine curve cannot drive the vehicle to its maximum "
                          "forward speed.");
    }
    if (reverseCount > 0) {
        double reverseSpacing = 0.0;
        bool ok = fixedSpacing > 0 ? trial.BuildGearSeries(fixedSpacing, reverseSpeed, radius, reverseValues, reverseCount)
                                   : search(reverseSpeed, reverseValues, reverseCount, reverseSpacing);
        if (!ok)
            return refuse("VehicleModel::SetDrivetrain: the engine curve cannot drive the vehicle to its maximum "
                          "reverse speed.");
    }

    if (speeds)
        SetEngineCurve(count, speeds, powers);
    maxForwardSpeed = maxForward;
    maxReverseSpeed = maxReverse;
    forwardGearCount = forwardCount;
    reverseGearCount = reverseCount;
    std::copy(forwardValues, forwardValues + kMaxGears, forwardGears);
    std::copy(reverseValues, reverseValues + kMaxGears, reverseGears);
    powerScale = scale;
    neutralEngineSpeed = neutralSpeed;
    for (int i = 0; i < kWheels; ++i)
        wheels[i].driving = driving[i] ? 1 : 0;
    if (currentGear > forwardGearCount || -currentGear > reverseGearCount)
        currentGear = 0;
    // The result is -1 without forward gears, 0 for a fixed spacing, and otherwise the forward
    // search's spacing.
    if (forwardCount == 0)
        return -1.0;
    return fixedSpacing > 0 ? 0.0 : chosen;
}

void VehicleModel::SetThrottle(double throttle)
{
    if (!std::isfinite(throttle)) {
        QueryHook1("VehicleModel::SetThrottle: the throttle is not finite; it was refused.");
        return;
    }
    int driven = 0;
    const double meanSpin = DrivenWheelSpin(driven);
    double torque = 0.0;
    // In neutral, or with no driving wheel, every wheel's drive torque becomes 0.
    if (driven > 0 && currentGear != 0) {
        // The drive torque pushes in the gear's direction; the spin counts in that direction too.
        const double direction = currentGear > 0 ? 1.0 : -1.0;
        // Forward rolling gives negative spin, so in gear 2 with a mean spin of -10 the torque
        // read is WheelTorque(2, 10) times the throttle.
        torque = direction * throttle * WheelTorque(currentGear, -direction * meanSpin);
    }
    for (Wheel& w : wheels)
        w.driveTorque = w.driving ? torque : 0.0;
}

void VehicleModel::SetReverse(double throttle)
{
    if (!std::isfinite(throttle)) {
        QueryHook1("VehicleModel::SetReverse: the throttle is not finite; it was refused.");
        return;
    }
    // The reverse gear ChooseGear returns is kept when the wheels already roll backwards;
    // otherwise the first reverse gear is set, or neutral when there is none, before the throttle
    // is applied.
    int gear = ChooseGear();
    currentGear = gear < 0 ? gear : (reverseGearCount > 0 ? -1 : 0);
    SetThrottle(throttle);
}

double VehicleModel::GetEngineSpeed() const
{
    int driven = 0;
    const double meanSpin = DrivenWheelSpin(driven);
    if (driven == 0)
        return 0.0;
    // Neutral reports the set neutral engine speed, and so does a gear whose value reads as 0.
    if (currentGear == 0)
        return neutralEngineSpeed;
    const double value = GetGearValue(currentGear);
    return value != 0.0 ? std::fabs(meanSpin / value) : neutralEngineSpeed;
}
