/*
 * The self-driving character's path walking, route planning, facing, sensor set-up, formation
 * membership, debug text and saved block. PathStore owns the AI's two lists, and PathFollower
 * walks whichever one is `current` as a closed loop through `currentNode` and `nextNode`.
 * FollowPatrol and FollowRoute run each frame but act only while their own list is the current
 * one: they advance on passing the next waypoint and steer along the segment. The patrol list
 * holds Waypoint copies the AI owns, while the route list is refilled by the waypoint graph on
 * each plan. Save writes the patrol path from tail to head, and Load re-adds each waypoint at the
 * head, which restores the order.
 */
#include "characters/ai/AI.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/framework/Application.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/EngineLog.h"
#include "characters/ai/Formation.h"
#include "characters/level/NetworkSession.h"
#include "characters/ai/WaypointGraph.h"
#include "engine/core/MathConstants.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"

namespace {

// More patrol waypoints than any map places; a larger count in a saved block is damage.
constexpr std::int32_t kMaxSavedWaypoints = 65536;
// A saved waypoint: two waits, a position and the chit-chat byte.
constexpr std::uint32_t kSavedWaypointBytes = 4 + 4 + 12 + 1;

// Linear walk from the head; -1 when the node is not in the list. Save turns the follower's node
// pointers into these indices.
int IndexFromHead(const PtrList* list, const PtrListNode* node)
{
    int index = 0;
    for (const PtrListNode* at = list->GetHead(); at; at = at->next, ++index) {
        if (at == node)
            return index;
    }
    return -1;
}

// Inverse of IndexFromHead: a negative index, or one past the tail, gives null (index 5 of a
// 3-node list walks off the tail).
PtrListNode* NodeAt(const PtrList* list, int index)
{
    if (index < 0)
        return nullptr;
    PtrListNode* at = list->GetHead();
    for (int i = 0; at && i < index; ++i)
        at = at->next;
    return at;
}

// Deletes only the items: the nodes stay, pointing at freed waypoints, until the list itself is
// freed or emptied.
void FreeWaypoints(PtrList* list)
{
    for (void* item : *list)
        delete static_cast<Waypoint*>(item);
}

} // namespace

// --- path store and follower ---

PathStore::~PathStore()
{
    // Lists and their nodes go; items do not, so patrol waypoints must be freed before this runs.
    for (PtrList* list : paths)
        delete list;
    paths.RemoveAll();
}

PtrList* PathStore::NewPath()
{
    auto* list = new PtrList;
    paths.AddTail(list);
    return list;
}

void PathStore::FreePath(PtrList* list)
{
    // A list this store does not hold is left alone.
    if (!list || !paths.Remove(list))
        return;
    delete list;
}

void PathFollower::Start(PtrList* list)
{
    current = list;
    currentNode = nextNode = nullptr;
    segmentLength = 0.0f;
    endFlag = 0;
    // With fewer than two waypoints both nodes stay null, which makes HasPassedNext, HasReachedEnd
    // and UpdateSegmentLength do nothing.
    if (list && list->GetCount() >= 2) {
        currentNode = list->GetHead();
        nextNode = currentNode->next;
    }
}

bool PathFollower::HasPassedNext(const Vector3& point) const
{
    if (!currentNode || !nextNode)
        return false;
    // Both nodes equal only for the one-node route PlanRouteBetween sets up; it counts as passed
    // at once.
    if (currentNode == nextNode)
        return true;
    const Vector3& next = PathPosition(nextNode);
    // Negative when the point is past the plane through the next waypoint, across the segment.
    // With current (0,0,0) and next (10,0,0), point (11,0,0) gives dot -10 (passed), and point
    // (9,0,0) gives 10.
    return (point - next).Dot(PathPosition(currentNode) - next) < 0.0f;
}

bool PathFollower::HasReachedEnd(const Vector3& point)
{
    if (!currentNode || !nextNode)
        return false;
    bool reached = currentNode == nextNode;
    // Only the segment ending at the tail can end the path; earlier segments just advance.
    if (!reached && !nextNode->next)
        reached = HasPassedNext(point);
    if (reached)
        endFlag = 1;
    return reached;
}

PtrListNode* PathFollower::Advance()
{
    if (!currentNode)
        return nullptr;
    if (!nextNode)
        return currentNode;
    // Wrapping to the head closes the loop: with A,B,C, current C and next A become A and B.
    currentNode = currentNode->next ? currentNode->next : current->GetHead();
    nextNode = nextNode->next ? nextNode->next : current->GetHead();
    return nextNode;
}

void PathFollower::UpdateSegmentLength()
{
    // Without both nodes the previous length stays.
    if (currentNode && nextNode)
        segmentLength = PathPosition(currentNode).Distance(PathPosition(nextNode));
}

// --- construction ---

AI::AI()
{
    steering.weight5 = 1.0f;
    steering.pathWeight = 1.0f;
    steering.pathRadius = 0.0f;
    steering.seekWeight = 1.0f;
    // The follower starts on the new, empty patrol path, so both nodes are null; the route list is
    // made but not followed until a plan fills it.
    patrolPath = pathFollower.NewPath();
    pathFollower.Start(patrolPath);
    routePath = pathFollower.NewPath();
}

AI::~AI()
{
    RunningLevel::AI().StopChitChat(chitChatHandle);
    // A formation must not keep a link to a character that is gone.
    if (formationLink)
        Formation::RemoveMember(formationLink->formation, &formationLink);
    // The lists themselves are freed afterwards, with pathFollower's store.
    FreeWaypoints(patrolPath);
}

std::uint8_t AI::QuantisePitch(float value)
{
    // -π/2 gives 0, 0 gives 128, and anything beyond π/2 is held at 255. NaN or infinity gives 0,
    // since converting a NaN to an integer is undefined.
    const float scaled = (value + kPi / 2.0f) * 81.48733f;
    return std::uint8_t(std::isfinite(scaled) ? std::clamp(scaled, 0.0f, 255.0f) : 0.0f);
}

std::uint8_t AI::QuantiseYaw(float yaw)
{
    // -π gives 0, 0 gives 128, and π would pass 255 and is held there.
    const float scaled = (yaw + kPi) * 40.743664f;
    return std::uint8_t(std::isfinite(scaled) ? std::clamp(scaled, 0.0f, 255.0f) : 0.0f);
}

// --- paths ---

void AI::ClearPatrolPath()
{
    // Read before the list is freed, since afterwards `current` would point at a freed list.
    const bool following = IsFollowingPatrol();
    FreeWaypoints(patrolPath);
    // Items first, because the nodes are needed to reach them.
    pathFollower.FreePath(patrolPath);
    patrolPath = pathFollower.NewPath();
    // A follower on the route stays on it.
    if (following || !pathFollower.current)
        pathFollower.Start(patrolPath);
}

void AI::AddPatrolWaypoint(const Waypoint& waypoint)
{
    patrolPath->AddTail(new Waypoint(waypoint));
}

void AI::PlaceAtPathStart()
{
    const PtrListNode* head = patrolPath->GetHead();
    if (head) {
        const Vector3& start = PathPosition(head);
        // An empty path leaves the position, but the follower still restarts.
        SetPosition(start.x, start.y, start.z);
    }
    pathFollower.Start(patrolPath);
    waitTimer = 0.0f;
}

void AI::BroadcastMoveIfMoved()
{
    // Only the host sends, and only after a move of more than a unit: a 0.8-unit move gives 0.64
    // and sends nothing.
    if (!IsNetworkServerActive() || position.DistanceSquared(lastSentPosition) <= 1.0f)
        return;
    // To the clients near the character, as its row relays it.
    RunningLevel::Network().Send(protocol::AIPositionRecord{.soldier = std::uint16_t(GetID()),
                                                            .pitch = QuantisePitch(GetPitch()),
                                                            .yaw = QuantiseYaw(GetYaw()),
                                                            .position = position,
                                                            .wait = waitTimer},
                                 protocol::Direction::ClientsNear(position));
    // The baseline moves only when a message goes out, so small moves add up until they pass a
    // unit.
    lastSentPosition = position;
    lastSendTime = GetNetworkTime();
}

void AI::FollowRoute(float elapsed)
{
    PathFollower& follower = pathFollower;
    if (follower.current != routePath || !follower.nextNode)
        return;
    // The position is sent before advancing, while the character stands at the turn point.
    if (follower.HasPassedNext(position)) {
        BroadcastMoveIfMoved();
        follower.Advance();
        follower.UpdateSegmentLength();
        segmentProgress = 0.0f;
    }
    steering.FollowSegment(kLookAhead, PathPosition(follower.currentNode), PathPosition(follower.nextNode));
    // Progress grows by speed times time: 2 units a second over 0.5 s adds 1.
    segmentProgress += elapsed * moveSpeed;
}

void AI::FollowPatrol(float elapsed)
{
    PathFollower& follower = pathFollower;
    if (follower.current != patrolPath)
        return;
    // The moving phase; a wait, or a path with no next node, falls to the waiting phase below.
    if (follower.nextNode && waitTimer <= 0.0f) {
        // Walking on ends any chat begun while waiting.
        RunningLevel::AI().StopChitChat(chitChatHandle);
        chitChatHandle = -1;
        if (follower.HasPassedNext(position)) {
            follower.Advance();
            const auto* reached = static_cast<const Waypoint*>(follower.currentNode->item);
            // A wait is drawn only by the host or in a single-player game; a client draws none
            // here.
            if ((reached->waitMin > 0.0f || reached->waitMax > 0.0f) &&
                (IsNetworkServerActive() || !IsNetworkGame())) {
                waitTimer = reached->waitMin;
                if (IsNetworkGame())
                    RunningLevel::Network().SyncRandomSeed();
                if (reached->waitMax != reached->waitMin)
                    waitTimer = reached->waitMin + frandomMT() * (reached->waitMax - reached->waitMin);
            }
            // At a chat waypoint the first chat attempt comes after 10 seconds of waiting.
            chitChatTimer = reached->chitChat ? 10.0f : 0.0f;
            // Sent after the wait is set, so the message carries it.
            BroadcastMoveIfMoved();
            follower.UpdateSegmentLength();
            segmentProgress = 0.0f;
        }
        steering.FollowSegment(kLookAhead, PathPosition(follower.currentNode), PathPosition(follower.nextNode));
        segmentProgress += elapsed * moveSpeed;
        return;
    }
    // Held at 0 so a long frame cannot leave a negative wait.
    waitTimer = std::max(waitTimer - elapsed, 0.0f);
    const auto* here = follower.currentNode ? static_cast<const Waypoint*>(follower.currentNode->item) : nullptr;
    if (here && here->chitChat && chitChatHandle == -1) {
        chitChatTimer -= elapsed;
        if (chitChatTimer < 0.0f) {
            chitChatTimer = 10.0f;
            // Values 51 to 99 pass: 49 chances in 100 every 10 seconds, and only while no chat
            // plays.
            if (LocalRandom() % 100 > 50)
                chitChatHandle = RunningLevel::AI().PlayChitChat(position);
        }
    }
}

bool AI::PlanRouteBetween(const WaypointGraphNode* start, const WaypointGraphNode* goal)
{
    WaypointGraph* graph = RunningLevel::AI().Waypoints();
    // Only nodes are removed; the route's items are not freed here.
    routePath->RemoveAll();
    if (graph)
        graph->FindRoute(start, goal, *routePath);
    const int count = routePath->GetCount();
    // The return is inverted: false means a route is being followed.
    if (count >= 2) {
        pathFollower.Start(routePath);
        return false;
    }
    if (count == 1) {
        pathFollower.Start(routePath);
        // Both nodes on the single node, so HasPassedNext is true at once.
        pathFollower.currentNode = pathFollower.nextNode = routePath->GetHead();
        return false;
    }
    // No route: the follower is restarted on the empty route so FollowRoute stops; a follower on
    // the patrol path is left on it.
    if (pathFollower.current == routePath)
        pathFollower.Start(routePath);
    return true;
}

bool AI::PlanRouteTo(const Vector3& goal, const WaypointGraphNode* start)
{
    const WaypointGraph* graph = RunningLevel::AI().Waypoints();
    // Without a graph both ends stay null, nothing is searched and PlanRouteBetween reports no
    // route.
    if (!start && graph)
        start = graph->FindNearestNode(position.x, position.y + 1.0f, position.z);
    const WaypointGraphNode* goalNode = graph ? graph->FindNearestNode(goal.x, goal.y, goal.z) : nullptr;
    return PlanRouteBetween(start, goalNode);
}

bool AI::PlanRouteToNode(const WaypointGraphNode* goal, const WaypointGraphNode* start)
{
    const WaypointGraph* graph = RunningLevel::AI().Waypoints();
    if (!start && graph)
        start = graph->FindNearestNode(position.x, position.y + 1.0f, position.z);
    return PlanRouteBetween(start, goal);
}

// --- looking and perception ---

void AI::FacePoint(const Vector3& point)
{
    steering.Seek(point, kIdentityMatrix3, 0.0f);
    Vector3 head;
    GetHeadPosition(&head);
    const Vector3 d = point - head;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float length = std::sqrt(flat * flat + d.y * d.y);
    // Facing the very point the head is at gives no direction: the pitch stays.
    if (!(length > 0.0f))
        return;
    // Pitch is the angle between the flat and full direction: d = (3,4,0) gives acos(3/5) ≈ 0.927,
    // negated to -0.927 because the point is above. The clamp keeps rounding inside acos's domain.
    float angle = std::acos(std::clamp(flat / length, -1.0f, 1.0f));
    if (d.y > 0.0f)
        angle = -angle;
    SetPitch(angle);
}

void AI::LoadSensor(const char* path)
{
    // Every enemy of a kind senses alike: the level reads each sensor file once.
    if (AISensorFiles* files = RunningLevel::AI().SensorFiles()) {
        // When the cache returns nothing the sensor keeps its current parameters.
        if (const AISensor* kept = files->Load(path))
            sensor.CopyParameters(*kept);
    } else {
        sensor.Load(path);
    }
    const float farDistance = RunningLevel::AI().CameraFar();
    // Every range is capped at the camera's far distance: a sight range of 500 with a far distance
    // of 300 becomes 300.
    sensor.hearingRange = std::min(sensor.hearingRange, farDistance);
    sensor.sightRange = std::min(sensor.sightRange, farDistance);
    sensor.thirdRange = std::min(sensor.thirdRange, farDistance);
}

// --- formations ---

void AI::SetFormation(const char* name)
{
    // The old link is left first, so the link Create fills never overwrites a live membership.
    if (formationLink)
        LeaveFormation();
    if (Formation::Create(name, &formationLink, this))
        UpdateFormationAnchor();
}

void AI::JoinFormationOf(AI* other)
{
    // Joins only when the other has a formation and this AI has none.
    if (other && other->formationLink && !formationLink)
        Formation::AddMember(other->formationLink->formation, &formationLink, this);
}

void AI::LeaveFormation()
{
    if (formationLink)
        Formation::RemoveMember(formationLink->formation, &formationLink);
}

Character* AI::GetFormationLeader() const
{
    if (!formationLink || !formationLink->formation || !formationLink->formation->leaderLink)
        return nullptr;
    return formationLink->formation->leaderLink->character;
}

bool AI::LeadsFormation() const
{
    return formationLink && formationLink->formation && formationLink->formation->leaderLink == formationLink;
}

int AI::GetFormationSize() const
{
    if (!formationLink || !formationLink->formation)
        return 1;
    const Formation* formation = formationLink->formation;
    // The members list does not hold the leader: a leader with three members gives 4.
    return formation->members.GetCount() + (formation->leaderLink ? 1 : 0);
}

void AI::UpdateFormationAnchor()
{
    if (!formationLink || !formationLink->formation)
        return;
    Formation* formation = formationLink->formation;
    // The anchor restarts at this AI's place and rotation, with the movement and the held
    // positions cleared.
    formation->movedSquared = 0.0f;
    formation->anchor = position;
    formation->orientation = rotation;
    formation->previousOrientation = rotation;
    formation->holdPositions = 0;
}

void AI::ChangeFormation(const char* name)
{
    if (!formationLink || !formationLink->formation)
        return;
    Formation* formation = formationLink->formation;
    if (!Formation::SetDefinition(formation, name))
        return;
    // Members are told to reform; the leader is not in the list and is not marked.
    for (FormationMember* member : formation->members) {
        if (auto* ai = dynamic_cast<AI*>(member->character))
            ai->reformFlag = 1;
    }
}

void AI::TakeFormationLead(AI* other)
{
    if (!other || !other->formationLink || !other->formationLink->formation)
        return;
    Formation::ChangeLeader(other->formationLink->formation, &other->formationLink, &formationLink, this);
    UpdateFormationAnchor();
}

void AI::HandOverFormation()
{
    if (!formationLink)
        return;
    Formation* formation = formationLink->formation;
    // A member that does not lead simply leaves.
    if (!LeadsFormation()) {
        LeaveFormation();
        return;
    }
    // The heir is the member at the head of the members list; with no member, or a non-AI one,
    // nothing changes.
    const FormationMember* newest = PtrListOf<FormationMember>::ItemOf(formation->members.GetHead());
    auto* heir = newest ? dynamic_cast<AI*>(newest->character) : nullptr;
    if (!heir)
        return;
    // The heir's own patrol waypoints are freed before this AI's are copied.
    heir->ClearPatrolPath();
    for (void* item : *patrolPath)
        heir->patrolPath->AddHead(new Waypoint(*static_cast<Waypoint*>(item)));
    // The heir walks its own copy: nodes of this AI's lists go when this AI goes.
    heir->pathFollower.Start(heir->patrolPath);
    // The heir stops being a member before it becomes the leader, so it is not counted twice.
    if (heir->formationLink)
        Formation::RemoveMember(formation, &heir->formationLink);
    heir->TakeFormationLead(this);
}

void AI::SaveFormationState(SaveStream* stream)
{
    Formation* formation = formationLink ? formationLink->formation : nullptr;
    // With no formation a default one is written, so the block keeps the same size.
    Formation empty;
    const Formation& state = formation ? *formation : empty;
    stream->WriteFloat(state.movedSquared);
    stream->WriteVector3(state.anchor);
    stream->WriteMatrix3(state.orientation);
    stream->WriteMatrix3(state.previousOrientation);
    stream->WriteUInt8(state.holdPositions);
}

void AI::LoadFormationState(SaveStream* stream)
{
    const float moved = stream->ReadFloat("formation's movement");
    const Vector3 anchor = stream->ReadVector3("formation's anchor");
    const Matrix3 orientation = stream->ReadMatrix3("formation's orientation");
    const Matrix3 previous = stream->ReadMatrix3("formation's previous orientation");
    // Every field is read even without a formation, so the stream stays in step.
    const std::uint8_t hold = stream->ReadUInt8();
    if (!formationLink || !formationLink->formation)
        return;
    Formation* formation = formationLink->formation;
    formation->movedSquared = moved;
    formation->anchor = anchor;
    formation->orientation = orientation;
    formation->previousOrientation = previous;
    formation->holdPositions = hold;
}

// --- debug ---

void AI::DebugPrint(bool onScreen, bool toLog, int displayMs, const char* format, ...)
{
    // A format longer than kMaxDebugFormat is dropped before it is formatted.
    if (!debugOutput || !format || std::strlen(format) > std::size_t(kMaxDebugFormat))
        return;
    char text[kDebugTextSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A negative result is an error; a longer result is cut to kDebugTextSize - 1 characters.
    if (written <= 0 || text[0] == '\0')
        return;
    if (onScreen) {
        if (Application* application = Application::Instance())
            application->ShowMessageText(displayMs, text);
    }
    if (toLog && !RunningLevel::AI().IsLogSuppressed())
        LogToEngine("%s", text);
}

// --- saved block ---

void AI::Save(SaveStream* stream)
{
    Character::Save(stream);
    stream->WriteUInt8(1);
    stream->WriteInt32(patrolPath->GetCount());
    // Tail first: A,B,C is written C,B,A, and Load's AddHead turns that back into A,B,C.
    for (const PtrListNode* node = patrolPath->GetTail(); node; node = node->prev) {
        const auto* waypoint = static_cast<const Waypoint*>(node->item);
        stream->WriteFloat(waypoint->waitMax);
        stream->WriteFloat(waypoint->waitMin);
        stream->WriteVector3(waypoint->position);
        stream->WriteUInt8(waypoint->chitChat);
    }
    const bool patrolling = IsFollowingPatrol();
    // -1 also when the route is followed, so a loaded AI's nodes come back null.
    stream->WriteInt32(patrolling && pathFollower.currentNode ? IndexFromHead(patrolPath, pathFollower.currentNode)
                                                              : -1);
    stream->WriteInt32(patrolling && pathFollower.nextNode ? IndexFromHead(patrolPath, pathFollower.nextNode) : -1);
    std::uint8_t image[SteeringController::kImageSize];
    steering.WriteImage(image);
    stream->WriteBytes(image, sizeof image);
    const Formation* formation = formationLink ? formationLink->formation : nullptr;
    stream->WriteText(formation ? formation->definitionName : "", Formation::kNameSize);
    stream->WriteFloat(segmentProgress);
    stream->WriteFloat(waitTimer);
    stream->WriteUInt8(pathFollower.endFlag);
    stream->WriteUInt16(alarmTarget ? std::uint16_t(alarmTarget->GetID()) : 0xFFFF);
    stream->WriteBool(debugOutput);
}

void AI::Load(SaveStream* stream)
{
    Character::Load(stream);
    stream->ExpectVersion(1, "Incorrect version number in AI block");
    // Everything is read before anything changes, so a block that ends early or holds damage
    // leaves the AI as it was.
    const std::int32_t count = stream->ReadCount(kMaxSavedWaypoints, "patrol waypoints", kSavedWaypointBytes);
    // Only the local vector is filled here; the AI itself is not touched yet.
    std::vector<Waypoint> waypoints(static_cast<std::size_t>(count));
    for (Waypoint& waypoint : waypoints) {
        waypoint.waitMax = stream->ReadFloat("patrol waypoint's longest wait");
        waypoint.waitMin = stream->ReadFloat("patrol waypoint's shortest wait");
        waypoint.position = stream->ReadVector3("patrol waypoint's position");
        waypoint.chitChat = stream->ReadUInt8();
    }
    const std::int32_t currentIndex = stream->ReadInt32();
    const std::int32_t nextIndex = stream->ReadInt32();
    std::uint8_t image[SteeringController::kImageSize];
    stream->ReadBytes(image, sizeof image);
    char name[Formation::kNameSize];
    stream->ReadText(name, sizeof name);
    const float progress = stream->ReadFloat("patrol progress");
    const float wait = stream->ReadFloat("patrol wait");
    const std::uint8_t end = stream->ReadUInt8();
    const std::int16_t alarmID = stream->ReadInt16();
    const bool debug = stream->ReadBool();
    SteeringController restored;
    // The image is checked on a scratch controller, so throwing here still leaves the AI
    // unchanged.
    if (!restored.ReadImage(image))
        throw q3DError("The steering state of the AI block is not a number or beyond its bound");

    ClearPatrolPath();
    // Loading always leaves the follower on the patrol path; a route being followed is dropped.
    pathFollower.Start(patrolPath);
    for (const Waypoint& waypoint : waypoints)
        patrolPath->AddHead(new Waypoint(waypoint));
    // Indices of -1 or past the tail give null nodes.
    pathFollower.currentNode = NodeAt(patrolPath, currentIndex);
    pathFollower.nextNode = NodeAt(patrolPath, nextIndex);
    // Both nodes or neither: a segment needs its two ends.
    if (!pathFollower.currentNode || !pathFollower.nextNode)
        pathFollower.currentNode = pathFollower.nextNode = nullptr;
    pathFollower.UpdateSegmentLength();
    steering.ReadImage(image);
    // Only a leader changes the definition, and ChangeFormation marks its members to reform.
    if (name[0] != '\0' && LeadsFormation())
        ChangeFormation(name);
    segmentProgress = progress;
    waitTimer = wait;
    pathFollower.endFlag = end;
    alarmTarget = GameObject::GetByID(alarmID);
    debugOutput = debug;
    // Chat is not saved: any playing chat stops and the timer restarts.
    RunningLevel::AI().StopChitChat(chitChatHandle);
    chitChatTimer = 0.0f;
    chitChatHandle = -1;
}
