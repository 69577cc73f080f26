// The one translation unit that compiles tinygltf and its JSON parser, kept apart from the reader
// so that a change of the reader does not compile the library again.
#define TINYGLTF_IMPLEMENTATION
#include "platform/skeleton/GltfLibrary.h"
