#pragma once

#include <cstdint>
#include <list>
#include <vector>
#include <string>

#include "Foundation/Object.h"
#include "Math/AABB.h"
#include "Math/Mat4.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Asset;
    class Batch;
    class Entity;
    class GraphicsDriver;
    class IndiceArray;
    class Material;
    class OctreeNode;
    class PickInfo;
    class Texture;
    class Vertex;
    class VertexArray;

    // One mesh with one material. Attribute data is kept per attribute, each in its own
    // vertex array in the form the driver uploads; arrays other than the positions appear
    // only once a vertex carries a value other than the attribute's default.
    class Surface : public Object
    {
    public:
        // The attribute slots: the array's type and the shader attribute index. Slot 4
        // carries nothing.
        static constexpr int Position = 0;
        static constexpr int Normal = 1;
        static constexpr int TexCoords0 = 2;
        static constexpr int TexCoords1 = 3;
        static constexpr int Color = 5;
        static constexpr int Binormal = 6;
        static constexpr int Tangent = 7;
        static constexpr int BoneWeights = 8;
        static constexpr int BoneIndices = 9;
        static constexpr int SlotCount = 10;

        static constexpr int Triangles = 1;
        static constexpr int Lines = 2;
        static constexpr int Points = 3;
        static constexpr int Quads = 4;

        // Every live surface, newest first. Holds no reference.
        static std::list<Surface*> List;

        // Read by the two orderings below; UpdateNormals and Optimize set them on entry.
        static float UpdateNormalsLinearTolerance;
        // The cosine of the crease angle.
        static float UpdateNormalsAngularTolerance;
        static float OptimizeTolerance;

        // The physics layer stands above this one and fills these at start-up: the shape
        // made from a surface's triangles (null when none can be made), and a pick against
        // such a shape. Without them no pick shape is made and every pick misses.
        static Object* (*PolyMeshBackend)(Surface* surface);
        static bool (*PickBackend)(Object* shape, const Vec3& p0, const Vec3& p1, PickInfo& pick,
                                   const Vec3& radius, const bool closest);

        // One slot of a skeleton as skinning reads it: the bone's global and bind
        // matrices and the sixteen floats of its skinning matrix, all null when the slot
        // is empty.
        struct SkinBone
        {
            const Mat4* mat = nullptr;
            const Mat4* bind = nullptr;
            float* skin = nullptr;
        };
        // A vertex names its bones with a byte each.
        static constexpr int MaxSkinBones = 256;
        // The entity layer stands above this one and fills this at start-up: the global
        // matrix of a model file's root, with its bone slots in order.
        static const Mat4* (*SkeletonBackend)(Entity* root, std::vector<SkinBone>& bones);

        // The index record that follows the second texture coordinates in a serialized
        // block, so that a saved surface keeps its faces.
        static constexpr int IndexRecord = 100;

        // Built from the triangles by the physics layer on demand; counted, and released
        // by every edit of vertices or indices.
        Object* pickshape = nullptr;
        bool boundschanged = false;
        GraphicsDriver* driver;
        Material* material = nullptr;
        int primitivetype = Triangles;
        // Counted; a face's own surface carries the face's, a merged scene surface the
        // one its faces share; bound to the lightmap unit while drawing.
        Texture* lightmap = nullptr;
        VertexArray* arrays[SlotCount] = {};
        VertexArray* skinnedpositions = nullptr;
        VertexArray* skinnednormals = nullptr;
        IndiceArray* indices = nullptr;
        AABB aabb;
        bool boundsdirty = false;
        bool tangentsdirty = false;
        bool treedirty = false;
        std::list<Surface*>::iterator listentry;
        int bytesperindice = 2;
        // Made by the driver's surface, deleted here.
        Batch* batch = nullptr;

        Surface();
        ~Surface() override;

        // Null when no graphics driver can be started.
        static Surface* Create();
        // Whether a surface of `parts` alike parts, each of so many vertices and indices,
        // can number them all, and hold them in arrays whose byte sizes are, with int. The
        // counts are never multiplied out, so a builder's counts cannot wrap on their way
        // here however large its argument.
        static bool Countable(const int64_t parts, const int64_t vertices, const int64_t indices);

        virtual AABB GetAABB();
        virtual Material* GetMaterial();
        virtual void CopyTo(Surface* target);
        virtual int CountFaces();
        virtual int CountIndicesPerFace();
        virtual Vec3 GetVertexBinormal(const int vertex);
        virtual Vec3 GetVertexTangent(const int vertex);
        virtual void Clear();
        virtual void SetMaterial(Material* material);
        // The same texture again keeps its count.
        void SetLightmap(Texture* texture);
        virtual int CountVertices();
        virtual void Lock();
        virtual void Unlock();
        virtual void UpdateAABB();
        virtual Surface* Copy() = 0;
        virtual int CountTriangles();
        virtual int CountIndices();
        virtual int AddTriangle(const int a, const int b, const int c);
        virtual int AddIndice(const int vertex);
        virtual int AddVertex(const float x, const float y, const float z, const float nx = 0, const float ny = 0,
                              const float nz = 0, const float tu0 = 0, const float tv0 = 0, const float tu1 = 0,
                              const float tv1 = 0, const float r = 1, const float g = 1, const float b = 1,
                              const float a = 1);
        virtual int AddVertex(const Vec3& position, const Vec3& normal, const Vec2& texcoords0,
                              const Vec2& texcoords1, const Vec4& color);
        virtual void SetVertexPosition(const int vertex, const float x, const float y, const float z);
        virtual void SetVertexNormal(const int vertex, const float x, const float y, const float z);
        virtual void SetVertexNormal(const int vertex, const Vec3& normal);
        virtual void SetVertexPosition(const int vertex, const Vec3& position);
        virtual void SetVertexTexCoords(const int vertex, const Vec2& texcoords, const int texcoordset = 0);
        virtual void SetVertexColor(const int vertex, const Vec4& color);
        virtual void SetVertexTangent(const int vertex, const float x, const float y, const float z);
        virtual void SetVertexBinormal(const int vertex, const float x, const float y, const float z);
        virtual void SetVertexTexCoords(const int vertex, const float u, const float v, const int texcoordset = 0);
        virtual void SetVertexColor(const int vertex, const float r, const float g, const float b, const float a);
        virtual Vec3 GetVertexPosition(const int vertex);
        virtual Vec3 GetVertexNormal(const int vertex);
        virtual Vec2 GetVertexTexCoords(const int vertex, const int texcoordset = 0);
        virtual Vec4 GetVertexColor(const int vertex);
        virtual int GetTriangleVertex(const int triangle, const int corner);
        virtual Vec3 GetTriangleNormal(const int triangle);
        virtual int GetIndiceVertex(const int index);
        virtual void Enable(const int flags);
        virtual void Draw() = 0;
        virtual void Disable();
        virtual void SetTriangleVertex(const int triangle, const int corner, const int vertex);
        virtual void SetIndiceVertex(const int index, const int vertex);
        virtual int GetVertexBoneIndice(const int vertex, const int bone);
        virtual float GetVertexBoneWeight(const int vertex, const int bone);
        virtual void SetVertexBoneWeight(const int vertex, const int bone, const float weight);
        virtual void SetVertexBoneIndice(const int vertex, const int bone, const int index);

        // Normals, tangents and welding
        virtual void UpdateNormals(const bool mode = false, const float lineartolerance = 0.01f,
                                   const float angulartolerance = 180);
        virtual bool UpdateTangentsAndBinormals();
        virtual void Optimize(const float tolerance = 0);
        virtual void Facet();
        virtual void Unweld();
        virtual void FlipNormals();
        // Orderings of maps keyed by position and by whole vertex: values within the
        // tolerance are the same key. Not strict orderings, so they only ever decide
        // whether two keys are one.
        static bool UpdateNormalsCompare(const Vec3& a, const Vec3& b);
        static bool OptimizeCompare(const Vertex& a, const Vertex& b);

        // Texture mapping, transforms and merging
        virtual void Transform(const Mat4& matrix);
        virtual void Translate(const float x, const float y, const float z);
        virtual void Rotate(const float pitch, const float yaw, const float roll);
        virtual void Scale(const float x, const float y, const float z);
        virtual void UpdateTexCoords(const int mode, const Mat4& matrix, const float scalex = 1,
                                     const float scaley = 1, const int texcoordset = 0);
        virtual void Add(Surface* target, const Mat4& matrix);

        // Picking
        virtual Object* CreateShapePolyMesh(const bool);
        virtual bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const Vec3& radius = Vec3(0, 0, 0),
                          const bool closest = false);
        virtual void Update(const bool force = false);
        // Writes the positions and normals the root's bones give the vertices into the
        // skinned copies, which drawing binds in place of the arrays they copy.
        virtual void UpdateSkinning(Entity* root);
        // Surfaces keep no tree of their triangles, so a box extracts nothing.
        virtual Surface* Extract(const AABB& box);
        virtual void UpdateTree();
        static const char* ExtractCallback(OctreeNode* node, const AABB& box, const char* data);

        std::string GetClassName() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;

    protected:
        void ReleasePickShape();

    private:
        int BytesPerVertex(const int slot) const;
        // Grows an existing array to the vertex count, new vertices taking the stored
        // form of the attribute's default.
        void Grow(const int slot, const int count);
        // The array of the slot, made and filled with defaults for every vertex if needed.
        VertexArray* Require(const int slot);
        void WriteFloats(const int slot, const int vertex, const float* values, const int count);
        void ReadFloats(const int slot, const int vertex, float* values, const int count);
        void SetVector(const int slot, const int vertex, const Vec3& value);
        Vec3 GetVector(const int slot, const int vertex);
        void WriteBytes(const int slot, const int vertex, const unsigned char* bytes);
        void WriteByte(const int slot, const int vertex, const int index, const unsigned char value);
        // Index arrays of 16-bit entries become 32-bit ones, every index kept.
        void WidenIndices();
        void WriteIndice(const int index, const int vertex);
        IndiceArray* RequireIndices();
        Vertex GetVertex(const int vertex);
        // An index after the last whole triangle that names no vertex (a script may add
        // the vertex later). Such an index is no face and the passes do not read it.
        bool Stray(const int index);
        // Deletes every vertex attribute array, the skinned copies too; the indices stay.
        void DeleteVertexArrays();
        // Adds the vertices in order with their bone slots whose weight is above 0.
        void AddVertices(const std::vector<Vertex>& vertices);
        void SetNormalsFromSums(const std::vector<Vec3>& sums);
        void SmoothByPosition();
        void SmoothByCrease();
        // The texture coordinates of the box projection, one face direction per triangle.
        void BoxMap(const Mat4& matrix, const float scalex, const float scaley, const int texcoordset);
        void ReadBlock(Stream* stream);
        // Remakes the copy when it does not hold as many bytes as its source.
        static void RefreshCopy(VertexArray*& copy, VertexArray* source);
        // Skins the vertices every array read holds, by the skinning matrices of the slots.
        void SkinVertices(const float* const* skins, const int count);
        // The indices of a block's index record when they fit the vertices read, otherwise
        // an empty index array.
        void AdoptIndices(VertexArray* record);
    };
}
