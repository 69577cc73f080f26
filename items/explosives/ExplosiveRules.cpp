/*
 * Turns definition lines into ExplosiveParameters, and writes and checks the saved blocks of
 * explosives, mines, mine fields and timed bombs. The blocks are read into locals and checked
 * before the object's fields are set. The remaining functions are small rules the items use: a
 * mine's fade by distance, mine-field damage, whether a mine may trigger, the multiplayer trigger
 * radius, the timed bomb's per-frame countdown and the timed charge's timer step.
 */
#include "items/explosives/ExplosiveRules.h"

#include <algorithm>
#include <cmath>

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/DefinitionLines.h"

namespace {

// The values in the order the definition gives them; empty once they run out.
struct ValueLines {
    const std::vector<std::string>& lines;
    std::size_t next = 0;

    // Past the last line, Next answers an empty string, so a missing count reads as 0 and is
    // clamped to 1.
    std::string Next() { return next < lines.size() ? lines[next++] : std::string(); }
};

constexpr long kMaxDamage = 1000000;
constexpr long kMaxRadius = 100000;

} // namespace

ExplosiveParameters ParseExplosiveParameters(const std::vector<std::string>& lines, const char* path,
                                             bool withTriggerRadius)
{
    ExplosiveParameters p;
    ValueLines in{lines};
    // A count outside 1..3 is taken as its nearest bound, as the format allows.
    const std::string count = in.Next();
    // "5" gives 3 sounds; "0" or text gives 1.
    p.soundCount = int(std::clamp(std::atol(count.c_str()), 1L, 3L));
    // Only as many sound lines as the count are read: with 2, the third slot stays empty, and the
    // next line is the minimum damage.
    for (int i = 0; i < p.soundCount; ++i)
        p.sounds[i] = in.Next();
    p.minimumDamage = int(BoundedDefinitionInt(in.Next(), -kMaxDamage, kMaxDamage, path, "minimum damage"));
    p.maximumDamage = int(BoundedDefinitionInt(in.Next(), -kMaxDamage, kMaxDamage, path, "maximum damage"));
    // A maximum below the minimum is raised to it: 50 and 20 give 50..50, so Explode's span is
    // never 0.
    p.maximumDamage = std::max(p.maximumDamage, p.minimumDamage);
    p.blastRadius = int(BoundedDefinitionInt(in.Next(), 0, kMaxRadius, path, "blast radius"));
    // A negative cone angle becomes 0.
    p.coneAngle = std::max(0.0f, FiniteDefinitionFloat(in.Next(), path, "blast cone angle", 1000.0f));
    p.placeSound = in.Next();
    p.particleEffect = in.Next();
    // Callers passing false, as the remote charge does, leave triggerRadius at its default.
    if (withTriggerRadius) {
        // A negative radius measures as its size: only 0 asks for the exact box test.
        p.triggerRadius = FiniteDefinitionFloat(in.Next(), path, "trigger radius", float(kMaxRadius));
    }
    return p;
}

void ExplosiveBlock::Write(SaveStream& stream) const
{
    // Version byte 1, which Read expects first.
    stream.WriteUInt8(1);
    stream.WriteBool(goneOff);
    stream.WriteBool(spare);
    stream.WriteFloat(skill);
    stream.WriteUInt32(reserved);
}

void ExplosiveBlock::Read(SaveStream& stream)
{
    stream.ExpectVersion(1, "Incorrection version number in ExplosiveItem block");
    const bool readGoneOff = stream.ReadBool();
    const bool readSpare = stream.ReadBool();
    const float readSkill = stream.ReadFloat("explosive skill multiplier");
    // A skill outside 0..100 refuses the whole block, and nothing has been assigned yet.
    if (readSkill < 0.0f || readSkill > 100.0f)
        throw q3DError("Incorrect values in ExplosiveItem block (skill multiplier %g)", double(readSkill));
    reserved = stream.ReadUInt32();
    goneOff = readGoneOff;
    spare = readSpare;
    skill = readSkill;
}

void MineBlock::Write(SaveStream& stream) const
{
    stream.WriteUInt8(1);
    stream.WriteFloat(armingDelay);
}

void MineBlock::Read(SaveStream& stream)
{
    stream.ExpectVersion(1, "Incorrection version number in AT- or APMineItem block");
    const float delay = stream.ReadFloat("mine arming delay");
    if (delay > 3600.0f)
        throw q3DError("Incorrect values in AT- or APMineItem block (arming delay %g)", double(delay));
    armingDelay = delay;
}

int MineFieldGrid::PerSide() const
{
    // An invalid or zero half size gives no points.
    if (!IsValidHalfSize(halfSize) || halfSize == 0.0f)
        return 0;
    // Counted as whole steps so that a rounding of the running coordinate cannot add a point.
    const float spacing = Spacing();
    // With half size 10 and spacing 4, 20 / 4 gives 5 points per side; 21 / 4 would round up to 6.
    return int(std::ceil(2.0f * halfSize / spacing));
}

bool MineFieldGrid::IsValidHalfSize(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= kMaxHalfSize;
}

void MineFieldBlock::Write(SaveStream& stream) const
{
    stream.WriteUInt8(1);
    stream.WriteFloat(grid.halfSize);
    stream.WriteBool(grid.visibleMines);
    const std::size_t count = std::size_t(grid.Count());
    // One byte per grid point. Points beyond the goneOff vector are written as 0, so Read finds
    // Count bytes after the header.
    for (std::size_t i = 0; i < count; ++i)
        stream.WriteUInt8(i < goneOff.size() ? goneOff[i] : 0);
}

void MineFieldBlock::Read(SaveStream& stream)
{
    stream.ExpectVersion(1, "Incorrection version number in MineFieldItem block");
    MineFieldGrid read;
    read.halfSize = stream.ReadFloat("mine field half size");
    if (!MineFieldGrid::IsValidHalfSize(read.halfSize))
        throw q3DError("Incorrect values in MineFieldItem block (half size %g)", double(read.halfSize));
    const std::uint8_t visible = stream.ReadUInt8();
    if (visible > 1)
        throw q3DError("Incorrect values in MineFieldItem block (visible mines %d)", int(visible));
    read.visibleMines = visible == 1;
    // The flag count follows from the half size just checked, so a refused half size stops the
    // read before any flag bytes.
    std::vector<std::uint8_t> flags(std::size_t(read.Count()), 0);
    if (!flags.empty())
        stream.ReadBytes(flags.data(), std::uint32_t(flags.size()));
    // Every flag must be 0 or 1; grid and flags are set only after all of them pass.
    for (std::uint8_t flag : flags)
        if (flag > 1)
            throw q3DError("Incorrect values in MineFieldItem block (gone-off flag %d)", int(flag));
    grid = read;
    goneOff = std::move(flags);
}

float MineFade(float limitSquared, float distanceSquared, float sight)
{
    // Full strength up to 70% of sight, then falling to 0 at the limit. With sight 100 and limit
    // 120 (squared 14400), near squared is 4900 and the divisor 9500; at distance 100 the fade is
    // 4400 / 9500, about 0.46.
    const float near = 0.7f * sight;
    const float divisor = limitSquared - near * near;
    // A limit within the near distance, or a NaN, means no fading.
    if (!(divisor > 0.0f))
        return 1.0f;
    return std::clamp((limitSquared - distanceSquared) / divisor, 0.0f, 1.0f);
}

int MineFieldDamage(float distance)
{
    // Falls linearly from 2500 at the centre to 0 at 40 units: at 20 units, (1 − 0.5) × 2500 =
    // 1250. At 40 or more, or NaN, the damage is 0, and a negative distance counts as 0.
    if (!(distance < 40.0f))
        return 0;
    return int((1.0f - 0.025f * std::max(distance, 0.0f)) * 2500.0f);
}

bool MineMayTrigger(const MineTriggerCase& c)
{
    // The placer never sets off his own mine, except in a network game with the indiscriminate
    // setting.
    if (c.isPlacer && !(c.networkGame && c.indiscriminate))
        return false;
    // In a network game the friendly-area rule also needs the server's area setting; friendly fire
    // counts by its own flag or, in a network game, by the server's fire setting.
    const bool area = c.friendlyArea && !(c.networkGame && !c.areaSetting);
    const bool fire = c.friendlyFire || (c.networkGame && c.fireSetting);
    if (!c.alive || !c.moving)
        return false;
    // A teammate sets it off only when one of those two allows it; anybody else alive and moving
    // always does.
    if (c.sameTeam && !area && !fire)
        return false;
    return true;
}

float MineTriggerRadius(float definitionRadius, bool multiplayer)
{
    // In multiplayer any nonzero radius becomes 4; 0 keeps the exact box test.
    return multiplayer && definitionRadius != 0.0f ? 4.0f : definitionRadius;
}

BombCountdown::Frame BombCountdown::Step(float elapsed)
{
    Frame frame;
    beepCountdown -= elapsed;
    // Above 10 s left, the beep countdown is held at 1, so short beeps start at 10 s.
    if (timeLeft > 10.0f)
        beepCountdown = 1.0f;
    if (beepCountdown < 0.0f && !exploded && timeLeft > 1.0f) {
        // Beeps come faster as time runs out: at 5 s the next is 0.8 s away, at 2 s 0.5 s, never
        // closer than 0.2 s, and none in the last second.
        beepCountdown = std::max(0.2f, 1.0f - 1.0f / timeLeft);
        frame.shortBeep = true;
    }
    // One long beep under 0.75 s, checked before this frame's time is taken off.
    if (timeLeft < 0.75f && !longBeepPlayed && !exploded) {
        longBeepPlayed = true;
        frame.longBeep = true;
    }
    timeLeft -= elapsed;
    // The explosion is reported in one frame only; later frames keep counting timeLeft down.
    if (timeLeft < 0.0f && !exploded) {
        exploded = true;
        frame.explode = true;
    }
    return frame;
}

void TimedBombBlock::Write(SaveStream& stream) const
{
    // No version byte here, unlike the other blocks; Read takes the same three fields in this
    // order.
    stream.WriteFloat(timeLeft);
    stream.WriteFloat(beepCountdown);
    stream.WriteUInt16(placer);
}

void TimedBombBlock::Read(SaveStream& stream)
{
    const float time = stream.ReadFloat("timed bomb time left");
    const float beep = stream.ReadFloat("timed bomb beep countdown");
    if (time > 3600.0f || beep > 3600.0f)
        throw q3DError("Incorrect values in TimedBomb block (time left %g)", double(time));
    placer = stream.ReadUInt16();
    timeLeft = time;
    beepCountdown = beep;
}

int NextBombTimer(int timer)
{
    timer += 10;
    // Steps of 10 up to 60: 50 gives 60, 60 gives 0, and 0 gives 10.
    return timer > 60 ? 0 : timer;
}
