/*
 * Holds the player's settings, the multiplayer and model names and the key bindings, loads them
 * from the options file and the key file, and pushes them into the device and sound system.
 * LoadConfig drives a load: ReadOptionsFile checks each value read and falls back to
 * MachineDefaults, which measures the machine once per load, then the name sender runs, Apply
 * pushes the values and ReadKeysFile rebinds keys over the defaults ResetKeys set in the
 * constructor. BindKey keeps keyToAction and actionToKey as mirror tables, so a key has at most
 * one action and an action at most one key. SaveConfig writes both files back through MakeRecord
 * and WriteKeysFile.
 */
#include "app/framework/Options.h"

#include "app/framework/Application.h"
#include "app/framework/MachineDefaults.h"
#include "app/framework/Singletons.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/PlayerName.h"
#include "media/SoundSystem.h"
#include "platform/os/File.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <bit>
#include <cstdarg>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* optionsFileName = "Bexal.cfg";
constexpr const char* keysFileName = "keys.cfg";

// Copies at most N - 1 characters and always ends the field; a null text gives an empty field. For
// example, with N = 8 and "abcdefghij" the field becomes "abcdefg". memmove lets the text overlap
// the field.
template <std::size_t N>
void CopyName(char (&field)[N], const char* text)
{
    std::size_t length = text ? strnlen(text, N - 1) : 0;
    std::memmove(field, text ? text : "", length);
    field[length] = '\0';
}

} // namespace

Options* Options::Instance()
{
    return SingletonInstance<Options>();
}

Options::~Options() = default;

Options::Options()
{
    // The compiled defaults come first, so every option has a value before any file is read.
    std::memcpy(options, DefaultOptions, sizeof options);
    InitKeyNames();
    ResetKeys();
    // Without a sound system, or without the named provider, the compiled default stays.
    options[SoundProvider] = SoundProviderDefault(options[SoundProvider]);
}

std::int32_t Options::SoundProviderDefault(std::int32_t otherwise) const
{
    // The plain stereo provider, when the sound system lists it.
    if (SoundSystem* sound = Application::Instance()->GetSoundSystem())
        for (int i = 0; i < sound->GetProviderCount(); ++i) {
            const char* name = nullptr;
            // A provider whose name lookup fails or gives null is passed over, and the name
            // comparison ignores case.
            if (sound->Get3DProviderAttribute(i, "Name", &name) == 0 && name &&
                strcasecmp(name, "Fast 2D Positional Audio") == 0)
                return i;
        }
    return otherwise;
}

void Options::InitKeyNames()
{
    FillKeyNames(keyNames);
}

void Options::Log(const char* format, ...)
{
    char text[2048];
    std::va_list args;
    va_start(args, format);
    vFormatText(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s", so a '%' that came in through an argument is not read
    // as a format a second time.
    LogToEngine("%s", text);
}

const std::int32_t* Options::MachineDefaults()
{
    // The result is kept until LoadConfig clears machineDefaultsMade. The machine is therefore
    // measured and logged at most once per load, even when several invalid options each ask for
    // their default.
    if (machineDefaultsMade)
        return machineDefaults;
    Device* device = Application::Instance()->GetDevice();
    const MachineInfo machine = MeasureMachine(device);
    Log("Bexal.cfg could not be loaded, using defaults");
    Log("        CPU:  %dMhz", machine.megahertz);
    // Megabytes are rounded up by adding one. For example, 536870912 bytes gives 512 + 1 = 513.
    Log("        RAM:  %dMB", int(machine.physicalMemory / 1048576 + 1));
    Log("        T&L:  %d", int(machine.hardwareVertexProcessing));
    Log("        VRAM: %uMB", unsigned(machine.videoMemory / 1048576));
    std::memcpy(machineDefaults, DefaultOptions, sizeof machineDefaults);
    // The options are made with the program's parts, before the sound system lists its
    // providers: the default is looked up again now that it does.
    machineDefaults[SoundProvider] = SoundProviderDefault(options[SoundProvider]);
    // The copy of the defaults is lowered to what the measured machine supports.
    ApplyMachineDefaults(machineDefaults, machine);
    machineDefaultsMade = true;
    return machineDefaults;
}

bool Options::ReadOptionsFile()
{
    OptionsRecord record;
    OptionsRecordRead read;
    bool opened = false;
    // The handle closes the file when the block ends, after the record has been read. When the
    // file is missing, read stays all unset.
    if (std::FILE* file = platform::os::OpenFile(optionsFileName, "rb")) {
        platform::os::FileHandle closer(file);
        opened = true;
        read = ReadOptionsRecord(file, record);
    }

    // A wrong version throws away everything that was read, including the trailing-bytes flag.
    // With optionsRead at 0 and no names, every option then takes the machine default and the
    // result is false.
    if (read.versionRead && record.versionBits != OptionsRecord::VersionBits) {
        Log("Bexal.cfg is incorrect version, using defaults.");
        read = OptionsRecordRead();
    } else if (opened && !read.Complete()) {
        Log("Bexal.cfg is cut short (%d of 33 options, name %s, model %s), using defaults for the rest.",
            read.optionsRead, read.playerNameRead ? "read" : "missing", read.modelNameRead ? "read" : "missing");
    }
    if (read.trailingBytes)
        Log("Bexal.cfg is longer than %d bytes, the rest is ignored.", int(OptionsRecord::FileSize));

    bool complete = read.Complete();
    // A short record first fills the whole array with the machine defaults, and the loop then
    // overwrites the options that were read. For example, with 20 options read, options 20..32
    // keep the machine defaults.
    if (read.optionsRead < OptionCount)
        std::memcpy(options, MachineDefaults(), sizeof options);
    for (int i = 0; i < read.optionsRead; ++i) {
        const std::int32_t value = record.options[i];
        bool valid = IsValidOptionValue(i, value);
        // The provider index must also be below the sound system's provider count when it lists
        // any. With no sound system, or no providers, a value that passes IsValidOptionValue is
        // kept.
        if (valid && i == SoundProvider) {
            SoundSystem* sound = Application::Instance()->GetSoundSystem();
            valid = !sound || sound->GetProviderCount() == 0 || value < sound->GetProviderCount();
        }
        if (valid) {
            options[i] = value;
        } else {
            // An invalid value takes the machine default for its index and makes the whole load
            // count as incomplete.
            options[i] = MachineDefaults()[i];
            Log("Bexal.cfg gives option %d the value %d, out of range; using %d.", i, int(value), int(options[i]));
            complete = false;
        }
    }
    if (read.playerNameRead) {
        if (!memchr(record.playerName, '\0', sizeof record.playerName))
            Log("Bexal.cfg holds a player name without its end, cut to %d characters.", PlayerNameSize - 1);
        char name[PlayerNameSize];
        // strnlen stops at the field size, so a name without an end is still read from at most the
        // field's bytes before it is cleaned.
        CleanPlayerNameInto(name, std::string_view(record.playerName, strnlen(record.playerName, sizeof record.playerName)));
        // A '%' would turn the name into a format in the messages that show it.
        for (char& c : name)
            if (c == '%')
                c = ' ';
        // The cleaned buffer has the same size as playerName, so the whole array is copied.
        std::memcpy(playerName, name, sizeof name);
    }
    if (read.modelNameRead) {
        // The model name is taken only when its field holds an end. Otherwise the model name
        // already held, "us01" from the constructor or one set earlier, stays.
        if (memchr(record.modelName, '\0', sizeof record.modelName)) {
            std::memcpy(modelName, record.modelName, sizeof modelName);
        } else {
            Log("Bexal.cfg holds a model name without its end, using \"%s\".", modelName);
            complete = false;
        }
    }
    return complete;
}

void Options::ReadKeysFile()
{
    std::FILE* file = platform::os::OpenFile(keysFileName, "rt");
    // Without a key file, the present bindings stay as they are.
    if (!file)
        return;
    platform::os::FileHandle closer(file);
    // The leading "::" calls the free function that parses the file, not this member.
    const KeysFileRead read = ::ReadKeysFile(file);
    for (const std::string& problem : read.problems)
        Log("%s", problem.c_str());
    // A line that gives -1 binds nothing, so that action keeps the key it already had.
    for (const KeyBindingLine& line : read.bindings)
        if (line.key != -1)
            BindKey(line.key, line.action);
}

int Options::LoadConfig()
{
    // Clearing the flag makes this load measure the machine afresh if any default is needed.
    machineDefaultsMade = false;
    const bool fromFile = ReadOptionsFile();
    // The name is sent before Apply runs, and the keys are read only after the options have been
    // applied.
    if (nameSender)
        nameSender(playerName);

    Apply();
    ReadKeysFile();
    return fromFile ? 1 : 0;
}

OptionsRecord Options::MakeRecord() const
{
    OptionsRecord record;
    // The record's arrays have the same sizes as the member arrays, so each copy moves whole
    // fields.
    std::memcpy(record.options, options, sizeof record.options);
    std::memcpy(record.playerName, playerName, sizeof record.playerName);
    std::memcpy(record.modelName, modelName, sizeof record.modelName);
    return record;
}

int Options::SaveConfig()
{
    if (std::FILE* file = platform::os::OpenFile(optionsFileName, "wb")) {
        bool written = WriteOptionsRecord(file, MakeRecord());
        // The close result counts too, since buffered data can still fail to reach the file when
        // it is closed.
        written = std::fclose(file) == 0 && written;
        if (!written)
            Log("Bexal.cfg could not be written completely.");
    } else {
        // A failure on the options file is only logged. The return value depends on the key file
        // alone.
        Log("Bexal.cfg could not be created.");
    }

    std::FILE* file = platform::os::OpenFile(keysFileName, "wt");
    if (!file) {
        Log("keys.cfg could not be created.");
        return 0;
    }
    bool written = WriteKeysFile(file, actionToKey);
    written = std::fclose(file) == 0 && written;
    if (!written)
        Log("keys.cfg could not be written completely.");
    // An incomplete key file write is logged but still returns 1.
    return 1;
}

void Options::Apply()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();

    // Without a device the check is skipped, because IsDisplayModeAvailable would refuse every
    // mode and force resolution index 0.
    if (device)
        CheckDisplayMode(options, [this](int width, int height, int bits) {
            return IsDisplayModeAvailable(width, height, bits);
        });

    std::uint16_t ramp[256];
    // Each gamma channel gets the same ramp, built from the brightness option.
    BuildGammaRamp(options[Brightness], ramp);
    if (device)
        device->SetGammaRamp(ramp, ramp, ramp);

    if (SoundSystem* sound = application->GetSoundSystem()) {
        // Volumes are stored as percentages, so 80 becomes 0.8.
        sound->SetMasterVolume(options[MasterVolume] * 0.01f);
        // The speaker type is set only while a provider is open.
        if (sound->HasOpenProvider())
            sound->SetSpeakerType(options[SpeakerConfiguration]);
    }
    application->SetMusicVolume(options[MusicVolume] * 0.01f);

    // The listener runs last, so it sees the resolution and bit depth after CheckDisplayMode has
    // corrected them.
    if (applyListener)
        applyListener(*this);
}

int Options::BindKey(int key, int action)
{
    // The range checks keep both tables' indexes valid before anything is changed.
    if (key < 0 || key >= KeyCount || action < 0 || action >= ActionCount)
        return -1;
    // For example, key 32 bound to action 3 and action 5 bound to key 40: BindKey(32, 5) clears
    // actionToKey[3] and keyToAction[40], then binds 32 to 5, so the tables stay mirror images.
    const int previousAction = keyToAction[key];
    if (previousAction >= 0)
        actionToKey[previousAction] = -1;
    const int previousKey = actionToKey[action];
    if (previousKey >= 0)
        keyToAction[previousKey] = -1;
    keyToAction[key] = action;
    actionToKey[action] = key;
    return action;
}

int Options::GetActionForKey(int key) const
{
    return key >= 0 && key < KeyCount ? keyToAction[key] : -1;
}

int Options::GetKeyForAction(int action) const
{
    return action >= 0 && action < ActionCount ? actionToKey[action] : -1;
}

const char* Options::GetKeyName(int key) const
{
    if (key < 0 || key >= KeyCount || !keyNames[key][0])
        return "None";
    return keyNames[key];
}

void Options::ResetKeys()
{
    // Both tables are cleared first, so no binding from an earlier load survives a reset.
    for (std::int32_t& action : keyToAction)
        action = -1;
    for (std::int32_t& key : actionToKey)
        key = -1;
    for (int action = 0; action < ActionCount; ++action) {
        const int key = GetDefaultKey(action);
        // Two actions sharing a default key get logged here. BindKey then gives the key to the
        // later action and leaves the earlier one unbound.
        if (keyToAction[key] >= 0)
            Log("Two default keys are the same action");
        BindKey(key, action);
    }
}

bool Options::IsDisplayModeAvailable(int width, int height, int bits)
{
    Device* device = Application::Instance()->GetDevice();
    if (!device)
        return false;
    // Only the current adapter's mode list is searched, for an exact match of width, height and
    // bits.
    const int entry = device->GetCurrentDevice();
    const int count = device->GetModeCount(entry);
    for (int mode = 0; mode < count; ++mode) {
        ModeInfo info{};
        device->GetModeInfo(entry, mode, &info);
        if (info.width == width && info.height == height && info.bitsPerPixel == bits)
            return true;
    }
    return false;
}

void Options::SetPlayerName(const char* name, bool send)
{
    if (!name)
        return;
    // Typed characters are stored with send false. The server hears the name only when send is
    // true and a sender is installed.
    CleanPlayerNameInto(playerName, name);
    if (send && nameSender)
        nameSender(playerName);
}

void Options::SetModelName(const char* name)
{
    // A null name leaves the model name unchanged, and a long one is cut to ModelNameSize - 1
    // characters.
    if (name)
        CopyName(modelName, name);
}

std::int32_t Options::GetOption(int index) const
{
    // An index out of range reads as 0, which cannot be told apart from a stored 0.
    return index >= 0 && index < OptionCount ? options[index] : 0;
}

void Options::SetOption(int index, std::int32_t value)
{
    // Writes to an index out of range are dropped.
    if (index >= 0 && index < OptionCount)
        options[index] = value;
}

