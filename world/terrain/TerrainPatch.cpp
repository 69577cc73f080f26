/*
 * Each qTerrainPatch covers a 16×16-cell square of the world's height and tile maps. Create sets
 * its box from its first column and row, fills the template, index lists and vertex colours and
 * uvs shared through World::patchShared, and groups its cells into one batch per tile. Render
 * writes this patch's heights, colours and fade into the shared 17×17 vertex buffer and draws each
 * batch, through a compacted copy when a batch covers part of the patch, with blending tiles sent
 * triangle by triangle. GetHeightBelow and Pick intersect rays with each cell's two triangles,
 * optionally passing hits through a filter that sees the cell's tile material on a shared prim.
 * AddObj and RemoveObj keep a slot array of map objects that grows in steps of 32 and raises the
 * box top.
 */
#include "world/terrain/TerrainPatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/camera/Camera.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "world/map/MapObject.h"
#include "world/World.h"

namespace {

// A tile whose material writes its colour over the ground (blend ONE, ZERO); any other blends
// with what lies behind it.
bool IsOpaqueTile(const Material& material)
{
    return material.srcBlend == BlendOne && material.destBlend == BlendZero;
}

// Template x runs from -8 to +8 cells with the column and z from +8 to -8 with the row, about the
// patch centre: with cellSize 2, templateX[0] = -16, templateX[16] = 16 and templateZ[0] = 16.
void BuildStatics(TerrainPatchShared& statics, Device* device, float cellSize)
{
    for (int i = 0; i <= 16; ++i) {
        statics.templateX[i] = float(i) * cellSize - 8.0f * cellSize;
        statics.templateZ[i] = float(16 - i) * cellSize - 8.0f * cellSize;
    }
    // One filter prim is made for the shared block, and only when a device is given.
    if (device && !statics.filterContext)
        device->CreatePrim(&statics.filterContext);
    // The index lists and the vertices' colours and uvs are the same for every patch and map: the
    // world's first patch writes them.
    if (statics.listsBuilt)
        return;
    statics.listsBuilt = true;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // b is the cell's top-left vertex in the 17-wide vertex grid.
            const std::uint16_t b = std::uint16_t(r * 17 + c);
            std::uint16_t* out = &statics.cellIndices[(r * 16 + c) * 6];
            // Two triangles, (b, b+1, b+17) and (b+1, b+18, b+17): the cell at row 0, column 0
            // gives 0, 1, 17 and 1, 18, 17.
            out[0] = b, out[1] = b + 1, out[2] = b + 17, out[3] = b + 1, out[4] = b + 18, out[5] = b + 17;
            std::uint16_t* wire = &statics.wireIndices[(r * 16 + c) * 4];
            // Each cell adds two lines: its top edge and its right edge.
            wire[0] = b, wire[1] = b + 1, wire[2] = b + 1, wire[3] = b + 18;
        }
    statics.layout.InitColoredTextured2();
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c <= 16; ++c) {
            // Vertices are 32 bytes: position at 0 (written by Render), colour at 12, then two uv
            // pairs, one repeating per cell and one spanning the patch 0..1.
            std::uint8_t* v = &statics.vertices[(r * 17 + c) * 32];
            const float uv[4] = {float(c), float(r), float(c) / 16.0f, float(r) / 16.0f};
            const std::uint32_t white = 0xFFFFFFFFu;
            // White until Render writes each patch's colour.
            std::memcpy(v + 12, &white, 4);
            std::memcpy(v + 16, uv, 16);
        }
}

} // namespace

// The shared buffers are sized by one count and the draws use the other, so they must agree.
static_assert(TerrainPatchShared::kVertices == qTerrainPatch::kVertices);

TerrainPatchShared::~TerrainPatchShared()
{
    if (filterContext)
        filterContext->Destroy();
}

// Objects start with 32 empty slots.
qTerrainPatch::qTerrainPatch() : objects(32, nullptr) {}

// The last patch of a world to go destroys the shared filter prim and clears it, so the shared
// block's destructor does not destroy it again.
qTerrainPatch::~qTerrainPatch()
{
    Release();
    if (!world)
        return;
    TerrainPatchShared& statics = world->patchShared;
    if (--statics.users == 0 && statics.filterContext) {
        statics.filterContext->Destroy();
        statics.filterContext = nullptr;
    }
}

// Empties the object slots to 32 and drops visibility and batches; the world and its user count
// stay.
void qTerrainPatch::Release()
{
    objects.assign(32, nullptr);
    capacity = 32;
    objectCount = 0;
    visibility.clear();
    batches.clear();
}

void qTerrainPatch::Create(World* newWorld, int c0, int r0, int index)
{
    // A patch counts as a user of the shared block only on its first Create.
    if (!world)
        ++newWorld->patchShared.users;
    world = newWorld;
    patchIndex = index;
    firstColumn = c0;
    firstRow = r0;
    const float cell = world->cellSize;
    // The patch's corner at its first column and row, with the map centred on the origin: x grows
    // with the column, z shrinks with the row. With width and height 256 and cell 1, c0 = r0 = 0
    // gives x = -128, z = 128.
    const Vector3 corner(float(c0) * cell - float(world->width) * cell / 2.0f, 0.0f,
                         float(world->height) * cell / 2.0f - float(r0) * cell);
    // The box spans 16 cells and heights from 0 to heightScale times 256; AddObj may raise its
    // top.
    boxMin = Vector3(corner.x, 0.0f, corner.z - 16.0f * cell);
    boxMax = Vector3(corner.x + 16.0f * cell, world->heightScale * 256.0f, corner.z);
    centre = Vector3((boxMin.x + boxMax.x) / 2.0f, boxMax.y / 2.0f, (boxMin.z + boxMax.z) / 2.0f);
    UpdateBounds();
    // One entry per patch, all visible to start.
    visibility.assign(std::size_t(world->patchColumns) * world->patchRows, 1);
    // The full height range until Render measures the real one.
    lowestHeight = 0.0f;
    highestHeight = world->heightScale * 256.0f;
    // The template depends on the cell size, so each map builds it again.
    BuildStatics(world->patchShared, world->device, cell);
    BuildTileBatches();
}

void qTerrainPatch::BuildTileBatches()
{
    batches.clear();
    hasBlendedTile = false;
    const int tileCount = int(world->tiles.size());
    std::vector<int> counts(std::size_t(tileCount), 0);
    // Each cell's tile, looked up once for all the batches; a patch lies inside the map, so its
    // cells are read from the tile map directly and only a tile past the loaded ones asks the
    // world (which warns about it). Neighbouring cells mostly share a tile: a run of one tile is
    // counted in a register, not by adding to its count cell after cell.
    int cellTiles[16][16];
    const bool inside = world->tileMap && firstColumn >= 0 && firstRow >= 0 && firstColumn + 16 <= world->width &&
                        firstRow + 16 <= world->height;
    int runTile = -1, run = 0;
    for (int r = 0; r < 16; ++r) {
        const std::uint16_t* row =
            inside ? world->tileMap + std::size_t(firstRow + r) * std::size_t(world->width) + firstColumn : nullptr;
        for (int c = 0; c < 16; ++c) {
            // Without the tile map in reach, -1 sends every cell to the world.
            int tile = row ? int(row[c]) : -1;
            if (tile >= tileCount || !row)
                tile = world->GetDrawnTileIndex(firstColumn + c, firstRow + r);
            cellTiles[r][c] = tile;
            if (tile != runTile) {
                if (run > 0)
                    counts[std::size_t(runTile)] += run;
                runTile = tile;
                run = 0;
            }
            ++run;
        }
    }
    // Flushes the last run; 256 cells are always visited, so runTile is set by here.
    counts[std::size_t(runTile)] += run;
    // The batches in tile order, each gathering its cells (rows first) and the columns and rows
    // they cover as bits; a patch has few tiles, and each pass keeps its place in a register and
    // writes every cell, stepping on only past its own: mixed tiles cost no mispredicted branches.
    batches.reserve(std::size_t(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; })));
    for (int tile = 0; tile < tileCount; ++tile) {
        if (counts[std::size_t(tile)] == 0)
            continue;
        const Material* material = world->tiles[std::size_t(tile)].material;
        // hasBlendedTile makes Render show water over the patch.
        if (!IsOpaqueTile(*material))
            hasBlendedTile = true;
        TileBatch& batch = batches.emplace_back();
        batch.tile = std::uint16_t(tile);
        batch.cellCount = std::uint16_t(counts[std::size_t(tile)]);
        std::int16_t gathered[256];
        int gatheredCount = 0;
        std::uint32_t columnBits = 0, rowBits = 0;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                const std::uint32_t match = cellTiles[r][c] == tile ? 1u : 0u;
                // The cell's offset into cellIndices, six per cell and 96 per row. The slot is
                // written every time, but the count advances only on a match, so a miss is
                // overwritten by the next cell.
                gathered[gatheredCount] = std::int16_t(c * 6 + r * 96); // below 256 while a cell remains
                gatheredCount += int(match);
                columnBits |= match << c;
                rowBits |= match << r;
            }
        batch.cellOffsets.assign(gathered, gathered + gatheredCount);
        // The lowest and highest set bits give the batch's column and row span: columns 3 to 5
        // give bits 0b111000, so 3 and 5. Render uses equal ends to find one-wide strips.
        batch.lowestColumn = std::int16_t(std::countr_zero(columnBits));
        batch.highestColumn = std::int16_t(31 - std::countl_zero(columnBits));
        batch.lowestRow = std::int16_t(std::countr_zero(rowBits));
        batch.highestRow = std::int16_t(31 - std::countl_zero(rowBits));
    }
}

// Takes the first empty slot; when none is left and capacity is below kMaxObjects, 32 more are
// added and the first new one is used. Returns false, after logging, when full.
bool qTerrainPatch::AddObj(MapObject* object)
{
    auto slot = std::find(objects.begin(), objects.end(), nullptr);
    if (slot == objects.end()) {
        if (capacity >= kMaxObjects) {
            world->device->Log("qTerrainPatch AddObj Overflow");
            return false;
        }
        capacity += 32;
        objects.resize(std::size_t(capacity), nullptr);
        slot = objects.begin() + (capacity - 32);
    }
    *slot = object;
    if (LibraryObject* library = object->GetLibraryEntry(); library && library->mesh) {
        // The model's top in world space: the object's height plus its scaled box top.
        const float top = object->GetPosition().y + library->mesh->GetBoundingBox().max.y * object->GetScale();
        // The box top only rises here; removing objects never lowers it.
        if (top > boxMax.y) {
            boxMax.y = top;
            UpdateBounds();
            centre.y = (boxMin.y + boxMax.y) / 2.0f;
        }
    }
    ++objectCount;
    return true;
}

// Clears only the first slot holding the object; an absent object changes nothing, and capacity is
// kept.
void qTerrainPatch::RemoveObj(MapObject* object)
{
    for (MapObject*& slot : objects)
        if (slot == object) {
            slot = nullptr;
            --objectCount;
            return;
        }
}

// Like Release, but visibility and batches stay.
void qTerrainPatch::ClearObjects()
{
    objects.assign(32, nullptr);
    capacity = 32;
    objectCount = 0;
}

void qTerrainPatch::UpdateBounds()
{
    // The larger distance from the centre to either box corner.
    radius = std::max((boxMax - centre).Length(), (centre - boxMin).Length());
}

// Column and row are clamped to the map, so corners past its edge repeat the border sample; the
// height map holds three values a cell and the first is used.
float qTerrainPatch::CornerHeight(int column, int row) const
{
    column = std::clamp(column, 0, world->width - 1);
    row = std::clamp(row, 0, world->height - 1);
    return float(world->heightMap[(std::size_t(row) * world->width + column) * 3]) * world->heightScale;
}

// Template x and z plus the centre give world-space corners.
Vector3 qTerrainPatch::TemplateVertex(int column, int row) const
{
    const TerrainPatchShared& statics = world->patchShared;
    return Vector3(statics.templateX[column] + centre.x, CornerHeight(firstColumn + column, firstRow + row),
                   statics.templateZ[row] + centre.z);
}

// Triangle one is top-left, top-right, bottom-left and triangle two top-right, bottom-right,
// bottom-left: the same split as the shared cell indices.
void qTerrainPatch::GetCellTriangles(int c, int r, Vector3 triangle1[3], Vector3 triangle2[3]) const
{
    triangle1[0] = TemplateVertex(c, r);
    triangle1[1] = TemplateVertex(c + 1, r);
    triangle1[2] = TemplateVertex(c, r + 1);
    triangle2[0] = triangle1[1];
    triangle2[1] = TemplateVertex(c + 1, r + 1);
    triangle2[2] = triangle1[2];
}

// With no filter or no shared prim every hit passes; otherwise the filter sees the cell's tile
// material set on the shared prim.
bool qTerrainPatch::Accepts(PickFilterCallback filter, HitResult& hit, int column, int row) const
{
    if (!filter)
        return true;
    TerrainPatchShared& statics = world->patchShared;
    if (!statics.filterContext)
        return true;
    statics.filterContext->material = world->GetCellTile(column, row).material;
    return filter(statics.filterContext, hit, nullptr, nullptr, nullptr);
}

// Casts a ray down from y = 10000 through the cell under x, z; the first of its two triangles hit
// and accepted wins, and distance is y minus the hit height. The cell must belong to this patch,
// since its offset from the first column and row indexes the 0..16 template.
float qTerrainPatch::GetHeightBelow(float x, float y, float z, PickResult* out, PickFilterCallback filter) const
{
    int column = 0, row = 0;
    world->WorldToCell(x, z, column, row);
    if (column < 0 || row < 0 || column >= world->width || row >= world->height)
        return kNoHit;
    Vector3 t1[3], t2[3];
    GetCellTriangles(column - firstColumn, row - firstRow, t1, t2);
    for (const Vector3* triangle : {t1, t2}) {
        HitResult hit;
        hit.Clear();
        hit.origin = Vector3(x, 10000.0f, z);
        hit.direction = Vector3(0.0f, -1.0f, 0.0f);
        if (!TriangleIntersectRay(hit, triangle[0], triangle[1], triangle[2], nullptr))
            continue;
        if (!Accepts(filter, hit, column, row))
            continue;
        if (out) {
            out->hitPoint = hit.hitPoint;
            out->normal = TriangleNormal(triangle[0], triangle[1], triangle[2]).Normalize();
            out->distance = y - hit.hitPoint.y;
            out->tile = world->GetCellTile(column, row).material;
            out->column = column;
            out->row = row;
        }
        return hit.hitPoint.y;
    }
    return kNoHit;
}

bool qTerrainPatch::Pick(const HitResult& ray, PickResult* out, PickFilterCallback filter) const
{
    // The box test runs on a copy, so the cells get the ray unchanged.
    HitResult boxRay = ray;
    if (!BoundingBox(boxMin, boxMax).IntersectRay(boxRay))
        return false;
    TerrainCellHit best;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            PickCell(ray, c, r, filter, false, best);
    // kNoHit means no cell improved on the starting distance.
    if (best.distance == kNoHit)
        return false;
    if (out) {
        out->hitPoint = best.hitPoint;
        out->distance = best.distance;
        out->normal = best.normal;
        out->tile = world->GetCellTile(best.column, best.row).material;
        out->column = best.column;
        out->row = best.row;
    }
    return true;
}

// Updates best when one of the cell's triangles is hit nearer than it, or at equal distance when
// tieWins is set, and returns whether best changed. A cheap box test over the cell's four corners
// comes first; hits at distance zero, on the ray's origin, are ignored.
bool qTerrainPatch::PickCell(const HitResult& ray, int c, int r, PickFilterCallback filter, bool tieWins,
                             TerrainCellHit& best) const
{
    Vector3 t1[3], t2[3];
    GetCellTriangles(c, r, t1, t2);
    const float low = std::min({t1[0].y, t1[1].y, t1[2].y, t2[1].y});
    const float high = std::max({t1[0].y, t1[1].y, t1[2].y, t2[1].y});
    HitResult cellRay = ray;
    // The box runs in x from the top-left to the bottom-right corner, and in z from the
    // bottom-right up to the top-left.
    if (!BoundingBox(Vector3(t1[0].x, low, t2[1].z), Vector3(t2[1].x, high, t1[0].z)).IntersectRay(cellRay))
        return false;
    bool changed = false;
    for (const Vector3* triangle : {t1, t2}) {
        HitResult hit = ray;
        hit.distance = kNoHit;
        if (!TriangleIntersectRay(hit, triangle[0], triangle[1], triangle[2], nullptr))
            continue;
        const float distance = hit.hitPoint.Distance(ray.origin);
        const bool nearer = distance < best.distance || (tieWins && distance == best.distance);
        if (!nearer || distance == 0.0f)
            continue;
        if (!Accepts(filter, hit, firstColumn + c, firstRow + r))
            continue;
        best.distance = distance;
        best.hitPoint = hit.hitPoint;
        best.column = firstColumn + c;
        best.row = firstRow + r;
        best.normal = TriangleNormal(triangle[0], triangle[1], triangle[2]).Normalize();
        tieWins = false; // the cell's second triangle must be strictly nearer than its first
        changed = true;
    }
    return changed;
}

void qTerrainPatch::Render()
{
    Device* device = world->device;
    std::uint32_t ambient = 0xFFFFFFFFu;
    device->GetAmbient(&ambient);
    // The ambient colour's red, green and blue bytes as factors from 0 to 1.
    const float ambientFactor[3] = {float((ambient >> 16) & 0xFF) / 255.0f, float((ambient >> 8) & 0xFF) / 255.0f,
                                    float(ambient & 0xFF) / 255.0f};
    const int water = world->GetWaterSample(firstColumn / 16, firstRow / 16);
    // lowestHeight still holds what the previous Render measured, as it is reset only below.
    waterVisible = world->waterOn && water >= 1 &&
                   (float(water) * world->heightScale > lowestHeight || hasBlendedTile);
    const bool fog = device->GetFogEnable();
    float fade = 0.0f, inner = 0.0f;
    // With distance fade, fog is off while the patch draws, and alpha falls from fadeFraction of
    // the far distance out to the far distance.
    if (world->distanceFade && world->camera) {
        fade = world->camera->GetFar();
        inner = fade * world->fadeFraction;
        device->SetFogEnable(false);
    }
    lowestHeight = kNoHit;
    highestHeight = kNoHitNegative;
    const bool detailCells = world->detailOn && world->DetailRangeAccepts(GetBox());
    // With the terrain off, fog is restored and the height range stays at the reset values.
    if (!world->terrainOn) {
        device->SetFogEnable(fog);
        return;
    }
    D3DBitmap* lightmap = nullptr;
    if (world->lightMapMode && !world->lightMapOff)
        lightmap = world->GetPatchLightmap(patchIndex);
    // Without a light map the terrain takes the ambient light; the tiles are drawn unlit.
    std::uint32_t rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = lightmap ? 255u : std::uint32_t(ambientFactor[i] * 255.0f);
    // Times of day 1 and 4 darken each channel by 64, stopping at 0.
    if (world->timeOfDay == 1 || world->timeOfDay == 4)
        for (std::uint32_t& channel : rgb)
            channel = channel > 64 ? channel - 64 : 0;
    Vector3 eye;
    if (world->camera)
        eye = world->camera->world.GetTranslation();
    TerrainPatchShared& statics = world->patchShared;
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c <= 16; ++c) {
            std::uint8_t* v = &statics.vertices[(r * 17 + c) * 32];
            const Vector3 p = TemplateVertex(c, r);
            // x and z stay relative to the centre, which the world transform adds; heights are
            // absolute.
            const float position[3] = {statics.templateX[c], p.y, statics.templateZ[r]};
            std::memcpy(v, position, 12);
            lowestHeight = std::min(lowestHeight, p.y);
            highestHeight = std::max(highestHeight, p.y);
            std::uint32_t red = rgb[0], green = rgb[1], blue = rgb[2];
            // A world light map without a patch light map colours each corner from terrainLight
            // scaled by the ambient light.
            if (!lightmap && world->HasLightMap()) {
                // The light file's terrain colours stand for the colour map, lit by the ambient light.
                const int column = std::clamp(firstColumn + c, 0, world->width - 1);
                const int row = std::clamp(firstRow + r, 0, world->height - 1);
                const std::uint8_t* texel = &world->terrainLight[(std::size_t(row) * world->width + column) * 3];
                red = std::uint32_t(float(texel[0]) * ambientFactor[0]);
                green = std::uint32_t(float(texel[1]) * ambientFactor[1]);
                blue = std::uint32_t(float(texel[2]) * ambientFactor[2]);
                if (world->timeOfDay == 1 || world->timeOfDay == 4) {
                    red = red > 64 ? red - 64 : 0;
                    green = green > 64 ? green - 64 : 0;
                    blue = blue > 64 ? blue - 64 : 0;
                }
            }
            std::uint32_t alpha = 255;
            if (world->distanceFade && fade > inner) {
                const float d2 = p.DistanceSquared(eye);
                // Alpha is 255 within the inner distance and 0 at the far one, falling linearly in
                // squared distance between: far 100, inner 50 and distance 75 give (10000 - 5625)
                // / 7500 ≈ 0.58, about 148.
                alpha = std::uint32_t(std::clamp((fade * fade - d2) / (fade * fade - inner * inner), 0.0f, 1.0f) * 255.0f);
            }
            const std::uint32_t colour = alpha << 24 | red << 16 | green << 8 | blue;
            std::memcpy(v + 12, &colour, 4);
            // Only the 256 real cells, not the last row and column of corners, get detail objects.
            if (detailCells && r < 16 && c < 16)
                world->BuildCellDetailObjects(firstColumn + c, firstRow + r,
                                              world->GetDrawnTileIndex(firstColumn + c, firstRow + r));
        }
    Matrix4 transform;
    // Only x and z move, since heights are already absolute.
    transform.SetTranslation(Vector3(centre.x, 0.0f, centre.z));
    device->SetWorldTransform(&transform);
    for (const TileBatch& batch : batches) {
        const TerrainTile& tile = world->tiles[batch.tile];
        Material* material = world->distanceFade ? tile.fadeMaterial : tile.material;
        // The light map sits on the shared tile material only for this batch and is taken off
        // after it.
        material->texture[1] = lightmap;
        int count = 0;
        const std::uint8_t* vertices = statics.vertices;
        int vertexCount = kVertices;
        std::uint32_t clamp = 0;
        // Whole-patch batches, or any batch when clamping is off, index the full shared vertex
        // buffer directly.
        if (world->noClamp || batch.cellCount == 256) {
            for (std::int16_t offset : batch.cellOffsets) {
                std::memcpy(&statics.batchIndices[count], &statics.cellIndices[offset], 6 * sizeof(std::uint16_t));
                count += 6;
            }
        } else {
            // A batch of part of the patch draws from a copy of its own vertices only. A strip
            // one cell wide also has its texture coordinate brought back to 0..1 across the
            // strip, so that the texture can be clamped there: a wrapping filter would blend the
            // tile's opposite edge into it.
            const bool oneColumn = batch.lowestColumn == batch.highestColumn;
            const bool oneRow = batch.lowestRow == batch.highestRow;
            clamp = (oneColumn ? BitmapClampU : 0u) | (oneRow ? BitmapClampV : 0u);
            // remap is cleared for each batch, so each shared vertex is copied once per batch and
            // its indices are rewritten to the compact copy.
            std::fill(std::begin(statics.remap), std::end(statics.remap), TerrainPatchShared::kUnmapped);
            vertexCount = 0;
            for (std::int16_t offset : batch.cellOffsets)
                for (int k = 0; k < 6; ++k) {
                    const std::uint16_t index = statics.cellIndices[offset + k];
                    if (statics.remap[index] == TerrainPatchShared::kUnmapped) {
                        std::uint8_t* v = &statics.batchVertices[std::size_t(vertexCount) * 32];
                        std::memcpy(v, &statics.vertices[std::size_t(index) * 32], 32);
                        float uv[2];
                        std::memcpy(uv, v + 16, 8);
                        if (oneColumn)
                            uv[0] -= float(batch.lowestColumn);
                        if (oneRow)
                            uv[1] -= float(batch.lowestRow);
                        std::memcpy(v + 16, uv, 8);
                        statics.remap[index] = std::uint16_t(vertexCount++);
                    }
                    statics.batchIndices[count++] = statics.remap[index];
                }
            vertices = statics.batchVertices;
        }
        // Only the clamp bits change: the texture's other flags belong to how it was made.
        if (D3DBitmap* texture = material->texture[0])
            texture->SetFlags((texture->GetFlags() & ~std::uint32_t(BitmapClampU | BitmapClampV)) | clamp);
        if (IsOpaqueTile(*material)) {
            // An opaque tile draws its whole batch in one indexed call.
            device->DrawUserPrimitives(PrimTriangleList, vertices, vertexCount, &statics.layout,
                                       statics.batchIndices, count, material);
        } else {
            // A tile that blends goes triangle by triangle, each on its own three vertices, for
            // the sort queue to order far to near among the frame's other translucent faces; the
            // queue's vertex pool then holds only the vertices each triangle uses.
            std::uint8_t triangle[3 * 32];
            for (int i = 0; i < count; i += 3) {
                for (int k = 0; k < 3; ++k)
                    std::memcpy(&triangle[k * 32], &vertices[std::size_t(statics.batchIndices[i + k]) * 32], 32);
                device->DrawUserPrimitives(PrimTriangleList, triangle, 3, &statics.layout, nullptr, 0, material);
            }
        }
        material->texture[1] = nullptr;
    }
    if (world->wireGrid)
        device->DrawUserPrimitives(PrimLineList, statics.vertices, kVertices, &statics.layout, statics.wireIndices,
                                   16 * 16 * 4, world->tiles[0].material);
    // Restores the fog setting saved before distance fade turned it off.
    device->SetFogEnable(fog);
}
