#pragma once

#include "Entities/Listener.h"

namespace Veltrane
{
    // A listener whose every move becomes the pose the current driver hears from: with
    // several listeners, the last one to move.
    class OpenALListener : public Listener
    {
    public:
        void UpdateMatrix() override;
        void SetMatrix(const Mat4& m, const bool global = true) override;

    private:
        void SendMatrix();
    };
}
