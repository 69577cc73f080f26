/*
 * Emulates a Direct3D-style graphics device over an OpenGL 4.5 compatibility context that SDL
 * makes for one window. Only one device exists at a time: Create records it and a fresh nonzero
 * generation in file-scope variables, and the destructor clears them, so objects can tell whether
 * the context they were made in still lives. Drawing goes to a framebuffer the device owns, to
 * which BindTarget attaches the current colour target (surface or texture) and depth surface.
 * Present resolves a multisampled back buffer, blits it flipped into the window and swaps. The
 * creation methods check their arguments, and small buffers are placed into shared, persistently
 * mapped pages held in the drawing state.
 */
#include "platform/gpu/GraphicsDevice.h"

#include <algorithm>
#include <cstring>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <sys/sysinfo.h>

#include "engine/core/RenderTypes.h"
#include "platform/gpu/DrawState.h"
#include "platform/gpu/GlContext.h"
#include "platform/gpu/PixelFormat.h"
#include "platform/os/Window.h"

namespace platform::gpu {
namespace {

GraphicsDevice* currentDevice = nullptr;
// The generation of the living device, 0 when there is none. lastGeneration only grows, so each
// device gets a number no earlier one had.
std::uint32_t currentGeneration = 0;
std::uint32_t lastGeneration = 0;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

std::uint32_t CurrentGlGeneration()
{
    return currentGeneration;
}

GraphicsDevice* GraphicsDevice::Current()
{
    return currentDevice;
}

std::unique_ptr<GraphicsDevice> GraphicsDevice::Create(const PresentParameters& parameters, std::string* error)
{
    // Every failure text gets SDL's current error appended; the caller may also pass no error
    // string at all.
    auto fail = [&](const char* what) -> std::unique_ptr<GraphicsDevice> {
        if (error)
            *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (!parameters.window || !parameters.window->GetSdlWindow())
        return fail("no window");
    // Refused while another device lives, since currentDevice and the generation describe a single
    // context.
    if (currentDevice)
        return fail("a graphics device exists already");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(parameters.window->GetSdlWindow());
    if (!context)
        return fail("cannot create an OpenGL 4.5 context");
    // epoxy reports the version as major * 10 + minor, so 45 means 4.5.
    if (epoxy_gl_version() < 45) {
        SDL_GL_DeleteContext(context);
        return fail("OpenGL 4.5 is not available");
    }
    std::unique_ptr<GraphicsDevice> device(new GraphicsDevice());
    device->context = context;
    device->parameters = parameters;
    // Set before any GL work below, so resources made while the device builds its buffers record
    // this generation.
    device->generation = currentGeneration = ++lastGeneration;
    currentDevice = device.get();
    // A swap interval of 0 presents without waiting for the vertical blank.
    SDL_GL_SetSwapInterval(0);

    // Direct3D's conventions: depth 0..1 and the top row of every image first in memory.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glCreateFramebuffers(1, &device->drawFramebuffer);
    glCreateFramebuffers(1, &device->readFramebuffer);

    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    // At most kMaxLights lights are offered, however many OpenGL allows; samples are capped at 16.
    device->capabilities.maxActiveLights = std::min(maxLights, kMaxLights);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    device->capabilities.maxSamples = std::min(maxSamples, 16);
    GLint maxSize = 8192;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    device->capabilities.maxTextureWidth = device->capabilities.maxTextureHeight = maxSize;
    // Mesa's software rasterisers can spend seconds, even minutes, on one anisotropically filtered
    // draw at some views (the water's ripple map seen from the lake's surface); there a wish for
    // anisotropic filtering falls back to linear, as on hardware without it.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe")))
        device->capabilities.minAnisotropic = device->capabilities.magAnisotropic = false;
    for (auto& t : device->transforms)
        std::copy(kIdentity, kIdentity + 16, t.begin());
    // An identity gamma ramp: i * 257 spreads 0..255 over 0..65535 (255 * 257 = 65535), for red,
    // green and blue in turn.
    for (int i = 0; i < 256; ++i) {
        device->gammaRamp[i] = device->gammaRamp[256 + i] = device->gammaRamp[512 + i] = std::uint16_t(i * 257);
    }
    // On failure the unique_ptr destroys the half-built device, whose destructor clears
    // currentDevice again.
    if (Failed(device->MakeBuffers()))
        return fail("cannot make the back buffer");
    device->InitialiseDrawing();
    return device;
}

GraphicsDevice::~GraphicsDevice()
{
    ReleaseDrawing();
    ReleaseBuffers();
    if (targetSurface)
        targetSurface->Release();
    if (targetTexture)
        targetTexture->Release();
    if (targetDepth)
        targetDepth->Release();
    glDeleteFramebuffers(1, &drawFramebuffer);
    glDeleteFramebuffers(1, &readFramebuffer);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    // Cleared so that CurrentGlGeneration reports no context and Create accepts a new device.
    currentGeneration = 0;
    currentDevice = nullptr;
}

Result GraphicsDevice::MakeBuffers()
{
    // A zero or negative size in the parameters still yields a 1x1 back buffer.
    const int width = std::max(1, parameters.backBufferWidth);
    const int height = std::max(1, parameters.backBufferHeight);
    backBuffer = new Surface(SurfaceKind::BackBuffer, parameters.backBufferFormat, 0, width, height, Pool::Default,
                             parameters.multisampleQuality);
    depthStencil = new Surface(SurfaceKind::DepthStencil, 0, parameters.depthStencilFormat, width, height,
                               Pool::Default, parameters.multisampleQuality);
    // Rendering goes back to the new back buffer and depth surface, with a viewport covering them
    // whole.
    Hold(targetTexture, static_cast<Texture*>(nullptr));
    Hold(targetSurface, backBuffer);
    Hold(targetDepth, depthStencil);
    viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    BindTarget();
    return Ok;
}

void GraphicsDevice::ReleaseBuffers()
{
    if (backBuffer)
        backBuffer->Release();
    if (depthStencil)
        depthStencil->Release();
    backBuffer = depthStencil = nullptr;
}

Result GraphicsDevice::Reset(const PresentParameters& newParameters)
{
    if (!newParameters.window || !newParameters.window->GetSdlWindow())
        return ErrorInvalidCall;
    // A new window needs the context made current on it. If that fails, nothing is released and
    // the old parameters stay.
    if (newParameters.window != parameters.window &&
        SDL_GL_MakeCurrent(newParameters.window->GetSdlWindow(), static_cast<SDL_GLContext>(context)) != 0)
        return ErrorInvalidCall;
    // The old back buffer and depth surface go before new ones are made with the new size and
    // formats.
    ReleaseBuffers();
    parameters = newParameters;
    return MakeBuffers();
}

void GraphicsDevice::BindTarget()
{
    // Only a surface target draws into its multisampled renderbuffer; a texture target, or a
    // surface without samples, draws into a colour texture.
    const bool multisampled = !targetTexture && targetSurface && targetSurface->GetSamples() > 0;
    targetMultisampled = multisampled;
    if (multisampled) {
        glNamedFramebufferTexture(drawFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
        glNamedFramebufferRenderbuffer(drawFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       targetSurface->GetGlRenderbuffer());
    } else {
        Texture* color = targetTexture ? targetTexture : (targetSurface ? targetSurface->GetColorTexture() : nullptr);
        glNamedFramebufferTexture(drawFramebuffer, GL_COLOR_ATTACHMENT0, color ? color->PrepareForRendering() : 0, 0);
    }
    // A depth buffer must match the target's sampling; a mismatched one is left off.
    const bool depthMatches = targetDepth && (targetDepth->GetSamples() > 0) == multisampled;
    // Name 0 detaches the depth attachment, so a target without a matching depth surface draws
    // without depth or stencil.
    const GLuint depthName = depthMatches ? targetDepth->GetGlRenderbuffer() : 0;
    glNamedFramebufferRenderbuffer(drawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthName);
    // Also binds the device's framebuffer again, which Present leaves unbound, and restores the
    // viewport and depth range.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glDepthRangef(viewport.minZ, viewport.maxZ);
    // Marks the transforms to be sent again with the next draw.
    if (draw)
        draw->transformsDirty = true;
}

void GraphicsDevice::PrepareTarget()
{
    // Contents written from memory into the colour texture are pushed into the renderbuffer before
    // drawing over them. resolvePending then asks Resolve to copy the drawing back into the
    // texture.
    if (targetMultisampled) {
        if (!targetSurface->GetColorTexture()->IsReadyForRendering())
            PushToMultisampled();
        resolvePending = true;
        return;
    }
    Texture* color = targetTexture ? targetTexture : (targetSurface ? targetSurface->GetColorTexture() : nullptr);
    // Uploading may make the texture anew, so it is attached again.
    if (color && !color->IsReadyForRendering())
        BindTarget();
}

// Copies the back buffer's colour texture into its multisampled renderbuffer through a temporary
// framebuffer, the reverse of Resolve's copy.
void GraphicsDevice::PushToMultisampled()
{
    Texture* color = backBuffer->GetColorTexture();
    glNamedFramebufferTexture(readFramebuffer, GL_COLOR_ATTACHMENT0, color->PrepareForRendering(), 0);
    GLuint destination = 0;
    glCreateFramebuffers(1, &destination);
    glNamedFramebufferRenderbuffer(destination, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backBuffer->GetGlRenderbuffer());
    glBlitNamedFramebuffer(readFramebuffer, destination, 0, 0, color->GetWidth(), color->GetHeight(), 0, 0,
                           color->GetWidth(), color->GetHeight(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glDeleteFramebuffers(1, &destination);
}

void GraphicsDevice::Resolve()
{
    if (!backBuffer || backBuffer->GetSamples() == 0)
        return;
    Texture* color = backBuffer->GetColorTexture();
    if (!color->IsReadyForRendering()) {
        // Written from memory after the last resolve (which a lock makes first), so the texture
        // holds everything; the buffer drawn into takes it over.
        PushToMultisampled();
        resolvePending = false;
        return;
    }
    // A resolve runs only after PrepareTarget has recorded drawing since the last one.
    if (!resolvePending)
        return;
    resolvePending = false;
    // Blitting the renderbuffer into the single-sampled colour texture resolves its samples into
    // one value per pixel.
    const GLuint resolveFramebuffer = readFramebuffer;
    glNamedFramebufferTexture(resolveFramebuffer, GL_COLOR_ATTACHMENT0, color->PrepareForRendering(), 0);
    GLuint source = 0;
    glCreateFramebuffers(1, &source);
    glNamedFramebufferRenderbuffer(source, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backBuffer->GetGlRenderbuffer());
    glBlitNamedFramebuffer(source, resolveFramebuffer, 0, 0, color->GetWidth(), color->GetHeight(), 0, 0,
                           color->GetWidth(), color->GetHeight(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glDeleteFramebuffers(1, &source);
}

Result GraphicsDevice::BeginScene()
{
    // Scenes do not nest. BeginScene also binds the target again for the drawing that follows.
    if (inScene)
        return ErrorInvalidCall;
    inScene = true;
    BindTarget();
    return Ok;
}

Result GraphicsDevice::EndScene()
{
    if (!inScene)
        return ErrorInvalidCall;
    inScene = false;
    return Ok;
}

Result GraphicsDevice::Present()
{
    Resolve();
    Texture* color = backBuffer->GetColorTexture();
    // The back buffer's colour texture is readied for reading, then attached to the read
    // framebuffer as the blit's source.
    const GLuint name = color->PrepareForSampling();
    glNamedFramebufferTexture(readFramebuffer, GL_COLOR_ATTACHMENT0, name, 0);
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(parameters.window->GetSdlWindow(), &windowWidth, &windowHeight);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // The blit covers the whole window, but the clear first still pays: it tells the software
    // rasteriser not to load the window's old contents (fresh memory after a swap) into its tiles.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The back buffer holds its top row first; the window's first row is its bottom.
    const bool sameSize = windowWidth == color->GetWidth() && windowHeight == color->GetHeight();
    // The destination's y runs from windowHeight down to 0, which flips the image. A scaled blit
    // filters linearly, while one of equal size copies texels exactly.
    glBlitNamedFramebuffer(readFramebuffer, 0, 0, 0, color->GetWidth(), color->GetHeight(), 0, windowHeight,
                           windowWidth, 0, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(parameters.window->GetSdlWindow());
    // The blit left the window bound for drawing, so the device's framebuffer is bound again.
    BindTarget();
    return Ok;
}

Result GraphicsDevice::Clear(const Rect* rect, bool target, bool depth, bool stencil, std::uint32_t color, float z,
                             std::uint32_t stencilValue)
{
    BindTarget();
    PrepareTarget();
    GLbitfield mask = 0;
    if (target) {
        mask |= GL_COLOR_BUFFER_BIT;
        // color holds alpha in its top byte, then red, green and blue: 0x80FF0000 clears to red
        // 1.0, green 0, blue 0 and alpha 128/255.
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    }
    // Depth and stencil are cleared only when a depth surface is set.
    if (depth && targetDepth) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(z);
    }
    if (stencil && targetDepth) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(stencilValue));
    }
    // glClear honours the write masks and the scissor test, so they are opened for the clear and
    // restored afterwards.
    GLboolean colorMask[4], depthMask;
    GLint stencilMask;
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    if (rect) {
        glEnable(GL_SCISSOR_TEST);
        // A rectangle whose right lies before its left, or whose bottom lies above its top, clears
        // nothing rather than passing a negative size.
        glScissor(rect->left, rect->top, std::max(0, rect->Width()), std::max(0, rect->Height()));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    if (mask)
        glClear(mask);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glDepthMask(depthMask);
    glStencilMask(GLuint(stencilMask));
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    return Ok;
}

Surface* GraphicsDevice::GetBackBuffer()
{
    // Adds a reference that the caller must release.
    backBuffer->AddRef();
    return backBuffer;
}

Surface* GraphicsDevice::GetDepthStencilSurface()
{
    depthStencil->AddRef();
    return depthStencil;
}

Result GraphicsDevice::SetRenderTarget(Surface* surface, Texture* texture)
{
    // A surface or a texture is needed. A surface must carry a colour texture, and a texture must
    // have been made as a render target.
    if (!surface && !texture)
        return ErrorInvalidCall;
    if (surface && !surface->GetColorTexture())
        return ErrorInvalidCall;
    if (texture && !(texture->GetUsage() & UsageRenderTarget))
        return ErrorInvalidCall;
    Hold(targetSurface, surface);
    Hold(targetTexture, texture);
    // The viewport is reset to cover the whole new target.
    int width = 0, height = 0;
    GetRenderTargetSize(width, height);
    viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    BindTarget();
    return Ok;
}

Result GraphicsDevice::SetDepthStencilSurface(Surface* surface)
{
    // Null detaches depth; any other surface must be a depth-stencil one.
    if (surface && surface->GetKind() != SurfaceKind::DepthStencil)
        return ErrorInvalidCall;
    Hold(targetDepth, surface);
    BindTarget();
    return Ok;
}

void GraphicsDevice::GetRenderTargetSize(int& width, int& height) const
{
    if (targetTexture) {
        width = targetTexture->GetWidth();
        height = targetTexture->GetHeight();
    } else if (targetSurface) {
        width = targetSurface->GetWidth();
        height = targetSurface->GetHeight();
    } else {
        width = height = 0;
    }
}

Result GraphicsDevice::SetViewport(const Viewport& newViewport)
{
    int width = 0, height = 0;
    GetRenderTargetSize(width, height);
    // The viewport must have a positive size and lie wholly inside the current target.
    if (newViewport.x < 0 || newViewport.y < 0 || newViewport.width <= 0 || newViewport.height <= 0 ||
        newViewport.x + newViewport.width > width || newViewport.y + newViewport.height > height)
        return ErrorInvalidCall;
    viewport = newViewport;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glDepthRangef(viewport.minZ, viewport.maxZ);
    if (draw)
        draw->transformsDirty = true;
    return Ok;
}

Result GraphicsDevice::SetTransform(TransformKind kind, const float matrix[16])
{
    const int index = int(kind);
    if (index < 0 || index >= int(transforms.size()))
        return ErrorInvalidCall;
    std::copy(matrix, matrix + 16, transforms[std::size_t(index)].begin());
    if (draw) {
        // A new view transform makes the lights be sent again. Texture transforms belong to the
        // stage state, the others to the transforms.
        if (kind == TransformKind::View)
            draw->lightsDirty = true;
        if (index >= int(TransformKind::Texture0))
            draw->stagesDirty = true;
        else
            draw->transformsDirty = true;
    }
    return Ok;
}

void GraphicsDevice::GetTransform(TransformKind kind, float matrix[16]) const
{
    // An out-of-range kind reads the nearest valid transform rather than failing.
    const int index = std::clamp(int(kind), 0, int(transforms.size()) - 1);
    std::copy(transforms[std::size_t(index)].begin(), transforms[std::size_t(index)].end(), matrix);
}

Result GraphicsDevice::SetLight(int index, const LightParameters& light)
{
    // Indices run from 0 to maxActiveLights - 1.
    if (index < 0 || index >= capabilities.maxActiveLights)
        return ErrorInvalidCall;
    lights[std::size_t(index)] = light;
    if (draw)
        draw->lightsDirty = true;
    return Ok;
}

Result GraphicsDevice::EnableLight(int index, bool enable)
{
    if (index < 0 || index >= capabilities.maxActiveLights)
        return ErrorInvalidCall;
    // Only an actual change marks the lights to be sent again.
    if (lightEnabled[std::size_t(index)] != enable && draw)
        draw->lightsDirty = true;
    lightEnabled[std::size_t(index)] = enable;
    return Ok;
}

bool GraphicsDevice::IsLightEnabled(int index) const
{
    return index >= 0 && index < capabilities.maxActiveLights && lightEnabled[std::size_t(index)];
}

Result GraphicsDevice::SetGammaRamp(const std::uint16_t red[256], const std::uint16_t green[256],
                                    const std::uint16_t blue[256])
{
    // Stored as three runs of 256, red, green and blue, which GetGammaRamp splits again.
    std::copy(red, red + 256, gammaRamp.begin());
    std::copy(green, green + 256, gammaRamp.begin() + 256);
    std::copy(blue, blue + 256, gammaRamp.begin() + 512);
    // Drivers without gamma control (the offscreen one) simply keep the ramp.
    SDL_SetWindowGammaRamp(parameters.window->GetSdlWindow(), red, green, blue);
    return Ok;
}

void GraphicsDevice::GetGammaRamp(std::uint16_t red[256], std::uint16_t green[256], std::uint16_t blue[256]) const
{
    std::copy(gammaRamp.begin(), gammaRamp.begin() + 256, red);
    std::copy(gammaRamp.begin() + 256, gammaRamp.begin() + 512, green);
    std::copy(gammaRamp.begin() + 512, gammaRamp.end(), blue);
}

Result GraphicsDevice::CreateTexture(int width, int height, int levels, std::uint32_t usage, int format, Pool pool,
                                     Texture** out)
{
    *out = nullptr;
    if (width <= 0 || height <= 0 || width > capabilities.maxTextureWidth || height > capabilities.maxTextureHeight ||
        !CanConvert(format))
        return ErrorInvalidCall;
    // A level count of 0, a negative one or one beyond the full chain means the full chain.
    const int full = FullChainLevels(width, height);
    if (levels <= 0 || levels > full)
        levels = full;
    // Block-compressed formats cannot be render targets.
    if ((usage & UsageRenderTarget) && IsBlockCompressed(format))
        return ErrorInvalidCall;
    *out = new Texture(format, width, height, levels, false, usage, pool);
    return Ok;
}

Result GraphicsDevice::CreateCubeTexture(int edge, int levels, std::uint32_t usage, int format, Pool pool,
                                         Texture** out)
{
    *out = nullptr;
    // Cube textures are square, limited by the maximum texture width, and are never render
    // targets.
    if (edge <= 0 || edge > capabilities.maxTextureWidth || !CanConvert(format) || (usage & UsageRenderTarget))
        return ErrorInvalidCall;
    const int full = FullChainLevels(edge, edge);
    if (levels <= 0 || levels > full)
        levels = full;
    *out = new Texture(format, edge, edge, levels, true, usage, pool);
    return Ok;
}

Result GraphicsDevice::CreateSurface(int width, int height, int format, Pool pool, bool renderTarget, Surface** out)
{
    *out = nullptr;
    if (width <= 0 || height <= 0 || !CanConvert(format) || (renderTarget && IsBlockCompressed(format)))
        return ErrorInvalidCall;
    *out = new Surface(renderTarget ? SurfaceKind::RenderTarget : SurfaceKind::Plain, format, 0, width, height, pool, 0);
    return Ok;
}

Result GraphicsDevice::CreateDepthStencilSurface(int width, int height, int depthFormat, int multisampleQuality,
                                                 Surface** out)
{
    *out = nullptr;
    // The depth format must have depth bits; the multisample quality is passed on to the surface.
    if (width <= 0 || height <= 0 || DepthBits(depthFormat) == 0)
        return ErrorInvalidCall;
    *out = new Surface(SurfaceKind::DepthStencil, 0, depthFormat, width, height, Pool::Default, multisampleQuality);
    return Ok;
}

Result GraphicsDevice::CreateBuffer(BufferKind kind, std::size_t size, Buffer** out, int vertexStride)
{
    *out = nullptr;
    if (size == 0)
        return ErrorInvalidCall;
    Buffer* buffer = new Buffer(kind, size);
    // Small buffers are placed one after another in pages, so that the driver's data of
    // buffers made one after another lies together and drawing them in turn binds one buffer.
    constexpr std::size_t kPageSize = std::size_t(1) << 20, kLargest = std::size_t(1) << 16, kAlign = 16;
    // Vertex buffers whose stride is divisible by 4 start at a multiple of that stride, so their
    // vertex 0 is a whole vertex number within the page for base-vertex draws. Other buffers align
    // to 16 bytes.
    const std::size_t step = kind == BufferKind::Vertex && vertexStride > 0 && vertexStride % 4 == 0
                                 ? std::size_t(vertexStride)
                                 : kAlign;
    // Only buffers of up to 64 KiB go into pages, and only while a device exists; larger ones get
    // no page here.
    if (size <= kLargest && CurrentGlGeneration() != 0) {
        DrawState& d = *draw;
        // Rounds the used bytes up to the step: used 100 with stride 12 gives offset 108.
        auto placeAt = [&] { return d.page ? (d.page->used + step - 1) / step * step : 0; };
        // A buffer that would pass the page's end closes that page, and a reused or new page takes
        // the buffer.
        if (d.page && placeAt() + size > d.page->size)
            BufferPage::Close(d.page);
        // The kept empty page is reused when Reopen succeeds, and the swap leaves emptyPage null.
        // Otherwise it is freed and a new page is made.
        if (!d.page && d.emptyPage) {
            if (d.emptyPage->Reopen())
                std::swap(d.page, d.emptyPage);
            else
                BufferPage::Free(d.emptyPage);
        }
        if (!d.page) {
            d.page = new BufferPage();
            d.page->size = kPageSize;
            d.page->glGeneration = CurrentGlGeneration();
            glCreateBuffers(1, &d.page->glBuffer);
            // Mapped for good: a buffer's first upload is a copy into memory the page owns, made
            // before any draw reads that part, so it never waits for the draws of the others.
            // (Still writable by the driver's copy, should the mapping fail.)
            glNamedBufferStorage(d.page->glBuffer, GLsizeiptr(kPageSize), nullptr,
                                 GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT |
                                     GL_DYNAMIC_STORAGE_BIT);
            // Mapped persistently and coherently for the page's whole life, so writes through
            // mapping reach the buffer without unmapping.
            d.page->mapping = static_cast<std::uint8_t*>(glMapNamedBufferRange(
                d.page->glBuffer, 0, GLsizeiptr(kPageSize),
                GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT));
        }
        buffer->page = d.page;
        buffer->glBuffer = d.page->glBuffer;
        buffer->glGeneration = d.page->glGeneration;
        buffer->glOffset = placeAt();
        // used advances to the next 16-byte boundary after the buffer: offset 108 and size 240
        // give used 352.
        d.page->used = (buffer->glOffset + size + kAlign - 1) / kAlign * kAlign;
        ++d.page->live;
    }
    *out = buffer;
    return Ok;
}

// Keeps at most one emptied page, and only one from the current context that is still mapped.
// False leaves the page with the caller.
bool GraphicsDevice::KeepEmptyPage(BufferPage* page)
{
    if (!draw || draw->emptyPage || page->glGeneration != CurrentGlGeneration() || !page->mapping)
        return false;
    // Draws already sent may still read the page's last buffers.
    page->emptied = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!page->emptied)
        return false;
    draw->emptyPage = page;
    return true;
}

void GraphicsDevice::ForgetBuffer()
{
    // A deleted buffer may have been bound, so the bound names become unknown and the vertex
    // arrays are pointed afresh on the next draw.
    if (draw) {
        draw->arraysValid = false;
        draw->arrayBufferBound = draw->elementBufferBound = ~0u; // deleting unbinds
    }
}

void GraphicsDevice::ForgetTexture()
{
    // A texture that goes may have been bound to a stage, so the stages are sent again.
    if (draw)
        draw->stagesDirty = true;
}

std::uint32_t* GraphicsDevice::ConversionPixels(std::size_t count)
{
    // Scratch pixels that only grow; a pointer returned earlier is invalid after a call that makes
    // them grow.
    if (conversionPixels.size() < count)
        conversionPixels.resize(count);
    return conversionPixels.data();
}

Result GraphicsDevice::ReadFrontBuffer(std::uint32_t* pixels, int& width, int& height)
{
    // Reads the back buffer's colour texture after resolving it; with pixels null, only the size
    // is returned.
    Resolve();
    Texture* color = backBuffer->GetColorTexture();
    width = color->GetWidth();
    height = color->GetHeight();
    if (pixels) {
        LockedRect locked;
        if (Failed(color->LockLevel(0, 0, locked, true)))
            return ErrorInvalidCall;
        // Converts the locked level from the texture's format into pixels, stepping rows by the
        // lock's pitch.
        DecodeImage(color->GetFormat(), locked.bits, std::size_t(locked.pitch), width, height, pixels);
        color->UnlockLevel(0, 0);
    }
    return Ok;
}

std::uint64_t GraphicsDevice::GetAvailableTextureMemory() const
{
    // The software rasteriser keeps textures in system memory.
    struct sysinfo info {};
    // 0 when sysinfo fails. Otherwise the free RAM in bytes, since freeram counts units of
    // mem_unit bytes.
    if (sysinfo(&info) != 0)
        return 0;
    return std::uint64_t(info.freeram) * info.mem_unit;
}

} // namespace platform::gpu
