#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PtrListNode;
namespace platform::gpu {
class Texture;
class Surface;
}

// The image behind one or more D3DBitmaps; shared by name.
struct TextureRecord {
    platform::gpu::Texture* texture = nullptr; // null for surface bitmaps
    platform::gpu::Surface* surface = nullptr; // surfaces, back buffer, depth buffer
    char name[256] = {}; // written through SetName, which keeps nameHash and the index by it
    // The name's hash without regard to ASCII case, by which the library indexes named records.
    std::uint32_t nameHash = FoldedNameHash("");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t bytesPerPixel = 0;
    std::uint32_t pitch = 0;
    std::int32_t format = 0;
    std::uint32_t levelCount = 0;
    bool recreatable = true;
    platform::gpu::Surface* savedCopy = nullptr;
    // Bitmaps using the record; each holds one reference on the texture and the surface. The
    // record goes with its last bitmap.
    int users = 0;
    // The lines of the texture script beside the image file, read at the first load: a bitmap
    // that joins the record takes them from here, so a texture shared by many materials looks
    // for its script on disk once.
    bool scriptRead = false;
    std::vector<std::string> scriptLines;
    // True while the script's effects are being made: an effect that loads this texture again
    // (animation frames naming each other in a ring) would otherwise recurse without end.
    bool scriptRunning = false;
    // Its nodes on the record list and the named list while on them, so that joining and leaving
    // need no search of lists holding every texture.
    PtrListNode* recordNode = nullptr;
    PtrListNode* namedNode = nullptr;

    // Sets the name (cut to the field) and its hash.
    void SetName(const char* text);
    // Equal for names that strcasecmp finds equal.
    static constexpr std::uint32_t FoldedNameHash(const char* text)
    {
        std::uint32_t hash = 2166136261u;
        for (; *text; ++text) {
            unsigned char c = static_cast<unsigned char>(*text);
            if (c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c - 'A' + 'a');
            hash = (hash ^ c) * 16777619u;
        }
        return hash;
    }

    // References left on the image objects; 0 when both are gone.
    int References() const;
    // Puts the record on the record list (and the named list when named is true).
    void Register(bool named);
    // Takes the record off both lists.
    void Unregister();

private:
    // Takes a named record out of the library's index by name hash.
    void Unindex();
};
