#pragma once

#include <map>
#include <string>

#include "Graphics/Shader.h"

namespace Veltrane
{
    class OpenGL2Uniform;
    class Stream;

    // The OpenGL 2 program of a shader file: a vertex and a fragment stage linked with
    // fixed attribute indices and fixed texture units, and the table of the program's
    // active uniforms, which exists only while the program does.
    class OpenGL2Shader : public Shader
    {
    public:
        // Arrays are listed under the name of their first element, "name[0]". The
        // shader holds one reference to each uniform.
        std::map<std::string, OpenGL2Uniform*> uniforms;
        unsigned int objects[Stages] = {};
        unsigned int program = 0;

        ~OpenGL2Shader() override;

        Uniform* GetUniform(const std::string& name) override;
        void Enable() override;
        void Disable() override;
        bool Compile(const int stage) override;
        bool Link() override;
        bool SetInt(const std::string& name, const int value) override;
        bool SetFloat(const std::string& name, const float value) override;
        bool SetFloat(const std::string& name, const float* values, const int count) override;
        bool SetVec2(const std::string& name, const Vec2& value) override;
        bool SetVec2(const std::string& name, const float* values, const int count) override;
        bool SetVec3(const std::string& name, const Vec3& value) override;
        bool SetVec3(const std::string& name, const float* values, const int count) override;
        bool SetVec4(const std::string& name, const Vec4& value) override;
        bool SetVec4(const std::string& name, const float* values, const int count) override;
        bool SetMat3(const std::string& name, const Mat3& value) override;
        bool SetMat4(const std::string& name, const Mat4& value) override;
        int GetInt(const std::string& name) override;
        float GetFloat(const std::string& name) override;
        Vec2 GetVec2(const std::string& name) override;
        Vec3 GetVec3(const std::string& name) override;
        Vec4 GetVec4(const std::string& name) override;
        Mat3 GetMat3(const std::string& name) override;
        Mat4 GetMat4(const std::string& name) override;
        bool Reload(const int flags) override;
        void Reset() override;
        Asset* Copy() override;

        // A stage's text with comments cut, statements numbered and "VertexPosition"
        // renamed; loading and compiling do not use it.
        virtual std::string ParseSource(const std::string& text, const int stage);

    private:
        OpenGL2Uniform* Exact(const std::string& name);
        OpenGL2Uniform* FirstElement(const std::string& name);
        // Releases every uniform and forgets the built-in ones, which point into the table.
        void ForgetUniforms();
        void DeleteProgram();
        void DeleteObject(const int stage);
        void ReadFile(Stream& stream);
        void BuildProgram();
        void ReadUniforms();
        void BindTextureUnits();
        // The floats of a uniform read back when it is a float uniform of that many
        // elements; false otherwise.
        bool ReadFloats(const std::string& name, const int count, float* values);
    };
}
