/*
 * Checks how entities are written to files and read back: byte layout by kind, camera view fields,
 * loading of saved trees, failed writes, and rejection of damaged or unreadable input. Helpers
 * read raw ints and floats at byte offsets and build hand-made file bodies from ModelChunk pieces.
 * Damaged files are loaded in a loop and must leave the world's entity and surface lists at the
 * sizes they had before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Entities/Chunk.h"
#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Entities/PointLight.h"
#include "Fixtures/ModelFileFixture.h"
#include "Fixtures/SceneFixture.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Support/Fatal.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneFixtures::ModelChunk;
using VeltraneTest::ExpectNear;

namespace
{
    // The signature covers the first 8 bytes of a saved file: a 4-byte tag followed by one int 0.
    const std::string Signature = std::string("MDL\0", 4) + ModelChunk::Ints({0});

    int IntAt(const std::string& bytes, const size_t offset)
    {
        int value = 0;
        // memcpy reads 4 bytes at any offset without an aligned access; values are taken in the
        // machine's own byte order.
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }

    float FloatAt(const std::string& bytes, const size_t offset)
    {
        float value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }

    // An entity block of an entity at (x, y, z) with a unit box.
    std::string Block(const float y = 0)
    {
        // The record floats are followed by six floats giving a box from -1 to 1 on each axis.
        return ModelChunk::Floats(ModelChunk::Record(0, y, 0)) + ModelChunk::Floats({-1, -1, -1, 1, 1, 1});
    }

    // A model block with the given counts and what follows them.
    std::string ModelBlock(const int surfaces, const std::string& rest = "")
    {
        return ModelChunk::Ints({2}) + Block() + ModelChunk::Ints({surfaces}) + rest;
    }
}

class EntityFileTest : public VeltraneTest::SceneTest
{
protected:
    VeltraneTest::TempFolder folder;

    // The save must succeed, and the file's bytes are returned so tests can inspect offsets.
    std::string Saved(Entity* entity, const std::string& name = "saved.ser")
    {
        EXPECT_TRUE(entity->Save(folder / name));
        return VeltraneTest::ReadFile(folder / name);
    }
};

TEST_F(EntityFileTest, FilesHoldTheBlocksTheKindsWrite)
{
    Pivot* const pivot = Pivot::Create();
    pivot->SetPosition(1, 2, 3);
    Pivot::Create(pivot);
    const std::string bytes = Saved(pivot);
    // 100 bytes are 8 of signature, 4 of class id and an 88-byte pivot block; the pivot's child is
    // not written.
    ASSERT_EQ(bytes.size(), 100u) << "a pivot writes no children";
    EXPECT_EQ(bytes.substr(0, 8), Signature);
    EXPECT_EQ(IntAt(bytes, 8), Object::PivotClass);
    // The matrix starts at byte 12, after the signature and the class id, so float 12 of it holds
    // x = 1 of the translation row.
    EXPECT_EQ(FloatAt(bytes, 12 + 48), 1) << "row t";
    EXPECT_EQ(FloatAt(bytes, 12 + 60), 1) << "t.w";
    EXPECT_TRUE(pivot->Save(folder / "other.ser", true));
    EXPECT_EQ(VeltraneTest::ReadFile(folder / "other.ser"), bytes) << "the flag changes nothing";

    Model* const model = Model::Create();
    // An empty model writes 108 bytes, ending with its child count at byte 104.
    EXPECT_EQ(Saved(model).size(), 108u);
    Model* const child = Model::Create(pivot);
    child->SetPosition(0, 4, 0);
    const std::string local = Saved(child);
    // Byte 52 of the matrix holds y of the translation, and it is 4 even with a parent at (1, 2,
    // 3), because the local matrix is written.
    EXPECT_EQ(FloatAt(local, 12 + 52), 4) << "the local matrix, under a parent too";

    child->SetParent(model, false);
    Pivot::Create(model);
    const std::string tree = Saved(model);
    // Each child adds a 4-byte class id and its block: 88 for the pivot and 96 for the model child
    // with no children of its own.
    ASSERT_EQ(tree.size(), 108u + 2 * 4 + 88 + 96);
    EXPECT_EQ(IntAt(tree, 104), 2) << "two children";
    EXPECT_EQ(IntAt(tree, 108), Object::PivotClass) << "in child order";
    // The pivot's class id is at 108 and its block fills 112 through 199, so the model child's id
    // is at 200.
    EXPECT_EQ(IntAt(tree, 108 + 92), Object::ModelClass);
    model->Release();
    pivot->Release();
}

TEST_F(EntityFileTest, CamerasWriteTheirViewSettings)
{
    Camera* const camera = Camera::Create();
    camera->SetRange(0.5f, 50);
    camera->SetClearColor(0.25f, 0.5f, 0.75f, 1);
    camera->SetFOV(90);
    Pivot::Create(camera);
    Bank* const bank = Bank::Create(0);
    BankStream* const stream = BankStream::Create(bank, true);
    camera->Write(stream);
    // The bytes are copied out of the bank before the stream is deleted.
    const std::string bytes(bank->buf, static_cast<size_t>(bank->GetSize()));
    delete stream;
    // The 88-byte entity block is followed by FOV (88), clear colour (92 to 107), three modes
    // (108, 112, 116), near and far range (120, 124), child count (128), then one child's class id
    // and pivot block.
    ASSERT_EQ(bytes.size(), 88u + 4 + 16 + 12 + 8 + 4 + 4 + 88);
    EXPECT_NEAR(FloatAt(bytes, 88), 90, 1e-3);
    // The clear colour starts at 92, so 92 + 4 is its green component, 0.5.
    EXPECT_EQ(FloatAt(bytes, 92 + 4), 0.5f);
    EXPECT_EQ(IntAt(bytes, 108), camera->projectionmode);
    EXPECT_EQ(IntAt(bytes, 112), camera->drawmode);
    EXPECT_EQ(IntAt(bytes, 116), camera->clearmode);
    EXPECT_EQ(FloatAt(bytes, 120), 0.5f);
    EXPECT_EQ(FloatAt(bytes, 124), 50);
    EXPECT_EQ(IntAt(bytes, 128), 1) << "its children";
    EXPECT_EQ(IntAt(bytes, 132), Object::PivotClass);
    camera->Release();
}

TEST_F(EntityFileTest, SavedModelsLoadBack)
{
    Model* const model = Model::Box();
    model->SetPosition(1, 2, 3);
    Model* const child = Model::Sphere(8, model);
    child->SetPosition(0, 5, 0);
    Pivot::Create(child)->SetRotation(0, 90, 0);
    Camera::Create(model);
    Saved(model, "tree.ser");
    model->Release();

    // The file was saved as "tree.ser" and is loaded by "tree.SER", and the load must still
    // succeed.
    Model* const loaded = Model::Load(folder / "tree.SER");
    ASSERT_NE(loaded, nullptr);
    ExpectNear(loaded->GetPosition(), Vec3(1, 2, 3));
    ASSERT_EQ(loaded->CountSurfaces(), 1);
    // The box loads with one surface of 12 triangles.
    EXPECT_EQ(loaded->GetSurface(0)->CountTriangles(), 12);
    ASSERT_EQ(loaded->CountChildren(), 2);
    // Child order is not assumed; the model child is whichever of the two has the model class.
    Entity* const sphere = loaded->GetChild(0)->GetClass() == Object::ModelClass ? loaded->GetChild(0) : loaded->GetChild(1);
    ExpectNear(sphere->GetPosition(), Vec3(0, 5, 0));
    // The global position is the loaded parent's (1, 2, 3) plus the local (0, 5, 0).
    ExpectNear(sphere->GetPosition(true), Vec3(1, 7, 3));
    ASSERT_EQ(sphere->CountChildren(), 1);
    EXPECT_NEAR(sphere->GetChild(0)->GetRotation().y, 90, 1e-3);
    loaded->Release();
}

TEST_F(EntityFileTest, SavingFailsWhereTheFileCannotBeWritten)
{
    Pivot* const pivot = Pivot::Create();
    // Writing to /dev/full fails for lack of space, so Save must report false instead of success.
    EXPECT_FALSE(pivot->Save("/dev/full")) << "a full disk";
    EXPECT_FALSE(pivot->Save(folder / "missing/folder/pivot.ser"));
    pivot->Release();
}

TEST_F(EntityFileTest, ChildrenOfUnreadableKindsAreFatal)
{
    Model* const model = Model::Create();
    PointLight::Create(model);
    Saved(model, "lit.ser");
    model->Release();
    const std::string path = folder / "lit.ser";
    // Loading runs in a child process because an unreadable class id ends the process with status
    // 1.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { Model::Load(path); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Error: Invalid class id 6\n"), std::string::npos) << outcome.output;
}

TEST_F(EntityFileTest, DamagedEntityFilesFailWithNothingLeft)
{
    std::string deep = ModelBlock(0, ModelChunk::Ints({0}));
    // Each pass wraps the tree in a model with one child, so deep has exactly Chunk::MaxNesting
    // levels; one more wrap in the cases exceeds it.
    for (int level = 1; level < Chunk::MaxNesting; ++level) deep = ModelBlock(0, ModelChunk::Ints({1}) + deep);
    const std::pair<const char*, std::string> cases[] = {
        {"more surfaces than bytes", ModelBlock(2, ModelChunk::Ints({0, 0}))},
        {"a negative surface count", ModelBlock(-1, ModelChunk::Ints({0}))},
        {"more children than bytes", ModelBlock(0, ModelChunk::Ints({2}) + ModelChunk::Ints({1}) + Block())},
        {"a negative child count", ModelBlock(0, ModelChunk::Ints({-3}))},
        {"nested too deep", ModelBlock(0, ModelChunk::Ints({1}) + deep)},
    };
    // Sizes taken before the loop let the test check that no failed load leaves entities or
    // surfaces behind.
    const size_t entities = world->entities.Size();
    const size_t surfaces = Surface::List.size();
    VeltraneTest::LogCapture log;
    for (const auto& [name, block] : cases)
    {
        folder.Write("damaged.ser", Signature + block);
        EXPECT_EQ(Model::Load(folder / "damaged.ser", Asset::Unmanaged), nullptr) << name;
        const std::vector<std::string> lines = log.Take();
        // Each failure logs four lines, the second of which is the damage message.
        ASSERT_EQ(lines.size(), 4u) << name;
        EXPECT_EQ(lines[1], "Error: Model file is damaged.") << name;
    }
    EXPECT_EQ(world->entities.Size(), entities);
    EXPECT_EQ(Surface::List.size(), surfaces);

    folder.Write("deep.ser", Signature + deep);
    Model* const loaded = Model::Load(folder / "deep.ser");
    // The tree at the nesting limit itself must still load.
    EXPECT_NE(loaded, nullptr) << "the deepest tree allowed";
    if (loaded) loaded->Release();
}
