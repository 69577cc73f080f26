/*
 * Keeps a texture record on the library's record list, its named list and its index from name hash
 * to records. The node pointers mark which lists hold the record, so Register adds it at most once
 * to each. SetName and Unregister take a named record out of its hash bucket before the hash
 * changes or the record leaves.
 */
#include "renderer/TextureRecord.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/PtrList.h"
#include "platform/gpu/Resources.h"
#include "renderer/LibraryState.h"

int TextureRecord::References() const
{
    int count = 0;
    if (texture)
        count += texture->GetReferenceCount();
    if (surface)
        count += surface->GetReferenceCount();
    return count;
}

void TextureRecord::Register(bool named)
{
    LibraryState& library = Library();
    // A record already on the list keeps its node, so a second Register adds nothing.
    if (!recordNode)
        recordNode = library.textureRecords.AddHead(this);
    if (named && !namedNode) {
        namedNode = library.namedTextures.AddHead(this);
        library.namedByHash[nameHash].push_back(this);
    }
}

void TextureRecord::Unindex()
{
    auto& byHash = Library().namedByHash;
    const auto bucket = byHash.find(nameHash);
    if (bucket == byHash.end())
        return;
    std::vector<TextureRecord*>& records = bucket->second;
    if (const auto at = std::find(records.begin(), records.end(), this); at != records.end())
        records.erase(at);
    // A bucket left without records is erased rather than kept.
    if (records.empty())
        byHash.erase(bucket);
}

void TextureRecord::Unregister()
{
    LibraryState& library = Library();
    if (namedNode)
        Unindex();
    delete library.textureRecords.Unlink(recordNode);
    delete library.namedTextures.Unlink(namedNode);
    recordNode = namedNode = nullptr;
}

void TextureRecord::SetName(const char* text)
{
    // Unindex finds the bucket by the old hash, so the record must leave it before nameHash is
    // recomputed.
    if (namedNode)
        Unindex();
    std::snprintf(name, sizeof(name), "%s", text ? text : "");
    nameHash = FoldedNameHash(name);
    if (namedNode)
        Library().namedByHash[nameHash].push_back(this);
}
