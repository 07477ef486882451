#pragma once

#include "Graphics/Uniform.h"

namespace Veltrane
{
    // An active variable of an OpenGL 2 program. The setters send to the program in use:
    // the caller makes the uniform's program current first.
    class OpenGL2Uniform : public Uniform
    {
    public:
        bool SetInt(const int value) override;
        bool SetFloat(const float value) override;
        bool SetFloat(const float* values, const int count) override;
        bool SetVec2(const Vec2& value) override;
        bool SetVec2(const float* values, const int count) override;
        bool SetVec3(const Vec3& value) override;
        bool SetVec3(const float* values, const int count) override;
        bool SetVec4(const Vec4& value) override;
        bool SetVec4(const float* values, const int count) override;
        bool SetMat3(const Mat3& value) override;
        bool SetMat4(const Mat4& value) override;

    private:
        // Whether a single value of the kind fits; prints the refusal when not.
        bool Accepts(const unsigned int wanted, const char* kind);
        // Whether an array of count values of the kind fits; prints the refusal when not.
        bool AcceptsArray(const unsigned int wanted, const char* kind, const int count);
        // Integer uniforms name themselves in double quotes, the others between "/q".
        bool AcceptsInt();
    };
}
