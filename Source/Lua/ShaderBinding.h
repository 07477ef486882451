#pragma once

#include <string>

#include "Graphics/Shader.h"

// The array forms of the Shader table's setters hold the one number a script gives, but
// the engine reads as many elements as the count asks, each of one to four floats. Only
// a float array of one element stays within that number: every other count, and every
// vector array, is refused with false before the engine is called.
namespace VeltraneLua
{
    bool SetFloat(Veltrane::Shader* shader, std::string& name, float& value, int count);
    bool SetVec2(Veltrane::Shader* shader, std::string& name, float& value, int count);
    bool SetVec3(Veltrane::Shader* shader, std::string& name, float& value, int count);
    bool SetVec4(Veltrane::Shader* shader, std::string& name, float& value, int count);
}
