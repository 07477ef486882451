#include "Sound/OpenAL/OpenALListener.h"

#include "Sound/SoundDriver.h"

namespace Veltrane
{
    void OpenALListener::UpdateMatrix()
    {
        Entity::UpdateMatrix();
        SendMatrix();
    }

    // A matrix set at once moves the listener as much as any other move.
    void OpenALListener::SetMatrix(const Mat4& m, const bool global)
    {
        Entity::SetMatrix(m, global);
        SendMatrix();
    }

    void OpenALListener::SendMatrix() { SoundDriver::GetCurrent()->SetListenerMatrix(mat); }
}
