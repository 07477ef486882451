/*
 * Holds a surface's look: colours, counted shader and texture slots, named shader values and
 * render switches. Reload resets the material, then feeds each line of its text file through
 * ReadLine. ReadLine sends "user:" keys to ReadUserValue and every other key to ReadSetting, and
 * texture keys go on to ReadTexture, which resolves paths against the material's folder. Load
 * serves a plain texture as a one-texture material or goes through the shared asset loader.
 * LoadBestGuess searches nearby .mat files for a texture's path.
 */
#include "Graphics/Material.h"

#include <cctype>
#include <vector>

#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Shader.h"
#include "Graphics/Texture.h"

namespace Veltrane
{
    // Out-of-class definitions so these constants can be bound to references.
    const int MaterialValue::Empty;
    const int MaterialValue::Float;
    const int MaterialValue::Vector2;
    const int MaterialValue::Vector3;
    const int MaterialValue::Vector4;
    const int MaterialValue::Matrix3;
    const int MaterialValue::Matrix4;
    const int Material::COLOR_DIFFUSE;
    const int Material::COLOR_SPECULAR;
    const int Material::COLOR_EDIT;
    const int Material::Colors;
    const int Material::SHADER_DEFAULT;
    const int Material::SHADER_SHADOW;
    const int Material::SHADER_EDIT;
    const int Material::Shaders;
    const int Material::Textures;

    namespace
    {
        // Any nonzero integer counts as on.
        bool Switch(const std::string& value) { return String::Int(value) != 0; }

        // compare stops at the end of a shorter text, so "tex" does not start with "texture".
        bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

        // Removes every occurrence of the character. For example, a quoted "\"a.tex\"" becomes
        // a.tex.
        std::string Without(const std::string& text, const char c)
        {
            std::string result;
            for (const char d : text)
                if (d != c) result += d;
            return result;
        }

        // The slot of a "texture" key: a decimal number 0 to 31 and nothing else; -1
        // for any other key.
        int TextureSlot(const std::string& key)
        {
            static const std::string prefix = "texture";
            // For example, "texture5" gives 5 and "texture07" gives 7.
            if (!StartsWith(key, prefix)) return -1;
            const std::string digits = key.substr(prefix.size());
            // "texture" alone and "texture123" are rejected here.
            if (digits.empty() || digits.size() > 2) return -1;
            for (const char c : digits)
                if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
            const int slot = String::Int(digits);
            // The number must also be below Material::Textures.
            return slot < Material::Textures ? slot : -1;
        }

        // Endings of texture names that a material of the plain name may serve, tried in
        // this order; at most one is taken off.
        const char* const GuessEndings[] = {"_diffuse", "diffuse", "_diff", "diff", "-d", "_dot3", "dot3", "_normal",
            "_norm", "norm", "_bump", "bump"};

        // Only regular files count; a folder of the same name does not.
        bool IsFile(const std::string& path) { return FileSystem::GetFileType(path) == FileSystem::File; }
    }

    void MaterialValue::Update(Shader& shader) const
    {
        // Vector values live in the first vector, i, of the stored matrix.
        const Vec4& v = value.i;
        switch (type)
        {
        case Float: shader.SetFloat(name, v.x); break;
        case Vector2: shader.SetVec2(name, Vec2(v.x, v.y)); break;
        case Vector3: shader.SetVec3(name, Vec3(v.x, v.y, v.z)); break;
        case Vector4: shader.SetVec4(name, v); break;
        case Matrix4: shader.SetMat4(name, value); break;
        // Any other type, Matrix3 and Empty included, sends nothing.
        default: break;
        }
    }

    Material::~Material()
    {
        PrintDeleting("Deleting material ");
        // Qualified so this class's Reset runs, giving back every held shader and texture and
        // clearing the values.
        Material::Reset();
    }

    void Material::SetLayer(const int value) { layer = value; }
    int Material::GetLayer() { return layer; }

    void Material::Store(const std::string& name, const int type, const Vec4& value)
    {
        // Creates the entry or overwrites it.
        MaterialValue& entry = values[name];
        entry.name = name;
        entry.type = type;
        // Cleared before writing, so nothing from an earlier type stays. For example, SetVec4 and
        // then SetFloat on the same name leaves (x, 0, 0, 0) of type Float.
        entry.value = Mat4();
        entry.value.i = value;
    }

    void Material::SetFloat(const std::string& name, const float x) { Store(name, MaterialValue::Float, Vec4(x, 0, 0, 0)); }

    void Material::SetVec2(const std::string& name, const float x, const float y)
    {
        Store(name, MaterialValue::Vector2, Vec4(x, y, 0, 0));
    }

    void Material::SetVec3(const std::string& name, const float x, const float y, const float z)
    {
        Store(name, MaterialValue::Vector3, Vec4(x, y, z, 0));
    }

    void Material::SetVec4(const std::string& name, const float x, const float y, const float z, const float w)
    {
        Store(name, MaterialValue::Vector4, Vec4(x, y, z, w));
    }

    void Material::SetVec2(const std::string& name, const Vec2& v) { SetVec2(name, v.x, v.y); }
    void Material::SetVec3(const std::string& name, const Vec3& v) { SetVec3(name, v.x, v.y, v.z); }
    void Material::SetVec4(const std::string& name, const Vec4& v) { SetVec4(name, v.x, v.y, v.z, v.w); }

    const MaterialValue* Material::Find(const std::string& name, const int type)
    {
        const auto found = values.find(name);
        if (found == values.end())
        {
            // A missing name gains an entry with only its name set, so ContainsValue is true for
            // it afterwards.
            values[name].name = name;
            return nullptr;
        }
        // A value of another type reads as absent. For example, GetFloat on a Vector2 entry
        // returns 0.
        return found->second.type == type ? &found->second : nullptr;
    }

    float Material::GetFloat(const std::string& name)
    {
        const MaterialValue* const entry = Find(name, MaterialValue::Float);
        return entry ? entry->value.i.x : 0;
    }

    Vec2 Material::GetVec2(const std::string& name)
    {
        const MaterialValue* const entry = Find(name, MaterialValue::Vector2);
        return entry ? entry->value.i.xy() : Vec2(0, 0);
    }

    Vec3 Material::GetVec3(const std::string& name)
    {
        const MaterialValue* const entry = Find(name, MaterialValue::Vector3);
        return entry ? entry->value.i.xyz() : Vec3(0, 0, 0);
    }

    Vec4 Material::GetVec4(const std::string& name)
    {
        const MaterialValue* const entry = Find(name, MaterialValue::Vector4);
        return entry ? entry->value.i : Vec4(0, 0, 0, 0);
    }

    Mat3 Material::GetMat3(const std::string& name)
    {
        const MaterialValue* const entry = Find(name, MaterialValue::Matrix3);
        return entry ? Mat3(entry->value) : Mat3();
    }

    Mat4 Material::GetMat4(const std::string& name)
    {
        const MaterialValue* const entry = Find(name, MaterialValue::Matrix4);
        return entry ? entry->value : Mat4();
    }

    bool Material::ContainsValue(const std::string& name) { return values.find(name) != values.end(); }

    void Material::SetBlendMode(const int mode) { blendmode = mode; }
    int Material::GetBlendMode() { return blendmode; }

    void Material::SetColor(const Vec4& color, const int index)
    {
        // An index outside the colour slots is ignored.
        if (index >= 0 && index < Colors) colors[index] = color;
    }

    void Material::SetColor(const float r, const float g, const float b)
    {
        // Keeps the diffuse alpha.
        SetColor(Vec4(r, g, b, colors[COLOR_DIFFUSE].a), COLOR_DIFFUSE);
    }

    void Material::SetColor(const float r, const float g, const float b, const float a, const int index)
    {
        SetColor(Vec4(r, g, b, a), index);
    }

    Vec4 Material::GetColor(const int index) { return index >= 0 && index < Colors ? colors[index] : Vec4(0, 0, 0, 0); }

    void Material::SetShader(Shader* shader, const int index)
    {
        if (index < 0 || index >= Shaders) return;
        // An index outside the shader slots changes nothing.
        SetHeld(shaders[index], shader);
    }

    Shader* Material::GetShader(const int index) { return index >= 0 && index < Shaders ? shaders[index] : nullptr; }

    void Material::SetTexture(Texture* texture, const int index)
    {
        if (index < 0 || index >= Textures) Debug::Error("Texture index out of range.");
        SetHeld(textures[index], texture);
    }

    Texture* Material::GetTexture(const int index)
    {
        if (index < 0 || index >= Textures) Debug::Error("Texture index out of range.");
        return textures[index];
    }

    // Does nothing at this level.
    void Material::Enable(int, int) {}

    void Material::SetBackFaceCullMode(const bool mode) { cullbackfaces = mode; }
    bool Material::GetBackFaceCullMode() { return cullbackfaces; }
    void Material::SetSortMode(const bool mode) { zsort = mode; }
    bool Material::GetSortMode() { return zsort; }
    void Material::SetLightingMode(const int mode) { lightingmode = mode; }
    int Material::GetLightingMode() { return lightingmode; }
    void Material::SetDepthTestMode(const bool mode) { depthtest = mode; }
    bool Material::GetDepthTestMode() { return depthtest; }
    void Material::SetDepthMaskMode(const bool mode) { depthmask = mode; }
    bool Material::GetDepthMaskMode() { return depthmask; }
    void Material::SetShadowMode(const bool mode) { castshadows = mode; }
    bool Material::GetShadowMode() { return castshadows; }

    // Malformed lines and unknown keys are skipped: a material file that opens always loads.
    bool Material::Reload(const int flags)
    {
        // Reset runs before the path checks, so a failed reload leaves default values rather than
        // the old file's.
        Reset();
        if (path.empty()) return false;
        // The time is read before opening, and it is stored only when the file opens.
        const int time = FileSystem::GetFileTime(path);
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream) return false;
        filetime = time;
        while (!stream->EOF()) ReadLine(stream->ReadLine(), flags);
        delete stream;
        return true;
    }

    void Material::ReadLine(std::string line, const int flags)
    {
        line = String::Trim(line);
        if (line.empty()) return;
        std::vector<std::string> parts = String::Split(line, "=");
        // A line with no '=' is skipped. Only the first two parts are used, so with "a=b=c" the
        // value is "b".
        if (parts.size() < 2) return;
        const std::string value = String::Trim(parts[1]);
        static const std::string user = "user:";
        // The "user:" prefix is matched case-sensitively. Other keys are lowered, so "DepthTest"
        // and "depthtest" are the same.
        if (StartsWith(parts[0], user))
        {
            std::string name = parts[0].substr(user.size());
            // For example, "user:tint = 1,0.5,0" stores a Vector3 named tint.
            ReadUserValue(String::Trim(name), value);
            return;
        }
        ReadSetting(String::Lower(String::Trim(parts[0])), value, flags);
    }

    void Material::ReadUserValue(const std::string& name, const std::string& value)
    {
        const std::vector<std::string> parts = String::Split(value, ",");
        float x[4] = {0, 0, 0, 0};
        for (size_t n = 0; n < parts.size() && n < 4; ++n) x[n] = String::Float(parts[n]);
        // The number of comma parts picks the type; more than four stores nothing.
        switch (parts.size())
        {
        case 1: SetFloat(name, x[0]); break;
        case 2: SetVec2(name, x[0], x[1]); break;
        case 3: SetVec3(name, x[0], x[1], x[2]); break;
        case 4: SetVec4(name, x[0], x[1], x[2], x[3]); break;
        default: break;
        }
    }

    void Material::ReadSetting(const std::string& key, const std::string& value, const int flags)
    {
        const int slot = TextureSlot(key);
        // Texture keys are matched before the named keys.
        if (slot >= 0) ReadTexture(slot, value);
        else if (key == "shader")
        {
            const std::string name = Without(value, '"');
            // Shader names with the "abstract::" prefix are ignored.
            if (StartsWith(name, "abstract::")) return;
            Shader* const shader = Shader::Load(name, flags);
            SetShader(shader, SHADER_DEFAULT);
            // SetShader keeps the shader in its slot, and the reference Load returned is given
            // back here.
            if (shader) shader->Release();
        }
        else if (key == "drawmode") drawmode = String::Int(value);
        else if (key == "alwaysuseshader") alwaysuseshader = Switch(value);
        else if (key == "texturemode") texturemode = Switch(value) ? 1 : 0;
        else if (key == "alphamask") alphamask = Switch(value);
        else if (key == "depthmask") depthmask = Switch(value);
        else if (key == "blendmode") blendmode = String::Int(value);
        else if (key == "castshadows") castshadows = Switch(value);
        else if (key == "zsort") zsort = Switch(value);
        else if (key == "lightingmode") lightingmode = String::Int(value);
        else if (key == "depthtest") depthtest = Switch(value);
        else if (key == "cullbackfaces") cullbackfaces = Switch(value);
        else if (key == "diffuse") colors[COLOR_DIFFUSE] = Vec4(value);
        else if (key == "specular") colors[COLOR_SPECULAR] = Vec4(value);
        else if (key == "caulk") caulk = Switch(value);
    }

    void Material::ReadTexture(const int slot, std::string value)
    {
        // Quotes are removed and backslashes become slashes before any matching.
        value = String::Replace(Without(value, '"'), "\\", "/");
        if (value.size() > 1)
        {
            static const std::string abstract = "abstract::";
            // For example, in Materials/rock.mat the value "abstract::rock.dds" becomes
            // ./rock.dds, then ./rock.tex, then rock.tex in the material's folder.
            if (StartsWith(value, abstract)) value = "./" + value.substr(abstract.size());
            if (String::Lower(FileSystem::ExtractExt(value)) == "dds") value = FileSystem::StripExt(value) + ".tex";
            if (StartsWith(value, "./")) value = FileSystem::ExtractDir(path) + "/" + value.substr(2);
            else value = FileSystem::GetDir() + "/" + value;
        }
        // A value of one character is used as given, and an empty one leaves the slot untouched.
        if (value.empty()) return;
        Texture* const texture = Texture::Load(value, 0);
        // A texture that fails to load still clears the slot.
        SetTexture(texture, slot);
        if (texture) texture->Release();
    }

    void Material::Reset()
    {
        // Only these fields return to their starting values. Draw mode, depth and sort switches
        // keep what the last file set.
        colors[COLOR_DIFFUSE] = Vec4(1, 1, 1, 1);
        colors[COLOR_SPECULAR] = Vec4(0, 0, 0, 0);
        blendmode = 0;
        for (int i = 0; i < Shaders; ++i) SetShader(nullptr, i);
        for (int i = 0; i < Textures; ++i) SetTexture(nullptr, i);
        castshadows = true;
        layer = 0;
        values.clear();
    }

    std::string Material::GetClassName() { return "Material"; }

    Material* Material::Load(const std::string& path, const int flags)
    {
        // A path without the .mat extension is tried as a texture first. If it fails to load, it
        // goes on to the material loader below.
        if (String::Lower(FileSystem::ExtractExt(path)) != "mat")
        {
            if (Texture* const texture = Texture::Load(path, 0))
            {
                Material* const material = Create();
                // The texture lands in slot 0, and the load's reference is released whether or not
                // a material was made.
                if (material) material->SetTexture(texture, 0);
                texture->Release();
                return material;
            }
        }
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        Loader loader;
        loader.driver = graphics;
        // Captured by value, so the loader creates through the driver that was current at the
        // call.
        loader.create = [graphics]() -> Asset* { return graphics ? graphics->CreateMaterial() : nullptr; };
        loader.loadingline = "Loading material ";
        loader.failureline = "Error: Failed to load material ";
        return Asset::Load<Material>(path, flags, loader);
    }

    Material* Material::Create()
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        // Null when no driver can be started; GetCurrent may start one here.
        return graphics ? graphics->CreateMaterial() : nullptr;
    }

    Material* Material::LoadBestGuess(const std::string& path, const int flags)
    {
        std::string name = FileSystem::StripAll(path);
        const std::string dir = FileSystem::ExtractDir(path);
        if (System::callback_materialloadbestguess)
        {
            // The callback receives a null-terminated copy of the path.
            std::vector<char> text(path.begin(), path.end());
            text.push_back('\0');
            const char* const answer = System::callback_materialloadbestguess(text.data());
            // A null or empty answer falls through to the file search. A non-empty answer is
            // loaded with the caller's flags, while every later load uses 0.
            if (answer && *answer) return Load(answer, flags);
        }
        // Tried in order: the name's .mat in the path's folder, then in the working folder, then
        // in the path's folder after one ending is removed.
        if (!dir.empty() && IsFile(dir + "/" + name + ".mat")) return Load(dir + "/" + name + ".mat", 0);
        if (IsFile(name + ".mat")) return Load(name + ".mat", 0);
        // The order matters: "_diffuse" comes before "diffuse", so "rock_diffuse" loses its
        // underscore too and becomes "rock", while "brickdiff" becomes "brick" through "diff".
        for (const char* const ending : GuessEndings)
        {
            const std::string tail = ending;
            if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            {
                name.erase(name.size() - tail.size());
                break;
            }
        }
        if (IsFile(dir + "/" + name + ".mat")) return Load(dir + "/" + name + ".mat", 0);
        // Null when none of the candidate files exists.
        return nullptr;
    }
}
