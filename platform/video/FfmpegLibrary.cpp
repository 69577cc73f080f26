#include "platform/video/FfmpegLibrary.h"

#include <dlfcn.h>

#include <array>
#include <optional>

namespace platform::video {
namespace {

struct Loaded {
    std::optional<FfmpegLibrary> library;
    std::string error;
};

Loaded Load()
{
    // The names the libraries' own builds give them: the major version is their interface.
    const std::array<std::string, 5> names = {
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    };
    // Never closed: FFmpeg keeps state of its own for the process, and a decoder's thread may
    // still run in it while the program ends.
    std::array<void*, 5> handles{};
    Loaded loaded;
    for (std::size_t i = 0; i < names.size(); ++i) {
        handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* reason = dlerror();
            loaded.error = "FFmpeg is not available: " + std::string(reason ? reason : names[i]);
            return loaded;
        }
    }
    FfmpegLibrary library;
    const auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* address = dlsym(handle, name))
                return address;
        loaded.error = std::string("FFmpeg lacks ") + name;
        return nullptr;
    };
#define BEXAL_FFMPEG_FIND(name) library.name = reinterpret_cast<decltype(library.name)>(find(#name));
    BEXAL_FFMPEG_FUNCTIONS(BEXAL_FFMPEG_FIND)
#undef BEXAL_FFMPEG_FIND
    if (loaded.error.empty())
        loaded.library = library;
    return loaded;
}

}

const FfmpegLibrary* LoadFfmpeg(std::string& error)
{
    static const Loaded loaded = Load();
    error = loaded.error;
    return loaded.library ? &*loaded.library : nullptr;
}

}
