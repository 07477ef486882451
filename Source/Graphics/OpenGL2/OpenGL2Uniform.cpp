/*
 * Checks each value sent to a uniform against the variable's declared GL type and array size, then
 * uploads it with the matching glUniform call to the program in use. Every setter first passes one
 * of the three Accepts checks, which print a message naming the uniform and return false on a
 * mismatch. Only then does it call Send, which brackets the upload with error checks and clears
 * the single-float cache. SetFloat alone keeps that cache, and it skips the upload when the same
 * float is sent twice in a row.
 */
#include "Graphics/OpenGL2/OpenGL2Uniform.h"

#include <GL/glew.h>

#include "Foundation/System.h"
#include "Graphics/OpenGL2/OpenGL.h"

namespace Veltrane
{
    namespace
    {
        // Builds the prefix of the refusal messages printed by Accepts and AcceptsArray, with the
        // name placed between the two marker sequences exactly as written.
        std::string Named(const std::string& name) { return "Error: Uniform /q" + name + "/q "; }

        // Every setter checks for a pending error before and after its upload. After any
        // upload the program no longer holds the single float the cache remembers: the
        // array form writes the same variable.
        template <typename Upload> bool Send(Uniform& uniform, Upload upload)
        {
            glCheckError();
            // Cleared before the upload; SetFloat sets it again after its own Send, and every
            // other setter leaves it false.
            uniform.cached = false;
            upload();
            glCheckError();
            // Always true, so a setter can chain it after a check with && and the result is
            // decided by the check alone.
            return true;
        }
    }

    // The type test runs before the size test, so a wrongly typed array reports its type rather
    // than its size.
    bool OpenGL2Uniform::Accepts(const unsigned int wanted, const char* kind)
    {
        if (static_cast<unsigned int>(type) != wanted)
        {
            System::Print(Named(name) + "is not a " + kind + " value.");
            return false;
        }
        // A uniform declared as an array of more than one element is refused here and must be set
        // through the array overloads.
        if (size != 1)
        {
            System::Print(Named(name) + "does not have a size of 1.");
            return false;
        }
        return true;
    }

    bool OpenGL2Uniform::AcceptsArray(const unsigned int wanted, const char* kind, const int count)
    {
        // A zero or negative count is refused without printing anything.
        if (count <= 0) return false;
        if (static_cast<unsigned int>(type) != wanted)
        {
            System::Print(Named(name) + "is not a " + kind + " value.");
            return false;
        }
        // The count must match the declared length exactly: three vec2 values sent to a vec2[4]
        // are refused, not partly written.
        if (size != count)
        {
            System::Print(Named(name) + "does not have a size of " + String(count) + ".");
            return false;
        }
        return true;
    }

    bool OpenGL2Uniform::AcceptsInt()
    {
        const std::string quoted = "Error: Uniform \"" + name + "\" ";
        // Samplers are set as integers, so 2D and cube samplers pass this check along with plain
        // int.
        if (type != GL_INT && type != GL_SAMPLER_2D && type != GL_SAMPLER_CUBE)
        {
            System::Print(quoted + "is not an integer value.");
            return false;
        }
        if (size != 1)
        {
            System::Print(quoted + "does not have a size of 1.");
            return false;
        }
        return true;
    }

    bool OpenGL2Uniform::SetInt(const int value)
    {
        if (!AcceptsInt()) return false;
        // A sampler's value is a texture unit, and one the GPU lacks would be a fatal
        // OpenGL error: a script's number must not end the game.
        if (type != GL_INT && (value < 0 || value >= glTextureUnits())) return false;
        return Send(*this, [&] { glUniform1i(location, value); });
    }

    bool OpenGL2Uniform::SetFloat(const float value)
    {
        if (!Accepts(GL_FLOAT, "float")) return false;
        glCheckError();
        // An ordered comparison: a NaN is never taken for the value held.
        if (cached && cachedfloat == value) return true;
        Send(*this, [&] { glUniform1f(location, value); });
        // Remembered only after the upload. For example, SetFloat(0.5) twice uploads once, but
        // SetFloat(0.5), then the array setter, then SetFloat(0.5) uploads again because Send
        // cleared the cache in between.
        cachedfloat = value;
        cached = true;
        return true;
    }

    bool OpenGL2Uniform::SetFloat(const float* values, const int count)
    {
        // The && makes the upload happen only when the count, type and size all pass.
        return AcceptsArray(GL_FLOAT, "float", count) && Send(*this, [&] { glUniform1fv(location, count, values); });
    }

    bool OpenGL2Uniform::SetVec2(const Vec2& value)
    {
        return Accepts(GL_FLOAT_VEC2, "vec2") && Send(*this, [&] { glUniform2f(location, value.x, value.y); });
    }

    bool OpenGL2Uniform::SetVec2(const float* values, const int count)
    {
        return AcceptsArray(GL_FLOAT_VEC2, "vec2", count) &&
            Send(*this, [&] { glUniform2fv(location, count, values); });
    }

    bool OpenGL2Uniform::SetVec3(const Vec3& value)
    {
        return Accepts(GL_FLOAT_VEC3, "vec3") && Send(*this, [&] { glUniform3f(location, value.x, value.y, value.z); });
    }

    bool OpenGL2Uniform::SetVec3(const float* values, const int count)
    {
        return AcceptsArray(GL_FLOAT_VEC3, "vec3", count) &&
            Send(*this, [&] { glUniform3fv(location, count, values); });
    }

    bool OpenGL2Uniform::SetVec4(const Vec4& value)
    {
        return Accepts(GL_FLOAT_VEC4, "vec4") &&
            Send(*this, [&] { glUniform4f(location, value.x, value.y, value.z, value.w); });
    }

    bool OpenGL2Uniform::SetVec4(const float* values, const int count)
    {
        return AcceptsArray(GL_FLOAT_VEC4, "vec4", count) &&
            Send(*this, [&] { glUniform4fv(location, count, values); });
    }

    bool OpenGL2Uniform::SetMat3(const Mat3& value)
    {
        if (!Accepts(GL_FLOAT_MAT3, "mat3")) return false;
        // With transpose off, OpenGL reads the nine floats column by column, so i, j and k each
        // become one column of the GLSL mat3.
        const float m[9] = {value.i.x, value.i.y, value.i.z, value.j.x, value.j.y, value.j.z, value.k.x, value.k.y,
            value.k.z};
        return Send(*this, [&] { glUniformMatrix3fv(location, 1, GL_FALSE, m); });
    }

    bool OpenGL2Uniform::SetMat4(const Mat4& value)
    {
        if (!Accepts(GL_FLOAT_MAT4, "mat4")) return false;
        // The four vectors go into m in the order i, j, k, t; t fills m[12] to m[15], which OpenGL
        // reads as the fourth column.
        const Vec4* const rows[] = {&value.i, &value.j, &value.k, &value.t};
        float m[16];
        for (int row = 0; row < 4; ++row)
        {
            // For row 2 (k), the writes go to m[8] through m[11].
            m[4 * row] = rows[row]->x;
            m[4 * row + 1] = rows[row]->y;
            m[4 * row + 2] = rows[row]->z;
            m[4 * row + 3] = rows[row]->w;
        }
        return Send(*this, [&] { glUniformMatrix4fv(location, 1, GL_FALSE, m); });
    }
}
