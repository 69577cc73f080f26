#include "renderer/TextureRecord.h"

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
    if (!recordNode)
        recordNode = library.textureRecords.AddHead(this);
    if (named && !namedNode)
        namedNode = library.namedTextures.AddHead(this);
}

void TextureRecord::Unregister()
{
    LibraryState& library = Library();
    delete library.textureRecords.Unlink(recordNode);
    delete library.namedTextures.Unlink(namedNode);
    recordNode = namedNode = nullptr;
}

void TextureRecord::SetName(const char* text)
{
    std::snprintf(name, sizeof(name), "%s", text ? text : "");
    nameHash = FoldedNameHash(name);
}
