/*
 * Turns a GltfScene into a GLB file. WriteGlb builds the JSON for meshes, skins, animations,
 * nodes, images and materials as strings. Every numeric array it meets goes through one Arrays
 * object, which returns the accessor index the JSON then cites. Arrays keeps vertex attributes in
 * one byte run and indices, bind matrices and animation keys in one run per kind. Finish lays
 * these runs out as one binary chunk and only then emits the bufferViews and accessors, so the
 * order of the Add calls fixes every accessor index. PackGlb wraps the JSON and binary in the
 * container header and chunks, and AnimatedNodesOnly trims an animation-only scene before it is
 * written.
 */
#include "tools/demodata/writers/GlbWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kFloat = 5126;
constexpr int kUnsignedByte = 5121;
constexpr int kUnsignedInt = 5125;

// Appends the least significant byte first, so 0x01020304 becomes 04 03 02 01, the byte order that
// the GLB header, chunk headers and binary data use.
void AppendLittle32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Nine significant digits are enough for any float to read back as the same value; for example,
// 0.1f is written as 0.100000001.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// What a run of data is. Runs of one kind other than vertex attributes share one buffer view, each
// accessor at its offset in it; a vertex attribute has a view of its own, as glTF asks a stride of
// any view that several attributes share.
enum class Kind { Vertices, Indices, BindMatrices, Keys };
constexpr int kSharedKinds = 3; // the kinds after Vertices

// Collects the binary chunk and the buffer views and accessors that describe it.
class Arrays {
public:
    // Appends the floats as raw bit patterns to the kind's run and returns the new accessor's
    // index. The count is in whole elements, values.size() / components, so six floats as VEC3
    // give count 2. With bounds, min and max are taken per component along the stride: {1,5,2,
    // 3,0,4} gives min [1,0,2] and max [3,5,4]. An empty array gets no bounds.
    int AddFloats(const std::vector<float>& values, int components, const char* type, bool bounds, Kind kind)
    {
        // Begin must run before anything is appended, because it pads the run and records where
        // this accessor starts, and Add reads that start.
        std::vector<std::uint8_t>& out = Begin(kind);
        for (float v : values) {
            std::uint32_t bits;
            // memcpy takes the exact bit pattern, so negative zero and NaN payloads are written
            // unchanged.
            std::memcpy(&bits, &v, sizeof bits);
            AppendLittle32(out, bits);
        }
        std::string description = ",\"componentType\":" + std::to_string(kFloat) + ",\"count\":" +
                                  std::to_string(values.size() / static_cast<std::size_t>(components)) +
                                  ",\"type\":\"" + type + "\"";
        if (bounds && !values.empty()) {
            std::string lo = "[";
            std::string hi = "[";
            for (int c = 0; c < components; ++c) {
                float mn = values[static_cast<std::size_t>(c)];
                float mx = mn;
                for (std::size_t i = static_cast<std::size_t>(c); i < values.size(); i += static_cast<std::size_t>(components)) {
                    mn = std::min(mn, values[i]);
                    mx = std::max(mx, values[i]);
                }
                lo += (c ? "," : "") + Number(mn);
                hi += (c ? "," : "") + Number(mx);
            }
            description += ",\"min\":" + lo + "],\"max\":" + hi + "]";
        }
        return Add(kind, std::move(description));
    }

    // Raw bytes go into their own vertex run, with count values.size() / components; for example,
    // 12 joint bytes as VEC4 give count 3. No bounds are written.
    int AddBytes(const std::vector<std::uint8_t>& values, const char* type, int components)
    {
        std::vector<std::uint8_t>& out = Begin(Kind::Vertices);
        out.insert(out.end(), values.begin(), values.end());
        return Add(Kind::Vertices, ",\"componentType\":" + std::to_string(kUnsignedByte) + ",\"count\":" +
                                       std::to_string(values.size() / static_cast<std::size_t>(components)) +
                                       ",\"type\":\"" + type + "\"");
    }

    // Indices go into the shared Indices run as 32-bit unsigned values, one SCALAR element per
    // index.
    int AddIndices(const std::vector<std::uint32_t>& values)
    {
        std::vector<std::uint8_t>& out = Begin(Kind::Indices);
        for (std::uint32_t v : values)
            AppendLittle32(out, v);
        return Add(Kind::Indices, ",\"componentType\":" + std::to_string(kUnsignedInt) +
                                      ",\"count\":" + std::to_string(values.size()) + ",\"type\":\"SCALAR\"");
    }

    // True until the first Add. When true, WriteGlb writes no accessors, views or buffer, and
    // PackGlb writes no binary chunk.
    bool Empty() const { return accessors.empty(); }

    // The binary chunk: the vertex attributes in the order added, then each shared kind's run.
    // Fills the JSON arrays of buffer views and accessors that describe it.
    std::vector<std::uint8_t> Finish(std::vector<std::string>& views, std::vector<std::string>& described) const
    {
        // The vertex run comes first and Begin already padded it between attributes, so each
        // vertexRuns entry becomes a view at the same start.
        std::vector<std::uint8_t> binary = vertices;
        for (const auto& [start, length] : vertexRuns)
            views.push_back(View(start, length));
        std::size_t sharedView[kSharedKinds] = {};
        for (int k = 0; k < kSharedKinds; ++k) {
            if (shared[k].empty())
                continue;
            // Each shared run starts on a 4-byte boundary so its 4-byte values stay aligned; after
            // 38 bytes, two zero bytes are added and the view starts at 40.
            while (binary.size() % 4 != 0)
                binary.push_back(0);
            // Records which view holds kind k. Only non-empty kinds get a view, so view numbers
            // skip absent kinds.
            sharedView[k] = views.size();
            views.push_back(View(binary.size(), shared[k].size()));
            binary.insert(binary.end(), shared[k].begin(), shared[k].end());
        }
        std::size_t vertexRun = 0; // the vertex runs' views come first, in their order
        for (const Accessor& a : accessors) {
            std::string text = "{\"bufferView\":";
            // Vertex accessors were added in the same order as vertexRuns, so a running counter
            // gives each one its own view, and its byteOffset within that view stays 0.
            if (a.kind == Kind::Vertices) {
                text += std::to_string(vertexRun++);
            } else {
                // Kinds after Vertices map to shared slots by subtracting one: Indices to 0,
                // BindMatrices to 1, Keys to 2. The accessor's offset is its place within that
                // run.
                text += std::to_string(sharedView[static_cast<int>(a.kind) - 1]);
                if (a.offset != 0) // glTF's default
                    text += ",\"byteOffset\":" + std::to_string(a.offset);
            }
            described.push_back(text + a.description + "}");
        }
        // The final padding keeps the buffer a multiple of four bytes, and WriteGlb reads the
        // buffer's byteLength after it.
        while (binary.size() % 4 != 0)
            binary.push_back(0);
        return binary;
    }

private:
    // One entry per Add call, in call order, which is the order of the accessors array and so of
    // the indices returned.
    struct Accessor {
        Kind kind;
        std::size_t offset; // in its shared run
        std::string description; // the members after the view and offset
    };

    std::vector<std::uint8_t> vertices;
    std::vector<std::pair<std::size_t, std::size_t>> vertexRuns; // start and length of each attribute
    std::vector<std::uint8_t> shared[kSharedKinds];
    std::vector<Accessor> accessors;
    // Start of the run being written. Begin sets it and the following Add reads it, so the two
    // must be called in pairs.
    std::size_t offset = 0;

    // Returns the run that kind writes to, padded to a multiple of four bytes, and records its
    // length as the new accessor's start.
    std::vector<std::uint8_t>& Begin(Kind kind)
    {
        std::vector<std::uint8_t>& out = kind == Kind::Vertices ? vertices : shared[static_cast<int>(kind) - 1];
        while (out.size() % 4 != 0)
            out.push_back(0);
        offset = out.size();
        return out;
    }

    static std::string View(std::size_t offset, std::size_t length)
    {
        // An offset of 0, glTF's default, is left out.
        return "{\"buffer\":0" + (offset ? ",\"byteOffset\":" + std::to_string(offset) : std::string()) +
               ",\"byteLength\":" + std::to_string(length) + "}";
    }

    // For a vertex attribute, the bytes appended since Begin become its own view (start and
    // length). Returns the accessor's position in accessors, which is its glTF index.
    int Add(Kind kind, std::string description)
    {
        if (kind == Kind::Vertices)
            vertexRuns.emplace_back(offset, vertices.size() - offset);
        accessors.push_back({kind, offset, std::move(description)});
        return static_cast<int>(accessors.size()) - 1;
    }
};

// Joins already formatted JSON values into an array: {"1","2"} gives [1,2], and no items give [].
std::string Join(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

constexpr float kNoTranslation[3] = {0, 0, 0};
constexpr float kNoRotation[4] = {0, 0, 0, 1};
constexpr float kUnitScale[3] = {1, 1, 1};

// Bit for bit, so that a negative zero, which the reader would keep, is still written.
bool Equals(const float* values, const float* defaults, int count)
{
    return std::memcmp(values, defaults, sizeof(float) * static_cast<std::size_t>(count)) == 0;
}

std::string Floats(const float* values, int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + Number(values[i]);
    return out + "]";
}

} // namespace

// Lays out a 12-byte header (magic, version 2, total length), then the JSON chunk with its 8-byte
// header, then the BIN chunk with its own header only if there is binary data. JSON is padded with
// spaces and binary with zeros to 4 bytes. For 10 bytes of JSON and 6 of binary, the total is 12 +
// 8 + 12 + 8 + 8 = 48.
std::vector<std::uint8_t> PackGlb(std::string_view json, const std::vector<std::uint8_t>& binary)
{
    std::string text(json);
    while (text.size() % 4 != 0)
        text += ' ';
    std::vector<std::uint8_t> bin = binary;
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    const std::size_t total = 12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size());
    std::vector<std::uint8_t> out;
    out.reserve(total);
    AppendLittle32(out, 0x46546C67u); // "glTF"
    AppendLittle32(out, 2);
    AppendLittle32(out, static_cast<std::uint32_t>(total));
    AppendLittle32(out, static_cast<std::uint32_t>(text.size()));
    AppendLittle32(out, 0x4E4F534Au); // "JSON"
    out.insert(out.end(), text.begin(), text.end());
    if (!bin.empty()) {
        AppendLittle32(out, static_cast<std::uint32_t>(bin.size()));
        AppendLittle32(out, 0x004E4942u); // "BIN\0"
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

GltfScene AnimatedNodesOnly(const GltfScene& scene)
{
    if (!scene.meshes.empty() || !scene.skins.empty())
        throw std::invalid_argument("only an animation-only scene can drop its unanimated nodes");
    // kept starts each node at -1; animated nodes are set to 0 and later to their new index. For
    // example, channels on nodes 2 and 5 of six end as [-1,-1,0,-1,-1,1].
    std::vector<int> kept(scene.nodes.size(), -1);
    for (const GltfScene::Animation& animation : scene.animations)
        for (const GltfScene::Channel& channel : animation.channels) {
            if (channel.node < 0 || static_cast<std::size_t>(channel.node) >= scene.nodes.size())
                throw std::invalid_argument("glTF channel names a node out of range");
            // Several channels on one node mark it once, and kept nodes keep the scene's node
            // order, not the channel order.
            kept[static_cast<std::size_t>(channel.node)] = 0;
        }
    GltfScene out = scene;
    out.nodes.clear();
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
        if (kept[i] < 0)
            continue;
        // A reader names an unnamed node by its index, which would change here.
        if (scene.nodes[i].name.empty())
            throw std::invalid_argument("an animated node left unnamed cannot be moved");
        kept[i] = static_cast<int>(out.nodes.size());
        out.nodes.push_back(scene.nodes[i]);
        // Old parent indices no longer apply, so each kept node becomes a root, which also
        // satisfies WriteGlb's parents-first check.
        out.nodes.back().parent = -1;
    }
    for (GltfScene::Animation& animation : out.animations)
        for (GltfScene::Channel& channel : animation.channels)
            channel.node = kept[static_cast<std::size_t>(channel.node)];
    return out;
}

std::vector<std::uint8_t> WriteGlb(const GltfScene& scene)
{
    // Accessor indices are handed out in call order: mesh attributes and indices first, then
    // inverse bind matrices, then animation keys.
    Arrays arrays;

    std::vector<std::string> meshes;
    const auto attribute = [&](const std::vector<float>& values, int components, const char* type, bool bounds) {
        return std::to_string(arrays.AddFloats(values, components, type, bounds, Kind::Vertices));
    };
    for (const GltfScene::Mesh& mesh : scene.meshes) {
        std::vector<std::string> primitives;
        for (const GltfScene::Primitive& p : mesh.primitives) {
            // Bounds for the positions alone: glTF asks them there.
            std::string attributes = "{\"POSITION\":" + attribute(p.positions, 3, "VEC3", true);
            if (!p.normals.empty())
                attributes += ",\"NORMAL\":" + attribute(p.normals, 3, "VEC3", false);
            if (!p.uvs.empty())
                attributes += ",\"TEXCOORD_0\":" + attribute(p.uvs, 2, "VEC2", false);
            if (!p.joints.empty()) {
                // Joints and weights are written together, triggered by joints; weights are read
                // as four floats per vertex from p.weights.
                attributes += ",\"JOINTS_0\":" + std::to_string(arrays.AddBytes(p.joints, "VEC4", 4));
                attributes += ",\"WEIGHTS_0\":" + attribute(p.weights, 4, "VEC4", false);
            }
            std::string primitive = "{\"attributes\":" + attributes + "}";
            // Without indices the primitive draws its vertices in order, glTF's default.
            if (!p.indices.empty())
                primitive += ",\"indices\":" + std::to_string(arrays.AddIndices(p.indices));
            if (p.material >= 0)
                primitive += ",\"material\":" + std::to_string(p.material);
            primitives.push_back(primitive + "}"); // triangle lists, glTF's default mode
        }
        meshes.push_back("{\"name\":" + Quoted(mesh.name) + ",\"primitives\":" + Join(primitives) + "}");
    }

    std::vector<std::string> skins;
    for (const GltfScene::Skin& skin : scene.skins) {
        std::vector<std::string> joints;
        for (int j : skin.joints)
            joints.push_back(std::to_string(j));
        std::string text = "{\"name\":" + Quoted(skin.name) + ",\"joints\":" + Join(joints);
        // With no matrices, no inverseBindMatrices is written. Otherwise 16 floats per matrix give
        // one MAT4 element each.
        if (!skin.inverseBindMatrices.empty())
            text += ",\"inverseBindMatrices\":" +
                    std::to_string(arrays.AddFloats(skin.inverseBindMatrices, 16, "MAT4", false, Kind::BindMatrices));
        skins.push_back(text + "}");
    }

    std::vector<std::string> animations;
    // Channels keyed at the same times share one accessor of them, as nearly all of a key-pose
    // animation's channels are.
    std::vector<std::pair<const std::vector<float>*, int>> keyTimes;
    // Matches on size and bytes, so times that are equal as floats but differ in bits, such as 0
    // and -0, get separate accessors. The stored pointer refers into the caller's scene, which
    // outlives this call.
    const auto timesAccessor = [&](const std::vector<float>& times) {
        for (const auto& [written, accessor] : keyTimes) {
            if (written->size() == times.size() &&
                std::memcmp(written->data(), times.data(), times.size() * sizeof(float)) == 0)
                return accessor;
        }
        // Key times get bounds because glTF requires min and max on an animation sampler's input
        // accessor.
        keyTimes.emplace_back(&times, arrays.AddFloats(times, 1, "SCALAR", true, Kind::Keys));
        return keyTimes.back().second;
    };
    for (const GltfScene::Animation& animation : scene.animations) {
        std::vector<std::string> samplers;
        std::vector<std::string> channels;
        for (const GltfScene::Channel& channel : animation.channels) {
            // Any path other than rotation is taken as three components, so a translation with two
            // keys has six values and count 2.
            const int components = channel.path == "rotation" ? 4 : 3;
            const int input = timesAccessor(channel.times);
            const int output =
                arrays.AddFloats(channel.values, components, components == 4 ? "VEC4" : "VEC3", false, Kind::Keys);
            std::string sampler = "{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(output);
            if (channel.interpolation != "LINEAR") // glTF's default
                sampler += ",\"interpolation\":" + Quoted(channel.interpolation);
            samplers.push_back(sampler + "}");
            // Each channel gets its own sampler, so its sampler index is the one just pushed.
            channels.push_back("{\"sampler\":" + std::to_string(samplers.size() - 1) + ",\"target\":{\"node\":" +
                               std::to_string(channel.node) + ",\"path\":" + Quoted(channel.path) + "}}");
        }
        animations.push_back("{\"name\":" + Quoted(animation.name) + ",\"samplers\":" + Join(samplers) +
                             ",\"channels\":" + Join(channels) + "}");
    }

    std::vector<std::string> nodes;
    std::vector<std::string> roots;
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
        const GltfScene::Node& n = scene.nodes[i];
        // Requiring parent < i rules out cycles and self-parenting, and lets children and roots be
        // found in one forward pass; any negative parent counts as a root.
        if (n.parent >= static_cast<int>(i))
            throw std::invalid_argument("glTF scene node parents must come first");
        // glTF's defaults (zero translation, identity rotation, unit scale) are left out.
        std::string text = "{\"name\":" + Quoted(n.name);
        if (!Equals(n.translation, kNoTranslation, 3))
            text += ",\"translation\":" + Floats(n.translation, 3);
        if (!Equals(n.rotation, kNoRotation, 4))
            text += ",\"rotation\":" + Floats(n.rotation, 4);
        if (!Equals(n.scale, kUnitScale, 3))
            text += ",\"scale\":" + Floats(n.scale, 3);
        std::vector<std::string> children;
        // Only later nodes are scanned for children. With parents [-1,0,0,1], node 0 lists [1,2],
        // node 1 lists [3], and roots are [0].
        for (std::size_t c = i + 1; c < scene.nodes.size(); ++c) {
            if (scene.nodes[c].parent == static_cast<int>(i))
                children.push_back(std::to_string(c));
        }
        if (!children.empty())
            text += ",\"children\":" + Join(children);
        if (n.mesh >= 0)
            text += ",\"mesh\":" + std::to_string(n.mesh);
        if (n.skin >= 0)
            text += ",\"skin\":" + std::to_string(n.skin);
        nodes.push_back(text + "}");
        if (n.parent < 0)
            roots.push_back(std::to_string(i));
    }

    std::vector<std::string> images;
    for (const std::string& image : scene.images)
        images.push_back("{\"uri\":" + Quoted(image) + "}");
    std::vector<std::string> textures;
    // There is one texture per image at the same index, so a material's image index is also its
    // texture index.
    for (std::size_t i = 0; i < scene.images.size(); ++i)
        textures.push_back("{\"source\":" + std::to_string(i) + "}");
    std::vector<std::string> materials;
    for (const GltfScene::Material& m : scene.materials) {
        std::string text = "{\"name\":" + Quoted(m.name) + ",\"pbrMetallicRoughness\":{";
        if (m.image >= 0)
            text += "\"baseColorTexture\":{\"index\":" + std::to_string(m.image) + "},";
        // metallicFactor 0 is always written, since glTF's default of 1 would make every material
        // fully metallic.
        materials.push_back(text + "\"metallicFactor\":0}}");
    }

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"bexal-demodata\"}";
    // With writeScene false there is no scenes array, and readers see only the nodes and
    // animations.
    if (scene.writeScene)
        json += ",\"scenes\":[{\"name\":" + Quoted(scene.sceneName) + ",\"nodes\":" + Join(roots) + "}]";
    if (!nodes.empty())
        json += ",\"nodes\":" + Join(nodes);
    if (!meshes.empty())
        json += ",\"meshes\":" + Join(meshes);
    if (!skins.empty())
        json += ",\"skins\":" + Join(skins);
    if (!animations.empty())
        json += ",\"animations\":" + Join(animations);
    if (!images.empty())
        json += ",\"images\":" + Join(images) + ",\"textures\":" + Join(textures);
    if (!materials.empty())
        json += ",\"materials\":" + Join(materials);
    std::vector<std::uint8_t> binary;
    // Finish runs only after every Add call, since views and accessors are derived from the
    // complete runs.
    if (!arrays.Empty()) {
        std::vector<std::string> views;
        std::vector<std::string> accessors;
        binary = arrays.Finish(views, accessors);
        json += ",\"accessors\":" + Join(accessors) + ",\"bufferViews\":" + Join(views) +
                ",\"buffers\":[{\"byteLength\":" + std::to_string(binary.size()) + "}]";
    }
    json += "}";
    return PackGlb(json, binary);
}
