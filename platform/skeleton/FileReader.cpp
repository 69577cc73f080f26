/*
 * Reads a glTF binary container from memory into a File. The container framing, the UTF-8 of the
 * JSON text and its nesting depth are checked first; tinygltf then parses the document, leaving
 * images undecoded. A Converter walks the parsed model: nodes and their transforms, textures and
 * materials, then one skeleton and model per scene with the meshes of its nodes, and finally the
 * animations. Every accessor is reached through Locate, which checks that its data lies inside its
 * buffer and counts the values read against a cap. Any failure returns null with text naming the
 * part of the file in error.
 */
#include "platform/skeleton/FileReader.h"

#include "platform/skeleton/GltfLibrary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace platform::skeleton {

namespace {

// Compared with the first word of the file; the two chunk tags below are compared with the type
// word of the JSON chunk header (offset 16) and of the binary chunk header.
constexpr std::uint32_t kGlbMagic = 0x46546C67u; // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534Au;
constexpr std::uint32_t kChunkBin = 0x004E4942u;

// Builds the value from single bytes, so it reads the same on any host byte order and at any
// alignment; the caller makes sure four bytes are there.
std::uint32_t LoadLittle32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The container is checked here in full, so the parser only ever sees well-formed chunks.
bool CheckContainer(std::span<const std::uint8_t> bytes, std::size_t& length, std::string& error)
{
    // Twenty bytes are the 12-byte header (magic, version, total length) followed by the JSON
    // chunk's length and type words.
    if (bytes.size() < 20) {
        error = "file too short for a glTF binary container";
        return false;
    }
    if (LoadLittle32(bytes.data()) != kGlbMagic) {
        error = "not a glTF binary container";
        return false;
    }
    if (LoadLittle32(bytes.data() + 4) != 2) {
        error = "glTF container version is not 2";
        return false;
    }
    // The declared length may be smaller than the span, which leaves trailing bytes unread, but
    // never larger.
    length = LoadLittle32(bytes.data() + 8);
    if (length > bytes.size() || length < 20) {
        error = "glTF container length does not match the file";
        return false;
    }
    // Held in 64 bits, so 20 plus any 32-bit length cannot wrap.
    const std::uint64_t jsonLength = LoadLittle32(bytes.data() + 12);
    if (LoadLittle32(bytes.data() + 16) != kChunkJson || jsonLength == 0 || 20 + jsonLength > length) {
        error = "glTF container has no valid JSON chunk";
        return false;
    }
    const std::uint64_t binStart = 20 + jsonLength;
    // A container that ends right after the JSON has no binary chunk; any bytes left over must
    // start one.
    if (binStart < length) {
        if (binStart + 8 > length) {
            error = "glTF container ends inside a chunk header";
            return false;
        }
        // Example: declared length 1000 and JSON length 100 put the binary header at 120; a binary
        // length of 400 then ends the data at 528, the length later handed to the parser.
        const std::uint64_t binLength = LoadLittle32(bytes.data() + binStart);
        if (LoadLittle32(bytes.data() + binStart + 4) != kChunkBin || binStart + 8 + binLength > length ||
            binLength % 4 != 0 || binLength == 0) {
            error = "glTF container has a bad binary chunk";
            return false;
        }
        // Further chunks are allowed by the format and ignored; the parser only reads two.
        length = static_cast<std::size_t>(binStart + 8 + binLength);
    }
    return true;
}

// Strict UTF-8, as JSON text must be: no overlong forms, no surrogates, nothing past U+10FFFF.
// Runs of ASCII, nearly all of a document, are passed eight bytes at a time.
bool IsUtf8(const std::uint8_t* p, const std::uint8_t* const end)
{
    // Each pass takes one whole character, or eight ASCII bytes at once.
    while (p < end) {
        std::uint64_t word;
        // memcpy reads the eight bytes with no alignment requirement; the mask tests the top bit
        // of each, which only non-ASCII bytes have.
        if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
            p += 8;
            continue;
        }
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int following;
        std::uint32_t code;
        std::uint32_t least;
        // The lead ranges leave out C0 and C1, which can only start overlong forms, F5 to FF,
        // which would pass U+10FFFF or are no leads, and the continuation bytes 80 to BF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1, code = lead & 0x1Fu, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2, code = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3, code = lead & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        // A character needs following + 1 bytes: a two-byte lead as the last byte leaves end - p
        // at 1 and is refused.
        if (end - p <= following)
            return false;
        for (int k = 1; k <= following; ++k) {
            if ((p[k] & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (p[k] & 0x3Fu);
        }
        // least catches overlong forms: E0 80 80 decodes to 0, below 0x800, although one byte
        // would hold it.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += following + 1;
    }
    return true;
}

// No glTF document nests deeper than a handful of levels; the parser descends, the parsed tree is
// freed, and tinygltf copies "extras" and "extensions", level by level on the stack.
constexpr int kMaxNesting = 64;

// What the parser is spared: text that is not UTF-8 and nesting deeper than kMaxNesting.
bool CheckText(const char* json, std::size_t length, std::string& error)
{
    if (!IsUtf8(reinterpret_cast<const std::uint8_t*>(json), reinterpret_cast<const std::uint8_t*>(json) + length)) {
        error = "JSON parse error: the text is not UTF-8";
        return false;
    }
    const char* p = json;
    const char* const end = json + length;
    int depth = 0;
    // Brackets count only outside strings, so one inside a name does no harm; closers beyond the
    // openers are left for the parser to report.
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            // To the closing quote: one preceded by an even number of backslashes.
            for (;;) {
                const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                if (!quote)
                    return true; // unterminated: the parser says so
                // Backslashes are counted back only to the start of the string; a quote after two
                // of them (an escaped backslash) closes the string, while after one or three it is
                // itself escaped and the search goes on.
                std::size_t backslashes = 0;
                while (quote - backslashes > p && quote[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\')
                    ++backslashes;
                p = quote + 1;
                if (backslashes % 2 == 0)
                    break;
            }
        } else if (c == '[' || c == '{') {
            // Refused on the way in, so neither the parser nor tinygltf's copying ever goes past
            // this depth.
            if (++depth > kMaxNesting) {
                error = "glTF document nests deeper than " + std::to_string(kMaxNesting) + " levels";
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// tinygltf takes JSON it cannot parse for a root that is not an object; this says where and why.
// Empty when the text parses.
std::string JsonSyntaxError(const char* json, std::size_t length)
{
    // A reader whose handler ignores every value, run only for the position and code of the first
    // error; the offset counts from the start of the JSON text, not from the start of the file.
    rapidjson::MemoryStream memory(json, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    rapidjson::BaseReaderHandler<> ignore;
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseDefaultFlags>(stream, ignore);
    if (!result)
        return "JSON parse error at byte " + std::to_string(result.Offset()) + ": " +
               rapidjson::GetParseError_En(result.Code());
    return {};
}

// Image loader that reports success without decoding anything; of each image only its uri and name
// are used below.
bool KeepImageUndecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                        void*)
{
    return true;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// One pass without early exit over two values at a time: key and vertex arrays are nearly all the
// values a file holds. A value is not finite when its exponent bits are all set; masked to those
// bits and flipped, such a value is a zero lane, which the borrow of a subtraction finds.
bool AllFinite(const std::uint8_t* values, std::size_t count)
{
    // The eight exponent bits of each 32-bit half.
    constexpr std::uint64_t kExponents = 0x7F8000007F800000u;
    std::uint64_t bad = 0;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        std::uint64_t pair; // the exponents sit in the same places in either byte order
        std::memcpy(&pair, values + i * 4, sizeof pair);
        if constexpr (std::endian::native != std::endian::little)
            pair = LoadLittle32(values + i * 4) | (std::uint64_t(LoadLittle32(values + i * 4 + 4)) << 32);
        // Each lane is below 2^31 here, so only an all-set exponent leaves the lane's top bit set.
        const std::uint64_t flipped = (pair & kExponents) ^ kExponents;
        // Example: infinity, 0x7F800000, masks to the whole mask, flips to 0, and 0 - 1 sets the
        // lane's top bit; 1.0f, 0x3F800000, flips to 0x40000000, and minus 1 leaves that bit
        // clear.
        bad |= (flipped - 0x0000000100000001u) & ~flipped & 0x8000000080000000u;
    }
    // With an odd count one value is left, tested on its own.
    if (i < count)
        bad |= static_cast<std::uint64_t>((LoadLittle32(values + i * 4) & 0x7F800000u) == 0x7F800000u);
    return bad == 0;
}

// glTF normalised integers: unsigned ones are divided by their largest value to give 0..1, signed
// ones by their largest positive value, with the one value below -1 (-128 or -32768) clamped to
// -1.
float NormalizedValue(int componentType, const std::uint8_t* p)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0] / 255.0f;
    case TINYGLTF_COMPONENT_TYPE_BYTE: return std::max(static_cast<std::int8_t>(p[0]) / 127.0f, -1.0f);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return (p[0] | (p[1] << 8)) / 65535.0f;
    default: return std::max(static_cast<std::int16_t>(p[0] | (p[1] << 8)) / 32767.0f, -1.0f); // SHORT
    }
}

// An accessor's values where they lie in the file's buffer, checked: read in place, so a vertex
// attribute goes straight into the vertices instead of through a list of its own.
struct AccessorView {
    // The first element, with the view's and the accessor's offsets already added.
    const std::uint8_t* data = nullptr;
    // Bytes from one element to the next: the view's stride, or the element size when the view
    // gives none.
    std::size_t stride = 0;
    // Elements in the accessor, never zero once Locate has passed it.
    std::size_t count = 0;
    // Components per element, from the accessor type (3 for VEC3, 16 for MAT4).
    int components = 0;
    int componentType = 0;
    // Bytes per component, from the component type.
    int componentSize = 0;

    // Component c of element i as a float.
    float Value(std::size_t i, int c) const
    {
        // The general path, used where elements are not packed floats; integers are read as
        // normalised values, the only integers ViewFloats lets through.
        const std::uint8_t* p = data + i * stride + c * componentSize;
        return componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ? std::bit_cast<float>(LoadLittle32(p))
                                                               : NormalizedValue(componentType, p);
    }

    // Element i's Components components as floats (floats as stored, normalised integers scaled).
    template <int Components>
    void Floats(std::size_t i, float* out) const
    {
        const std::uint8_t* element = data + i * stride;
        // Components must not exceed the accessor's own count. Integers are converted one by one;
        // floats are copied whole on a little-endian host, where the stored bytes already are the
        // machine's floats.
        if (componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
            for (int c = 0; c < Components; ++c)
                out[c] = NormalizedValue(componentType, element + c * componentSize);
        } else if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, element, Components * sizeof(float));
        } else {
            for (int c = 0; c < Components; ++c)
                out[c] = std::bit_cast<float>(LoadLittle32(element + c * 4));
        }
    }

    // Element i's components as unsigned integers.
    void UnsignedElement(std::size_t i, std::uint32_t* out) const
    {
        // Writes components values, so out needs room for that many (four for the joint lists).
        const std::uint8_t* element = data + i * stride;
        for (int c = 0; c < components; ++c) {
            const std::uint8_t* p = element + c * componentSize;
            switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[c] = p[0]; break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: out[c] = static_cast<std::uint32_t>(p[0] | (p[1] << 8)); break;
            default: out[c] = LoadLittle32(p); break;
            }
        }
    }

    // Every value as an unsigned integer into out (count * components of them), the component
    // type settled once outside the loops: index and joint lists are a large share of a model file.
    void Unsigned(std::uint32_t* out) const
    {
        // One loop per component type, so the type is not tested again for every value.
        const auto read = [&](auto load) {
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* element = data + i * stride;
                for (int c = 0; c < components; ++c)
                    *out++ = load(element + c * componentSize);
            }
        };
        switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            read([](const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]); });
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            read([](const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); });
            break;
        default: read(LoadLittle32); break; // UNSIGNED_INT, the only other type ViewUnsigned lets through
        }
    }
};

// Names the part of the file a check is about. The pieces are joined only when a check fails: a
// file has hundreds of accessors and channels, nearly all of which pass, and joining them for each
// cost more than reading its values. Every piece must outlive the label.
class Label {
public:
    // The first piece is stored and count starts at one.
    explicit Label(std::string_view first) { pieces[0] = first; }

    // Returns a longer copy and leaves this label as it was, so one label can prefix several
    // different checks.
    Label operator+(std::string_view more) const
    {
        Label longer = *this;
        // The deepest label composed here has eight pieces; a longer one would lose its tail.
        if (longer.count < longer.pieces.size())
            longer.pieces[longer.count++] = more;
        return longer;
    }

    std::string Text() const
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += pieces[i];
        return text;
    }

private:
    std::array<std::string_view, 10> pieces;
    std::size_t count = 1;
};

// Converts the parsed glTF document into File, checking every index and range on the way.
class Converter {
public:
    // Keeps references: the parsed model must outlive the Converter, and Fail writes the caller's
    // error string.
    Converter(const tinygltf::Model& gltf, std::string& error) : g(gltf), error(error) {}

    std::unique_ptr<File> Run();

private:
    // Per glTF node, at the node's index: what ReadNodes works out once for the models and the
    // animations.
    struct NodeInfo {
        std::string unnamed; // the name given to a node the file leaves unnamed, else empty
        Transform local;
        // -1 for a root; set from the children lists, which ReadNodes lets give each node one
        // parent at most.
        int parent = -1;
    };

    const tinygltf::Model& g;
    std::string& error;
    // Built up by the Read steps and handed to the caller at the end of Run.
    std::unique_ptr<File> file;
    std::vector<NodeInfo> nodes;
    // Per node, reset after each use, so many scenes or animations over many nodes stay linear.
    std::vector<int> nodeToBone;
    // During one animation, the index of a node's track in it, else -1.
    std::vector<int> trackOfNode;
    // Values read from accessors so far: files that name the same large accessor over and over
    // are refused before they exhaust memory.
    std::size_t valuesRead = 0;
    // The inverse bind matrices of the skin read last (16 floats a joint; empty when the file
    // leaves them to the rest pose): a model and its meshes both need them, and a file rarely has
    // more than one skin.
    int boundSkin = -1;
    std::vector<float> bindMatrices;
    // 2^22, about 4.2 million values, over every accessor located in the file.
    static constexpr std::size_t kMaxValues = std::size_t(1) << 22;

    // Returns false, so a check can end with return Fail(...).
    bool Fail(std::string message)
    {
        error = std::move(message);
        return false;
    }

    bool Fail(const Label& message)
    {
        error = message.Text();
        return false;
    }

    // The file's name for a node, else the one given to it.
    const std::string& NodeName(std::size_t node) const
    {
        // A reference into either the model or nodes, both of which outlive any use of it here.
        return g.nodes[node].name.empty() ? nodes[node].unnamed : g.nodes[node].name;
    }

    bool ReadNodes();
    bool ReadTransform(const tinygltf::Node& node, Transform& out);
    bool ReadTexturesAndMaterials();
    bool ReadModel(const std::string& name, const std::vector<int>& roots);
    bool ReadBindMatrices(int skinIndex);
    bool ReadMesh(const Skeleton& skeleton, int bone, int nodeIndex, const std::vector<int>& boneOfNode);
    bool ReadPrimitive(const tinygltf::Primitive& primitive, int meshBoneCount, Mesh& mesh, const std::string& meshName);
    bool ReadAnimations();
    bool ReadCurve(const tinygltf::AnimationSampler& sampler, int components, Curve& curve, const Label& what);

    // An accessor of floats (normalised integers read as 0..1 or -1..1), components per element
    // given by its type, which must be one of the allowed ones; every value checked finite.
    bool ViewFloats(int accessorIndex, std::initializer_list<int> types, AccessorView& out, const Label& what);
    // An accessor of unsigned integers of one of the allowed types.
    bool ViewUnsigned(int accessorIndex, std::initializer_list<int> types, AccessorView& out, const Label& what);
    // ViewFloats copied into a list of its own, for the data the file keeps as lists.
    bool ReadFloats(int accessorIndex, std::initializer_list<int> types, std::vector<float>& out, int& components,
                    const Label& what);
    bool Locate(int accessorIndex, const Label& what, const std::uint8_t*& data, std::size_t& stride,
                std::size_t& count, int& components, int& componentSize);
};

// Resolves an accessor to a pointer into its buffer, checking each link from accessor to view to
// buffer and that every element lies inside the view. On success the accessor's values are added
// to valuesRead, so one accessor named twice counts twice.
bool Converter::Locate(int accessorIndex, const Label& what, const std::uint8_t*& data, std::size_t& stride,
                       std::size_t& count, int& components, int& componentSize)
{
    if (accessorIndex < 0 || static_cast<std::size_t>(accessorIndex) >= g.accessors.size())
        return Fail(what + ": accessor index out of range");
    const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(accessorIndex)];
    if (a.sparse.isSparse)
        return Fail(what + ": sparse accessors are not supported");
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= g.bufferViews.size())
        return Fail(what + ": accessor has no valid buffer view");
    const tinygltf::BufferView& view = g.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= g.buffers.size())
        return Fail(what + ": buffer view has no valid buffer");
    const std::vector<unsigned char>& buffer = g.buffers[static_cast<std::size_t>(view.buffer)].data;
    // Written as a subtraction, so offset plus length cannot wrap.
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
        return Fail(what + ": buffer view reaches past its buffer");
    components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (components <= 0 || componentSize <= 0)
        return Fail(what + ": accessor has an unknown type");
    const std::size_t elementSize = static_cast<std::size_t>(components) * static_cast<std::size_t>(componentSize);
    // A stride of 0 means the elements are packed.
    stride = view.byteStride != 0 ? view.byteStride : elementSize;
    if (stride < elementSize)
        return Fail(what + ": buffer view stride is smaller than an element");
    count = a.count;
    if (count == 0)
        return Fail(what + ": accessor is empty");
    // Dividing rather than multiplying count by stride keeps this from overflowing. Example: a
    // view of 100 bytes, offset 4, element 12 and stride 16 leave (100 - 4 - 12) / 16 = 5 steps,
    // so up to 6 elements; the sixth spans bytes 84 to 96.
    if (a.byteOffset > view.byteLength || elementSize > view.byteLength - a.byteOffset ||
        (count - 1) > (view.byteLength - a.byteOffset - elementSize) / stride)
        return Fail(what + ": accessor reaches past its buffer view");
    if (valuesRead + count * static_cast<std::size_t>(components) > kMaxValues)
        return Fail(what + ": the file holds more data than a model may");
    data = buffer.data() + view.byteOffset + a.byteOffset;
    valuesRead += count * static_cast<std::size_t>(components);
    return true;
}

bool Converter::ViewFloats(int accessorIndex, std::initializer_list<int> types, AccessorView& out, const Label& what)
{
    // Fills the view's place and shape; the checks below then settle how its values may be read by
    // Floats and Value.
    if (!Locate(accessorIndex, what, out.data, out.stride, out.count, out.components, out.componentSize))
        return false;
    const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(accessorIndex)];
    // The accessor type (scalar, VEC3, MAT4 and so on) must be one the caller lists.
    if (std::find(types.begin(), types.end(), a.type) == types.end())
        return Fail(what + ": accessor has the wrong type");
    out.componentType = a.componentType;
    // Integers are taken only when marked normalised, and are then read as fractions.
    if (out.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !a.normalized)
        return Fail(what + ": accessor must hold floats");
    if (out.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        // Checked in one pass over the stored values, whole when the view packs them.
        const std::size_t elementSize = static_cast<std::size_t>(out.components) * sizeof(float);
        bool finite = true;
        // Packed floats are one run of count x components values; strided ones are checked an
        // element at a time, so the bytes between elements are skipped.
        if (out.stride == elementSize) {
            finite = AllFinite(out.data, out.count * static_cast<std::size_t>(out.components));
        } else {
            for (std::size_t i = 0; i < out.count && finite; ++i)
                finite = AllFinite(out.data + i * out.stride, static_cast<std::size_t>(out.components));
        }
        if (!finite)
            return Fail(what + ": accessor holds a value that is not a finite number");
    } else if (out.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
               out.componentType != TINYGLTF_COMPONENT_TYPE_BYTE &&
               out.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
               out.componentType != TINYGLTF_COMPONENT_TYPE_SHORT) {
        // Normalised types other than the four 8- and 16-bit ones are refused here.
        return Fail(what + ": accessor has an unsupported component type");
    }
    return true;
}

bool Converter::ViewUnsigned(int accessorIndex, std::initializer_list<int> types, AccessorView& out, const Label& what)
{
    if (!Locate(accessorIndex, what, out.data, out.stride, out.count, out.components, out.componentSize))
        return false;
    const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(accessorIndex)];
    if (std::find(types.begin(), types.end(), a.type) == types.end())
        return Fail(what + ": accessor has the wrong type");
    out.componentType = a.componentType;
    // The normalised flag is not looked at: the values are read as plain integers.
    if (out.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        out.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        out.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return Fail(what + ": accessor must hold unsigned integers");
    return true;
}

bool Converter::ReadFloats(int accessorIndex, std::initializer_list<int> types, std::vector<float>& out,
                           int& components, const Label& what)
{
    AccessorView view;
    if (!ViewFloats(accessorIndex, types, view, what))
        return false;
    components = view.components;
    const std::size_t width = static_cast<std::size_t>(components);
    out.resize(view.count * width);
    // The single copy needs floats, a little-endian host and no gaps between elements; anything
    // else goes value by value.
    if (view.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && std::endian::native == std::endian::little &&
        view.stride == width * sizeof(float)) {
        std::memcpy(out.data(), view.data, out.size() * sizeof(float)); // stored as the machine holds them
        return true;
    }
    for (std::size_t i = 0; i < view.count; ++i)
        for (int c = 0; c < components; ++c)
            out[i * width + static_cast<std::size_t>(c)] = view.Value(i, c);
    return true;
}

// A node gives either a matrix or translation, rotation and scale; both end as a Transform with a
// unit quaternion, and each list must have exactly its count of numbers.
bool Converter::ReadTransform(const tinygltf::Node& node, Transform& out)
{
    out = Transform();
    // The message is only composed when it is needed: most files have hundreds of nodes.
    const auto fail = [&](const char* message) { return Fail("node \"" + node.name + "\": " + message); };
    if (!node.matrix.empty()) {
        if (node.matrix.size() != 16)
            return fail("matrix does not have 16 numbers");
        // glTF stores column vectors column by column: that is our row-vector matrix row by row.
        Matrix4 m;
        for (int i = 0; i < 16; ++i) {
            m.m[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
            // Each of the sixteen numbers must be finite.
            if (!Finite(m.m[i]))
                return fail("matrix is not finite");
        }
        // In row-vector layout the translation is the fourth row.
        out.translation = Vector3(m.m[12], m.m[13], m.m[14]);
        Vector3 rows[3] = {{m.m[0], m.m[1], m.m[2]}, {m.m[4], m.m[5], m.m[6]}, {m.m[8], m.m[9], m.m[10]}};
        float scale[3];
        // Each row's length is that axis's scale, and dividing by it leaves unit rows. Example:
        // rows (2, 0, 0), (0, 3, 0), (0, 0, 4) give scale (2, 3, 4) and the identity rotation.
        for (int r = 0; r < 3; ++r) {
            scale[r] = rows[r].Length();
            if (scale[r] <= 0.0f)
                return fail("matrix has a zero scale");
            rows[r].Scale(1.0f / scale[r]);
        }
        // A negative triple product means the rows mirror; the mirror is moved into the z scale,
        // so the matrix handed to FromMatrix3 is a proper rotation.
        if (Dot(Cross(rows[0], rows[1]), rows[2]) < 0.0f) {
            scale[2] = -scale[2];
            rows[2] = -rows[2];
        }
        Matrix3 rotation;
        for (int r = 0; r < 3; ++r) {
            rotation(r, 0) = rows[r].x;
            rotation(r, 1) = rows[r].y;
            rotation(r, 2) = rows[r].z;
        }
        out.rotation.FromMatrix3(rotation);
        out.scale = Vector3(scale[0], scale[1], scale[2]);
    } else {
        // Parts the node leaves out keep the values of the default Transform set above.
        if (!node.translation.empty()) {
            if (node.translation.size() != 3)
                return fail("translation does not have 3 numbers");
            out.translation = Vector3(static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                                      static_cast<float>(node.translation[2]));
        }
        if (!node.rotation.empty()) {
            if (node.rotation.size() != 4)
                return fail("rotation does not have 4 numbers");
            out.rotation = Quaternion(static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
                                      static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3]));
        }
        if (!node.scale.empty()) {
            if (node.scale.size() != 3)
                return fail("scale does not have 3 numbers");
            out.scale = Vector3(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                                static_cast<float>(node.scale[2]));
        }
    }
    // Example: a rotation (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1); a length below 1e-6,
    // infinite or NaN is refused, as is any non-finite translation or scale.
    Quaternion& q = out.rotation;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!Finite(out.translation.x) || !Finite(out.translation.y) || !Finite(out.translation.z) ||
        !Finite(out.scale.x) || !Finite(out.scale.y) || !Finite(out.scale.z) || !Finite(length) || length < 1e-6f)
        return fail("transform is not usable");
    q.x /= length;
    q.y /= length;
    q.z /= length;
    q.w /= length;
    return true;
}

// Fills nodes with names, local transforms and parents, then checks that the children lists form
// trees. Only the lower bounds of mesh and skin are checked here; the upper ones are checked where
// they are used.
bool Converter::ReadNodes()
{
    nodes.resize(g.nodes.size());
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const tinygltf::Node& node = g.nodes[i];
        if (node.name.empty())
            nodes[i].unnamed = "node" + std::to_string(i);
        if (!ReadTransform(node, nodes[i].local))
            return false;
        if (node.mesh < -1 || node.skin < -1)
            return Fail("node \"" + NodeName(i) + "\" names a mesh or skin out of range");
    }
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        for (int child : g.nodes[i].children) {
            if (child < 0 || static_cast<std::size_t>(child) >= g.nodes.size())
                return Fail("node \"" + NodeName(i) + "\" has a child index out of range");
            // A node listed by two parents, twice by one, or by itself is refused.
            if (nodes[static_cast<std::size_t>(child)].parent != -1 || static_cast<std::size_t>(child) == i)
                return Fail("node \"" + NodeName(static_cast<std::size_t>(child)) + "\" has more than one parent");
            nodes[static_cast<std::size_t>(child)].parent = static_cast<int>(i);
        }
    }
    // Every node must be reachable from a root; with one parent each, the others sit in loops.
    std::vector<int> queue;
    queue.reserve(nodes.size()); // with one parent each, no node is queued twice
    // Breadth first from every parentless node.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parent == -1)
            queue.push_back(static_cast<int>(i));
    }
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (int child : g.nodes[static_cast<std::size_t>(queue[next])].children)
            queue.push_back(child);
    }
    // Example: nodes 2 and 3 naming each other as children both have a parent, so neither is
    // queued and two fewer nodes are reached than exist.
    if (queue.size() != nodes.size())
        return Fail("node hierarchy has a loop");
    return true;
}

// One Texture is made per image, in image order, so an image's index also names its entry in
// file->textures.
bool Converter::ReadTexturesAndMaterials()
{
    for (const tinygltf::Image& image : g.images) {
        Texture t;
        // An external file's uri is kept as the name; an embedded data URI, or an image in the
        // binary buffer with no uri, falls back to the image's name.
        if (!image.uri.empty() && image.uri.rfind("data:", 0) != 0)
            t.fileName = image.uri;
        else
            t.fileName = image.name;
        file->textures.push_back(std::move(t));
    }
    for (std::size_t i = 0; i < g.materials.size(); ++i) {
        const tinygltf::Material& source = g.materials[i];
        Material m;
        m.name = source.name.empty() ? "material" + std::to_string(i) : source.name;
        // Only the base colour texture is taken.
        const int texture = source.pbrMetallicRoughness.baseColorTexture.index;
        if (texture >= 0) {
            if (static_cast<std::size_t>(texture) >= g.textures.size())
                return Fail("material \"" + m.name + "\" names a texture out of range");
            // The material records the image's index, reached through the texture's source, which
            // is also its texture index in the file.
            const int image = g.textures[static_cast<std::size_t>(texture)].source;
            if (image >= static_cast<int>(g.images.size()))
                return Fail("texture of material \"" + m.name + "\" names an image out of range");
            m.colourTexture = image;
        }
        file->materials.push_back(std::move(m));
    }
    return true;
}

// Keeps the inverse bind matrices of one skin in bindMatrices, so asking again for the skin
// already loaded costs nothing. The caller must have checked skinIndex.
bool Converter::ReadBindMatrices(int skinIndex)
{
    if (skinIndex == boundSkin)
        return true;
    const tinygltf::Skin& skin = g.skins[static_cast<std::size_t>(skinIndex)];
    // Cleared before reading, so a failed read leaves no skin marked as loaded.
    boundSkin = -1;
    bindMatrices.clear();
    if (skin.inverseBindMatrices >= 0) {
        int components;
        if (!ReadFloats(skin.inverseBindMatrices, {TINYGLTF_TYPE_MAT4}, bindMatrices, components,
                        Label("inverse bind matrices of skin \"") + skin.name + "\""))
            return false;
        // Example: 20 joints need at least 320 floats; extra matrices are allowed and left unused.
        if (bindMatrices.size() < skin.joints.size() * 16)
            return Fail("skin \"" + skin.name + "\" has fewer inverse bind matrices than joints");
    }
    boundSkin = skinIndex;
    return true;
}

// Makes one skeleton and one model from the nodes under roots: a bone per node, depth first;
// inverse world matrices from the rest pose, replaced where a skin gives a bind pose; then the
// meshes of bones whose nodes carry one. nodeToBone marks the nodes visited and is reset at the
// end.
bool Converter::ReadModel(const std::string& name, const std::vector<int>& roots)
{
    Skeleton skeleton;
    skeleton.name = name;
    // Nearly every file's one scene holds all of its nodes.
    const std::size_t expectedBones = std::min(g.nodes.size(), static_cast<std::size_t>(kMaxBones));
    skeleton.bones.reserve(expectedBones);
    std::vector<int> boneToNode;
    boneToNode.reserve(expectedBones);
    // Depth first, parents before children, in the file's order.
    std::vector<int> stack;
    stack.reserve(roots.size() + expectedBones);
    // Reversed so the first root comes off the stack first. Example: roots [3, 5] give bone 3, the
    // subtree of 3, then 5.
    stack.assign(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (n < 0 || static_cast<std::size_t>(n) >= g.nodes.size())
            return Fail("scene \"" + name + "\" names a node out of range");
        // A node reached twice, whether listed twice or listed along with an ancestor, is refused,
        // so each node becomes one bone at most.
        if (nodeToBone[static_cast<std::size_t>(n)] != -1)
            return Fail("scene \"" + name + "\" reaches node \"" + NodeName(static_cast<std::size_t>(n)) + "\" twice");
        if (skeleton.BoneCount() >= kMaxBones)
            return Fail("model \"" + name + "\" has more than " + std::to_string(kMaxBones) + " bones");
        Bone bone;
        bone.name = NodeName(static_cast<std::size_t>(n));
        bone.rest = nodes[static_cast<std::size_t>(n)].local;
        const int parentNode = nodes[static_cast<std::size_t>(n)].parent;
        // A parent is popped before its children are pushed, so it already has a bone; a scene
        // root whose parent lies outside the scene finds -1 and becomes a root bone.
        bone.parent = parentNode >= 0 ? nodeToBone[static_cast<std::size_t>(parentNode)] : -1;
        nodeToBone[static_cast<std::size_t>(n)] = skeleton.BoneCount();
        boneToNode.push_back(n);
        skeleton.bones.push_back(std::move(bone));
        const std::vector<int>& children = g.nodes[static_cast<std::size_t>(n)].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }

    std::vector<Matrix4> restWorld(skeleton.bones.size());
    // Parents come before children in bone order, so the parent's world matrix is ready. Row
    // vectors: local times the parent's world.
    for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
        Bone& bone = skeleton.bones[b];
        restWorld[b] = bone.rest.ToMatrix();
        if (bone.parent >= 0)
            restWorld[b] = restWorld[b] * restWorld[static_cast<std::size_t>(bone.parent)];
        bone.inverseWorld = restWorld[b];
        // The inverse of the rest world matrix is the bind pose for every bone no skin binds.
        if (!bone.inverseWorld.Invert())
            return Fail("bone \"" + bone.name + "\" has a rest placement that cannot be inverted");
    }

    // Skins say how their joints sat when the meshes were bound; the first one to name a joint
    // decides that bone's bind pose.
    std::vector<bool> bound(skeleton.bones.size(), false);
    for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
        const int skinIndex = g.nodes[static_cast<std::size_t>(boneToNode[b])].skin;
        // Only a node with both a skin and a mesh brings in its skin's bind poses.
        if (skinIndex < 0 || g.nodes[static_cast<std::size_t>(boneToNode[b])].mesh < 0)
            continue;
        if (static_cast<std::size_t>(skinIndex) >= g.skins.size())
            return Fail("node \"" + skeleton.bones[b].name + "\" names a skin out of range");
        const tinygltf::Skin& skin = g.skins[static_cast<std::size_t>(skinIndex)];
        if (skin.joints.empty() || skin.joints.size() > static_cast<std::size_t>(kMaxBones))
            return Fail("skin of node \"" + skeleton.bones[b].name + "\" has no joints or more than " +
                        std::to_string(kMaxBones));
        if (!ReadBindMatrices(skinIndex))
            return false;
        const std::vector<float>& matrices = bindMatrices;
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            const int jointNode = skin.joints[j];
            if (jointNode < 0 || static_cast<std::size_t>(jointNode) >= g.nodes.size())
                return Fail("skin \"" + skin.name + "\" names a joint out of range");
            const int jointBone = nodeToBone[static_cast<std::size_t>(jointNode)];
            // Joints outside this scene have no bone, and a skin without matrices leaves the rest
            // pose in place.
            if (jointBone < 0 || bound[static_cast<std::size_t>(jointBone)] || matrices.empty())
                continue;
            Matrix4& target = skeleton.bones[static_cast<std::size_t>(jointBone)].inverseWorld;
            // Matrix j belongs to joint j; ReadBindMatrices has checked there are enough.
            std::copy_n(matrices.begin() + static_cast<std::ptrdiff_t>(j * 16), 16, target.m);
            bound[static_cast<std::size_t>(jointBone)] = true;
        }
    }

    file->skeletons.push_back(std::move(skeleton));
    const int skeletonIndex = static_cast<int>(file->skeletons.size()) - 1;
    Model model;
    model.name = name;
    model.skeleton = skeletonIndex;
    const std::size_t firstMesh = file->meshes.size();
    for (std::size_t b = 0; b < boneToNode.size(); ++b) {
        if (g.nodes[static_cast<std::size_t>(boneToNode[b])].mesh < 0)
            continue;
        // The skeleton is already in the file, and only meshes are added here, so the reference to
        // the last skeleton stays valid; meshes are read in bone order.
        if (!ReadMesh(file->skeletons.back(), static_cast<int>(b), boneToNode[b], nodeToBone))
            return false;
    }
    // The model's meshes are the run appended since firstMesh.
    for (std::size_t m = firstMesh; m < file->meshes.size(); ++m)
        model.meshes.push_back(static_cast<int>(m));
    // Only the nodes this model used are reset, so the next scene starts from -1 everywhere
    // without refilling the whole vector.
    for (int n : boneToNode)
        nodeToBone[static_cast<std::size_t>(n)] = -1;
    file->models.push_back(std::move(model));
    return true;
}

// Appends one primitive's vertices and indices to mesh, with a TriangleGroup for its triangles and
// material. Indices are checked against this primitive's own vertex count, then moved past the
// vertices earlier primitives added.
bool Converter::ReadPrimitive(const tinygltf::Primitive& primitive, int meshBoneCount, Mesh& mesh,
                              const std::string& meshName)
{
    const Label what = Label("mesh \"") + meshName + "\"";
    // -1 is tinygltf's value for a primitive without a mode, which glTF reads as triangles.
    if (primitive.mode != -1 && primitive.mode != TINYGLTF_MODE_TRIANGLES)
        return Fail(what + ": only triangle lists are supported");
    if (primitive.indices < -1)
        return Fail(what + ": index accessor out of range");
    // -1 stands for no material and is kept in the group.
    if (primitive.material < -1 || primitive.material >= static_cast<int>(g.materials.size()))
        return Fail(what + ": material index out of range");
    auto attribute = [&](const char* name) {
        const auto it = primitive.attributes.find(name);
        return it == primitive.attributes.end() ? -1 : it->second;
    };
    // The attributes are read where they lie, straight into the vertices.
    AccessorView positions;
    const int positionAccessor = attribute("POSITION");
    if (positionAccessor < 0)
        return Fail(what + ": a primitive has no positions");
    if (!ViewFloats(positionAccessor, {TINYGLTF_TYPE_VEC3}, positions, what + " positions"))
        return false;
    const std::size_t count = positions.count;
    AccessorView normals;
    const int normalAccessor = attribute("NORMAL");
    if (normalAccessor >= 0) {
        if (!ViewFloats(normalAccessor, {TINYGLTF_TYPE_VEC3}, normals, what + " normals"))
            return false;
        if (normals.count != count)
            return Fail(what + ": normal count differs from the position count");
    }
    AccessorView uvs;
    const int uvAccessor = attribute("TEXCOORD_0");
    if (uvAccessor >= 0) {
        if (!ViewFloats(uvAccessor, {TINYGLTF_TYPE_VEC2}, uvs, what + " texture coordinates"))
            return false;
        if (uvs.count != count)
            return Fail(what + ": texture coordinate count differs from the position count");
    }
    AccessorView joints;
    AccessorView weights;
    // Only a skinned mesh needs joints and weights; a rigid one ignores them if they are there.
    if (!mesh.rigid) {
        const int jointAccessor = attribute("JOINTS_0");
        const int weightAccessor = attribute("WEIGHTS_0");
        if (jointAccessor < 0 || weightAccessor < 0)
            return Fail(what + ": a skinned primitive has no joints or weights");
        if (!ViewUnsigned(jointAccessor, {TINYGLTF_TYPE_VEC4}, joints, what + " joints") ||
            !ViewFloats(weightAccessor, {TINYGLTF_TYPE_VEC4}, weights, what + " weights"))
            return false;
        if (joints.count != count || weights.count != count)
            return Fail(what + ": joint or weight count differs from the position count");
    }

    // Indices are 32-bit, so the mesh's vertex total must fit in one.
    if (mesh.vertices.size() + count > std::numeric_limits<std::uint32_t>::max())
        return Fail(what + ": too many vertices");
    const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
    // Growing at least twofold keeps a mesh of many small primitives from reallocating for each
    // one.
    if (mesh.vertices.capacity() < base + count)
        mesh.vertices.reserve(std::max(base + count, 2 * mesh.vertices.capacity()));
    for (std::size_t i = 0; i < count; ++i) {
        MeshVertex v;
        float values[4];
        positions.Floats<3>(i, values);
        v.position = Vector3(values[0], values[1], values[2]);
        if (normals.data) {
            normals.Floats<3>(i, values);
            v.normal = Vector3(values[0], values[1], values[2]);
        }
        if (uvs.data) {
            uvs.Floats<2>(i, values);
            v.u = values[0];
            v.v = values[1];
        }
        if (!mesh.rigid) {
            struct Influence {
                std::uint32_t bone;
                float weight;
            } influences[4];
            std::uint32_t vertexJoints[4];
            joints.UnsignedElement(i, vertexJoints);
            weights.Floats<4>(i, values);
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                influences[k] = {vertexJoints[k], values[k]};
                // A zero weight may name any joint; only a positive one must name a bone of the
                // mesh.
                if (influences[k].weight < 0.0f)
                    return Fail(what + ": a vertex has a negative weight");
                if (influences[k].weight > 0.0f && influences[k].bone >= static_cast<std::uint32_t>(meshBoneCount))
                    return Fail(what + ": a vertex names a joint out of range");
                sum += influences[k].weight;
            }
            // The negated test also catches NaN, and a sum that overflowed is refused.
            if (!(sum > 0.0f) || !Finite(sum))
                return Fail(what + ": a vertex has no weight");
            // Heaviest first, equal weights in their order: an insertion sort, as std::stable_sort
            // would take a buffer from the heap for every vertex.
            for (int k = 1; k < 4; ++k) {
                const Influence moving = influences[k];
                int j = k;
                for (; j > 0 && influences[j - 1].weight < moving.weight; --j)
                    influences[j] = influences[j - 1];
                influences[j] = moving;
            }
            // Example: joints (4, 9, 2, 1) with weights (0.2, 0.6, 0, 0.2) sort to 9, 4, 1, 2 and
            // give bones (9, 4, 1, 9) with weights (0.6, 0.2, 0.2, 0): an unused slot repeats the
            // first bone at weight 0. Weights are divided by their sum, so they add up to one.
            for (int k = 0; k < 4; ++k) {
                const bool used = influences[k].weight > 0.0f;
                v.bones[k] = used ? static_cast<std::uint8_t>(influences[k].bone) : v.bones[0];
                v.weights[k] = used ? influences[k].weight / sum : 0.0f;
            }
        }
        mesh.vertices.push_back(v);
    }

    // The indices go straight into the mesh's list and are checked and rebased there.
    AccessorView indices;
    // Without an index accessor the vertices are taken three at a time in order, and their count
    // must be a multiple of three.
    std::size_t indexCount = count;
    if (primitive.indices >= 0) {
        if (!ViewUnsigned(primitive.indices, {TINYGLTF_TYPE_SCALAR}, indices, what + " indices"))
            return false;
        indexCount = indices.count;
    }
    if (indexCount % 3 != 0)
        return Fail(what + ": index count is not a multiple of 3");
    const std::size_t firstIndex = mesh.indices.size();
    mesh.indices.resize(firstIndex + indexCount);
    std::uint32_t* const target = mesh.indices.data() + firstIndex;
    if (indices.data) {
        indices.Unsigned(target);
    } else {
        for (std::size_t i = 0; i < indexCount; ++i)
            target[i] = static_cast<std::uint32_t>(i);
    }
    // Example: base 100 and a primitive of 30 vertices allow indices 0 to 29, which become 100 to
    // 129.
    std::uint32_t highest = 0;
    for (std::size_t i = 0; i < indexCount; ++i)
        highest = std::max(highest, target[i]);
    if (highest >= count)
        return Fail(what + ": an index is out of range");
    for (std::size_t i = 0; i < indexCount; ++i)
        target[i] += base;
    TriangleGroup group;
    group.material = primitive.material;
    // firstIndex is a multiple of three, as every primitive adds whole triangles.
    group.firstTriangle = static_cast<int>(firstIndex / 3);
    group.triangleCount = static_cast<int>(indexCount / 3);
    if (!normals.data) {
        // Smooth normals from the faces, for files that carry none.
        for (std::size_t t = 0; t + 2 < indexCount; t += 3) {
            MeshVertex& a = mesh.vertices[target[t]];
            MeshVertex& b = mesh.vertices[target[t + 1]];
            MeshVertex& c = mesh.vertices[target[t + 2]];
            // The cross product is twice the triangle's area long, so larger faces count for more
            // in each vertex's sum.
            const Vector3 n = Cross(b.position - a.position, c.position - a.position);
            a.normal += n;
            b.normal += n;
            c.normal += n;
        }
        // Only this primitive's vertices, from base on, are normalised; earlier primitives keep
        // their normals.
        for (std::size_t i = base; i < mesh.vertices.size(); ++i)
            mesh.vertices[i].normal.Normalize();
    }
    mesh.groups.push_back(group);
    return true;
}

// Reads the mesh of node nodeIndex, the bone-th bone of skeleton, into file->meshes: its mesh
// bones, every primitive, and a box per mesh bone. boneOfNode maps nodes to this skeleton's bones.
bool Converter::ReadMesh(const Skeleton& skeleton, int bone, int nodeIndex, const std::vector<int>& boneOfNode)
{
    const tinygltf::Node& node = g.nodes[static_cast<std::size_t>(nodeIndex)];
    // node.mesh is not negative here, as ReadModel calls this only for nodes that have a mesh.
    if (static_cast<std::size_t>(node.mesh) >= g.meshes.size())
        return Fail("node \"" + skeleton.bones[static_cast<std::size_t>(bone)].name + "\" names a mesh out of range");
    const tinygltf::Mesh& source = g.meshes[static_cast<std::size_t>(node.mesh)];
    Mesh mesh;
    mesh.name = source.name.empty() ? skeleton.bones[static_cast<std::size_t>(bone)].name : source.name;
    // A node without a skin gives a rigid mesh with one mesh bone, its own bone.
    mesh.rigid = node.skin < 0;
    // Bone-space matrix per mesh bone, for the boxes.
    std::vector<Matrix4> toBone;
    if (mesh.rigid) {
        mesh.bones.push_back({skeleton.bones[static_cast<std::size_t>(bone)].name, {}, {}});
        toBone.push_back(skeleton.bones[static_cast<std::size_t>(bone)].inverseWorld);
    } else {
        const tinygltf::Skin& skin = g.skins[static_cast<std::size_t>(node.skin)]; // checked by ReadModel
        if (!ReadBindMatrices(node.skin))
            return false;
        const std::vector<float>& matrices = bindMatrices;
        mesh.bones.reserve(skin.joints.size());
        toBone.reserve(skin.joints.size());
        // Mesh bone j is skin joint j, so a vertex's joint indices name mesh bones directly.
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            const int jointNode = skin.joints[j];
            mesh.bones.push_back({NodeName(static_cast<std::size_t>(jointNode)), {}, {}});
            Matrix4 m;
            // Bind matrices when the skin has them, else the inverse rest world of the joint's
            // bone; a joint outside the model keeps a default Matrix4.
            if (!matrices.empty())
                std::copy_n(matrices.begin() + static_cast<std::ptrdiff_t>(j * 16), 16, m.m);
            else if (boneOfNode[static_cast<std::size_t>(jointNode)] >= 0)
                m = skeleton.bones[static_cast<std::size_t>(boneOfNode[static_cast<std::size_t>(jointNode)])].inverseWorld;
            toBone.push_back(m);
        }
    }
    if (source.primitives.empty())
        return Fail("mesh \"" + mesh.name + "\" has no primitives");
    for (const tinygltf::Primitive& primitive : source.primitives) {
        if (!ReadPrimitive(primitive, static_cast<int>(mesh.bones.size()), mesh, mesh.name))
            return false;
    }
    // Triangle positions are kept as int in the groups.
    if (mesh.indices.size() / 3 > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Fail("mesh \"" + mesh.name + "\" has too many triangles");

    if (mesh.rigid) {
        // A rigid mesh's vertices are given in its node's space; keep them in model space like
        // deformed ones, so the bone's composite matrix places them.
        Matrix4 toModel = skeleton.bones[static_cast<std::size_t>(bone)].inverseWorld;
        // Inverting the bone's inverse world matrix gives its world matrix, from the bind or the
        // rest pose.
        if (!toModel.Invert())
            return Fail("mesh \"" + mesh.name + "\": its bone's bind pose cannot be inverted");
        for (MeshVertex& v : mesh.vertices) {
            v.position = toModel.TransformPoint(v.position);
            v.normal = toModel.TransformDirection(v.normal).Normalize();
        }
    }

    // Numbers near the largest float can leave its range in the sums above (a face's normal, the
    // rigid mesh's placement): such a mesh is refused rather than handed on with infinities.
    for (const MeshVertex& v : mesh.vertices)
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z) ||
            !std::isfinite(v.normal.x) || !std::isfinite(v.normal.y) || !std::isfinite(v.normal.z))
            return Fail("mesh \"" + mesh.name + "\": a vertex leaves the range of numbers");

    // Boxes in bone space of the vertices each bone moves; a bone that moves none keeps a point
    // box at its own origin.
    std::vector<bool> seen(mesh.bones.size(), false);
    // Each positive-weight influence places the vertex in that bone's space through toBone and
    // widens the bone's box; the first one sets it.
    for (const MeshVertex& v : mesh.vertices) {
        for (int k = 0; k < 4; ++k) {
            if (v.weights[k] <= 0.0f)
                continue;
            const std::size_t b = v.bones[k];
            const Vector3 p = toBone[b].TransformPoint(v.position);
            MeshBone& mb = mesh.bones[b];
            if (!seen[b]) {
                mb.boxMin = mb.boxMax = p;
                seen[b] = true;
            } else {
                mb.boxMin = Vector3(std::min(mb.boxMin.x, p.x), std::min(mb.boxMin.y, p.y), std::min(mb.boxMin.z, p.z));
                mb.boxMax = Vector3(std::max(mb.boxMax.x, p.x), std::max(mb.boxMax.y, p.y), std::max(mb.boxMax.z, p.z));
            }
        }
    }
    file->meshes.push_back(std::move(mesh));
    return true;
}

// Fills curve from a sampler: its interpolation, strictly rising key times, then components values
// per key.
bool Converter::ReadCurve(const tinygltf::AnimationSampler& sampler, int components, Curve& curve,
                          const Label& what)
{
    // Only step and linear interpolation; an empty string takes glTF's default, linear.
    if (sampler.interpolation == "STEP")
        curve.interpolation = Curve::Interpolation::Step;
    else if (sampler.interpolation.empty() || sampler.interpolation == "LINEAR")
        curve.interpolation = Curve::Interpolation::Linear;
    else
        return Fail(what + ": interpolation \"" + sampler.interpolation + "\" is not supported");
    int inputComponents;
    if (!ReadFloats(sampler.input, {TINYGLTF_TYPE_SCALAR}, curve.times, inputComponents, what + " key times"))
        return false;
    // Looked up only after ReadFloats has checked the accessor index; normalised integer times are
    // refused here.
    if (g.accessors[static_cast<std::size_t>(sampler.input)].componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
        return Fail(what + ": key times must be floats");
    for (std::size_t i = 0; i < curve.times.size(); ++i) {
        // Example: times (0, 0.5, 0.5) are refused at the third key.
        if (curve.times[i] < 0.0f || (i > 0 && curve.times[i] <= curve.times[i - 1]))
            return Fail(what + ": key times are negative or do not rise");
    }
    int outputComponents;
    const int type = components == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3;
    if (!ReadFloats(sampler.output, {type}, curve.values, outputComponents, what + " key values"))
        return false;
    // Example: 10 rotation keys need 40 values.
    if (curve.values.size() != curve.times.size() * static_cast<std::size_t>(components))
        return Fail(what + ": key value count differs from the key time count");
    if (components == 4) {
        for (std::size_t i = 0; i < curve.values.size(); i += 4) {
            float* q = &curve.values[i];
            const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            // Each rotation key is scaled to unit length; a near-zero or non-finite one is
            // refused.
            if (!(length > 1e-6f) || !Finite(length))
                return Fail(what + ": a rotation key is not a rotation");
            for (int c = 0; c < 4; ++c)
                q[c] /= length;
        }
    }
    return true;
}

// Each glTF animation becomes one Animation with one BoneTrack per node its channels move, named
// after the node, whether or not that node is a bone of any model.
bool Converter::ReadAnimations()
{
    trackOfNode.assign(g.nodes.size(), -1);
    std::vector<int> touched;
    for (std::size_t a = 0; a < g.animations.size(); ++a) {
        const tinygltf::Animation& source = g.animations[a];
        Animation animation;
        animation.name = source.name.empty() ? "animation" + std::to_string(a) : source.name;
        const Label what = Label("animation \"") + animation.name + "\"";
        // One track a node moved: counted first, so that the tracks are placed once.
        std::size_t trackCount = 0;
        // The first pass marks each distinct in-range target with 0 to count it, then clears the
        // marks; weights channels are counted too, so the reservation may be larger than needed.
        for (const tinygltf::AnimationChannel& channel : source.channels) {
            if (channel.target_node >= 0 && static_cast<std::size_t>(channel.target_node) < g.nodes.size() &&
                trackOfNode[static_cast<std::size_t>(channel.target_node)] < 0) {
                trackOfNode[static_cast<std::size_t>(channel.target_node)] = 0;
                touched.push_back(channel.target_node);
                ++trackCount;
            }
        }
        for (int node : touched)
            trackOfNode[static_cast<std::size_t>(node)] = -1;
        touched.clear();
        animation.tracks.reserve(trackCount);
        for (const tinygltf::AnimationChannel& channel : source.channels) {
            if (channel.target_path == "weights")
                continue; // morph weights do not move bones
            if (channel.target_node < 0 || static_cast<std::size_t>(channel.target_node) >= g.nodes.size())
                return Fail(what + ": a channel targets a node out of range");
            if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= source.samplers.size())
                return Fail(what + ": a channel names a sampler out of range");
            int& track = trackOfNode[static_cast<std::size_t>(channel.target_node)];
            if (track < 0) {
                track = static_cast<int>(animation.tracks.size());
                touched.push_back(channel.target_node);
                BoneTrack t;
                t.boneName = NodeName(static_cast<std::size_t>(channel.target_node));
                // The node's rest transform stands for the parts no channel keys.
                t.constant = nodes[static_cast<std::size_t>(channel.target_node)].local;
                animation.tracks.push_back(std::move(t));
            }
            BoneTrack& t = animation.tracks[static_cast<std::size_t>(track)];
            const tinygltf::AnimationSampler& sampler = source.samplers[static_cast<std::size_t>(channel.sampler)];
            Curve* curve;
            int components = 3;
            if (channel.target_path == "translation") {
                curve = &t.translation;
            } else if (channel.target_path == "rotation") {
                curve = &t.rotation;
                components = 4;
            } else if (channel.target_path == "scale") {
                curve = &t.scale;
            } else {
                return Fail(what + ": a channel has an unknown path \"" + channel.target_path + "\"");
            }
            // A second channel for the same node and path is refused.
            if (!curve->Empty())
                return Fail(what + ": bone \"" + t.boneName + "\" has two channels for " + channel.target_path);
            if (!ReadCurve(sampler, components, *curve, what + " " + channel.target_path))
                return false;
            // times is never empty here, since Locate refuses empty accessors.
            animation.duration = std::max(animation.duration, curve->times.back());
        }
        for (int node : touched)
            trackOfNode[static_cast<std::size_t>(node)] = -1;
        touched.clear();
        file->animations.push_back(std::move(animation));
    }
    return true;
}

// The order matters: ReadNodes fills the names, transforms and parents every later step uses, and
// nodeToBone must be all -1 before the first model.
std::unique_ptr<File> Converter::Run()
{
    file = std::make_unique<File>();
    if (!ReadNodes() || !ReadTexturesAndMaterials())
        return nullptr;
    nodeToBone.assign(g.nodes.size(), -1);
    // Each scene becomes a skeleton and a model; a file without scenes gets one model of every
    // parentless node, and one without nodes gets none.
    if (!g.scenes.empty()) {
        for (std::size_t s = 0; s < g.scenes.size(); ++s) {
            const std::string name = g.scenes[s].name.empty() ? "scene" + std::to_string(s) : g.scenes[s].name;
            if (!ReadModel(name, g.scenes[s].nodes))
                return nullptr;
        }
    } else if (!nodes.empty()) {
        std::vector<int> roots;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].parent < 0)
                roots.push_back(static_cast<int>(i));
        }
        if (!ReadModel("scene", roots))
            return nullptr;
    }
    if (!ReadAnimations())
        return nullptr;
    return std::move(file);
}

} // namespace

// Returns null with error set on any failure; on success error is empty.
std::unique_ptr<File> ReadFile(std::span<const std::uint8_t> bytes, std::string& error)
{
    error.clear();
    std::size_t length = 0;
    if (!CheckContainer(bytes, length, error))
        return nullptr;
    // LoadBinaryFromMemory takes the size as unsigned int.
    if (length > std::numeric_limits<unsigned int>::max()) {
        error = "glTF container is too large";
        return nullptr;
    }
    // The JSON starts after the 12-byte header and the 8-byte chunk header; CheckContainer has
    // made sure its whole length is there.
    const char* const json = reinterpret_cast<const char*>(bytes.data()) + 20;
    const std::size_t jsonLength = LoadLittle32(bytes.data() + 12);
    if (!CheckText(json, jsonLength, error))
        return nullptr;
    try {
        tinygltf::TinyGLTF parser;
        // With this loader tinygltf leaves every image undecoded.
        parser.SetImageLoader(KeepImageUndecoded, nullptr);
        tinygltf::Model gltf;
        std::string parseError;
        std::string warning;
        // Given the trimmed length, so chunks after the binary one never reach the parser.
        if (!parser.LoadBinaryFromMemory(&gltf, &parseError, &warning, bytes.data(), static_cast<unsigned int>(length),
                                         "")) {
            // A syntax error found by the JSON reader is reported in place of tinygltf's own
            // message.
            error = JsonSyntaxError(json, jsonLength);
            if (error.empty())
                error = parseError.empty() ? "glTF document is not valid" : parseError;
            // Trailing line ends are cut, so the message reads as one line.
            while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
                error.pop_back();
            return nullptr;
        }
        // The converter writes its own failures into error.
        Converter converter(gltf, error);
        return converter.Run();
    } catch (const std::exception& e) {
        error = std::string("glTF document is not valid: ") + e.what();
    } catch (...) {
        error = "glTF document is not valid";
    }
    return nullptr;
}

} // namespace platform::skeleton
