#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "Entities/Entity.h"
#include "Graphics/Batch.h"
#include "Math/Mat4.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class ConvexHull;
    class GraphicsDriver;
    class OcclusionQuery;
    class PickInfo;
    class Stream;
    class Surface;
    class Texture;

    // The entity a world is seen through: its projection, what it clears, the switches
    // that change how the world is drawn and the per-frame state of its render pass.
    // Only a graphics driver makes cameras; the back end's kind implements the pass.
    class Camera : public Entity
    {
    public:
        static constexpr int Perspective = 1;
        static constexpr int Orthographic = 2;
        static constexpr int Wireframe = 0;
        static constexpr int Solid = 1;
        static constexpr int Textured = 2;
        static constexpr int TexturedAndLighting = 3;
        static constexpr int LAYER_SKY = 0;
        static constexpr int LAYER_BACKGROUND = 1;
        static constexpr int LAYER_FOREGROUND = 2;
        static constexpr int LAYER_WATER = 3;
        static constexpr int LAYER_TRANSPARENCY = 4;
        static constexpr int RenderHook = 101;
        static constexpr int HOOK_RENDER = 101;
        static constexpr int CullHook = 102;
        static constexpr int HOOK_CULL = 102;

        int projectionmode = Perspective;
        float zoom = 1;
        float fovtangent = 1;
        Vec2 range = Vec2(0.1f, 1000);
        float aspect = 1;
        Vec4 viewport = Vec4(0, 0, 0, 0);
        bool viewportset = false;
        int clearmode = 3;
        Vec4 clearcolor = Vec4(0, 0, 0, 0);
        int drawmode = 4;
        int drawmodes[2] = {4, 4};
        int rendermode = TexturedAndLighting;
        bool motionblurmode = false;
        Texture* colortable = nullptr;
        int lightingmode = 1;
        int texturemode = 1;
        int colormode = 1;
        bool gridmode = false;
        float gridsize = 1;
        int gridlines = 10;
        Vec4 gridcolors[3] = {Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0)};
        bool debugphysicsmode = false;
        bool debugentityboxesmode = false;
        bool debugnavigationmode = false;
        bool debugoctreemode = false;
        bool editoroverlaymode = false;
        std::vector<Vec3> overlayvertices[2];
        std::vector<Vec2> overlaycenters[2];
        ConvexHull* frustum = nullptr;
        Surface* boxsurface = nullptr;
        Surface* wireboxsurface = nullptr;
        Mat4 glprojectionmatrix;
        Mat4 projectioncameramatrix;
        Mat4 prevprojectioncameramatrix;
        // The batches the running pass gathered instances in.
        Batch::Queue batches{this};
        std::list<SortedObject> sortedobjects;
        std::list<OcclusionQuery*> pendingqueries;
        std::list<OcclusionQuery*> queries;
        int cullingchecks = 0;
        int batchesdrawn = 0;
        int instancesdrawn = 0;
        int polygonsdrawn = 0;
        int octreenodesvisited = 0;
        int queriesissued = 0;
        std::list<Camera*>::iterator cameralink;
        // The entities the running pass drew: what they queued stays until it is drawn.
        // They are kept once a script of the pass is about to run.
        KeepList drawn;

        Camera();
        ~Camera() override;

        static Camera* Create(Entity* parent = nullptr);

        virtual float GetZoom();
        virtual void SetRenderMode(const int mode);
        virtual int GetRenderMode();
        virtual int GetLightingMode();
        virtual void SetGridSize(const float size, const int lines) = 0;
        virtual void SetDebugEntityBoxesMode(const bool mode);
        virtual bool GetDebugEntityBoxesMode();
        virtual void SetDebugPhysicsMode(const bool mode);
        virtual void SetDebugNavigationMode(const bool mode);
        virtual bool GetDebugNavigationMode();
        virtual bool GetDebugPhysicsMode();
        // The steps of the render pass that do not touch the graphics library; the
        // render pass fills them.
        virtual void DrawNavMeshes();
        virtual void DrawEditorOverlay() = 0;
        virtual void ResetStats();
        virtual void DrawSortedObjects();
        virtual void DrawGrid() = 0;
        // The camera block: the entity block, the view settings and the children.
        // Nothing reads it back.
        virtual void Write(Stream* stream);
        virtual void DrawOcclusionQueries();
        virtual void DrawAABB(const AABB& box, const bool wire) = 0;
        virtual bool CullsEntity(Entity* entity);
        virtual void DrawBatches();
        // The visibility walk's call for each entity the camera sees: it draws itself and
        // its children.
        static void DrawEntity(Camera* camera, Entity* entity, Object* extra);
        virtual void DetermineVisibleEntities();
        virtual void UpdateFrustum();
        virtual bool Pick(const int x, const int y, PickInfo& pick, const float radius = 0, const bool closest = false,
                          const int collisiontype = 0);
        virtual void SetColorTable(Texture* texture);
        virtual Vec3 Project(const Vec3& point);
        virtual Vec3 UnProject(const Vec3& screen);
        virtual void SetViewport(const float x, const float y, const float width, const float height);
        virtual Vec4 GetViewport();
        virtual void SetMotionBlurMode(const bool mode);
        virtual void SetLightingMode(const int mode);
        virtual void SetTextureMode(const int mode);
        virtual void SetColorMode(const int mode);
        virtual void SetGridMode(const bool mode);
        virtual void SetDrawMode(const int mode);
        virtual void SetDrawMode(const int first, const int second);
        // Keeps the zoom with the field of view it gives, so a copy's fovtangent and
        // zoom agree; the projection mode and the switches stay the target's own.
        void CopyTo(Entity* target, const int mode) override;
        virtual Vec2 GetRange();
        virtual void SetRange(const float nearrange, const float farrange);
        virtual void SetProjectionMode(const int mode);
        virtual int GetProjectionMode();
        virtual void SetClearColor(const float r, const float g, const float b, const float a = 1);
        virtual void SetClearColor(const Vec4& color);
        virtual Vec4 GetClearColor();
        virtual void Render() = 0;
        virtual void SetZoom(const float zoom);
        virtual void SetFOV(const float fov);
        virtual float GetFOV();

        // The query kept in `owned` for this camera, made by the driver on first request
        // and listed with the camera, which owns it; null when the driver makes none.
        OcclusionQuery* GetOcclusionQuery(std::map<Camera*, OcclusionQuery*>& owned, GraphicsDriver* driver);
        // Whether the query says the box hid from this camera, with fewer than `visible`
        // samples. A query missed for a frame or more starts over, one whose box holds
        // the camera never hides it, and an idle one is queued to be drawn this frame.
        bool QueryHides(OcclusionQuery& query, const AABB& box, const unsigned int visible);

        std::string GetClassName() override;
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        void LeaveWorld() override;

    private:
        Entity* Duplicate(const int mode, const bool recursive);
    };
}
