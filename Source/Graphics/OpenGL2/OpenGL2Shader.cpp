/*
 * Builds a GLSL program from a file in which "@OpenGL2.Vertex" and "@OpenGL2.Fragment" header
 * lines open the vertex and pixel sections. Reload resets everything and reads the file;
 * BuildProgram then compiles each non-empty stage and links only when both objects exist. Link
 * binds fixed attribute indices, then fills a map of active uniforms by name, points each
 * "textureN" sampler at unit N and runs InitializeUniforms. The setters and getters look names up
 * in that map and make the program current first. Any compile or link failure leaves program at 0,
 * and then every setter returns false.
 */
#include "Graphics/OpenGL2/OpenGL2Shader.h"

#include <GL/glew.h>

#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Uniform.h"

namespace Veltrane
{
    namespace
    {
        // Byte caps on the compile log, the link log and an active uniform's name; longer text is
        // cut at the cap.
        const int CompileLogLimit = 102400;
        const int LinkLogLimit = 10240;
        const int NameLimit = 1024;

        struct Attribute
        {
            const char* name;
            GLuint index;
        };

        // The indices the vertex arrays feed; bound after the generic "attribute" + N.
        const Attribute Attributes[] = {
            {"vertex_position", 0},
            {"vertex_normal", 1},
            {"vertex_texcoords0", 2},
            {"vertex_texcoords1", 3},
            {"vertex_color", 5},
            {"vertex_binormal", 6},
            {"vertex_tangent", 7},
        };

        // The GL object type of a stage; 0 for the stages OpenGL 2 cannot build.
        GLenum StageType(const int stage)
        {
            if (stage == Shader::Vertex) return GL_VERTEX_SHADER;
            if (stage == Shader::Pixel) return GL_FRAGMENT_SHADER;
            return 0;
        }

        // rfind from position 0 only matches at the very start, so text containing start elsewhere
        // does not count.
        bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

        void PrintTrimmed(std::string text)
        {
            if (!text.empty()) System::Print(String::Trim(text));
        }

        // Reads a compile or link log through the given GL query into a zero-filled buffer of
        // limit bytes; a reported length of zero or less yields an empty string.
        template <typename Query> std::string ReadLog(const GLuint name, const int limit, Query query)
        {
            std::vector<char> text(limit, '\0');
            GLsizei length = 0;
            query(name, limit, &length, text.data());
            return std::string(text.data(), length > 0 ? static_cast<size_t>(length) : 0);
        }
    }

    OpenGL2Shader::~OpenGL2Shader()
    {
        // When this shader is current, it is released from use before Reset deletes its program.
        if (Current == this) Disable();
        OpenGL2Shader::Reset();
    }

    OpenGL2Uniform* OpenGL2Shader::Exact(const std::string& name)
    {
        const auto found = uniforms.find(name);
        return found == uniforms.end() ? nullptr : found->second;
    }

    // An array uniform can be listed under its first element, so a plain name falls back to
    // "name[0]"; for example, "lights" finds "lights[0]".
    OpenGL2Uniform* OpenGL2Shader::FirstElement(const std::string& name)
    {
        OpenGL2Uniform* const uniform = Exact(name);
        return uniform ? uniform : Exact(name + "[0]");
    }

    Uniform* OpenGL2Shader::GetUniform(const std::string& name) { return FirstElement(name); }

    // Every held uniform is released before the map is cleared, and then the base reset runs.
    void OpenGL2Shader::ForgetUniforms()
    {
        for (auto& entry : uniforms) entry.second->Release();
        uniforms.clear();
        Shader::Reset();
    }

    void OpenGL2Shader::DeleteProgram()
    {
        if (program) glDeleteProgram(program);
        program = 0;
    }

    // Zeroing the slot stops a later delete, or the both-objects test in BuildProgram, from seeing
    // a freed name.
    void OpenGL2Shader::DeleteObject(const int stage)
    {
        if (objects[stage]) glDeleteShader(objects[stage]);
        objects[stage] = 0;
    }

    void OpenGL2Shader::Enable()
    {
        // Without a program, whatever program is already in use stays bound; the base Enable runs
        // either way.
        if (program) glUseProgram(program);
        glCheckError();
        Shader::Enable();
    }

    void OpenGL2Shader::Disable() { glUseProgram(0); }

    void OpenGL2Shader::Reset()
    {
        // Each stage below Stages loses its object and source, including stages OpenGL 2 cannot
        // build; the program and uniforms go afterwards.
        for (int stage = 0; stage < Stages; ++stage)
        {
            DeleteObject(stage);
            sources[stage].clear();
        }
        DeleteProgram();
        ForgetUniforms();
    }

    bool OpenGL2Shader::Reload(int)
    {
        // A shader without a path cannot reload. A missing file returns false after Reset, leaving
        // the shader empty.
        if (path.empty()) return false;
        Reset();
        glCheckError();
        System::Print("Loading shader \"" + path + "\"...");
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream) return false;
        ReadFile(*stream);
        delete stream;
        glCheckError();
        BuildProgram();
        return true;
    }

    // Lines under an "@" header other than the two recognised ones are skipped until the next
    // recognised header. A repeated header clears its section, so the last occurrence wins. Lines
    // keep their own spacing, because only the header test uses the trimmed text.
    void OpenGL2Shader::ReadFile(Stream& stream)
    {
        int section = -1;
        while (!stream.EOF())
        {
            std::string line = stream.ReadLine();
            const std::string header = String::Trim(line);
            if (StartsWith(header, "@"))
            {
                section = header == "@OpenGL2.Vertex" ? Vertex : header == "@OpenGL2.Fragment" ? Pixel : -1;
                if (section >= 0) sources[section].clear();
                continue;
            }
            if (section < 0) continue;
            // A newline goes only between lines, so a section never ends with one.
            if (!sources[section].empty()) sources[section] += "\n";
            sources[section] += line;
        }
    }

    void OpenGL2Shader::BuildProgram()
    {
        for (const int stage : {Vertex, Pixel})
        {
            // An empty source is passed over as though it had compiled. A failed compile stops the
            // loop, so a failing vertex stage keeps the pixel stage from compiling.
            if (sources[stage].empty() || Compile(stage)) continue;
            System::Print(std::string("Error: Failed to compile ") + (stage == Vertex ? "vertex" : "pixel") + " shader.");
            DeleteProgram();
            break;
        }
        glCheckError();
        // Linking needs both objects; with either stage empty or failed, no program is left.
        if (objects[Vertex] && objects[Pixel])
        {
            if (!Link()) DeleteProgram();
            glCheckError();
        }
        else
        {
            DeleteProgram();
        }
    }

    bool OpenGL2Shader::Compile(const int stage)
    {
        // Invalid stages, and non-empty sources for stages without a GL type, fail at once.
        // Otherwise the linked program and its uniforms are dropped, because they were built from
        // the old object.
        if (!ValidStage(stage)) return false;
        const GLenum type = StageType(stage);
        if (!sources[stage].empty() && type == 0) return false;
        log.clear();
        ForgetUniforms();
        DeleteProgram();
        DeleteObject(stage);
        // An empty source ends with the stage's object deleted and still counts as success.
        if (sources[stage].empty()) return true;
        glCheckError();
        objects[stage] = glCreateShader(type);
        glCheckError();
        const char* const text = sources[stage].c_str();
        glShaderSource(objects[stage], 1, &text, nullptr);
        glCompileShader(objects[stage]);
        GLint status = GL_FALSE;
        glGetShaderiv(objects[stage], GL_COMPILE_STATUS, &status);
        // The log is read and printed whatever the status, so warnings appear too.
        log = ReadLog(objects[stage], CompileLogLimit, glGetShaderInfoLog);
        PrintTrimmed(log);
        if (status != GL_TRUE)
        {
            System::Print(stage == Vertex ? "Failed to compile vertex shader." : "Failed to compile fragment shader.");
            glUseProgram(0);
            DeleteObject(stage);
            return false;
        }
        glCheckError();
        return true;
    }

    bool OpenGL2Shader::Link()
    {
        log.clear();
        // A link without a compile before it replaces the program and its uniforms.
        ForgetUniforms();
        DeleteProgram();
        program = glCreateProgram();
        if (!program)
        {
            System::Print("Failed to create program.");
            return false;
        }
        // Bindings apply only at the following link, so they precede glLinkProgram. "attribute0"
        // to "attribute7" take indices 0 to 7 first, and then the named attributes take their
        // listed ones, so "vertex_color" and "attribute5" share index 5.
        for (GLuint index = 0; index < 8; ++index)
            glBindAttribLocation(program, index, ("attribute" + String(static_cast<int>(index))).c_str());
        for (const Attribute& attribute : Attributes) glBindAttribLocation(program, attribute.index, attribute.name);
        for (const int stage : {Vertex, Pixel})
            if (objects[stage]) glAttachShader(program, objects[stage]);
        glLinkProgram(program);
        log = ReadLog(program, LinkLogLimit, glGetProgramInfoLog);
        PrintTrimmed(log);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE)
        {
            System::Print("Failed to link shader.");
            DeleteProgram();
            return false;
        }
        glCheckError();
        // The map must be filled before BindTextureUnits and InitializeUniforms look names up in
        // it.
        ReadUniforms();
        BindTextureUnits();
        glCheckError();
        InitializeUniforms();
        return true;
    }

    // Each active uniform becomes an OpenGL2Uniform keyed by its reported name, with its array
    // size, GL type and location; a name seen twice releases the earlier entry.
    void OpenGL2Shader::ReadUniforms()
    {
        glUseProgram(program);
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint index = 0; index < count; ++index)
        {
            // The zeroed buffer and the returned length bound the name, so a name cut at NameLimit
            // still yields a proper string.
            char name[NameLimit] = {};
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, static_cast<GLuint>(index), NameLimit, &length, &size, &type, name);
            OpenGL2Uniform* const uniform = new OpenGL2Uniform;
            uniform->name = std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
            uniform->size = size;
            uniform->type = static_cast<int>(type);
            uniform->location = glGetUniformLocation(program, uniform->name.c_str());
            // operator[] inserts a null slot for a new name, which the check below tells apart
            // from an existing entry.
            OpenGL2Uniform*& slot = uniforms[uniform->name];
            if (slot) slot->Release();
            slot = uniform;
        }
    }

    // The sampler "texture" + N reads unit N, where a material binds its texture slot N.
    void OpenGL2Shader::BindTextureUnits()
    {
        glCheckError();
        glUseProgram(program);
        // Units 0 to 31 are tried. A "texture5" or "texture5[0]" of int, 2D sampler or cube
        // sampler type is set to 5; uniforms of other types are left alone.
        for (int unit = 0; unit < 32; ++unit)
        {
            OpenGL2Uniform* const uniform = FirstElement("texture" + String(unit));
            if (uniform && (uniform->type == GL_INT || uniform->type == GL_SAMPLER_2D || uniform->type == GL_SAMPLER_CUBE))
                uniform->SetInt(unit);
            glCheckError();
        }
    }

    Asset* OpenGL2Shader::Copy()
    {
        OpenGL2Shader* const copy = new OpenGL2Shader;
        copy->driver = driver;
        copy->path = path;
        for (const int stage : {Vertex, Pixel, Geometry, Evaluation}) copy->sources[stage] = sources[stage];
        // Both stages compile before the test, so the pixel stage still compiles and logs when the
        // vertex stage fails; Link runs only when both succeed.
        const bool vertex = copy->Compile(Vertex);
        if (copy->Compile(Pixel) && vertex) copy->Link();
        return copy;
    }

    // Setters by name

    namespace
    {
        // Sends through the uniform with the shader's program in use; false without a
        // program or a uniform.
        template <typename Set> bool SetThrough(const GLuint program, OpenGL2Uniform* uniform, Set set)
        {
            if (!program || !uniform) return false;
            glUseProgram(program);
            return set(*uniform);
        }
    }

    // SetInt, the Vec4 setter and every array setter accept the "[0]" element; the other
    // single-value setters need the exact name.
    bool OpenGL2Shader::SetInt(const std::string& name, const int value)
    {
        return SetThrough(program, FirstElement(name), [&](OpenGL2Uniform& u) { return u.SetInt(value); });
    }

    bool OpenGL2Shader::SetFloat(const std::string& name, const float value)
    {
        return SetThrough(program, Exact(name), [&](OpenGL2Uniform& u) { return u.SetFloat(value); });
    }

    bool OpenGL2Shader::SetFloat(const std::string& name, const float* values, const int count)
    {
        return SetThrough(program, FirstElement(name), [&](OpenGL2Uniform& u) { return u.SetFloat(values, count); });
    }

    bool OpenGL2Shader::SetVec2(const std::string& name, const Vec2& value)
    {
        return SetThrough(program, Exact(name), [&](OpenGL2Uniform& u) { return u.SetVec2(value); });
    }

    bool OpenGL2Shader::SetVec2(const std::string& name, const float* values, const int count)
    {
        return SetThrough(program, FirstElement(name), [&](OpenGL2Uniform& u) { return u.SetVec2(values, count); });
    }

    bool OpenGL2Shader::SetVec3(const std::string& name, const Vec3& value)
    {
        return SetThrough(program, Exact(name), [&](OpenGL2Uniform& u) { return u.SetVec3(value); });
    }

    bool OpenGL2Shader::SetVec3(const std::string& name, const float* values, const int count)
    {
        return SetThrough(program, FirstElement(name), [&](OpenGL2Uniform& u) { return u.SetVec3(values, count); });
    }

    bool OpenGL2Shader::SetVec4(const std::string& name, const Vec4& value)
    {
        return SetThrough(program, FirstElement(name), [&](OpenGL2Uniform& u) { return u.SetVec4(value); });
    }

    bool OpenGL2Shader::SetVec4(const std::string& name, const float* values, const int count)
    {
        return SetThrough(program, FirstElement(name), [&](OpenGL2Uniform& u) { return u.SetVec4(values, count); });
    }

    bool OpenGL2Shader::SetMat3(const std::string& name, const Mat3& value)
    {
        return SetThrough(program, Exact(name), [&](OpenGL2Uniform& u) { return u.SetMat3(value); });
    }

    bool OpenGL2Shader::SetMat4(const std::string& name, const Mat4& value)
    {
        return SetThrough(program, Exact(name), [&](OpenGL2Uniform& u) { return u.SetMat4(value); });
    }

    // Getters by name

    int OpenGL2Shader::GetInt(const std::string& name)
    {
        OpenGL2Uniform* const uniform = FirstElement(name);
        // Returns 0 without a program or when the uniform is not a single int, so 0 cannot tell a
        // missing uniform from a stored zero.
        if (!program || !uniform || uniform->type != GL_INT || uniform->size != 1) return 0;
        GLint value = 0;
        glGetUniformiv(program, uniform->location, &value);
        return value;
    }

    bool OpenGL2Shader::ReadFloats(const std::string& name, const int count, float* values)
    {
        OpenGL2Uniform* const uniform = FirstElement(name);
        // On any mismatch this returns false with values untouched, so the callers' zero defaults
        // stand.
        if (!program || !uniform || uniform->type != GL_FLOAT || uniform->size != count) return false;
        // Room for the largest variable OpenGL may write at one location.
        float read[16] = {};
        glGetUniformfv(program, uniform->location, read);
        for (int n = 0; n < count; ++n) values[n] = read[n];
        return true;
    }

    float OpenGL2Shader::GetFloat(const std::string& name)
    {
        float v[1] = {0};
        ReadFloats(name, 1, v);
        return v[0];
    }

    Vec2 OpenGL2Shader::GetVec2(const std::string& name)
    {
        float v[2] = {0, 0};
        ReadFloats(name, 2, v);
        return Vec2(v[0], v[1]);
    }

    Vec3 OpenGL2Shader::GetVec3(const std::string& name)
    {
        float v[3] = {0, 0, 0};
        ReadFloats(name, 3, v);
        return Vec3(v[0], v[1], v[2]);
    }

    Vec4 OpenGL2Shader::GetVec4(const std::string& name)
    {
        float v[4] = {0, 0, 0, 0};
        ReadFloats(name, 4, v);
        return Vec4(v[0], v[1], v[2], v[3]);
    }

    Mat3 OpenGL2Shader::GetMat3(const std::string& name)
    {
        float v[9];
        // On a failed read, the matrix getters return a default-constructed matrix, just as the
        // vector getters return zeros.
        if (!ReadFloats(name, 9, v)) return Mat3();
        return Mat3(Vec3(v[0], v[1], v[2]), Vec3(v[3], v[4], v[5]), Vec3(v[6], v[7], v[8]));
    }

    Mat4 OpenGL2Shader::GetMat4(const std::string& name)
    {
        float v[16];
        if (!ReadFloats(name, 16, v)) return Mat4();
        return Mat4(v);
    }

    // Puts "#version 120" first and strips "//" comments. Each line containing ';' is split there,
    // and every piece is tagged "//line:N" with its line number in the given text. The remaining
    // preprocessor lines are then dropped, and VertexPosition is renamed to gl_Position.
    std::string OpenGL2Shader::ParseSource(const std::string& text, int)
    {
        std::vector<std::string> lines = {"#version 120"};
        int number = 0;
        for (std::string line : String::Split(text, "\n"))
        {
            ++number;
            const size_t comment = line.find("//");
            if (comment != std::string::npos) line.erase(comment);
            if (line.find(';') == std::string::npos)
            {
                lines.push_back(line);
                continue;
            }
            for (const std::string& piece : String::Split(line, ";")) lines.push_back(piece + ";//line:" + String(number));
        }
        // The version line stays first; every other preprocessor line is left out.
        std::string result = lines.front();
        for (size_t n = 1; n < lines.size(); ++n)
        {
            const std::string line = String::Trim(lines[n]);
            if (StartsWith(line, "#")) continue;
            result += "\n" + String::Replace(line, "VertexPosition", "gl_Position");
        }
        return result;
    }
}
