/*
 * Binds the program to a renderer kept in a shared library. LoadRendererLibrary resolves the path,
 * opens the library into the file-scope rendererLibrary, checks its version and creates the device
 * with the program's pack-file readers. UnloadRendererLibrary undoes these steps in reverse. The
 * handle is shared between the two calls, so loading comes first, and a later load replaces the
 * handle. Every failed load step throws q3DError.
 */
#include "engine/binding/RendererBinding.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/binding/MaterialEffects.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "platform/os/Path.h"
#include "platform/os/SharedLibrary.h"

namespace {

// The loaded renderer library; the device itself is the caller's slot.
std::unique_ptr<platform::os::SharedLibrary> rendererLibrary;

} // namespace

const char* ResolveRendererLibraryPath(const char* path, char* buffer, int size)
{
    // Only a path matching kRendererLibraryName is redirected; any other path comes back unchanged
    // and buffer is left untouched.
    if (!platform::os::SamePathName(path, kRendererLibraryName))
        return path;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the program's own path cannot be read, the library is looked for relative to the current
    // directory.
    const std::string folder = error ? std::string(".") : program.parent_path().string();
    std::snprintf(buffer, std::size_t(size), "%s/liblumora.so", folder.c_str());
    return buffer;
}

DataFileService ProgramDataFiles()
{
    return DataFileService(PackFileReadAll, PackFileCanOpen);
}

void LoadRendererLibrary(const char* path, Device** device)
{
    char resolved[4096];
    // A null path is treated as an empty name, which is then opened as given.
    const char* file = ResolveRendererLibraryPath(path ? path : "", resolved, sizeof(resolved));
    std::string reason;
    rendererLibrary = platform::os::SharedLibrary::Open(file, &reason);
    if (!rendererLibrary)
        throw q3DError("Error loading %s", path ? path : "");

    const auto getVersion = rendererLibrary->FindFunction<GetDLLVersionFunction>("GetDLLVersion");
    if (!getVersion)
        throw q3DError("Error getting proc address of GetDLLVersion");
    if (getVersion() != RendererVersion)
        throw q3DError("DLL version mismatch");
    const auto createDevice = rendererLibrary->FindFunction<CreateDeviceFunction>("CreateDevice");
    if (!createDevice)
        throw q3DError("Error getting proc address of CreateDevice");
    // The renderer's images and shaders are packed in the game's ".qa" archives.
    PackFileSetArchiveExtension(".qa");
    if (createDevice(device, ProgramDataFiles()) < 0)
        throw q3DError("Error creating device");
    // Effects are registered only when createDevice actually filled in a device.
    if (device && *device)
        RegisterMaterialEffects(*device);
}

void UnloadRendererLibrary(Device** device)
{
    if (device && *device)
        UnregisterMaterialEffects(*device);
    if (rendererLibrary) {
        // If the library exports no DestroyDevice, the device is left alone, but the library is
        // still released below.
        if (const auto destroyDevice = rendererLibrary->FindFunction<DestroyDeviceFunction>("DestroyDevice"))
            destroyDevice(device);
    }
    rendererLibrary.reset();
}
