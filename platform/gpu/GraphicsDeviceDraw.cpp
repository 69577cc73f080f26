// Drawing on OpenGL's fixed-function pipeline (compatibility profile): render states, texture
// stages as texture combiners, lights and material, vertex formats as client arrays, and
// compiled shaders through their GLSL translation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <epoxy/gl.h>
#include <mojoshader.h>

#include "engine/core/RenderTypes.h"
#include "platform/gpu/DrawState.h"
#include "platform/gpu/GlContext.h"
#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/Shader.h"

namespace platform::gpu {
namespace {

// Where an array starts for OpenGL: an address in memory, or with a vertex buffer bound an offset
// into it dressed as a pointer. The sum is taken on the numbers, since an offset is not a pointer
// that arithmetic may be done on (the first offset into a buffer is a null one).
const void* At(std::uintptr_t base, std::size_t offset)
{
    // Nothing is read through the result; it is only handed to the gl*Pointer calls, which treat
    // it as an address or, with a vertex buffer bound, as a byte offset into that buffer.
    return reinterpret_cast<const void*>(base + offset);
}

// Render states carry floats as their 32-bit pattern. Copying the bytes with memcpy reinterprets
// them without breaking the aliasing rules that a pointer cast would.
float BitsToFloat(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Unpacks 0xAARRGGBB into red, green, blue and alpha in 0 to 1. For example, 0x80FF0000 gives {1,
// 0, 0, 128/255 ≈ 0.502}. Fog colour, ambient light and the texture factor all pass through here.
void ColorToFloats(std::uint32_t color, float out[4])
{
    out[0] = float((color >> 16) & 0xFF) / 255.0f;
    out[1] = float((color >> 8) & 0xFF) / 255.0f;
    out[2] = float(color & 0xFF) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

// Blend factor codes 1 to 11 map one to one onto OpenGL factors. Any other code becomes GL_ONE.
// Codes 12 and 13 never reach this function as a source, and only reach it as a destination when
// SetBlendFuncGl has not handled them.
GLenum BlendFactorGl(std::uint32_t factor)
{
    switch (factor) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Direct3D's "both source alpha" (12) and "both inverse source alpha" (13) set the pair from the
// source state alone: (As, 1 - As) and (1 - As, As). Given as a destination, each stands for its
// destination half.
void SetBlendFuncGl(std::uint32_t source, std::uint32_t destination)
{
    // With source 12 or 13, the destination state is ignored entirely, because the pair is fixed
    // by the source alone.
    if (source == 12) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else if (source == 13) {
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    } else {
        // Only a destination of 12 or 13 is turned into its own half here; every other destination
        // code goes through the plain table.
        const GLenum to = destination == 12 ? GL_ONE_MINUS_SRC_ALPHA
                          : destination == 13 ? GL_SRC_ALPHA
                                              : BlendFactorGl(destination);
        glBlendFunc(BlendFactorGl(source), to);
    }
}

// Codes 1 to 7 are the comparisons; anything else, including 8, is GL_ALWAYS. The defaults in
// InitialiseDrawing set alpha and stencil functions to 8, so both tests pass everything until
// changed.
GLenum CompareGl(std::uint32_t func)
{
    switch (func) {
    case 1: return GL_NEVER;
    case 2: return GL_LESS;
    case 3: return GL_EQUAL;
    case 4: return GL_LEQUAL;
    case 5: return GL_GREATER;
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Code 1, the default for all three stencil operations, and any unknown code keep the stencil
// value. Codes 2 to 8 map onto OpenGL's operations.
GLenum StencilOpGl(std::uint32_t op)
{
    switch (op) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// The same range of 1 to 6 that PrimitiveGl and VerticesForPrimitives accept. Callers test it
// before trusting the mode those return.
bool ValidPrimitive(int type)
{
    return type >= 1 && type <= 6;
}

// GL_NONE for an unknown type is never drawn with, because every draw refuses the call first
// through ValidPrimitive.
GLenum PrimitiveGl(int type)
{
    switch (type) {
    case 1: return GL_POINTS;
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    case 6: return GL_TRIANGLE_FAN;
    default: return GL_NONE;
    }
}

// Source and operand of one combiner argument.
void ArgumentGl(std::uint32_t argument, bool alpha, GLenum& source, GLenum& operand)
{
    // The low four bits choose the source. The complement and alpha-replicate modifiers are tested
    // separately below, so they combine with any source.
    switch (argument & 0xF) {
    case ArgCurrent: source = GL_PREVIOUS; break;
    case ArgTexture: source = GL_TEXTURE; break;
    case ArgTextureFactor: source = GL_CONSTANT; break;
    default: source = GL_PRIMARY_COLOR; break; // diffuse; specular has no combiner source
    }
    // The alpha half always takes alpha operands. Alpha replicate therefore only changes the
    // colour half, where it makes an argument's alpha stand for all three channels.
    const bool complement = (argument & ArgComplement) != 0;
    if (alpha || (argument & ArgAlphaReplicate))
        operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One half (colour or alpha) of a stage as a texture combiner. The third argument of the
// operations that take one (Direct3D's argument 0) is the current colour, its default. With
// combine3 (GL_ATI_texture_env_combine3) the operations of the form a x b + c are exact.
void CombinerGl(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, bool alpha, bool combine3)
{
    // glTexEnv acts on the active texture unit, so the caller must have selected the unit with
    // glActiveTexture first, as ApplyStages does.
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum sources[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                               alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                               alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
    const GLenum operands[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                                alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                                alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
    // Sets OpenGL's source and operand for one argument slot (0, 1 or 2) of the half being built.
    auto setArgument = [&](int slot, std::uint32_t argument) {
        GLenum source, operand;
        ArgumentGl(argument, alpha, source, operand);
        glTexEnvi(GL_TEXTURE_ENV, sources[slot], GLint(source));
        glTexEnvi(GL_TEXTURE_ENV, operands[slot], GLint(operand));
    };
    // Marks argument slot 2 as unused. Its previous source stays in OpenGL, which only matters for
    // the modes that read a third argument, and those all set one.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // OpenGL's arguments 0, 1 and 2 for the mode.
    std::uint32_t slot0 = arg1, slot1 = arg2, slot2 = kNone;
    // Reset to 1 on every call, so a stage that was Modulate2x or Modulate4x before does not keep
    // its scale.
    float scale = 1.0f;
    GLenum mode = GL_MODULATE;
    // a x b + c as MODULATE_ADD (slot 0 x slot 2 + slot 1), where the extension is there.
    auto multiplyAdd = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (!combine3)
            return false;
        mode = GL_MODULATE_ADD_ATI;
        slot0 = a;
        slot2 = b;
        slot1 = c;
        return true;
    };
    switch (op) {
    // For the alpha half, REPLACE with the current value passes the previous stage's alpha through
    // unchanged.
    case TexOpDisable: // alpha only: the colour half decides whether the stage runs
        mode = GL_REPLACE;
        slot0 = ArgCurrent;
        break;
    // REPLACE reads only argument 0, which already holds arg1.
    case TexOpSelectArg1: mode = GL_REPLACE; break;
    // Moving arg2 into slot 0 is enough, since REPLACE never reads slot 1.
    case TexOpSelectArg2: mode = GL_REPLACE; slot0 = arg2; break;
    // Modulate with the result scaled. For example, 0.6 × 0.5 × 2 gives 0.6; OpenGL clamps results
    // above 1.
    case TexOpModulate2x: scale = 2.0f; break;
    case TexOpModulate4x: scale = 4.0f; break;
    case TexOpAdd: mode = GL_ADD; break;
    // Toggling ArgComplement turns arg1 into 1 - arg1, or a complemented arg1 back into its plain
    // value. Without combine3 the stage falls back to plain ADD, leaving out the arg1 × arg2 term.
    case TexOpAddSmooth: // arg1 + arg2 - arg1 x arg2 = arg2 x (1 - arg1) + arg1
        if (!multiplyAdd(arg2, arg1 ^ ArgComplement, arg1))
            mode = GL_ADD;
        break;
    // GL_ADD_SIGNED computes arg1 + arg2 - 0.5. The 2x form then doubles that through the scale.
    case TexOpAddSigned: mode = GL_ADD_SIGNED; break;
    case TexOpAddSigned2x: mode = GL_ADD_SIGNED; scale = 2.0f; break;
    // GL_SUBTRACT computes argument 0 minus argument 1, that is arg1 - arg2.
    case TexOpSubtract: mode = GL_SUBTRACT; break;
    // GL_INTERPOLATE gives argument 0 × argument 2 + argument 1 × (1 - argument 2). With the
    // diffuse alpha in slot 2, arg1 gets weight diffuse alpha and arg2 the rest.
    case TexOpBlendDiffuseAlpha: mode = GL_INTERPOLATE; slot2 = ArgDiffuse | ArgAlphaReplicate; break;
    case TexOpBlendTextureAlpha: mode = GL_INTERPOLATE; slot2 = ArgTexture | ArgAlphaReplicate; break;
    // With combine3 the result is arg2 × (1 - texture alpha) + arg1. Without it, interpolation
    // weights arg1 by the texture alpha as well.
    case TexOpBlendTextureAlphaPremultiplied: // arg1 + arg2 x (1 - texture alpha)
        if (!multiplyAdd(arg2, ArgTexture | ArgAlphaReplicate | ArgComplement, arg1)) {
            mode = GL_INTERPOLATE;
            slot2 = ArgTexture | ArgAlphaReplicate;
        }
        break;
    case TexOpBlendFactorAlpha: mode = GL_INTERPOLATE; slot2 = ArgTextureFactor | ArgAlphaReplicate; break;
    case TexOpBlendCurrentAlpha: mode = GL_INTERPOLATE; slot2 = ArgCurrent | ArgAlphaReplicate; break;
    // These four have no fallback. Without combine3, multiplyAdd leaves the default GL_MODULATE of
    // arg1 and arg2.
    case TexOpModulateAlphaAddColor: multiplyAdd(arg1 | ArgAlphaReplicate, arg2, arg1); break;
    case TexOpModulateColorAddAlpha: multiplyAdd(arg1, arg2, arg1 | ArgAlphaReplicate); break;
    case TexOpModulateInvAlphaAddColor: multiplyAdd(arg1 | ArgAlphaReplicate | ArgComplement, arg2, arg1); break;
    case TexOpModulateInvColorAddAlpha: multiplyAdd(arg1 ^ ArgComplement, arg2, arg1 | ArgAlphaReplicate); break;
    // Without the extension the current term is dropped and the stage only modulates arg1 by arg2.
    case TexOpMultiplyAdd: // current + arg1 x arg2
        if (!multiplyAdd(arg1, arg2, ArgCurrent))
            mode = GL_MODULATE;
        break;
    // INTERPOLATE with the current colour in slot 2 gives arg1 × current + arg2 × (1 - current),
    // channel by channel.
    case TexOpLerp: // current x arg1 + (1 - current) x arg2, channel by channel
        mode = GL_INTERPOLATE;
        slot2 = ArgCurrent;
        break;
    // When the colour half is GL_DOT3_RGBA, OpenGL also writes the dot product into alpha and
    // ignores the alpha combiner. The alpha half is therefore set to something harmless.
    case TexOpDotProduct3: mode = alpha ? GL_MODULATE : GL_DOT3_RGBA; break;
    default: break; // modulate and the operations without a combiner of their own
    }
    // The mode goes first, and the argument slots are set for that mode after it.
    glTexEnvi(GL_TEXTURE_ENV, combine, GLint(mode));
    setArgument(0, slot0);
    // REPLACE reads only argument 0, so argument 1 is left as it was.
    if (mode != GL_REPLACE)
        setArgument(1, slot1);
    if (slot2 != kNone)
        setArgument(2, slot2);
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// A row-vector matrix loaded as OpenGL's column-major one is the same transform.
void LoadMatrix(GLenum mode, const float* m)
{
    // This leaves OpenGL in matrix mode mode. ApplyStages ends by marking the transforms dirty for
    // that reason, and ApplyTransforms then loads the model-view matrix it needs.
    glMatrixMode(mode);
    glLoadMatrixf(m);
}

// Row-major product: out = a × b. With row vectors, v × a × b applies a first, so (world, view)
// means world and then view. out must be a third array, because a and b are still read while out
// is written.
void Multiply(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

// Loaded as the model-view for pre-transformed vertices and as the texture matrix of a stage
// without a transform.
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The generic attribute that carries the specular colour to the screen program.
constexpr GLuint kSpecularAttribute = 6;

// The start of every vertex program of the gpu layer: the specular colour as a generic
// attribute, and the texture coordinates of every unit through its texture matrix.
const char* const kVertexProgramCommon = R"(#version 120
attribute vec4 specularIn;
void PassTextureCoordinates()
{
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;
    gl_TexCoord[2] = gl_TextureMatrix[2] * gl_MultiTexCoord2;
    gl_TexCoord[3] = gl_TextureMatrix[3] * gl_MultiTexCoord3;
    gl_TexCoord[4] = gl_TextureMatrix[4] * gl_MultiTexCoord4;
    gl_TexCoord[5] = gl_TextureMatrix[5] * gl_MultiTexCoord5;
    gl_TexCoord[6] = gl_TextureMatrix[6] * gl_MultiTexCoord6;
    gl_TexCoord[7] = gl_TextureMatrix[7] * gl_MultiTexCoord7;
}
)";

// Pre-transformed vertices: the projection maps pixels to clip space with z unchanged; the
// position is then scaled by w = 1 / rhw. The rest of the pipeline is fixed function.
const char* const kScreenVertexProgram = R"(
uniform float fogFromSpecular;
void main()
{
    float w = gl_Vertex.w > 0.0 ? 1.0 / gl_Vertex.w : 1.0;
    gl_Position = (gl_ProjectionMatrix * vec4(gl_Vertex.xyz, 1.0)) * w;
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_FrontSecondaryColor = vec4(specularIn.rgb, 0.0);
    gl_BackSecondaryColor = vec4(specularIn.rgb, 0.0);
    PassTextureCoordinates();
    gl_FogFragCoord = fogFromSpecular > 0.5 ? specularIn.a : w;
}
)";

// Direct3D's vertex lighting with OpenGL's light and spot model as the fixed-function path sets
// it up: lights end at their range, and each material colour comes from the material (0), the
// vertex diffuse colour (1) or the vertex specular colour (2).
const char* const kLitVertexProgram = R"(
uniform float lightOn[8];
uniform float lightRange[8];
uniform vec4 sources; // diffuse, ambient, specular, emissive
uniform float specularOn;
uniform float power;
uniform vec4 materialDiffuse, materialAmbient, materialSpecular, materialEmissive;
vec4 Source(float source, vec4 material)
{
    return source > 1.5 ? specularIn : source > 0.5 ? gl_Color : material;
}
void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = gl_ProjectionMatrix * eye;
    vec3 n = gl_NormalMatrix * gl_Normal;
    n = length(n) > 0.0 ? normalize(n) : n; // no normal: no diffuse or specular light
    vec3 toViewer = -normalize(eye.xyz);
    vec4 md = Source(sources.x, materialDiffuse);
    vec4 ma = Source(sources.y, materialAmbient);
    vec4 ms = Source(sources.z, materialSpecular);
    vec4 me = Source(sources.w, materialEmissive);
    vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (lightOn[i] < 0.5)
            continue;
        vec4 position = gl_LightSource[i].position;
        vec3 l;
        float attenuation = 1.0;
        if (position.w == 0.0) {
            l = normalize(position.xyz);
        } else {
            vec3 d = position.xyz - eye.xyz;
            float distance = length(d);
            if (distance > lightRange[i])
                continue;
            l = distance > 0.0 ? d / distance : vec3(0.0, 0.0, 1.0);
            attenuation = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * distance +
                                 gl_LightSource[i].quadraticAttenuation * distance * distance);
            if (gl_LightSource[i].spotCutoff < 180.0) {
                float c = dot(-l, normalize(gl_LightSource[i].spotDirection));
                attenuation = c < gl_LightSource[i].spotCosCutoff ? 0.0 : attenuation * pow(c, gl_LightSource[i].spotExponent);
            }
        }
        float nl = max(dot(n, l), 0.0);
        ambient += attenuation * gl_LightSource[i].ambient.rgb;
        diffuse += attenuation * nl * gl_LightSource[i].diffuse.rgb;
        if (specularOn > 0.5 && nl > 0.0)
            specular += attenuation * pow(max(dot(n, normalize(l + toViewer)), 0.0), power) * gl_LightSource[i].specular.rgb;
    }
    vec3 color = me.rgb + ma.rgb * (gl_LightModel.ambient.rgb + ambient) + md.rgb * diffuse;
    gl_FrontColor = clamp(vec4(color, md.a), 0.0, 1.0);
    gl_BackColor = gl_FrontColor;
    gl_FrontSecondaryColor = vec4(clamp(ms.rgb * specular, 0.0, 1.0), 0.0);
    gl_BackSecondaryColor = gl_FrontSecondaryColor;
    PassTextureCoordinates();
    gl_FogFragCoord = abs(eye.z);
}
)";

// A vertex program of one source, with the specular colour at its generic attribute; 0 when
// it does not compile or link.
GLuint BuildVertexProgram(const char* source)
{
    // Both sources go to one shader object, with the common part first, so that
    // PassTextureCoordinates is defined before each main uses it.
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* const sources[2] = {kVertexProgramCommon, source};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On failure only the shader object exists, so it is the only thing to delete. The caller then
    // sees 0 and marks the program as tried.
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    // Attribute bindings take effect at link time, so this must come before glLinkProgram. It
    // gives the screen and lit programs the specular input at the location ApplyVertexArrays
    // feeds.
    glBindAttribLocation(program, kSpecularAttribute, "specularIn");
    glLinkProgram(program);
    // The shader is only flagged for deletion while the program holds it, and goes with the
    // program.
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Pixel centres lie on whole coordinates, half a pixel before OpenGL's. Rows are shifted a
// little less, so that with the top row first an edge through a centre still takes the pixel
// below it (top-left filling) rather than the one above.
constexpr float kPixelShiftX = 0.5f;
// 0.5 - 1/128 = 0.4921875 of a pixel.
constexpr float kPixelShiftY = 0.5f - 1.0f / 128.0f;

} // namespace

// ---- Set-up ----

void GraphicsDevice::InitialiseDrawing()
{
    // Each stage starts reading the texture coordinate set of its own number, with wrap addressing
    // and point sampling without mipmaps. Only stage 0 runs: its colour modulates the texture by
    // the current colour and its alpha takes the texture's.
    draw = std::make_unique<DrawState>();
    DrawState& d = *draw;
    for (int s = 0; s < kStages; ++s) {
        const bool first = s == 0;
        d.stage[s][int(StageState::ColorOp)] = first ? TexOpModulate : TexOpDisable;
        d.stage[s][int(StageState::ColorArg1)] = ArgTexture;
        d.stage[s][int(StageState::ColorArg2)] = ArgCurrent;
        d.stage[s][int(StageState::AlphaOp)] = first ? TexOpSelectArg1 : TexOpDisable;
        d.stage[s][int(StageState::AlphaArg1)] = ArgTexture;
        d.stage[s][int(StageState::AlphaArg2)] = ArgCurrent;
        d.stage[s][int(StageState::TexCoordIndex)] = std::uint32_t(s);
        d.stage[s][int(StageState::TransformFlags)] = 0;
        d.sampler[s][int(SamplerState::AddressU)] = AddressWrap;
        d.sampler[s][int(SamplerState::AddressV)] = AddressWrap;
        d.sampler[s][int(SamplerState::MagFilter)] = FilterPoint;
        d.sampler[s][int(SamplerState::MinFilter)] = FilterPoint;
        d.sampler[s][int(SamplerState::MipFilter)] = FilterNone;
        d.sampler[s][int(SamplerState::MipLodBias)] = 0;
    }
    // Enables the exact a × b + c forms in CombinerGl; without the extension those operations use
    // the fallbacks chosen there.
    d.combine3 = epoxy_has_gl_extension("GL_ATI_texture_env_combine3");
    // One sampler object stays bound to each unit for the device's life, so sampler states belong
    // to the stage rather than to whichever texture is bound there. Their parameters here match
    // the defaults stored in d.sampler just above.
    glCreateSamplers(kStages, d.samplerObjects);
    for (int s = 0; s < kStages; ++s) {
        glSamplerParameteri(d.samplerObjects[s], GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(d.samplerObjects[s], GL_TEXTURE_WRAP_T, GL_REPEAT);
        glSamplerParameteri(d.samplerObjects[s], GL_TEXTURE_WRAP_R, GL_REPEAT);
        glSamplerParameteri(d.samplerObjects[s], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(d.samplerObjects[s], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindSampler(GLuint(s), d.samplerObjects[s]);
    }
    // Stages that run without a texture read opaque white.
    const std::uint32_t white = 0xFFFFFFFFu;
    // A 1 × 1 texture holding 0xFFFFFFFF, written as BGRA bytes, so every channel reads 1.
    glCreateTextures(GL_TEXTURE_2D, 1, &d.whiteTexture);
    glTextureStorage2D(d.whiteTexture, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(d.whiteTexture, 0, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);

    // Direct3D's lighting model: the viewer is local, specular is added after texturing, flat
    // shading takes the first vertex's colour, and materials are lit on both sides alike.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glHint(GL_FOG_HINT, GL_NICEST);
    // Positions are always read from an array. The other arrays are switched on and off by
    // ApplyVertexArrays as the vertex format asks.
    glEnableClientState(GL_VERTEX_ARRAY);
    // With the upper-left origin, triangles that are clockwise on screen count as front faces.
    glFrontFace(GL_CW);

    // Each default is both stored and applied. SetRenderState skips a value equal to the stored
    // one, so a default that never reached OpenGL would stay unapplied when the caller set it
    // again.
    const std::uint32_t defaults[][2] = {
        {RsZEnable, 1}, {RsFillMode, 3}, {RsShadeMode, 2}, {RsZWriteEnable, 1}, {RsAlphaTestEnable, 0},
        {RsSrcBlend, 2}, {RsDestBlend, 1}, {RsCullMode, 3}, {RsZFunc, 4}, {RsAlphaRef, 0}, {RsAlphaFunc, 8},
        {RsAlphaBlendEnable, 0}, {RsFogEnable, 0}, {RsSpecularEnable, 0}, {RsFogColor, 0}, {RsFogTableMode, 0},
        {RsFogStart, 0}, {RsFogEnd, 0x3F800000u}, {RsFogDensity, 0x3F800000u}, {RsStencilEnable, 0},
        {RsStencilFail, 1}, {RsStencilZFail, 1}, {RsStencilPass, 1}, {RsStencilFunc, 8}, {RsStencilRef, 0},
        {RsStencilMask, 0xFFFFFFFFu}, {RsStencilWriteMask, 0xFFFFFFFFu}, {RsTextureFactor, 0xFFFFFFFFu},
        {RsClipping, 1}, {RsLighting, 1}, {RsAmbient, 0}, {RsFogVertexMode, 0}, {RsColorVertex, 1},
        {RsNormalizeNormals, 0}, {RsAntialiasedLineEnable, 0}, {RsDepthBias, 0}, {RsDiffuseMaterialSource, 1},
        {RsSpecularMaterialSource, 2}, {RsAmbientMaterialSource, 0}, {RsEmissiveMaterialSource, 0}};
    for (const auto& entry : defaults) {
        // Stored before it is applied, because pairs such as blend, alpha test and stencil read
        // both of their states back from renderStates.
        renderStates[entry[0]] = entry[1];
        ApplyRenderState(int(entry[0]), entry[1]);
    }
    // Must come after draw is made, since CreateShader, which the probe uses, takes a shader id
    // from draw.
    ProbeShaderVersions();
}

// Drops the references the device holds on textures, shaders and the stream and index sources,
// then deletes every OpenGL object made for drawing. A second call does nothing, since draw is
// null by then.
void GraphicsDevice::ReleaseDrawing()
{
    if (!draw)
        return;
    DrawState& d = *draw;
    for (Texture*& texture : d.textures)
        if (texture) {
            texture->Release();
            texture = nullptr;
        }
    for (Shader*& shader : d.shaders)
        if (shader) {
            shader->Release();
            shader = nullptr;
        }
    if (d.stream)
        d.stream->Release();
    if (d.indices)
        d.indices->Release();
    // Linked shader pairs, including those whose link failed, which have name 0.
    for (auto& entry : d.programs)
        if (entry.second.name)
            glDeleteProgram(entry.second.name);
    if (d.screen.name != 0)
        glDeleteProgram(d.screen.name);
    if (d.lit.name != 0)
        glDeleteProgram(d.lit.name);
    for (GLuint program : {d.copy.sampled.name, d.copy.plain.name, d.copy.converting.name})
        if (program != 0)
            glDeleteProgram(program);
    if (d.copy.sampler != 0)
        glDeleteSamplers(1, &d.copy.sampler);
    if (d.copy.framebuffer != 0)
        glDeleteFramebuffers(1, &d.copy.framebuffer);
    if (d.copy.vertexArray != 0)
        glDeleteVertexArrays(1, &d.copy.vertexArray);
    // Fences still pending for ring quarters are deleted before the ring buffer itself.
    for (void*& fence : d.ring.fences)
        if (fence) {
            glDeleteSync(static_cast<GLsync>(fence));
            fence = nullptr;
        }
    if (d.ring.buffer != 0)
        glDeleteBuffers(1, &d.ring.buffer); // unmapped with it
    // The page in use and the empty page kept by KeepEmptyPage are handed back through their own
    // calls.
    if (d.page)
        BufferPage::Close(d.page);
    if (d.emptyPage)
        BufferPage::Free(d.emptyPage);
    glDeleteSamplers(kStages, d.samplerObjects);
    glDeleteTextures(1, &d.whiteTexture);
    draw.reset();
}

// ---- Render states ----

Result GraphicsDevice::SetRenderState(int state, std::uint32_t value)
{
    // Only states 0 to 255 have a slot; any other number is refused and not stored.
    if (state < 0 || state >= int(renderStates.size()))
        return ErrorInvalidCall;
    // Skipping an equal value is sound only because renderStates always mirrors what OpenGL was
    // given.
    if (renderStates[std::size_t(state)] == value)
        return Ok;
    renderStates[std::size_t(state)] = value;
    ApplyRenderState(state, value);
    return Ok;
}

std::uint32_t GraphicsDevice::GetRenderState(int state) const
{
    // Out-of-range states read as 0 rather than failing.
    return state >= 0 && state < int(renderStates.size()) ? renderStates[std::size_t(state)] : 0;
}

// Translates one stored state into OpenGL calls. States that share a call are resolved from
// renderStates, so the stored value must already be updated. Some states only mark draw state
// dirty and take effect at the next draw.
void GraphicsDevice::ApplyRenderState(int state, std::uint32_t value)
{
    auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    auto rs = [this](int s) { return renderStates[std::size_t(s)]; };
    switch (state) {
    case RsZEnable: enable(GL_DEPTH_TEST, value != 0); break;
    case RsFillMode:
        // 1 draws vertices as points, 2 draws edges as lines, and anything else fills.
        glPolygonMode(GL_FRONT_AND_BACK, value == 1 ? GL_POINT : value == 2 ? GL_LINE : GL_FILL);
        break;
    // 1 is flat shading from the first vertex, as glProvokingVertex arranges; any other value is
    // smooth.
    case RsShadeMode: glShadeModel(value == 1 ? GL_FLAT : GL_SMOOTH); break;
    case RsZWriteEnable: glDepthMask(value ? GL_TRUE : GL_FALSE); break;
    case RsAlphaTestEnable: enable(GL_ALPHA_TEST, value != 0); break;
    case RsSrcBlend:
    case RsDestBlend: SetBlendFuncGl(rs(RsSrcBlend), rs(RsDestBlend)); break;
    case RsCullMode:
        // 1 turns culling off. 2 culls the clockwise triangles, which are OpenGL's front faces
        // here. Any other value, such as the default 3, culls counter-clockwise ones.
        if (value == 1) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            // Front faces are the clockwise ones: culling clockwise culls the front.
            glCullFace(value == 2 ? GL_FRONT : GL_BACK);
        }
        break;
    case RsZFunc: glDepthFunc(CompareGl(value)); break;
    case RsAlphaRef:
    // Only the low byte of the reference is used, scaled to 0 to 1. For example, a reference of
    // 128 compares against 128/255 ≈ 0.502.
    case RsAlphaFunc: glAlphaFunc(CompareGl(rs(RsAlphaFunc)), float(rs(RsAlphaRef) & 0xFF) / 255.0f); break;
    case RsAlphaBlendEnable: enable(GL_BLEND, value != 0); break;
    case RsFogColor: {
        float color[4];
        ColorToFloats(value, color);
        glFogfv(GL_FOG_COLOR, color);
        break;
    }
    case RsFogStart:
    case RsFogEnd:
        // While the fog factor comes from the specular alpha, OpenGL's start and end hold 1 and 0.
        // A change here ends that pass-through and writes the stored values, and ApplyFog sets it
        // up again at the next draw if it is still needed.
        if (draw && draw->fogFromSpecular) {
            RestoreFog();
            break;
        }
        glFogf(state == RsFogStart ? GL_FOG_START : GL_FOG_END, BitsToFloat(value));
        break;
    case RsFogDensity: glFogf(GL_FOG_DENSITY, BitsToFloat(value)); break;
    case RsFogTableMode:
    case RsFogVertexMode: {
        if (draw && draw->fogFromSpecular) {
            RestoreFog();
            break;
        }
        // A non-zero table mode wins over the vertex mode. Mode 1 is exponential, 2 is squared
        // exponential, and anything else is linear.
        const std::uint32_t mode = rs(RsFogTableMode) ? rs(RsFogTableMode) : rs(RsFogVertexMode);
        glFogi(GL_FOG_MODE, mode == 1 ? GL_EXP : mode == 2 ? GL_EXP2 : GL_LINEAR);
        break;
    }
    case RsStencilEnable: enable(GL_STENCIL_TEST, value != 0); break;
    case RsStencilFail:
    case RsStencilZFail:
    case RsStencilPass:
        // All three operations are sent together from their stored values, whichever one changed.
        glStencilOp(StencilOpGl(rs(RsStencilFail)), StencilOpGl(rs(RsStencilZFail)), StencilOpGl(rs(RsStencilPass)));
        break;
    case RsStencilFunc:
    case RsStencilRef:
    // The stencil function, reference and read mask are likewise sent together.
    case RsStencilMask: glStencilFunc(CompareGl(rs(RsStencilFunc)), GLint(rs(RsStencilRef)), rs(RsStencilMask)); break;
    case RsStencilWriteMask: glStencilMask(value); break;
    case RsTextureFactor:
        // The texture factor reaches OpenGL as each unit's environment colour in ApplyStages, so
        // here it only marks the stages for reapplying.
        if (draw)
            draw->stagesDirty = true;
        break;
    case RsAmbient: {
        float color[4];
        ColorToFloats(value, color);
        // The global ambient light, in the same 0xAARRGGBB form as the fog colour.
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
        break;
    }
    case RsNormalizeNormals: enable(GL_NORMALIZE, value != 0); break;
    case RsAntialiasedLineEnable: enable(GL_LINE_SMOOTH, value != 0); break;
    case RsDepthBias: {
        // The bias is a float. OpenGL's offset units are multiples of the smallest depth step, so
        // the bias is scaled by 2^24; for example, a bias of 0.0001 gives about 1677.7 units. Fill
        // and line offset are on only for a non-zero bias.
        const float bias = BitsToFloat(value);
        enable(GL_POLYGON_OFFSET_FILL, bias != 0.0f);
        enable(GL_POLYGON_OFFSET_LINE, bias != 0.0f);
        glPolygonOffset(0.0f, bias * 16777216.0f);
        break;
    }
    case RsSpecularEnable:
    case RsDiffuseMaterialSource:
    case RsAmbientMaterialSource:
    case RsEmissiveMaterialSource:
        // colorMaterial = -1 matches no real value, so the next ApplyColourSources issues
        // glColorMaterial again and sets the material colours again.
        if (draw) {
            draw->materialDirty = true;
            draw->colorMaterial = -1;
        }
        break;
    default: break; // fog enable, lighting and colour vertex are resolved per draw
    }
}

// OpenGL's fog parameters as the render states give them, after the pass-through of the
// specular alpha.
void GraphicsDevice::RestoreFog()
{
    // Cleared before the calls below. The fog cases of ApplyRenderState call RestoreFog while this
    // flag is set, so leaving it set would recurse without end.
    draw->fogFromSpecular = false;
    ApplyRenderState(RsFogStart, renderStates[RsFogStart]);
    ApplyRenderState(RsFogEnd, renderStates[RsFogEnd]);
    // The fog-mode case reads both the table and vertex modes, so one call covers both.
    ApplyRenderState(RsFogTableMode, renderStates[RsFogTableMode]);
}

// ---- Stages, samplers, textures, material ----

Result GraphicsDevice::SetTextureStageState(int stage, StageState state, std::uint32_t value)
{
    // States are stored per stage and only take effect at the next draw. arrayMask = -1 forces the
    // client arrays to be switched again, since the coordinate index decides which arrays are
    // read.
    if (stage < 0 || stage >= kStages || int(state) < 0 || state >= StageState::Count)
        return ErrorInvalidCall;
    // draw is used without a check here and in the other stage, sampler, texture and shader calls,
    // so they need InitialiseDrawing to have run.
    std::uint32_t& slot = draw->stage[stage][int(state)];
    if (slot != value) {
        slot = value;
        draw->stagesDirty = true;
        draw->arrayMask = -1;
    }
    return Ok;
}

std::uint32_t GraphicsDevice::GetTextureStageState(int stage, StageState state) const
{
    if (stage < 0 || stage >= kStages || int(state) < 0 || state >= StageState::Count)
        return 0;
    return draw->stage[stage][int(state)];
}

Result GraphicsDevice::SetSamplerState(int samplerIndex, SamplerState state, std::uint32_t value)
{
    if (samplerIndex < 0 || samplerIndex >= kStages || int(state) < 0 || state >= SamplerState::Count)
        return ErrorInvalidCall;
    // Unlike stage states, a sampler state is sent at once to the stage's sampler object, after
    // the stored copy is updated.
    std::uint32_t& slot = draw->sampler[samplerIndex][int(state)];
    if (slot == value)
        return Ok;
    slot = value;
    // The whole row is needed because the minification and mip filters combine into one OpenGL
    // parameter.
    const std::uint32_t* s = draw->sampler[samplerIndex];
    const GLuint object = draw->samplerObjects[samplerIndex];
    auto address = [](std::uint32_t mode) {
        return GLint(mode == AddressClamp ? GL_CLAMP_TO_EDGE : mode == AddressMirror ? GL_MIRRORED_REPEAT : GL_REPEAT);
    };
    switch (state) {
    case SamplerState::AddressU: glSamplerParameteri(object, GL_TEXTURE_WRAP_S, address(value)); break;
    case SamplerState::AddressV:
        // The third coordinate of cube maps takes the V mode too.
        glSamplerParameteri(object, GL_TEXTURE_WRAP_T, address(value));
        glSamplerParameteri(object, GL_TEXTURE_WRAP_R, address(value));
        break;
    case SamplerState::MagFilter:
        glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, value >= FilterLinear ? GL_LINEAR : GL_NEAREST);
        // Anisotropic filtering asks for 4, and every other filter sets it back to 1.
        glSamplerParameterf(object, GL_TEXTURE_MAX_ANISOTROPY, value == FilterAnisotropic ? 4.0f : 1.0f);
        break;
    case SamplerState::MinFilter:
    case SamplerState::MipFilter: {
        // Any mip filter other than point or linear and above gives a filter without mipmaps. For
        // example, linear minification with point mip filtering gives GL_LINEAR_MIPMAP_NEAREST.
        const bool linear = s[int(SamplerState::MinFilter)] >= FilterLinear;
        const std::uint32_t mip = s[int(SamplerState::MipFilter)];
        GLint mode = linear ? GL_LINEAR : GL_NEAREST;
        if (mip == FilterPoint)
            mode = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mip >= FilterLinear)
            mode = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER, mode);
        break;
    }
    // The bias is a float held as its bit pattern.
    case SamplerState::MipLodBias: glSamplerParameterf(object, GL_TEXTURE_LOD_BIAS, BitsToFloat(value)); break;
    default: break;
    }
    return Ok;
}

std::uint32_t GraphicsDevice::GetSamplerState(int samplerIndex, SamplerState state) const
{
    if (samplerIndex < 0 || samplerIndex >= kStages || int(state) < 0 || state >= SamplerState::Count)
        return 0;
    return draw->sampler[samplerIndex][int(state)];
}

Result GraphicsDevice::SetTexture(int stage, Texture* texture)
{
    if (stage < 0 || stage >= kStages)
        return ErrorInvalidCall;
    // Setting the texture already bound is a no-op and keeps the stages clean.
    Texture*& slot = draw->textures[stage];
    if (slot == texture)
        return Ok;
    Hold(slot, texture);
    // The unit is bound again at the next draw through ApplyStages.
    draw->stagesDirty = true;
    return Ok;
}

Texture* GraphicsDevice::GetTexture(int stage) const
{
    return stage >= 0 && stage < kStages ? draw->textures[stage] : nullptr;
}

Result GraphicsDevice::SetMaterial(const MaterialParameters& newMaterial)
{
    // Stored only. ApplyColourSources or the lit program's uniforms send it at the next lit draw.
    material = newMaterial;
    draw->materialDirty = true;
    return Ok;
}

// ---- Vertex sources ----

Result GraphicsDevice::SetVertexFormat(const VertexFormat& format)
{
    // A format may declare at most one texture coordinate set per stage, 0 to 8.
    if (format.texSets < 0 || format.texSets > 8)
        return ErrorInvalidCall;
    if (!(draw->format == format)) {
        draw->format = format;
        // arrayMask = -1 forces every client array to be switched again at the next draw.
        draw->stagesDirty = true; // texture matrices depend on the coordinate sizes
        draw->arrayMask = -1;
    }
    return Ok;
}

Result GraphicsDevice::SetStreamSource(Buffer* vertices, int stride)
{
    // A null buffer clears the source. Otherwise it must be a vertex buffer with a positive
    // stride.
    if (vertices && (vertices->GetKind() != BufferKind::Vertex || stride <= 0))
        return ErrorInvalidCall;
    Hold(draw->stream, vertices);
    draw->streamStride = stride;
    return Ok;
}

Result GraphicsDevice::SetIndices(Buffer* indices)
{
    // Any non-vertex kind is taken as an index buffer. Index32 gives 4-byte indices and the others
    // 2-byte ones.
    if (indices && indices->GetKind() == BufferKind::Vertex)
        return ErrorInvalidCall;
    Hold(draw->indices, indices);
    return Ok;
}

int GraphicsDevice::VerticesForPrimitives(int type, int count)
{
    if (count <= 0)
        return 0;
    switch (type) {
    case 1: return count;
    case 2: return count * 2;
    case 3: return count + 1;
    case 4: return count * 3;
    case 5: case 6: return count + 2;
    default: return 0;
    }
}

// ---- Per-draw state ----

void GraphicsDevice::ApplyTransforms(bool transformed)
{
    DrawState& d = *draw;
    if (transformed) {
        // Pre-transformed x and y are render-target pixels whose centres lie on whole numbers.
        const float w = float(std::max(1, viewport.width)), h = float(std::max(1, viewport.height));
        // Row-vector layout puts the translation in the last row. x' = 2(x + 0.5 - viewport.x)/w -
        // 1, so with x 0 and width 640, x = 0 lands at -1 + 1/640, the centre of pixel 0. y is
        // flipped so that row 0 is at the top. z passes through unchanged and w stays 1.
        const float ortho[16] = {2.0f / w, 0, 0, 0,
                                 0, -2.0f / h, 0, 0,
                                 0, 0, 1, 0,
                                 2.0f * (kPixelShiftX - float(viewport.x)) / w - 1.0f,
                                 1.0f - 2.0f * (kPixelShiftY - float(viewport.y)) / h, 0, 1};
        LoadMatrix(GL_PROJECTION, ortho);
        // The screen program and the fixed-function path both take positions as they come, so the
        // model-view is identity.
        LoadMatrix(GL_MODELVIEW, kIdentityMatrix);
    } else {
        // Pixel centres lie on whole coordinates: shift by half a pixel in clip space.
        float shift[16];
        std::copy(kIdentityMatrix, kIdentityMatrix + 16, shift);
        // The projection is multiplied by this shift, adding 2 × 0.5/width to clip x per unit of
        // w, which is half a pixel after the divide. For example, with a width of 800 that is
        // 0.00125, half of the 2/800 a pixel spans. y is negative because rows run downwards while
        // OpenGL's y runs up.
        shift[12] = 2.0f * kPixelShiftX / float(std::max(1, viewport.width));
        shift[13] = -2.0f * kPixelShiftY / float(std::max(1, viewport.height));
        float projection[16];
        Multiply(transforms[2].data(), shift, projection);
        LoadMatrix(GL_PROJECTION, projection);
        // Lights go first, because ApplyLights loads the view matrix as the model-view to give
        // positions in world space. The world × view that follows replaces it.
        if (d.lightsDirty)
            ApplyLights();
        float modelView[16];
        // World then view, as row vectors are applied.
        Multiply(transforms[0].data(), transforms[1].data(), modelView);
        LoadMatrix(GL_MODELVIEW, modelView);
    }
    d.transformsDirty = false;
}

// OpenGL takes light positions and directions through the model-view matrix current when glLight
// is called, so world-space values under the view become eye-space ones.
void GraphicsDevice::ApplyLights()
{
    // Light positions and directions are given in world space: specify them under the view.
    LoadMatrix(GL_MODELVIEW, transforms[1].data());
    // Lights past the device's limit are never touched. Their OpenGL state stays as it was.
    for (int i = 0; i < capabilities.maxActiveLights; ++i) {
        const GLenum id = GLenum(GL_LIGHT0 + i);
        if (!lightEnabled[std::size_t(i)]) {
            glDisable(id);
            continue;
        }
        const LightParameters& l = lights[std::size_t(i)];
        glEnable(id);
        glLightfv(id, GL_DIFFUSE, l.diffuse);
        glLightfv(id, GL_SPECULAR, l.specular);
        glLightfv(id, GL_AMBIENT, l.ambient);
        // Type 3 is directional: OpenGL wants a w = 0 position pointing towards the light, hence
        // the negated direction.
        if (l.type == 3) {
            const float towards[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0.0f};
            glLightfv(id, GL_POSITION, towards);
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        } else {
            const float position[4] = {l.position[0], l.position[1], l.position[2], 1.0f};
            glLightfv(id, GL_POSITION, position);
            // Attenuation divides by c + l·d + q·d². The floor keeps a light whose three
            // attenuations are all 0 from dividing by zero; it gives 1/1e-6 instead.
            glLightf(id, GL_CONSTANT_ATTENUATION, std::max(l.attenuation[0], 1e-6f));
            glLightf(id, GL_LINEAR_ATTENUATION, l.attenuation[1]);
            glLightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation[2]);
            if (l.type == 2) {
                glLightfv(id, GL_SPOT_DIRECTION, l.direction);
                // phi is the full cone angle in radians. Half of it in degrees is OpenGL's cutoff,
                // capped at 90 since OpenGL takes 0 to 90 or 180; for example, phi 1.0 gives
                // 28.65°. The falloff becomes the spot exponent within OpenGL's 0 to 128.
                glLightf(id, GL_SPOT_CUTOFF, std::min(90.0f, l.phi * 0.5f * 57.29578f));
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
            } else {
                // 180 is OpenGL's value for a point light with no cone.
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
    }
    // Written through draw, the same state d refers to in ApplyTransforms.
    draw->lightsDirty = false;
}

void GraphicsDevice::ApplyStages(bool transformed)
{
    DrawState& d = *draw;
    float factor[4];
    // The texture factor is sent as each running unit's environment colour, which GL_CONSTANT
    // arguments read.
    ColorToFloats(renderStates[RsTextureFactor], factor);
    int units = 0;
    // Stages run from 0 up to the first whose colour operation is disabled. For example, with
    // stages 0 and 2 modulating and stage 1 disabled, only unit 0 runs.
    while (units < kStages && d.stage[units][int(StageState::ColorOp)] != TexOpDisable)
        ++units;
    for (int u = 0; u < kStages; ++u) {
        // Past the running units, only units that were enabled by the previous call (enabledUnits)
        // still need switching off; the loop stops after them.
        if (u >= units && u >= d.enabledUnits)
            break;
        glActiveTexture(GLenum(GL_TEXTURE0 + u));
        if (u >= units) {
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            // Forgets the target, so that the next use of this unit enables its target again.
            d.unitTarget[u] = 0;
            continue;
        }
        const std::uint32_t* s = d.stage[u];
        Texture* texture = d.textures[u];
        const GLenum target = texture && texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // A stage without a texture samples the white texture, so its texture argument reads 1 in
        // every channel.
        const GLuint name = texture ? texture->PrepareForSampling() : d.whiteTexture;
        // Switching a unit between 2D and cube textures turns the other target off. Otherwise the
        // cube target would take precedence over the 2D one.
        if (d.unitTarget[u] != target) {
            glDisable(target == GL_TEXTURE_2D ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
            glEnable(target);
            d.unitTarget[u] = target;
        }
        glBindTexture(target, name);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        // Colour and alpha halves are built separately, each from its own operation and arguments.
        CombinerGl(s[int(StageState::ColorOp)], s[int(StageState::ColorArg1)], s[int(StageState::ColorArg2)], false,
                   d.combine3);
        CombinerGl(s[int(StageState::AlphaOp)], s[int(StageState::AlphaArg1)], s[int(StageState::AlphaArg2)], true,
                   d.combine3);

        // The upper 16 bits of the coordinate index choose coordinate generation, and the lower 16
        // bits the vertex's coordinate set.
        const std::uint32_t generation = s[int(StageState::TexCoordIndex)] & 0xFFFF0000u;
        GLint genMode = 0;
        if (generation == TexGenCameraSpaceReflection)
            genMode = GL_REFLECTION_MAP;
        else if (generation == TexGenCameraSpaceNormal)
            genMode = GL_NORMAL_MAP;
        else if (generation == TexGenCameraSpacePosition)
            genMode = GL_EYE_LINEAR;
        else if (generation == TexGenSphereMap)
            genMode = GL_SPHERE_MAP;
        // Generation needs normals and eye positions, so pre-transformed vertices always use their
        // stored coordinates.
        const bool generate = genMode != 0 && !transformed;
        for (GLenum coord : {GL_S, GL_T, GL_R}) {
            const GLenum cap = coord == GL_S ? GL_TEXTURE_GEN_S : coord == GL_T ? GL_TEXTURE_GEN_T : GL_TEXTURE_GEN_R;
            // Sphere mapping makes only s and t, so r generation stays off for it.
            if (generate && !(genMode == GL_SPHERE_MAP && coord == GL_R)) {
                glTexGeni(coord, GL_TEXTURE_GEN_MODE, genMode);
                glEnable(cap);
            } else {
                glDisable(cap);
            }
        }
        // Eye planes are taken through the inverse of the model-view current at that moment. Under
        // identity they are the plain eye axes, so the generated s, t, r equal the eye-space x, y,
        // z.
        if (generate && genMode == GL_EYE_LINEAR) {
            // Eye planes are taken under the current model-view: give them under the identity.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
            glTexGenfv(GL_S, GL_EYE_PLANE, planes[0]);
            glTexGenfv(GL_T, GL_EYE_PLANE, planes[1]);
            glTexGenfv(GL_R, GL_EYE_PLANE, planes[2]);
            // Popping restores the model-view, and ApplyTransforms loads the right one before the
            // draw anyway.
            glPopMatrix();
        }

        // The texture transform. Direct3D pads an input coordinate with 1 right after its last
        // component (OpenGL puts it in the fourth) and divides only when asked to.
        const std::uint32_t flags = s[int(StageState::TransformFlags)];
        // The low byte is the number of coordinates the transform outputs. 0 means no transform,
        // so the unit gets identity.
        const int count = int(flags & 0xFF);
        if (count == 0) {
            LoadMatrix(GL_TEXTURE, kIdentityMatrix);
        } else {
            float m[16];
            std::copy(transforms[std::size_t(3 + u)].begin(), transforms[std::size_t(3 + u)].end(), m);
            const int set = int(s[int(StageState::TexCoordIndex)] & 0xFFFF);
            // Generated coordinates have 3 components. A stored set has its declared number of
            // floats, and an absent set counts as 2.
            const int inputs = generate ? 3 : (set < d.format.texSets ? d.format.texFloats[set] : 2);
            // Row k of the matrix multiplies input component k. The caller's 1 sits in the
            // component after the last (row inputs), while OpenGL's is always the fourth. For
            // example, with 2 floats the translation in row 2 is moved to row 3, and row 2 is
            // cleared for OpenGL's r of 0.
            if (inputs < 3)
                for (int c = 0; c < 4; ++c) {
                    m[12 + c] = m[inputs * 4 + c];
                    m[inputs * 4 + c] = 0.0f;
                }
            const bool projected = (flags & kTransformProjected) != 0;
            // The fourth column sets OpenGL's q, by which it divides. When projected with count
            // outputs, q copies the column of the last output, so 3 outputs divide s and t by the
            // third. Otherwise q is 1 and nothing is divided; a projected count of 1 also divides
            // by nothing.
            for (int r = 0; r < 4; ++r)
                m[r * 4 + 3] = projected && count >= 2 ? m[r * 4 + count - 1] : (r == 3 ? 1.0f : 0.0f);
            LoadMatrix(GL_TEXTURE, m);
        }
    }
    // Recorded, so that the next call knows which units beyond the running ones to switch off.
    d.enabledUnits = units;
    d.stagesDirty = false;
    // Texture coordinate arrays follow the running units and their sets, so they must be pointed
    // again.
    d.arraysValid = false; // texture-coordinate arrays follow the units and their sets
    // The last LoadMatrix left the matrix mode on GL_TEXTURE, and ApplyTransforms assumes nothing
    // about it.
    d.transformsDirty = true; // the matrix mode moved
}

// Each call points every array the format has at base plus its offset. Arrays are only enabled or
// disabled when the set of them changes, which arrayMask tracks.
void GraphicsDevice::ApplyVertexArrays(std::uintptr_t base, int stride)
{
    DrawState& d = *draw;
    const VertexFormat& f = d.format;
    auto setArray = [](GLenum array, bool on) { on ? glEnableClientState(array) : glDisableClientState(array); };
    // The screen program reads x, y, z and rhw, so it takes 4 floats, while fixed function reads
    // 3.
    glVertexPointer(d.screenActive ? 4 : 3, GL_FLOAT, stride, At(base, 0));
    // The screen program reads the specular colour, alpha included, as a generic attribute.
    const bool specularArray = (d.screenActive || d.litActive) && f.specular;
    if (specularArray)
        glVertexAttribPointer(kSpecularAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, At(base, f.SpecularOffset()));
    // specularArray is -1 when unknown, as after SetShader or BindShaderInputs, which forces the
    // enable or disable to be sent again.
    if (int(specularArray) != d.specularArray) {
        if (specularArray) {
            glEnableVertexAttribArray(kSpecularAttribute);
        } else {
            glDisableVertexAttribArray(kSpecularAttribute);
            // With no specular array the programs read black, so the fog factor from specular
            // alpha is 0.
            glVertexAttrib4f(kSpecularAttribute, 0.0f, 0.0f, 0.0f, 0.0f); // no specular colour: 0
        }
        d.specularArray = int(specularArray);
    }
    // Bit 1 is normals, 2 diffuse, 4 specular, and 8 << u the coordinates of unit u.
    int mask = (f.normal ? 1 : 0) | (f.diffuse ? 2 : 0) | (f.specular ? 4 : 0);
    if (f.normal)
        glNormalPointer(GL_FLOAT, stride, At(base, f.NormalOffset()));
    if (f.diffuse)
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, At(base, f.DiffuseOffset()));
    if (f.specular)
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, At(base, f.SpecularOffset()));
    const int units = std::max(d.enabledUnits, 1);
    for (int u = 0; u < units; ++u) {
        const std::uint32_t index = d.stage[u][int(StageState::TexCoordIndex)];
        const int set = int(index & 0xFFFF);
        // A unit reads coordinates only if it runs and its set exists in the format. Otherwise its
        // array is switched off and the current coordinate is used.
        const bool present = set < f.texSets && u < d.enabledUnits;
        if (present) {
            mask |= 8 << u;
            // clientUnit caches glClientActiveTexture so that unchanged units cost no call.
            if (d.clientUnit != u) {
                glClientActiveTexture(GLenum(GL_TEXTURE0 + u));
                d.clientUnit = u;
            }
            glTexCoordPointer(f.texFloats[set], GL_FLOAT, stride, At(base, f.TexOffset(set)));
        }
    }
    if (mask != d.arrayMask) {
        setArray(GL_NORMAL_ARRAY, f.normal);
        setArray(GL_COLOR_ARRAY, f.diffuse);
        setArray(GL_SECONDARY_COLOR_ARRAY, f.specular);
        // Every unit's array is switched, which leaves the last unit client-active. That is
        // recorded so the cache stays true.
        for (int u = 0; u < kStages; ++u) {
            glClientActiveTexture(GLenum(GL_TEXTURE0 + u));
            setArray(GL_TEXTURE_COORD_ARRAY, (mask & (8 << u)) != 0);
        }
        d.clientUnit = kStages - 1;
        d.arrayMask = mask;
    }
}

// The order matters. Fog and colour sources depend on which vertex program was chosen, stages
// leave the matrix mode for ApplyTransforms to set, and arrays come last because they depend on
// the program and the running units. Returns false without drawing when there is no position or a
// shader pair fails to link.
bool GraphicsDevice::PrepareDraw(std::uint32_t arrayBuffer, std::uintptr_t base, int stride)
{
    DrawState& d = *draw;
    const bool wasScreenActive = d.screenActive, wasLitActive = d.litActive;
    const VertexFormat& f = d.format;
    if (f.position == VertexFormat::Position::None)
        return false;
    // Called before any state changes, so that what was written into the target from memory
    // reaches it before this draw.
    PrepareTarget();
    const bool transformed = f.position == VertexFormat::Position::Transformed;
    Shader* vertexShader = d.shaders[int(ShaderKind::Vertex)];
    Shader* pixelShader = d.shaders[int(ShaderKind::Pixel)];

    // OpenGL lighting is on only for untransformed vertices under fixed-function vertex
    // processing. The lit program keeps GL_LIGHTING on too, since it reads gl_LightSource.
    const bool lighting = renderStates[RsLighting] != 0 && !transformed && !vertexShader;
    if (lighting != d.lighting) {
        lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        d.lighting = lighting;
    }
    float sources[4] = {0, 0, 0, 0};
    ChooseVertexProgram(transformed, lighting, sources);
    if (d.screenActive != wasScreenActive || d.litActive != wasLitActive)
        d.arraysValid = false; // the position size and the specular attribute depend on them
    const bool fogFromSpecular = ApplyFog(transformed);
    ApplyColourSources(lighting);
    // Switching between transformed and untransformed turns coordinate generation on or off, so
    // the stages must be applied again.
    if (d.stagesDirty || transformed != d.transformed) {
        ApplyStages(transformed);
    } else {
        // Images written since they were bound reach OpenGL before they are sampled.
        for (int u = 0; u < d.enabledUnits; ++u)
            if (Texture* texture = d.textures[u]; texture && texture->HasPendingWrites()) {
                glActiveTexture(GLenum(GL_TEXTURE0 + u));
                glBindTexture(d.unitTarget[u], texture->PrepareForSampling());
            }
    }
    if (d.transformsDirty || d.lightsDirty || transformed != d.transformed)
        ApplyTransforms(transformed);
    d.transformed = transformed;

    // Shaders: a program of the bound pair; either half may be fixed function.
    GLuint program = d.litActive ? d.lit.name : d.screenActive ? d.screen.name : 0;
    DrawState::Program* linked = nullptr;
    if (vertexShader || pixelShader) {
        linked = &d.LinkProgram();
        // A pair that does not link refuses every draw until either shader changes.
        if (linked->name == 0)
            return false;
        program = linked->name;
    }
    if (program != d.program) {
        glUseProgram(program);
        d.program = program;
        // Uniforms belong to a program, so switching programs sends the shader constants again.
        d.constantsDirty[0] = d.constantsDirty[1] = true;
    }
    // Sent on every draw, since ApplyFog may change it between draws that use the same program.
    if (d.screenActive)
        glUniform1f(d.screen.fogFromSpecular, fogFromSpecular ? 1.0f : 0.0f);
    if (d.litActive)
        ApplyLitUniforms(sources);
    if (linked) {
        d.UploadShaderConstants(*linked);
        d.BindShaderSamplers();
    }

    if (vertexShader && linked) {
        // Generic inputs are pointed on every draw. arraysValid is cleared so that the next
        // fixed-function draw points its arrays again.
        d.BindShaderInputs(*linked, base, stride);
        d.arraysValid = false;
        ApplyVertexArrays(base, stride);
        return true;
    }
    // The pointers are kept while the bound buffer, base and stride all match the last draw. Draws
    // from one page in one stride's step then share one pointing.
    if (!d.arraysValid || d.arraysBuffer != arrayBuffer || d.arraysBase != base || d.arraysStride != stride) {
        ApplyVertexArrays(base, stride);
        d.arraysValid = true;
        d.arraysBuffer = arrayBuffer;
        d.arraysBase = base;
        d.arraysStride = stride;
    }
    return true;
}

void GraphicsDevice::ChooseVertexProgram(bool transformed, bool lighting, float sources[4])
{
    DrawState& d = *draw;
    const VertexFormat& f = d.format;
    const Shader* vertexShader = d.shaders[int(ShaderKind::Vertex)];
    const Shader* pixelShader = d.shaders[int(ShaderKind::Pixel)];
    // The screen program is built at most once. If it fails, transformed vertices draw through
    // fixed function with the orthographic projection alone.
    if (transformed && !vertexShader && !pixelShader && !d.screen.tried) {
        d.screen.tried = true;
        d.screen.name = BuildVertexProgram(kScreenVertexProgram);
        if (d.screen.name != 0)
            d.screen.fogFromSpecular = glGetUniformLocation(d.screen.name, "fogFromSpecular");
    }
    d.screenActive = transformed && !vertexShader && !pixelShader && d.screen.name != 0;
    d.litActive = false;
    // The lit program replaces fixed-function vertex lighting. A bound vertex shader has already
    // turned lighting off, and a pixel shader keeps fixed function.
    if (lighting && !pixelShader) {
        // Material colour sources as they resolve for this vertex format (a missing vertex colour
        // gives the material's).
        const int states[4] = {RsDiffuseMaterialSource, RsAmbientMaterialSource, RsSpecularMaterialSource,
                               RsEmissiveMaterialSource};
        int fromDiffuse = 0, fromSpecular = 0;
        for (int i = 0; i < 4; ++i) {
            // With colour vertex off, every material colour comes from the material (source 0).
            const std::uint32_t source = renderStates[RsColorVertex] != 0 ? renderStates[states[i]] : 0;
            // A source naming a vertex colour the format lacks stays 0, the material's colour.
            if ((source == 1 && f.diffuse) || (source == 2 && f.specular)) {
                sources[i] = float(source);
                (source == 1 ? fromDiffuse : fromSpecular)++;
            }
        }
        // OpenGL's colour material follows the vertex diffuse colour with one material colour,
        // or with diffuse and ambient together.
        const bool tracked = fromSpecular == 0 && sources[2] != 1.0f &&
                             (fromDiffuse <= 1 || (fromDiffuse == 2 && sources[0] == 1.0f && sources[1] == 1.0f));
        bool ranged = false;
        // A point or spot light with a range below 1e18 needs the program, because fixed-function
        // lights have no range cut-off.
        for (int i = 0; i < capabilities.maxActiveLights && i < kMaxLights; ++i)
            ranged = ranged || (lightEnabled[std::size_t(i)] && lights[std::size_t(i)].type != 3 &&
                                lights[std::size_t(i)].range < 1e18f);
        // Coordinates generated from normals and positions stay with the fixed-function path.
        bool generated = false;
        // Only stages that run are looked at, the same ones ApplyStages sets up.
        for (int u = 0; u < kStages && d.stage[u][int(StageState::ColorOp)] != TexOpDisable; ++u)
            generated = generated || (d.stage[u][int(StageState::TexCoordIndex)] & 0xFFFF0000u) != 0;
        if ((ranged || !tracked) && !generated) {
            if (!d.lit.tried) {
                d.lit.tried = true;
                d.lit.name = BuildVertexProgram(kLitVertexProgram);
                const GLuint p = d.lit.name;
                if (p != 0) {
                    d.lit.lightOn = glGetUniformLocation(p, "lightOn");
                    d.lit.lightRange = glGetUniformLocation(p, "lightRange");
                    d.lit.sources = glGetUniformLocation(p, "sources");
                    d.lit.specularOn = glGetUniformLocation(p, "specularOn");
                    d.lit.power = glGetUniformLocation(p, "power");
                    d.lit.diffuse = glGetUniformLocation(p, "materialDiffuse");
                    d.lit.ambient = glGetUniformLocation(p, "materialAmbient");
                    d.lit.specular = glGetUniformLocation(p, "materialSpecular");
                    d.lit.emissive = glGetUniformLocation(p, "materialEmissive");
                }
            }
            // If the program fails to build, litActive stays false and fixed-function lighting
            // draws instead.
            d.litActive = d.lit.name != 0;
        }
    }
}

bool GraphicsDevice::ApplyFog(bool transformed)
{
    DrawState& d = *draw;
    const bool vertexShader = d.shaders[int(ShaderKind::Vertex)] != nullptr;
    // Fog needs an eye distance: the fixed-function one, or the screen program's.
    const bool tableFog = renderStates[RsFogTableMode] != 0;
    // Fog needs a fog mode and an eye distance. Untransformed vertices have one, and transformed
    // ones only through the screen program. A vertex shader turns fog off.
    const bool fog = renderStates[RsFogEnable] != 0 && !vertexShader && (!transformed || d.screenActive) &&
                     (tableFog || renderStates[RsFogVertexMode] != 0);
    if (fog != d.fog) {
        fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
        d.fog = fog;
    }
    // Vertex fog of pre-transformed vertices is the factor the caller put in the specular alpha
    // (0 without a specular colour): linear fog from 1 to 0 passes the coordinate through.
    const bool fogFromSpecular = fog && d.screenActive && !tableFog;
    if (fogFromSpecular != d.fogFromSpecular) {
        if (fogFromSpecular) {
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, 1.0f);
            glFogf(GL_FOG_END, 0.0f);
            d.fogFromSpecular = true;
        } else {
            RestoreFog();
        }
    }
    return fogFromSpecular;
}

void GraphicsDevice::ApplyColourSources(bool lighting)
{
    DrawState& d = *draw;
    const VertexFormat& f = d.format;
    // One material colour can follow the vertex diffuse colour.
    GLenum tracked = GL_NONE;
    // The preference is ambient with diffuse, then diffuse, ambient and emissive. A material
    // source of the specular colour has no OpenGL counterpart here.
    if (lighting && f.diffuse && renderStates[RsColorVertex] != 0) {
        const bool diffuse = renderStates[RsDiffuseMaterialSource] == 1;
        const bool ambient = renderStates[RsAmbientMaterialSource] == 1;
        if (diffuse && ambient)
            tracked = GL_AMBIENT_AND_DIFFUSE;
        else if (diffuse)
            tracked = GL_DIFFUSE;
        else if (ambient)
            tracked = GL_AMBIENT;
        else if (renderStates[RsEmissiveMaterialSource] == 1)
            tracked = GL_EMISSION;
    }
    if (int(tracked) != d.colorMaterial) {
        if (tracked != GL_NONE) {
            glColorMaterial(GL_FRONT_AND_BACK, tracked);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
        d.colorMaterial = int(tracked);
        // Turning tracking on or off changes which material colours OpenGL holds, so the material
        // is sent again.
        d.materialDirty = true;
    }
    // Without a vertex colour, unlit geometry is white and lit geometry takes the material. A
    // draw from an array leaves that attribute's current value undefined.
    if (!f.diffuse && !d.currentColorKnown)
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (!f.normal && !d.currentNormalKnown)
        glNormal3f(0.0f, 0.0f, 0.0f);
    if (!f.specular && !d.currentSecondaryKnown)
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    d.currentColorKnown = !f.diffuse;
    d.currentNormalKnown = !f.normal;
    d.currentSecondaryKnown = !f.specular;
    // The lit program hands its specular light over as the secondary colour.
    const bool colorSum = renderStates[RsSpecularEnable] != 0 && ((!lighting && f.specular) || d.litActive);
    if (colorSum != d.colorSum) {
        colorSum ? glEnable(GL_COLOR_SUM) : glDisable(GL_COLOR_SUM);
        d.colorSum = colorSum;
    }
    if (lighting && d.materialDirty) {
        const bool specular = renderStates[RsSpecularEnable] != 0;
        const float none[4] = {0, 0, 0, 0};
        // Setting a tracked colour would be overwritten by the vertex colour anyway.
        if (tracked != GL_AMBIENT && tracked != GL_AMBIENT_AND_DIFFUSE)
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
        if (tracked != GL_DIFFUSE && tracked != GL_AMBIENT_AND_DIFFUSE)
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
        // With specular off, the material's specular is sent as black, so fixed-function lighting
        // adds none.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? material.specular : none);
        if (tracked != GL_EMISSION)
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.emissive);
        // OpenGL accepts shininess only from 0 to 128.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.power, 0.0f, 128.0f));
        d.materialDirty = false;
    }
}

// Programs are cached by the pair of shader ids, where 0 is a fixed-function half. linked is set
// before linking, so a pair that fails stays with name 0 and is not linked again on each draw.
GraphicsDevice::DrawState::Program& GraphicsDevice::DrawState::LinkProgram()
{
    Shader* vertexShader = shaders[int(ShaderKind::Vertex)];
    Shader* pixelShader = shaders[int(ShaderKind::Pixel)];
    const std::uint32_t vsId = vertexShader ? vertexShader->GetId() : 0;
    const std::uint32_t psId = pixelShader ? pixelShader->GetId() : 0;
    // Programs of retired shaders are swept only when a new pair is about to be linked, so draws
    // that hit the cache do not pay for the sweep.
    if (!retiredShaders->empty() && programs.find({vsId, psId}) == programs.end())
        DropRetiredPrograms();
    DrawState::Program& entry = programs[{vsId, psId}];
    if (!entry.linked) {
        entry.linked = true;
        entry.name = glCreateProgram();
        if (vertexShader)
            glAttachShader(entry.name, vertexShader->GetGlShader());
        if (pixelShader)
            glAttachShader(entry.name, pixelShader->GetGlShader());
        glLinkProgram(entry.name);
        GLint ok = 0;
        glGetProgramiv(entry.name, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(entry.name);
            entry.name = 0;
        } else {
            entry.uniform[0] = glGetUniformLocation(entry.name, "vs_uniforms_vec4");
            entry.uniform[1] = glGetUniformLocation(entry.name, "ps_uniforms_vec4");
            // -1 means the input has no location in the program and is skipped when binding
            // inputs.
            entry.attributes.fill(-1);
            if (vertexShader) {
                const auto& inputs = vertexShader->GetInputs();
                for (std::size_t i = 0; i < inputs.size() && i < entry.attributes.size(); ++i)
                    entry.attributes[i] = glGetAttribLocation(entry.name, inputs[i].name.c_str());
            }
            // glUniform1i sets uniforms of the program in use, so the program must be in use
            // first. program records it, so that PrepareDraw does not switch to it a second time.
            glUseProgram(entry.name);
            if (pixelShader)
                for (int index : pixelShader->GetSamplers()) {
                    // Each sampler uniform of the translated pixel shader is tied to the texture
                    // unit of the same number.
                    const std::string name = "ps_s" + std::to_string(index);
                    glUniform1i(glGetUniformLocation(entry.name, name.c_str()), index);
                }
            // A new program has none of the constants yet, so both kinds are marked for upload.
            program = entry.name;
            constantsDirty[0] = constantsDirty[1] = true;
        }
    }
    return entry;
}

void GraphicsDevice::DrawState::DropRetiredPrograms()
{
    // Sorted so that each program's two ids can be looked up by binary search. Id 0, a
    // fixed-function half, never counts as retired.
    std::sort(retiredShaders->begin(), retiredShaders->end());
    const auto gone = [&](std::uint32_t id) {
        return id != 0 && std::binary_search(retiredShaders->begin(), retiredShaders->end(), id);
    };
    for (auto entry = programs.begin(); entry != programs.end();)
        if (gone(entry->first.first) || gone(entry->first.second)) {
            if (entry->second.name != 0) {
                // Unbound first, so that the program really goes and no one thinks its name bound.
                if (program == entry->second.name) {
                    glUseProgram(0);
                    program = 0;
                }
                glDeleteProgram(entry->second.name);
            }
            entry = programs.erase(entry);
        } else {
            ++entry;
        }
    // Emptied after the sweep, so the next lookup miss does not sweep again for the same shaders.
    retiredShaders->clear();
}

void GraphicsDevice::ApplyLitUniforms(const float sources[4])
{
    const DrawState& d = *draw;
    // Lights past the device's limit stay off with range 0. All eight slots are uploaded every
    // time.
    float on[kMaxLights] = {}, range[kMaxLights] = {};
    for (int i = 0; i < capabilities.maxActiveLights && i < kMaxLights; ++i) {
        on[i] = lightEnabled[std::size_t(i)] ? 1.0f : 0.0f;
        range[i] = lights[std::size_t(i)].range;
    }
    // Sent on every draw with the lit program, since lights, states and material may all have
    // changed.
    glUniform1fv(d.lit.lightOn, kMaxLights, on);
    glUniform1fv(d.lit.lightRange, kMaxLights, range);
    glUniform4fv(d.lit.sources, 1, sources);
    glUniform1f(d.lit.specularOn, renderStates[RsSpecularEnable] != 0 ? 1.0f : 0.0f);
    glUniform1f(d.lit.power, material.power);
    glUniform4fv(d.lit.diffuse, 1, material.diffuse);
    glUniform4fv(d.lit.ambient, 1, material.ambient);
    glUniform4fv(d.lit.specular, 1, material.specular);
    glUniform4fv(d.lit.emissive, 1, material.emissive);
}

// Packs only the registers the shader declares, in declaration order, into one array sent from
// element 0. For example, c0 to c3 and c8 are sent as five vectors: c0, c1, c2, c3, c8.
void GraphicsDevice::DrawState::UploadShaderConstants(const Program& linked)
{
    for (int kind = 0; kind < 2; ++kind) {
        Shader* shader = shaders[kind];
        // A kind whose uniform array is missing from the program keeps its dirty flag.
        if (!shader || !constantsDirty[kind] || linked.uniform[kind] < 0)
            continue;
        std::vector<float> slots;
        for (const Shader::Constants& c : shader->GetConstants())
            for (int r = 0; r < c.count; ++r) {
                // A declared register outside the block reads the nearest register inside it.
                const int reg = std::clamp(c.firstRegister + r, 0, DrawState::kConstantRegisters - 1);
                slots.insert(slots.end(), constants[kind] + reg * 4, constants[kind] + reg * 4 + 4);
            }
        if (!slots.empty())
            glUniform4fv(linked.uniform[kind], GLsizei(slots.size() / 4), slots.data());
        constantsDirty[kind] = false;
    }
}

// Binds each texture a pixel shader samples straight to the unit of its sampler number, reading
// white when the stage has no texture. That overrides what ApplyStages bound, so the stages are
// marked for the next fixed-function draw.
void GraphicsDevice::DrawState::BindShaderSamplers()
{
    const Shader* pixelShader = shaders[int(ShaderKind::Pixel)];
    if (pixelShader)
        for (int index : pixelShader->GetSamplers()) {
            if (index < 0 || index >= kStages)
                continue;
            Texture* texture = textures[index];
            glActiveTexture(GLenum(GL_TEXTURE0 + index));
            glBindTexture(texture && texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                          texture ? texture->PrepareForSampling() : whiteTexture);
            stagesDirty = true;
        }
}

// Points each shader input at the format's data by its declared use and index. Inputs the format
// lacks read the constant (0, 0, 0, 1).
void GraphicsDevice::DrawState::BindShaderInputs(const Program& linked, std::uintptr_t base, int stride)
{
    const VertexFormat& f = format;
    // Generic inputs by their declared use; fixed-function arrays stay as they are.
    const auto& inputs = shaders[int(ShaderKind::Vertex)]->GetInputs();
    for (std::size_t i = 0; i < inputs.size() && i < linked.attributes.size(); ++i) {
        const int location = linked.attributes[i];
        if (location < 0)
            continue;
        const Shader::Input& in = inputs[i];
        std::size_t offset = 0;
        bool found = true;
        GLint size = 4;
        GLenum type = GL_FLOAT;
        GLboolean normalise = GL_FALSE;
        if (in.usage == MOJOSHADER_USAGE_POSITION) {
            offset = 0;
            // A position of x, y, z gets 3 floats, with OpenGL supplying w = 1. Other position
            // kinds give 4.
            size = f.position == VertexFormat::Position::Xyz ? 3 : 4;
        } else if (in.usage == MOJOSHADER_USAGE_NORMAL && f.normal) {
            offset = f.NormalOffset();
            size = 3;
        } else if (in.usage == MOJOSHADER_USAGE_COLOR && ((in.index == 0 && f.diffuse) || (in.index == 1 && f.specular))) {
            offset = in.index == 0 ? f.DiffuseOffset() : f.SpecularOffset();
            // GL_BGRA as the size reads the four bytes in the same order as the fixed-function
            // colour arrays, normalised to 0 to 1.
            size = GL_BGRA;
            type = GL_UNSIGNED_BYTE;
            normalise = GL_TRUE;
        } else if (in.usage == MOJOSHADER_USAGE_TEXCOORD && in.index < f.texSets) {
            offset = f.TexOffset(in.index);
            size = f.texFloats[in.index];
        } else {
            found = false;
        }
        // An input at the specular colour's location takes over that attribute, so its cached
        // state is marked unknown.
        if (GLuint(location) == kSpecularAttribute)
            specularArray = -1;
        if (found) {
            glEnableVertexAttribArray(GLuint(location));
            glVertexAttribPointer(GLuint(location), size, type, normalise, stride, At(base, offset));
        } else {
            glDisableVertexAttribArray(GLuint(location));
            glVertexAttrib4f(GLuint(location), 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

// Draws count vertices from startVertex of the stream. The buffer's offset within its page is
// split into whole vertices, added to the first vertex, and a remainder used as the base. For
// example, offset 1000 with stride 32 gives base 8 and 31 extra vertices.
Result GraphicsDevice::DrawPrimitive(int type, int startVertex, int primitiveCount)
{
    DrawState& d = *draw;
    const GLenum mode = PrimitiveGl(type);
    const int count = VerticesForPrimitives(type, primitiveCount);
    if (!d.stream || !ValidPrimitive(type) || count <= 0 || startVertex < 0 || d.streamStride <= 0)
        return ErrorInvalidCall;
    // Only whole vertices count, so a trailing partial vertex can never be drawn.
    const std::size_t available = d.stream->GetSize() / std::size_t(d.streamStride);
    if (std::size_t(startVertex) + std::size_t(count) > available)
        return ErrorInvalidCall;
    const GLuint buffer = d.stream->PrepareForDrawing();
    BindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::size_t offset = d.stream->GetGlOffset(), stride = std::size_t(d.streamStride);
    if (!PrepareDraw(buffer, offset % stride, d.streamStride))
        return ErrorInvalidCall;
    // The whole vertices of the page offset shift the first vertex rather than the array pointers.
    glDrawArrays(mode, int(offset / stride) + startVertex, count);
    return Ok;
}

// Checks that the indices read lie inside the index buffer and that the declared vertex range,
// after the base vertex, lies inside the vertex buffer.
Result GraphicsDevice::DrawIndexedPrimitive(int type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                                            int primitiveCount)
{
    DrawState& d = *draw;
    const GLenum mode = PrimitiveGl(type);
    const int count = VerticesForPrimitives(type, primitiveCount);
    if (!d.stream || !d.indices || !ValidPrimitive(type) || count <= 0 || startIndex < 0 || minIndex < 0 ||
        vertexCount <= 0 || baseVertex < 0 || d.streamStride <= 0)
        return ErrorInvalidCall;
    const std::size_t indexSize = d.indices->GetKind() == BufferKind::Index32 ? 4 : 2;
    if (std::size_t(startIndex) + std::size_t(count) > d.indices->GetSize() / indexSize)
        return ErrorInvalidCall;
    const std::size_t available = d.stream->GetSize() / std::size_t(d.streamStride);
    if (std::size_t(baseVertex) + std::size_t(minIndex) + std::size_t(vertexCount) > available)
        return ErrorInvalidCall;
    const GLuint buffer = d.stream->PrepareForDrawing();
    BindBuffer(GL_ARRAY_BUFFER, buffer);
    // The index buffer is bound before PrepareDraw, which may link and bind programs but leaves
    // buffer bindings alone.
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indices->PrepareForDrawing());
    const std::size_t vertexOffset = d.stream->GetGlOffset(), stride = std::size_t(d.streamStride);
    if (!PrepareDraw(buffer, vertexOffset % stride, d.streamStride))
        return ErrorInvalidCall;
    const GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // The byte offset of the first index: the buffer's place in its page plus startIndex whole
    // indices.
    const void* offset =
        reinterpret_cast<const void*>(d.indices->GetGlOffset() + std::size_t(startIndex) * indexSize);
    // The base vertex adds the whole vertices of the page offset to the caller's base. minIndex to
    // minIndex + vertexCount - 1 is the range hint given to OpenGL.
    glDrawRangeElementsBaseVertex(mode, GLuint(minIndex), GLuint(minIndex + vertexCount - 1), count, indexType, offset,
                                  int(vertexOffset / stride) + baseVertex);
    return Ok;
}

Result GraphicsDevice::MakeBufferDraw(int type, Buffer* vertices, int stride, Buffer* indices, int minIndex,
                                      int vertexCount, int startIndex, int primitiveCount, BufferDraw& out)
{
    // Reset first, so that a refused call leaves a record with vertexBuffer 0, which DrawBuffers
    // refuses.
    out = BufferDraw{};
    const int count = VerticesForPrimitives(type, primitiveCount);
    if (!vertices || vertices->GetKind() != BufferKind::Vertex || !ValidPrimitive(type) || count <= 0 ||
        stride <= 0 || minIndex < 0 || vertexCount <= 0)
        return ErrorInvalidCall;
    const std::size_t available = vertices->GetSize() / std::size_t(stride);
    if (indices) {
        if (indices->GetKind() == BufferKind::Vertex || startIndex < 0)
            return ErrorInvalidCall;
        const std::size_t indexSize = indices->GetKind() == BufferKind::Index32 ? 4 : 2;
        // Indexed: the indices must fit the index buffer and the declared vertex range the vertex
        // buffer.
        if (std::size_t(startIndex) + std::size_t(count) > indices->GetSize() / indexSize ||
            std::size_t(minIndex) + std::size_t(vertexCount) > available)
            return ErrorInvalidCall;
        out.indexBuffer = indices->PrepareForDrawing();
        out.indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        out.indexOffset = indices->GetGlOffset() + std::size_t(startIndex) * indexSize;
        // The largest index, for the range given to OpenGL. For example, minIndex 4 and
        // vertexCount 10 give 13.
        out.last = minIndex + vertexCount - 1;
        if (out.indexBuffer == 0)
            return ErrorInvalidCall;
    } else if (std::size_t(minIndex) + std::size_t(count) > available) {
        return ErrorInvalidCall;
    }
    out.vertexBuffer = vertices->PrepareForDrawing();
    out.vertexOffset = vertices->GetGlOffset();
    if (out.vertexBuffer == 0)
        return ErrorInvalidCall;
    // Ties the record to this context; DrawBuffers refuses it under any other.
    out.generation = CurrentGlGeneration();
    out.mode = PrimitiveGl(type);
    out.stride = stride;
    out.first = minIndex;
    out.count = count;
    return Ok;
}

Result GraphicsDevice::DrawBuffers(const BufferDraw& record)
{
    // A zero vertex buffer marks a record that was refused or never made.
    if (record.vertexBuffer == 0 || record.generation != CurrentGlGeneration())
        return ErrorInvalidCall;
    BindBuffer(GL_ARRAY_BUFFER, record.vertexBuffer);
    if (record.indexBuffer != 0)
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, record.indexBuffer);
    // The arrays point at the buffer's first vertex position in this stride's step, so that the
    // draws of every buffer placed in the same page in that step reuse one pointing and differ
    // only in their base vertex.
    const std::size_t stride = std::size_t(record.stride);
    // Whole vertices of the page offset become the base vertex, or are added to the first vertex
    // when not indexed, as in DrawIndexedPrimitive.
    const int baseVertex = int(record.vertexOffset / stride);
    if (!PrepareDraw(record.vertexBuffer, record.vertexOffset % stride,
                     record.stride))
        return ErrorInvalidCall;
    if (record.indexBuffer != 0)
        glDrawRangeElementsBaseVertex(record.mode, GLuint(record.first), GLuint(record.last), record.count,
                                      record.indexType, reinterpret_cast<const void*>(record.indexOffset), baseVertex);
    else
        glDrawArrays(record.mode, baseVertex + record.first, record.count);
    return Ok;
}

void GraphicsDevice::BindBuffer(std::uint32_t target, std::uint32_t name)
{
    // The cached bindings must always match OpenGL. Every bind of these two targets in the drawing
    // code goes through here, including the ring's.
    std::uint32_t& bound = target == GL_ARRAY_BUFFER ? draw->arrayBufferBound : draw->elementBufferBound;
    if (bound != name) {
        glBindBuffer(target, name);
        bound = name;
    }
}

// The ring is one buffer, created and persistently mapped on first use and split into kQuarters
// equal quarters. Reservations go forward from head and wrap to 0. Each quarter left is fenced,
// and a quarter is entered only after the GPU has finished its previous draws.
bool GraphicsDevice::ReserveInRing(std::size_t bytes, std::size_t align, std::size_t& offset)
{
    DrawState::StreamRing& ring = draw->ring;
    if (!ring.tried) {
        ring.tried = true;
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glCreateBuffers(1, &ring.buffer);
        glNamedBufferStorage(ring.buffer, GLsizeiptr(ring.kSize), nullptr, flags);
        ring.mapping = static_cast<std::uint8_t*>(glMapNamedBufferRange(ring.buffer, 0, GLsizeiptr(ring.kSize), flags));
    }
    // The draw then reads caller memory: there is no mapping, nothing to copy, more than a
    // quarter, or no alignment.
    if (!ring.mapping || bytes == 0 || bytes > ring.kQuarter || align == 0)
        return false;
    // Rounds head up to the alignment. For example, head 100 with align 24 gives 120.
    offset = (ring.head + align - 1) / align * align;
    // A reservation that would pass the end starts again at 0, leaving the tail of the last
    // quarter unused.
    if (offset + bytes > ring.kSize)
        offset = 0;
    // The quarter holding the last byte. A reservation is at most a quarter, so it spans at most
    // two quarters.
    const int last = int((offset + bytes - 1) / ring.kQuarter);
    while (ring.quarter != last) {
        // Leaving a quarter: fence what was drawn from it; entering one: wait for its fence.
        ring.fences[ring.quarter] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        ring.quarter = (ring.quarter + 1) % ring.kQuarters;
        if (GLsync fence = static_cast<GLsync>(ring.fences[ring.quarter])) {
            // Waits in one-second slices until that quarter's earlier draws are done. The flush
            // bit makes sure the fence is submitted, so the wait can end.
            while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
            }
            glDeleteSync(fence);
            ring.fences[ring.quarter] = nullptr;
        }
    }
    // The next reservation starts after this one.
    ring.head = offset + bytes;
    return true;
}

// Vertices whose stride is a multiple of 4 are copied into the ring at a multiple of the stride.
// Every such draw then has base 0, and the first vertex is the ring offset / stride. Other strides
// draw from caller memory.
Result GraphicsDevice::DrawPrimitiveUp(int type, int primitiveCount, const void* vertices, int stride)
{
    const GLenum mode = PrimitiveGl(type);
    const int count = VerticesForPrimitives(type, primitiveCount);
    if (!vertices || !ValidPrimitive(type) || count <= 0 || stride <= 0)
        return ErrorInvalidCall;
    std::size_t offset = 0;
    const std::size_t bytes = std::size_t(count) * std::size_t(stride);
    if (stride % 4 == 0 && ReserveInRing(bytes, std::size_t(stride), offset)) {
        DrawState::StreamRing& ring = draw->ring;
        std::memcpy(ring.mapping + offset, vertices, bytes);
        BindBuffer(GL_ARRAY_BUFFER, ring.buffer);
        if (!PrepareDraw(ring.buffer, 0, stride))
            return ErrorInvalidCall;
        glDrawArrays(mode, int(offset / std::size_t(stride)), count);
        return Ok;
    }
    // With no array buffer bound, the pointers are addresses in the caller's memory.
    BindBuffer(GL_ARRAY_BUFFER, 0);
    if (!PrepareDraw(0, reinterpret_cast<std::uintptr_t>(vertices), stride))
        return ErrorInvalidCall;
    glDrawArrays(mode, 0, count);
    return Ok;
}

namespace {

// Indices must fall among the vertices given: caller memory holds exactly those.
template <class Index>
bool IndicesInRange(const Index* indices, int count, int minIndex, int vertexCount)
{
    // Compared as 64-bit values, so minIndex + vertexCount cannot overflow. For example, minIndex
    // 10 and vertexCount 5 accept indices 10 to 14.
    for (int i = 0; i < count; ++i)
        if (std::int64_t(indices[i]) < minIndex || std::int64_t(indices[i]) >= std::int64_t(minIndex) + vertexCount)
            return false;
    return true;
}

} // namespace

// Only vertices minIndex to minIndex + vertexCount - 1 are copied to the ring, so every index is
// checked first against that range.
Result GraphicsDevice::DrawIndexedUp(int type, int minIndex, int vertexCount, int primitiveCount, const void* indices,
                                     bool wide, const void* vertices, int stride)
{
    const GLenum mode = PrimitiveGl(type);
    const int count = VerticesForPrimitives(type, primitiveCount);
    if (!vertices || !indices || !ValidPrimitive(type) || count <= 0 || stride <= 0 || minIndex < 0 || vertexCount <= 0)
        return ErrorInvalidCall;
    if (wide ? !IndicesInRange(static_cast<const std::uint32_t*>(indices), count, minIndex, vertexCount)
             : !IndicesInRange(static_cast<const std::uint16_t*>(indices), count, minIndex, vertexCount))
        return ErrorInvalidCall;
    // The vertices used and the indices, one after the other in the ring; the base vertex takes
    // index minIndex to the first vertex copied.
    const std::size_t vertexBytes = std::size_t(vertexCount) * std::size_t(stride);
    const std::size_t indexBytes = std::size_t(count) * (wide ? 4 : 2);
    // The vertices start at a multiple of the stride, which is then also a multiple of 4. Strides
    // that are not multiples of 4 skip the ring.
    const std::size_t lcmAlign = std::size_t(stride) % 4 == 0 ? std::size_t(stride) : 0;
    std::size_t vertexOffset = 0, indexOffset = 0;
    // Four spare bytes cover rounding the index start up to a multiple of 4. For example, stride
    // 20, 3 vertices and 6 short indices reserve 60 + 12 + 4 = 76 bytes.
    if (lcmAlign != 0 && ReserveInRing(vertexBytes + indexBytes + 4, lcmAlign, vertexOffset)) {
        DrawState::StreamRing& ring = draw->ring;
        indexOffset = (vertexOffset + vertexBytes + 3) / 4 * 4;
        // The copy starts at vertex minIndex of the caller's array, not at its first vertex.
        std::memcpy(ring.mapping + vertexOffset,
                    static_cast<const std::uint8_t*>(vertices) + std::size_t(minIndex) * std::size_t(stride),
                    vertexBytes);
        std::memcpy(ring.mapping + indexOffset, indices, indexBytes);
        BindBuffer(GL_ARRAY_BUFFER, ring.buffer);
        // Vertices and indices live in the same ring buffer, bound to both targets.
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ring.buffer);
        if (!PrepareDraw(ring.buffer, 0, stride))
            return ErrorInvalidCall;
        // The base vertex takes index minIndex to the first copied vertex. For example,
        // vertexOffset 2400 with stride 24 is ring vertex 100, and with minIndex 10 the base is
        // 90, so index 10 reads vertex 100.
        glDrawRangeElementsBaseVertex(mode, GLuint(minIndex), GLuint(minIndex + vertexCount - 1), count,
                                      wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(indexOffset),
                                      int(vertexOffset / std::size_t(stride)) - minIndex);
        return Ok;
    }
    // Unbinding both targets makes the vertex pointers and the index pointer addresses in caller
    // memory.
    BindBuffer(GL_ARRAY_BUFFER, 0);
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!PrepareDraw(0, reinterpret_cast<std::uintptr_t>(vertices), stride))
        return ErrorInvalidCall;
    glDrawRangeElements(mode, GLuint(minIndex), GLuint(minIndex + vertexCount - 1), count,
                        wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    return Ok;
}

Result GraphicsDevice::DrawIndexedPrimitiveUp(int type, int minIndex, int vertexCount, int primitiveCount,
                                              const std::uint16_t* indices, const void* vertices, int stride)
{
    // 16-bit indices.
    return DrawIndexedUp(type, minIndex, vertexCount, primitiveCount, indices, false, vertices, stride);
}

Result GraphicsDevice::DrawIndexedPrimitiveUp(int type, int minIndex, int vertexCount, int primitiveCount,
                                              const std::uint32_t* indices, const void* vertices, int stride)
{
    // 32-bit indices.
    return DrawIndexedUp(type, minIndex, vertexCount, primitiveCount, indices, true, vertices, stride);
}

// ---- Shaders ----

Shader::~Shader()
{
    // The OpenGL shader is deleted only while the context it was made in is current. A name from
    // an earlier context is no longer its own.
    if (glShader != 0 && glGeneration == CurrentGlGeneration())
        glDeleteShader(glShader);
    // The id goes on the list shared with the draw state. LinkProgram then deletes the programs
    // linked with this shader on its next cache miss.
    if (retired)
        retired->push_back(id);
}

// The total number of four-float registers the shader's constant ranges declare.
int Shader::GetConstantSlots() const
{
    int slots = 0;
    for (const Constants& c : constants)
        slots += c.count;
    return slots;
}

Result GraphicsDevice::CreateShader(ShaderKind kind, const void* tokens, std::size_t size, Shader** out,
                                    std::string* error)
{
    *out = nullptr;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return ErrorInvalidCall;
    };
    // A token stream is whole 32-bit tokens, at least a version token and one more, and at most 1
    // MiB.
    if (!tokens || size < 8 || size % 4 != 0 || size > 0x100000)
        return fail("not a shader token stream");
    const auto* bytes = static_cast<const unsigned char*>(tokens);
    // The version token: 0xFFFE (vertex) or 0xFFFF (pixel) above major and minor version.
    const std::uint32_t version = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                  std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    const std::uint32_t wantedType = kind == ShaderKind::Vertex ? 0xFFFEu : 0xFFFFu;
    const int major = int((version >> 8) & 0xFF), minor = int(version & 0xFF);
    // The upper 16 bits must name this kind: 0xFFFE for a vertex shader, 0xFFFF for a pixel
    // shader.
    if ((version >> 16) != wantedType)
        return fail("not a shader of this kind");
    // Accepts major version 1 with any minor, or exactly 2.0.
    if (major < 1 || major > 2 || (major == 2 && minor != 0))
        return fail("shader version " + std::to_string(major) + "." + std::to_string(minor) + " is not supported");
    // MojoShader translates the token stream into GLSL 1.20 source with main as the entry point.
    const MOJOSHADER_parseData* parsed = MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", bytes,
                                                          unsigned(size), nullptr, 0, nullptr, 0, nullptr, nullptr,
                                                          nullptr);
    if (!parsed || parsed->error_count > 0) {
        // Only the first error is reported. parsed may be null, so it is tested before its errors
        // are read.
        const std::string why = parsed && parsed->errors && parsed->errors[0].error ? parsed->errors[0].error
                                                                                       : "cannot translate";
        MOJOSHADER_freeParseData(parsed);
        return fail(why);
    }
    const GLuint name = glCreateShader(kind == ShaderKind::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* source = parsed->output;
    const GLint length = parsed->output_len;
    glShaderSource(name, 1, &source, &length);
    glCompileShader(name);
    GLint compiled = 0;
    glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[512] = {};
        // The log is cut to 511 characters and stays null-terminated.
        glGetShaderInfoLog(name, sizeof(log) - 1, nullptr, log);
        glDeleteShader(name);
        MOJOSHADER_freeParseData(parsed);
        return fail(std::string("GLSL compile failed: ") + log);
    }
    Shader* shader = new Shader(kind);
    shader->glShader = name;
    shader->glGeneration = CurrentGlGeneration();
    // Ids are handed out in increasing order from the draw state and are the keys of the
    // linked-program cache.
    shader->id = draw->nextShaderId++;
    shader->retired = draw->retiredShaders;
    for (int i = 0; i < parsed->attribute_count; ++i) {
        const MOJOSHADER_attribute& a = parsed->attributes[i];
        shader->inputs.push_back(Shader::Input{int(a.usage), a.index, a.name ? a.name : ""});
    }
    for (int i = 0; i < parsed->uniform_count; ++i) {
        const MOJOSHADER_uniform& u = parsed->uniforms[i];
        // Only float uniforms the caller sets through registers become constant ranges. A range
        // with no array count counts as one register.
        if (u.type == MOJOSHADER_UNIFORM_FLOAT && !u.constant)
            shader->constants.push_back(Shader::Constants{u.index, std::max(1, u.array_count)});
    }
    // Sampler numbers, which BindShaderSamplers and LinkProgram use as texture units.
    for (int i = 0; i < parsed->sampler_count; ++i)
        shader->samplers.push_back(parsed->samplers[i].index);
    MOJOSHADER_freeParseData(parsed);
    *out = shader;
    return Ok;
}

Result GraphicsDevice::SetShader(ShaderKind kind, Shader* shader)
{
    // A shader can only be bound to its own kind. A null shader returns that half to fixed
    // function.
    if (shader && shader->GetKind() != kind)
        return ErrorInvalidCall;
    Shader*& slot = draw->shaders[int(kind)];
    if (slot == shader)
        return Ok;
    Hold(slot, shader);
    draw->constantsDirty[int(kind)] = true;
    if (!shader && kind == ShaderKind::Vertex) {
        // Back to fixed-function inputs.
        for (GLuint i = 0; i < 16; ++i)
            glDisableVertexAttribArray(i);
        draw->specularArray = -1;
    }
    // Fixed-function stages and transforms are set up again at the next draw, since a shader may
    // have changed the units and matrices they rely on.
    draw->stagesDirty = true;
    draw->transformsDirty = true;
    return Ok;
}

Shader* GraphicsDevice::GetShader(ShaderKind kind) const
{
    return draw->shaders[int(kind)];
}

Result GraphicsDevice::SetShaderConstants(ShaderKind kind, int startRegister, const float* values, int registerCount)
{
    // The registers written must all lie inside the block; a range that runs past its end is
    // refused whole.
    if (!values || startRegister < 0 || registerCount < 0 ||
        startRegister + registerCount > DrawState::kConstantRegisters)
        return ErrorInvalidCall;
    // Four floats per register. They reach the program at the next linked draw, through
    // UploadShaderConstants.
    std::copy(values, values + registerCount * 4, draw->constants[int(kind)] + startRegister * 4);
    draw->constantsDirty[int(kind)] = true;
    return Ok;
}

// Assembles a small vertex shader and a small pixel shader of version 2.0 from assembly text. Both
// go through CreateShader as callers' shaders would, and then they are linked together. Both
// versions read 2.0 only if every step succeeds, and 0 otherwise.
void GraphicsDevice::ProbeShaderVersions()
{
    // Report a version only when a shader of it really translates, compiles and links here.
    const char* vertexSource = "vs_2_0\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n";
    const char* pixelSource = "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n";
    auto assembleAndCreate = [this](ShaderKind kind, const char* source) -> Shader* {
        const MOJOSHADER_parseData* assembled = MOJOSHADER_assemble(
            "probe", source, unsigned(std::strlen(source)), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr,
            nullptr, nullptr, nullptr);
        Shader* shader = nullptr;
        if (assembled && assembled->error_count == 0)
            CreateShader(kind, assembled->output, std::size_t(assembled->output_len), &shader, nullptr);
        MOJOSHADER_freeParseData(assembled);
        return shader;
    };
    Shader* vs = assembleAndCreate(ShaderKind::Vertex, vertexSource);
    Shader* ps = assembleAndCreate(ShaderKind::Pixel, pixelSource);
    bool linked = false;
    if (vs && ps) {
        const GLuint program = glCreateProgram();
        glAttachShader(program, vs->GetGlShader());
        glAttachShader(program, ps->GetGlShader());
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        linked = ok != 0;
        // The probe program is deleted at once, and the shaders are released below, so nothing of
        // the probe outlives this call.
        glDeleteProgram(program);
    }
    capabilities.vertexShaderVersion = linked ? 2.0f : 0.0f;
    capabilities.pixelShaderVersion = linked ? 2.0f : 0.0f;
    if (vs)
        vs->Release();
    if (ps)
        ps->Release();
}

} // namespace platform::gpu
