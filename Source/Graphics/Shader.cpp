/*
 * Holds the engine-side half of a shader: the per-stage sources, a table that binds each built-in
 * uniform name to a Shader member, and the values Enable pushes to those uniforms.
 * InitializeUniforms fills each member through the back end's GetUniform, and Reset sets them all
 * back to null. The constructor calls Reset, so a new shader starts with no built-ins. Enable
 * records the shader as current and sends the time, the target size, the matrices, the draw color
 * and the camera values to whichever built-ins the program has.
 */
#include "Graphics/Shader.h"

#include "Foundation/Time.h"
#include "Graphics/ActiveCamera.h"
#include "Graphics/Buffer.h"
#include "Graphics/Context.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Uniform.h"

namespace Veltrane
{
    // Out-of-class definitions of the static constants, so that they can be bound to references or
    // have their address taken.
    const int Shader::Vertex;
    const int Shader::Pixel;
    const int Shader::Geometry;
    const int Shader::Evaluation;
    const int Shader::Control;
    const int Shader::Stages;
    Shader* Shader::Current = nullptr;

    namespace
    {
        // Pairs a pointer-to-member of Shader with the uniform name it is looked up under, so that
        // a single table drives both InitializeUniforms and Reset.
        struct BuiltIn
        {
            Uniform* Shader::*handle;
            const char* name;
        };

        // In the order of the look-ups. The two camera modes are looked up under these
        // spellings, and shader sources declare them so to receive the values.
        const BuiltIn BuiltIns[] = {
            {&Shader::entitymatrix, "entitymatrix"},
            {&Shader::currenttime, "currenttime"},
            {&Shader::buffersize, "buffersize"},
            {&Shader::drawmatrix, "drawmatrix"},
            {&Shader::drawcolor, "drawcolor"},
            {&Shader::projectionmatrix, "projectionmatrix"},
            {&Shader::cameramatrix, "cameramatrix"},
            {&Shader::projectioncameramatrix, "projectioncameramatrix"},
            {&Shader::cameradrawmode, "ameradrawmode"},
            {&Shader::cameraprojectionmode, "ameraprojectionmode"},
            {&Shader::lighting_ambient, "lighting_ambient"},
            {&Shader::cameraposition, "cameraposition"},
            {&Shader::camerarange, "camerarange"},
            {&Shader::camerazoom, "camerazoom"},
            {&Shader::prevprojectioncameramatrix, "prevprojectioncameramatrix"},
            {&Shader::camerainversematrix, "camerainversematrix"},
            {&Shader::cameranormalmatrix, "cameranormalmatrix"},
            {&Shader::camerainversenormalmatrix, "camerainversenormalmatrix"},
            {&Shader::lightrange, "lightrange"},
            {&Shader::lightingconeanglescos, "lightingconeanglescos"},
            {&Shader::lightdirection, "lightdirection"},
            {&Shader::lightposition, "lightposition"},
            {&Shader::lightcolor, "lightcolor"},
            {&Shader::lightspecular, "lightspecular"},
        };
    }

    // The qualified call runs the base Reset without virtual dispatch, which in a constructor
    // would reach no derived override anyway.
    Shader::Shader() { Shader::Reset(); }

    Shader::~Shader()
    {
        PrintDeleting("Deleting shader ");
        // Clears the static pointer so that GetCurrent never returns a deleted shader.
        if (Current == this) Current = nullptr;
    }

    std::string Shader::GetLog() { return log; }

    void Shader::InitializeUniforms()
    {
        // Each entry assigns through its pointer-to-member; a name the program lacks leaves that
        // member null, and Enable then skips it.
        for (const BuiltIn& builtin : BuiltIns) this->*builtin.handle = GetUniform(builtin.name);
    }

    void Shader::Enable()
    {
        Current = this;
        if (currenttime) currenttime->SetFloat(static_cast<float>(Time::GetCurrent()));
        Buffer* const target = Buffer::GetCurrent();
        int width = 0;
        int height = 0;
        // The size is sent only when a buffer is current and ReadSize succeeds; otherwise the
        // uniform keeps its previous value.
        if (buffersize && target && target->ReadSize(width, height))
            buffersize->SetVec2(Vec2(static_cast<float>(width), static_cast<float>(height)));
        // The shader's own driver member is used; without one, all three driver matrices are
        // skipped.
        GraphicsDriver* const graphics = static_cast<GraphicsDriver*>(driver);
        if (drawmatrix && graphics) drawmatrix->SetMat4(graphics->drawmatrix);
        Context* const context = Context::GetCurrent();
        if (drawcolor && context) drawcolor->SetVec4(context->GetColor());
        if (projectionmatrix && graphics) projectionmatrix->SetMat4(graphics->projectionmatrix);
        if (projectioncameramatrix && graphics) projectioncameramatrix->SetMat4(graphics->projectioncameramatrix);
        // Camera values go through a hook that may be unset, so both the active camera and the
        // hook must exist.
        if (ActiveCamera && ActiveCameraReaders::SendUniforms) ActiveCameraReaders::SendUniforms(*this, *ActiveCamera);
    }

    // Stages is 5, so the valid indices run from 0 (Vertex) to 4 (Control); SetSource ignores any
    // other index, and GetSource returns an empty string for it.
    bool Shader::ValidStage(const int stage) { return stage >= 0 && stage < Stages; }

    void Shader::SetSource(const std::string& source, const int stage)
    {
        if (ValidStage(stage)) sources[stage] = source;
    }

    std::string Shader::GetSource(const int stage) { return ValidStage(stage) ? sources[stage] : ""; }

    void Shader::Reset()
    {
        for (const BuiltIn& builtin : BuiltIns) this->*builtin.handle = nullptr;
    }

    std::string Shader::GetClassName() { return "Shader"; }

    Shader* Shader::Load(const std::string& path, const int flags)
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        Loader loader;
        loader.driver = graphics;
        // The factory captures the driver that was current when Load was called, and it yields
        // null when there was none.
        loader.create = [graphics]() -> Asset* { return graphics ? graphics->CreateShader() : nullptr; };
        loader.passflags = false;
        return Asset::Load<Shader>(path, flags, loader);
    }

    Shader* Shader::Create()
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        return graphics ? graphics->CreateShader() : nullptr;
    }

    Shader* Shader::GetCurrent() { return Current; }
}
