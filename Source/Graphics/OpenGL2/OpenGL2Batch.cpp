/*
 * Draws one batch of a surface's instances with OpenGL 2: the first instance is skinned, the
 * surface and, when it has no material, the driver's fallback material are enabled, then each
 * instance fills up to four light entries in camera space, sends them and its matrix, and draws.
 * LightArrays keeps the uniform arrays between instances: directional lights fill the leading
 * entries once per draw and each instance's linked lights follow them. Reset runs before the
 * entries are filled, so entries left unused read as no light.
 */
#include "Graphics/OpenGL2/OpenGL2Batch.h"

#include <GL/glew.h>

#include "Entities/Camera.h"
#include "Entities/DirectionalLight.h"
#include "Entities/Light.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/Shader.h"
#include "Graphics/Uniform.h"
#include "Math/Math.h"
#include "Math/Transform.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // Matches the four entries of each LightArrays field; Set indexes without a bound, so its
        // callers stop at this count.
        constexpr int MaxLights = 4;

        // Copies the first elements components of value into entry, e.g. elements 2 writes x and
        // y.
        void Store(float* entry, const Vec4& value, const int elements)
        {
            const float values[4] = {value.x, value.y, value.z, value.w};
            for (int e = 0; e < elements; ++e) entry[e] = values[e];
        }
    }

    void OpenGL2Batch::LightArrays::Reset(const int from)
    {
        for (int n = from; n < MaxLights; ++n)
        {
            range[n] = 0;
            Store(cone + 2 * n, Vec4(1, 0, 0, 0), 2);
            Store(direction + 3 * n, Vec4(0, 0, 0, 0), 3);
            Store(position + 4 * n, Vec4(0, 0, 0, 0), 4);
            Store(color + 4 * n, Vec4(0, 0, 0, 0), 4);
            Store(specular + 4 * n, Vec4(0, 0, 0, 0), 4);
        }
    }

    void OpenGL2Batch::LightArrays::Set(const int n, Light* light, Camera* camera, const bool directional)
    {
        range[n] = light->range;
        // The k axis of the light's matrix is turned from world into camera space as a direction,
        // so the light's translation does not move it.
        const Vec3 axis = TFormVector(Vec3(light->mat.k.x, light->mat.k.y, light->mat.k.z), nullptr, camera);
        Store(direction + 3 * n, Vec4(axis.x, axis.y, axis.z, 0), 3);
        const Vec4 diffuse = light->GetColor(COLOR_DIFFUSE);
        // Specular is scaled by specular intensity for every light, while diffuse intensity scales
        // only non-directional lights below.
        const Vec4 shine = light->GetColor(COLOR_SPECULAR) * light->GetIntensity(COLOR_SPECULAR);
        if (directional)
        {
            Store(color + 4 * n, diffuse, 4);
            // A directional light scales its specular rgb but keeps the specular alpha as set; its
            // cone and position stay as Reset left them, position w 0.
            Store(specular + 4 * n, Vec4(shine.x, shine.y, shine.z, light->GetColor(COLOR_SPECULAR).w), 4);
            return;
        }
        // Only spot lights get cone angles; other lights get (0, 0), whose stored cosines are (1,
        // 1).
        const Vec2 angles = light->classid == Object::SpotLightClass ? light->coneangles : Vec2(0, 0);
        Store(cone + 2 * n, Vec4(Math::Cos(angles.x), Math::Cos(angles.y), 0, 0), 2);
        // The position goes from world into camera space as a point and is stored with w 1.
        const Vec3 place = Transform::Point(light->GetPosition(true), nullptr, camera);
        Store(position + 4 * n, Vec4(place.x, place.y, place.z, 1), 4);
        Store(color + 4 * n, diffuse * light->GetIntensity(COLOR_DIFFUSE), 4);
        Store(specular + 4 * n, shine, 4);
    }

    void OpenGL2Batch::LightArrays::Send(Shader& shader) const
    {
        // Each array goes only to uniforms the shader has, and all four entries are sent every
        // time.
        if (shader.lightrange) shader.lightrange->SetFloat(range, MaxLights);
        if (shader.lightingconeanglescos) shader.lightingconeanglescos->SetVec2(cone, MaxLights);
        if (shader.lightdirection) shader.lightdirection->SetVec3(direction, MaxLights);
        if (shader.lightposition) shader.lightposition->SetVec4(position, MaxLights);
        if (shader.lightcolor) shader.lightcolor->SetVec4(color, MaxLights);
        if (shader.lightspecular) shader.lightspecular->SetVec4(specular, MaxLights);
    }

    int OpenGL2Batch::SetDirectionalLights(Camera* camera)
    {
        int n = 0;
        // Without a world no directional light is set, so linked lights start at entry 0.
        if (!camera->world) return n;
        for (DirectionalLight* const light : camera->world->directionallights)
        {
            // Lights past the fourth visible one are dropped, in the world's list order.
            if (n == MaxLights) break;
            if (light->Hidden()) continue;
            lights.Set(n++, light, camera, true);
        }
        return n;
    }

    // Entries past the instance's own lights are cleared for every instance: the shader
    // gets no light count, so an unlit instance would otherwise show the lights of the
    // instance drawn before it.
    void OpenGL2Batch::SetLinkedLights(Entity* entity, Camera* camera, const int directional)
    {
        // Clears from the first linked entry on, keeping the directional entries set once for the
        // whole draw.
        lights.Reset(directional);
        if (!entity) return;
        // Lights are sorted when flagged, before the first four visible ones are taken.
        if (entity->lightsunsorted) entity->SortLights();
        int n = directional;
        for (Light* const light : entity->lights)
        {
            if (n == MaxLights) break;
            if (light->Hidden()) continue;
            lights.Set(n++, light, camera, false);
        }
    }

    // A skinned surface takes the pose of the instance's model file root, uploaded before
    // the instance draws; instances of one file have roots of their own.
    void OpenGL2Batch::Skin(const int instance)
    {
        // Only surfaces with both bone weights and bone indices are skinned.
        if (!surface->arrays[Surface::BoneWeights] || !surface->arrays[Surface::BoneIndices]) return;
        Entity* const entity = instanceentities[instance];
        Entity* const root = entity ? entity->GetFileRoot() : nullptr;
        if (root) surface->UpdateSkinning(root);
    }

    void OpenGL2Batch::Draw(Camera* camera)
    {
        // The first instance is skinned before the surface is enabled; later instances are skinned
        // inside the loop before their draw.
        if (instancecount > first) Skin(first);
        surface->Enable(0);
        // Only the fallback material is enabled and disabled here; a surface's own material is not
        // touched by this method.
        Material* const material = surface->material ? surface->material : surface->driver->fallbackmaterial;
        if (!surface->material && material) material->Enable(0, Material::SHADER_DEFAULT);
        // A material's draw mode switches the polygon mode; other values keep the one
        // the camera set.
        const int drawmode = material ? material->drawmode : -1;
        glDrawMode(drawmode);
        // Draw mode 0 skips both drawing and the triangle count.
        if (drawmode != 0)
        {
            Shader* const shader = Shader::GetCurrent();
            // E.g. three instances from first 0 of a 100-triangle surface add 300.
            if (camera) camera->polygonsdrawn += (instancecount - first) * surface->CountTriangles();
            // Lights are sent only in textured-and-lighting mode to a current shader that has a
            // light position uniform.
            const bool lighting = camera && camera->rendermode == Camera::TexturedAndLighting && shader && shader->lightposition;
            // Clears every entry before the directional lights fill the first ones.
            lights.Reset(0);
            const int directional = lighting ? SetDirectionalLights(camera) : 0;
            // Draws instances first up to instancecount minus one; none draw when instancecount is
            // not above first.
            for (int i = first; i < instancecount; ++i)
            {
                if (i > first) Skin(i);
                if (lighting) SetLinkedLights(instanceentities[i], camera, directional);
                if (shader)
                {
                    if (lighting) lights.Send(*shader);
                    // Each instance's matrix is set just before its own draw.
                    if (shader->entitymatrix) shader->entitymatrix->SetMat4(instancematrices[i]);
                }
                surface->Draw();
            }
        }
        // A material that draws nothing is still switched off, so the next batch finds
        // the state the pass expects.
        surface->Disable();
        if (!surface->material && material) material->Disable();
    }
}
