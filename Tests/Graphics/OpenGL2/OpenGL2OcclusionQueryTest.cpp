/*
 * Tests occlusion queries created by the driver on a drawing fixture. The fixture creates a query
 * for each test and deletes it in TearDown. Tests step it through Begin, End and Settled, which
 * syncs the frame so the count is ready, and check its state and sample count.
 */
#include <gtest/gtest.h>

#include "Graphics/OcclusionQuery.h"
#include "Graphics/OpenGL2/DrawingFixture.h"
#include "Graphics/OpenGL2/OpenGL.h"

using namespace Veltrane;

class OcclusionQueryTest : public VeltraneTest::DrawingFixture
{
protected:
    OcclusionQuery* query = nullptr;

    void SetUp() override
    {
        DrawingFixture::SetUp();
        query = GraphicsDriver::GetCurrent()->CreateOcclusionQuery();
        ASSERT_NE(query, nullptr) << "the test display counts samples";
    }

    void TearDown() override
    {
        delete query;
        DrawingFixture::TearDown();
    }

    // The library answers only once the frame has gone out.
    int Settled()
    {
        // Sync ends the frame so the query's count becomes available before the state is read.
        context->Sync(false);
        return query->GetState();
    }
};

TEST_F(OcclusionQueryTest, StatesFollowTheQueryThroughAFrame)
{
    EXPECT_EQ(query->GetState(), OcclusionQuery::NotIssued);
    // The test expects 100 before any query is issued.
    EXPECT_EQ(query->GetResult(), 100u);
    query->Begin();
    EXPECT_EQ(query->GetState(), OcclusionQuery::Running);
    // A 10 by 5 rectangle covers 50 pixels, the count expected below.
    context->DrawRect(3, 4, 10, 5, 0);
    query->End();
    const int state = query->GetState();
    EXPECT_TRUE(state == OcclusionQuery::Waiting || state == OcclusionQuery::Ready) << state;
    EXPECT_EQ(Settled(), OcclusionQuery::Ready);
    EXPECT_EQ(query->GetResult(), 50u) << "every covered pixel passes";
    EXPECT_EQ(query->GetState(), OcclusionQuery::Ready) << "ready stays ready";
    EXPECT_EQ(query->GetResult(), 50u);
    query->Begin();
    // Nothing is drawn between Begin and End, so the new count is 0.
    query->End();
    EXPECT_EQ(Settled(), OcclusionQuery::Ready);
    EXPECT_EQ(query->GetResult(), 0u) << "the next count replaces it";
    glCheckError();
}

TEST_F(OcclusionQueryTest, ResetForgetsTheCount)
{
    query->Begin();
    query->End();
    query->Reset();
    EXPECT_EQ(query->GetState(), OcclusionQuery::NotIssued);
    EXPECT_EQ(query->GetResult(), 1000u);
}

TEST_F(OcclusionQueryTest, NoQueryWithoutSupport)
{
    GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
    // The flag is restored afterwards because the driver is shared with later tests.
    driver->occlusionqueriessupported = false;
    EXPECT_EQ(driver->CreateOcclusionQuery(), nullptr);
    driver->occlusionqueriessupported = true;
}
