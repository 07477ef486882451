#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Math/Mat4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace VeltraneTest
{
    // A memory stream over a bank it owns, deleted by the caller as file streams are.
    inline std::unique_ptr<Veltrane::BankStream> MemoryStream()
    {
        return std::unique_ptr<Veltrane::BankStream>(Veltrane::BankStream::Create(Veltrane::Bank::Create(0), true));
    }

    // A translation, a rotation by angles in degrees and a scale, as one matrix.
    inline Veltrane::Mat4 Affine(const Veltrane::Vec3& position, const Veltrane::Vec3& angles, const Veltrane::Vec3& scale)
    {
        Veltrane::Mat4 m;
        m.MakeTransRotScale(position, Veltrane::Quat(angles), scale);
        return m;
    }

    inline bool SameBits(const float a, const float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

    // Exact comparison (0 equals -0, as the math types compare).
    inline void ExpectVec3(const Veltrane::Vec3& v, const float x, const float y, const float z)
    {
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.z, z);
    }

    inline void ExpectVec4(const Veltrane::Vec4& v, const float x, const float y, const float z, const float w)
    {
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.z, z);
        EXPECT_EQ(v.w, w);
    }

    inline void ExpectNear(const Veltrane::Vec3& v, const float x, const float y, const float z, const float tolerance)
    {
        EXPECT_NEAR(v.x, x, tolerance);
        EXPECT_NEAR(v.y, y, tolerance);
        EXPECT_NEAR(v.z, z, tolerance);
    }

    inline void ExpectNear(const Veltrane::Quat& q, const float x, const float y, const float z, const float w,
                           const float tolerance)
    {
        EXPECT_NEAR(q.x, x, tolerance);
        EXPECT_NEAR(q.y, y, tolerance);
        EXPECT_NEAR(q.z, z, tolerance);
        EXPECT_NEAR(q.w, w, tolerance);
    }
}
