/*
 * Simulates and draws precipitation and lightning around a centre that moves with each update.
 * Load reads a cover grid from name.sgd (a height per four-unit cell, plus a covered flag) and
 * keywords from name.wfx, then sizes a particle pool to the maximum count. Only the first
 * currentCount particles are simulated and drawn; that count moves toward a target picked at each
 * interval. Update advances the lightning timers, gusts, velocity drift, the count and every
 * active particle, respawning those that fall below their stop height. Render and RenderEffectNode
 * draw the results, and Update does nothing while no grid is loaded.
 */
#include "world/environment/Weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/camera/Camera.h"
#include "engine/core/LittleEndianReader.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/VertexLayout.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteNode.h"
#include "media/Sound2D.h"
#include "renderer/Device.h"
#include "engine/core/MersenneTwister.h"
#include "world/World.h"

namespace {

bool Finite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Packs a grey in 0xAARRGGBB order, clamping each channel to 0..1 first: Grey(0.8, 0.04) gives
// alpha 10 and grey 204, 0x0ACCCCCC.
std::uint32_t Grey(float level, float alpha)
{
    const auto channel = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    const std::uint32_t g = channel(level);
    return channel(alpha) << 24 | g << 16 | g << 8 | g;
}

} // namespace

Weather::Weather()
{
    // Until the mission hands over its generator, a private one keeps the weather going.
    auto own = std::make_shared<MersenneTwister>(4357u);
    // The lambda holds the generator through a shared_ptr, so the generator lives as long as any
    // copy of random.
    random = [own] { return own->Next(); };
}

Weather::~Weather() { Release(); }

void Weather::Init(float x, float y, float z)
{
    // Release runs first, so the grid, sprites and sounds of an earlier weather are freed. The
    // defaults set here then hold until keywords change them.
    Release();
    centre = Vector3(x, y, z);
    type = None;
    creationRate[0] = creationRate[1] = 0.0f;
    radius = 100.0f;
    intervalDuration = 1.0f, intervalSpread = 0.5f;
    minimumCount = maximumCount = currentCount = targetCount = 0;
    transitionRate = 1;
    transitionTimer = 0.0f;
    velocityMinimum = velocityMaximum = meanVelocity = velocity = Vector3(0.0f, -48.0f, 0.0f);
    fallDirection = Vector3(0.0f, -1.0f, 0.0f);
    horizontalSpeed = 0.0f;
    brightnessBase = 0.4f, brightnessTop = 0.8f;
    intervalTimer = driftTimer = 0.0f;
    gust = Vector3();
    gustProgress = 0.0f;
    gustTimer = (FRandom() + 1.0f) * 20.0f;
    boltIndex = 0;
    strikeBase = strikeSpread = strikeTimer = flashTimer = flashDuration = 0.0f;
    lastThunder = -1;
}

void Weather::Load(const char* name, float newOffsetX, float newOffsetZ)
{
    // Device and camera are taken from the current world only when they are not already set, so
    // values set beforehand stand.
    if (!device)
        if (World* world = World::Current())
            device = world->device;
    if (!camera)
        if (World* world = World::Current())
            camera = world->camera;
    offsetX = newOffsetX;
    offsetZ = newOffsetZ;
    char path[512];
    // A null name reads files named only by their extension.
    std::snprintf(path, sizeof(path), "%s.sgd", name ? name : "");
    LoadCoverGrid(path);
    std::snprintf(path, sizeof(path), "%s.wfx", name ? name : "");
    LoadKeywords(path);

    particleMaterial = Material();
    particleMaterial.srcBlend = BlendSrcAlpha;
    particleMaterial.destBlend = BlendInvSrcAlpha;
    particleMaterial.lightingMode = 0;
    // The pool is built after the keywords, so its size is the parsed maximum; a negative maximum
    // gives an empty pool instead of a huge one.
    particles.assign(std::size_t(std::max(maximumCount, 0)), WeatherParticle());
    for (int i = 0; i < int(particles.size()); ++i)
        ResetParticle(i, true);
    // The mean velocity starts midway between the configured extremes.
    meanVelocity = velocity = (velocityMinimum + velocityMaximum) * 0.5f;
    if (type == Rain || type == Snow) {
        // For rain or snow, the first interval sets the count before the loop sound starts, so the
        // sound's volume, 0.7 with a full pool, matches that count.
        StartInterval();
        if (particleSound) {
            particleSound->loopCount = 0;
            particleSoundHandle = particleSound->Play(CountShare() * 0.7f, 0);
        }
    }
}

bool Weather::LoadCoverGrid(const char* path)
{
    gridWidth = gridHeight = 0;
    grid.clear();
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        return false;
    LittleEndianReader in(bytes.data(), bytes.size());
    // Layout: two little-endian 32-bit sizes, then width × height 16-bit entries. The sizes are
    // held in 64 bits, so their product cannot wrap: 65536 × 65536 would give 0 in 32 bits. On any
    // failure the grid stays empty.
    const std::uint64_t width = in.U32(), height = in.U32();
    // The sizes come from the file: the grid must be there in full before any look-up trusts them.
    if (in.Failed() || width == 0 || height == 0 || in.Remaining() / 2 < width * height) {
        if (device)
            device->Log("Weather: cover grid %s is damaged (%llu x %llu entries in %zu bytes), not used", path,
                        static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), bytes.size());
        return false;
    }
    // The entries decoded in one pass over their block: a map's grid has a few hundred thousand,
    // and reading them one checked field at a time cost more than reading the file.
    grid.resize(std::size_t(width * height));
    const std::uint8_t* entries = in.Block(grid.size() * 2);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = std::uint16_t(entries[2 * i] | entries[2 * i + 1] << 8);
    gridWidth = std::uint32_t(width);
    gridHeight = std::uint32_t(height);
    return true;
}

void Weather::LoadKeywords(const char* path)
{
    PackFile* file = PackFileOpen(path, "rt");
    if (!file)
        return;
    char line[256];
    // Reading stops at the end of the file or at the first empty line once CR and LF are stripped;
    // nothing after that line is parsed.
    while (PackFileGets(line, sizeof(line), file)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (!line[0])
            break;
        ParseLine(line);
    }
    PackFileClose(file);
}

std::unique_ptr<SpriteNode> Weather::LoadSprite(const char* name, bool quad)
{
    // An empty name or the word null means no sprite. A q3DError from loading is logged and also
    // gives null, so a missing sprite only leaves its slot empty.
    if (!name || !name[0] || std::strcmp(name, "null") == 0 || !device)
        return nullptr;
    auto node = std::make_unique<SpriteNode>();
    try {
        node->Load(device, name);
    } catch (const q3DError& error) {
        device->Log("Weather: %s", error.GetText());
        return nullptr;
    }
    node->billboard = quad ? 1 : 0;
    return node;
}

void Weather::ParseLine(const char* line)
{
    char keyword[256] = {}, a[256] = {}, b[256] = {}, c[256] = {};
    // The keyword is the first token and values points just past it, so every sscanf below reads
    // only the arguments.
    if (std::sscanf(line, "%255s", keyword) != 1)
        return;
    const char* values = line + std::strspn(line, " \t");
    values += std::strlen(keyword);
    float f[3] = {};
    int n[2] = {};
    // Accepts the line only if at least count numbers were read and those are finite; otherwise
    // nothing is assigned and the line is logged. Values that were not read stay zero in f.
    const auto floats = [&](int count) {
        const int read = std::sscanf(values, "%f %f %f", &f[0], &f[1], &f[2]);
        if (read >= count && Finite({f[0], count > 1 ? f[1] : 0.0f, count > 2 ? f[2] : 0.0f}))
            return true;
        if (device)
            device->Log("Weather: bad values in \"%s\", line ignored", line);
        return false;
    };
    const int names = std::sscanf(values, "%255s %255s %255s", a, b, c);
    if (std::strcmp(keyword, "PRECIPITATION_TYPE") == 0) {
        // Any other type name leaves the type as it was.
        if (std::strcmp(a, "RAIN") == 0)
            type = Rain;
        else if (std::strcmp(a, "SNOW") == 0)
            type = Snow;
    } else if (std::strcmp(keyword, "CREATION_RATE") == 0) {
        if (floats(2))
            creationRate[0] = f[0], creationRate[1] = f[1];
    } else if (std::strcmp(keyword, "PRECIPITATION_RADIUS") == 0) {
        if (floats(1))
            radius = f[0];
    } else if (std::strcmp(keyword, "PRECIPITATION_COLLISION_SPRITE") == 0) {
        // A missing name clears the matching slot, since LoadSprite returns null for it.
        collisionSprites[0] = LoadSprite(names >= 1 ? a : nullptr, true);
        collisionSprites[1] = LoadSprite(names >= 2 ? b : nullptr, true);
    } else if (std::strcmp(keyword, "PRECIPITATION_DROP_SPRITE") == 0) {
        dropSprites[0] = LoadSprite(names >= 1 ? a : nullptr, true);
        dropSprites[1] = LoadSprite(names >= 2 ? b : nullptr, true);
    } else if (std::strcmp(keyword, "PRECIPITATION_INTERVAL_DURATION") == 0) {
        // Given in minutes and stored in seconds: 2 and 0.5 give 120 s, give or take 30 s.
        if (floats(2))
            intervalDuration = f[0] * 60.0f, intervalSpread = f[1] * 60.0f;
    } else if (std::strcmp(keyword, "LIGHTNING_INTERVAL") == 0) {
        if (floats(2)) {
            strikeBase = f[0], strikeSpread = f[1];
            // The first strike waits the full base interval; later strikes add a random share of
            // the spread.
            strikeTimer = strikeBase;
        }
    } else if (std::strcmp(keyword, "LIGHTNING_SPRITE") == 0) {
        for (int i = 0; i < 2; ++i) {
            // Each LIGHTNING_SPRITE line replaces both bolts. Bolts blend with alpha onto what is
            // behind them and start invisible at alpha 0; a strike in Update raises the alpha.
            bolts[i] = LoadSprite(names > i ? (i == 0 ? a : b) : nullptr, false);
            if (bolts[i]) {
                bolts[i]->material->srcBlend = BlendSrcAlpha;
                bolts[i]->material->destBlend = BlendOne;
                bolts[i]->material->lightingMode = 0;
                bolts[i]->alpha = 0.0f;
            }
        }
        CreateOverlay();
    } else if (std::strcmp(keyword, "LIGHTNING_DURATION") == 0) {
        if (floats(1))
            flashDuration = f[0];
    } else if (std::strcmp(keyword, "LIGHTNING_SOUND_EFFECT") == 0) {
        thunderCount = 0;
        // Up to three thunder sounds are loaded. A name that fails to load is skipped, so thunder
        // stays packed from index 0 and thunderCount counts only the loaded sounds.
        for (int i = 0; i < 3 && i < names; ++i) {
            const char* sound = i == 0 ? a : i == 1 ? b : c;
            if (std::strcmp(sound, "null") == 0 || !soundSystem)
                continue;
            auto loaded = std::make_unique<Sound2D>();
            if (loaded->Create(soundSystem, sound) < 0) {
                if (device)
                    device->Log("Weather: Can't load %s", sound);
                continue;
            }
            loaded->volume = 1.0f;
            thunder[thunderCount++] = std::move(loaded);
        }
    } else if (std::strcmp(keyword, "PRECIPITATION_NUM_PARTICLES") == 0) {
        if (std::sscanf(values, "%d %d", &n[0], &n[1]) == 2) {
            // A minimum of INT_MIN has no absolute value; the pool is bounded anyway.
            int low = n[0] == INT32_MIN ? kMaxParticles : std::abs(n[0]);
            int high = n[1] == INT32_MIN ? kMaxParticles : std::abs(n[1]);
            if (low > high)
                std::swap(low, high);
            if (low == high)
                ++high;
            if (high > kMaxParticles) {
                if (device)
                    device->Log("Weather: %d particles asked, %d used", high, kMaxParticles);
                high = kMaxParticles;
                low = std::min(low, high);
            }
            minimumCount = low, maximumCount = high;
        }
    } else if (std::strcmp(keyword, "PRECIPITATION_TRANSITION_RATE") == 0) {
        if (std::sscanf(values, "%d", &n[0]) == 1)
            transitionRate = std::clamp(n[0], -kMaxParticles, kMaxParticles);
    } else if (std::strcmp(keyword, "PRECIPITATION_VELOCITY_RANGE_MIN") == 0) {
        if (floats(3))
            velocityMinimum = Vector3(f[0], f[1], f[2]);
    } else if (std::strcmp(keyword, "PRECIPITATION_VELOCITY_RANGE_MAX") == 0) {
        if (floats(3))
            velocityMaximum = Vector3(f[0], f[1], f[2]);
    } else if (std::strcmp(keyword, "PRECIPITATION_PARTICLE_SOUND_EFFECT") == 0) {
        if (names >= 1 && std::strcmp(a, "null") != 0 && soundSystem) {
            particleSound = std::make_unique<Sound2D>();
            // Unlike the thunder sounds, a particle sound that won't load aborts the load with
            // q3DError.
            if (particleSound->Create(soundSystem, a) < 0) {
                particleSound.reset();
                if (device)
                    device->Log("Can't load %s", a);
                throw q3DError("Can't load %s", a);
            }
        }
    } else if (std::strcmp(keyword, "PRECIPITATION_BRIGHTNESS") == 0) {
        if (floats(2))
            brightnessBase = f[0], brightnessTop = f[1];
    }
}

void Weather::CreateOverlay()
{
    if (overlay || !device)
        return;
    auto sprite = std::make_unique<Sprite>();
    D3DBitmap* bitmap = nullptr;
    device->CreateBitmap(&bitmap);
    // A 32 × 32 R5G6B5 bitmap is filled with bytes of 255, which makes every texel white. Rows
    // step by the pitch that the lock returns, and each row writes its 64 bytes of texels.
    if (!bitmap || bitmap->Create("lightningoverlaybitmap", 32, 32, FormatR5G6B5, 0) < 0) {
        device->Log("Weather: can't create the lightning overlay: %s",
                    bitmap && bitmap->GetLastError() ? bitmap->GetLastError() : "no bitmap");
        if (bitmap)
            bitmap->Destroy();
        return;
    }
    std::int32_t pitch = 0;
    if (auto* texels = static_cast<std::uint8_t*>(bitmap->LockLevel(0, &pitch, true))) {
        for (int y = 0; y < 32; ++y)
            std::memset(texels + std::size_t(y) * std::size_t(pitch), 255, std::size_t(32 * 2));
        bitmap->UnlockLevel();
    }
    sprite->material.texture[0] = bitmap;
    sprite->ownsTexture = true;
    sprite->material.srcBlend = BlendSrcAlpha;
    sprite->material.destBlend = BlendOne;
    sprite->material.lightingMode = 0;
    sprite->width = 32;
    sprite->height = 32;
    sprite->scale = 1.0f;
    overlay = std::move(sprite);
}

// The share of the pool in use: 150 of 300 gives 0.5, and a loop volume of 0.35.
float Weather::CountShare() const { return maximumCount > 0 ? float(currentCount) / float(maximumCount) : 0.0f; }

void Weather::UpdateSoundVolume()
{
    if (particleSound && particleSoundHandle >= 0)
        particleSound->SetVolume(CountShare() * 0.7f, particleSoundHandle);
}

int Weather::GridHeight(float x, float z, bool* covered) const
{
    if (covered)
        *covered = false;
    if (grid.empty())
        return 0;
    // Each grid entry covers four world units. The offsets shift world coordinates into grid
    // space, and adding 0.5 rounds to the nearest entry: x 10 with offset 0 gives 2.5, so entry 3.
    const float fx = (x + offsetX) * 0.25f, fz = (z + offsetZ) * 0.25f;
    // Also refuses NaN and the last half entry, which would round past the grid.
    if (!(fx >= 0.0f && fz >= 0.0f && fx < float(gridWidth) && fz < float(gridHeight)))
        return 0;
    const std::uint32_t i = std::uint32_t(fx + 0.5f), k = std::uint32_t(fz + 0.5f);
    if (i >= gridWidth || k >= gridHeight)
        return 0;
    // Entries are stored with z varying fastest: entry (i, k) sits at i × gridHeight + k.
    const std::uint16_t value = grid[std::size_t(i) * gridHeight + k];
    // The kCovered bit marks a covered cell; it is subtracted to leave the height.
    if (value & kCovered) {
        if (covered)
            *covered = true;
        return value - kCovered;
    }
    return value;
}

void Weather::ResetParticle(int index, bool fresh)
{
    if (index < 0 || index >= int(particles.size()))
        return;
    WeatherParticle& particle = particles[std::size_t(index)];
    particle.position = centre;
    // A fresh rain particle starts 1 to 57 units above the centre (snow: 1 to 78), so the column
    // fills at once. A respawned one starts high, 40 to 57 (snow: 60 to 78), so drops keep falling
    // in from above.
    if (type == Rain)
        particle.position.y += float(fresh ? 1 + Random() % 57 : 40 + Random() % 18);
    else if (type == Snow)
        particle.position.y += float(fresh ? 1 + Random() % 78 : 60 + Random() % 19);
    // Horizontal offsets run from -0.5 to just under 0.5 times the radius around the centre.
    particle.position.x += (float(Random() % 1000) - 500.0f) * radius * 0.001f;
    particle.position.z += (float(Random() % 1000) - 500.0f) * radius * 0.001f;
    if (type == Rain) {
        for (WeatherLineVertex& v : particle.line)
            v = WeatherLineVertex{{particle.position.x, particle.position.y, particle.position.z}, 0, {0, 0, 0, 0}};
        // line[1] is the nearly transparent tail. line[0] is the head, brighter by up to 0.25 at
        // random, and Update offsets it along the fall direction.
        particle.line[1].colour = Grey(brightnessTop, 0.04f);
        particle.line[0].colour = Grey(brightnessBase + float(Random() % 1000) * 0.001f * 0.25f, 0.7f);
    }
    bool covered = false;
    particle.stopHeight = float(GridHeight(particle.position.x, particle.position.z, &covered));
    particle.covered = covered;
}

void Weather::StartInterval()
{
    if (type != Rain && type != Snow)
        return;
    // The interval lasts intervalDuration plus a random part of ±intervalSpread: random values
    // from -500 to 499, times 0.002, give about -1 to 1.
    intervalTimer = (float(Random() % 1000) - 500.0f) * intervalSpread * 0.002f + intervalDuration;
    const int spread = maximumCount - minimumCount;
    // The target lies in [minimumCount, maximumCount).
    targetCount = minimumCount + (spread > 0 ? int(Random() % std::uint32_t(spread)) : 0);
    transitionTimer = 0.0f;
    // From zero the count jumps straight to the target instead of ramping, so the weather starts
    // at full strength.
    if (currentCount == 0)
        currentCount = targetCount;
}

Vector3 Weather::CameraForward() const
{
    return camera ? Vector3(camera->world.m[8], camera->world.m[9], camera->world.m[10]) : Vector3(0, 0, 1);
}

void Weather::Update(const WeatherStep& step)
{
    float dt = step.dt;
    // While missionResult reports a non-zero result, the step's dt is replaced by the device's
    // frame time, converted from milliseconds to seconds.
    if (missionResult && missionResult() != 0 && device)
        dt = float(device->GetFrameTime()) * 0.001f;
    // Without a cover grid nothing advances, lightning included.
    if (!HasGrid())
        return;
    centre = Vector3(step.x, step.y, step.z);

    // Any loaded bolt keeps the lightning going: a strike on a missing one only draws nothing.
    if (bolts[0] || bolts[1]) {
        strikeTimer -= dt;
        if (strikeTimer < 0.0f) {
            boltIndex = int(Random() & 1);
            // The bolt is placed 10 units inside the far plane, in a direction turned from the
            // camera's horizontal view by FRandom × π/2 − π/4 about the vertical axis. It is
            // raised 120 units plus 30 × FRandom above the centre.
            const float turn = FRandom() * 1.5707964f - 0.7853982f;
            const Vector3 forward = CameraForward();
            const float c = std::cos(turn), s = std::sin(turn);
            const Vector3 direction(forward.x * c + forward.z * s, 0.0f, -forward.x * s + forward.z * c);
            const float far = camera ? camera->GetFar() : 1000.0f;
            boltPosition.x = centre.x + direction.x * (far - 10.0f);
            boltPosition.z = centre.z + direction.z * (far - 10.0f);
            boltPosition.y = FRandom() * 30.0f + centre.y + 120.0f;
            const float size = FRandom() * 0.8f + 0.4f;
            if (bolts[boltIndex]) {
                bolts[boltIndex]->scale = Vector3(size, size, size);
                bolts[boltIndex]->position = boltPosition;
            }
            // Each strike plays one random loaded thunder sound, and lastThunder keeps its index.
            if (thunderCount > 0) {
                lastThunder = int(Random() % std::uint32_t(thunderCount));
                thunder[lastThunder]->Play();
            }
            flashTimer = flashDuration;
            strikeTimer = FRandom() * strikeSpread + strikeBase;
        }
    }
    // The flash fades linearly: with a duration of 0.5 and 0.25 left, the bolt's alpha is 0.5.
    if (flashTimer > 0.0f) {
        flashTimer = std::max(flashTimer - dt, 0.0f);
        if (bolts[boltIndex])
            bolts[boltIndex]->alpha = flashDuration > 0.0f ? flashTimer / flashDuration : 0.0f;
    }

    if (particles.empty())
        return;

    // A new gust is picked when gustTimer runs out. While gustProgress is under 1, the gust is
    // shrunk each step by its share of progress and added to the mean velocity, and the fall
    // direction and horizontal speed are recomputed. Once progress reaches 1 the gust is zeroed.
    gustTimer -= dt;
    if (gustTimer < 0.0f) {
        gust = Vector3((FRandom() - 0.5f) * 20.0f + 30.0f, 0.0f, (FRandom() - 0.5f) * 20.0f + 30.0f);
        gustProgress = 0.0f;
        gustTimer = FRandom() * 5.0f + 10.0f;
    }
    if (gustProgress < 1.0f) {
        gust = gust - gust * gustProgress;
        velocity = meanVelocity + gust;
        fallDirection = velocity;
        fallDirection.Normalize();
        horizontalSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    } else {
        gust = Vector3();
    }
    // Progress advances by 0.025 per second, and only while gustTimer is below 40.
    if (gustTimer < 40.0f)
        gustProgress += dt * 0.025f;

    if (type == Rain || type == Snow) {
        // Every 10 seconds each axis of the mean velocity moves by up to ±2.5 and is clamped into
        // the configured range. The range is ordered per axis, so a swapped min and max still give
        // a valid clamp. The velocity is then reset to the new mean.
        driftTimer -= dt;
        if (driftTimer < 0.0f) {
            driftTimer += 10.0f;
            for (int axis = 0; axis < 3; ++axis) {
                float& mean = (&meanVelocity.x)[axis];
                mean += (float(Random() % 1000) - 500.0f) * 0.001f * 5.0f;
                const float low = std::min((&velocityMinimum.x)[axis], (&velocityMaximum.x)[axis]);
                const float high = std::max((&velocityMinimum.x)[axis], (&velocityMaximum.x)[axis]);
                mean = std::clamp(mean, low, high);
            }
            velocity = meanVelocity;
            horizontalSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
            fallDirection = meanVelocity;
            fallDirection.Normalize();
        }
    }

    // Every 0.1 s the count moves toward the target by |transitionRate| without overshooting: from
    // 100 to 250 at rate 40 it goes 140, 180, 220, 250. The loop sound's volume follows each step.
    if (currentCount != targetCount) {
        transitionTimer += dt;
        if (transitionTimer > 0.1f) {
            transitionTimer -= 0.1f;
            const int rate = std::abs(transitionRate);
            currentCount = currentCount < targetCount ? std::min(currentCount + rate, targetCount)
                                                      : std::max(currentCount - rate, targetCount);
            UpdateSoundVolume();
        }
    }

    intervalTimer -= dt;
    if (intervalTimer < 0.0f)
        StartInterval();

    World* world = World::Current();
    // Only the first currentCount particles are alive, clamped to the pool size.
    const int active = std::clamp(currentCount, 0, int(particles.size()));
    for (int i = 0; i < active; ++i) {
        WeatherParticle& particle = particles[std::size_t(i)];
        if (particle.splashTimer > 0.0f)
            particle.splashTimer -= dt;
        const Vector3 stepped = velocity * dt;
        particle.position = particle.position + stepped;
        if (type == Rain) {
            const Vector3& p = particle.position;
            for (WeatherLineVertex& v : particle.line)
                v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
            // Each frame the rain streak is rebuilt from the particle's position, with a random
            // length of 0.1 to about 1.5 units along the fall direction.
            const float length = float(Random() % 1000) * 0.001f * 1.4f + 0.1f;
            particle.line[0].position[0] += fallDirection.x * length;
            particle.line[0].position[1] += fallDirection.y * length;
            particle.line[0].position[2] += fallDirection.z * length;
        } else if (type == Snow) {
            // Snow wanders: each horizontal axis adds a random share of up to ±half its own step,
            // and the vertical axis a sixth of that.
            particle.position.x += (float(Random() % 1000) - 500.0f) * 0.001f * stepped.x;
            particle.position.y += (float(Random() % 1000) - 500.0f) * 0.001f * stepped.y * 0.16666667f;
            particle.position.z += (float(Random() % 1000) - 500.0f) * 0.001f * stepped.z;
        }
        // The stop height is refreshed only when the particle moves more than 0.01 sideways in a
        // step. With water patches in the world, it is raised to the water surface wherever that
        // is higher.
        if (std::fabs(stepped.x) > 0.01f || std::fabs(stepped.z) > 0.01f) {
            bool covered = false;
            particle.stopHeight = float(GridHeight(particle.position.x, particle.position.z, &covered));
            particle.covered = covered;
            if (world && !world->patches.empty())
                particle.stopHeight = std::max(particle.stopHeight, world->GetWaterHeight(particle.position));
        }
        // A particle below its stop height leaves a splash one time in five, placed at the stop
        // height and lasting 0.41 s, and then respawns.
        if (particle.position.y < particle.stopHeight) {
            if (Random() % 5 == 0) {
                particle.splashTimer = 0.41f;
                particle.splash = Vector3(particle.position.x, particle.stopHeight, particle.position.z);
            }
            ResetParticle(i, false);
        }
    }
}

void Weather::Render()
{
    if (!device || !camera)
        return;
    const Vector3 eye = camera->world.GetTranslation();
    const Vector3 forward = CameraForward();
    // Particles are drawn only within a cone around the view direction; its cosine limit is 0.72
    // for rain and a wider 0.4 for snow.
    const float cone = type == Snow ? 0.4f : 0.72f;
    const auto inView = [&](const Vector3& p) {
        Vector3 to = p - eye;
        to.Normalize();
        return forward.Dot(to) > cone;
    };
    const int active = std::clamp(currentCount, 0, int(particles.size()));
    // Streak vertices are already in world space, so the world transform is the identity.
    const Matrix4 identity;
    if (type == Rain && active > 0) {
        // One draw for all streaks: they share one material.
        std::vector<WeatherLineVertex> lines;
        lines.reserve(std::size_t(active) * 2);
        for (int i = 0; i < active; ++i)
            if (inView(particles[std::size_t(i)].position))
                lines.insert(lines.end(), particles[std::size_t(i)].line, particles[std::size_t(i)].line + 2);
        if (!lines.empty()) {
            VertexLayout layout;
            layout.InitColoredTextured2();
            device->SetWorldTransform(&identity);
            device->DrawUserPrimitives(PrimLineList, lines.data(), int(lines.size()), &layout, nullptr, 0,
                                       &particleMaterial);
        }
    } else if (type == Snow && dropSprites[0]) {
        for (int i = 0; i < active; ++i) {
            const WeatherParticle& particle = particles[std::size_t(i)];
            if (!inView(particle.position))
                continue;
            const float d2 = particle.position.DistanceSquared(eye);
            // Snow fades with squared distance: full at the eye, 0.75 at half the radius, and 0 at
            // the radius and beyond.
            dropSprites[0]->alpha = radius > 0.0f ? std::max(0.0f, 1.0f - d2 / (radius * radius)) : 0.0f;
            dropSprites[0]->position = particle.position;
            dropSprites[0]->UpdateTransform(0.0f);
            dropSprites[0]->Draw(device);
        }
    }
    if (type == Rain && collisionSprites[0]) {
        for (int i = 0; i < active; ++i) {
            WeatherParticle& particle = particles[std::size_t(i)];
            if (particle.splashTimer <= 0.0f)
                continue;
            // A splash out of view is ended at once rather than kept for later.
            if (!inView(particle.splash)) {
                particle.splashTimer = 0.0f;
                continue;
            }
            collisionSprites[0]->position = particle.splash + Vector3(0.0f, 0.3f, 0.0f);
            // Splash alpha starts at 0.5 (0.41 × 1.2195122) and falls to 0 as the timer runs out.
            // It is drawn 0.3 above the ground with depth testing off, which is turned back on
            // after each splash.
            collisionSprites[0]->alpha = particle.splashTimer * 1.2195122f;
            collisionSprites[0]->UpdateTransform(0.0f);
            device->SetZEnable(false);
            collisionSprites[0]->Draw(device);
            device->SetZEnable(true);
        }
    }
    // During a flash the white overlay is drawn at half the bolt's alpha, scaled so its 32 pixels
    // span the larger side of the target: a width of 1920 gives scale 60.
    if (overlay && bolts[boltIndex] && bolts[boltIndex]->alpha != 0.0f) {
        overlay->alpha = std::max(bolts[boltIndex]->alpha * 0.5f, 0.0f);
        overlay->x = overlay->y = 0;
        // Stretched over the whole target.
        overlay->scale = float(std::max(device->GetTargetWidth(), device->GetTargetHeight())) / 32.0f;
        overlay->Draw(device);
    }
}

void Weather::RenderEffectNode()
{
    // Draws the bolt of the last strike in world space, at its stored position with no rotation,
    // and only while its flash alpha is not zero.
    SpriteNode* bolt = bolts[boltIndex].get();
    if (!HasGrid() || !bolt || bolt->alpha == 0.0f || !device)
        return;
    const Matrix4 identity;
    device->SetWorldTransform(&identity);
    bolt->position = boltPosition;
    bolt->rotation = Matrix3();
    bolt->UpdateTransform(0.0f);
    bolt->Draw(device);
}

void Weather::Release()
{
    // With the grid emptied and its sizes zeroed, GridHeight returns 0 everywhere. Sounds are
    // destroyed before their objects go, and the loop sound is stopped first when it has a handle.
    grid.clear();
    gridWidth = gridHeight = 0;
    particles.clear();
    currentCount = targetCount = 0;
    overlay.reset();
    for (auto& bolt : bolts)
        bolt.reset();
    for (auto& sound : thunder) {
        if (sound)
            sound->Destroy();
        sound.reset();
    }
    thunderCount = 0;
    for (auto& sprite : collisionSprites)
        sprite.reset();
    for (auto& sprite : dropSprites)
        sprite.reset();
    if (particleSound) {
        if (particleSoundHandle >= 0)
            particleSound->Stop(particleSoundHandle);
        particleSound->Destroy();
    }
    particleSound.reset();
    particleSoundHandle = -1;
}
