#pragma once

#include "Graphics/Batch.h"

namespace Veltrane
{
    class Light;
    class Shader;

    // The OpenGL 2 drawing of a surface's instances: the surface and its material are
    // enabled once, then each instance sends its lights and matrix and draws.
    class OpenGL2Batch : public Batch
    {
    public:
        void Draw(Camera* camera) override;

    private:
        // The light uniforms of one instance, four entries each, laid out as the shader
        // arrays take them.
        struct LightArrays
        {
            float range[4];
            float cone[8];
            float direction[12];
            float position[16];
            float color[16];
            float specular[16];

            // Entries from the given one on hold no light: zero, cone (1, 0).
            void Reset(const int from);
            // Entry n takes the light as seen from the camera.
            void Set(const int n, Light* light, Camera* camera, const bool directional);
            void Send(Shader& shader) const;
        };

        LightArrays lights;

        // The world's visible directional lights from entry 0 on; their count.
        int SetDirectionalLights(Camera* camera);
        // The instance's own lights after the directional ones.
        void SetLinkedLights(Entity* entity, Camera* camera, const int directional);
        void Skin(const int instance);
    };
}
