/*
 * Exercises entity animation: sampling keyed sequences with looping and blending, recursion into
 * children, measuring, extracting, removing and copying sequences, loading them from model files,
 * and registering bones in a file root. Each test builds pivots or models under the scene fixture
 * and attaches keys either directly through the parallel animationkeys and animationlengths
 * vectors or by writing a model file first. Keys are seven floats per frame, position then
 * quaternion. Misuse runs in a child process, so a fatal error's exit status and output can be
 * compared as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Entities/Bone.h"
#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Fixtures/ModelFileFixture.h"
#include "Fixtures/SceneFixture.h"
#include "Support/Fatal.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneFixtures::ModelChunk;
using VeltraneTest::ExpectNear;

namespace
{
    // Frames at x = 0, 1, 2, ... turned 10 degrees more about y each.
    std::vector<float> Frames(const int count)
    {
        std::vector<float> keys;
        for (int f = 0; f < count; ++f)
        {
            // Frame f turns 10 * f degrees about y, so frame 3 reads back as a y rotation of 30.
            const Quat q(Vec3(0, 10.0f * f, 0));
            // Position (f, 0, 0) then the quaternion in x, y, z, w order, so the tests can read
            // position.x as the sampled frame number.
            keys.insert(keys.end(), {static_cast<float>(f), 0, 0, q.x, q.y, q.z, q.w});
        }
        return keys;
    }

    // The two vectors are indexed together by sequence number; the length need not match the keyed
    // frame count, as with the child that keys 3 frames but declares 12.
    void AddSequence(Entity* entity, const std::vector<float>& keys, const int length)
    {
        entity->animationkeys.push_back(keys);
        entity->animationlengths.push_back(length);
    }

    // Joins the child's exit status and captured output with a space, so a fatal error compares as
    // one string such as "1 Error: Index out of range.\n".
    std::string Fatal(const std::function<void()>& body)
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(body);
        return std::to_string(outcome.status) + " " + outcome.output;
    }
}

class AnimationTest : public VeltraneTest::SceneTest
{
};

TEST_F(AnimationTest, FramesAreSampledLoopedAndBlended)
{
    Pivot* const pivot = Pivot::Create();
    AddSequence(pivot, Frames(10), 10);
    struct Case
    {
        double time;
        float blend;
        float x;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With 10 frames and length 10, time wraps by the length: 10 becomes 0, -0.5 becomes 9.5, and
    // 9.5 lies halfway between frame 9 (x = 9) and frame 0, giving 4.5. Blend 2 at 2.25 still
    // lands on 2.25 exactly. NaN, 1e300, just below 10 and a tiny negative time all come out at
    // frame 0.
    const Case cases[] = {
        {3.0, 1, 3},    {10, 1, 0},     {9.5, 1, 4.5f}, {-0.5, 1, 4.5f}, {2.25, 2, 2.25f},
        {nan, 1, 0},    {1e300, 1, 0},  {std::nextafter(10.0, 0.0), 1, 0}, {-1e-12, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Resetting x to 100 first makes any blend that did not fully replace the pose show up in
        // the result.
        pivot->SetPosition(100, 0, 0);
        pivot->SetAnimationFrame(c.time, c.blend);
        EXPECT_NEAR(pivot->position.x, c.x, 1e-4) << c.time;
    }
    pivot->SetAnimationFrame(3.0);
    ExpectNear(pivot->GetRotation(), Vec3(0, 30, 0), 1e-3f);
    ExpectNear(pivot->GetPosition(true), Vec3(3, 0, 0));

    // From the pose at frame 3 toward frame 5 by a quarter: x = 3 + 0.25 * 2 = 3.5 and the y
    // rotation 30 + 0.25 * 20 = 35.
    pivot->SetAnimationFrame(5.0, 0.25f);
    EXPECT_NEAR(pivot->position.x, 3.5f, 1e-4) << "a quarter of the way from the current pose";
    EXPECT_NEAR(pivot->GetRotation().y, 35, 1e-2);

    pivot->SetPosition(7, 0, 0);
    // Only sequence 0 exists, so both -1 and 1 fall outside the data.
    for (const int sequence : {-1, 1})
    {
        pivot->SetAnimationFrame(2.0, 1, sequence);
        EXPECT_EQ(pivot->position.x, 7) << "an invalid sequence leaves the pose";
    }
    pivot->SetAnimationFrame(2.0, 0);
    EXPECT_EQ(pivot->position.x, 7) << "so does blend 0";
    pivot->Release();
}

TEST_F(AnimationTest, ChildrenSampleTheirOwnSequenceAndMatricesAreBuiltFromTheTop)
{
    Pivot* const root = Pivot::Create();
    Pivot* const child = Pivot::Create(root);
    // The root owns sequence 0 with no keys and length 4, while its child keys four real frames.
    root->animationkeys.emplace_back();
    root->animationlengths.push_back(4);
    AddSequence(child, Frames(4), 4);
    root->SetPosition(0, 10, 0);
    // Sampling the root also samples the child's own sequence 0 at frame 2, and the child's global
    // position adds the root's y of 10.
    root->SetAnimationFrame(2.0);
    EXPECT_EQ(root->position.y, 10) << "an empty sequence leaves the entity";
    ExpectNear(child->GetPosition(true), Vec3(2, 10, 0));
    EXPECT_FALSE(child->matrixlocked) << "each child's lock is put back";
    // With the last argument false at frame 1 the child stays at x = 2, so it was not resampled.
    root->SetAnimationFrame(1.0, 1, 0, false);
    ExpectNear(child->GetPosition(true), Vec3(2, 10, 0));
    root->Release();
}

TEST_F(AnimationTest, SequencesAreMeasuredExtractedRemovedAndCopied)
{
    Pivot* const root = Pivot::Create();
    Pivot* const child = Pivot::Create(root);
    AddSequence(root, Frames(10), 10);
    // Passing true reports the declared length (12), and passing false reports the keyed frame
    // count (3).
    AddSequence(child, Frames(3), 12);
    EXPECT_EQ(root->CountAnimations(), 1);
    EXPECT_EQ(child->GetAnimationLength(0, true), 12);
    EXPECT_EQ(child->GetAnimationLength(0, false), 3);

    // Frames 8 to 12 of sequence 0 become sequence 1, whose index is returned; only frames 8 and 9
    // exist, so two are keyed under a declared length of 5, and its first key sits at x = 8.
    EXPECT_EQ(root->ExtractAnimationSequence(0, 8, 5), 1);
    EXPECT_EQ(root->GetAnimationLength(1, false), 2);
    EXPECT_EQ(root->GetAnimationLength(1, true), 5);
    EXPECT_EQ(root->GetAnimationFrame(0, 1).t.x, 8);
    EXPECT_EQ(child->CountAnimations(), 2) << "children extract too";
    // A start of -1 yields a new sequence, index 2, with no keyed frames.
    EXPECT_EQ(root->ExtractAnimationSequence(0, -1, 5), 2);
    EXPECT_EQ(root->GetAnimationLength(2, false), 0);
    // 9 + INT_MAX overflows int, yet one frame (frame 9) is still extracted.
    EXPECT_EQ(root->ExtractAnimationSequence(0, 9, std::numeric_limits<int>::max()), 3) << "start + length in 64 bits";
    EXPECT_EQ(root->GetAnimationLength(3, false), 1);
    // Sequence 4 does not exist, so -1 is returned and neither root nor child gains a sequence.
    EXPECT_EQ(root->ExtractAnimationSequence(4, 0, 1), -1);
    EXPECT_EQ(child->CountAnimations(), 4) << "nothing changes for a missing sequence";

    // Removing sequence 0 shifts the others down and removes the child's sequence 0 as well; index
    // 10, past the end, is ignored.
    root->RemoveAnimationSequence(0);
    EXPECT_EQ(root->GetAnimationLength(0, true), 5) << "sequence 1 is now 0";
    EXPECT_EQ(child->CountAnimations(), 3);
    root->RemoveAnimationSequence(10);
    EXPECT_EQ(root->CountAnimations(), 3);

    // other has one child and two sequences of its own, so root's three copied sequences are
    // appended after them.
    Pivot* const other = Pivot::Create();
    Pivot::Create(other);
    AddSequence(other, Frames(2), 2);
    AddSequence(other, Frames(3), 3);
    other->CopyAnimations(root);
    EXPECT_EQ(other->CountAnimations(), 5);
    EXPECT_EQ(other->GetAnimationLength(2, true), 5) << "the copied ones are numbered from 2";
    EXPECT_EQ(other->GetChild(0)->CountAnimations(), 3) << "children are paired by index";
    // Five sequences become ten; sequence 5 is the copy of sequence 0, of length 2.
    other->CopyAnimations(other);
    EXPECT_EQ(other->CountAnimations(), 10) << "a copy from itself takes the counts before growing";
    EXPECT_EQ(other->GetAnimationLength(5, true), 2);
    other->CopyAnimations(nullptr);
    EXPECT_EQ(other->CountAnimations(), 10);

    // Outside the data: the identity, as for the lengths a script loops to.
    for (const auto& [frame, sequence] : std::vector<std::pair<int, int>>{{2, 0}, {-1, 0}, {0, 3}, {0, -1}})
        EXPECT_TRUE(root->GetAnimationFrame(frame, sequence) == Mat4()) << frame << " " << sequence;
    other->Release();
    root->Release();
}

TEST_F(AnimationTest, MisuseIsFatal)
{
    // A pivot with no sequences rejects index 0 and a negative index with status 1 and an index
    // error; a negative removal fails an assertion instead.
    EXPECT_EQ(Fatal([] { Pivot::Create()->GetAnimationLength(0, false); }), "1 Error: Index out of range.\n");
    EXPECT_EQ(Fatal([] { Pivot::Create()->GetAnimationLength(-1, true); }), "1 Error: Index out of range.\n");
    EXPECT_EQ(Fatal([] { Pivot::Create()->RemoveAnimationSequence(-1); }), "1 Error: Assert failed.\n");
}

TEST_F(AnimationTest, AnimationsLoadFromModelFiles)
{
    const VeltraneTest::TempFolder folder;
    // A three-frame walk along x on the top model and a single frame at x = 5 on its child model,
    // mirroring root and its one child.
    const ModelChunk walk = ModelChunk::Root({ModelChunk::Model(
        {ModelChunk::Animation({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), ModelChunk::Model({ModelChunk::Animation({{5, 0, 0}})})})});
    ASSERT_TRUE(walk.Write(folder / "walk.mdl"));
    Pivot* const root = Pivot::Create();
    Pivot::Create(root);
    AddSequence(root, Frames(2), 2);
    // The loaded walk is appended as sequence 1 after the existing one, and the child chunk's
    // frame goes to root's child.
    EXPECT_EQ(root->LoadAnimation(folder / "walk.mdl"), 1);
    EXPECT_EQ(root->GetAnimationLength(1, false), 3);
    EXPECT_EQ(root->GetChild(0)->GetAnimationFrame(0, 0).t.x, 5);
    EXPECT_EQ(root->LoadAnimation(folder / "missing.mdl"), -1);
    EXPECT_EQ(world->models.size(), 0u) << "the loaded model is gone";
    root->Release();
}

TEST_F(AnimationTest, BonesRegisterInTheirInstanceRoot)
{
    // Bones 0 (with a nested bone 2), 2, 300 and -1; the bones array ends with three slots and
    // slot 1 empty.
    const ModelChunk file = ModelChunk::Root({ModelChunk::Model(
        {ModelChunk::Bone(0, {ModelChunk::Bone(2)}), ModelChunk::Bone(2), ModelChunk::Bone(300), ModelChunk::Bone(-1)})});
    const VeltraneTest::TempFolder folder;
    ASSERT_TRUE(file.Write(folder / "rig.mdl"));
    Model* const model = Model::Load(folder / "rig.mdl");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->bones.size(), 3u) << "an index outside 0 to 255 registers nowhere";
    Bone* const zero = model->GetBone(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(model->GetBone(1), nullptr);
    EXPECT_EQ(model->GetBone(-1), nullptr);
    EXPECT_EQ(model->GetBone(3), nullptr);
    Bone* const two = model->GetBone(2);
    ASSERT_NE(two, nullptr);
    // The holder of slot 2 is the bone nested under bone 0, as the later count of direct children
    // shows.
    EXPECT_EQ(two->fileroot, model);
    // Two bones with one index: the one registered last holds the place, the other forgets.
    int registered = 0;
    // Only the model's direct children are walked; a bone has a fileroot exactly when it holds its
    // own index's slot.
    for (int i = 0; i < model->CountChildren(); ++i)
    {
        Entity* const child = model->GetChild(i);
        if (child->GetClass() != Object::BoneClass) continue;
        Bone* const bone = static_cast<Bone*>(child);
        if (bone->fileroot) ++registered;
        EXPECT_EQ(bone->fileroot != nullptr, bone->boneindex >= 0 && bone->boneindex < 256 &&
                                                 model->GetBone(bone->boneindex) == bone);
    }
    EXPECT_EQ(registered, 1) << "bone 0; the bone 2 beside it lost its place to the one below bone 0";

    // A detached bone that dies still clears its place.
    zero->SetParent(nullptr);
    zero->Release();
    EXPECT_EQ(model->GetBone(0), nullptr);
    EXPECT_EQ(model->GetBone(2), nullptr) << "its child died with it";
    model->Release();

    // A root that dies first leaves its bones without a root.
    Model* const again = Model::Load(folder / "rig.mdl");
    Bone* const held = again->GetBone(2);
    // The extra reference keeps the bone alive after the model's release so its fileroot can be
    // read; the last Release drops it.
    held->AddRef();
    again->Release();
    EXPECT_EQ(held->fileroot, nullptr);
    held->Release();
}

TEST_F(AnimationTest, CopyingOntoASmallerRootCutsItsBonesLoose)
{
    Pivot* const big = Pivot::Create();
    // The file-root flags and bone index are set by hand, and PopulateFileRootBoneArray registers
    // the bone in slot 5 of big.
    big->isfileroot = true;
    Bone* const bone = Bone::Create(big);
    bone->boneindex = 5;
    bone->loadedfromfile = true;
    bone->PopulateFileRootBoneArray(big);
    ASSERT_EQ(bone->fileroot, big);
    Pivot* const small = Pivot::Create();
    // The copied pivot has no bones, so big's bones array is emptied and the bone's fileroot is
    // cleared.
    small->CopyTo(big, 0);
    EXPECT_TRUE(big->bones.empty());
    EXPECT_EQ(bone->fileroot, nullptr);
    small->Release();
    big->Release();
}
