/*
 * Backs the Shader table's array setters. Only a one-element float array reaches the engine; every
 * vector form returns false without calling it.
 */
#include "Lua/ShaderBinding.h"

namespace VeltraneLua
{
    bool SetFloat(Veltrane::Shader* shader, std::string& name, float& value, const int count)
    {
        // The && short-circuits, so a count other than 1 never reaches the engine.
        return count == 1 && shader->SetFloat(name, &value, count);
    }

    bool SetVec2(Veltrane::Shader*, std::string&, float&, int) { return false; }
    bool SetVec3(Veltrane::Shader*, std::string&, float&, int) { return false; }
    bool SetVec4(Veltrane::Shader*, std::string&, float&, int) { return false; }
}
