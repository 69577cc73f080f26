#pragma once

// A test of the application shell in a working folder of its own, with the real renderer
// library loaded by name (the engine log "q3D.log" lands in that folder) and, where asked, a
// headless windowed device.

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "campaign/CampaignState.h"
#include "engine/binding/RendererBinding.h"
#include "media/SoundSystem.h"
#include "mission/MissionState.h"
#include "platform/audio/Driver.h"
#include "platform/os/Window.h"
#include "tests/support/LittleEndianBytes.h"
#include "renderer/Device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

class AppTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "bexal-app-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::filesystem::current_path(folder);
        DestroySingletons();
    }

    void TearDown() override
    {
        DestroyLongLivedObjects();
        sound.reset();
        if (device)
            UnloadRendererLibrary(&device);
        window.reset();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    // The program's own parts as the program makes them (item definitions, the campaign made when
    // first asked for, the table of screens), with the long-lived objects of this test; made on
    // first use.
    ProgramParts& Parts()
    {
        if (!parts) {
            // An in-game state made here is made as the program makes it, before the Application
            // has its sound system: it loads its sounds and art with the first level, not now (a
            // test of screens has none of the mission's files). One made already stays as it is.
            Application& application = *Application::Instance();
            SoundSystem* kept = application.GetSoundSystem();
            application.SetSoundSystem(nullptr);
            MissionState& mission = *MissionState::Instance();
            application.SetSoundSystem(kept);
            partsMission = &mission;
            partsOptions = Options::Instance();
            parts = std::make_unique<ProgramParts>(application, *partsOptions, mission, Program().network);
        }
        return *parts;
    }
    ScreenTable& Screens() { return Parts().screens; }
    CampaignState& Campaign() { return Parts().campaign.Get(); }
    // The in-game state and the options the parts were made with.
    MissionState& Mission()
    {
        Parts();
        return *partsMission;
    }
    Options& PartsOptions()
    {
        Parts();
        return *partsOptions;
    }
    // How the in-game state asks the parts' item definitions.
    std::function<const ItemDefinition*(const char*)> ItemLookUp() { return Parts().ItemLookUp(); }

    // The parts go before the long-lived objects they were made with, as in the program; a test
    // that starts afresh in its middle calls this rather than DestroySingletons.
    void DestroyLongLivedObjects()
    {
        parts.reset();
        DestroySingletons();
    }

    // The renderer library and a device opened on a window of the given size; the Application
    // draws with it.
    void OpenDevice(int width = 320, int height = 240)
    {
        LoadRendererLibrary(kRendererLibraryName, &device);
        ASSERT_NE(device, nullptr);
        window = platform::os::Window::Create("app test", width, height, platform::os::WindowMode::Windowed);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(device->CreateWindowed(window.get(), -1), 1) << device->GetLastError();
        Application::Instance()->SetDevice(device);
    }

    // A sound system on the loopback output, given to the Application.
    void OpenSound(int rate = 22050)
    {
        platform::audio::Driver::SetOutput(platform::audio::Driver::Output::Loopback);
        sound = std::make_unique<SoundSystem>();
        ASSERT_EQ(sound->Create(true, 14, 2, rate, "GameData/Audio"), 0);
        Application::Instance()->SetSoundSystem(sound.get());
    }

    static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    static std::vector<std::uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string Log() { return ReadText("q3D.log"); }

    // Links every folder of the demo data set into the working folder, as the program finds it.
    void LinkDemoData()
    {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(BEXAL_DATA_DIR))
            if (entry.is_directory())
                std::filesystem::create_directory_symlink(entry.path(), folder / entry.path().filename());
    }

    std::unique_ptr<ProgramParts> parts;

    MissionState* partsMission = nullptr;

    Options* partsOptions = nullptr;
    Device* device = nullptr;
    std::unique_ptr<platform::os::Window> window;
    std::unique_ptr<SoundSystem> sound;
    std::filesystem::path folder;
    std::filesystem::path previous;
};

inline void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
}

// The back buffer as saved by D3DBitmap::SaveTga, read back: 0xRRGGBB pixels, y from the top.
struct FrameImage {
    int width = 0, height = 0, bits = 0;
    bool topDown = false;
    std::vector<std::uint8_t> pixels;

    std::uint32_t Pixel(int x, int y) const
    {
        const int row = topDown ? y : height - 1 - y;
        const std::size_t at = (std::size_t(row) * std::size_t(width) + std::size_t(x)) * std::size_t(bits / 8);
        return std::uint32_t(pixels[at + 2]) << 16 | std::uint32_t(pixels[at + 1]) << 8 | pixels[at];
    }

    // Reads the back buffer of the device through a TGA file in the working folder.
    static FrameImage Grab(Device* device)
    {
        FrameImage image;
        D3DBitmap* backBuffer = device->GetBackBuffer();
        if (!backBuffer || backBuffer->SaveTga("frame.tga") < 0)
            return image;
        std::ifstream in("frame.tga", std::ios::binary);
        return FromTga(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }

    // An uncompressed true-colour TGA file; empty for anything else.
    static FrameImage FromTga(const std::vector<std::uint8_t>& file)
    {
        FrameImage image;
        if (file.size() < 18 || file[2] != 2 || file.size() < 18u + file[0])
            return image;
        image.width = file[12] | file[13] << 8;
        image.height = file[14] | file[15] << 8;
        image.bits = file[16];
        image.topDown = (file[17] & 0x20) != 0;
        image.pixels.assign(file.begin() + 18 + file[0], file.end());
        return image;
    }
};
