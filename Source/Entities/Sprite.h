#pragma once

#include <string>

#include "Entities/Entity.h"
#include "Math/Mat4.h"
#include "Math/Vec2.h"

namespace Veltrane
{
    class Camera;
    class Surface;

    // A quad that always faces the camera, with a size and a turn about the viewing
    // direction.
    class Sprite : public Entity
    {
    public:
        Vec2 size = Vec2(1, 1);
        float angle = 0;
        // The quad, owned; it carries the sprite's material.
        Surface* surface = nullptr;

        Sprite();
        ~Sprite() override;

        static Sprite* Create(Entity* parent = nullptr);

        virtual void SetSize(const float width, const float height);
        virtual Vec2 GetSize();
        virtual void SetAngle(const float degrees);

        // The matrix the quad is drawn with for the camera: facing the camera's position
        // in perspective, along its viewing axis otherwise, upright, sized and turned.
        // Upright is to the world's up, or, as the camera's view nears the vertical, to
        // an up leaning towards the camera's own, so that near the vertical the facing
        // follows the sprite's place and the camera's pitch smoothly.
        Mat4 GetFacingMatrix(Camera* camera);

        // The quad takes the material; the children never do.
        void SetMaterial(Material* material, const bool recursive = false) override;
        // Draws the quad at once; the sprite runs no draw scripts or hooks and draws no
        // children.
        void Draw(Camera* camera, const bool drawkids, const bool kidsflag) override;
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        std::string GetClassName() override;

    private:
        Entity* Duplicate(const int mode, const bool recursive);
    };
}
