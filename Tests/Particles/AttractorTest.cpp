/*
 * Checks that an attractor created under a pivot reports its class, parent, origin position and
 * the range, force and alpha mode it was given or set, joins the world's attractor list and leaves
 * it on release, and refuses every copy or instance; a lone emitter with zero velocity and volume
 * then shows its particle unmoved.
 */
#include <gtest/gtest.h>

#include "Fixtures/SceneFixture.h"
#include "Particles/Attractor.h"
#include "Particles/Emitter.h"

using namespace Veltrane;

class AttractorTest : public VeltraneTest::SceneTest
{
};

TEST_F(AttractorTest, CarriesItsValuesAndIsNeverCopied)
{
    Pivot* const parent = At(2, 0, 0);
    Attractor* const attractor = Attractor::Create(10, 1, parent);
    EXPECT_EQ(attractor->GetClass(), Object::AttractorClass);
    EXPECT_EQ(attractor->GetClassName(), "Attractor");
    EXPECT_EQ(attractor->GetParent(), parent);
    EXPECT_EQ(attractor->GetPosition(true), Vec3(0, 0, 0));
    EXPECT_EQ(attractor->GetRange(), 10);
    EXPECT_EQ(attractor->GetForce(), 1);
    EXPECT_TRUE(attractor->GetAlphaMode());
    EXPECT_EQ(world->attractors.front(), attractor);
    // Negative range and force are stored and read back as given.
    attractor->SetRange(-3);
    attractor->SetForce(-0.5f);
    attractor->SetAlphaMode(false);
    EXPECT_EQ(attractor->GetRange(), -3);
    EXPECT_EQ(attractor->GetForce(), -0.5f);
    EXPECT_FALSE(attractor->GetAlphaMode());
    // Both flag values give nullptr from Copy and from Instance.
    for (const bool recursive : {false, true})
    {
        EXPECT_EQ(attractor->Copy(recursive), nullptr);
        EXPECT_EQ(attractor->Instance(recursive), nullptr);
    }
    // Nothing moves for it.
    Emitter* const emitter = Emitter::Create(1);
    emitter->SetVelocity(0, 0, 0);
    emitter->SetEmissionVolume(0, 0, 0);
    for (int n = 0; n < 5; ++n) emitter->Update();
    EXPECT_EQ(emitter->particles[0].position, Vec3(0, 0, 0));
    emitter->Release();
    // Releasing only the parent is enough to empty the world's attractor list.
    parent->Release();
    EXPECT_TRUE(world->attractors.empty());
}
