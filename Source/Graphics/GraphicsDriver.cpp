/*
 * Keeps the state shared by the current graphics driver and the objects it hands out on request. A
 * static pointer tracks the current driver; GetCurrent builds one through the installed Backend
 * when none exists and keeps it only if Initialize succeeds. Built-in shaders, the default shader
 * and the default material are loaded or made on first request. They are held until Reset or
 * ReleaseDefaults gives them back, which the destructor does in that order. Each 2D transform
 * setter rebuilds the draw matrix from translation, rotation and scale together.
 */
#include "Graphics/GraphicsDriver.h"

#include <algorithm>
#include <limits>

#include "Graphics/Context.h"
#include "Graphics/Font.h"
#include "Graphics/Material.h"
#include "Graphics/Shader.h"
#include "Math/Quat.h"

namespace Veltrane
{
    // Null until a back end installs its constructor, and while it is null GetCurrent has nothing
    // to start.
    GraphicsDriver* (*GraphicsDriver::Backend)() = nullptr;

    // Out-of-class definitions so the slot constants can be bound to references.
    const int GraphicsDriver::SHADER_LIGHT_DIRECTIONAL;
    const int GraphicsDriver::SHADER_LIGHT_POINT;
    const int GraphicsDriver::SHADER_LIGHT_SPOT;
    const int GraphicsDriver::SHADER_EDIT;
    const int GraphicsDriver::SHADER_DRAW_TEXT;
    const int GraphicsDriver::SHADER_DRAW_TEXT_LCD;
    const int GraphicsDriver::SHADER_DRAW_PRIMITIVE;
    const int GraphicsDriver::SHADER_OCCLUSION_QUERY;
    const int GraphicsDriver::SHADER_DRAW_IMAGE;
    const int GraphicsDriver::SHADER_DRAW_IMAGE_CUBEMAP;
    const int GraphicsDriver::WireframeShader;
    const int GraphicsDriver::SolidShader;
    const int GraphicsDriver::TexturedShader;
    const int GraphicsDriver::GridShader;
    const int GraphicsDriver::ShaderSlots;

    namespace
    {
        // Set by each constructor and cleared only by that driver's own destructor or by
        // SetCurrent. It holds no reference.
        GraphicsDriver* current = nullptr;

        // The file of each built-in slot, relative to the working folder; the slots
        // without one are never filled.
        const char* const ShaderFiles[GraphicsDriver::ShaderSlots] = {
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            "./Shaders/Drawing/DrawText.shader",
            "./Shaders/Drawing/DrawLCDText.shader",
            "./Shaders/Drawing/DrawPrimitive.shader",
            "./Shaders/OcclusionQuery.shader",
            "./Shaders/Drawing/DrawImage.shader",
            "./Shaders/Drawing/DrawImageCubemap.shader",
            "Shaders/wireframe.shader",
            "Shaders/solid.shader",
            "Shaders/textured.shader",
            "Shaders/grid.shader",
        };

        const char* const DefaultShaderFile = "Shaders/Dynamic/default.shader";
    }

    GraphicsDriver::GraphicsDriver() { current = this; }

    GraphicsDriver::~GraphicsDriver()
    {
        // Qualified to show that the base version runs here, since a subclass's part is already
        // destroyed by the time this destructor runs.
        GraphicsDriver::Reset();
        ReleaseDefaults();
        if (current == this) current = nullptr;
    }

    void GraphicsDriver::Reset()
    {
        if (font) font->ReleaseHold();
        font = nullptr;
        for (Shader*& shader : shaders)
        {
            if (shader) shader->ReleaseHold();
            shader = nullptr;
        }
    }

    void GraphicsDriver::ReleaseDefaults()
    {
        if (defaultmaterial) defaultmaterial->ReleaseHold();
        if (defaultshader) defaultshader->ReleaseHold();
        defaultmaterial = nullptr;
        defaultshader = nullptr;
    }

    Shader* GraphicsDriver::GetShader(const int slot)
    {
        if (slot < 0 || slot >= ShaderSlots) return nullptr;
        // A failed load leaves the slot empty, so the file is read again on the next request.
        // Slots 0 to 3 and 14 to 31 have no file and are never loaded here.
        if (!shaders[slot] && ShaderFiles[slot]) shaders[slot] = Adopted(Shader::Load(ShaderFiles[slot], 0));
        return shaders[slot];
    }

    Shader* GraphicsDriver::GetDefaultShader()
    {
        if (!defaultshader) defaultshader = Adopted(Shader::Load(DefaultShaderFile, 0));
        return defaultshader;
    }

    Material* GraphicsDriver::GetDefaultMaterial()
    {
        if (defaultmaterial) return defaultmaterial;
        // The material is created before its colour and shader are set. Its shader may still be
        // null when the default file fails to load.
        defaultmaterial = Adopted(CreateMaterial());
        defaultmaterial->SetColor(0.5f, 0.5f, 0.5f, 1.0f, Material::COLOR_DIFFUSE);
        defaultmaterial->SetShader(GetDefaultShader(), Material::SHADER_DEFAULT);
        return defaultmaterial;
    }

    GraphicsDriver* GraphicsDriver::GetCurrent()
    {
        if (current || !Backend) return current;
        // The driver's constructor makes it current before Initialize runs.
        GraphicsDriver* const driver = Backend();
        // A failed start leaves no driver; the next request starts again from scratch.
        // A driver that starts is the engine's for the rest of the run.
        if (!driver->Initialize()) delete driver;
        else driver->AdoptHold();
        // After a failed start the destructor has cleared current again, so null is returned.
        return current;
    }

    void GraphicsDriver::SetCurrent(GraphicsDriver* driver) { current = driver; }

    int GraphicsDriver::CountActiveTextures() { return activetextures; }
    int GraphicsDriver::CountActiveModels() { return activemodels; }
    int GraphicsDriver::GetVidMemUsage()
    {
        // Clamped to the int range. For example, 3221225472 bytes (3 GiB) reports as 2147483647.
        return static_cast<int>(std::min<int64_t>(vidmemusage, std::numeric_limits<int>::max()));
    }

    void GraphicsDriver::SetClearColor(const float r, const float g, const float b, const float a)
    {
        clearcolor = Vec4(r, g, b, a);
    }

    void GraphicsDriver::SetClearColor(const float r, const float g, const float b)
    {
        // Keeps the alpha already set.
        SetClearColor(r, g, b, clearcolor.w);
    }

    Vec4 GraphicsDriver::GetClearColor() { return clearcolor; }

    void GraphicsDriver::SetColor(float, float, float) {}
    void GraphicsDriver::SetColor(float, float, float, float) {}

    void GraphicsDriver::SetTranslation(const float x, const float y)
    {
        translation = Vec3(x, y, 0);
        UpdateDrawMatrix();
    }

    void GraphicsDriver::SetRotation(const float angle)
    {
        // Only the z angle changes, a turn in the drawing plane, while translation and scale stay
        // as they were.
        rotation.z = angle;
        UpdateDrawMatrix();
    }

    void GraphicsDriver::SetScale(const float x, const float y)
    {
        // The depth scale stays 1, so the 2D matrix leaves z alone.
        scale = Vec3(x, y, 1);
        UpdateDrawMatrix();
    }

    std::string GraphicsDriver::GetName() { return drivername; }

    void GraphicsDriver::Forget(Buffer* buffer)
    {
        // Each pointer is cleared only when it names the dying buffer.
        if (currentbuffer == buffer) currentbuffer = nullptr;
        if (currentcontext == buffer) currentcontext = nullptr;
    }

    // All three parts are recombined on every change, so the order of the setters does not matter.
    void GraphicsDriver::UpdateDrawMatrix() { drawmatrix.MakeTransRotScale(translation, Quat(rotation), scale); }
}
