/*
 * Checks SetMaterial on each entity kind. Drawn gathers the material of everything a sprite, model
 * or brush draws with, and ExpectDrawnWith checks that the entity's own material and all those
 * materials match. One table of cases gives, for each kind, how many materials it draws with and
 * whether a recursive set reaches a child model.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Entities/Brush.h"
#include "Entities/Model.h"
#include "Entities/Sprite.h"
#include "Fixtures/SceneFixture.h"
#include "Geometry/ConvexHull.h"
#include "Geometry/Face.h"
#include "Geometry/Surface.h"
#include "Graphics/Material.h"

using namespace Veltrane;

class KindMaterialTest : public VeltraneTest::SceneTest
{
};

namespace
{
    // The materials of everything the entity draws with.
    std::vector<Material*> Drawn(Entity* entity)
    {
        // Each cast that succeeds adds that kind's materials. A brush adds each face's material
        // and, when the face has a surface, that surface's material too.
        std::vector<Material*> drawn;
        if (Sprite* const sprite = dynamic_cast<Sprite*>(entity)) drawn.push_back(sprite->surface->GetMaterial());
        if (Model* const model = dynamic_cast<Model*>(entity))
        {
            for (Surface* const surface : model->surfaces) drawn.push_back(surface->GetMaterial());
        }
        if (Brush* const brush = dynamic_cast<Brush*>(entity))
        {
            for (int i = 0; i < brush->CountFaces(); ++i)
            {
                Face* const face = brush->GetFace(i);
                drawn.push_back(face->GetMaterial());
                if (face->surface) drawn.push_back(face->surface->GetMaterial());
            }
        }
        return drawn;
    }

    void ExpectDrawnWith(Entity* entity, Material* material)
    {
        EXPECT_EQ(entity->GetMaterial(), material);
        for (Material* const drawn : Drawn(entity)) EXPECT_EQ(drawn, material);
    }
}

TEST_F(KindMaterialTest, KindsGiveTheMaterialToWhatTheyDrawAndSpritesNeverToTheirChildren)
{
    struct Case
    {
        const char* name;
        std::function<Entity*()> make;
        // drawn is how many materials Drawn collects for that kind before any material is set.
        size_t drawn;
        bool reacheschildren;
    };
    const Case cases[] = {
        {"sprite", [] { return Sprite::Create(); }, 1, false},
        {"model", [] { return Model::Box(); }, 1, true},
        {"brush", [] { return Brush::Box(1, 1, 1); }, 12, true},
        {"pivot", [] { return Pivot::Create(); }, 0, true},
    };
    Material* const material = Material::Create();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity* const entity = c.make();
        Model* const child = Model::Box(entity);
        ASSERT_EQ(Drawn(entity).size(), c.drawn);
        // A recursive set reaches the child model for every kind except the sprite. The
        // non-recursive clear then leaves the child's material in place.
        entity->SetMaterial(material, true);
        ExpectDrawnWith(entity, material);
        ExpectDrawnWith(child, c.reacheschildren ? material : nullptr);
        entity->SetMaterial(nullptr, false);
        ExpectDrawnWith(entity, nullptr);
        ExpectDrawnWith(child, c.reacheschildren ? material : nullptr);
        child->Release();
        entity->Release();
    }
    // A count of 1 shows that every entity that took the material released it again.
    EXPECT_EQ(material->GetRefCount(), 1);
    material->Release();
}
