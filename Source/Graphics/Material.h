#pragma once

#include <map>
#include <string>

#include "Assets/Asset.h"
#include "Math/Mat3.h"
#include "Math/Mat4.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Shader;
    class Texture;

    // A named, typed value a material keeps for its shader. A float or a vector sits in
    // the first row of the matrix, the other rows staying those of the identity.
    class MaterialValue
    {
    public:
        static const int Empty = 0;
        static const int Float = 1;
        static const int Vector2 = 2;
        static const int Vector3 = 3;
        static const int Vector4 = 4;
        static const int Matrix3 = 9;
        static const int Matrix4 = 16;

        std::string name;
        Mat4 value;
        int type = Empty;

        // Sends the value to the shader's uniform of the same name, by its type.
        void Update(Shader& shader) const;
    };

    // The appearance of a surface: colours, blend mode, render switches, three shader
    // slots, 32 texture slots and user values. The driver's subclass applies it to the
    // GPU when a surface enables it.
    class Material : public Asset
    {
    public:
        static const int COLOR_DIFFUSE = 0;
        static const int COLOR_SPECULAR = 1;
        static const int COLOR_EDIT = 2;
        static const int Colors = 3;
        static const int SHADER_DEFAULT = 0;
        static const int SHADER_SHADOW = 1;
        static const int SHADER_EDIT = 2;
        static const int Shaders = 3;
        static const int Textures = 32;

        Vec4 colors[Colors] = {Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0)};
        int blendmode = 0;
        int layer = 2;
        bool castshadows = true;
        bool cullbackfaces = true;
        bool depthtest = true;
        bool zsort = false;
        bool depthmask = true;
        int lightingmode = 1;
        Shader* shaders[Shaders] = {};
        std::map<std::string, MaterialValue> values;
        Texture* textures[Textures] = {};
        int drawmode = -1;
        int texturemode = -1;
        bool alphamask = false;
        bool alwaysuseshader = false;
        bool caulk = false;

        ~Material() override;

        virtual void SetLayer(const int layer);
        virtual int GetLayer();
        virtual void SetFloat(const std::string& name, const float x);
        virtual void SetVec2(const std::string& name, const float x, const float y);
        virtual void SetVec3(const std::string& name, const float x, const float y, const float z);
        virtual void SetVec4(const std::string& name, const float x, const float y, const float z, const float w);
        virtual void SetVec2(const std::string& name, const Vec2& v);
        virtual void SetVec3(const std::string& name, const Vec3& v);
        virtual void SetVec4(const std::string& name, const Vec4& v);
        virtual void SetBlendMode(const int mode);
        virtual int GetBlendMode();
        // Colour and shader slots outside their range are ignored by the setters and
        // read as (0, 0, 0, 0) or null by the getters.
        virtual void SetColor(const Vec4& color, const int index = COLOR_DIFFUSE);
        virtual void SetColor(const float r, const float g, const float b);
        virtual void SetColor(const float r, const float g, const float b, const float a, const int index = COLOR_DIFFUSE);
        virtual Vec4 GetColor(const int index = COLOR_DIFFUSE);
        virtual void SetShader(Shader* shader, const int index = SHADER_DEFAULT);
        // A slot outside 0 to 31 is fatal.
        virtual void SetTexture(Texture* texture, const int index = 0);
        virtual Texture* GetTexture(const int index = 0);
        virtual void Enable(const int mode, const int shaderslot);
        virtual void Disable() = 0;
        virtual bool ContainsValue(const std::string& name);
        virtual Shader* GetShader(const int index = SHADER_DEFAULT);
        virtual void SetBackFaceCullMode(const bool mode);
        virtual bool GetBackFaceCullMode();
        virtual void SetSortMode(const bool mode);
        virtual void SetLightingMode(const int mode);
        virtual int GetLightingMode();
        virtual bool GetSortMode();
        virtual void SetDepthTestMode(const bool mode);
        virtual bool GetDepthTestMode();
        virtual void SetDepthMaskMode(const bool mode);
        virtual bool GetDepthMaskMode();
        virtual void SetShadowMode(const bool mode);
        virtual bool GetShadowMode();
        virtual float GetFloat(const std::string& name);
        virtual Vec2 GetVec2(const std::string& name);
        virtual Vec3 GetVec3(const std::string& name);
        virtual Vec4 GetVec4(const std::string& name);
        virtual Mat3 GetMat3(const std::string& name);
        virtual Mat4 GetMat4(const std::string& name);

        bool Reload(const int flags) override;
        void Reset() override;
        std::string GetClassName() override;

        // A material file through the cache, or an image file wrapped in a new material.
        static Material* Load(const std::string& path, const int flags = 0);
        // An empty material outside the cache; null without a graphics driver.
        static Material* Create();
        // The material file that belongs to a texture named in a model file; null when
        // none is found.
        static Material* LoadBestGuess(const std::string& path, const int flags);

    private:
        void Store(const std::string& name, const int type, const Vec4& value);
        // The entry of the name when it has the type; an absent name gets an empty entry.
        const MaterialValue* Find(const std::string& name, const int type);
        void ReadLine(std::string line, const int flags);
        void ReadUserValue(const std::string& name, const std::string& value);
        void ReadSetting(const std::string& key, const std::string& value, const int flags);
        void ReadTexture(const int slot, std::string value);
    };
}
