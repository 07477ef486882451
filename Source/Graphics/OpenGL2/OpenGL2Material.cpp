#include "Graphics/OpenGL2/OpenGL2Material.h"

#include <GL/glew.h>

#include <algorithm>

#include "Foundation/Debug.h"
#include "Graphics/ActiveCamera.h"
#include "Graphics/Blend.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/Shader.h"
#include "Graphics/Texture.h"
#include "Graphics/Uniform.h"

namespace Veltrane
{
    namespace
    {
        // The camera's render modes, and the built-in slot that replaces the material's
        // shader in each; the last mode draws with the material's own.
        const int Wireframe = 0;
        const int Solid = 1;
        const int Textured = 2;

        void SetBlendFunction(const int mode)
        {
            switch (mode)
            {
            case Blend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
            case Blend::Shade: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
            case Blend::Light: glBlendFunc(GL_ONE, GL_ONE); break;
            case Blend::Mod2X: glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR); break;
            default: glDisable(GL_BLEND); return;
            }
            glEnable(GL_BLEND);
        }

        // The uniform type a user value of the type goes to; 0 for those never sent.
        unsigned int UniformType(const int valuetype)
        {
            switch (valuetype)
            {
            case MaterialValue::Float: return GL_FLOAT;
            case MaterialValue::Vector2: return GL_FLOAT_VEC2;
            case MaterialValue::Vector3: return GL_FLOAT_VEC3;
            case MaterialValue::Vector4: return GL_FLOAT_VEC4;
            case MaterialValue::Matrix4: return GL_FLOAT_MAT4;
            default: return 0;
            }
        }
    }

    OpenGL2GraphicsDriver& OpenGL2Material::Graphics() { return *static_cast<OpenGL2GraphicsDriver*>(driver); }

    Shader* OpenGL2Material::ReplacementShader(bool& bindtextures)
    {
        if (alwaysuseshader || !ActiveCamera || !ActiveCameraReaders::GetRenderMode) return nullptr;
        int mode = ActiveCameraReaders::GetRenderMode(*ActiveCamera);
        if (mode == Textured && !textures[0]) mode = Solid;
        static const int Slots[] = {GraphicsDriver::WireframeShader, GraphicsDriver::SolidShader,
            GraphicsDriver::TexturedShader};
        if (mode < Wireframe || mode > Textured) return nullptr;
        Shader* const shader = Graphics().GetShader(Slots[mode]);
        Debug::Assert(shader != nullptr, "Assert failed.");
        bindtextures = mode == Textured;
        return shader;
    }

    void OpenGL2Material::Enable(const int mode, const int shaderslot)
    {
        bool bindtextures = true;
        Shader* shader = GetShader(shaderslot);
        if (Shader* const replacement = ReplacementShader(bindtextures)) shader = replacement;
        if (!shader) shader = Graphics().GetDefaultShader();
        if (shader)
        {
            glCheckError();
            Shader::Current = shader;
            shader->Enable();
            shader->SetVec4("materialcolordiffuse", colors[COLOR_DIFFUSE]);
            shader->SetVec4("materialcolorspecular", colors[COLOR_SPECULAR]);
            // User values reach the program as uniforms of their names; names the
            // program lacks are passed over.
            for (const auto& entry : values) SendValue(*shader, entry.second);
        }
        glCheckError();
        if (bindtextures) BindTextures(shader);
        glCheckError();
        Graphics().SetBlendMode(blendmode);
        glCheckError();
        SetRenderState();
        glActiveTexture(GL_TEXTURE0);
        glCheckError();
        if (blendmode != Blend::Solid) SetBlendFunction(blendmode);
        Material::Enable(mode, SHADER_DEFAULT);
        glCheckError();
    }

    // A value named like a variable of another type (a built-in one, say) would be
    // refused, and its line printed, on every draw: the setter says it once for this
    // material and name, and then the value is passed over.
    void OpenGL2Material::SendValue(Shader& shader, const MaterialValue& value)
    {
        const unsigned int type = UniformType(value.type);
        const Uniform* const uniform = type ? shader.GetUniform(value.name) : nullptr;
        if (!uniform) return;
        const bool fits = static_cast<unsigned int>(uniform->type) == type && uniform->size == 1;
        if (fits || refusedvalues.insert(value.name).second) value.Update(shader);
    }

    // Units beyond what the GPU offers are skipped: binding there is an OpenGL error.
    void OpenGL2Material::BindTextures(const Shader* shader)
    {
        const int units = std::min(Textures, Graphics().GetMaxTextureUnits());
        for (int unit = 0; unit < units; ++unit)
            if (textures[unit]) textures[unit]->Bind(unit);
        if (!textures[0] && shader && shader == Graphics().defaultshader) Graphics().BindWhiteTexture(0);
    }

    // Only switched-off settings change anything: the on state is what Disable and the
    // camera pass leave.
    void OpenGL2Material::SetRenderState()
    {
        if (!depthtest) glDisable(GL_DEPTH_TEST);
        if (!depthmask) glDepthMask(GL_FALSE);
        if (!cullbackfaces) glDisable(GL_CULL_FACE);
        if (alphamask)
        {
            glAlphaFunc(GL_GREATER, 0.5f);
            glEnable(GL_ALPHA_TEST);
        }
    }

    void OpenGL2Material::Disable()
    {
        Graphics().SetBlendMode(blendmode);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }

    Asset* OpenGL2Material::Copy()
    {
        OpenGL2Material* const copy = new OpenGL2Material;
        copy->driver = driver;
        copy->path = path;
        copy->colors[COLOR_DIFFUSE] = colors[COLOR_DIFFUSE];
        copy->colors[COLOR_SPECULAR] = colors[COLOR_SPECULAR];
        for (int i = 0; i < Shaders; ++i) copy->SetShader(shaders[i], i);
        for (int i = 0; i < Textures; ++i) copy->SetTexture(textures[i], i);
        copy->blendmode = blendmode;
        copy->layer = layer;
        copy->castshadows = castshadows;
        return copy;
    }
}
