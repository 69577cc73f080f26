#pragma once

#include <cstdint>

#include "characters/ai/AI.h"
#include "characters/ai/Stimulus.h"

struct WaypointGraphNode;

// The AI states of a soldier; changed only through Soldier::SetState.
enum SoldierState {
    StateAttack, StateBurstAttack, StateChargeAttack, StateCower, StateFadeAttack, StateFollow, StateIdle,
    StateLookAround, StateMoveToDestination, StateMoveToTarget, StatePatrol, StateResumePatrol,
    StateStationaryAttack, StateUse, StateVehicleAttack, StateVehiclePatrol, StateZeroIn, SoldierStateCount
};

// The soldier's current target. Ratings above 100 count as hostile, above 5000 as seen, above
// 10000 as in clear sight.
struct TargetInfo {
    static constexpr float kNoRating = -3.4e38f;

    GameObject* target = nullptr;
    std::int16_t id = -1;
    Vector3 lastSeen;          // where the target stood when the path to it was last planned
    float distanceSquared = 0.0f;
    float sightStimulus = 0.0f;
    float rating = kNoRating;
    std::uint8_t replan = 1;   // the path to the target must be planned again
    std::uint8_t hostile = 0;

    // Drops the target (its targeted-by count goes down) and resets the record.
    void Clear();
};

// An order to move to a point; 32 bytes in the saved block.
struct SoldierDestination {
    Vector3 destination;
    Vector3 lastGoal;       // the goal the route was last planned to
    std::int32_t value = 0; // kept, not read
    std::uint8_t replan = 1;
    std::uint8_t run = 0;
    std::uint8_t spare[2] = {0, 0};
};

// The computer-driven fighting man: a state machine of seventeen states that the subclass's update
// chooses and UpdateAI carries out each frame, the current target, the movement and firing the
// states share, the stimuli it offers the others' senses, and its saved block. The enemy, neutral,
// animal and player classes build on it.
//
// The saved block (after the AI block): version 1; goal position (12); the destination record
// (32); state, previous state, phase (int each); time left, timer A, follow delay (floats); may
// alert comrades, aiming (1 each).
class Soldier : public AI {
public:
    static constexpr float kNoLimit = -3.4e38f;
    enum Phase { Entering = 0, Running = 1, Finished = 2 };

    Soldier();
    ~Soldier() override;

    void Load(SaveStream* stream) override;
    void Save(SaveStream* stream) override;
    // The soldier's per-frame decision step is its stimuli.
    void Think() override { UpdateStimuli(); }
    float GetTargetRating(GameObject* observer, const Stimulus* stimulus, float distanceSquared) override;
    void SetPosition(float x, float y, float z) override;

    // --- the state machine ---
    void SetState(int newState, float timeLeft);
    // One step of the current state, then steering and the debug text.
    virtual void UpdateAI(float elapsed);
    bool IsFinished(int s) const { return state == s && phase == Finished; }
    static const char* StateName(int s);

    // --- targeting, stimuli and skills ---
    void UpdateStimuli();
    void ConsiderTarget(GameObject* candidate, const Stimulus& stimulus, float distanceSquared);
    virtual void SetTarget(GameObject* newTarget, float rating, bool hostile);
    void AlertNearby(int characterKind, float radius, GameObject* alertTarget);
    bool HearsGunfire();
    void ChooseAttackPosture();
    void UpdateFormationLeader();
    float GetSkill(int index) override { (void)index; return 0.5f; }
    virtual float GetAccuracyAdjustment() { return 1.0f; }
    // The other members of a player's squad that have arrived at their move order; the squad's
    // orders belong to the player classes.
    virtual int CountArrivedSquadmates() { return 0; }
    // Draws the shared formation-slot markers where UpdateFormationLeader placed them.
    static void DrawFormationMarkers(Device* device);

    // --- movement and weapons ---
    void SetForwardSpeed(int speedKind);
    void MoveInDirection(const Vector3& direction);
    void AlignToPath();
    void StandAndHoldFirstItem();
    float GetWeaponRangeSquared();
    float GetAimDelay();
    void SetGoalPosition(const Vector3& goal) { goalPosition = goal; }
    void GetGoalPosition(Vector3* out) const { *out = goalPosition; }
    // The walking and running speed of a posture (movespeeds lines; fixed values before they load).
    float GetWalkSpeed(int postureIndex) const;
    float GetRunSpeed(int postureIndex) const;

    std::uint8_t underAttack = 0;
    std::uint8_t shotAt = 0;
    Vector3 goalPosition;
    const WaypointGraphNode* goalNode = nullptr;
    TargetInfo target;
    SoldierDestination destination;
    int state = StateIdle;
    int previousState = StateIdle;
    int phase = Entering;
    float timeLeft = kNoLimit;
    float timerA = 0.0f;
    float timerB = 0.0f;
    float followDelay = 0.0f;
    float followSlack = 0.0f;
    std::int16_t spareID = -1;
    std::uint8_t mayAlertComrades = 1;
    std::uint8_t followOwnLeader = 0;
    std::uint8_t aiming = 0;
    std::uint8_t reanchor = 1;
    // A follower held up again and again on the same way (a wall its waypoints do not know of)
    // steps aside before it plans again: where it was first held up and its way then, where it
    // steps to, for how long still, and how often it was held up since it last arrived.
    Vector3 heldUpAt, heldUpWay, stepAsideTo;
    float stepAsideTime = 0.0f;
    int heldUpCount = 0;
    // The debug text of this frame (shown through DebugPrint).
    char debugText[kDebugTextSize] = {};

protected:
    // The behaviours of the states (SoldierStates.cpp).
    void UpdateAttack(float elapsed);
    void UpdateBurstAttack(float elapsed);
    virtual void UpdateChargeAttack(float elapsed);
    void UpdateCower(float elapsed);
    void UpdateFadeAttack(float elapsed);
    void UpdateFollow(float elapsed);
    void UpdateFollowSquad(float elapsed);
    void UpdateIdle(float elapsed);
    void UpdateLookAround(float elapsed);
    void UpdateMoveToDestination(float elapsed);
    void UpdateMoveToTarget(float elapsed);
    void UpdatePatrol(float elapsed);
    void UpdateResumePatrol(float elapsed);
    void UpdateStationaryAttack(float elapsed);
    void UpdateUse(float elapsed);
    void UpdateVehicleAttack(float elapsed);
    void UpdateVehiclePatrol(float elapsed);
    void UpdateZeroIn(float elapsed);

    // Shared pieces of the behaviours.
    float Draw(); // a random value in [0, 1), the generator synchronised first in a network game
    std::uint32_t DrawInteger();
    void EnterFiring();
    void Fire(float elapsed);
    void AimAtTarget();
    void SeekTarget();
    void Chase(float elapsed);
    // Plans the route to the target again when asked to, or once the target has moved more than
    // 40 units from where the last route was planned to.
    void ReplanChase(const GameObject& chased);
    void CountDown(float elapsed);
    // Plans the route of a move when asked to or when its goal moved more than 25 units from the
    // planned one, and runs the state; false, finished, for a route of one waypoint.
    bool StartRoute(const Vector3& goal, Vector3& planned, std::uint8_t& replan);
    // Walks or runs ahead at the posture's speed; stands still.
    void Go(bool run);
    void Stop();
    void Finish() { phase = Finished; }
    bool HoldsWeapon() const;
    bool HoldsVehicle() const;
    bool TargetInRange();
    // Whether the hands' channel plays the reload: a burst ends with it.
    bool ReloadPlays() const;
    void DropTarget() { target.Clear(); }
    void FollowGoal(float elapsed, bool squad);
    // Sets where a held-up follower steps aside to, square to its way towards the goal.
    void StepAside(const Vector3& goal);
    // The target's object went away (its identifier now names nothing or another object).
    void ForgetVanishedTarget();
    // Puts the shared markers on the screen positions of the formation's slots.
    void PlaceFormationMarkers();

    // The body steps of the map's computer-driven soldiers (SoldierBody.cpp). The level of detail
    // by the squared camera distance (0 below 1600, 1 below 6400, else 2; always 0 with levels
    // unused), lowered to one the model has.
    void ChooseLevelOfDetail(float cameraDistanceSquared, bool levelsUsed);
    // On the ground below (probed from 4 units above), or else at the height along the path's
    // current segment plus 3; nothing for a body that collides and falls.
    void SettleHeight(bool onGround);
    // Far from the camera: the trigger released, the move and turn applied without animation,
    // collision or falling, the transform updated, the world cell kept and the move input cleared.
    // A villager also keeps brushing the map objects it walks past (their sounds), which a soldier
    // leaves to the full update.
    void CheapStep(float elapsed, bool touchesMapObjects = false);
    // The dead body's timer: the dying animation's length once it plays, run down to -0.0001.
    // True while the body still needs the full update (dying, or just loaded).
    bool RunDeathTimer(float elapsed, float& deathTimer);
    // A body at rest: its transform kept up and its fire burning down.
    void LieStill(float elapsed);
    void AppendDebug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The routine the map's computer-driven soldiers (enemy, neutral, dog) share
    // (SoldierRoutine.cpp). The notice level: the gathered stimulus above which a soldier alerts.
    static constexpr float kNoticeLevel = 30.0f;
    // With nothing to fight: keep to the vehicle, keep cowering, follow the formation, resume the
    // route, or else idle or patrol; `idleRoles` are the roles that keep this soldier off patrol.
    void ChooseRestingState(bool riding, int idleRoles);
    // The choice of state of the map's fighters (enemy, guard dog): a stunned one stands idle; one
    // alerted with a target and a held item fights it, held to its post (Stationary) or on the
    // move; any other rests (`idleRoles` as above). With the nearest squad member beyond the view
    // distance (`squadInView` clear) the target's distance is measured here. True when it fights.
    bool DecideFight(bool squadInView, int idleRoles);
    // What each kind of fighter does its own way: give up the target, take a pending zero-in
    // (true once), choose how to attack a target in clear sight, whether a target is out of its
    // reach (it looks where it went instead of going there), and say the search is over.
    virtual void GiveUpTarget() { target.Clear(); }
    virtual bool TakeZeroInRequest() { return false; }
    virtual void ChooseAttackState() { SetState(StateAttack, kNoLimit); }
    virtual bool TargetOutOfReach() { return false; }
    virtual void SayEndSearch() {}
    // Calls the enemies within 100 units once its held item is in use, and is the mission's last
    // fighter.
    void CallComradesToFight();
    // A dead soldier's step: target and trigger dropped, the full update while it dies, rest after.
    void UpdateDeadBody(float elapsed, float& deathTimer);
    // When a behaviour asked for a fresh start (the behaviour flag): the flag is cleared, the
    // target's last sighting and the destination forgotten and both routes planned anew; true
    // when it did.
    bool TakeBehaviourRestart();
    // A held vehicle that was destroyed is dropped at `where` and the default item taken.
    void LeaveWreckedVehicle(const Vector3& where);
    // Unlimited lives without a network game, else the enemy lives of the server settings.
    void ResetComputerLives();
    // The damage left after the difficulty, the damage-realism option (halving the whole damage
    // before the toughness or, for `halveLast`, the toughened damage) and the toughness (skill 7).
    int ScaleComputerDamage(int amount, bool halveLast);
    // Whether any of the sensor's weights is set (a soldier without senses never reacts).
    bool HasSenses() const;
    // The object an attacker's or weapon's identifier names; null for -1 or none.
    static GameObject* ObjectOf(int id);
    // In a campaign, a squad soldier's kill raises the squad's morale, its own slot's the most.
    void CreditCampaignKill(GameObject* killer);
    // Whether a member of the current squad has this soldier as its target.
    bool TargetedByCurrentSquad() const;
    // Hides every level of detail of the body (not drawn this frame).
    void HideBody();
    // The route's markers, when the route debug display is on.
    void DrawRouteDebug(Device* device);
    // The sensor at the eye, one unit up, and three units back while busy (not in a tank).
    void AimSensor(bool tank);
    // A character this soldier may sense at all: alive, not of the computer's kinds, not waiting
    // to join.
    bool MaySense(Character* candidate) const;
    // A character this soldier senses as a foe: hostile, not of its team, not a tank it cannot
    // hurt that it targets, not a rider beyond its weapon's reach (`rangeSquared`).
    bool SensesAsFoe(Character* candidate, float rangeSquared) const;
    // Senses one object; it is weighed as a target when the stimulus gathered with the clearest
    // sight so far passes the notice level, when it is the target already or when `always`.
    // `strongestSight` keeps the clearest sight of the look.
    void SenseObject(GameObject* object, float alarmDistance, bool always, float& strongestSight);

private:
    void DecideStationaryFight();
    void DecideMobileFight();
};

// The node of a non-empty list whose point is nearest (the first of equal ones); null for a null
// or empty list.
PtrListNode* FindNearestPathNode(const PtrList* list, const Vector3& point);
