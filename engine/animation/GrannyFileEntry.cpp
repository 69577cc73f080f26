/*
 * Keeps the process-wide list of loaded model and animation files and the bindings made between
 * them. Read parses and converts a file and puts it at the head of the list with no references, so
 * the caller must count its own reference before Release can balance it. Find matches a path by
 * its hash and then by a case-insensitive name. Release frees an entry at zero references, after
 * taking it out of the list and out of every other entry's borrowed bindings. Every entry holds a
 * share of the list, which keeps the list alive for a late release.
 */
#include "engine/animation/GrannyFileEntry.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"

namespace {

// Each entry holds a share of the list, so that the list lives until the process's static is gone
// and the last entry has been released, whichever comes last.
const std::shared_ptr<std::list<GrannyFileEntry*>>& EntryList()
{
    // Built once, on the first call; the static's own share is dropped only at the process's exit.
    static const auto entries = std::make_shared<std::list<GrannyFileEntry*>>();
    return entries;
}

std::list<GrannyFileEntry*>& Entries() { return *EntryList(); }

bool SameName(const std::string& a, const char* b)
{
    return platform::skeleton::EqualsIgnoringCase(a, b);
}

bool IsContainer(const std::vector<std::uint8_t>& bytes)
{
    // The first four bytes must be the binary glTF magic, and 12 bytes is the size of that
    // format's header.
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

} // namespace

GrannyFileEntry::~GrannyFileEntry()
{
    // Meshes, bindings and the parsed file are freed by their owning members; materials are not,
    // so they are destroyed here.
    for (Material* material : materials)
        DestroyMeshMaterial(material);
}

const platform::skeleton::Skeleton& GrannyFileEntry::GetSkeleton() const
{
    // The model's skeleton index picks from the file's skeleton list; GetModel takes the first
    // model, so the file must hold at least one.
    return file->skeletons[static_cast<std::size_t>(GetModel().skeleton)];
}

std::shared_ptr<const GrannyFileEntry::MeshBindings> GrannyFileEntry::BindingsTo(const GrannyFileEntry& skeletonFile)
{
    // A skeleton file gets an entry only after a miss here, so it appears at most once in the
    // list.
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
    // The hash skips most string compares, and the name check keeps two paths with colliding
    // hashes apart.
    const std::uint32_t hash = PackFileHashName(path);
    for (GrannyFileEntry* entry : Entries())
        if (entry->nameHash == hash && SameName(entry->path, path))
            return entry;
    return nullptr;
}

GrannyFileEntry* GrannyFileCache::Read(const char* path, Device* logDevice)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes) || !IsContainer(bytes))
        throw q3DError("Can't load %s", path);
    // Logs the reason to the given device, or to the engine log without one, then throws; it never
    // returns.
    const auto refuse = [&](const char* reason) {
        if (logDevice)
            logDevice->Log("%s: %s", path, reason);
        else
            LogToEngine("%s: %s", path, reason);
        throw q3DError("Can't get info for file %s", path);
    };
    std::string reason;
    std::unique_ptr<platform::skeleton::File> file = platform::skeleton::ReadFile(bytes, reason);
    if (!file)
        refuse(reason.c_str());
    if (!platform::skeleton::TransformFile(*file, platform::skeleton::EngineBasisConversion()))
        refuse("a value leaves the range of numbers in the engine's units");

    // The entry is made only after both checks pass, so a throw leaves nothing in the list.
    auto* entry = new GrannyFileEntry();
    entry->nameHash = PackFileHashName(path);
    entry->path = path;
    entry->file = std::move(file);
    entry->cache = EntryList();
    // Pushing at the front keeps the list newest first.
    entry->cache->push_front(entry);
    return entry;
}

void GrannyFileCache::Release(GrannyFileEntry* entry)
{
    // A null entry is ignored, and while references remain nothing else happens.
    if (!entry || --entry->references > 0)
        return;
    // The entry's own share of the list: the cache's static may be gone at the process's exit.
    std::list<GrannyFileEntry*>& entries = *entry->cache;
    entries.remove(entry);
    // Bindings to the freed skeleton go too: a later file could be given the same address.
    for (GrannyFileEntry* other : entries)
        std::erase_if(other->foreignBindings,
                      [entry](const GrannyFileEntry::ForeignBindings& bound) { return bound.skeletonFile == entry; });
    delete entry;
}

int GrannyFileCache::EntryCount()
{
    return static_cast<int>(Entries().size());
}
