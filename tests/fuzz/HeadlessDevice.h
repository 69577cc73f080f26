#pragma once

// The saved objects load their models and pictures when they are made or read: a device of the
// real renderer library on a small window, headless under the offscreen video driver, and a sound
// system on the loopback output for the objects that make their sounds. Made once a process and
// kept to its end; each entry asks before it reads.

#include <cstdio>
#include <memory>

#include "app/framework/Application.h"
#include "engine/binding/RendererBinding.h"
#include "engine/core/q3DError.h"
#include "media/SoundSystem.h"
#include "platform/audio/Driver.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

namespace readers {

struct HeadlessDevice {
    HeadlessDevice()
    {
        if (Application::Instance()->GetDevice())
            return;
        try {
            LoadRendererLibrary(kRendererLibraryName, &device);
        } catch (const q3DError& error) {
            std::fprintf(stderr, "no device for the saved blocks: %s\n", error.GetText());
            return;
        }
        if (!device)
            return;
        window = platform::os::Window::Create("saved blocks", 64, 64, platform::os::WindowMode::Windowed);
        if (window && device->CreateWindowed(window.get(), -1) == 1)
            Application::Instance()->SetDevice(device);
    }
    Device* device = nullptr;
    std::unique_ptr<platform::os::Window> window;
};

inline bool HasDevice()
{
    static HeadlessDevice* headless = new HeadlessDevice();
    return headless && Application::Instance()->GetDevice();
}

inline bool HasSound()
{
    static SoundSystem* sound = [] {
        if (Application::Instance()->GetSoundSystem())
            return Application::Instance()->GetSoundSystem();
        platform::audio::Driver::SetOutput(platform::audio::Driver::Output::Loopback);
        auto* made = new SoundSystem();
        if (made->Create(true, 14, 2, 22050, "GameData/Audio") != 0) {
            std::fprintf(stderr, "no sound for the saved blocks\n");
            delete made;
            return static_cast<SoundSystem*>(nullptr);
        }
        Application::Instance()->SetSoundSystem(made);
        return made;
    }();
    return sound != nullptr;
}

} // namespace readers
