// Display modes, device creation, resets and shut-down.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/System.h"
#include "platform/os/Window.h"
#include "renderer/Bitmap.h"
#include "renderer/LibraryState.h"
#include "renderer/Light.h"
#include "renderer/Prim.h"
#include "renderer/RenderDevice.h"
#include "renderer/TextureRecord.h"

namespace gpu = platform::gpu;

namespace {

// Display formats in the order their modes are collected.
constexpr int kDisplayFormats[] = {FormatX8R8G8B8, FormatX1R5G5B5, FormatR5G6B5};

// Picks the depth-stencil format for one display format, or returns 0 if none passes. Each
// candidate that is allowed and passes both the device-format check and the depth-stencil match
// check replaces the previous choice, so the last passing candidate in the list wins. For example,
// if D16, D24X8 and D24S8 pass on a 32-bit display, the result is D24S8, and D32 would beat all
// three.
int ChooseDepthFormat(const gpu::System& system, int adapter, gpu::DeviceType type, int displayFormat)
{
    // Displays of 24 bits or more must get at least a 24-bit depth buffer. Otherwise the minimum
    // of 0 allows every candidate.
    const int minimumDepth = gpu::BitsPerPixel(displayFormat) >= 24 ? 24 : 0;
    struct Candidate {
        int format;
        bool allowed;
    };
    // With a minimum of 24, both 16-bit candidates are barred. D32 is always allowed.
    const Candidate candidates[] = {{gpu::DepthD16, minimumDepth <= 16},  {gpu::DepthD15S1, minimumDepth < 16},
                                    {gpu::DepthD24X8, minimumDepth <= 24}, {gpu::DepthD24X4S4, minimumDepth <= 24},
                                    {gpu::DepthD24S8, minimumDepth <= 24}, {gpu::DepthD32, true}};
    int chosen = 0;
    for (const Candidate& c : candidates) {
        if (!c.allowed)
            continue;
        if (!gpu::Failed(system.CheckDeviceFormat(adapter, type, displayFormat, gpu::UsageDepthStencil,
                                                  gpu::ResourceType::Surface, c.format)) &&
            !gpu::Failed(system.CheckDepthStencilMatch(adapter, type, displayFormat, displayFormat, c.format)))
            chosen = c.format;
    }
    // A result of 0 makes Enumerate treat this display format as unusable for the device type.
    return chosen;
}

} // namespace

// Fills adapters[] from the system: one record per adapter that has at least one usable device
// type. Each record holds up to two entries (HAL, then REF). Each entry lists the kept display
// modes its type can run, with the vertex-processing behaviour and depth format chosen for each
// mode. The count of adapters is capped at kMaxAdapters. Each record keeps its system ordinal,
// because skipped adapters make the array index differ from the ordinal.
void RenderDevice::Enumerate()
{
    adapterCount = 0;
    const int ordinals = system->GetAdapterCount();
    for (int ordinal = 0; ordinal < ordinals && adapterCount < kMaxAdapters; ++ordinal) {
        AdapterRecord& record = adapters[adapterCount];
        // The slot is cleared for every ordinal. If the previous adapter got no entries, this
        // overwrites it, because adapterCount did not move.
        record = AdapterRecord{};
        record.ordinal = ordinal;
        system->GetAdapterIdentifier(ordinal, record.identifier);
        system->GetAdapterDisplayMode(ordinal, record.desktopMode);
        Log("Adapter %d: %s", ordinal, record.identifier.description);

        // Modes are gathered once per adapter and shared by both device types. At most kMaxModes
        // are kept across all three formats together, so early formats can crowd out later ones.
        DeviceMode kept[kMaxModes];
        int keptCount = 0;
        // Marks which display formats gave at least one kept mode. Formats with none are not
        // checked for a device type.
        bool formatNoted[3] = {false, false, false};
        for (int f = 0; f < 3; ++f) {
            const int format = kDisplayFormats[f];
            const int count = system->GetAdapterModeCount(ordinal, format);
            for (int m = 0; m < count && keptCount < kMaxModes; ++m) {
                gpu::DisplayMode mode;
                if (gpu::Failed(system->EnumAdapterModes(ordinal, format, m, mode)))
                    continue;
                // Modes smaller than 640x480 in either dimension are dropped.
                if (mode.width < 640 || mode.height < 480)
                    continue;
                // A mode repeating a width, height and format already kept is skipped. Only those
                // three fields are stored.
                const bool duplicate = std::any_of(kept, kept + keptCount, [&](const DeviceMode& k) {
                    return k.width == mode.width && k.height == mode.height && k.format == format;
                });
                if (duplicate)
                    continue;
                kept[keptCount++] = DeviceMode{mode.width, mode.height, format, 0, 0};
                formatNoted[f] = true;
            }
        }
        // Groups modes by format, in descending format value. Within a format, modes are ordered
        // by width and then height, ascending. The stable sort keeps enumeration order for equal
        // keys.
        std::stable_sort(kept, kept + keptCount, [](const DeviceMode& a, const DeviceMode& b) {
            if (a.format != b.format)
                return a.format > b.format;
            if (a.width != b.width)
                return a.width < b.width;
            return a.height < b.height;
        });

        const gpu::DeviceType types[] = {gpu::DeviceType::Hardware, gpu::DeviceType::Reference};
        for (int t = 0; t < 2; ++t) {
            // The entry is built in the next free slot but counted only if it ends up with modes.
            // A failed or empty type leaves the slot to be overwritten.
            DeviceEntry& entry = record.entries[record.entryCount];
            entry = DeviceEntry{};
            entry.type = types[t];
            // A device type whose capabilities cannot be read is skipped entirely.
            if (gpu::Failed(system->GetDeviceCapabilities(ordinal, types[t], entry.capabilities)))
                continue;
            std::snprintf(entry.name, sizeof(entry.name), "%s", t == 0 ? "HAL" : "REF");
            bool usable[3] = {false, false, false};
            int depth[3] = {0, 0, 0};
            // A format is usable for this type only if the device-type check passes and a depth
            // format is found for it.
            for (int f = 0; f < 3; ++f) {
                if (!formatNoted[f])
                    continue;
                const int format = kDisplayFormats[f];
                if (gpu::Failed(system->CheckDeviceType(ordinal, types[t], format, format, false)))
                    continue;
                depth[f] = ChooseDepthFormat(*system, ordinal, types[t], format);
                usable[f] = depth[f] != 0;
            }
            // Hardware vertex processing is chosen only when the device has both hardware
            // transform-and-light and positional lights. Every mode of the entry gets the same
            // behaviour.
            const std::uint32_t behaviour =
                entry.capabilities.hardwareTransformAndLight && entry.capabilities.positionalLights
                    ? HardwareVertexProcessing
                    : SoftwareVertexProcessing;
            // Copies the kept modes in sorted order, adding the behaviour and depth format of the
            // mode's display format. The format values are distinct, so at most one f matches each
            // mode.
            for (int k = 0; k < keptCount && entry.modeCount < kMaxModes; ++k) {
                for (int f = 0; f < 3; ++f) {
                    if (kDisplayFormats[f] == kept[k].format && usable[f]) {
                        DeviceMode mode = kept[k];
                        mode.behaviour = behaviour;
                        mode.depthFormat = depth[f];
                        entry.modes[entry.modeCount++] = mode;
                    }
                }
            }
            // Only entries with at least one mode become visible, so every listed entry has
            // modes[0].
            if (entry.modeCount > 0) {
                Log("  Device %d: %s", t, entry.name);
                ++record.entryCount;
            }
        }
        if (record.entryCount > 0)
            ++adapterCount;
    }
}

// Turns a flat entry number, counted across all adapters in order, into an adapter index and an
// entry index. For example, with adapters of 2 and 1 entries, entry 2 gives adapter 1, index 0.
// Negative or too-large numbers return false and leave the outputs untouched.
bool RenderDevice::FindEntry(int entry, int& adapter, int& index) const
{
    if (entry < 0)
        return false;
    for (int a = 0; a < adapterCount; ++a) {
        if (entry < adapters[a].entryCount) {
            adapter = a;
            index = entry;
            return true;
        }
        entry -= adapters[a].entryCount;
    }
    return false;
}

RenderDevice::DeviceEntry* RenderDevice::Entry(int entry)
{
    int adapter = 0, index = 0;
    return FindEntry(entry, adapter, index) ? &adapters[adapter].entries[index] : nullptr;
}

int RenderDevice::GetDeviceCount()
{
    int count = 0;
    for (int a = 0; a < adapterCount; ++a)
        count += adapters[a].entryCount;
    return count;
}

// On success it fills out and returns 1. If the entry does not exist or out is null, nothing is
// written and the entry number comes back.
int RenderDevice::GetDeviceInfo(int entry, DeviceInfo* out)
{
    DeviceEntry* e = Entry(entry);
    if (!e || !out)
        return entry;
    std::snprintf(out->name, sizeof(out->name), "%s", e->name);
    out->index = entry;
    out->hardware = e->type == gpu::DeviceType::Hardware;
    out->hardwareTnL = e->capabilities.hardwareTransformAndLight;
    return 1;
}

// Prefers the first hardware entry with hardware transform-and-light, then any hardware entry. A
// reference device is never chosen, so -1 means no hardware entry exists.
int RenderDevice::ChooseDefaultDevice()
{
    const int count = GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        DeviceEntry* e = Entry(i);
        if (e->type == gpu::DeviceType::Hardware && e->capabilities.hardwareTransformAndLight)
            return i;
    }
    for (int i = 0; i < count; ++i)
        if (Entry(i)->type == gpu::DeviceType::Hardware)
            return i;
    return -1;
}

int RenderDevice::GetModeCount(int entry)
{
    DeviceEntry* e = Entry(entry);
    return e ? e->modeCount : 0;
}

namespace {

void DescribeMode(int width, int height, int format, ModeInfo* out)
{
    out->width = width;
    out->height = height;
    out->bitsPerPixel = gpu::BitsPerPixel(format);
    std::snprintf(out->text, sizeof(out->text), "%d x %d x %dbpp", width, height, out->bitsPerPixel);
}

} // namespace

void RenderDevice::GetModeInfo(int entry, int mode, ModeInfo* out)
{
    DeviceEntry* e = Entry(entry);
    if (!e || !out || mode < 0 || mode >= e->modeCount)
        return;
    DescribeMode(e->modes[mode].width, e->modes[mode].height, e->modes[mode].format, out);
}

void RenderDevice::GetCurrentMode(ModeInfo* out)
{
    if (out)
        DescribeMode(currentMode.width, currentMode.height, currentMode.format, out);
}

int RenderDevice::GetCurrentDevice()
{
    return currentEntry;
}

// Matches on bit depth, not on exact format. When two formats of one entry have the same bit count
// and size, the first one in the sorted list is returned.
const RenderDevice::DeviceMode* RenderDevice::FindMode(int entry, int width, int height, int bitsPerPixel)
{
    DeviceEntry* e = Entry(entry);
    if (!e)
        return nullptr;
    for (int m = 0; m < e->modeCount; ++m)
        if (e->modes[m].width == width && e->modes[m].height == height &&
            gpu::BitsPerPixel(e->modes[m].format) == bitsPerPixel)
            return &e->modes[m];
    return nullptr;
}

bool RenderDevice::IsModeAvailable(int entry, int width, int height, int bitsPerPixel)
{
    return FindMode(entry, width, height, bitsPerPixel) != nullptr;
}

// An explicit entry is used only if it has the mode. Otherwise the search uses the same preference
// order as ChooseDefaultDevice, restricted to entries that have the requested mode.
int RenderDevice::ChooseFullScreenEntry(int width, int height, int bitsPerPixel, int entry)
{
    if (entry >= 0) {
        if (!FindMode(entry, width, height, bitsPerPixel)) {
            SetError("Video mode not supported on given device");
            return -1;
        }
        return entry;
    }
    const int count = GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        DeviceEntry* e = Entry(i);
        if (e->type == gpu::DeviceType::Hardware && e->capabilities.hardwareTransformAndLight &&
            FindMode(i, width, height, bitsPerPixel))
            return i;
    }
    for (int i = 0; i < count; ++i)
        if (Entry(i)->type == gpu::DeviceType::Hardware && FindMode(i, width, height, bitsPerPixel))
            return i;
    SetError("No hardware devices found that support the given video mode");
    return -1;
}

// An explicit entry only has to exist. Windowed devices take the desktop mode, so no mode check is
// made.
int RenderDevice::ChooseWindowedEntry(int entry)
{
    if (entry >= 0) {
        if (!Entry(entry)) {
            SetError("Device %d does not exist", entry);
            return -1;
        }
        return entry;
    }
    const int chosen = ChooseDefaultDevice();
    if (chosen < 0)
        SetError("No hardware devices found for a windowed device");
    return chosen;
}

// Fails if a device already exists. Shutdown must run before creating again.
int RenderDevice::CreateFullScreen(int width, int height, int bitsPerPixel, int entry)
{
    if (gpu) {
        SetError("The device has been created already");
        return -1;
    }
    const int chosen = ChooseFullScreenEntry(width, height, bitsPerPixel, entry);
    if (chosen < 0)
        return -1;
    // With desktopMode false, UseEntry only records the entry information and adapter. The mode is
    // set on the next line.
    UseEntry(chosen, false);
    // Cannot be null: ChooseFullScreenEntry returned this entry only after FindMode found the
    // mode.
    currentMode = *FindMode(chosen, width, height, bitsPerPixel);

    std::string reason;
    // The window is owned here, and it is sized to the mode before the device is created on it.
    ownWindow = platform::os::Window::Create("q3D Window", currentMode.width, currentMode.height,
                                             platform::os::WindowMode::DesktopFullScreen, &reason);
    if (!ownWindow) {
        SetError("Error creating D3D9 Device: %s", reason.c_str());
        return -1;
    }
    ownWindow->SetContentSize(currentMode.width, currentMode.height);
    ownWindow->Show();
    window = ownWindow.get();
    targetWidth = currentMode.width;
    targetHeight = currentMode.height;

    // currentMode must already hold the new format and depth format, because PresentParametersFor
    // reads them.
    const gpu::PresentParameters parameters = PresentParametersFor(window, currentMode.width, currentMode.height, false);
    gpu = gpu::GraphicsDevice::Create(parameters, &reason);
    if (!gpu) {
        SetError("Error creating D3D9 Device");
        Log("%s", reason.c_str());
        // Clearing both the pointer and the owned window leaves no window behind after a failed
        // creation.
        window = nullptr;
        ownWindow.reset();
        return -1;
    }
    // Publishes the device to the shared library state, through which other objects draw. It is
    // cleared again in Shutdown.
    Library().gpu = gpu.get();
    currentEntry = chosen;
    windowed = false;
    return Initialise();
}

// Records the entry's information and its adapter's ordinal in adapterInUse. With desktopMode, it
// also sets currentMode to the adapter's desktop size and format, taking behaviour and depth
// format from the entry's first mode.
bool RenderDevice::UseEntry(int entry, bool desktopMode)
{
    GetDeviceInfo(entry, &currentInfo);
    Log("Using device %d: %s", entry, currentInfo.name);
    if (desktopMode) {
        gpu::DisplayMode desktop;
        // If the display-mode query fails, the call fails before adapterInUse or currentMode
        // change.
        if (gpu::Failed(system->GetAdapterDisplayMode(0, desktop))) {
            SetError("Couldn't get default adapter's display mode");
            return false;
        }
    }
    int adapter = 0, index = 0;
    FindEntry(entry, adapter, index);
    adapterInUse = adapters[adapter].ordinal;
    if (desktopMode) {
        const DeviceEntry& e = adapters[adapter].entries[index];
        // modes[0] always exists, because Enumerate keeps only entries with modes.
        currentMode = DeviceMode{adapters[adapter].desktopMode.width, adapters[adapter].desktopMode.height,
                                 adapters[adapter].desktopMode.format, e.modes[0].behaviour, e.modes[0].depthFormat};
    }
    return true;
}

// Back-buffer format and depth format come from currentMode, so callers set currentMode first. The
// multisample setting in force is applied to every creation and reset.
gpu::PresentParameters RenderDevice::PresentParametersFor(WindowHandle target, int width, int height,
                                                          bool windowedTarget) const
{
    gpu::PresentParameters parameters;
    parameters.window = target;
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    parameters.backBufferFormat = currentMode.format;
    parameters.depthStencilFormat = currentMode.depthFormat;
    parameters.multisampleQuality = multisampleQuality;
    parameters.windowed = windowedTarget;
    return parameters;
}

int RenderDevice::CreateWindowed(WindowHandle newWindow, int entry)
{
    if (gpu) {
        SetError("The device has been created already");
        return -1;
    }
    if (!newWindow) {
        SetError("Error creating D3D9 Device: no window");
        return -1;
    }
    // UseEntry with desktopMode fills currentMode from the desktop before the parameters are
    // built.
    const int chosen = ChooseWindowedEntry(entry);
    if (chosen < 0 || !UseEntry(chosen, true))
        return -1;
    // The back buffer takes the caller's window client size, not the mode's size. The caller's
    // window is not owned.
    newWindow->GetClientSize(targetWidth, targetHeight);
    window = newWindow;

    const gpu::PresentParameters parameters = PresentParametersFor(window, targetWidth, targetHeight, true);
    std::string reason;
    gpu = gpu::GraphicsDevice::Create(parameters, &reason);
    if (!gpu) {
        SetError("Error creating D3D9 Device");
        Log("%s", reason.c_str());
        window = nullptr;
        return -1;
    }
    Library().gpu = gpu.get();
    currentEntry = chosen;
    windowed = true;
    return Initialise();
}

bool RenderDevice::MakeBufferBitmaps()
{
    gpu::Surface* back = gpu->GetBackBuffer();
    // The last argument tells the bitmap whether multisampling is off.
    backBufferBitmap = Bitmap::ForSurface("Back Buffer", back, multisampleQuality < 1);
    gpu::Surface* depth = gpu->GetDepthStencilSurface();
    depthBufferBitmap = Bitmap::ForDepthSurface("Z Buffer", depth);
    return true;
}

void RenderDevice::ReleaseBufferBitmaps()
{
    if (backBufferBitmap)
        backBufferBitmap->Release();
    if (depthBufferBitmap)
        depthBufferBitmap->Release();
    backBufferBitmap = depthBufferBitmap = nullptr;
}

const platform::gpu::Capabilities& RenderDevice::GetCurrentCapabilities() const
{
    // Returned while no entry is current, for example after Shutdown sets currentEntry to -1.
    static const gpu::Capabilities none{};
    int adapter = 0, index = 0;
    if (!FindEntry(currentEntry, adapter, index))
        return none;
    return adapters[adapter].entries[index].capabilities;
}

// Runs after each creation and each successful reset. It builds the buffer bitmaps and reads the
// device capabilities into cached flags. It returns every cached binding, render state, filter,
// light and transform to a known value matching the device, and creates the vertex and index
// buffers used to queue triangles. It returns 1, or -1 if those buffers cannot be made.
int RenderDevice::Initialise()
{
    const int depthBits = gpu::DepthBits(currentMode.depthFormat);
    stencilBits = gpu::StencilBits(currentMode.depthFormat);
    Log("Buffer Size: %dx%d", targetWidth, targetHeight);
    Log("Anti-Aliasing Samples: %d", multisampleQuality);
    Log("Color Bits: %d ZBuffer Bits: %d Stencil Bits: %d", gpu::BitsPerPixel(currentMode.format), depthBits,
        stencilBits);

    MakeBufferBitmaps();

    hardwareDevice = currentInfo.hardware;
    hardwareVertexProcessing = currentInfo.hardwareTnL;
    const gpu::Capabilities& caps = gpu->GetCapabilities();
    pixelShaderVersion = caps.pixelShaderVersion;
    vertexShaderVersion = caps.vertexShaderVersion;
    // Without pixel shader support, the "pixelshader" effect is unregistered.
    if (pixelShaderVersion == 0.0f)
        UnregisterEffect("pixelshader");
    // Multitexturing needs more than one simultaneous texture and blend stage, plus modulate
    // support. It is capped at 4: a device reporting 8 gets 4, one reporting 2 gets 2.
    maxTextureStages = 1;
    if (caps.maxSimultaneousTextures > 1 && caps.maxTextureBlendStages > 1 && caps.modulate)
        maxTextureStages = std::min(caps.maxSimultaneousTextures, 4);
    antialiasedLinesSupported = caps.antialiasedLines;
    gammaSupported = caps.fullScreenGamma;
    tableFogSupported = caps.tableFog;

    // Marks every internal material changed so its blends are applied again on this device.
    for (Material& m : internalMaterials)
        m.changed = 1;
    SetInternalMaterialBlends();
    // Unbinds all four stages on the device and clears the cached bindings, so the cache and the
    // device agree.
    for (int stage = 0; stage < 4; ++stage)
        gpu->SetTexture(stage, nullptr);
    std::fill(std::begin(stageTextures), std::end(stageTextures), StageBinding{});
    currentMaterial = nullptr;
    materialApplied = false;
    lastLayoutValid = false;
    overrideMaterial = nullptr;
    camera = nullptr;
    renderTarget = nullptr;
    SetUserValue(-1);
    rendering = false;

    // A lit vertex's colour is the light it gives off (emissive); the material gives the diffuse
    // and ambient colour the lights fall on. Model files rely on it: a black vertex does not glow.
    gpu->SetRenderState(gpu::RsEmissiveMaterialSource, 1);
    gpu->SetRenderState(gpu::RsDiffuseMaterialSource, 0);
    gpu->SetRenderState(gpu::RsColorVertex, 1);
    gpu->SetRenderState(gpu::RsSpecularEnable, 0);
    gpu->SetRenderState(gpu::RsNormalizeNormals, 1);
    gpu->SetRenderState(gpu::RsAlphaBlendEnable, 1);
    // When the device supports a greater-or-equal alpha compare, alpha testing is enabled against
    // 1, so texels with alpha 0 are not drawn.
    alphaTest = caps.alphaCompareGreaterEqual;
    alphaRef = 1;
    if (alphaTest) {
        gpu->SetRenderState(gpu::RsAlphaRef, 1);
        gpu->SetRenderState(gpu::RsAlphaFunc, CompareGreaterEqual);
        gpu->SetRenderState(gpu::RsAlphaTestEnable, 1);
    }
    using gpu::StageState;
    // Stage 0 multiplies texture colour by vertex diffuse colour, and texture alpha by the current
    // alpha.
    gpu->SetTextureStageState(0, StageState::ColorOp, TexOpModulate);
    gpu->SetTextureStageState(0, StageState::ColorArg1, gpu::ArgTexture);
    gpu->SetTextureStageState(0, StageState::ColorArg2, gpu::ArgDiffuse);
    gpu->SetTextureStageState(0, StageState::AlphaOp, TexOpModulate);
    gpu->SetTextureStageState(0, StageState::AlphaArg1, gpu::ArgTexture);
    gpu->SetTextureStageState(0, StageState::AlphaArg2, gpu::ArgCurrent);
    // Stage 1 reads texture coordinate set 1 and starts disabled, with its arguments prepared for
    // later enabling.
    gpu->SetTextureStageState(1, StageState::TexCoordIndex, 1);
    gpu->SetTextureStageState(1, StageState::ColorArg1, gpu::ArgTexture);
    gpu->SetTextureStageState(1, StageState::ColorArg2, gpu::ArgCurrent);
    gpu->SetTextureStageState(1, StageState::ColorOp, TexOpDisable);
    gpu->SetTextureStageState(1, StageState::AlphaOp, TexOpDisable);
    // Samplers 2 and 3 clamp their coordinates and use point filtering.
    for (int sampler = 2; sampler < 4; ++sampler) {
        gpu->SetSamplerState(sampler, gpu::SamplerState::AddressU, gpu::AddressClamp);
        gpu->SetSamplerState(sampler, gpu::SamplerState::AddressV, gpu::AddressClamp);
        gpu->SetSamplerState(sampler, gpu::SamplerState::MinFilter, gpu::FilterPoint);
        gpu->SetSamplerState(sampler, gpu::SamplerState::MagFilter, gpu::FilterPoint);
    }
    queue.clear();
    queue.reserve(kMaxQueuedTriangles);
    // The pool has the same byte size as the vertex buffer created below, and starts empty.
    pool.assign(std::size_t(kVertexPoolSize) * 44, 0);
    poolFill = 0;
    SetFilter(1, 2);
    SetMipFilter(1);
    SetFogMode(2);

    // A device reporting no light limit gets 128.
    maxActiveLights = caps.maxActiveLights > 0 ? caps.maxActiveLights : 128;
    // Each light slot up to the limit is switched on and then off, leaving all of them disabled.
    for (int i = 0; i < maxActiveLights; ++i) {
        gpu->EnableLight(i, true);
        gpu->EnableLight(i, false);
    }

    SetClearColor(0xFF000000u);
    Clear(true, true, true, nullptr);
    SetAmbient(0xFFFFFFFFu);
    ResetStats();

    // Reads the transforms and viewport back from the device so the cached copies start equal to
    // it.
    gpu->GetTransform(gpu::TransformKind::World, world.m);
    gpu->GetTransform(gpu::TransformKind::View, view.m);
    gpu->GetTransform(gpu::TransformKind::Projection, projection.m);
    const gpu::Viewport& vp = gpu->GetViewport();
    viewportX = vp.x;
    viewportY = vp.y;
    viewportWidth = vp.width;
    viewportHeight = vp.height;

    if (gpu::Failed(gpu->CreateBuffer(gpu::BufferKind::Vertex, std::size_t(kVertexPoolSize) * 44, &queueVertices)) ||
        gpu::Failed(gpu->CreateBuffer(gpu::BufferKind::Index16, std::size_t(kVertexPoolSize) * 2, &queueIndices))) {
        SetError("Error creating alpha triangle cache vertex buffer");
        return -1;
    }
    // The index buffer holds 0, 1, 2 and so on, so queued vertices are drawn in the order they sit
    // in the vertex buffer. The indices are 16-bit, so values past 65535 would wrap.
    void* indices = nullptr;
    queueIndices->Lock(0, 0, &indices);
    auto* index = static_cast<std::uint16_t*>(indices);
    for (int i = 0; i < kVertexPoolSize; ++i)
        index[i] = std::uint16_t(i);
    queueIndices->Unlock();

    lastFrameStart = TimeNow();
    Log("*****");
    return 1;
}

// Frees everything that must not outlive a device reset: the queue buffers, the buffer bitmaps and
// every prim's graphics buffers. RestoreResourcesAfterReset and Initialise rebuild them
// afterwards.
void RenderDevice::ReleaseResourcesForReset()
{
    if (queueVertices)
        queueVertices->Release();
    if (queueIndices)
        queueIndices->Release();
    queueVertices = queueIndices = nullptr;
    ReleaseBufferBitmaps();
    for (Prim* prim : Library().prims)
        prim->ReleaseBuffers();
}

// Stops at the first prim that cannot recreate its buffers. Prims after it are not restored.
int RenderDevice::RestoreResourcesAfterReset()
{
    for (Prim* prim : Library().prims) {
        if (prim->RecreateBuffers() < 0) {
            SetError("Error recreating default memory surface");
            return -1;
        }
    }
    return 1;
}

// Switches the existing device to a full-screen mode through a reset, not a new device. The entry
// and mode are chosen first and currentMode is set, then resources are released, then the device
// is reset and resized, and finally resources are restored and Initialise runs.
int RenderDevice::ChangeResolution(int width, int height, int bitsPerPixel, int entry)
{
    if (rendering) {
        SetError("Can't change resolution while rendering");
        return -1;
    }
    if (!gpu) {
        SetError("Error changing resolution: %s", gpu::ResultName(gpu::ErrorInvalidCall));
        return -1;
    }
    Log("Changing Resolution to %dx%dx%d\n*****", width, height, bitsPerPixel);
    const int chosen = ChooseFullScreenEntry(width, height, bitsPerPixel, entry);
    if (chosen < 0)
        return -1;
    UseEntry(chosen, false);
    // Safe to dereference: ChooseFullScreenEntry only returns an entry that has this mode.
    currentMode = *FindMode(chosen, width, height, bitsPerPixel);
    currentEntry = chosen;

    // Resources tied to the device must be released before Reset.
    ReleaseResourcesForReset();
    const gpu::PresentParameters parameters = PresentParametersFor(window, currentMode.width, currentMode.height, false);
    const gpu::Result result = gpu->Reset(parameters);
    // On failure, currentMode and currentEntry already describe the new choice and the released
    // resources stay released.
    if (gpu::Failed(result)) {
        SetError("Error changing resolution: %s", gpu::ResultName(result));
        return -1;
    }
    // Window size and target size follow the mode only after the reset succeeds.
    targetWidth = currentMode.width;
    targetHeight = currentMode.height;
    if (window) {
        window->SetContentSize(currentMode.width, currentMode.height);
        window->Show();
    }
    windowed = false;
    if (RestoreResourcesAfterReset() < 0)
        return -1;
    return Initialise();
}

int RenderDevice::ChangeResolutionWindowed(WindowHandle newWindow, int entry)
{
    if (rendering) {
        SetError("Can't change resolution while rendering");
        return -1;
    }
    if (!gpu || !newWindow) {
        SetError("Error changing resolution: %s", gpu::ResultName(gpu::ErrorInvalidCall));
        return -1;
    }
    Log("Changing Resolution\n*****");
    const int chosen = ChooseWindowedEntry(entry);
    if (chosen < 0 || !UseEntry(chosen, true))
        return -1;
    currentEntry = chosen;
    newWindow->GetClientSize(targetWidth, targetHeight);

    // Same release, reset and restore order as ChangeResolution, using the new window's client
    // size and windowed presentation.
    ReleaseResourcesForReset();
    const gpu::PresentParameters parameters = PresentParametersFor(newWindow, targetWidth, targetHeight, true);
    const gpu::Result result = gpu->Reset(parameters);
    if (gpu::Failed(result)) {
        SetError("Error changing resolution: %s", gpu::ResultName(result));
        return -1;
    }
    // The new window replaces the current one only after a successful reset. An owned full-screen
    // window is dropped when the caller supplies a different one.
    window = newWindow;
    if (ownWindow && ownWindow.get() != newWindow)
        ownWindow.reset();
    windowed = true;
    if (RestoreResourcesAfterReset() < 0)
        return -1;
    return Initialise();
}

int RenderDevice::SetMultisamples(int quality)
{
    if (rendering) {
        SetError("Can't change anti aliasing properties while rendering");
        return -1;
    }
    // Setting the same quality again does nothing and succeeds.
    if (quality == multisampleQuality)
        return 1;
    multisampleQuality = quality;
    // Without a device, the value is only stored and takes effect at the next creation.
    if (!gpu)
        return 1;
    // Reapplies the current window or mode through a reset, so the new quality reaches the present
    // parameters.
    if (windowed)
        return ChangeResolutionWindowed(window, currentEntry);
    return ChangeResolution(currentMode.width, currentMode.height, gpu::BitsPerPixel(currentMode.format), currentEntry);
}

int RenderDevice::GetMultisamples()
{
    return multisampleQuality;
}

int RenderDevice::GetMaxMultisamples()
{
    int levels = 0;
    // Returns 0 before any entry has been used, or if either the display format or the depth
    // format fails the check. The depth-format check writes levels last.
    if (adapterInUse < 0 ||
        gpu::Failed(system->CheckMultisample(adapterInUse, gpu::DeviceType::Hardware, currentMode.format, windowed,
                                             levels)) ||
        gpu::Failed(system->CheckMultisample(adapterInUse, gpu::DeviceType::Hardware, currentMode.depthFormat,
                                             windowed, levels)))
        return 0;
    // Converts the level count into the highest quality value: 4 levels give 3, and 0 levels give
    // 0.
    return std::max(0, levels - 1);
}

bool RenderDevice::IsTextureFormatSupported(int format, bool renderTarget)
{
    // Before a device exists, adapter 0 is checked against whatever format currentMode holds.
    const int adapter = adapterInUse >= 0 ? adapterInUse : 0;
    return !gpu::Failed(system->CheckDeviceFormat(adapter, gpu::DeviceType::Hardware, currentMode.format,
                                                  renderTarget ? gpu::UsageRenderTarget : gpu::UsageNone,
                                                  renderTarget ? gpu::ResourceType::Surface
                                                               : gpu::ResourceType::Texture,
                                                  format));
}

// Walks a fallback chain until the hardware accepts a format. Opaque formats fall back toward
// R5G6B5 and X1R5G5B5, and alpha formats toward A4R4G4B4 and A1R5G5B5. If both 16-bit members of a
// pair fail, the first one tried is returned anyway. For example, A8R8G8B8 goes to A4R4G4B4, then
// A1R5G5B5, then A4R4G4B4 is returned.
int RenderDevice::GetNearestTextureFormat(int format)
{
    bool tried565 = false, tried4444 = false;
    // Caps the walk at 32 steps; each pair ends within two tries anyway.
    for (int steps = 0; steps < 32; ++steps) {
        if (IsTextureFormatSupported(format, false))
            return format;
        switch (format) {
        case FormatR8G8B8: format = FormatX8R8G8B8; break;
        case FormatX8R8G8B8: case FormatX4R4G4B4: case FormatR3G3B2: case FormatP8: case FormatDXT1:
            format = FormatR5G6B5;
            break;
        case FormatR5G6B5: tried565 = true; format = FormatX1R5G5B5; break;
        case FormatX1R5G5B5:
            if (tried565)
                return FormatR5G6B5;
            format = FormatR5G6B5;
            break;
        case FormatA8R8G8B8: case FormatA8: case FormatDXT3: case FormatDXT5: format = FormatA4R4G4B4; break;
        case FormatA4R4G4B4: tried4444 = true; format = FormatA1R5G5B5; break;
        case FormatA1R5G5B5:
            if (tried4444)
                return FormatA4R4G4B4;
            format = FormatA4R4G4B4;
            break;
        // A format outside the chain is returned unchanged, supported or not.
        default:
            return format;
        }
    }
    return format;
}

bool RenderDevice::IsHardwareDevice()
{
    // False after Shutdown, because currentEntry is -1 even if currentInfo still holds the old
    // values.
    return currentInfo.hardware && currentEntry >= 0;
}

bool RenderDevice::IsHardwareVertexProcessing()
{
    return currentInfo.hardwareTnL && currentEntry >= 0;
}

int RenderDevice::GetMaxTextureStages()
{
    return maxTextureStages;
}

float RenderDevice::GetPixelShaderVersion()
{
    return pixelShaderVersion;
}

float RenderDevice::GetVertexShaderVersion()
{
    return vertexShaderVersion;
}

int RenderDevice::GetStencilBits()
{
    return stencilBits;
}

void RenderDevice::GetGammaRamp(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue)
{
    if (gpu && gammaSupported && red && green && blue)
        gpu->GetGammaRamp(red, green, blue);
}

void RenderDevice::SetGammaRamp(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue)
{
    if (gpu && gammaSupported && red && green && blue)
        gpu->SetGammaRamp(red, green, blue);
}

std::uint64_t RenderDevice::GetAvailablePhysicalMemory()
{
    return gpu::System::GetAvailablePhysicalMemory();
}

std::uint64_t RenderDevice::GetTotalPhysicalMemory()
{
    return gpu::System::GetTotalPhysicalMemory();
}

std::uint64_t RenderDevice::GetAvailableTextureMemory()
{
    return gpu ? gpu->GetAvailableTextureMemory() : 0;
}

std::uint64_t RenderDevice::GetTotalVideoMemory()
{
    return totalVideoMemory;
}

D3DBitmap* RenderDevice::GetBackBuffer()
{
    return backBufferBitmap;
}

D3DBitmap* RenderDevice::GetDepthBuffer()
{
    return depthBufferBitmap;
}

WindowHandle RenderDevice::GetWindow()
{
    return window;
}

void RenderDevice::ReleaseShaders(PtrList& shaders, const char* kind)
{
    while (!shaders.IsEmpty()) {
        // Always takes the head, removes it from the list, then releases it. The loop ends when
        // the list is empty, and leftover references are only logged.
        auto* shader = static_cast<gpu::Shader*>(shaders.GetHead()->item);
        shaders.Remove(shader);
        if (const int left = shader->Release(); left > 0)
            Log("%s shader released with %d references remaining", kind, left);
    }
}

// Releases and frees each effect and registry entry before the graphics objects those effects may
// use. Then it drops leftover prim buffers and texture images, the shaders, queue buffers, buffer
// bitmaps and the device. Finally it resets the fields that mark a device as present, so
// CreateFullScreen or CreateWindowed can run again.
void RenderDevice::Shutdown()
{
    for (Effect* effect : effects) {
        effect->Release(this, 0);
        Effect* toFree = effect;
        FreeEffect(&toFree);
    }
    effects.RemoveAll();
    for (RegistryEntry* entry : registry) {
        delete[] entry->parameters;
        delete entry;
    }
    registry.RemoveAll();

    LibraryState& library = Library();
    Log("*****");
    // Leftover prims are not deleted; only their graphics buffers are freed.
    if (!library.prims.empty()) {
        Log("[WARNING] %d D3DPrims left in memory on shutdown", int(library.prims.size()));
        for (Prim* prim : library.prims)
            prim->ReleaseBuffers();
    }
    if (library.namedTextures.GetCount() > 0) {
        Log("[WARNING] %d D3DBitmaps left in memory on shutdown", library.namedTextures.GetCount());
        // The loop relies on Unregister taking the record off the named list; otherwise it would
        // keep finding the same head.
        while (!library.namedTextures.IsEmpty()) {
            auto* record = static_cast<TextureRecord*>(library.namedTextures.GetHead()->item);
            // One release of each image gives the reference count that is logged, the larger of
            // the two. The loops below then release until the count reaches zero.
            int textureLeft = 0, surfaceLeft = 0;
            if (record->texture && (textureLeft = record->texture->Release()) == 0)
                record->texture = nullptr;
            if (record->surface && (surfaceLeft = record->surface->Release()) == 0)
                record->surface = nullptr;
            Log("          %s, Refs: %d", record->name, std::max(textureLeft, surfaceLeft));
            while (record->texture && record->texture->Release() > 0) {
            }
            while (record->surface && record->surface->Release() > 0) {
            }
            // Bitmaps still pointing at the record keep it; only its images are gone.
            record->texture = nullptr;
            record->surface = nullptr;
            record->Unregister();
        }
    }
    // Shaders still listed belong to effects of bitmaps that outlive the device; the effects
    // find them gone from the lists and do not release them again.
    ReleaseShaders(library.vertexShaders, "Vertex");
    ReleaseShaders(library.pixelShaders, "Pixel");
    if (queueVertices)
        queueVertices->Release();
    if (queueIndices)
        queueIndices->Release();
    queueVertices = queueIndices = nullptr;
    ReleaseBufferBitmaps();
    if (gpu) {
        // Objects still alive keep their memory copies; their OpenGL names go with the context.
        gpu.reset();
    }
    library.gpu = nullptr;
    rendering = false;
    // With no current entry, the capability and hardware queries fall back to their empty answers.
    currentEntry = -1;
    renderTarget = nullptr;
    window = nullptr;
    ownWindow.reset();
}
