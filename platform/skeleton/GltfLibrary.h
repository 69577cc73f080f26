#pragma once

// tinygltf as this layer configures it, for the file reader and for the one file that compiles the
// library's implementation. Images are never decoded (the engine loads textures itself by name) and
// no file system is reachable from here.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <fstream> // tinygltf's writer needs it even without a file system
// RapidJSON parses the document in place of nlohmann's JSON: about twice as quick, with fewer
// and smaller allocations. With numbers exact, as before; UTF-8 and the depth of nesting are
// checked beforehand in quicker passes over the text, so the parser's recursion goes no deeper
// than kMaxNesting (its iterative mode, which spared the stack, cost more than that check).
// tinygltf offers two allocators for the parsed tree: malloc per value, or one pool for the whole
// process through a global document pointer, which would make reading non-reentrant. Its malloc
// mode is taken with the allocator's name standing for a pool, so each document gets a pool of its
// own, made and freed with it: values are carved from a few blocks, and the tree is dropped whole
// instead of value by value (together about a fifth of reading a file). The global allocator of
// that mode then is a pool too, used only by tinygltf's writer, which is never called here.
#define TINYGLTF_USE_RAPIDJSON
#define TINYGLTF_USE_RAPIDJSON_CRTALLOCATOR
#define TINYGLTF_NO_INCLUDE_RAPIDJSON
#define RAPIDJSON_PARSE_DEFAULT_FLAGS (kParseFullPrecisionFlag)
#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#define CrtAllocator MemoryPoolAllocator<>
#include <tiny_gltf.h>
#undef CrtAllocator
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
