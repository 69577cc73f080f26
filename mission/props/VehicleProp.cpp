#include "mission/props/VehicleProp.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <strings.h>

#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"
#include "world/shadows/ShadowQuad.h"

namespace {

// How far above the object's foot the shadow lies.
constexpr float kShadowLift = 0.05f;

// The level's vehicle props and the running count that numbers them; the count starts again when
// the last one leaves with its level.
int& NextVehicleNumber()
{
    static int next = 0;
    return next;
}

const char* EntryName(const MapObject* object)
{
    const LibraryObject* library = object ? object->GetLibraryEntry() : nullptr;
    return library && library->entry ? library->entry->objectName : "(no entry)";
}

// A path inside the data folders: relative, without "..", no drive.
bool IsDataPath(const std::string& path)
{
    return !path.empty() && path[0] != '/' && path[0] != '\\' && path.find("..") == std::string::npos &&
           path.find(':') == std::string::npos;
}

// The words of the line after its keyword.
std::vector<std::string> Words(const char* line, std::string& keyword)
{
    std::istringstream in(line ? line : "");
    in >> keyword;
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

PtrListOf<VehicleProp>& VehiclePropList()
{
    static PtrListOf<VehicleProp> list;
    return list;
}

void RequireVehicleCollisionLine(MapObject& object)
{
    LibraryObject* library = object.GetLibraryEntry();
    if (!library || !library->entry)
        return;
    LibraryEntry& entry = *library->entry;
    for (const auto& text : entry.propText) {
        const std::size_t length = std::strcspn(text, " \t\r\n");
        if (length == std::strlen("alwayscollide") && strncasecmp(text, "alwayscollide", length) == 0)
            return;
    }
    // The entry's lines are read in order up to the first empty one, so a line written there is
    // still read for this object, and every later object of the entry has it from the start.
    for (auto& text : entry.propText)
        if (!text[0]) {
            std::snprintf(text, sizeof text, "%s", "alwayscollide");
            return;
        }
    throw q3DError("Can't add ALWAYSCOLLIDE prop to %s, vehicles need one free prop to initialize", entry.objectName);
}

VehicleProp::VehicleProp() = default;

VehicleProp::~VehicleProp()
{
    ReleaseShadow();
    Unlist();
}

void VehicleProp::Unlist()
{
    if (!listed)
        return;
    VehiclePropList().Remove(this);
    listed = false;
    if (VehiclePropList().IsEmpty())
        NextVehicleNumber() = 0;
}

bool VehicleProp::ReadPlacement(MapObject* carrier, const std::string& vehicleFile, const char* keyword)
{
    PackFileHandle opened(IsDataPath(vehicleFile) ? PackFileOpen(vehicleFile.c_str(), "rb") : nullptr);
    if (!opened)
        return false;
    char first[256] = {};
    if (!PackFileGets(first, sizeof first, opened.get()))
        first[0] = '\0';
    first[std::strcspn(first, "\r\n")] = '\0';
    std::snprintf(typeName, sizeof typeName, "%s", first);
    file = vehicleFile;
    tank = strcasecmp(keyword, enemy ? "ENEMYTANK" : "TANK") == 0;
    object = carrier;
    if (carrier) {
        position = carrier->GetPosition();
        rotation = carrier->GetRotation();
    }
    return true;
}

std::uint32_t VehicleProp::Parse(MapObject* carrier, const char* line)
{
    std::string keyword;
    const std::vector<std::string> words = Words(line, keyword);
    if (words.empty() || !ReadPlacement(carrier, words[0], keyword.c_str()))
        return std::uint32_t(-1);
    BuildShadow(carrier);
    if (carrier)
        RequireVehicleCollisionLine(*carrier);
    Enlist();
    return GetFlags();
}

void VehicleProp::Enlist()
{
    number = NextVehicleNumber()++;
    VehiclePropList().AddHead(this);
    listed = true;
}

void VehicleProp::BuildShadow(MapObject* carrier)
{
    World* world = World::Current();
    if (!world || !world->device)
        return;
    shadowMaterial = new Material();
    std::strcpy(shadowMaterial->name, "ShadowMat");
    shadowMaterial->SetBlendMode(13);
    shadowMaterial->lightingMode = 0;
    shadowMaterial->cullFlags = Material::kTwoSided;
    world->device->CreateBitmap(&shadowMaterial->texture[0]);
    if (!shadowMaterial->texture[0] ||
        shadowMaterial->texture[0]->Load(world->InBase(qShadow::kDefaultTexture).c_str(), 0, 0) < 0) {
        ReleaseShadow();
        throw q3DError("Can't load shadow texture %s", qShadow::kDefaultTexture);
    }
    static constexpr float kCorners[4][4] = {{-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1},
                                             {-0.5f, -0.5f, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        std::uint8_t* vertex = shadowVertices + i * 32;
        const float at[3] = {kCorners[i][0], 0.0f, kCorners[i][1]};
        const std::uint32_t white = 0xFFFFFFFFu;
        std::memcpy(vertex, at, 12);
        std::memcpy(vertex + 12, &white, 4);
        std::memcpy(vertex + 16, &kCorners[i][2], 8);
    }
    const LibraryObject* library = carrier ? carrier->GetLibraryEntry() : nullptr;
    const BoundingBox box = library && library->mesh ? library->mesh->GetBoundingBox() : BoundingBox(Vector3(), Vector3());
    shadowScale = Vector3(box.max.x - box.min.x, 1.0f, box.max.z - box.min.z);
}

void VehicleProp::PreDraw(MapObject* carrier, float)
{
    World* world = World::Current();
    if (!shadowMaterial || !carrier || !world || !world->device)
        return;
    Device* device = world->device;
    Matrix4 transform, scale;
    carrier->GetTransform(transform);
    scale.MakeScale(shadowScale.x, shadowScale.y, shadowScale.z);
    transform = scale * transform;
    // The quad lies on the ground the vehicle stands on, a hair above it so that it does not
    // flicker with the ground.
    transform.m[13] = carrier->GetPosition().y + kShadowLift;
    // The level draws its objects before the terrain: the blended quad goes to the sort queue,
    // which is drawn after the terrain, and writes no depth so the vehicle still covers it.
    device->SetZWrite(false);
    device->SetWorldTransform(&transform);
    VertexLayout layout;
    layout.InitColoredTextured2();
    static const std::uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    device->DrawUserPrimitives(PrimTriangleList, shadowVertices, 4, &layout, kQuad, 6, shadowMaterial);
    device->SetZWrite(true);
}

void VehicleProp::ReleaseShadow()
{
    if (!shadowMaterial)
        return;
    if (shadowMaterial->texture[0])
        shadowMaterial->texture[0]->Destroy();
    delete shadowMaterial;
    shadowMaterial = nullptr;
}

void VehicleProp::Detach(MapObject*)
{
    ReleaseShadow();
    Unlist();
}

std::uint32_t EnemyVehicleProp::Parse(MapObject* carrier, const char* line)
{
    enemy = 1;
    std::string keyword;
    const std::vector<std::string> words = Words(line, keyword);
    if (words.size() < 4)
        return std::uint32_t(-1);
    for (const std::string& name : {words[1], words[2], words[3]})
        if (name.size() >= kNameSize)
            return std::uint32_t(-1);
    if (!ReadPlacement(carrier, words[0], keyword.c_str())) {
        LogToEngine("Can't load %s", words[0].c_str());
        return std::uint32_t(-1);
    }
    for (int i = 0; i < 3; ++i)
        std::snprintf(names[i], kNameSize, "%s", words[std::size_t(i) + 1].c_str());
    if (carrier)
        RequireVehicleCollisionLine(*carrier);
    Enlist();
    return GetFlags();
}

Prop* VehiclePropFactory()
{
    return MakeArenaProp<VehicleProp>(&VehiclePropFactory);
}

Prop* EnemyVehiclePropFactory()
{
    return MakeArenaProp<EnemyVehicleProp>(&EnemyVehiclePropFactory);
}
