#pragma once

#include "Sound/Channel.h"

namespace Veltrane
{
    class OpenALSoundDriver;

    // A channel on one OpenAL source, made once and reused.
    class OpenALChannel : public Channel
    {
    public:
        // The OpenAL source name; 0 when none.
        unsigned int source = 0;
        // Given a source of range 0, it plays at the listener until it is next given one.
        bool atlistener = false;

        explicit OpenALChannel(OpenALSoundDriver* driver);
        ~OpenALChannel() override;

        void PutBack() override;
        void Update(Source* source) override;
        void Play() override;
        void Stop() override;
        bool IsPlaying() override;
        float GetOffset() override;
        void SetOffset(const float seconds) override;
        void SetGain(const float gain) override;
        void SetPitch(const float pitch) override;
        float GetPitch() override;
        void SetMaxDistance(const float distance) override;
        void SetLooping(const bool loop) override;
        void SetPosition(const Vec3& position) override;

    private:
        // The source name, with the driver's context made current for it.
        unsigned int Name();
        void SetFloat(const int parameter, const float value);
    };
}
