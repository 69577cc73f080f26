/*
 * Turns a stimulus source into sight, sound and third-channel strengths for one character's
 * sensor, and keeps running totals until the owner takes them. Load reads the eight parameters
 * from a text file. AISensorFiles keeps one loaded sensor per path, so later characters take its
 * values with CopyParameters. SetView places the eye and view direction before Sense runs, and
 * TakeStimulus empties the accumulators. FogSightFactor is the camera-fog falloff that callers
 * fold into the sight multiplier.
 */
#include "characters/ai/AISensor.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/EngineLog.h"
#include "engine/filesystem/TextLines.h"

namespace {

// The distance percentage reported when no sight range is set: close to the largest finite float,
// so any comparison with a percentage puts the source far out of range.
constexpr float kFarBeyond = 3.4e38f;

} // namespace

float FogSightFactor(float distance, float farDistance, float fogStart)
{
    // The fog band runs from the fog start to the far distance. E.g. far 1000 and fogStart 0.6
    // give a band of 400: a source at 800 reads (1000 - 800) / 400 = 0.5, at 500 the factor 1.25
    // clamps to 1, and at 1100 the factor -0.25 clamps to 0.
    const float band = farDistance - farDistance * fogStart;
    // The negated test also catches a NaN band, which falls back to the hard cut at the far
    // distance.
    if (!(band > 0.0f))
        return distance < farDistance ? 1.0f : 0.0f;
    const float factor = (farDistance - distance) / band;
    return factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
}

AISensor::~AISensor()
{
    eyePosition = Vector3();
    orientation.SetIdentity();
    sightAccumulator = soundAccumulator = thirdAccumulator = 0.0f;
    soundFullDistance = hearingRange = soundWeight = viewConeCos = 0.0f;
    sightRange = sightWeight = thirdRange = thirdWeight = 0.0f;
}

void AISensor::SetView(const Vector3& eye, const Matrix3& viewOrientation)
{
    eyePosition = eye;
    // A bone's or a vehicle part's axes carry their model's scale: the cone wants directions.
    orientation = viewOrientation;
    // Each row is divided by its own length, so only the rotation remains. A zero, infinite or NaN
    // row leaves the identity in place instead.
    for (int row = 0; row < 3; ++row) {
        const Vector3 axis(viewOrientation(row, 0), viewOrientation(row, 1), viewOrientation(row, 2));
        const float length = axis.Length();
        if (!(length > 0.0f) || !std::isfinite(length)) {
            orientation.SetIdentity();
            return;
        }
        for (int column = 0; column < 3; ++column)
            orientation(row, column) = viewOrientation(row, column) / length;
    }
}

bool AISensor::Load(const char* path)
{
    std::string text;
    if (!ReadDataText(path, text))
        return false;
    float* const values[] = {&soundFullDistance, &hearingRange, &soundWeight, &viewConeCos,
                             &sightRange,        &sightWeight,  &thirdRange,  &thirdWeight};
    // Values go to a scratch array first, so a file with fewer lines sets the remaining parameters
    // to 0 instead of keeping the old ones.
    float read[8] = {};
    int line = 0;
    ForEachTextLine(text, kMaxLineLength, [&](std::string_view content) {
        if (line >= 1) {
            // atof gives 0 for text that is not a number, so such a line reads 0 without a log;
            // only text that parses as infinity or NaN is logged.
            const float value = static_cast<float>(std::atof(std::string(content).c_str()));
            if (!std::isfinite(value)) {
                LogToEngine("AISensor::Load - %s line %d is not a finite number, read as 0", path, line + 1);
            } else if (std::fabs(value) > kMaxValue) {
                // A weight this large would carry a stimulus past a float's range.
                LogToEngine("AISensor::Load - %s line %d is beyond 1000000, clamped", path, line + 1);
                // Keeps the sign: -2e6 reads as -1e6.
                read[line - 1] = std::copysign(kMaxValue, value);
            } else {
                read[line - 1] = value;
            }
        }
        // The walk stops after the ninth line (the comment plus eight values), so any further
        // lines are never read.
        return ++line < 9;
    });
    for (int i = 0; i < 8; ++i)
        *values[i] = read[i];
    return true;
}

void AISensor::CopyParameters(const AISensor& from)
{
    soundFullDistance = from.soundFullDistance;
    hearingRange = from.hearingRange;
    soundWeight = from.soundWeight;
    viewConeCos = from.viewConeCos;
    sightRange = from.sightRange;
    sightWeight = from.sightWeight;
    thirdRange = from.thirdRange;
    thirdWeight = from.thirdWeight;
}

const AISensor* AISensorFiles::Load(const char* path)
{
    if (!path)
        return nullptr;
    // The path string itself is the key, so two different spellings of one file are read and kept
    // twice.
    if (const auto kept = loaded.find(path); kept != loaded.end())
        return &kept->second;
    AISensor sensor;
    // A failed read is not stored, so the next request tries the file again.
    if (!sensor.Load(path))
        return nullptr;
    // unordered_map keeps references to its elements valid across rehashing, so the returned
    // pointer lasts until Clear.
    return &loaded.emplace(path, sensor).first->second;
}

float AISensor::Sense(const StimulusSource& source, const ChannelMultipliers* multipliers, SenseResult& result,
                      float zoom, float distance)
{
    // Absent multipliers are taken as 1.0 each.
    const ChannelMultipliers m = multipliers ? *multipliers : ChannelMultipliers();
    const float d = distance > 0.0f ? distance : source.position.Distance(eyePosition);
    // Zoom shortens only the distance used for the percentage and the sight falloff; the range
    // tests below still use the true distance d. E.g. d 300 with zoom 3 counts as 100.
    const float seen = zoom > 0.0f ? d / zoom : d;
    // Without a sight range everything but the eye's own point lies beyond it.
    if (sightRange > 0.0f)
        result.distancePercent = seen / sightRange * 100.0f;
    else
        result.distancePercent = seen > 0.0f ? kFarBeyond : 0.0f;

    float sight = 0.0f;
    // Sight needs the sight bit, a visible source, a positive multiplier and weight, and a true
    // distance short of the range.
    if ((senseChannels & 1) && source.visibility > 0.0f && m.sightFactor > 0.0f && sightWeight > 0.0f &&
        d < sightRange) {
        Vector3 toSource = source.position - eyePosition;
        toSource.Normalize();
        const Vector3 view(orientation(2, 0), orientation(2, 1), orientation(2, 2));
        // The test is strict, so a source exactly on the cone's edge is not seen; a viewConeCos of
        // 0 makes the cone the half-space in front.
        if (toSource.Dot(view) > viewConeCos) {
            // A zoom below 1 could push the falloff distance past the range: never a negative sight.
            const float left = sightRange - seen > 0.0f ? sightRange - seen : 0.0f;
            // Linear falloff: range 200, weight 2, seen distance 50, visibility 0.5 and factor 1
            // give (150 / 200 x 2) x 0.5 = 0.75.
            sight = m.sightFactor * (left / sightRange * sightWeight) * source.visibility;
            sightAccumulator += sight;
        }
    }

    float sound = 0.0f;
    if ((senseChannels & 2) && source.noise > 0.0f && m.soundFactor > 0.0f && soundWeight > 0.0f &&
        d < hearingRange) {
        // Inside soundFullDistance the weight is not applied: the sound is the factor times the
        // noise.
        if (d < soundFullDistance)
            sound = m.soundFactor * source.noise;
        else // d >= soundFullDistance here; without a full-strength zone the falloff is 0 throughout
            sound = soundWeight * m.soundFactor * source.noise *
                    (d > 0.0f && soundFullDistance > 0.0f ? soundFullDistance / d : 0.0f);
        soundAccumulator += sound;
    }

    float third = 0.0f;
    if ((senseChannels & 4) && source.size > 0.0f && m.thirdFactor > 0.0f && thirdWeight > 0.0f && d < thirdRange) {
        // E.g. range 50, weight 1 and size 2 at d 10 give 2 x 1 x 40 / 50 = 1.6.
        third = m.thirdFactor * source.size * thirdWeight * (thirdRange - d) / thirdRange;
        thirdAccumulator += third;
    }

    // The result holds only this call's stimuli; the accumulators carry everything since the last
    // take.
    result.sight = sight;
    result.sound = sound;
    result.third = third;
    return sight + sound + third;
}

float AISensor::TakeStimulus()
{
    const float total = sightAccumulator + soundAccumulator + thirdAccumulator;
    sightAccumulator = soundAccumulator = thirdAccumulator = 0.0f;
    return total;
}
