#include "Sound/SoundDriver.h"

#include "Entities/Listener.h"
#include "Foundation/Debug.h"
#include "Math/Mat4.h"
#include "Sound/Channel.h"
#include "Sound/Sound.h"
#include "Sound/Source.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        SoundDriver* current = nullptr;
    }

    SoundDriver* (*SoundDriver::Backend)() = nullptr;

    namespace
    {
        // Each world update runs the voice management of the current driver, made on
        // the first update when a back end is installed; without one there is none.
        void UpdateCurrent()
        {
            if (current || SoundDriver::Backend) SoundDriver::GetCurrent()->Update();
        }

        [[maybe_unused]] const bool worldseam = (World::UpdateSound = UpdateCurrent, true);

        // Listeners are the current driver's, made on first use as in a world update;
        // without a back end a plain listener hears nothing.
        Listener* MakeListener()
        {
            return current || SoundDriver::Backend ? SoundDriver::GetCurrent()->CreateListener() : nullptr;
        }

        [[maybe_unused]] const bool listenerseam = (Listener::Maker = MakeListener, true);
    }

    SoundDriver::~SoundDriver()
    {
        DeleteAll();
        if (current == this) current = nullptr;
    }

    void SoundDriver::DeleteAll()
    {
        // Each source forgets the driver first, so that it leaves the list alone while
        // the list is walked; deleting it gives its channel back.
        const std::list<Source*> listed = sources;
        sources.clear();
        for (Source* const source : listed)
        {
            source->driver = nullptr;
            delete source;
        }
        for (Channel* const channel : channels) delete channel;
        channels.clear();
        channelsinuse = 0;
        DeleteAssets();
    }

    SoundDriver* SoundDriver::GetCurrent()
    {
        if (current) return current;
        if (!Backend) Debug::Error("No sound back end is installed.");
        // The engine's for the rest of the run.
        current = Adopted(Backend());
        return current;
    }

    void SoundDriver::SetCurrent(SoundDriver* const driver)
    {
        if (driver == current) return;
        if (current) current->Suspend();
        current = driver;
        if (driver) driver->Resume();
    }

    Channel* SoundDriver::RequestChannel()
    {
        if (channels.empty())
        {
            for (int i = 0; i < GetMaxChannels(); ++i) channels.push_back(CreateChannel());
        }
        for (Channel* const channel : channels)
        {
            if (!channel->free) continue;
            channel->free = false;
            ++channelsinuse;
            return channel;
        }
        return nullptr;
    }

    int SoundDriver::CountChannels() { return channelsinuse; }

    void SoundDriver::Update()
    {
        // The next source is noted first: a source may be deleted during its turn.
        for (auto next = sources.begin(); next != sources.end();)
        {
            Source* const source = *next;
            ++next;
            UpdateSource(source);
        }
    }

    void SoundDriver::UpdateSource(Source* const source)
    {
        if (source->channel && !source->channel->IsPlaying())
        {
            source->GiveBackChannel();
            source->state = Source::Stopped;
        }
        // Unheard or waiting for a channel, a sound that does not loop ends all the same
        // once its length has passed.
        if (!source->channel && source->state == Source::Playing && source->PlayedOut())
            source->state = Source::Stopped;
        if (source->state == Source::Stopped)
        {
            // Nothing can play a stopped source the driver owns again.
            if (!source->ownedbydriver) return;
            source->LeaveEntity();
            source->Release();
            return;
        }
        if (source->OutOfRange())
        {
            // The state stays, so a source that comes back in range goes on where its
            // sound has got to.
            source->GiveBackChannel();
            return;
        }
        if (source->channel || source->state != Source::Playing) return;
        source->channel = RequestChannel();
        if (source->channel) source->StartChannel(source->Reached());
    }

    void SoundDriver::Suspend()
    {
        for (Source* const source : sources) source->GiveBackChannel();
    }

    void SoundDriver::Resume() { Update(); }

    void SoundDriver::SetListenerMatrix(const Mat4& matrix) { referencepoint = matrix.GetTranslation(); }

    void SoundDriver::LetGoOf(SoundDriver* const owner)
    {
        for (Source* const source : sources)
        {
            if (!source->sound || source->sound->driver != owner) continue;
            source->Stop();
            source->SetSound(nullptr);
        }
    }

    void SoundDriver::Interrupt(Sound* const sound)
    {
        for (Source* const source : sources)
        {
            if (!source->channel || source->channel->sound != sound) continue;
            source->GiveBackChannel();
            // One that has already played out stays ended.
            if (!source->PlayedOut()) source->PlayFrom(0.0f);
        }
    }
}
