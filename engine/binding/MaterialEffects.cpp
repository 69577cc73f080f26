/*
 * Registers seven material effects with the device and carries out each of them. A factory either
 * makes an effect or frees one; Init reads the words that follow the effect's name on its script
 * line, and Apply and Restore then act on a prim. The two texture-coordinate effects move the
 * prim's vertices in Apply and take the same amount off in Restore, so their offsets must not
 * change between the two calls. Offsets and frames advance only when the device's frame count
 * changes, so every prim drawn in one frame gets the same step.
 */
#include "engine/binding/MaterialEffects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "platform/os/Path.h"

namespace {

// Pairs the name an effect is registered under with the factory that makes it.
struct ProgramEffect {
    const char* name;
    EffectFactory factory;
};

// Registered in this order after the device is made, unregistered in the same order. The
// application's "camalphafade" and the world's "wind" effects are registered by those
// subsystems through RegisterEffect once they exist.
const ProgramEffect kProgramEffects[] = {
    {"uvscroll", &CreateUVScrollEffect},   {"uvswirl", &CreateUVSwirlEffect},
    {"texanim", &CreateTexAnimEffect},     {"alpharef", &CreateAlphaRefEffect},
    {"nomipmap", &CreateNoMipmapEffect},   {"fullbright", &CreateFullbrightEffect},
    {"specular", &CreateSpecularEffect},
};

// Upper limit on texanim frames; any beyond it are dropped with a log line.
constexpr int kMaxAnimationFrames = 256;

// The words of an effect line after its name; separators are blanks and newlines.
std::vector<std::string> Arguments(const char* line)
{
    // Only spaces and newlines split words, so a tab stays part of a word. For "uvscroll 0.5 0\n"
    // the result is {"0.5", "0"}, and a null line gives an empty list.
    std::vector<std::string> words;
    std::string word;
    for (const char* c = line ? line : ""; ; ++c) {
        if (*c == '\0' || *c == ' ' || *c == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*c == '\0')
                break;
        } else {
            word.push_back(*c);
        }
    }
    if (!words.empty())
        words.erase(words.begin());
    return words;
}

template <class Kind>
Effect* MakeOrFree(const char* name, float* parameters, Effect** toFree)
{
    // With toFree the call only deletes that effect as Kind and returns null; no new effect is
    // made.
    if (toFree) {
        delete static_cast<Kind*>(*toFree);
        *toFree = nullptr;
        return nullptr;
    }
    Kind* effect = new Kind();
    // The name field is zeroed and then filled with at most its own size, so a name that fills it
    // has no terminator inside the field.
    std::memset(effect->name, 0, sizeof(effect->name));
    if (name)
        std::memcpy(effect->name, name, strnlen(name, sizeof(effect->name)));
    // The copy is one byte longer than the field, so the hash always reads a terminated string.
    char terminated[sizeof(effect->name) + 1] = {};
    std::memcpy(terminated, effect->name, sizeof(effect->name));
    effect->nameHash = std::int32_t(PackFileHashName(terminated));
    effect->enabled = 1;
    effect->parameters = parameters;
    return effect;
}

// Walks every present texture-coordinate set of every vertex of the prim's used range.
template <class Visit>
void ForEachTexCoord(D3DPrim* prim, Visit visit)
{
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    // Nothing is done without a first texture set or with a vertex size that is not positive.
    if (!layout.Has(VertexLayout::TexCoord0) || layout.vertexSize <= 0)
        return;
    auto* vertices = static_cast<std::uint8_t*>(prim->GetVertices(true, false));
    if (!vertices)
        return;
    const int count = prim->GetVertexCount(false);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* vertex = vertices + std::size_t(i) * std::size_t(layout.vertexSize);
        for (int set = 0; set < VertexLayout::kTexCoordSets; ++set) {
            const int offset = layout.offsets[VertexLayout::TexCoord0 + set];
            // A set is skipped when it is absent (negative offset) or shorter than two floats (8
            // bytes).
            if (offset < 0 || layout.texCoordSizes[set] < 8)
                continue;
            float uv[2];
            // memcpy reads and writes the two floats wherever the vertex layout puts them,
            // whatever their alignment.
            std::memcpy(uv, vertex + offset, sizeof(uv));
            visit(i, uv);
            std::memcpy(vertex + offset, uv, sizeof(uv));
        }
    }
    prim->Nop4();
}

// Rebuilds a texture with a single mip level, keeping its format.
void MakeSingleLevel(D3DBitmap* texture)
{
    texture->SetFlags(texture->GetFlags() | BitmapOneLevel);
    texture->Reformat(texture->GetFormat());
}

} // namespace

void RegisterMaterialEffects(Device* device)
{
    // Registration and unregistration both walk the same table, so every name that is registered
    // is also removed.
    for (const ProgramEffect& effect : kProgramEffects)
        device->RegisterEffect(effect.factory, effect.name);
}

void UnregisterMaterialEffects(Device* device)
{
    for (const ProgramEffect& effect : kProgramEffects)
        device->UnregisterEffect(effect.name);
}

Effect* CreateUVScrollEffect(const char* n, float* p, Effect** f) { return MakeOrFree<UVScrollEffect>(n, p, f); }
Effect* CreateUVSwirlEffect(const char* n, float* p, Effect** f) { return MakeOrFree<UVSwirlEffect>(n, p, f); }
Effect* CreateTexAnimEffect(const char* n, float* p, Effect** f) { return MakeOrFree<TexAnimEffect>(n, p, f); }
Effect* CreateAlphaRefEffect(const char* n, float* p, Effect** f) { return MakeOrFree<AlphaRefEffect>(n, p, f); }
Effect* CreateNoMipmapEffect(const char* n, float* p, Effect** f) { return MakeOrFree<NoMipmapEffect>(n, p, f); }
Effect* CreateFullbrightEffect(const char* n, float* p, Effect** f) { return MakeOrFree<FullbrightEffect>(n, p, f); }
Effect* CreateSpecularEffect(const char* n, float* p, Effect** f) { return MakeOrFree<SpecularEffect>(n, p, f); }

// ---- uvscroll ----

int UVScrollEffect::Init(Device*, D3DBitmap*, const char* line, int)
{
    // Missing speeds are 0, so an effect with no words leaves the texture still.
    const std::vector<std::string> words = Arguments(line);
    speedU = words.size() > 0 ? float(std::atof(words[0].c_str())) : 0.0f;
    speedV = words.size() > 1 ? float(std::atof(words[1].c_str())) : 0.0f;
    lastFrame = 0;
    return 1;
}

void UVScrollEffect::Release(Device*, int) {}

namespace {

// Brings an offset into [0, 1]: 1.2 becomes 0.2 and -0.3 becomes 0.7; exactly 1 is kept.
float Wrap(float offset)
{
    while (offset < 0.0f)
        offset += 1.0f;
    while (offset > 1.0f)
        offset -= 1.0f;
    return offset;
}

} // namespace

void UVScrollEffect::Apply(Device* device, D3DPrim* prim)
{
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    if (!layout.Has(VertexLayout::TexCoord0) || !prim->GetVertices(true, false))
        return;
    // Apply runs for every prim that uses the effect, but the offset moves only once per device
    // frame.
    if (device->GetFrameCount() != lastFrame) {
        // The frame time is scaled by 0.001, so a frame time of 20 with speedU 0.5 adds 0.01 to
        // offsetU.
        const float dt = float(device->GetFrameTime()) * 0.001f;
        offsetU = Wrap(offsetU + dt * speedU);
        offsetV = Wrap(offsetV + dt * speedV);
        lastFrame = device->GetFrameCount();
    }
    // The shift is not wrapped on the vertex, and Restore takes off the same stored offsets to
    // return the coordinates to where they were.
    ForEachTexCoord(prim, [&](int, float uv[2]) {
        uv[0] += offsetU;
        uv[1] += offsetV;
    });
}

void UVScrollEffect::Restore(Device*, D3DPrim* prim)
{
    ForEachTexCoord(prim, [&](int, float uv[2]) {
        uv[0] -= offsetU;
        uv[1] -= offsetV;
    });
}

// ---- uvswirl ----

int UVSwirlEffect::Init(Device*, D3DBitmap*, const char* line, int)
{
    // Radius and angular speed default to 1 when their words are missing.
    const std::vector<std::string> words = Arguments(line);
    radius = words.size() > 0 ? float(std::atof(words[0].c_str())) : 1.0f;
    angularSpeed = words.size() > 1 ? float(std::atof(words[1].c_str())) : 1.0f;
    lastFrame = 0;
    angle = 0.0f;
    return 1;
}

void UVSwirlEffect::Release(Device*, int) {}

void UVSwirlEffect::Apply(Device* device, D3DPrim* prim)
{
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    if (!layout.Has(VertexLayout::TexCoord0) || !prim->GetVertices(true, false))
        return;
    if (device->GetFrameCount() != lastFrame) {
        angle += float(device->GetFrameTime()) * 0.001f * angularSpeed;
        // Keeps the angle below one turn (2π) so it stays small however long the effect runs.
        if (angle > 6.2831855f)
            angle -= 6.2831855f;
        // At angle 0 both offsets equal the radius; at a quarter turn offsetU is -radius and
        // offsetV is +radius.
        offsetU = radius * std::cos(angle) - radius * std::sin(angle);
        offsetV = radius * (std::cos(angle) + std::sin(angle));
        lastFrame = device->GetFrameCount();
    }
    // Even vertices move by +offset and odd ones by -offset, so neighbouring vertices move against
    // each other.
    ForEachTexCoord(prim, [&](int vertex, float uv[2]) {
        const float sign = (vertex % 2 == 0) ? 1.0f : -1.0f;
        uv[0] += sign * offsetU;
        uv[1] += sign * offsetV;
    });
}

void UVSwirlEffect::Restore(Device*, D3DPrim* prim)
{
    // Uses the same signs and offsets as Apply; those offsets change only inside Apply, so this
    // undoes it exactly.
    ForEachTexCoord(prim, [&](int vertex, float uv[2]) {
        const float sign = (vertex % 2 == 0) ? 1.0f : -1.0f;
        uv[0] -= sign * offsetU;
        uv[1] -= sign * offsetV;
    });
}

// ---- texanim ----

namespace {

bool SameNameWithoutExtension(std::string_view a, std::string_view b)
{
    const auto stem = [](std::string_view name) {
        const std::size_t dot = name.find_last_of('.');
        const std::size_t slash = name.find_last_of("/\\");
        // An extension is dropped only when its dot comes after the last slash, so "dir.v2/tex" is
        // kept whole.
        return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) ? name.substr(0, dot)
                                                                                                 : name;
    };
    return platform::os::SamePathName(stem(a), stem(b));
}

} // namespace

int TexAnimEffect::Init(Device* device, D3DBitmap* owner, const char* line, int)
{
    if (owner) {
        const int format = owner->GetFormat();
        // Throws for DXT-compressed owners before any frame is loaded.
        if (format == FormatDXT1 || format == FormatDXT3 || format == FormatDXT5)
            throw q3DError("Animated textures can't be compressed: %s", owner->GetName() ? owner->GetName() : "");
    }
    const std::vector<std::string> words = Arguments(line);
    frameRate = words.size() > 0 ? std::atoi(words[0].c_str()) : 0;
    frameCount = words.size() > 1 ? std::atoi(words[1].c_str()) : 0;
    currentFrame = 0;
    lastTime = 0;
    savedTexture = owner;
    // A zero or missing rate or count leaves frameCount at 0, so no frames are made.
    if (frameRate <= 0 || frameCount <= 0) {
        // Without a rate or frames there is nothing to step through: the texture stays still.
        device->Log("texanim on %s: frame rate %d with %d frames, the texture stays still",
                    owner && owner->GetName() ? owner->GetName() : "(no texture)", frameRate, frameCount);
        frameCount = 0;
        timeLeft = 0;
        return 1;
    }
    if (frameCount > kMaxAnimationFrames) {
        device->Log("texanim on %s: %d frames, only the first %d are kept",
                    owner && owner->GetName() ? owner->GetName() : "(no texture)", frameCount, kMaxAnimationFrames);
        frameCount = kMaxAnimationFrames;
    }
    // Every slot starts null; the frame names begin at the third word, so a script with fewer
    // names than frameCount leaves the last slots null.
    frames.assign(std::size_t(frameCount), nullptr);
    for (int i = 0; i < frameCount && std::size_t(i) + 2 < words.size(); ++i) {
        const char* file = words[std::size_t(i) + 2].c_str();
        // A frame of the animated texture's own name would run this script again without end.
        if (owner && owner->GetName() && SameNameWithoutExtension(file, owner->GetName())) {
            device->Log("texanim on %s: frame %d names the texture itself and is left out", owner->GetName(), i);
            continue;
        }
        // The slot is given to CreateBitmap, and a bitmap that fails to load is destroyed and its
        // slot set back to null.
        D3DBitmap* bitmap = device->CreateBitmap(&frames[i]);
        if (!bitmap)
            continue;
        if (bitmap->Load(file, 0, BitmapOneLevel) != 1) {
            device->Log("Couldn't load %s: %s", file, bitmap->GetLastError() ? bitmap->GetLastError() : "");
            bitmap->Destroy();
            frames[i] = nullptr;
        }
    }
    // Milliseconds per frame: a rate of 10 gives 100, and a rate above 1000 gives 0.
    timeLeft = 1000 / frameRate;
    return 1;
}

void TexAnimEffect::Release(Device*, int)
{
    for (D3DBitmap* frame : frames)
        if (frame)
            frame->Destroy();
    frames.clear();
    frameCount = 0;
}

void TexAnimEffect::Apply(Device* device, D3DPrim* prim)
{
    // The saved texture is taken from the material on each Apply, so Restore puts back whatever
    // was there when drawing began.
    if (!IsAnimated() || !prim || !prim->material)
        return;
    Material* material = prim->material;
    savedTexture = material->texture[0];
    material->texture[0] = frames[std::size_t(currentFrame)];
    // A disabled effect still shows its current frame; only the stepping stops.
    if (!enabled)
        return;
    const int now = device->GetTime();
    // The first call after Init counts no elapsed time, because lastTime is still 0.
    const int elapsed = lastTime == 0 ? 0 : now - lastTime;
    lastTime = now;
    timeLeft -= elapsed;
    if (timeLeft < 0) {
        const int period = 1000 / frameRate;
        // With a period of 100 and timeLeft at -250, steps is 2; at -50 the division gives 0 and
        // the clamp makes it 1. Any leftover time is dropped when timeLeft is reset to one period.
        int steps = period > 0 ? timeLeft / -period : 1;
        if (steps < 1)
            steps = 1;
        currentFrame = (currentFrame + steps) % frameCount;
        timeLeft = period;
    }
}

void TexAnimEffect::Restore(Device*, D3DPrim* prim)
{
    if (!IsAnimated() || !prim || !prim->material)
        return;
    prim->material->texture[0] = savedTexture;
}

// ---- alpharef ----

int AlphaRefEffect::Init(Device*, D3DBitmap* owner, const char* line, int)
{
    const std::vector<std::string> words = Arguments(line);
    // The number is cast to 8 bits, so 300 becomes 44.
    reference = std::uint8_t(words.empty() ? 0 : std::atoi(words[0].c_str()));
    // The owner texture is rebuilt with a single level during Init, not at draw time.
    if (owner && owner->GetLevelCount() >= 1)
        MakeSingleLevel(owner);
    return 1;
}

void AlphaRefEffect::Release(Device*, int) {}

void AlphaRefEffect::Apply(Device* device, D3DPrim* prim)
{
    // The device's alpha reference is saved before it is changed, and Restore sets it back; the
    // material keeps its alpha-tested flag after Restore.
    savedReference = std::uint8_t(device->GetAlphaRef());
    if (prim && prim->material)
        prim->material->cullFlags |= Material::kAlphaTested;
    device->SetAlphaRef(reference);
}

void AlphaRefEffect::Restore(Device* device, D3DPrim*)
{
    device->SetAlphaRef(savedReference);
}

// ---- nomipmap ----

int NoMipmapEffect::Init(Device*, D3DBitmap*, const char*, int) { return 1; }
void NoMipmapEffect::Release(Device*, int) {}
void NoMipmapEffect::Restore(Device*, D3DPrim*) {}

void NoMipmapEffect::Apply(Device*, D3DPrim* prim)
{
    if (!prim || !prim->material || !prim->material->texture[0])
        return;
    // Once the texture reports a single level, later calls do nothing.
    if (prim->material->texture[0]->GetLevelCount() > 1)
        MakeSingleLevel(prim->material->texture[0]);
}

// ---- fullbright ----

int FullbrightEffect::Init(Device*, D3DBitmap*, const char*, int) { return 1; }
void FullbrightEffect::Release(Device*, int) {}
void FullbrightEffect::Restore(Device*, D3DPrim*) {}

void FullbrightEffect::Apply(Device*, D3DPrim* prim)
{
    // Lighting mode 0 marks a prim as already done, so its vertices are made white only once.
    if (!prim || !prim->material || prim->material->lightingMode == 0)
        return;
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    if (!layout.Has(VertexLayout::Diffuse) || layout.vertexSize <= 0)
        return;
    // The mode is cleared before the vertices are fetched, so the material is left unlit even when
    // no vertices can be had.
    prim->material->lightingMode = 0;
    auto* vertices = static_cast<std::uint8_t*>(prim->GetVertices(true, false));
    if (!vertices)
        return;
    const std::uint32_t white = 0xFFFFFFFFu;
    const int count = prim->GetVertexCount(false);
    for (int i = 0; i < count; ++i)
        std::memcpy(vertices + std::size_t(i) * std::size_t(layout.vertexSize) + layout.offsets[VertexLayout::Diffuse],
                    &white, sizeof(white));
    prim->Nop4();
}

// ---- specular ----

int SpecularEffect::Init(Device*, D3DBitmap*, const char* line, int)
{
    const std::vector<std::string> words = Arguments(line);
    power = words.size() > 0 ? float(std::atof(words[0].c_str())) : 35.0f;
    const float red = words.size() > 1 ? float(std::atof(words[1].c_str())) : 1.0f;
    const float green = words.size() > 2 ? float(std::atof(words[2].c_str())) : 1.0f;
    const float blue = words.size() > 3 ? float(std::atof(words[3].c_str())) : 1.0f;
    // Packs alpha 255 and the colour into 8-bit fields from bit 24 down: red 0.5 gives int(127.5)
    // = 127 in bits 16 to 23.
    color = 0xFF000000u + (std::uint32_t(int(red * 255.0f)) << 16) + (std::uint32_t(int(green * 255.0f)) << 8) +
            std::uint32_t(int(blue * 255.0f));
    return 1;
}

void SpecularEffect::Release(Device*, int) {}
void SpecularEffect::Restore(Device*, D3DPrim*) {}

void SpecularEffect::Apply(Device*, D3DPrim* prim)
{
    // Only power is compared, so a material that already has this power keeps its colour and is
    // not marked as changed.
    if (!prim || !prim->material || prim->material->specularPower == power)
        return;
    prim->material->specularPower = power;
    prim->material->specularColor = color;
    prim->material->changed = 1;
}
