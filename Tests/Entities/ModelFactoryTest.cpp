/*
 * Checks loading of model files built in memory with ModelChunk. FromBytes wraps bytes in a bank
 * stream and calls Model::Load, and the tests inspect the resulting surfaces, arrays, indices,
 * node transforms, colours, bones and animation keys. Damaged or empty files must fail without
 * leaving surfaces, assets, entities or active models behind, which Census snapshots before and
 * after compare. Loads by path share one factory per case-insensitive path, and unmanaged loads
 * and reloads get fresh prototypes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Entities/Bone.h"
#include "Entities/Chunk.h"
#include "Entities/Model.h"
#include "Entities/ModelFactory.h"
#include "Fixtures/ModelFileFixture.h"
#include "Fixtures/SceneFixture.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Foundation/String.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/Material.h"
#include "Graphics/VertexArray.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneFixtures::ModelChunk;
using VeltraneTest::ExpectNear;

namespace
{
    // Every damaged-file failure logs exactly this one line.
    const std::string Damaged = "Error: Model file is damaged.";

    // The bank is sized to the bytes exactly, so the stream ends where the file does. The stream
    // is deleted after the load.
    Model* FromBytes(const std::string& bytes)
    {
        Bank* const bank = Bank::Create(static_cast<int>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), bank->buf);
        BankStream* const stream = BankStream::Create(bank, true);
        Model* const model = Model::Load(stream);
        delete stream;
        return model;
    }

    Model* FromChunk(const ModelChunk& chunk) { return FromBytes(chunk.Bytes()); }

    std::vector<float> Floats(VertexArray* array)
    {
        // Each value is four bytes, so a bank of 48 bytes gives 12 floats.
        std::vector<float> values(static_cast<size_t>(array->bank->GetSize()) / 4);
        for (size_t k = 0; k < values.size(); ++k) values[k] = array->bank->PeekFloat(static_cast<int>(4 * k));
        return values;
    }

    std::vector<int> Indices(Surface* surface)
    {
        std::vector<int> indices;
        for (int k = 0; k < surface->CountIndices(); ++k) indices.push_back(surface->GetIndiceVertex(k));
        return indices;
    }

    // What a model file's load may leave behind, counted before and after.
    struct Census
    {
        // Members are read at construction, so a default-built Census is a snapshot, and ==
        // compares two of them field by field.
        size_t surfaces = Surface::List.size();
        size_t assets = Asset::List.size();
        size_t entities = World::GetCurrent()->entities.Size();
        int models = GraphicsDriver::GetCurrent()->CountActiveModels();

        bool operator==(const Census& other) const
        {
            return surfaces == other.surfaces && assets == other.assets && entities == other.entities &&
                   models == other.models;
        }
    };
}

class ModelFactoryTest : public VeltraneTest::SceneTest
{
};

TEST_F(ModelFactoryTest, ReadsNodesSurfacesArraysAndIndices)
{
    VeltraneTest::LogCapture log;
    ModelChunk quad = ModelChunk::Quad();
    quad.kids.push_back(ModelChunk::KeyValues({{"name", "quad"}}));
    Model* const model = FromChunk(ModelChunk::Root({quad}));
    ASSERT_NE(model, nullptr);
    // The returned instance is marked as the file root but not as loaded from a file, because it
    // came from a stream.
    EXPECT_TRUE(model->isfileroot);
    EXPECT_FALSE(model->loadedfromfile);
    ASSERT_EQ(model->CountSurfaces(), 1);
    Surface* const surface = model->GetSurface(0);
    EXPECT_EQ(surface->CountVertices(), 4);
    EXPECT_EQ(Indices(surface), std::vector<int>({0, 1, 2, 0, 2, 3}));
    // Two bytes per index are enough for the quad's four vertices.
    EXPECT_EQ(surface->bytesperindice, 2);
    EXPECT_EQ(Floats(surface->arrays[Surface::Position]), std::vector<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(surface->arrays[Surface::Normal]->type, Surface::Normal);
    EXPECT_EQ(surface->GetVertexTexCoords(2).x, 1);
    EXPECT_EQ(surface->GetAABB().max.y, 1) << "the surface's bounds are brought up to date";
    EXPECT_EQ(model->GetAABB(Entity::LocalAABB).max.x, 1);
    EXPECT_EQ(model->GetKeyValue("name"), "quad");
    // The model list of the world holds just this instance.
    EXPECT_EQ(model->world, world) << "an instance joins the current world; the prototype does not";
    EXPECT_EQ(world->models.size(), 1u);
    EXPECT_TRUE(log.Lines().empty());
    model->Release();
}

TEST_F(ModelFactoryTest, NodeRecordsGiveTransformsAndColours)
{
    struct Case
    {
        int id;
        std::vector<float> color;
    };
    // Node ids 2 and 3 both carry a transform and colour. The third case checks a colour other
    // than white with an alpha of 0.
    for (const Case& c : {Case{2, {1, 1, 1, 1}}, Case{3, {1, 1, 1, 1}}, Case{2, {0.25f, 0.5f, 0.75f, 0}}})
    {
        std::vector<float> record = ModelChunk::Record(1, 2, 3, c.color);
        record[0] = 2;  // scale 2 along x
        Model* const model = FromChunk(ModelChunk::Root({ModelChunk::Node(c.id, record)}));
        ASSERT_NE(model, nullptr);
        ExpectNear(model->GetPosition(), Vec3(1, 2, 3));
        ExpectNear(model->GetScale(), Vec3(2, 1, 1));
        const Vec4 color = model->GetColor(COLOR_DIFFUSE);
        EXPECT_FLOAT_EQ(color.x, c.color[0]);
        EXPECT_FLOAT_EQ(color.y, c.color[1]);
        EXPECT_FLOAT_EQ(color.z, c.color[2]);
        EXPECT_FLOAT_EQ(color.w, c.color[3]);
        // The w component of the matrix's translation row is 1.
        EXPECT_EQ(model->mat.t.w, 1);
        model->Release();
    }
}

TEST_F(ModelFactoryTest, ChildrenBonesAndAnimationsFollowTheFile)
{
    const ModelChunk file = ModelChunk::Root({ModelChunk::Model(
        {ModelChunk::Model({ModelChunk::KeyValues({{"name", "first"}})}, 1, 0, 0),
         ModelChunk::Bone(2,
                          {ModelChunk::KeyValues({{"name", "second"}}),
                           ModelChunk::Model({ModelChunk::Animation({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})})},
                          0, 5, 0)},
        0, 0, 1)});
    // The root model at (0,0,1) has a plain child and a bone at (0,5,0) that carries an animated
    // grandchild.
    Model* const model = FromChunk(file);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->CountChildren(), 2);
    EXPECT_EQ(model->GetChild(0)->GetKeyValue("name"), "first") << "an instance lists its children in file order";
    Entity* const second = model->GetChild(1);
    ASSERT_EQ(second->GetClass(), Object::BoneClass);
    Bone* const bone = static_cast<Bone*>(second);
    EXPECT_EQ(bone->boneindex, 2);
    EXPECT_TRUE(bone->loadedfromfile);
    // The bone's global position adds its local (0,5,0) to the parent's (0,0,1).
    ExpectNear(bone->GetPosition(true), Vec3(0, 5, 1));
    // The root's space seen from the bone.
    ExpectNear(bone->inversebindmatrix.GetTranslation(), Vec3(0, -5, 0));
    EXPECT_EQ(bone->GetFileRoot(), model);
    Entity* const grandchild = bone->GetChild(0);
    ASSERT_EQ(grandchild->animationkeys.size(), 1u);
    // Three frames of seven floats each give 21. Frame 1 starts at index 7, its x is 7 and its
    // quaternion w is 7 + 6 = 13.
    EXPECT_EQ(grandchild->animationkeys[0].size(), 21u);
    EXPECT_EQ(grandchild->animationkeys[0][7], 1) << "frame 1's x";
    EXPECT_EQ(grandchild->animationkeys[0][13], 1) << "frame 1's quaternion w";
    // Each ancestor of an animated node gets that sequence's length, 3, with an empty key list.
    for (Entity* const ancestor : {static_cast<Entity*>(bone), static_cast<Entity*>(model)})
    {
        EXPECT_EQ(ancestor->animationlengths, std::vector<int>({3}));
        ASSERT_EQ(ancestor->animationkeys.size(), 1u);
        EXPECT_TRUE(ancestor->animationkeys[0].empty());
    }
    EXPECT_EQ(model->GetChild(0)->animationlengths.size(), 0u) << "siblings are not ancestors";
    model->Release();
}

TEST_F(ModelFactoryTest, AncestorsKeepTheLongerLength)
{
    const ModelChunk file = ModelChunk::Root({ModelChunk::Model(
        {ModelChunk::Model({ModelChunk::Animation({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}})}),
         ModelChunk::Model({ModelChunk::Animation({{0, 0, 0}, {0, 0, 0}})})})});
    Model* const model = FromChunk(file);
    ASSERT_NE(model, nullptr);
    // Of two children's sequences of lengths 4 and 2, the parent keeps 4.
    EXPECT_EQ(model->animationlengths, std::vector<int>({4}));
    model->Release();
}

TEST_F(ModelFactoryTest, ArraysByKindAndIndexWidths)
{
    VeltraneTest::LogCapture log;
    const ModelChunk surface = ModelChunk::Surface({
        ModelChunk::FloatArray(1, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0}),
        ModelChunk::FloatArray(3, 2, {1, 1, 1, 1, 1, 1}),
        ModelChunk::FloatArray(3, 2, {2, 2, 2, 2, 2, 2}),
        ModelChunk::FloatArray(3, 2, {3, 3, 3, 3, 3, 3}),
        ModelChunk::ByteArray(4, {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}),
        ModelChunk::FloatArray(5, 3, {1, 0, 0, 1, 0, 0, 1, 0, 0}),
        ModelChunk::FloatArray(6, 3, {0, 1, 0, 0, 1, 0, 0, 1, 0}),
        ModelChunk::ByteArray(7, {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
        ModelChunk::ByteArray(8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}),
        ModelChunk::FloatArray(9, 1, {7, 7, 7}),
        ModelChunk::Unknown(9, "", {ModelChunk::Unknown(0)}),
    });
    Model* const model = FromChunk(ModelChunk::Root({ModelChunk::Model({surface})}));
    ASSERT_NE(model, nullptr);
    // The unknown chunk and the unknown chunk inside it log one line each, and loading goes on.
    EXPECT_EQ(log.Lines(), std::vector<std::string>(2, "Unknown chunk in model file."));
    Surface* const s = model->GetSurface(0);
    EXPECT_EQ(s->GetVertexTexCoords(0, 0).x, 1) << "the first texture coordinates fill set 0";
    EXPECT_EQ(s->GetVertexTexCoords(0, 1).x, 3) << "a third replaces set 1";
    EXPECT_EQ(s->arrays[Surface::TexCoords1]->type, Surface::TexCoords1);
    EXPECT_EQ(s->arrays[Surface::Color]->bank->PeekByte(0), 255) << "colour bytes enter as stored";
    EXPECT_EQ(s->GetVertexTangent(0).x, 1);
    EXPECT_EQ(s->GetVertexBinormal(0).y, 1);
    EXPECT_EQ(s->GetVertexBoneIndice(0, 0), 2);
    EXPECT_EQ(s->arrays[Surface::BoneWeights]->type, Surface::BoneWeights);
    EXPECT_EQ(s->arrays[Surface::BoneIndices]->datatype, VertexArray::UnsignedByte);
    model->Release();

    struct Case
    {
        std::vector<ModelChunk> indices;
        int width;
        std::vector<int> read;
    };
    // Index chunk types 2 and 4 read two-byte indices and type 7 reads four-byte ones. An empty
    // type-5 chunk after a set leaves no indices at width 4. The hand-built type-6 chunk replaces
    // the earlier set and reads back as 0, 1, 2 at width 2.
    const Case cases[] = {
        {{ModelChunk::Indices(2, {2, 1, 0})}, 2, {2, 1, 0}},
        {{ModelChunk::Indices(4, {0, 2, 1})}, 2, {0, 2, 1}},
        {{ModelChunk::Indices(7, {1, 2, 0})}, 4, {1, 2, 0}},
        {{ModelChunk::Indices(7, {1, 2, 0}), ModelChunk::Indices(5, {})}, 4, {}},
        {{ModelChunk::Indices(2, {1, 2, 0}), {6, ModelChunk::Ints({3, 0, 5}) + ModelChunk::Ints({0}).substr(0, 2) +
                                                 std::string("\1\0\2\0", 4)}},
         2, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        std::vector<ModelChunk> kids = {ModelChunk::FloatArray(1, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0})};
        kids.insert(kids.end(), c.indices.begin(), c.indices.end());
        Model* const indexed = FromChunk(ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface(kids)})}));
        ASSERT_NE(indexed, nullptr);
        EXPECT_EQ(indexed->GetSurface(0)->bytesperindice, c.width);
        EXPECT_EQ(Indices(indexed->GetSurface(0)), c.read);
        indexed->Release();
    }
}

TEST_F(ModelFactoryTest, EmptyFilesLoadNothing)
{
    const Census before;
    // Zero bytes, five bytes, a root with no children and a root with only an unknown chunk all
    // give null and leave the census unchanged.
    for (const std::string& bytes : {std::string(), std::string(5, '\1'), ModelChunk::Root({}).Bytes(),
                                     ModelChunk::Root({ModelChunk::Unknown(9)}).Bytes()})
    {
        EXPECT_EQ(FromBytes(bytes), nullptr);
    }
    EXPECT_TRUE(before == Census());
    Bank* const bank = Bank::Create(3);
    BankStream* const stream = BankStream::Create(bank, true);
    ModelFactory* const factory = new ModelFactory;
    // Reload reports success for a three-byte stream, yet the factory has no prototype to make an
    // instance from.
    EXPECT_TRUE(factory->Reload(stream, 0)) << "a file below six bytes is an empty model file";
    EXPECT_EQ(factory->Instance(), nullptr);
    factory->Release();
    delete stream;
}

// A root of version 2, or an unknown chunk type at the top, gives null without logging, unlike a
// damaged file.
TEST_F(ModelFactoryTest, RootsOtherThanVersionOneFailWithoutALine)
{
    VeltraneTest::LogCapture log;
    EXPECT_EQ(FromChunk(ModelChunk::Root({ModelChunk::Model()}, 2)), nullptr);
    EXPECT_EQ(FromChunk(ModelChunk::Unknown(3, ModelChunk::Ints({1}), {ModelChunk::Model()})), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ModelFactoryTest, DamagedFilesFailBeforeAnythingIsMade)
{
    const std::vector<float> three = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const ModelChunk positions = ModelChunk::FloatArray(1, 3, three);
    // nested(d, inner) wraps inner until it is d Model levels deep. The "nested too deep" case is
    // therefore one level deeper than the tree that loads at the end.
    auto nested = [](const int depth, ModelChunk inner) {
        for (int level = 1; level < depth; ++level) inner = ModelChunk::Model({inner});
        return inner;
    };
    // The stated size, child count or key line count is bigger than the bytes that follow, or, for
    // negative, below zero.
    ModelChunk longsize = ModelChunk::Model();
    longsize.statedsize = 0x7fffffff;
    ModelChunk manykids = ModelChunk::Model({ModelChunk::Model()});
    manykids.statedkids = 2;
    ModelChunk negative = ModelChunk::Model();
    negative.statedsize = -4;
    ModelChunk keys = ModelChunk::KeyValues({{"name", "x"}});
    keys.data = ModelChunk::Ints({3}) + "name\nx\n";
    const std::pair<const char*, ModelChunk> cases[] = {
        {"a size past the end", ModelChunk::Root({longsize})},
        {"a negative size", ModelChunk::Root({negative})},
        {"more children than bytes", ModelChunk::Root({manykids})},
        {"nested too deep", ModelChunk::Root({ModelChunk::Model({nested(Chunk::MaxNesting - 1, ModelChunk::Model())})})},
        {"a short node", ModelChunk::Root({ModelChunk::Node(2, {1, 0, 0})})},
        {"a short bone", ModelChunk::Root({ModelChunk::Model({ModelChunk::Node(4, ModelChunk::Record())})})},
        {"a bone first", ModelChunk::Root({ModelChunk::Bone(0)})},
        {"a second parentless node", ModelChunk::Root({ModelChunk::Model(), ModelChunk::Model()})},
        {"a root inside a node", ModelChunk::Root({ModelChunk::Model({ModelChunk::Root({})})})},
        {"a surface under a bone", ModelChunk::Root({ModelChunk::Model({ModelChunk::Bone(0, {ModelChunk::Surface({})})})})},
        {"a surface under the root", ModelChunk::Root({ModelChunk::Surface({}), ModelChunk::Model()})},
        {"an array outside a surface", ModelChunk::Root({ModelChunk::Model({positions})})},
        {"a node under a surface", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({ModelChunk::Model()})})})},
        {"a node under an unknown chunk", ModelChunk::Root({ModelChunk::Model({ModelChunk::Unknown(9, "", {ModelChunk::Model()})})})},
        {"key-values under the root", ModelChunk::Root({ModelChunk::KeyValues({}), ModelChunk::Model()})},
        {"an animation under a surface", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({ModelChunk::Animation({})})})})},
        {"positions of two floats", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({ModelChunk::FloatArray(1, 2, {0, 0, 1, 0, 0, 1})})})})},
        {"arrays of two vertex counts", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({positions, ModelChunk::FloatArray(2, 3, {0, 0, 1})})})})},
        {"array bytes past the chunk", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({ModelChunk::Array(4, 1, 8, 3, ModelChunk::Floats(three))})})})},
        {"a huge element count", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({ModelChunk::Array(2, 9, 9, 0x40000000, "")})})})},
        {"an index past the vertices", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({positions, ModelChunk::Indices(4, {0, 1, 3})})})})},
        {"a four-byte index past the vertices", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({positions, ModelChunk::Indices(7, {0, 1, 0x80000000u})})})})},
        {"indices without vertices", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({ModelChunk::Indices(4, {0})})})})},
        {"more indices than bytes", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({positions, {6, ModelChunk::Ints({9, 0, 4})}})})})},
        {"an array header cut short", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({{5, ModelChunk::Ints({3, 1})}})})})},
        {"an index header cut short", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({positions, {6, ModelChunk::Ints({0})}})})})},
        {"more key lines than bytes", ModelChunk::Root({ModelChunk::Model({keys})})},
        {"more frames than bytes", ModelChunk::Root({ModelChunk::Model({{8, ModelChunk::Ints({2}) + std::string(64, '\0')}})})},
    };
    // A long chain whose last node has many empty sequences would give every ancestor
    // as many entries.
    ModelChunk chain = ModelChunk::Model(std::vector<ModelChunk>(400, ModelChunk::Animation({})));
    // Forty more levels put 41 ancestors above the 400 empty sequences, each of which would need
    // 400 entries.
    for (int level = 0; level < 40; ++level) chain = ModelChunk::Model({chain});
    const Census before;
    VeltraneTest::LogCapture log;
    // Each damaged file must give null and exactly one damaged line, taken after each load so
    // lines cannot pile up across cases.
    EXPECT_EQ(FromChunk(ModelChunk::Root({chain})), nullptr) << "more sequence entries than bytes";
    EXPECT_EQ(log.Take(), std::vector<std::string>({Damaged}));
    for (const auto& [name, file] : cases)
    {
        EXPECT_EQ(FromChunk(file), nullptr) << name;
        EXPECT_EQ(log.Take(), std::vector<std::string>({Damaged})) << name;
    }
    // Eight bytes are too few for a whole chunk header.
    EXPECT_EQ(FromBytes(ModelChunk::Ints({1, 0})), nullptr) << "a header cut short";
    EXPECT_EQ(log.Take(), std::vector<std::string>({Damaged}));
    // Every failure above, including the too-long chain, leaves the counts where they were before.
    EXPECT_TRUE(before == Census()) << "nothing is left behind";

    // The deepest tree allowed still loads.
    Model* const deep = FromChunk(ModelChunk::Root({ModelChunk::Model({nested(Chunk::MaxNesting - 2, ModelChunk::Model())})}));
    EXPECT_NE(deep, nullptr);
    if (deep) deep->Release();
}

TEST_F(ModelFactoryTest, FactoriesAreSharedByPathAndDieWithTheirLastInstance)
{
    const VeltraneTest::TempFolder folder;
    ASSERT_TRUE(ModelChunk::Root({ModelChunk::Quad()}).Write(folder / "crate.mdl"));
    const std::string path = folder / "crate.mdl";
    GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
    const int models = graphics->CountActiveModels();
    VeltraneTest::LogCapture log;

    // The second path differs only in case, so it finds the cached factory. The file is read once,
    // the surface is shared, and the driver counts one more active model.
    Model* const first = Model::Load(path);
    Model* const second = Model::Load(folder.path + "/CRATE.MDL");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Loading model \"" + path + "\""})) << "one read for both";
    EXPECT_EQ(first->factory, second->factory);
    EXPECT_EQ(first->factory->GetRefCount(), 2);
    EXPECT_EQ(first->GetSurface(0), second->GetSurface(0));
    EXPECT_EQ(graphics->CountActiveModels(), models + 1);

    // An unmanaged load reads the file again into its own factory. The cache keeps the first
    // factory, and releasing the unmanaged model deletes only its own.
    Model* const own = Model::Load(path, Asset::Unmanaged);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Loading model \"" + path + "\""})) << "unmanaged reads again";
    EXPECT_NE(own->factory, first->factory);
    EXPECT_EQ(graphics->FindAsset(String::Lower(path)), first->factory) << "and stays out of the cache";
    own->Release();
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Deleting model \"" + path + "\""}));

    // A reload replaces the prototype; live instances keep the surfaces they share.
    Surface* const kept = first->GetSurface(0);
    EXPECT_TRUE(first->factory->Reload(0));
    // A count of 2 matches the two instances that still hold the old surface after the reload. A
    // model loaded after the reload gets the new four-vertex surface.
    EXPECT_EQ(kept->GetRefCount(), 2);
    Model* const third = Model::Load(path);
    EXPECT_NE(third->GetSurface(0), kept);
    EXPECT_EQ(third->GetSurface(0)->CountVertices(), 4);
    log.Take();

    // Only the last release deletes the shared factory, which leaves the cache and brings the
    // active model count back.
    for (Model* const model : {first, second, third}) model->Release();
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Deleting model \"" + path + "\""}));
    EXPECT_EQ(graphics->FindAsset(String::Lower(path)), nullptr);
    EXPECT_EQ(graphics->CountActiveModels(), models);
}

TEST_F(ModelFactoryTest, FailedLoadsPrintTheirLinesInOrder)
{
    const VeltraneTest::TempFolder folder;
    folder.Write("empty.mdl", "");
    VeltraneTest::LogCapture log;
    // A failed load logs its start, the deletion of its factory and the error, in that order. A
    // missing file adds a read failure second, and neither path stays cached.
    for (const std::string name : {"missing.mdl", "empty.mdl"})
    {
        const std::string path = folder / name;
        EXPECT_EQ(Model::Load(path), nullptr);
        std::vector<std::string> lines = {"Loading model \"" + path + "\"", "Deleting model \"" + path + "\"",
                                          "Error: Failed to load model \"" + path + "\"."};
        if (name == std::string("missing.mdl")) lines.insert(lines.begin() + 1, "Failed to read file " + path);
        EXPECT_EQ(log.Take(), lines);
        EXPECT_EQ(GraphicsDriver::GetCurrent()->FindAsset(String::Lower(path)), nullptr);
    }

    GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
    const auto backend = GraphicsDriver::Backend;
    // With no graphics driver the load logs only the error line. The driver and backend are put
    // back afterwards for the fixture.
    GraphicsDriver::Backend = nullptr;
    GraphicsDriver::SetCurrent(nullptr);
    EXPECT_EQ(Model::Load(folder / "missing.mdl"), nullptr);
    GraphicsDriver::Backend = backend;
    GraphicsDriver::SetCurrent(graphics);
    EXPECT_EQ(log.Take(), std::vector<std::string>({"Error: Failed to load model \"" + folder / "missing.mdl" + "\"."}));
}

TEST_F(ModelFactoryTest, MaterialNamesAreLookedUpBesideTheModel)
{
    const VeltraneTest::TempFolder folder;
    // The working folder makes the relative path Models/thing.mdl resolve inside the temp folder.
    const VeltraneTest::WorkingFolder working(folder.path);
    folder.Write("Models/Textures/wall.mat", "");
    folder.Write("Models/stone.mat", "");
    folder.Write("brick.mat", "");
    struct Case
    {
        std::string value;
        std::string material;
    };
    // A relative value, with either kind of slash, is looked up under the model's folder with the
    // .mat extension. If that fails, the bare name is looked up beside the model, and then at the
    // top folder. A name found nowhere leaves the surface without a material.
    const Case cases[] = {
        {"Textures\\wall.tga", folder / "Models/Textures/wall.mat"},
        {"Textures/stone", folder / "Models/stone.mat"},
        {"C:\\Art\\brick.tga", folder / "brick.mat"},
        {"/art/brick", folder / "brick.mat"},
        {"nowhere", ""},
    };
    for (const Case& c : cases)
    {
        // Only the material key picks a material. The other key is ignored.
        const ModelChunk surface = ModelChunk::Surface({ModelChunk::KeyValues({{"material", c.value}, {"other", "x"}})});
        ASSERT_TRUE(ModelChunk::Root({ModelChunk::Model({surface})}).Write(folder / "Models/thing.mdl"));
        Model* const model = Model::Load("Models/thing.mdl", Asset::Unmanaged);
        ASSERT_NE(model, nullptr);
        Material* const material = model->GetSurface(0)->GetMaterial();
        EXPECT_EQ(material ? material->GetPath() : "", c.material) << c.value;
        model->Release();
    }
}
