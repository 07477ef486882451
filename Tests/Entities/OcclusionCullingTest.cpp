/*
 * Tests for per-camera occlusion queries on entities and octree nodes. They check that each camera
 * gets its own query, and how a query's state and sample count decide culling and requeuing. They
 * also check when a query is reset, that queries unlink from cameras when their entity, camera,
 * node or world dies, and that the octree walk skips unseen nodes. TestQuery is a double whose
 * state and result the test sets. The fixture's Double helper links it into an owner's map and the
 * camera's list, as the camera would, so deleting it exercises the unlinking.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Entities/Camera.h"
#include "Entities/Model.h"
#include "Geometry/ConvexHull.h"
#include "Fixtures/SceneFixture.h"
#include "Graphics/OcclusionQuery.h"
#include "World/OctreeNode.h"

using namespace Veltrane;

namespace
{
    // A query whose answer the test sets, counting the resets it receives.
    class TestQuery : public OcclusionQuery
    {
    public:
        int state = NotIssued;
        // The starting 100 differs from the 1000 Reset leaves, so a reset shows in the answer.
        unsigned int result = 100;
        int resets = 0;

        void Reset() override
        {
            ++resets;
            state = NotIssued;
            // 1000 is well above the cull threshold of 5, so a reset query never culls.
            result = 1000;
        }
        void Begin() override {}
        void End() override {}
        unsigned int GetResult() override { return result; }
        int GetState() override { return state; }
    };
}

class OcclusionCullingTest : public VeltraneTest::SceneTest
{
protected:
    Camera* camera = nullptr;
    Entity* entity = nullptr;

    void SetUp() override
    {
        SceneTest::SetUp();
        camera = Camera::Create();
        entity = At(0, 0, 10);
        // The recursive box spans z 9 to 11. Marking it clean keeps it from being recomputed, so
        // queries are drawn with these bounds.
        entity->recursiveaabb = AABB(-1, -1, 9, 1, 1, 11);
        entity->recursiveaabbdirty = false;
        entity->SetOcclusionCullingMode(true);
        // Frame 7 gives the lastframe comparisons a known current frame.
        world->frame = 7;
    }

    // Puts a double where the camera would have made the owner's query.
    TestQuery* Double(std::map<Camera*, OcclusionQuery*>& owned, const int state, const unsigned int result)
    {
        TestQuery* const query = new TestQuery;
        query->state = state;
        query->result = result;
        query->camera = camera;
        // Stamping the current frame keeps a fresh double from being reset as missed.
        query->lastframe = world->frame;
        owned[camera] = query;
        camera->queries.push_front(query);
        // The iterator to the list front is stored so the query's removal can find its place in
        // camera->queries.
        query->cameralink = camera->queries.begin();
        return query;
    }

    TestQuery* Double(const int state, const unsigned int result)
    {
        TestQuery* const query = Double(entity->occlusionqueries, state, result);
        // With its entity set, deleting the double also empties entity->occlusionqueries.
        query->entity = entity;
        return query;
    }
};

TEST_F(OcclusionCullingTest, EachCameraGetsOneQueryOfItsOwn)
{
    Camera* const other = Camera::Create();
    OcclusionQuery* const query = entity->GetOcclusionQuery(camera);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(entity->GetOcclusionQuery(camera), query);
    OcclusionQuery* const second = entity->GetOcclusionQuery(other);
    EXPECT_NE(second, query);
    EXPECT_EQ(query->entity, entity);
    EXPECT_EQ(query->camera, camera);
    EXPECT_EQ(camera->queries.front(), query);
    EXPECT_EQ(other->queries.front(), second);
    EXPECT_EQ(query->GetState(), OcclusionQuery::NotIssued);
    EXPECT_EQ(query->GetResult(), 100u);
    other->Release();
}

TEST_F(OcclusionCullingTest, WithCullingOffNoQueryIsMade)
{
    entity->SetOcclusionCullingMode(false);
    EXPECT_FALSE(entity->GetOcclusionCullingMode());
    EXPECT_FALSE(entity->OcclusionCulled(camera));
    EXPECT_TRUE(entity->occlusionqueries.empty());
    EXPECT_TRUE(camera->queries.empty());
}

// A query culls when its stored result is below 5, unless it was never issued. Only Ready and
// NotIssued queries are queued to be drawn again this frame. Waiting and Running queries keep
// their last result unqueued.
TEST_F(OcclusionCullingTest, FewerThanFiveSamplesCull)
{
    const struct
    {
        int state;
        unsigned int result;
        bool culled;
        bool queued;
    } cases[] = {
        {OcclusionQuery::Ready, 4, true, true},       {OcclusionQuery::Ready, 5, false, true},
        {OcclusionQuery::Ready, 0, true, true},       {OcclusionQuery::Waiting, 4, true, false},
        {OcclusionQuery::Waiting, 1000, false, false}, {OcclusionQuery::NotIssued, 100, false, true},
        {OcclusionQuery::Running, 3, true, false},
    };
    for (const auto& c : cases)
    {
        TestQuery* const query = Double(c.state, c.result);
        EXPECT_EQ(entity->OcclusionCulled(camera), c.culled) << c.state << " " << c.result;
        EXPECT_EQ(camera->pendingqueries.size(), c.queued ? 1u : 0u) << c.state << " " << c.result;
        if (c.queued)
        {
            EXPECT_EQ(query->box.max.z, 11) << "drawn with the recursive box";
        }
        EXPECT_EQ(query->resets, 0);
        delete query;
        EXPECT_TRUE(camera->pendingqueries.empty()) << "a dying query leaves the frame's queue";
        EXPECT_TRUE(camera->queries.empty());
        EXPECT_TRUE(entity->occlusionqueries.empty());
    }
}

TEST_F(OcclusionCullingTest, AQueryMissedForAFrameStartsOver)
{
    const struct
    {
        int frame;
        int lastframe;
        int resets;
    } cases[] = {{7, 6, 0}, {7, 7, 0}, {7, 5, 1}, {7, -1, 0}, {0, 5, 1}, {1, 0, 0}};
    for (const auto& c : cases)
    {
        TestQuery* const query = Double(OcclusionQuery::Ready, 2);
        world->frame = c.frame;
        query->lastframe = c.lastframe;
        const bool culled = entity->OcclusionCulled(camera);
        EXPECT_EQ(query->resets, c.resets) << c.frame << " " << c.lastframe;
        EXPECT_EQ(culled, c.resets == 0) << "a reset query reports 1000";
        EXPECT_EQ(query->lastframe, c.frame);
        delete query;
    }
}

TEST_F(OcclusionCullingTest, ACameraInsideTheBoxNeverCullsIt)
{
    TestQuery* const query = Double(OcclusionQuery::Ready, 0);
    // z = 9 lies on the box's near face, which counts as inside. The query is reset and not
    // queued.
    camera->SetPosition(0, 0, 9, true);
    EXPECT_FALSE(entity->OcclusionCulled(camera));
    EXPECT_EQ(query->resets, 1);
    EXPECT_TRUE(camera->pendingqueries.empty());
}

TEST_F(OcclusionCullingTest, CulledMeansNotDrawnThisFrame)
{
    // GetCulled is true whenever lastdrawnframe is not the world's current frame.
    EXPECT_TRUE(entity->GetCulled()) << "never drawn";
    entity->lastdrawnframe = world->frame;
    EXPECT_FALSE(entity->GetCulled());
    ++world->frame;
    EXPECT_TRUE(entity->GetCulled());
    World::SetCurrent(nullptr);
    Entity* const loose = At(0, 0, 0);
    EXPECT_FALSE(loose->GetCulled()) << "no world";
    loose->Release();
}

TEST_F(OcclusionCullingTest, QueriesDieWithTheirEntity)
{
    OcclusionQuery* const query = entity->GetOcclusionQuery(camera);
    camera->pendingqueries.push_back(query);
    entity->Release();
    EXPECT_TRUE(camera->queries.empty());
    EXPECT_TRUE(camera->pendingqueries.empty());
}

TEST_F(OcclusionCullingTest, QueriesDieWithTheirCamera)
{
    entity->GetOcclusionQuery(camera);
    world->octree->GetOcclusionQuery(camera);
    camera->Release();
    EXPECT_TRUE(entity->occlusionqueries.empty());
    EXPECT_TRUE(world->octree->queries.empty());
}

TEST_F(OcclusionCullingTest, QueriesDieWithTheirNode)
{
    OctreeNode* const node = world->octree->GetChild(1, 0, 1);
    OcclusionQuery* const query = node->GetOcclusionQuery(camera);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->node, node);
    EXPECT_EQ(node->GetOcclusionQuery(camera), query);
    camera->pendingqueries.push_back(query);
    delete node;
    EXPECT_TRUE(camera->queries.empty());
    EXPECT_TRUE(camera->pendingqueries.empty());
}

TEST_F(OcclusionCullingTest, AHeldCameraOutlivesItsWorld)
{
    entity->GetOcclusionQuery(camera);
    world->octree->GetOcclusionQuery(camera);
    world->octree->GetChild(0, 0, 0)->GetOcclusionQuery(camera);
    // The extra reference keeps the camera alive. The world's release must still strip every query
    // from it.
    camera->AddRef();
    world->Release();
    world = nullptr;
    EXPECT_TRUE(camera->queries.empty());
    camera->Release();
}

TEST_F(OcclusionCullingTest, TheWalkSkipsANodeThatShowedNoSample)
{
    camera->frustum->Release();
    // A 600-unit frustum box keeps the whole test area in view, so only the occlusion query can
    // hide the model.
    camera->frustum = ConvexHull::Box(600, 600, 600);
    camera->SetPosition(-250, -250, -250, true);
    camera->occlusioncullingmode = true;
    Model* const model = Model::Box();
    model->SetPosition(100, 100, 100, true);
    world->UpdateOctree();
    OctreeNode* top = model->octreenode;
    while (top->parent != world->octree) top = top->parent;
    // Static storage lets the captureless lambda record entities.
    static std::vector<Entity*> seen;
    const auto see = [](Camera*, Entity* e, Object*) { seen.push_back(e); };
    const struct
    {
        unsigned int samples;
        Vec3 position;
        bool seen;
    } cases[] = {{0, Vec3(-250, -250, -250), false},
                 {1, Vec3(-250, -250, -250), true},
                 {0, Vec3(10, 10, 10), true}};
    for (const auto& c : cases)
    {
        camera->SetPosition(c.position, true);
        TestQuery* const query = Double(top->queries, OcclusionQuery::Ready, c.samples);
        query->node = top;
        seen.clear();
        world->ForEachVisibleEntityDo(camera, see, nullptr);
        EXPECT_EQ(seen == std::vector<Entity*>{model}, c.seen) << c.samples << " " << c.position.x;
        EXPECT_EQ(query->resets, c.position.x > 0 ? 1 : 0) << "a node holding the camera starts over";
        delete query;
        // Empties whatever the walk left queued, so the next case starts clean.
        camera->pendingqueries.clear();
    }
    model->Release();
}
