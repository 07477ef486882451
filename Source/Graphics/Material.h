#pragma once

#include <string>

#include "Assets/Asset.h"

namespace Veltrane
{
    // The render state a surface is drawn with. The driver's subclass sets up its state
    // and shader when a surface enables it.
    class Material : public Asset
    {
    public:
        static constexpr int SHADER_DEFAULT = 0;
        static constexpr int SHADER_SHADOW = 1;
        static constexpr int SHADER_EDIT = 2;

        bool castshadows = true;

        virtual void Enable(const int mode, const int shaderslot);
        virtual void Disable() = 0;
        virtual bool GetShadowMode();

        bool Reload(const int flags) override;
        void Reset() override;
        std::string GetClassName() override;
    };
}
