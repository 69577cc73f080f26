/*
 * Feeds damaged and unusual glTF binary files to ReadFile and checks that each is either refused
 * with a message naming the fault, or read to the same values as a plain file. Most cases start
 * from Document, a small skinned and animated triangle. A case edits its JSON pieces or its binary
 * chunk, then Bytes packs them with PackGlb. A fresh Document is built for every case, so no edit
 * carries over to the next. ReadWithError also runs the engine basis conversion on every file that
 * loads, while other cases edit the container bytes, build scenes with WriteGlb, or damage a
 * stored model at random.
 */
#include "platform/skeleton/BasisConversion.h"
#include "platform/skeleton/FileReader.h"
#include "tests/platform/skeleton/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace platform::skeleton;

namespace {

// Appends each float's bit pattern in little-endian byte order, whatever the host's order, so
// offsets into bin match the layout the JSON describes; memcpy copies the bits without a
// type-punning cast.
void PutFloats(std::vector<std::uint8_t>& bin, std::initializer_list<float> values)
{
    for (float v : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bin.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// A skinned triangle whose JSON is assembled from parts each case may replace. The binary chunk:
// positions at 0 (36 bytes), joints at 36 (12 bytes), weights at 48 (48 bytes), indices at 96
// (6 bytes + 2 padding), key times at 104 (8 bytes), rotation keys at 112 (32 bytes).
struct Document {
    // Node 0 is the root with node 1 as its only child; node 2 carries mesh 0 and skin 0 and has
    // no parent. Cases find these strings by their exact text, so respelling them breaks the
    // Replace calls that target them.
    std::string nodes = R"([{"name":"root","children":[1]},{"name":"bone"},{"name":"skin","mesh":0,"skin":0}])";
    std::string scenes = R"([{"nodes":[0,2]}])";
    std::string meshes =
        R"([{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2},"indices":3}]}])";
    // The joints are nodes 0 and 1, so a joint value of 0 or 1 in the joints data is in range and
    // anything from 2 up is not.
    std::string skins = R"([{"joints":[0,1]}])";
    // One channel drives node 1's rotation through sampler 0, whose key times are accessor 4 and
    // whose values are accessor 5.
    std::string animations =
        R"([{"samplers":[{"input":4,"output":5}],"channels":[{"sampler":0,"target":{"node":1,"path":"rotation"}}]}])";
    // Accessor i reads bufferView i: positions, joints as single bytes, weights as floats, indices
    // as 16-bit values, key times, rotation keys. Each count fills its view exactly (3 VEC3 floats
    // = 36 bytes), so raising any count by one runs past the view.
    std::string accessors = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                            R"({"bufferView":1,"componentType":5121,"count":3,"type":"VEC4"},)"
                            R"({"bufferView":2,"componentType":5126,"count":3,"type":"VEC4"},)"
                            R"({"bufferView":3,"componentType":5123,"count":3,"type":"SCALAR"},)"
                            R"({"bufferView":4,"componentType":5126,"count":2,"type":"SCALAR"},)"
                            R"({"bufferView":5,"componentType":5126,"count":2,"type":"VEC4"}])";
    // The indices' view is 6 bytes although 8 are reserved, so the 2 padding bytes belong to no
    // view.
    std::string bufferViews = R"([{"buffer":0,"byteOffset":0,"byteLength":36},)"
                              R"({"buffer":0,"byteOffset":36,"byteLength":12},)"
                              R"({"buffer":0,"byteOffset":48,"byteLength":48},)"
                              R"({"buffer":0,"byteOffset":96,"byteLength":6},)"
                              R"({"buffer":0,"byteOffset":104,"byteLength":8},)"
                              R"({"buffer":0,"byteOffset":112,"byteLength":32}])";
    // 144 is the sum of the layout, 36 + 12 + 48 + 8 + 8 + 32. A case that appends to bin must
    // raise it to bin.size().
    std::string buffers = R"([{"byteLength":144}])";
    // Pasted after buffers inside the top-level object, so it must start with a comma, as in the
    // texture case.
    std::string extra;
    std::vector<std::uint8_t> bin;

    Document()
    {
        // Vertices (0,0,0), (1,0,0) and (0,1,0).
        PutFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});
        // Four joints per vertex: vertex 0 names joints 0 and 1, vertices 1 and 2 name joint 1
        // first.
        for (std::uint8_t j : {0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})
            bin.push_back(j);
        // Vertex 0 is split 0.5/0.5 between its two joints; vertices 1 and 2 give weight 1 to
        // joint 1. Every row sums to 1.
        PutFloats(bin, {0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        // Indices 0, 1, 2 as little-endian 16-bit values, then two zero bytes, so the key times
        // start at 104, a multiple of 4.
        for (std::uint8_t i : {0, 0, 1, 0, 2, 0, 0, 0})
            bin.push_back(i);
        // Times 0 and 1 give the duration of 1 that the first test expects.
        PutFloats(bin, {0.0f, 1.0f});
        // Keys as x, y, z, w: identity, then a quarter turn about z. Their z components, 0 and
        // 0.70710677, are what the interleaved-view test reads as times.
        PutFloats(bin, {0, 0, 0, 1, 0, 0, 0.70710677f, 0.70710677f});
    }

    // Rebuilds the JSON from the fields on each call, so edits made after construction are picked
    // up. bin is packed as it stands, so a case that writes past byte 144 must also update
    // buffers.
    std::vector<std::uint8_t> Bytes() const
    {
        const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":)" + scenes + R"(,"nodes":)" + nodes +
                                 R"(,"meshes":)" + meshes + R"(,"skins":)" + skins + R"(,"animations":)" + animations +
                                 R"(,"accessors":)" + accessors + R"(,"bufferViews":)" + bufferViews +
                                 R"(,"buffers":)" + buffers + extra + "}";
        return PackGlb(json, bin);
    }
};

// Replaces only the first match. ASSERT_NE in a void helper returns from the helper alone: a
// missing text records a failure, and the test carries on with the document unedited.
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Writes a little-endian 32-bit value over four existing bytes. The offset and the three bytes
// after it must already lie inside bytes, since operator[] does not check.
void Store32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Gives the skin inverse bind matrices: count matrices read from the start of the binary chunk.
void AddBindMatrices(Document& d, int count)
{
    // Only the last accessor and the last view end in `}]`, so the new MAT4 accessor and its view
    // become index 6. The view starts at offset 0 and spans 64 bytes (16 floats) per matrix, over
    // whatever bytes begin the chunk; count 1 against two joints falls short.
    Replace(d.accessors, R"("type":"VEC4"}])",
            R"("type":"VEC4"},{"bufferView":6,"componentType":5126,"count":)" + std::to_string(count) +
                R"(,"type":"MAT4"}])");
    Replace(d.bufferViews, R"("byteLength":32}])",
            R"("byteLength":32},{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(64 * count) + "}]");
    Replace(d.skins, "[0,1]}", R"([0,1],"inverseBindMatrices":6})");
}

// Every file that loads must also pass the engine basis conversion. error keeps whatever ReadFile
// wrote into it; it is not cleared here.
std::unique_ptr<File> ReadWithError(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::unique_ptr<File> file = ReadFile(bytes, error);
    if (file) {
        EXPECT_TRUE(TransformFile(*file, EngineBasisConversion()));
    }
    return file;
}

} // namespace

// If the unedited document failed to load, every fault case below would pass for the wrong reason.
// BoneCount of 3 matches the document's three nodes, and the duration matches the last key time.
TEST(SkeletonHostileFiles, TheBaseDocumentLoads)
{
    std::string error;
    std::unique_ptr<File> file = ReadWithError(Document().Bytes(), error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->meshes[0].VertexCount(), 3);
    EXPECT_EQ(file->skeletons[0].BoneCount(), 3);
    EXPECT_FLOAT_EQ(file->animations[0].duration, 1.0f);
}

// Each case edits a fresh Document once and must yield no file, a non-empty error, and the given
// text as a substring of it. The two huge values aim at arithmetic. The view offset lies 616 below
// 2^64, so adding a length wraps. The count 2^62 times 12 bytes per VEC3 float element is 3·2^64,
// which is 0 in 64-bit arithmetic.
TEST(SkeletonHostileFiles, EachFaultGivesAMessageAndNoFile)
{
    struct Case {
        const char* name;
        std::function<void(Document&)> edit;
        const char* message; // part of the expected message
    };
    // Byte edits follow the chunk layout. bin[100] is the third index (96 + 2·2), set to 7 with
    // only 3 vertices. bin[40] is vertex 1's first joint, set to 9 with only 2 joints. bin[48] and
    // bin[52] are vertex 0's two weights. bin[108] is the second key time, set below the first.
    // bin[112] starts the first rotation key.
    const Case cases[] = {
        {"accessor index out of range", [](Document& d) { Replace(d.meshes, R"("POSITION":0)", R"("POSITION":9)"); }, "accessor index out of range"},
        {"negative accessor index", [](Document& d) { Replace(d.meshes, R"("indices":3)", R"("indices":-5)"); }, "accessor"},
        {"view past its buffer", [](Document& d) { Replace(d.bufferViews, R"("byteOffset":112,"byteLength":32)", R"("byteOffset":120,"byteLength":32)"); }, "past its buffer"},
        {"huge view offset", [](Document& d) { Replace(d.bufferViews, R"("byteOffset":36,)", R"("byteOffset":18446744073709551000,)"); }, "buffer view reaches past its buffer"},
        {"accessor count past its view", [](Document& d) { Replace(d.accessors, R"("count":3,"type":"VEC3")", R"("count":4,"type":"VEC3")"); }, "past its buffer view"},
        {"huge accessor count", [](Document& d) { Replace(d.accessors, R"("count":3,"type":"VEC3")", R"("count":4611686018427387904,"type":"VEC3")"); }, "past its buffer view"},
        {"accessor offset past its view", [](Document& d) { Replace(d.accessors, R"("bufferView":0,)", R"("bufferView":0,"byteOffset":40,)"); }, "past its buffer view"},
        {"stride smaller than an element", [](Document& d) { Replace(d.bufferViews, R"("byteOffset":0,"byteLength":36)", R"("byteOffset":0,"byteLength":36,"byteStride":4)"); }, "stride is smaller than an element"},
        {"view names no buffer", [](Document& d) { Replace(d.bufferViews, R"({"buffer":0,"byteOffset":0)", R"({"buffer":3,"byteOffset":0)"); }, "buffer view has no valid buffer"},
        {"buffer longer than the chunk", [](Document& d) { Replace(d.buffers, "144", "4000"); }, "Invalid `byteLength'"},
        {"external buffer", [](Document& d) { Replace(d.buffers, R"({"byteLength":144})", R"({"byteLength":144,"uri":"../../etc/passwd"})"); }, "FS callback"},
        {"sparse accessor", [](Document& d) { Replace(d.accessors, R"("count":3,"type":"VEC3")", R"("count":3,"type":"VEC3","sparse":{"count":1,"indices":{"bufferView":3,"componentType":5123},"values":{"bufferView":0}})"); }, "sparse"},
        {"positions of the wrong type", [](Document& d) { Replace(d.accessors, R"("count":3,"type":"VEC3")", R"("count":3,"type":"VEC2")"); }, "wrong type"},
        {"index out of range", [](Document& d) { d.bin[100] = 7; }, "index is out of range"},
        {"joint out of range", [](Document& d) { d.bin[36 + 4] = 9; }, "joint out of range"},
        {"weight not a number", [](Document& d) { const float nan = std::nanf(""); std::memcpy(&d.bin[48], &nan, 4); }, "not a finite number"},
        {"negative weight", [](Document& d) { const float w = -1.0f; std::memcpy(&d.bin[52], &w, 4); }, "negative weight"},
        {"vertex without weight", [](Document& d) { std::memset(&d.bin[48], 0, 16); }, "no weight"},
        {"skinned mesh without weights", [](Document& d) { Replace(d.meshes, R"(,"WEIGHTS_0":2)", ""); }, "no joints or weights"},
        {"index count not a multiple of three", [](Document& d) { Replace(d.accessors, R"("count":3,"type":"SCALAR")", R"("count":2,"type":"SCALAR")"); }, "multiple of 3"},
        {"line primitive", [](Document& d) { Replace(d.meshes, R"("indices":3)", R"("indices":3,"mode":1)"); }, "triangle lists"},
        {"child out of range", [](Document& d) { Replace(d.nodes, R"("children":[1])", R"("children":[17])"); }, "child index out of range"},
        {"node that is its own child", [](Document& d) { Replace(d.nodes, R"("children":[1])", R"("children":[0])"); }, "more than one parent"},
        {"two parents", [](Document& d) { Replace(d.nodes, R"({"name":"bone"})", R"({"name":"bone","children":[1]})"); }, "more than one parent"},
        {"loop of nodes", [](Document& d) { Replace(d.nodes, R"({"name":"bone"})", R"({"name":"bone","children":[0]})"); }, "loop"},
        {"scene names a node twice", [](Document& d) { Replace(d.scenes, "[0,2]", "[0,2,1]"); }, "twice"},
        {"scene node out of range", [](Document& d) { Replace(d.scenes, "[0,2]", "[0,2,40]"); }, "out of range"},
        {"mesh out of range", [](Document& d) { Replace(d.nodes, R"("mesh":0)", R"("mesh":4)"); }, "mesh out of range"},
        {"skin out of range", [](Document& d) { Replace(d.nodes, R"("skin":0)", R"("skin":2)"); }, "skin out of range"},
        {"skin joint out of range", [](Document& d) { Replace(d.skins, "[0,1]", "[0,-1]"); }, "joint out of range"},
        {"skin without joints", [](Document& d) { Replace(d.skins, "[0,1]", "[]"); }, "has no joints"},
        {"bind matrices of the wrong type", [](Document& d) { Replace(d.skins, "[0,1]}", R"([0,1],"inverseBindMatrices":0})"); }, "inverse bind matrices of skin \"\": accessor has the wrong type"},
        {"too few bind matrices", [](Document& d) { AddBindMatrices(d, 1); }, "fewer inverse bind matrices than joints"},
        {"rotation of three numbers", [](Document& d) { Replace(d.nodes, R"({"name":"bone"})", R"({"name":"bone","rotation":[0,0,1]})"); }, "rotation does not have 4"},
        {"zero rotation", [](Document& d) { Replace(d.nodes, R"({"name":"bone"})", R"({"name":"bone","rotation":[0,0,0,0]})"); }, "not usable"},
        {"singular matrix", [](Document& d) { Replace(d.nodes, R"({"name":"bone"})", R"({"name":"bone","matrix":[0,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]})"); }, "zero scale"},
        {"channel sampler out of range", [](Document& d) { Replace(d.animations, R"("sampler":0)", R"("sampler":3)"); }, "sampler out of range"},
        {"channel node out of range", [](Document& d) { Replace(d.animations, R"("node":1)", R"("node":99)"); }, "node out of range"},
        {"unknown channel path", [](Document& d) { Replace(d.animations, R"("path":"rotation")", R"("path":"colour")"); }, "unknown path"},
        {"cubic-spline keys", [](Document& d) { Replace(d.animations, R"("output":5})", R"("output":5,"interpolation":"CUBICSPLINE"})"); }, "not supported"},
        {"key times that fall", [](Document& d) { const float t = -1.0f; std::memcpy(&d.bin[108], &t, 4); }, "do not rise"},
        {"key values fewer than times", [](Document& d) { Replace(d.accessors, R"("count":2,"type":"VEC4")", R"("count":1,"type":"VEC4")"); }, "differs"},
        {"zero rotation key", [](Document& d) { std::memset(&d.bin[112], 0, 16); }, "not a rotation"},
        {"material out of range", [](Document& d) { Replace(d.meshes, R"("indices":3)", R"("indices":3,"material":2)"); }, "material index out of range"},
        {"texture out of range", [](Document& d) { d.extra = R"(,"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":3}}}])"; }, "texture out of range"},
        {"JSON that is not JSON", [](Document& d) { d.nodes = "[{"; }, "parse error"},
        {"nodes that are not objects", [](Document& d) { d.nodes = "[1,2,3]"; }, "`nodes' does not contain"},
    };
    // Building the document inside the loop keeps each edit out of the next case.
    for (const Case& c : cases) {
        Document document;
        c.edit(document);
        std::string error;
        std::unique_ptr<File> file = ReadWithError(document.Bytes(), error);
        EXPECT_FALSE(file) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// Key times taken from every fourth float of the rotation keys' view (their z components): floats
// in a view that interleaves its elements are read an element at a time, and a bad one is found.
TEST(SkeletonHostileFiles, FloatsOfAnInterleavedViewAreReadAndChecked)
{
    Document document;
    // A stride of 16 equals the rotation keys' own element size, so the keys read as before.
    Replace(document.bufferViews, R"("byteOffset":112,"byteLength":32})", R"("byteOffset":112,"byteLength":32,"byteStride":16})");
    // With stride 16, accessor 4 now reads its two floats at 112 + 8 and 112 + 24, the keys' z
    // components, giving times 0 and 0.70710677. These still rise, so the file loads.
    Replace(document.accessors, R"({"bufferView":4,"componentType":5126,)", R"({"bufferView":5,"byteOffset":8,"componentType":5126,)");
    std::string error;
    // ReadFile is called directly, so no basis conversion is applied in this test.
    const std::unique_ptr<File> file = ReadFile(document.Bytes(), error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->animations.size(), 1u);
    ASSERT_EQ(file->animations[0].tracks.size(), 1u);
    EXPECT_EQ(file->animations[0].tracks[0].rotation.times, (std::vector<float>{0.0f, 0.70710677f}));

    const float nan = std::nanf("");
    // 112 + 16 + 8 is the second time read through the stride, so the check must reach a strided
    // element to find this NaN.
    std::memcpy(&document.bin[112 + 16 + 8], &nan, 4);
    EXPECT_FALSE(ReadFile(document.Bytes(), error));
    EXPECT_NE(error.find("key times: accessor holds a value that is not a finite number"), std::string::npos) << error;
}

// A value that is not a finite number is found wherever it lies: the floats are checked two at a
// time, so each place of the positions (nine floats, an odd count) and of the weights is tried.
TEST(SkeletonHostileFiles, EveryNonFiniteFloatIsFound)
{
    struct Place {
        const char* name;
        std::size_t offset;
        std::size_t floats;
    };
    // Positions start at byte 0 with 9 floats; weights start at 48 with 12 floats.
    const Place places[] = {{"positions", 0, 9}, {"weights", 48, 12}};
    // A quiet NaN, the same NaN with the sign bit set, and both infinities: each must be refused.
    const float refused[] = {std::nanf(""), -std::nanf(""), HUGE_VALF, -HUGE_VALF};
    // Every float of both places takes each refused value in turn: 9·4 + 12·4 = 84 documents.
    for (const Place& place : places) {
        for (std::size_t i = 0; i < place.floats; ++i) {
            for (float value : refused) {
                Document document;
                std::memcpy(&document.bin[place.offset + i * 4], &value, 4);
                std::string error;
                EXPECT_FALSE(ReadFile(document.Bytes(), error)) << place.name << " " << i << " " << value;
                // The message must name the place as well, so the value is traced to the accessor
                // that holds it.
                EXPECT_NE(error.find(std::string(place.name) + ": accessor holds a value that is not a finite number"),
                          std::string::npos)
                    << place.name << " " << i << ": " << error;
            }
        }
    }
    // The largest and the smallest magnitudes are numbers.
    for (std::size_t i = 0; i < 9; ++i) {
        // FLT_MAX is the largest finite float and FLT_MIN the smallest normal one. 1e-45f rounds
        // to the smallest subnormal, and -0.0f has only its sign bit set. Each is finite and must
        // load at every position float, 45 documents in all.
        for (float value : {FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f, -0.0f}) {
            Document document;
            std::memcpy(&document.bin[i * 4], &value, 4);
            std::string error;
            EXPECT_TRUE(ReadFile(document.Bytes(), error)) << i << " " << value << ": " << error;
        }
    }
}

// Vertex attributes stored other than as packed floats read as the floats they stand for: weights
// as normalised bytes or shorts, positions in a view that interleaves them with other data.
TEST(SkeletonHostileFiles, VertexAttributesInEveryLayoutReadAlike)
{
    // Appends the values at the end of bin, one byte each for 5121 and two little-endian bytes for
    // anything else. It then points the weights accessor at a new view 6 over them with normalized
    // set, and raises the buffer length to the new size. Twelve values take a 12-byte view as
    // bytes, or a 24-byte one as shorts.
    const auto weightsAs = [](Document& d, int componentType, std::initializer_list<std::uint32_t> values) {
        const int size = componentType == 5121 ? 1 : 2;
        const std::size_t offset = d.bin.size();
        for (std::uint32_t v : values)
            for (int b = 0; b < size; ++b)
                d.bin.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        // Twelve values of 1 or 2 bytes already end on a 4-byte boundary, so no padding is added
        // here; other counts would need it.
        while (d.bin.size() % 4 != 0)
            d.bin.push_back(0);
        // The whole float weights accessor is matched, so the lambda can run only once per
        // document.
        Replace(d.accessors, R"({"bufferView":2,"componentType":5126,"count":3,"type":"VEC4"})",
                R"({"bufferView":6,"componentType":)" + std::to_string(componentType) +
                    R"(,"normalized":true,"count":3,"type":"VEC4"})");
        Replace(d.bufferViews, R"("byteLength":32}])",
                R"("byteLength":32},{"buffer":0,"byteOffset":)" + std::to_string(offset) +
                    R"(,"byteLength":)" + std::to_string(values.size() * static_cast<std::size_t>(size)) + "}]");
        Replace(d.buffers, "144", std::to_string(d.bin.size()));
    };
    // The first vertex's two weights as packed floats.
    const auto floatWeights = [](float a, float b) {
        return [a, b](Document& d) {
            std::memcpy(&d.bin[48], &a, 4);
            std::memcpy(&d.bin[52], &b, 4);
        };
    };
    struct Case {
        const char* name;
        std::function<void(Document&)> reference; // the same values as packed floats
        std::function<void(Document&)> edit;
    };
    // A normalised byte b reads as b/255 and a short s as s/65535. So 128 and 127 give 128/255 and
    // 127/255, and 40000 and 25535 give 40000/65535 and 25535/65535. Each pair sums to 1 like the
    // 0.5/0.5 it replaces, and 255 or 65535 stands for the weight 1 of vertices 1 and 2.
    const Case cases[] = {
        {"weights as normalised bytes", floatWeights(128 / 255.0f, 127 / 255.0f),
         [&](Document& d) { weightsAs(d, 5121, {128, 127, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}); }},
        {"weights as normalised shorts", floatWeights(40000 / 65535.0f, 25535 / 65535.0f),
         [&](Document& d) { weightsAs(d, 5123, {40000, 25535, 0, 0, 65535, 0, 0, 0, 65535, 0, 0, 0}); }},
        {"interleaved positions", [](Document&) {},
         [](Document& d) {
             // Each 12-byte position is copied to the end of bin and followed by a 4-byte NaN,
             // giving stride 16 and 3 × 16 = 48 bytes.
             const std::size_t offset = d.bin.size();
             for (std::size_t v = 0; v < 3; ++v) {
                 d.bin.insert(d.bin.end(), d.bin.begin() + static_cast<std::ptrdiff_t>(v * 12),
                              d.bin.begin() + static_cast<std::ptrdiff_t>(v * 12 + 12));
                 PutFloats(d.bin, {std::nanf("")}); // not a position: never read
             }
             // Only the positions accessor begins with bufferView 0, so it alone moves to view 6.
             // A NaN read by mistake would have the file refused, as the test above shows.
             Replace(d.accessors, R"({"bufferView":0,)", R"({"bufferView":6,)");
             Replace(d.bufferViews, R"("byteLength":32}])",
                     R"("byteLength":32},{"buffer":0,"byteOffset":)" + std::to_string(offset) +
                         R"(,"byteLength":48,"byteStride":16}])");
             // bin grew by 48 bytes, so the declared buffer length must follow.
             Replace(d.buffers, "144", std::to_string(d.bin.size()));
         }},
    };
    // A reference document holding packed floats and an edited one must read to the same vertices.
    for (const Case& c : cases) {
        Document expected;
        c.reference(expected);
        Document stored;
        c.edit(stored);
        std::string error;
        const std::unique_ptr<File> a = ReadFile(expected.Bytes(), error);
        ASSERT_TRUE(a) << c.name << ": " << error;
        const std::unique_ptr<File> b = ReadFile(stored.Bytes(), error);
        ASSERT_TRUE(b) << c.name << ": " << error;
        const std::vector<MeshVertex>& va = a->meshes[0].vertices;
        const std::vector<MeshVertex>& vb = b->meshes[0].vertices;
        ASSERT_EQ(va.size(), vb.size()) << c.name;
        for (std::size_t v = 0; v < va.size(); ++v) {
            // memcmp compares bits, so even 0 against -0, or a rounding difference in the last
            // place, fails. Normals and bones are compared too, since the edits change neither.
            EXPECT_EQ(std::memcmp(&va[v].position, &vb[v].position, sizeof va[v].position), 0) << c.name << " " << v;
            EXPECT_EQ(std::memcmp(&va[v].normal, &vb[v].normal, sizeof va[v].normal), 0) << c.name << " " << v;
            EXPECT_EQ(std::memcmp(va[v].bones, vb[v].bones, sizeof va[v].bones), 0) << c.name << " " << v;
            EXPECT_EQ(std::memcmp(va[v].weights, vb[v].weights, sizeof va[v].weights), 0) << c.name << " " << v;
        }
        EXPECT_EQ(a->meshes[0].indices, b->meshes[0].indices) << c.name;
    }
}

TEST(SkeletonHostileFiles, BrokenContainersAreRefused)
{
    const std::vector<std::uint8_t> good = Document().Bytes();
    // The JSON chunk's length is read little-endian from byte 12; only its low three bytes are
    // read, which covers this short JSON.
    const std::size_t jsonLength = good[12] | (good[13] << 8) | (good[14] << 16);
    // The 12-byte file header, the JSON chunk's 8-byte header and its data come first. The binary
    // chunk's length follows at binHeader and its type at binHeader + 4.
    const std::size_t binHeader = 20 + jsonLength;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> edit;
    };
    // The magic is at byte 0, the version at 4 and the total length at 8. In the 8-bytes-past case
    // the stored length b.size() - binHeader counts the chunk's own 8-byte header as data. In the
    // cut-off case the total length is rewritten to match, so only the missing chunk header is
    // wrong.
    const Case cases[] = {
        {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }},
        {"bad magic", [](std::vector<std::uint8_t>& b) { b[0] = 'x'; }},
        {"version 1", [](std::vector<std::uint8_t>& b) { Store32(b, 4, 1); }},
        {"length beyond the data", [](std::vector<std::uint8_t>& b) { Store32(b, 8, static_cast<std::uint32_t>(b.size() + 4)); }},
        {"length too small", [](std::vector<std::uint8_t>& b) { Store32(b, 8, 12); }},
        {"JSON chunk beyond the file", [](std::vector<std::uint8_t>& b) { Store32(b, 12, 0xFFFFFFF0u); }},
        {"JSON chunk empty", [](std::vector<std::uint8_t>& b) { Store32(b, 12, 0); }},
        {"JSON chunk of the wrong type", [](std::vector<std::uint8_t>& b) { b[16] = 'X'; }},
        {"binary chunk beyond the file", [binHeader](std::vector<std::uint8_t>& b) { Store32(b, binHeader, 0x7FFFFFF0u); }},
        {"binary chunk reaching 8 bytes past", [binHeader](std::vector<std::uint8_t>& b) { Store32(b, binHeader, static_cast<std::uint32_t>(b.size() - binHeader)); }},
        {"binary chunk of the wrong type", [binHeader](std::vector<std::uint8_t>& b) { b[binHeader + 4] = 'X'; }},
        {"binary chunk header cut off", [binHeader](std::vector<std::uint8_t>& b) { b.resize(binHeader + 4); Store32(b, 8, static_cast<std::uint32_t>(b.size())); }},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy of the good bytes.
        std::vector<std::uint8_t> bytes = good;
        c.edit(bytes);
        std::string error;
        EXPECT_FALSE(ReadWithError(bytes, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Every truncation of a valid file is refused or read, never a crash.
    for (std::size_t length = 0; length < good.size(); ++length) {
        std::string error;
        // length stops below good.size(), so every prefix is tried, from the empty one to one byte
        // short.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(ReadWithError(cut, error)) << length;
    }
}

TEST(SkeletonHostileFiles, TooManyBonesAreRefused)
{
    GltfScene scene;
    // kMaxBones + 1 nodes, each the child of the one before (the first has parent -1), put the
    // chain one over the limit. Popping the last node leaves exactly kMaxBones, which must load.
    for (int i = 0; i <= kMaxBones; ++i) {
        GltfScene::Node node;
        node.name = "b" + std::to_string(i);
        node.parent = i - 1;
        scene.nodes.push_back(node);
    }
    std::string error;
    EXPECT_FALSE(ReadWithError(WriteGlb(scene), error));
    EXPECT_NE(error.find("more than 256 bones"), std::string::npos) << error;
    scene.nodes.pop_back();
    EXPECT_TRUE(ReadWithError(WriteGlb(scene), error)) << error;

    // A chain of 100 000 nodes is checked in one pass and refused, not walked bone by bone.
    std::string nodes = "[";
    // Node i names i + 1 as its only child, and the closing `{}` is node 100000, so every index is
    // in range and the 100001 nodes form one chain. No binary data is passed.
    for (int i = 0; i < 100000; ++i)
        nodes += (i ? ",{\"children\":[" : "{\"children\":[") + std::to_string(i + 1) + "]}";
    nodes += ",{}]";
    EXPECT_FALSE(ReadWithError(PackGlb(R"({"asset":{"version":"2.0"},"nodes":)" + nodes + "}", {}), error));
    EXPECT_NE(error.find("more than 256 bones"), std::string::npos) << error;
}

// One large accessor named by many meshes would multiply into more memory than any model needs.
TEST(SkeletonHostileFiles, RepeatedLargeAccessorsAreRefused)
{
    // 786432 vertices × 3 floats make 2359296 values, held in 9437184 zero bytes.
    const std::size_t vertices = 3u << 18; // 2.4 M values per read
    std::vector<std::uint8_t> bin(vertices * 12, 0);
    std::string json = R"({"asset":{"version":"2.0"},"nodes":[{"mesh":0}],"meshes":[{"primitives":[)";
    // Both primitives of the one mesh name accessor 0, so the two reads together take twice
    // 2359296 values from one buffer.
    json += R"({"attributes":{"POSITION":0}},{"attributes":{"POSITION":0}}]}],)";
    json += R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(vertices) +
            R"(,"type":"VEC3"}],"bufferViews":[{"buffer":0,"byteLength":)" + std::to_string(bin.size()) +
            R"(}],"buffers":[{"byteLength":)" + std::to_string(bin.size()) + "}]}";
    std::string error;
    EXPECT_FALSE(ReadWithError(PackGlb(json, bin), error));
    EXPECT_NE(error.find("more data than a model may"), std::string::npos) << error;
}

// Random damage to the soldier's bytes: each result is a file or a message, never a crash.
TEST(SkeletonHostileFiles, DamagedSoldierNeverCrashes)
{
    const std::vector<std::uint8_t> soldier = skeleton_test::DataFile("GameData/Models/us01_LOD1.gr2");
    // An empty result would mean the stored model was not found.
    ASSERT_FALSE(soldier.empty());
    // A fixed seed makes every run damage the same bytes the same way, so a failure repeats.
    std::uint32_t state = 12345;
    auto next = [&state]() {
        // A 32-bit linear congruential step: unsigned overflow wraps, and the shift drops the low
        // 8 bits, whose periods are the shortest.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = soldier;
        // Each round makes 1 to 8 overwrites. Each overwrite draws one number for the position and
        // another for the byte, so a byte may receive its own value.
        const int flips = 1 + static_cast<int>(next() % 8);
        for (int f = 0; f < flips; ++f)
            bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
        std::string error;
        std::unique_ptr<File> file = ReadWithError(bytes, error);
        if (!file) {
            EXPECT_FALSE(error.empty());
            ++refused;
        }
    }
    // At least one of the 400 rounds must be refused, which shows the damage reaches the checks.
    EXPECT_GT(refused, 0);
}

// Text the parser must refuse, or must read although it looks like structure: nesting is bounded
// (a deep tree would cost stack where it is copied and freed), brackets and escaped quotes inside
// strings are text, and names must be UTF-8.
TEST(SkeletonHostileFiles, NestingAndEncodingOfTheText)
{
    // deep(n) is n nested empty arrays.
    const auto deep = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        const char* name;
        std::string bone; // replaces the bone node
        const char* message; // empty when the file loads
    };
    // Both million-level cases must be refused, one under extras and one under an unknown member
    // inside an object. In the brackets case the raw text yields an escaped backslash and an
    // escaped quote, then 203 brackets and two escaped backslashes before the real closing quote.
    // None of those brackets may count as nesting.
    const Case cases[] = {
        {"a million levels of extras", R"({"name":"bone","extras":)" + deep(1000000) + "}", "nests deeper than"},
        {"a million levels elsewhere", R"({"name":"bone","x":{"y":)" + deep(1000000) + "}}", "nests deeper than"},
        {"a few levels of extras", R"({"name":"bone","extras":)" + deep(8) + "}", ""},
        // Under the document, its node list and the node: 64 levels in all are read, 65 are not.
        {"the deepest text read", R"({"name":"bone","extras":)" + deep(61) + "}", ""},
        {"a level deeper", R"({"name":"bone","extras":)" + deep(62) + "}", "nests deeper than 64"},
        {"brackets and escaped quotes in a string",
         R"({"name":"bone","extras":"\\\"[[[)" + std::string(200, '[') + R"(\\\\"})", ""},
        {"a name that is not UTF-8", "{\"name\":\"bo\xff\xfene\"}", "parse error"},
        {"an overlong slash", "{\"name\":\"b\xc0\xafne\"}", "parse error"},
        {"an encoded surrogate", "{\"name\":\"b\xed\xa0\x80ne\"}", "parse error"},
        {"a sequence cut short", "{\"name\":\"bone\xe2\x82\"}", "parse error"},
        {"past the last code point", "{\"name\":\"bone\xf4\x90\x80\x80\"}", "parse error"},
        {"names in two, three and four bytes", "{\"name\":\"b\xc3\xb8ne \xe2\x82\xac \xf0\x9f\x98\x80\"}", ""},
    };
    for (const Case& c : cases) {
        Document document;
        // Each case swaps the whole bone node, so the rest of the document stays valid.
        Replace(document.nodes, R"({"name":"bone"})", c.bone);
        std::string error;
        const std::unique_ptr<File> file = ReadWithError(document.Bytes(), error);
        // An empty message marks a case whose file must load.
        if (*c.message == '\0') {
            EXPECT_TRUE(file) << c.name << ": " << error;
        } else {
            EXPECT_FALSE(file) << c.name;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        }
    }
}
