#include "Graphics/GraphicsDriver.h"

#include "Graphics/Context.h"
#include "Math/Quat.h"

namespace Veltrane
{
    GraphicsDriver* (*GraphicsDriver::Backend)() = nullptr;

    namespace
    {
        GraphicsDriver* current = nullptr;
    }

    GraphicsDriver::GraphicsDriver() { current = this; }

    GraphicsDriver::~GraphicsDriver()
    {
        if (current == this) current = nullptr;
    }

    GraphicsDriver* GraphicsDriver::GetCurrent()
    {
        if (current || !Backend) return current;
        GraphicsDriver* const driver = Backend();
        // A failed start leaves no driver; the next request starts again from scratch.
        if (!driver->Initialize()) delete driver;
        return current;
    }

    void GraphicsDriver::SetCurrent(GraphicsDriver* driver) { current = driver; }

    int GraphicsDriver::CountActiveTextures() { return activetextures; }
    int GraphicsDriver::CountActiveModels() { return activemodels; }
    int GraphicsDriver::GetVidMemUsage() { return vidmemusage; }

    void GraphicsDriver::SetClearColor(const float r, const float g, const float b, const float a)
    {
        clearcolor = Vec4(r, g, b, a);
    }

    void GraphicsDriver::SetClearColor(const float r, const float g, const float b)
    {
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
        rotation.z = angle;
        UpdateDrawMatrix();
    }

    void GraphicsDriver::SetScale(const float x, const float y)
    {
        scale = Vec3(x, y, 1);
        UpdateDrawMatrix();
    }

    std::string GraphicsDriver::GetName() { return drivername; }

    void GraphicsDriver::Forget(Buffer* buffer)
    {
        if (currentbuffer == buffer) currentbuffer = nullptr;
        if (currentcontext == buffer) currentcontext = nullptr;
    }

    void GraphicsDriver::UpdateDrawMatrix() { drawmatrix.MakeTransRotScale(translation, Quat(rotation), scale); }
}
