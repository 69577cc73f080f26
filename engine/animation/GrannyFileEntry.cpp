#include "engine/animation/GrannyFileEntry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"

namespace {

// Newest first. Each entry's hash is kept beside it: a look-up scans one packed array instead of
// following a list node and the entry itself for every file loaded.
struct CachedEntry {
    std::uint32_t nameHash;
    GrannyFileEntry* entry;
};

std::vector<CachedEntry>& Entries()
{
    static std::vector<CachedEntry> entries;
    return entries;
}

bool SameName(const std::string& a, const char* b)
{
    return platform::skeleton::EqualsIgnoringCase(a, b);
}

bool IsContainer(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

} // namespace

GrannyFileEntry::~GrannyFileEntry()
{
    for (Material* material : materials)
        DestroyMeshMaterial(material);
}

const platform::skeleton::Skeleton& GrannyFileEntry::GetSkeleton() const
{
    return file->skeletons[static_cast<std::size_t>(GetModel().skeleton)];
}

std::shared_ptr<const GrannyFileEntry::MeshBindings> GrannyFileEntry::BindingsTo(const GrannyFileEntry& skeletonFile)
{
    for (const ForeignBindings& bound : foreignBindings)
        if (bound.skeletonFile == &skeletonFile)
            return bound.bindings;
    const platform::skeleton::Skeleton& skeleton = skeletonFile.GetSkeleton();
    auto made = std::make_shared<MeshBindings>();
    made->reserve(meshes.size());
    for (const std::unique_ptr<SkinnedMesh>& mesh : meshes)
        made->emplace_back(*mesh->mesh, skeleton);
    foreignBindings.push_back({&skeletonFile, made});
    return made;
}

GrannyFileEntry* GrannyFileCache::Find(const char* path)
{
    const std::uint32_t hash = PackFileHashName(path);
    for (const CachedEntry& cached : Entries())
        if (cached.nameHash == hash && SameName(cached.entry->path, path))
            return cached.entry;
    return nullptr;
}

GrannyFileEntry* GrannyFileCache::Read(const char* path, Device* logDevice)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes) || !IsContainer(bytes))
        throw q3DError("Can't load %s", path);
    std::string reason;
    std::unique_ptr<platform::skeleton::File> file = platform::skeleton::ReadFile(bytes, reason);
    if (!file) {
        if (logDevice)
            logDevice->Log("%s: %s", path, reason.c_str());
        else
            LogToEngine("%s: %s", path, reason.c_str());
        throw q3DError("Can't get info for file %s", path);
    }
    platform::skeleton::TransformFile(*file, platform::skeleton::EngineBasisConversion());

    auto* entry = new GrannyFileEntry();
    entry->nameHash = PackFileHashName(path);
    entry->path = path;
    entry->file = std::move(file);
    std::vector<CachedEntry>& entries = Entries();
    entries.insert(entries.begin(), CachedEntry{entry->nameHash, entry});
    return entry;
}

void GrannyFileCache::Release(GrannyFileEntry* entry)
{
    if (!entry || --entry->references > 0)
        return;
    std::erase_if(Entries(), [entry](const CachedEntry& cached) { return cached.entry == entry; });
    // Bindings to the freed skeleton go too: a later file could be given the same address.
    for (const CachedEntry& other : Entries())
        std::erase_if(other.entry->foreignBindings,
                      [entry](const GrannyFileEntry::ForeignBindings& bound) { return bound.skeletonFile == entry; });
    delete entry;
}

int GrannyFileCache::EntryCount()
{
    return static_cast<int>(Entries().size());
}
