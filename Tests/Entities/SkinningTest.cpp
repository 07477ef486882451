#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Entities/Bone.h"
#include "Entities/Model.h"
#include "Fixtures/ModelFileFixture.h"
#include "Fixtures/SceneFixture.h"
#include "Foundation/Bank.h"
#include "Geometry/Surface.h"
#include "Graphics/VertexArray.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneFixtures::ModelChunk;
using VeltraneTest::ExpectNear;

namespace
{
    Vec3 Skinned(Surface* surface, const int vertex)
    {
        Bank* const bank = surface->skinnedpositions->bank;
        return Vec3(bank->PeekFloat(12 * vertex), bank->PeekFloat(12 * vertex + 4), bank->PeekFloat(12 * vertex + 8));
    }

    // Four vertices: one on bone 2, one shared 128:127 by bones 0 and 1, one whose only
    // bone is past the array, one without weights. Bones 0, 1 and 2 stand apart.
    ModelChunk Rig()
    {
        return ModelChunk::Root({ModelChunk::Model({
            ModelChunk::Surface({
                ModelChunk::FloatArray(1, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
                ModelChunk::FloatArray(2, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}),
                ModelChunk::ByteArray(7, {2, 0, 0, 0, 0, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}),
                ModelChunk::ByteArray(8, {255, 0, 0, 0, 128, 127, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}),
                ModelChunk::Indices(4, {0, 1, 2, 0, 2, 3}),
            }),
            ModelChunk::Bone(0, {}, 0, 0, 0),
            ModelChunk::Bone(1, {}, 1, 0, 0),
            ModelChunk::Bone(2, {}, 0, 1, 0),
        })});
    }
}

class SkinningTest : public VeltraneTest::SceneTest
{
protected:
    VeltraneTest::TempFolder folder;
    Model* model = nullptr;
    Surface* surface = nullptr;

    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(Rig().Write(folder / "rig.mdl"));
        model = Model::Load(folder / "rig.mdl");
        ASSERT_NE(model, nullptr);
        surface = model->GetSurface(0);
    }

    void TearDown() override
    {
        if (model) model->Release();
        SceneTest::TearDown();
    }
};

TEST_F(SkinningTest, VerticesFollowTheirBones)
{
    model->SetPosition(10, 0, 0);
    surface->UpdateSkinning(model);
    // Bones in their bind pose.
    for (int vertex = 0; vertex < 4; ++vertex) ExpectNear(Skinned(surface, vertex), surface->GetVertexPosition(vertex));

    model->GetBone(2)->Move(0, 0, 5);
    model->GetBone(0)->Move(1, 0, 0);
    model->GetBone(1)->Move(0, 1, 0);
    surface->UpdateSkinning(model);
    ExpectNear(Skinned(surface, 0), Vec3(0, 0, 5));
    ExpectNear(Skinned(surface, 1), Vec3(1 + 128.0f / 255, 127.0f / 255, 0));
    // A bone past the array moves nothing.
    ExpectNear(Skinned(surface, 2), Vec3(1, 1, 0));
    // No weights.
    ExpectNear(Skinned(surface, 3), Vec3(0, 1, 0));
    Bank* const skinned = surface->skinnedpositions->bank;
    const std::string first(skinned->buf, static_cast<size_t>(skinned->GetSize()));
    surface->UpdateSkinning(model);
    EXPECT_EQ(std::string(surface->skinnedpositions->bank->buf, 48), first) << "a second call gives the same";
    // The source is never changed.
    ExpectNear(surface->GetVertexPosition(0), Vec3(0, 0, 0));
    EXPECT_TRUE(surface->skinnedpositions->dynamic);

    model->GetBone(2)->Turn(0, 0, 90);
    surface->UpdateSkinning(model);
    const Bank* const normals = surface->skinnednormals->bank;
    EXPECT_NEAR(const_cast<Bank*>(normals)->PeekFloat(8), 1, 1e-5) << "a normal along the turning axis stays";
}

TEST_F(SkinningTest, CountsAndCopiesFollowTheArrays)
{
    // Every slot up to 255 counts: 256 bones are a full array, not an empty one.
    Bone* const last = model->GetBone(2);
    model->bones.assign(256, nullptr);
    model->bones[255] = last;
    last->boneindex = 255;
    surface->SetVertexBoneIndice(0, 0, 255);
    last->Move(0, 0, 3);
    surface->UpdateSkinning(model);
    ExpectNear(Skinned(surface, 0), Vec3(0, 0, 3));

    // A vertex added after the first skinning: the copies are made again, whole.
    surface->AddVertex(5, 5, 5);
    surface->SetVertexBoneWeight(4, 0, 1);
    surface->SetVertexBoneIndice(4, 0, 255);
    surface->UpdateSkinning(model);
    EXPECT_EQ(surface->skinnedpositions->bank->GetSize(), 5 * 12);
    ExpectNear(Skinned(surface, 4), Vec3(5, 5, 8));

    // Only the vertices every array holds are skinned.
    surface->arrays[Surface::BoneWeights]->bank->Resize(8);
    surface->UpdateSkinning(model);
    ExpectNear(Skinned(surface, 4), Vec3(5, 5, 8));

    // Without normals only positions are skinned.
    delete surface->arrays[Surface::Normal];
    surface->arrays[Surface::Normal] = nullptr;
    surface->UpdateSkinning(model);
    EXPECT_EQ(surface->skinnednormals, nullptr);

    surface->UpdateSkinning(nullptr);
    Surface* const bare = Surface::Create();
    bare->UpdateSkinning(model);
    EXPECT_EQ(bare->skinnedpositions, nullptr) << "nothing to skin";
    bare->Release();
}

TEST_F(SkinningTest, BonesThatDieLeaveNothingToRead)
{
    // Detached first, so that no walk up finds the root: its place must still be emptied.
    Bone* const bone = model->GetBone(2);
    bone->Move(0, 0, 4);
    surface->UpdateSkinning(model);
    bone->SetParent(nullptr);
    bone->Release();
    EXPECT_EQ(model->GetBone(2), nullptr);
    surface->UpdateSkinning(model);
    ExpectNear(Skinned(surface, 0), Vec3(0, 0, 4));

    // The root going first: its bones forget it, and skinning by another root goes on.
    Model* const other = Model::Load(folder / "rig.mdl");
    Bone* const kept = other->GetBone(0);
    kept->AddRef();
    other->Release();
    EXPECT_EQ(kept->fileroot, nullptr);
    kept->Release();
}
