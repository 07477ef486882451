#pragma once

#include <vector>

#include "Foundation/Object.h"
#include "Math/Mat4.h"
#include "Math/Plane.h"
#include "Math/Vec2.h"

namespace Veltrane
{
    class ConvexHull;
    class Material;
    class Surface;
    class Texture;

    // One planar polygon of a convex hull: a loop of hull corners, its plane, its
    // world-aligned texture mapping and its own render surface, a fan over the loop.
    class Face : public Object
    {
    public:
        // Not owned.
        ConvexHull* hull = nullptr;
        Plane plane;
        std::vector<int> indices;
        // The lightmap coordinates of the loop's corners, as many as the owner gave.
        std::vector<Vec2> lightmapcoords;
        // One reference held.
        Surface* surface = nullptr;
        // Per hull corner its place in the loop, or -1.
        std::vector<int> indicemap;
        Plane mappingplanes[2];
        Vec2 mappingtranslation = Vec2(0, 0);
        Vec2 mappingscale = Vec2(1, 1);
        Vec2 mappingrotation = Vec2(0, 0);
        int visiblesurfaceindex = -1;
        int visiblesurfaceoffset = -1;
        int smoothgroups = 0;
        int solidsurfaceoffset = -1;
        bool visible = true;
        Material* material = nullptr;
        bool selected = false;
        Texture* lightmap = nullptr;

        ~Face() override;

        virtual Texture* GetLightmap();
        virtual void SetLightmap(Texture* texture);
        virtual Vec2 GetVertexTexCoords(const int position, const int set = 0);
        virtual void SetVertexTexCoords(const int position, const float u, const float v, const int set = 0);
        virtual void SetSelectionState(const bool state);
        virtual bool GetSelectionState();
        virtual bool Hidden();
        virtual void Hide();
        virtual void Show();
        virtual void SetVertexNormal(const int position, const float x, const float y, const float z);
        virtual void SetSmoothGroups(const int groups);
        virtual int GetSmoothGroups();
        virtual Face* Copy();
        virtual void SetMaterial(Material* material);
        virtual Material* GetMaterial();
        virtual void FixErrors();
        virtual void BuildTexCoords(const Mat4& mat);
        virtual void Invert();
        virtual void BuildSurface(const Mat4& mat);
        virtual void BuildPlane();
        virtual int ContainsVertex(const int corner);
        virtual int CountIndices();
        virtual int AddIndice(const int corner);
        virtual int GetIndiceVertex(const int position);
        virtual void SetTextureMappingTranslation(const float x, const float y);
        virtual void SetTextureMappingRotation(const float x, const float y);
        virtual void SetTextureMappingScale(const float x, const float y);
        virtual Vec2 GetTextureMappingTranslation();
        virtual Vec2 GetTextureMappingRotation();
        virtual Vec2 GetTextureMappingScale();
        virtual void SetTextureMappingPlane(const Plane& plane, const int index);
        virtual Plane GetTextureMappingPlane(const int index);

    private:
        // The face's vertex in its own, the hull's solid and its material surface, each
        // where it exists, takes the same edit.
        template <class Edit> void EditVertex(const int position, const Edit& edit);
        Surface* VisibleSurface();
    };
}
