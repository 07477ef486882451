#pragma once

#include <string>

#include "Assets/Asset.h"
#include "Math/Mat3.h"
#include "Math/Mat4.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Uniform;

    // The GPU program asset: one source text per stage, the compile and link log, typed
    // access to the program's uniforms by name, and the built-in uniforms the engine
    // fills whenever the shader is enabled. The driver's shader class reads the file,
    // compiles, links and talks to the GPU.
    class Shader : public Asset
    {
    public:
        static const int Vertex = 0;
        static const int Pixel = 1;
        static const int Geometry = 2;
        static const int Evaluation = 3;
        static const int Control = 4;
        static const int Stages = 5;

        // The shader most recently enabled; null at start and once it is deleted.
        static Shader* Current;

        std::string sources[Stages];
        std::string log;

        // The built-in uniforms, null where the linked program lacks them.
        Uniform* currenttime = nullptr;
        Uniform* buffersize = nullptr;
        Uniform* drawmatrix = nullptr;
        Uniform* drawcolor = nullptr;
        Uniform* projectionmatrix = nullptr;
        Uniform* cameramatrix = nullptr;
        Uniform* projectioncameramatrix = nullptr;
        Uniform* cameradrawmode = nullptr;
        Uniform* cameraprojectionmode = nullptr;
        Uniform* lighting_ambient = nullptr;
        Uniform* cameraposition = nullptr;
        Uniform* camerarange = nullptr;
        Uniform* camerazoom = nullptr;
        Uniform* prevprojectioncameramatrix = nullptr;
        Uniform* camerainversematrix = nullptr;
        Uniform* cameranormalmatrix = nullptr;
        Uniform* camerainversenormalmatrix = nullptr;
        Uniform* entitymatrix = nullptr;
        Uniform* lightrange = nullptr;
        Uniform* lightingconeanglescos = nullptr;
        Uniform* lightdirection = nullptr;
        Uniform* lightposition = nullptr;
        Uniform* lightcolor = nullptr;
        Uniform* lightspecular = nullptr;

        Shader();
        ~Shader() override;

        virtual std::string GetLog();
        // The uniform of the name, or of the name followed by "[0]"; null when neither.
        virtual Uniform* GetUniform(const std::string& name) = 0;
        virtual void InitializeUniforms();
        // The base body makes this shader current and sends the built-in uniforms; the
        // back end makes its program current first.
        virtual void Enable() = 0;
        virtual void Disable() = 0;
        virtual bool Compile(const int stage) = 0;
        virtual bool Link() = 0;
        virtual void SetSource(const std::string& source, const int stage);
        virtual std::string GetSource(const int stage);
        virtual bool SetInt(const std::string& name, const int value) = 0;
        virtual bool SetFloat(const std::string& name, const float value) = 0;
        virtual bool SetFloat(const std::string& name, const float* values, const int count) = 0;
        virtual bool SetVec2(const std::string& name, const Vec2& value) = 0;
        virtual bool SetVec2(const std::string& name, const float* values, const int count) = 0;
        virtual bool SetVec3(const std::string& name, const Vec3& value) = 0;
        virtual bool SetVec3(const std::string& name, const float* values, const int count) = 0;
        virtual bool SetVec4(const std::string& name, const Vec4& value) = 0;
        virtual bool SetVec4(const std::string& name, const float* values, const int count) = 0;
        virtual bool SetMat3(const std::string& name, const Mat3& value) = 0;
        virtual bool SetMat4(const std::string& name, const Mat4& value) = 0;
        virtual int GetInt(const std::string& name) = 0;
        virtual float GetFloat(const std::string& name) = 0;
        virtual Vec2 GetVec2(const std::string& name) = 0;
        virtual Vec3 GetVec3(const std::string& name) = 0;
        virtual Vec4 GetVec4(const std::string& name) = 0;
        virtual Mat3 GetMat3(const std::string& name) = 0;
        virtual Mat4 GetMat4(const std::string& name) = 0;

        // Forgets the built-in uniforms.
        void Reset() override;
        std::string GetClassName() override;

        // The cached shader of the file, or a new one read from it; null when the file
        // cannot be opened. A file that opens but does not compile still gives a shader.
        static Shader* Load(const std::string& path, const int flags = 0);
        // An empty shader outside the cache; null without a graphics driver.
        static Shader* Create();
        static Shader* GetCurrent();

    protected:
        static bool ValidStage(const int stage);
    };
}
