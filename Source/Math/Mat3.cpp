/*
 * Defines the out-of-line Mat3 members: conversion from a Mat4, inversion through the shared
 * nine-value Invert, text output and the component-wise comparison operators.
 */
#include "Math/Mat3.h"

#include "Math/Mat4.h"
#include "Math/TextForms.h"

namespace Veltrane
{
    // Keeps the x, y and z of Mat4's first three rows; the w components and the t row are dropped.
    Mat3::Mat3(const Mat4& m) : i(m.i.x, m.i.y, m.i.z), j(m.j.x, m.j.y, m.j.z), k(m.k.x, m.k.y, m.k.z) {}

    Mat3 Mat3::Inverse() const
    {
        // Flattened row by row, the order Invert expects.
        const float m[] = {i.x, i.y, i.z, j.x, j.y, j.z, k.x, k.y, k.z};
        float r[9];
        Invert(m, Determinant(), r);
        return Mat3(Vec3(r[0], r[1], r[2]), Vec3(r[3], r[4], r[5]), Vec3(r[6], r[7], r[8]));
    }

    std::string Mat3::ToString() const
    {
        return TextForms::Format("%f, %f, %f; %f, %f, %f; %f, %f, %f;", i.x, i.y, i.z, j.x, j.y, j.z, k.x, k.y, k.z);
    }

    std::string Mat3::GetClassName() { return "Mat3"; }

    bool operator<(const Mat3 a, const Mat3 b)
    {
        const float left[] = {a.i.x, a.i.y, a.i.z, a.j.x, a.j.y, a.j.z, a.k.x, a.k.y, a.k.z};
        const float right[] = {b.i.x, b.i.y, b.i.z, b.j.x, b.j.y, b.j.z, b.k.x, b.k.y, b.k.z};
        for (int n = 0; n < 9; ++n)
        {
            if (left[n] < right[n]) return true;
        }
        return false;
    }

    bool operator>(const Mat3 a, const Mat3 b) { return b < a; }
}
