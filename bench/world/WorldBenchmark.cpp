// World::Load of the demo map against reading the same files into memory, the CPU time of one
// frame of a 256 x 256-cell map with 5 000 objects (CollectVisible, terrain, objects, present)
// against an empty frame on the same device, and one world pick along a sight line on the demo map
// against brute force over the same triangles.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/framework/ArenaAlloc.h"
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/DemoDataSession.h"
#include "bench/support/FrameCpu.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/ReadFilesBaseline.h"
#include "engine/binding/RendererBinding.h"
#include "engine/camera/Camera.h"
#include "engine/filesystem/PackFile.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/Q3dWriter.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "world/map/MapDescription.h"
#include "world/terrain/TerrainPatch.h"
#include "world/World.h"

namespace {

// Creates the parent folders, then replaces any existing file with the bytes; a failed open or
// write is not reported.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One device for the whole run, in a folder of its own that sees the demo data's maps.
struct Bench {
    // The session, device and camera members are initialised before this body runs, so the camera
    // is built on the session's device; "Large" exists before WriteLargeMap writes into it, and
    // the session's listings are waited on only after the large map's files are on disk.
    Bench()
    {
        std::filesystem::create_directories("Large");
        camera = std::make_unique<Camera>(device);
        WriteLargeMap();
        session.WaitForSettledListings();
    }
    ~Bench()
    {
        camera.reset();
    }

    // 256 x 256 cells of rolling ground, four tiles, 5 000 boxes of two models.
    void WriteLargeMap()
    {
        // Each tile's colour is 0xFF306020 plus i times 0x00201008, so tile 3 is 0xFF306020 +
        // 0x00603018 = 0xFF909038.
        for (int i = 0; i < 4; ++i)
            WriteBytes("Large/tiles/" + std::to_string(i) + ".tga",
                       WriteTga(TgaImage(32, 32, 0xFF306020u + 0x00201008u * std::uint32_t(i)), 24));
        // Each model is a single object with one default material, written as its own q3d file
        // next to the tiles.
        Q3dObject box;
        box.materials.push_back(Q3dMaterial{});
        AddQ3dBox(box, 15, 30, 15, 0, 0xFFA0A0A0u);
        WriteBytes("Large/models/box.q3d", WriteQ3dModel({box}));
        Q3dObject pole;
        pole.materials.push_back(Q3dMaterial{});
        AddQ3dCylinder(pole, 5, 3, 80, 8, 0, 0xFF806040u);
        WriteBytes("Large/models/pole.q3d", WriteQ3dModel({pole}));
        MapFile map;
        map.width = map.height = 256;
        // Called once width and height are set and before heightData and colorData are filled.
        map.SizeBlocks();
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) {
                // heightData holds three bytes per cell and only the first is written; 100 +
                // 40·sin·cos stays within 60 to 140, so the uint8 cast never wraps, and column 0
                // is always 100.
                map.heightData[std::size_t(r * 256 + c) * 3] =
                    std::uint8_t(100 + 40 * std::sin(float(c) * 0.07f) * std::cos(float(r) * 0.05f));
                // The tile index makes a checkerboard of 16 x 16-cell squares cycling through the
                // four tiles, e.g. column 20, row 40 gives (1 + 2) % 4 = 3.
                map.colorData[std::size_t(r * 256 + c)] = std::uint16_t((c / 16 + r / 16) % 4);
            }
        map.heightScale = 0.3f;
        map.cellSize = 10.0f;
        map.tileDirectory = "Large/tiles/";
        map.objectDirectory = "Large/models/";
        map.cloudTexture = "Maps/Sky/clouds.tga";
        map.groups = {"Props"};
        // Entry 0 is the box and entry 1 the pole; placements alternate between them through i %
        // 2, so each gets 2 500.
        map.entries = {{"box.q3d", "box", {}, 0, 0}, {"pole.q3d", "pole", {}, 0, 0}};
        // A fixed seed and a linear congruential step give the same layout on every run; seed >> 8
        // keeps 24 bits, so dividing by 16777216 yields [0, 1), scaled to x and z in [-1250,
        // 1250).
        std::uint32_t seed = 12345;
        for (int i = 0; i < 5000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float x = float(seed >> 8) / 16777216.0f * 2500.0f - 1250.0f;
            seed = seed * 1664525u + 1013904223u;
            const float z = float(seed >> 8) / 16777216.0f * 2500.0f - 1250.0f;
            MapFilePlacement p;
            // Every object sits at height 30 whatever the ground height beneath it.
            p.position[0] = x, p.position[1] = 30.0f, p.position[2] = z;
            p.library = i % 2;
            map.placements.push_back(p);
        }
        WriteBytes("Large/area.mpb", WriteMapFile(map));
    }

    // Declared first so the device and camera initialisers below read a session that is already
    // made.
    DemoDataSession session{BEXAL_DATA_DIR, "bexal-world-bench", 320, 240};
    Device* device = session.device;
    std::unique_ptr<Camera> camera;
};

// A function-local static, built by the first benchmark that asks and kept until exit, so every
// benchmark shares one device and camera.
Bench& TheBench()
{
    static Bench bench;
    return bench;
}

// On a map that fails to load, the benchmark is marked skipped with the map's error and the world
// is never loaded.
bool LoadDemoWorld(benchmark::State& state, Bench& bench, MapDescription& map, World& world)
{
    if (!map.Load("Maps/Demo/area.mpb")) {
        state.SkipWithError(map.GetLastError());
        return false;
    }
    world.Load(&map, bench.device, bench.camera.get());
    return true;
}

// Each iteration builds, loads, unloads and frees the arenas, so every timed load starts from
// freshly emptied arenas.
void BM_WorldLoadDemoMap(benchmark::State& state)
{
    Bench& bench = TheBench();
    for (auto _ : state) {
        // The large world, once made, must not be the current one while this runs.
        MapDescription map;
        World world;
        if (!LoadDemoWorld(state, bench, map, world))
            return;
        // Keeps the loaded patches observable so the load cannot be dropped as unused.
        benchmark::DoNotOptimize(world.patches.data());
        world.Unload();
        ArenaFreeAll();
    }
}

// The baseline: every file of the demo map's folders read into memory, as the load reads them.
void BM_ReadDemoMapFiles(benchmark::State& state)
{
    // Called only so the session exists before the demo folders are listed by the same relative
    // paths the load uses.
    TheBench();
    std::vector<std::string> files;
    for (const char* folder : {"Maps/Demo", "Maps/tWorld", "Maps/Sky", "Maps/Water"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path().string());
    ReadFilesIntoMemory(state, files);
}

struct LargeWorld {
    // If the map fails to load, the world stays without patches, which BM_LargeMapFrame treats as
    // the load having failed.
    LargeWorld()
    {
        Bench& bench = TheBench();
        if (!map.Load("Large/area.mpb"))
            return;
        world.Load(&map, bench.device, bench.camera.get());
        // This changes the shared camera for every benchmark that runs later; 0.785 rad is about
        // 45 degrees, and UpdateTransform applies the new position and rotation before any frame
        // is drawn.
        bench.camera->SetFar(800.0f);
        bench.camera->position = Vector3(-300, 120, -300);
        Matrix3 yaw;
        yaw.FromEulerAngles(0.3f, 0.785f, 0.0f);
        bench.camera->rotation = yaw;
        bench.camera->UpdateTransform(0.0f);
    }
    MapDescription map;
    World world;
};

// One large world for the frame benchmarks (the world is a singleton while it lives).
LargeWorld& TheLargeWorld()
{
    // Static, so at most one large world lives; it is made the first time a frame or gather
    // benchmark runs and lives until exit.
    static LargeWorld large;
    return large;
}

void BM_LargeMapFrame(benchmark::State& state)
{
    Bench& bench = TheBench();
    LargeWorld& large = TheLargeWorld();
    if (large.world.patches.empty()) {
        state.SkipWithError("the large map did not load");
        return;
    }
    // The counters report the values left by the last iteration.
    int objects = 0, patches = 0;
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        // Same BeginFrame, camera update and EndFrame as BM_EmptyFrame, so the difference main
        // prints is the world's work; CollectVisible runs before both renders, whose drawn counts
        // the counters read, and Update always advances a fixed 16 ms.
        bench.device->BeginFrame(true, true);
        bench.camera->UpdateTransform(0.0f);
        large.world.Update(0.016f);
        large.world.CollectVisible();
        large.world.RenderTerrain();
        large.world.RenderObjects();
        bench.device->EndFrame(true, true);
        objects = large.world.drawnObjectCount;
        patches = int(large.world.visiblePatches.size());
    }
    cpu.Stop();
    cpu.Report(state);
    state.counters["objects drawn"] = objects;
    state.counters["patches"] = patches;
}

void BM_LargeMapGatherOnly(benchmark::State& state)
{
    // Only the visibility gather, with no device frame, from wherever the shared camera was left.
    LargeWorld& large = TheLargeWorld();
    for (auto _ : state) {
        large.world.CollectVisible();
        benchmark::DoNotOptimize(large.world.visibleCount);
    }
    state.counters["visible objects"] = large.world.visibleCount;
}

// Sight lines between points at eye height over the demo map, 10 to 200 units long.
std::vector<HitResult> SightLines(World& world, int count)
{
    // A fixed seed makes the same lines on every run; next returns values in [low, high).
    std::vector<HitResult> rays;
    std::uint32_t seed = 2024;
    const auto next = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / 16777216.0f;
    };
    // Start points lie within 90% of the map's width on each axis, centred on zero; an end point
    // can still fall up to 200 units further out.
    const float half = float(world.width) * world.cellSize * 0.45f;
    while (int(rays.size()) < count) {
        Vector3 from(next(-half, half), 0.0f, next(-half, half));
        const float angle = next(0.0f, 6.2831853f), length = next(10.0f, 200.0f);
        Vector3 to(from.x + std::cos(angle) * length, 0.0f, from.z + std::sin(angle) * length);
        // Heights are read only after x and z of both ends are final, so each end sits 1.7 units
        // above the smoothed ground at its own spot.
        from.y = world.GetTerrainHeightSmooth(from) + 1.7f;
        to.y = world.GetTerrainHeightSmooth(to) + 1.7f;
        HitResult ray;
        ray.Clear();
        ray.origin = from;
        // The direction is measured before it is normalised, so distance is the segment's length,
        // which BM_DemoMapPick passes as each pick's limit.
        ray.direction = to - from;
        ray.distance = ray.direction.Length();
        ray.direction.Normalize();
        rays.push_back(ray);
    }
    return rays;
}

// The library entry of an object the world pick tests (shown, in a shown group, with a mesh), else null.
const LibraryObject* PickableEntry(World& world, MapObject& object)
{
    // Hidden, library and mesh are tested before groupIndex is read through the entry, so a
    // missing library or mesh returns null without touching the group table.
    const LibraryObject* library = object.GetLibraryEntry();
    if (object.hidden || !library || !library->mesh || !world.groupVisible[std::size_t(library->entry->groupIndex)])
        return nullptr;
    return library;
}

// The nearest hit over every terrain triangle and every pickable object's mesh, no culling beyond
// the patch's and the mesh's own bounds tests; ties go to the object, as the world pick does.
float BruteForcePick(World& world, const HitResult& ray, float maxDistance)
{
    // Terrain hits past maxDistance are ignored; object hits are measured from the ray's origin to
    // the hit point and compared against the same limit.
    float best = kNoHit;
    for (auto& patch : world.patches) {
        PickResult hit;
        if (patch->Pick(ray, &hit, nullptr) && hit.distance <= maxDistance)
            best = std::min(best, hit.distance);
    }
    for (MapObject* object = world.GetFirstObject(); object; object = object->next) {
        const LibraryObject* library = PickableEntry(world, *object);
        if (!library)
            continue;
        ObjectMeshHit hit;
        if (!PickObjectMesh(*object, *library->mesh, ray.origin, ray.direction, nullptr, hit))
            continue;
        const float distance = hit.point.Distance(ray.origin);
        if (distance <= maxDistance)
            best = std::min(best, distance);
    }
    return best;
}

// The baseline a spatial index sets: the same triangles (every terrain cell's two and every
// pickable object's mesh, in world space) binned by their extent over x and z into a uniform grid,
// walked cell by cell along the ray and left once a hit lies before the next cell.
class TriangleGrid {
public:
    // Every patch cell yields two triangles, and each pickable object's mesh triangles, taken
    // three corners at a time, are moved into world space by the object's transform; a leftover of
    // fewer than three corners is dropped.
    explicit TriangleGrid(World& world)
    {
        for (auto& patch : world.patches)
            for (int row = 0; row < qTerrainPatch::kCells; ++row)
                for (int column = 0; column < qTerrainPatch::kCells; ++column) {
                    Vector3 first[3], second[3];
                    patch->GetCellTriangles(column, row, first, second);
                    triangles.push_back({first[0], first[1], first[2]});
                    triangles.push_back({second[0], second[1], second[2]});
                }
        for (MapObject* object = world.GetFirstObject(); object; object = object->next) {
            const LibraryObject* library = PickableEntry(world, *object);
            if (!library)
                continue;
            Matrix4 transform;
            object->GetTransform(transform);
            for (D3DPrim* prim : library->mesh->prims) {
                const MeshVertices vertices(prim, false);
                const MeshIndices indices(prim, false);
                const std::vector<int> corners = TriangleCorners(prim, vertices, indices);
                for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
                    triangles.push_back({transform.TransformPoint(vertices.Position(corners[t])),
                                         transform.TransformPoint(vertices.Position(corners[t + 1])),
                                         transform.TransformPoint(vertices.Position(corners[t + 2]))});
            }
        }
        // The bounds cover x and z only; y plays no part in binning.
        low = Vector3(1e30f, 0.0f, 1e30f);
        Vector3 high(-1e30f, 0.0f, -1e30f);
        for (const Triangle& t : triangles)
            for (const Vector3& p : t) {
                low.x = std::min(low.x, p.x), low.z = std::min(low.z, p.z);
                high.x = std::max(high.x, p.x), high.z = std::max(high.z, p.z);
            }
        // A 2 560-unit extent gives 2560 / 8 + 1 = 321 columns, so the largest coordinate still
        // lands inside the last column.
        columns = int((high.x - low.x) / kCell) + 1;
        rows = int((high.z - low.z) / kCell) + 1;
        cells.resize(std::size_t(columns) * std::size_t(rows));
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const Triangle& t = triangles[i];
            // Each triangle goes into every cell its x-z box covers; one spanning three columns
            // and two rows is listed in six cells.
            const int c0 = Column(std::min({t[0].x, t[1].x, t[2].x})), c1 = Column(std::max({t[0].x, t[1].x, t[2].x}));
            const int r0 = Row(std::min({t[0].z, t[1].z, t[2].z})), r1 = Row(std::max({t[0].z, t[1].z, t[2].z}));
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)].push_back(std::uint32_t(i));
        }
        // Every triangle starts at 0, and search becomes 1 before the first pick, so nothing
        // counts as tested yet.
        seen.assign(triangles.size(), 0);
    }

    // The nearest front-facing hit within maxDistance, kNoHit for none.
    float Pick(const HitResult& ray, float maxDistance)
    {
        const Vector3& o = ray.origin;
        const Vector3& d = ray.direction;
        // Column and Row clamp, so an origin outside the bounds starts in the nearest edge cell.
        int c = Column(o.x), r = Row(o.z);
        const int stepC = d.x > 0.0f ? 1 : -1, stepR = d.z > 0.0f ? 1 : -1;
        constexpr float kNever = 1e30f;
        // nextC is the ray parameter at the next column boundary, on the cell's right edge when
        // stepping right and its left edge when stepping left; with low.x 0, o.x 13 and d.x 0.5, c
        // is 1, the boundary 16 and nextC 6, with deltaC 16.
        float nextC = d.x != 0.0f ? (low.x + float(c + (stepC > 0)) * kCell - o.x) / d.x : kNever;
        float nextR = d.z != 0.0f ? (low.z + float(r + (stepR > 0)) * kCell - o.z) / d.z : kNever;
        // A zero component never steps along that axis, since its next boundary stays at 1e30.
        const float deltaC = d.x != 0.0f ? kCell / std::fabs(d.x) : kNever;
        const float deltaR = d.z != 0.0f ? kCell / std::fabs(d.z) : kNever;
        // A fresh search number lets each triangle be tested once per pick although it may be
        // listed in several cells.
        ++search;
        float best = kNoHit;
        for (;;) {
            for (const std::uint32_t i : cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)]) {
                if (seen[i] == search)
                    continue;
                seen[i] = search;
                HitResult hit = ray;
                hit.distance = kNoHit;
                if (!TriangleIntersectRay(hit, triangles[i][0], triangles[i][1], triangles[i][2], nullptr))
                    continue;
                const float distance = hit.hitPoint.Distance(o);
                // A hit at distance zero, on the origin itself, is not counted.
                if (distance > 0.0f && distance <= maxDistance)
                    best = std::min(best, distance);
            }
            const float exit = std::min(nextC, nextR);
            // A hit no further than the next boundary cannot be beaten from later cells, and a
            // boundary past maxDistance ends the walk.
            if (best <= exit || exit > maxDistance)
                return best;
            // Steps along the axis whose boundary comes first; a tie steps a row.
            if (nextC < nextR) {
                c += stepC;
                nextC += deltaC;
            } else {
                r += stepR;
                nextR += deltaR;
            }
            if (c < 0 || r < 0 || c >= columns || r >= rows)
                return best;
        }
    }

private:
    using Triangle = std::array<Vector3, 3>;
    // Cells are 8 x 8 units in x and z.
    static constexpr float kCell = 8.0f;
    int Column(float x) const { return std::clamp(int((x - low.x) / kCell), 0, columns - 1); }
    int Row(float z) const { return std::clamp(int((z - low.z) / kCell), 0, rows - 1); }

    std::vector<Triangle> triangles;
    Vector3 low;
    int columns = 1, rows = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    std::vector<std::uint32_t> seen; // the search that last tested each triangle
    std::uint32_t search = 0;
};

// One World::Pick a sight line on the demo map, against the brute force and a uniform grid over the
// same triangles, in turn over the same 900 lines (one frame of thirty soldiers' sight checks).
void BM_DemoMapPick(benchmark::State& state)
{
    // Loading, ray making and grid building happen once before the loop, so none of them is timed.
    MapDescription map;
    World world;
    if (!LoadDemoWorld(state, TheBench(), map, world))
        return;
    const std::vector<HitResult> rays = SightLines(world, 900);
    TriangleGrid grid(world);
    using Clock = std::chrono::steady_clock;
    double picking = 0.0, brute = 0.0, gridded = 0.0;
    int hits = 0, disagreements = 0, gridDisagreements = 0;
    // The three passes are timed separately over the same rays, but only the World::Pick pass is
    // handed over as the iteration time, so the reported time is the world pick's and brute force
    // and grid appear only as counters.
    for (auto _ : state) {
        hits = disagreements = gridDisagreements = 0;
        std::vector<float> found(rays.size());
        const auto start = Clock::now();
        for (std::size_t i = 0; i < rays.size(); ++i) {
            HitResult ray = rays[i];
            PickResult pick;
            // Each pick receives a copy, so every iteration starts from the same lines; a miss is
            // stored as kNoHit.
            found[i] = world.Pick(ray, &pick, rays[i].distance, nullptr) ? pick.distance : kNoHit;
        }
        const auto middle = Clock::now();
        for (std::size_t i = 0; i < rays.size(); ++i) {
            const float distance = BruteForcePick(world, rays[i], rays[i].distance);
            hits += distance != kNoHit;
            // An exact float comparison; two misses agree because both are kNoHit.
            disagreements += distance != found[i];
        }
        const auto end = Clock::now();
        for (std::size_t i = 0; i < rays.size(); ++i)
            gridDisagreements += grid.Pick(rays[i], rays[i].distance) != found[i];
        const auto gridEnd = Clock::now();
        picking += std::chrono::duration<double>(middle - start).count();
        brute += std::chrono::duration<double>(end - middle).count();
        gridded += std::chrono::duration<double>(gridEnd - end).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    // Averages over every pick in every iteration, e.g. 20 iterations of 900 lines is 18 000
    // picks; the ratios stay 0 when their divisor's time is zero.
    const double picks = double(state.iterations()) * double(rays.size());
    state.counters["pick_us"] = picking * 1e6 / picks;
    state.counters["brute_us"] = brute * 1e6 / picks;
    state.counters["brute/pick"] = picking > 0.0 ? brute / picking : 0.0;
    state.counters["grid_us"] = gridded * 1e6 / picks;
    state.counters["pick/grid"] = gridded > 0.0 ? picking / gridded : 0.0;
    state.counters["grid_disagreements"] = gridDisagreements;
    // hits and both disagreement counts are reset each iteration, so they report the last one.
    state.counters["hits"] = hits;
    state.counters["disagreements"] = disagreements;
    // Unloads and frees the arenas, as the load benchmark does, before the next benchmark runs.
    world.Unload();
    ArenaFreeAll();
}

// The baseline for BM_LargeMapFrame: the same device frame and camera update with no world work.
void BM_EmptyFrame(benchmark::State& state)
{
    Bench& bench = TheBench();
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        bench.device->BeginFrame(true, true);
        bench.camera->UpdateTransform(0.0f);
        bench.device->EndFrame(true, true);
    }
    cpu.Stop();
    cpu.Report(state);
}

} // namespace

BENCHMARK(BM_WorldLoadDemoMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDemoMapFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeMapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeMapGatherOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
// Manual time with a fixed 20 iterations, so each run picks 18 000 sight lines.
BENCHMARK(BM_DemoMapPick)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

int main(int argc, char** argv)
{
    BenchmarkCommandLine commandLine(argc, argv);
    RatioReporter reporter;
    // The reporter records seconds per frame by benchmark name, which both ratios below read.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints only when both benchmarks ran and the baseline is above zero, e.g. 4 ms against 1 ms
    // prints "4.00x".
    const auto ratio = [&](const char* name, const char* baseline, const char* what) {
        const auto a = reporter.secondsPerFrame.find(name), b = reporter.secondsPerFrame.find(baseline);
        if (a != reporter.secondsPerFrame.end() && b != reporter.secondsPerFrame.end() && b->second > 0)
            std::printf("%s: %.2fx\n", what, a->second / b->second);
    };
    reporter.PrintRatio("BM_WorldLoadDemoMap", "BM_ReadDemoMapFiles", "World::Load / reading its files (goal <= 3x)");
    ratio("BM_LargeMapFrame", "BM_EmptyFrame", "large map frame / empty frame (real time)");
    benchmark::Shutdown();
    return 0;
}
