/*
 * Checks Vertex defaults and the strict ordering that lets std::map weld equal vertices, comparing
 * position, normal, texture coordinates, color and bones but not tangent, binormal or newindex.
 */
#include <gtest/gtest.h>

#include <map>

#include "Geometry/Vertex.h"

using namespace Veltrane;

namespace
{
    // Builds a white vertex that differs from others only in x.
    Vertex At(const float x) { return Vertex(Vec3(x, 0, 0), Vec3(0, 0, 0), Vec2(0, 0), Vec2(0, 0), Vec4(1, 1, 1, 1)); }
}

TEST(Vertex, DefaultsAreZeroButWhite)
{
    const Vertex vertex;
    EXPECT_EQ(vertex.color.x, 1);
    EXPECT_EQ(vertex.color.w, 1);
    EXPECT_EQ(vertex.boneindices.x, 0);
    EXPECT_EQ(vertex.boneweights.w, 0);
    EXPECT_EQ(vertex.newindex, 0);
}

// Bones order descending: index 3 sorts before 2, weight 0.5 before 0. As b equals a, the map
// keeps one entry and the later value 2 replaces it.
TEST(Vertex, OrdersByAttributesThenBonesDescending)
{
    Vertex a = At(1);
    Vertex b = At(1);
    // Tangent, binormal and the new number take no part.
    b.tangent = Vec3(1, 0, 0);
    b.binormal = Vec3(0, 1, 0);
    b.newindex = 7;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    EXPECT_TRUE(At(1) < At(2));
    Vertex blue = At(1);
    blue.color = Vec4(1, 1, 1, 0.5f);
    EXPECT_TRUE(blue < a);
    blue.normal = Vec3(0, 0, -1);
    EXPECT_TRUE(blue < a);

    Vertex three = At(1);
    three.boneindices = iVec4(3, 0, 0, 0);
    Vertex two = At(1);
    two.boneindices = iVec4(2, 0, 0, 0);
    EXPECT_TRUE(three < two);
    EXPECT_FALSE(two < three);
    Vertex heavy = two;
    heavy.boneweights = Vec4(0.5f, 0, 0, 0);
    EXPECT_TRUE(heavy < two);

    std::map<Vertex, int> welded;
    welded[a] = 1;
    welded[b] = 2;
    welded[three] = 3;
    EXPECT_EQ(welded.size(), 2u);
    EXPECT_EQ(welded[a], 2);
}
