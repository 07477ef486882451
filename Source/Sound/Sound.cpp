/*
 * Loads a sound's samples from a WAV file into a sound object made by the current sound driver,
 * and plays one on a source of that driver. Load hands the driver's own sound factory to the asset
 * loader, and Reload fills the samples and format fields through a WaveFile. Play, Copy and Reload
 * all depend on the driver that made the sound.
 */
#include "Sound/Sound.h"

#include "Foundation/Bank.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Sound/SoundDriver.h"
#include "Sound/Source.h"
#include "Sound/WaveFile.h"

namespace Veltrane
{
    Sound::~Sound()
    {
        delete data;
        data = nullptr;
        // Printed for every sound, so a failed load ends with an empty pair of quotes.
        Print("Deleting sound \"" + path + "\"");
    }

    Sound* Sound::Load(const std::string& path, const int flags)
    {
        SoundDriver* const driver = SoundDriver::GetCurrent();
        Loader loader;
        loader.driver = driver;
        loader.create = [driver]() -> Asset* { return driver ? driver->CreateSound() : nullptr; };
        loader.loadingline = "Loading sound ";
        loader.failureline = "Error: Failed to load sound ";
        return Asset::Load<Sound>(path, flags, loader);
    }

    SoundDriver* Sound::GetDriver() { return static_cast<SoundDriver*>(driver); }

    float Sound::GetLength() { return length; }

    void Sound::Play()
    {
        SoundDriver* const owner = GetDriver();
        if (!owner) return;
        Source* const source = owner->CreateSource();
        if (!source) return;
        // Nobody else holds this source, so it must not outlive its sound.
        source->ownedbydriver = true;
        source->SetSound(this);
        source->Play();
    }

    std::string Sound::GetClassName() { return "Sound"; }

    bool Sound::Reload(const int)
    {
        // Old samples go first, so a failed read leaves the sound with none. The format fields
        // keep their old values until a read succeeds.
        Reset();
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream) return false;
        WaveFile file;
        const bool read = file.Read(*stream);
        // The stream is freed before the result is checked, so it is freed on both paths.
        delete stream;
        if (!read) return false;
        // TakeData hands over the bank and clears the WaveFile's pointer, so the WaveFile's
        // destructor leaves it alone.
        data = file.TakeData();
        length = file.length;
        channels = file.channels;
        format = file.format;
        frequency = file.frequency;
        bits = file.bits;
        return true;
    }

    void Sound::Reset()
    {
        delete data;
        data = nullptr;
    }

    Sound* Sound::Copy()
    {
        SoundDriver* const owner = GetDriver();
        Sound* const copy = owner ? owner->CreateSound() : nullptr;
        if (!copy) return nullptr;
        if (data) copy->data = data->Copy();
        return copy;
    }
}
