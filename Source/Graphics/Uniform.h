#pragma once

#include <string>

#include "Foundation/Object.h"
#include "Math/Mat3.h"
#include "Math/Mat4.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    // One active variable of a linked shader program. The back end checks each value
    // against the variable's type and array size before it sends it; every setter
    // returns whether the value was taken.
    class Uniform : public Object
    {
    public:
        int location = -1;
        int type = 0;
        int size = 0;
        std::string name;
        // Whether the program holds cachedfloat; any upload to the variable clears it.
        bool cached = false;
        float cachedfloat = 0;
        Vec2 cachedvec2;
        Vec3 cachedvec3;
        Vec4 cachedvec4;
        Mat3 cachedmat3;
        Mat4 cachedmat4;

        virtual bool SetInt(const int value) = 0;
        virtual bool SetFloat(const float value) = 0;
        virtual bool SetFloat(const float* values, const int count) = 0;
        virtual bool SetVec2(const Vec2& value) = 0;
        virtual bool SetVec2(const float* values, const int count) = 0;
        virtual bool SetVec3(const Vec3& value) = 0;
        virtual bool SetVec3(const float* values, const int count) = 0;
        virtual bool SetVec4(const Vec4& value) = 0;
        virtual bool SetVec4(const float* values, const int count) = 0;
        virtual bool SetMat3(const Mat3& value) = 0;
        virtual bool SetMat4(const Mat4& value) = 0;
        std::string GetClassName() override;
    };
}
