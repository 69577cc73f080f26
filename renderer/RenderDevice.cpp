/*
 * Builds and tears down the library's RenderDevice and runs its log, clock and effect registry;
 * CreateDevice and DestroyDevice are the exported entry points. CreateDevice makes the device once
 * and registers the built-in effects. Effects are made and freed by the factory registered under
 * their name, which receives the entry's parameter block. blockUsers counts the effects using each
 * block, so a block whose registration is removed waits in retiredBlocks until DropBlockUser frees
 * it with its last effect. Library-wide state sits in the object Library returns.
 */
#include "renderer/RenderDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <strings.h>

#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/material/VertexLayout.h"
#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/System.h"
#include "platform/os/Window.h"
#include "renderer/Bitmap.h"
#include "renderer/BuiltInEffects.h"
#include "renderer/LibraryState.h"
#include "renderer/Prim.h"

LibraryState& Library()
{
    // A function-local static is made on first use, so the state exists before any device or prim
    // touches it.
    static LibraryState state;
    return state;
}

namespace {

const char* const kBuiltInEffects[] = {"envmap", "vertexshader", "pixelshader", "cuberef", "dot3bump"};

} // namespace

int RenderDevice::TimeNow()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // 1/1024 s units, wrapping as the 32-bit counter does.
    const std::uint64_t ns = static_cast<std::uint64_t>(nanoseconds);
    // Whole seconds and the remainder are scaled separately, so the full nanosecond count is never
    // multiplied by 1024: 1.5 s gives 1024 + 512 = 1536 units.
    const std::uint64_t units = (ns / 1000000000u) * 1024u + ((ns % 1000000000u) * 1024u) / 1000000000u;
    return static_cast<int>(static_cast<std::uint32_t>(units));
}

void RenderDevice::SetInternalMaterialBlends()
{
    internalMaterials[0].srcBlend = BlendZero;
    internalMaterials[0].destBlend = BlendSrcColor;
    internalMaterials[1].srcBlend = BlendOne;
    internalMaterials[1].destBlend = BlendOne;
    internalMaterials[2].srcBlend = BlendSrcAlpha;
    internalMaterials[2].destBlend = BlendInvSrcAlpha;
}

RenderDevice::RenderDevice()
{
    SetInternalMaterialBlends();

    // The log opens first so the failures below can be written to it.
    logFile = std::fopen("q3D.log", "wt");
    WriteLogLine("q3D log opened");
    lastFrameStart = TimeNow();

    // The descriptor of every draw handed to effects: a prim without buffers of its own.
    VertexLayout layout;
    layout.InitLitTextured();
    Prim* prim = new Prim();
    // One vertex and one index in system memory make a prim without graphics buffers; the arrays
    // are then dropped and it leaves the prim list, since DescribePrim and DescribeMemory supply
    // its data.
    prim->Create(PrimTriangleList, 1, 1, &layout, PrimSystemMemory);
    prim->DropArrays();
    prim->TakeOffList();
    descriptor = prim;

    system = std::make_unique<platform::gpu::System>();
    if (!system->IsAvailable()) {
        // A throwing constructor runs no destructor, so the descriptor and log are closed here by
        // hand.
        descriptor->Destroy();
        descriptor = nullptr;
        WriteLogLine("q3D log closing");
        if (logFile)
            std::fclose(logFile);
        logFile = nullptr;
        throw q3DError("Direct3D9 object can't be created");
    }
    totalVideoMemory = system->GetTotalVideoMemory();
    Enumerate();
    // Entries are summed over all adapters; with none the device cannot be used.
    int entries = 0;
    for (int a = 0; a < adapterCount; ++a)
        entries += adapters[a].entryCount;
    if (entries == 0) {
        descriptor->Destroy();
        descriptor = nullptr;
        system.reset();
        WriteLogLine("q3D log closing");
        if (logFile)
            std::fclose(logFile);
        logFile = nullptr;
        throw q3DError("No compatable D3D9 devices found");
    }
    if (adapters[0].entries[0].type == platform::gpu::DeviceType::Reference)
        Log("Warning: Using reference device!");
}

RenderDevice::~RenderDevice()
{
    if (descriptor) {
        descriptor->Destroy();
        descriptor = nullptr;
    }
    Shutdown();
    WriteLogLine("q3D log closing");
    if (logFile)
        std::fclose(logFile);
    logFile = nullptr;
    lastError.Clear();
    effects.RemoveAll();
    for (RegistryEntry* entry : registry) {
        delete[] entry->parameters;
        delete entry;
    }
    registry.RemoveAll();
    for (float* block : retiredBlocks)
        delete[] block;
    retiredBlocks.clear();
}

void RenderDevice::WriteLogLine(const char* text)
{
    if (!logFile)
        return;
    std::fputs(text, logFile);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}

void RenderDevice::Log(const char* format, ...)
{
    char buffer[2048];
    std::va_list args;
    va_start(args, format);
    // When FormatBounded reports failure nothing is logged.
    const bool formatted = FormatBounded(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (formatted)
        WriteLogLine(buffer);
}

void RenderDevice::SetError(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    lastError.Format(format, args);
    va_end(args);
    WriteLogLine(lastError.Get());
}

const char* RenderDevice::GetLastError()
{
    return lastError.Get();
}

// ---- Effect registry ----

RenderDevice::RegistryEntry* RenderDevice::FindRegistryEntry(const char* name, bool ignoreCase)
{
    // Stored names hold at most 32 characters, so a longer name never matches; the first match in
    // list order is returned.
    if (!name || std::strlen(name) > kEffectNameSize)
        return nullptr;
    for (RegistryEntry* entry : registry) {
        const bool same = ignoreCase ? strcasecmp(entry->name, name) == 0 : std::strcmp(entry->name, name) == 0;
        if (same)
            return entry;
    }
    return nullptr;
}

void RenderDevice::RegisterEffect(EffectFactory factory, const char* name)
{
    if (!name)
        return;
    char stored[kEffectNameSize + 1];
    // The name is cut to 32 characters before lookup, so names differing only past that point
    // share an entry.
    std::strncpy(stored, name, kEffectNameSize);
    stored[kEffectNameSize] = '\0';
    // The same factory under the same exact name only raises the count; a different factory gets
    // an entry of its own.
    if (RegistryEntry* newest = FindRegistryEntry(stored, false); newest && newest->factory == factory) {
        ++newest->registrations;
        return;
    }
    RegistryEntry* entry = new RegistryEntry();
    std::memcpy(entry->name, stored, sizeof(stored));
    entry->factory = factory;
    // The parentheses value-initialise, so all 256 parameters start at zero.
    entry->parameters = new float[kEffectParameters]();
    registry.AddHead(entry);
}

void RenderDevice::UnregisterEffect(const char* name)
{
    // Lookup here ignores case while registration matches case exactly; the entry goes only with
    // its last registration.
    RegistryEntry* entry = FindRegistryEntry(name, true);
    if (!entry || --entry->registrations > 0)
        return;
    registry.Remove(entry);
    // Effects made from the entry keep pointing at its parameters.
    const bool used = std::any_of(blockUsers.begin(), blockUsers.end(),
                                  [&](const auto& user) { return user.first == entry->parameters; });
    if (used)
        retiredBlocks.push_back(entry->parameters);
    else
        delete[] entry->parameters;
    delete entry;
}

void RenderDevice::DropBlockUser(float* block)
{
    auto user = std::find_if(blockUsers.begin(), blockUsers.end(), [&](const auto& u) { return u.first == block; });
    // The last use erases the count and frees the block only if it was retired, so a
    // still-registered block stays with its entry.
    if (user == blockUsers.end() || --user->second > 0)
        return;
    blockUsers.erase(user);
    auto retired = std::find(retiredBlocks.begin(), retiredBlocks.end(), block);
    if (retired != retiredBlocks.end()) {
        delete[] *retired;
        retiredBlocks.erase(retired);
    }
}

void RenderDevice::SetEffectParam(const char* name, int index, float value)
{
    // Indices outside 0 to 255 and unknown names are ignored; the name matches without case.
    if (index < 0 || index >= kEffectParameters)
        return;
    if (RegistryEntry* entry = FindRegistryEntry(name, true))
        entry->parameters[index] = value;
}

namespace {

// The first word of a line (separated by blanks and newlines), cut to fit the buffer.
void FirstWord(const char* line, char* word, std::size_t size, const char* separators = " \n")
{
    word[0] = '\0';
    if (!line)
        return;
    // strtok_r writes terminators into its buffer, so it works on a local copy; lines beyond 2047
    // characters are cut, and a blank line leaves the word empty.
    char copy[2048];
    std::strncpy(copy, line, sizeof(copy) - 1);
    copy[sizeof(copy) - 1] = '\0';
    char* save = nullptr;
    const char* first = strtok_r(copy, separators, &save);
    if (!first)
        return;
    std::strncpy(word, first, size - 1);
    word[size - 1] = '\0';
}

} // namespace

Effect* RenderDevice::CreateEffect(const char* line, Effect** out)
{
    Effect* made = nullptr;
    char word[2048];
    FirstWord(line, word, sizeof(word));
    if (RegistryEntry* entry = FindRegistryEntry(word, false); entry && entry->factory) {
        // Called with the entry's parameter block and no effect to make one; FreeEffect calls it
        // with no block and the effect instead.
        made = entry->factory(entry->name, entry->parameters, nullptr);
        if (made) {
            auto user = std::find_if(blockUsers.begin(), blockUsers.end(),
                                     [&](const auto& u) { return u.first == entry->parameters; });
            if (user == blockUsers.end())
                blockUsers.emplace_back(entry->parameters, 1);
            else
                ++user->second;
        }
    }
    if (out)
        *out = made;
    return made;
}

void RenderDevice::FreeEffect(Effect** effect)
{
    if (!effect || !*effect)
        return;
    char name[kEffectNameSize + 1];
    std::memcpy(name, (*effect)->name, kEffectNameSize);
    name[kEffectNameSize] = '\0';
    RegistryEntry* entry = FindRegistryEntry(name, false);
    float* block = (*effect)->parameters;
    if (entry && entry->factory) {
        *effect = entry->factory(entry->name, nullptr, effect);
        DropBlockUser(block);
    } else {
        *effect = nullptr; // its factory is gone, so nothing can free it (and its block stays)
    }
}

void RenderDevice::AttachEffect(const char* line)
{
    Effect* effect = nullptr;
    if (CreateEffect(line, &effect)) {
        // If Init throws, the effect is freed, releasing its block use, and the exception
        // continues; it never reaches the list.
        try {
            effect->Init(this, nullptr, line, 0);
        } catch (...) {
            FreeEffect(&effect);
            throw;
        }
        effects.AddHead(effect);
    }
}

void RenderDevice::RemoveEffect(const char* line)
{
    char word[2048];
    FirstWord(line, word, sizeof(word));
    for (Effect* effect : effects) {
        // Names are compared over at most 32 characters, and a longer word never matches.
        if (std::strncmp(effect->name, word, kEffectNameSize) == 0 && std::strlen(word) <= kEffectNameSize) {
            // Returning right after removal keeps the loop off the changed list; only the first
            // matching effect goes.
            effects.Remove(effect);
            effect->Release(this, 0);
            FreeEffect(&effect);
            return;
        }
    }
}

// ---- Exports ----

extern "C" {

LUMORA_EXPORT float GetDLLVersion()
{
    return RendererVersion;
}

LUMORA_EXPORT int CreateDevice(Device** out, const DataFileService& files)
{
    LibraryState& library = Library();
    // Both file callbacks are required; they are stored on each successful call, even when the
    // device already exists.
    if (!files.readAll || !files.canOpen)
        return -1;
    library.files = files;
    // Later calls return the same device without registering the built-ins again.
    if (!library.device) {
        library.device = new RenderDevice();
        for (const char* name : kBuiltInEffects)
            library.device->RegisterEffect(BuiltInEffectFactory(name), name);
    }
    if (out)
        *out = library.device;
    return 1;
}

LUMORA_EXPORT int DestroyDevice(Device** inout)
{
    LibraryState& library = Library();
    if (inout && *inout) {
        // Unregistering the built-ins balances the registrations CreateDevice made.
        for (const char* name : kBuiltInEffects)
            (*inout)->UnregisterEffect(name);
        delete *inout;
        *inout = nullptr;
    }
    // The library's pointers are cleared even when no device was passed.
    library.gpu = nullptr;
    library.device = nullptr;
    library.imageFileBytes = {};
    return 1;
}

} // extern "C"
