/*
 * Stores one mesh as per-slot vertex arrays plus an index array of 2- or 4-byte entries, each
 * backed by a Bank and created through the graphics driver current at construction. Every array
 * except positions is created only when a value differs from its default. Each edit writes the
 * bank, unlocks the array and sets the bounds, tangent and tree flags, and geometry edits also
 * drop the cached pick shape, which Update or Pick rebuilds. Welding, smoothing and faceting read
 * vertices into Vertex records, rewrite the indices, then delete every array and add the records
 * back. Skinning writes copies of positions and normals that Enable binds instead of the
 * originals.
 */
#include "Geometry/Surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Foundation/Stream.h"
#include "Geometry/KeyGrid.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Vertex.h"
#include "Graphics/Batch.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/Material.h"
#include "Graphics/Texture.h"
#include "Graphics/VertexArray.h"
#include "Math/FastMath.h"
#include "Math/Math.h"
#include "Math/Transform.h"
#include "Math/Triangle.h"

namespace Veltrane
{
    // Every constructed surface, newest first; listentry lets the destructor erase its own entry
    // without a search.
    std::list<Surface*> Surface::List;
    // The tolerances are static because the compare functions are plain function pointers without
    // state. UpdateNormals and Optimize set them before any comparison is made.
    float Surface::UpdateNormalsLinearTolerance = 0;
    float Surface::UpdateNormalsAngularTolerance = 0;
    float Surface::OptimizeTolerance = 0;
    // These stay null until set elsewhere; while null, CreateShapePolyMesh returns nullptr, Pick
    // returns false and UpdateSkinning returns without work.
    Object* (*Surface::PolyMeshBackend)(Surface* surface) = nullptr;
    const Mat4* (*Surface::SkeletonBackend)(Entity* root, std::vector<SkinBone>& bones) = nullptr;
    bool (*Surface::PickBackend)(Object* shape, const Vec3& p0, const Vec3& p1, PickInfo& pick, const Vec3& radius,
                                 const bool closest) = nullptr;

    namespace
    {
        struct Layout
        {
            int datatype;
            int elements;
        };

        // Data type and values per vertex of each slot.
        const Layout Layouts[Surface::SlotCount] = {
            {VertexArray::Float, 3}, {VertexArray::Float, 3}, {VertexArray::Float, 2}, {VertexArray::Float, 2},
            {0, 0},                  {VertexArray::UnsignedByte, 4}, {VertexArray::Float, 3},
            {VertexArray::Float, 3}, {VertexArray::UnsignedByte, 4}, {VertexArray::UnsignedByte, 4}};

        // The arrays that edits flag, uploads and draws walk: every slot but the bones.
        const int Drawn[] = {Surface::Position, Surface::Normal, Surface::TexCoords0, Surface::TexCoords1,
                             Surface::Color, Surface::Tangent, Surface::Binormal};

        // A stored byte: clamped to 0 to 255 and truncated; NaN stores 0, where a cast
        // would be undefined.
        unsigned char ByteOf(const float value)
        {
            // Casting NaN to an integer is undefined, so NaN maps to 0.
            if (std::isnan(value)) return 0;
            // Clamp, then truncate: 12.7 stores 12.
            return static_cast<unsigned char>(Math::Clamp(value, 0, 255));
        }

        // Round first, so 12.7 stores 13.
        unsigned char RoundedByte(const float value) { return ByteOf(Math::Round(value)); }

        // Red, green and blue are stored inverted, so that a source reading zero is white.
        float DecodeInverted(const unsigned char byte) { return 1.0f - byte / 255.0f; }

        // -0.0 also counts as zero here.
        bool IsZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

        // Only the bytes past the old size are filled, repeating the pattern once per stride. For
        // example, growing Color from 8 to 16 bytes writes 0,0,0,255,0,0,0,255 into bytes 8 to 15.
        // Shrinking writes nothing.
        void Resize(Bank* bank, const int size, const unsigned char* fill, const int stride)
        {
            const int old = bank->GetSize();
            bank->Resize(size);
            for (int offset = old; offset < size; ++offset) bank->PokeByte(offset, fill[(offset - old) % stride]);
        }
    }

    // Every array and index array is later created through this driver.
    Surface::Surface() : driver(GraphicsDriver::GetCurrent())
    {
        classid = SurfaceClass;
        List.push_front(this);
        listentry = List.begin();
    }

    Surface::~Surface()
    {
        // Clear drops the lightmap hold, the arrays and the pick shape, and SetMaterial(nullptr)
        // drops the material hold. Forget comes last so that no pick record keeps pointing at this
        // surface.
        Clear();
        SetMaterial(nullptr);
        List.erase(listentry);
        delete batch;
        PickInfo::Forget(this);
    }

    Surface* Surface::Create()
    {
        // Returns null when no driver is current.
        GraphicsDriver* const current = GraphicsDriver::GetCurrent();
        return current ? current->CreateSurface() : nullptr;
    }

    // The arrays keep their sizes in bytes as int too: the widest vertex array takes
    // twelve bytes a vertex, the index array four an index.
    bool Surface::Countable(const int64_t parts, const int64_t vertices, const int64_t indices)
    {
        // With parts 1, most is 2147483647, so at most 178956970 vertices and 536870911 indices
        // fit; with parts 2 both limits halve.
        const int64_t most = std::numeric_limits<int>::max() / parts;
        return vertices <= most / 12 && indices <= most / 4;
    }

    std::string Surface::GetClassName() { return "Surface"; }

    AABB Surface::GetAABB() { return aabb; }

    Material* Surface::GetMaterial() { return material; }

    void Surface::SetMaterial(Material* value)
    {
        // Without this early return, releasing the old hold first could free a material that is
        // also the new value.
        if (value == material) return;
        if (material) material->ReleaseHold();
        material = value;
        if (material) material->AddHold();
    }

    void Surface::SetLightmap(Texture* texture)
    {
        SetHeld(lightmap, texture);
    }

    void Surface::ReleasePickShape()
    {
        if (pickshape) pickshape->Release();
        pickshape = nullptr;
    }

    void Surface::Clear()
    {
        if (lightmap) lightmap->ReleaseHold();
        lightmap = nullptr;
        for (VertexArray*& array : arrays)
        {
            delete array;
            array = nullptr;
        }
        delete skinnedpositions;
        delete skinnednormals;
        delete indices;
        skinnedpositions = nullptr;
        skinnednormals = nullptr;
        indices = nullptr;
        ReleasePickShape();
    }

    void Surface::CopyTo(Surface* target)
    {
        // A target keeps its own material when this surface has none, and it keeps any array this
        // surface lacks; boundschanged is not copied.
        if (material) target->SetMaterial(material);
        target->aabb = aabb;
        target->primitivetype = primitivetype;
        target->boundsdirty = boundsdirty;
        target->tangentsdirty = tangentsdirty;
        target->treedirty = treedirty;
        target->bytesperindice = bytesperindice;
        // The bone slots too: a copy of a skinned mesh must bend with its own bones.
        for (int slot = 0; slot < SlotCount; ++slot)
        {
            if (!arrays[slot]) continue;
            delete target->arrays[slot];
            target->arrays[slot] = arrays[slot]->Copy();
        }
        if (indices)
        {
            delete target->indices;
            target->indices = indices->Copy();
        }
    }

    int Surface::CountVertices()
    {
        // Each position takes 12 bytes, three floats.
        return arrays[Position] ? arrays[Position]->bank->GetSize() / 12 : 0;
    }

    int Surface::CountIndices() { return indices ? indices->bank->GetSize() / bytesperindice : 0; }

    // Trailing indices that make no whole triangle are dropped by the division: 7 indices give 2
    // triangles.
    int Surface::CountTriangles() { return primitivetype == Triangles ? CountIndices() / 3 : 0; }

    int Surface::CountIndicesPerFace()
    {
        // An unknown primitive gives 0, which CountFaces checks before dividing.
        switch (primitivetype)
        {
        case Triangles: return 3;
        case Lines: return 2;
        case Points: return 1;
        case Quads: return 4;
        default: return 0;
        }
    }

    int Surface::CountFaces()
    {
        const int perface = CountIndicesPerFace();
        return perface == 0 ? 0 : CountIndices() / perface;
    }

    void Surface::Lock()
    {
        // Only the drawn arrays are locked, yet Unlock below unlocks every array, including the
        // bone arrays.
        for (const int slot : Drawn)
            if (arrays[slot]) arrays[slot]->Lock();
        if (indices) indices->Lock();
    }

    void Surface::Unlock()
    {
        for (VertexArray* const array : arrays)
            if (array) array->Unlock();
        if (indices) indices->Unlock();
    }

    void Surface::Enable(const int flags)
    {
        // Only bit 1 of flags reaches the material.
        if (material) material->Enable((flags >> 1) & 1, Material::SHADER_DEFAULT);
        if (lightmap) lightmap->Bind(Texture::Lightmap);
        // Skinned copies made by UpdateSkinning take the place of the stored positions and
        // normals.
        VertexArray* const positions = skinnedpositions ? skinnedpositions : arrays[Position];
        VertexArray* const normals = skinnednormals ? skinnednormals : arrays[Normal];
        if (positions) positions->Enable();
        if (normals) normals->Enable();
        for (const int slot : {TexCoords0, TexCoords1, Color, Tangent, Binormal})
            if (arrays[slot]) arrays[slot]->Enable();
        if (indices) indices->Enable();
    }

    void Surface::Disable()
    {
        if (material) material->Disable();
        for (const int slot : Drawn)
            if (arrays[slot]) arrays[slot]->Disable();
        if (indices) indices->Disable();
    }

    // Vertex attributes

    int Surface::BytesPerVertex(const int slot) const
    {
        // Floats take 4 bytes per element: positions 12, texture coordinates 8; a byte slot such
        // as Color takes 4.
        return Layouts[slot].datatype == VertexArray::Float ? 4 * Layouts[slot].elements : Layouts[slot].elements;
    }

    void Surface::Grow(const int slot, const int count)
    {
        static const unsigned char zeros[12] = {};
        // Color stores red, green and blue inverted, so zeros read back as white, and alpha 255 is
        // opaque: the new vertex gets colour (1,1,1,1).
        static const unsigned char white[4] = {0, 0, 0, 255};
        const int stride = BytesPerVertex(slot);
        // Sizes the bank to count vertices exactly, so a count below the current one shrinks it.
        Resize(arrays[slot]->bank, count * stride, slot == Color ? white : zeros, stride);
    }

    VertexArray* Surface::Require(const int slot)
    {
        // A new array is sized to the current vertex count with default values, so every slot
        // holds as many vertices as the positions do.
        if (!arrays[slot])
        {
            arrays[slot] = driver->CreateVertexArray(slot, Layouts[slot].datatype, Layouts[slot].elements);
            Grow(slot, CountVertices());
        }
        return arrays[slot];
    }

    void Surface::WriteFloats(const int slot, const int vertex, const float* values, const int count)
    {
        Bank* const bank = arrays[slot]->bank;
        // The byte offset is vertex × 4 × count, where count is the number of elements. For 3
        // floats, vertex 2 fills bytes 24 to 35.
        for (int k = 0; k < count; ++k) bank->PokeFloat(vertex * 4 * count + 4 * k, values[k]);
        arrays[slot]->Unlock();
    }

    void Surface::ReadFloats(const int slot, const int vertex, float* values, const int count)
    {
        Bank* const bank = arrays[slot]->bank;
        for (int k = 0; k < count; ++k) values[k] = bank->PeekFloat(vertex * 4 * count + 4 * k);
    }

    void Surface::WriteBytes(const int slot, const int vertex, const unsigned char* bytes)
    {
        for (int k = 0; k < 4; ++k) arrays[slot]->bank->PokeByte(4 * vertex + k, bytes[k]);
        arrays[slot]->Unlock();
    }

    void Surface::WriteByte(const int slot, const int vertex, const int index, const unsigned char value)
    {
        // `index` is the byte within the vertex's four, the bone slot 0 to 3.
        arrays[slot]->bank->PokeByte(4 * vertex + index, value);
        arrays[slot]->Unlock();
    }

    void Surface::SetVector(const int slot, const int vertex, const Vec3& value)
    {
        // A zero vector creates no array, since a missing array already reads back as zero.
        if (!arrays[slot] && IsZero(value)) return;
        Require(slot);
        const float values[3] = {value.x, value.y, value.z};
        WriteFloats(slot, vertex, values, 3);
    }

    Vec3 Surface::GetVector(const int slot, const int vertex)
    {
        if (!arrays[slot]) return Vec3(0, 0, 0);
        float values[3];
        ReadFloats(slot, vertex, values, 3);
        return Vec3(values[0], values[1], values[2]);
    }

    int Surface::AddVertex(const float x, const float y, const float z, const float nx, const float ny,
                           const float nz, const float tu0, const float tv0, const float tu1, const float tv1,
                           const float r, const float g, const float b, const float a)
    {
        // The current count becomes the new vertex's number and the return value.
        const int n = CountVertices();
        Unlock();
        boundschanged = true;

        Require(Position);
        Grow(Position, n + 1);
        const float position[3] = {x, y, z};
        WriteFloats(Position, n, position, 3);
        // A vertex inside the current box leaves boundsdirty untouched because the box still holds
        // it. The first vertex always marks it, since the box then holds nothing yet.
        const bool outside = x < aabb.min.x || x > aabb.max.x || y < aabb.min.y || y > aabb.max.y ||
                             z < aabb.min.z || z > aabb.max.z;
        if (n == 0 || outside) boundsdirty = true;
        tangentsdirty = true;
        treedirty = true;

        // Existing arrays take the default for the new vertex; the values given below
        // overwrite it, making an array first where a value is not the default.
        for (int slot = Normal; slot < SlotCount; ++slot)
            if (arrays[slot]) Grow(slot, n + 1);
        // A zero normal creates no Normal array.
        SetVector(Normal, n, Vec3(nx, ny, nz));
        const float texcoords[2][2] = {{tu0, tv0}, {tu1, tv1}};
        for (int set = 0; set < 2; ++set)
        {
            const int slot = TexCoords0 + set;
            if (!arrays[slot] && texcoords[set][0] == 0 && texcoords[set][1] == 0) continue;
            Require(slot);
            WriteFloats(slot, n, texcoords[set], 2);
        }
        // Colour defaults to opaque white, so the array appears only for another value or when it
        // already exists.
        if (arrays[Color] || r != 1 || g != 1 || b != 1 || a != 1)
        {
            Require(Color);
            // Red, green and blue are inverted as they are stored. For example, r = 0.25 rounds
            // 63.75 to 64 and stores 191, which GetVertexColor decodes as 1 - 191/255 ≈ 0.251.
            // Alpha is stored directly, so a = 1 gives 255.
            const unsigned char bytes[4] = {RoundedByte(255 - Math::Round(r * 255)),
                                            RoundedByte(255 - Math::Round(g * 255)),
                                            RoundedByte(255 - Math::Round(b * 255)), RoundedByte(a * 255)};
            WriteBytes(Color, n, bytes);
        }
        // The pick shape was built from the old geometry.
        ReleasePickShape();
        return n;
    }

    int Surface::AddVertex(const Vec3& position, const Vec3& normal, const Vec2& texcoords0, const Vec2& texcoords1,
                           const Vec4& color)
    {
        return AddVertex(position.x, position.y, position.z, normal.x, normal.y, normal.z, texcoords0.x,
                         texcoords0.y, texcoords1.x, texcoords1.y, color.x, color.y, color.z, color.w);
    }

    void Surface::SetVertexPosition(const int vertex, const float x, const float y, const float z)
    {
        // The flags are set even when there are no positions and the call returns.
        boundschanged = true;
        tangentsdirty = true;
        boundsdirty = true;
        treedirty = true;
        // A surface without vertices has no position to set.
        if (!arrays[Position]) return;
        const float position[3] = {x, y, z};
        WriteFloats(Position, vertex, position, 3);
        ReleasePickShape();
    }

    void Surface::SetVertexPosition(const int vertex, const Vec3& position)
    {
        SetVertexPosition(vertex, position.x, position.y, position.z);
    }

    void Surface::SetVertexNormal(const int vertex, const float x, const float y, const float z)
    {
        SetVector(Normal, vertex, Vec3(x, y, z));
    }

    void Surface::SetVertexNormal(const int vertex, const Vec3& normal) { SetVector(Normal, vertex, normal); }

    void Surface::SetVertexBinormal(const int vertex, const float x, const float y, const float z)
    {
        SetVector(Binormal, vertex, Vec3(x, y, z));
    }

    void Surface::SetVertexTangent(const int vertex, const float x, const float y, const float z)
    {
        SetVector(Tangent, vertex, Vec3(x, y, z));
    }

    void Surface::SetVertexTexCoords(const int vertex, const float u, const float v, const int texcoordset)
    {
        // The tangent flag is set even for a set other than 0 or 1, which then writes nothing.
        tangentsdirty = true;
        if (texcoordset != 0 && texcoordset != 1) return;
        const int slot = TexCoords0 + texcoordset;
        if (!arrays[slot] && u == 0 && v == 0) return;
        Require(slot);
        const float values[2] = {u, v};
        WriteFloats(slot, vertex, values, 2);
    }

    void Surface::SetVertexTexCoords(const int vertex, const Vec2& texcoords, const int texcoordset)
    {
        SetVertexTexCoords(vertex, texcoords.x, texcoords.y, texcoordset);
    }

    void Surface::SetVertexColor(const int vertex, const float r, const float g, const float b, const float a)
    {
        if (!arrays[Color] && r == 1 && g == 1 && b == 1 && a == 1) return;
        Require(Color);
        // Unlike AddVertex, this truncates after clamping: r = 0.1 gives 255 - 25.5 = 229.5 and
        // stores 229.
        const unsigned char bytes[4] = {ByteOf(255 - 255 * r), ByteOf(255 - 255 * g), ByteOf(255 - 255 * b),
                                        ByteOf(255 * a)};
        WriteBytes(Color, vertex, bytes);
    }

    void Surface::SetVertexColor(const int vertex, const Vec4& color)
    {
        SetVertexColor(vertex, color.x, color.y, color.z, color.w);
    }

    void Surface::SetVertexBoneWeight(const int vertex, const int bone, const float weight)
    {
        Debug::Assert(vertex < CountVertices(), "Assert failed.");
        // A weight of zero or less writes nothing, so an existing byte keeps its old value and a
        // missing array still reads 0.
        if (weight <= 0) return;
        Require(BoneWeights);
        // For example, a weight of 0.4 stores 102.
        WriteByte(BoneWeights, vertex, bone, RoundedByte(weight * 255));
    }

    void Surface::SetVertexBoneIndice(const int vertex, const int bone, const int index)
    {
        Debug::Assert(vertex < CountVertices(), "Assert failed.");
        Require(BoneIndices);
        // The index is clamped to a byte: 300 stores 255 and -1 stores 0.
        WriteByte(BoneIndices, vertex, bone, static_cast<unsigned char>(index < 0 ? 0 : index > 255 ? 255 : index));
    }

    Vec3 Surface::GetVertexPosition(const int vertex) { return GetVector(Position, vertex); }
    Vec3 Surface::GetVertexNormal(const int vertex) { return GetVector(Normal, vertex); }
    Vec3 Surface::GetVertexBinormal(const int vertex) { return GetVector(Binormal, vertex); }
    Vec3 Surface::GetVertexTangent(const int vertex) { return GetVector(Tangent, vertex); }

    Vec2 Surface::GetVertexTexCoords(const int vertex, const int texcoordset)
    {
        if (texcoordset != 0 && texcoordset != 1) return Vec2(0, 0);
        const int slot = TexCoords0 + texcoordset;
        if (!arrays[slot]) return Vec2(0, 0);
        float values[2];
        ReadFloats(slot, vertex, values, 2);
        return Vec2(values[0], values[1]);
    }

    Vec4 Surface::GetVertexColor(const int vertex)
    {
        // With no colour array the result is opaque white, the default that AddVertex and
        // SetVertexColor skip storing.
        if (!arrays[Color]) return Vec4(1, 1, 1, 1);
        Bank* const bank = arrays[Color]->bank;
        return Vec4(DecodeInverted(bank->PeekByte(4 * vertex)), DecodeInverted(bank->PeekByte(4 * vertex + 1)),
                    DecodeInverted(bank->PeekByte(4 * vertex + 2)), bank->PeekByte(4 * vertex + 3) / 255.0f);
    }

    float Surface::GetVertexBoneWeight(const int vertex, const int bone)
    {
        return arrays[BoneWeights] ? arrays[BoneWeights]->bank->PeekByte(4 * vertex + bone) / 255.0f : 0.0f;
    }

    int Surface::GetVertexBoneIndice(const int vertex, const int bone)
    {
        return arrays[BoneIndices] ? arrays[BoneIndices]->bank->PeekByte(4 * vertex + bone) : 0;
    }

    // Indices

    IndiceArray* Surface::RequireIndices()
    {
        // Created on the first index added.
        if (!indices) indices = driver->CreateIndiceArray(1, 4);
        return indices;
    }

    void Surface::WidenIndices()
    {
        // Every index is read at the old width before bytesperindice changes; GetIndiceVertex
        // depends on that order.
        const int count = CountIndices();
        Bank* const wide = Bank::Create(4 * count);
        for (int k = 0; k < count; ++k) wide->PokeInt(4 * k, GetIndiceVertex(k));
        bytesperindice = 4;
        delete indices;
        indices = driver->CreateIndiceArray(4, 5125);
        // The fresh array's own bank is replaced by the widened copy.
        delete indices->bank;
        indices->bank = wide;
    }

    void Surface::WriteIndice(const int index, const int vertex)
    {
        switch (bytesperindice)
        {
        // The cast keeps the low 16 bits, so callers widen the list before storing a vertex above
        // 65535.
        case 2: indices->bank->PokeShort(2 * index, static_cast<unsigned short>(vertex)); break;
        case 4: indices->bank->PokeInt(4 * index, vertex); break;
        default: Debug::Error("Invalid bytes per indice value.");
        }
    }

    int Surface::AddIndice(const int vertex)
    {
        const int n = CountIndices();
        if (vertex < 0 || vertex > CountVertices() - 1) Debug::Error("Invalid vertex indice.");
        RequireIndices()->Unlock();
        // Widening comes before the resize so the new slot has the 4-byte size. For example,
        // vertex 70000 widens a 2-byte list.
        if (vertex > 65535 && bytesperindice == 2) WidenIndices();
        indices->bank->Resize((n + 1) * bytesperindice);
        WriteIndice(n, vertex);
        ReleasePickShape();
        return n;
    }

    int Surface::AddTriangle(const int a, const int b, const int c)
    {
        AddIndice(a);
        AddIndice(b);
        AddIndice(c);
        treedirty = true;
        // The triangle number is right only when the index count was a multiple of three before
        // the call.
        return CountTriangles() - 1;
    }

    void Surface::SetIndiceVertex(const int index, const int vertex)
    {
        if (!indices) Debug::Error("Indice array does not exist.");
        indices->Unlock();
        // A vertex number that 16 bits cannot hold widens the list as adding it would;
        // keeping its low bits would point the index at another vertex.
        if (vertex > 65535 && bytesperindice == 2) WidenIndices();
        WriteIndice(index, vertex);
        ReleasePickShape();
    }

    int Surface::GetIndiceVertex(const int index)
    {
        // With no index array every index reads vertex 0.
        if (!indices) return 0;
        switch (bytesperindice)
        {
        case 2: return indices->bank->PeekShort(2 * index);
        case 4: return indices->bank->PeekInt(4 * index);
        default: Debug::Error("Invalid bytes per indice value.");
        }
    }

    void Surface::SetTriangleVertex(const int triangle, const int corner, const int vertex)
    {
        // Corner c of triangle t is index 3t + c.
        SetIndiceVertex(3 * triangle + corner, vertex);
    }

    int Surface::GetTriangleVertex(const int triangle, const int corner)
    {
        return GetIndiceVertex(3 * triangle + corner);
    }

    Vec3 Surface::GetTriangleNormal(const int triangle)
    {
        Triangle shape(GetVertexPosition(GetTriangleVertex(triangle, 0)),
                       GetVertexPosition(GetTriangleVertex(triangle, 1)),
                       GetVertexPosition(GetTriangleVertex(triangle, 2)));
        shape.Update();
        return shape.GetNormal();
    }

    // Bounds

    void Surface::UpdateAABB()
    {
        // Straight from the bank: a model file's surface has many vertices.
        const int count = CountVertices();
        // With no vertices the box keeps its corners and only Update runs.
        if (count > 0)
        {
            // The bank is read as packed floats, three per vertex.
            const float* const positions = reinterpret_cast<const float*>(arrays[Position]->bank->buf);
            float low[3] = {positions[0], positions[1], positions[2]};
            float high[3] = {positions[0], positions[1], positions[2]};
            for (int vertex = 1; vertex < count; ++vertex)
            {
                for (int c = 0; c < 3; ++c)
                {
                    low[c] = std::min(low[c], positions[3 * vertex + c]);
                    high[c] = std::max(high[c], positions[3 * vertex + c]);
                }
            }
            aabb.min = Vec3(low[0], low[1], low[2]);
            aabb.max = Vec3(high[0], high[1], high[2]);
        }
        aabb.Update();
        boundschanged = false;
        boundsdirty = false;
    }

    // Normals, tangents and welding

    Vertex Surface::GetVertex(const int vertex)
    {
        // Each missing array contributes the default its getter returns.
        Vertex record(GetVertexPosition(vertex), GetVertexNormal(vertex), GetVertexTexCoords(vertex, 0),
                      GetVertexTexCoords(vertex, 1), GetVertexColor(vertex));
        record.binormal = GetVertexBinormal(vertex);
        record.tangent = GetVertexTangent(vertex);
        record.boneweights = Vec4(GetVertexBoneWeight(vertex, 0), GetVertexBoneWeight(vertex, 1),
                                  GetVertexBoneWeight(vertex, 2), GetVertexBoneWeight(vertex, 3));
        record.boneindices = iVec4(GetVertexBoneIndice(vertex, 0), GetVertexBoneIndice(vertex, 1),
                                   GetVertexBoneIndice(vertex, 2), GetVertexBoneIndice(vertex, 3));
        return record;
    }

    // Indices inside whole triangles are never checked. A trailing index is stray when it names no
    // existing vertex: with 7 indices and 2 triangles, only index 6 is tested.
    bool Surface::Stray(const int index)
    {
        if (index < 3 * CountTriangles()) return false;
        const int vertex = GetIndiceVertex(index);
        return vertex < 0 || vertex >= CountVertices();
    }

    // Unlike Clear, this leaves the index array, the lightmap and the pick shape in place.
    void Surface::DeleteVertexArrays()
    {
        for (VertexArray*& array : arrays)
        {
            delete array;
            array = nullptr;
        }
        delete skinnedpositions;
        delete skinnednormals;
        skinnedpositions = nullptr;
        skinnednormals = nullptr;
    }

    // A bone index is written only beside a positive weight. The records' tangents and binormals
    // are not added here.
    void Surface::AddVertices(const std::vector<Vertex>& vertices)
    {
        for (const Vertex& record : vertices)
        {
            const int vertex = AddVertex(record.position, record.normal, record.texcoords[0], record.texcoords[1],
                                         record.color);
            const float weights[4] = {record.boneweights.x, record.boneweights.y, record.boneweights.z,
                                      record.boneweights.w};
            const int bones[4] = {record.boneindices.x, record.boneindices.y, record.boneindices.z,
                                  record.boneindices.w};
            for (int slot = 0; slot < 4; ++slot)
            {
                if (weights[slot] <= 0) continue;
                SetVertexBoneWeight(vertex, slot, weights[slot]);
                SetVertexBoneIndice(vertex, slot, bones[slot]);
            }
        }
    }

    // Positions within the linear tolerance order neither way, so SameKey sees them as one key;
    // otherwise the order is x, then y, then z.
    bool Surface::UpdateNormalsCompare(const Vec3& a, const Vec3& b)
    {
        if (a.DistanceToPoint(b) < UpdateNormalsLinearTolerance) return false;
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    }

    // With a positive tolerance, equal bone indices and every weight, position, normal, texture
    // coordinate and colour within it make the two one key. Otherwise, and whenever the tolerance
    // is zero, Vertex's own operator< decides.
    bool Surface::OptimizeCompare(const Vertex& a, const Vertex& b)
    {
        const float tolerance = OptimizeTolerance;
        if (tolerance > 0)
        {
            bool match = a.boneindices.x == b.boneindices.x && a.boneindices.y == b.boneindices.y &&
                         a.boneindices.z == b.boneindices.z && a.boneindices.w == b.boneindices.w;
            const float weights[2][4] = {{a.boneweights.x, a.boneweights.y, a.boneweights.z, a.boneweights.w},
                                         {b.boneweights.x, b.boneweights.y, b.boneweights.z, b.boneweights.w}};
            for (int k = 0; k < 4; ++k) match = match && Math::Abs(weights[0][k] - weights[1][k]) <= tolerance;
            match = match && a.position.DistanceToPoint(b.position) <= tolerance &&
                    a.normal.DistanceToPoint(b.normal) <= tolerance &&
                    a.texcoords[0].DistanceToPoint(b.texcoords[0]) <= tolerance &&
                    a.texcoords[1].DistanceToPoint(b.texcoords[1]) <= tolerance &&
                    a.color.DistanceToPoint(b.color) <= tolerance;
            if (match) return false;
        }
        return a < b;
    }

    namespace
    {
        // Two values are one key when neither orders before the other.
        template <class T> bool SameKey(bool (*compare)(const T&, const T&), const T& a, const T& b)
        {
            return !compare(a, b) && !compare(b, a);
        }

        // Positions filed under the first earlier position within the linear tolerance.
        class PositionKeys
        {
        public:
            std::vector<Vec3> keys;

            // The cell size comes from UpdateNormalsLinearTolerance, so that value must be set
            // before a PositionKeys is built.
            PositionKeys() : grid(Surface::UpdateNormalsLinearTolerance) {}

            int Find(const Vec3& position) const
            {
                return grid.Find(position, [&](const int key) {
                    return SameKey(Surface::UpdateNormalsCompare, position, keys[key]);
                });
            }

            // Keys are numbered in filing order. With tolerance 0.01, (0,0,0) files as 0,
            // (0.005,0,0) finds 0 and (1,0,0) files as 1.
            int File(const Vec3& position)
            {
                const int found = Find(position);
                if (found >= 0) return found;
                keys.push_back(position);
                grid.Insert(position, static_cast<int>(keys.size()) - 1);
                return static_cast<int>(keys.size()) - 1;
            }

        private:
            KeyGrid grid;
        };
    }

    void Surface::SetNormalsFromSums(const std::vector<Vec3>& sums)
    {
        // One normal per sum; sums has one entry per vertex.
        for (int vertex = 0; vertex < static_cast<int>(sums.size()); ++vertex)
            SetVertexNormal(vertex, sums[vertex].Normalize());
    }

    void Surface::UpdateNormals(const bool mode, const float lineartolerance, const float angulartolerance)
    {
        Unlock();
        UpdateNormalsLinearTolerance = lineartolerance;
        // The angle is clamped to 0 to 180 and kept as its cosine for dot-product tests: 60 gives
        // 0.5.
        UpdateNormalsAngularTolerance = Math::Cos(Math::Clamp(angulartolerance, 0, 180));
        // Mode false sums each triangle's normal into its own corner vertices, so only vertices
        // shared by index average their faces.
        if (!mode)
        {
            std::vector<Vec3> sums(CountVertices(), Vec3(0, 0, 0));
            for (int triangle = 0; triangle < CountTriangles(); ++triangle)
            {
                const Vec3 normal = GetTriangleNormal(triangle);
                for (int corner = 0; corner < 3; ++corner) sums[GetTriangleVertex(triangle, corner)] += normal;
            }
            SetNormalsFromSums(sums);
        }
        else if (angulartolerance >= 180)
            SmoothByPosition();
        else if (angulartolerance <= 0)
            Facet();
        else
            SmoothByCrease();
        // Tangents depend on the new vertex order and normals, so they are rebuilt after every
        // mode.
        UpdateTangentsAndBinormals();
    }

    void Surface::SmoothByPosition()
    {
        // Every vertex whose position shares a key gets the same normal, whether or not the
        // triangles share it by index.
        PositionKeys positions;
        std::vector<Vec3> sums;
        for (int triangle = 0; triangle < CountTriangles(); ++triangle)
        {
            const Vec3 normal = GetTriangleNormal(triangle);
            for (int corner = 0; corner < 3; ++corner)
            {
                const int key = positions.File(GetVertexPosition(GetTriangleVertex(triangle, corner)));
                // sums grows as new keys appear.
                sums.resize(positions.keys.size(), Vec3(0, 0, 0));
                sums[key] += normal;
            }
        }
        for (Vec3& sum : sums) sum = sum.Normalize();
        for (int vertex = 0; vertex < CountVertices(); ++vertex)
        {
            // A vertex used by no triangle finds a key only when it shares a used position;
            // otherwise it gets a zero normal.
            const int key = positions.Find(GetVertexPosition(vertex));
            SetVertexNormal(vertex, key < 0 ? Vec3(0, 0, 0) : sums[key]);
        }
    }

    void Surface::SmoothByCrease()
    {
        // After Facet, vertex k is corner k of the triangles, so vertices 0 to 3 × triangles - 1
        // are exactly the corners.
        Facet();
        PositionKeys positions;
        std::vector<std::vector<Vertex>> lists;
        std::vector<int> keyof;
        // The corners come first; the vertices of indices after the last whole triangle
        // belong to no face and keep their normals.
        const int count = 3 * CountTriangles();
        for (int vertex = 0; vertex < count; ++vertex)
        {
            const Vertex record = GetVertex(vertex);
            const int key = positions.File(record.position);
            lists.resize(positions.keys.size());
            lists[key].push_back(record);
            keyof.push_back(key);
        }
        for (int vertex = 0; vertex < count; ++vertex)
        {
            const Vec3 normal = GetVertexNormal(vertex);
            Vec3 sum(0, 0, 0);
            // The corners at the same position whose facet normals lie within the angle are
            // summed, each corner's own included. With 60 degrees (cosine 0.5), faces meeting at
            // 90 degrees stay apart.
            for (const Vertex& record : lists[keyof[vertex]])
                if (record.normal.Dot(normal) > UpdateNormalsAngularTolerance) sum += record.normal;
            SetVertexNormal(vertex, sum.Normalize());
        }
        // Corners that ended with identical attributes are welded back into shared vertices.
        Optimize(0);
    }

    void Surface::Optimize(const float tolerance)
    {
        // OptimizeCompare reads this tolerance.
        OptimizeTolerance = tolerance;
        KeyGrid grid(tolerance);
        std::vector<std::vector<Vertex>> lists;
        const int count = CountIndices();
        for (int index = 0; index < count; ++index)
        {
            if (Stray(index)) continue;
            Vertex record = GetVertex(GetIndiceVertex(index));
            // A candidate key is tested against the first record filed under it.
            int key = grid.Find(record.position, [&](const int candidate) {
                return SameKey(OptimizeCompare, record, lists[candidate].front());
            });
            if (key < 0)
            {
                key = static_cast<int>(lists.size());
                record.newindex = key;
                lists.emplace_back();
                grid.Insert(record.position, key);
            }
            lists[key].push_back(record);
            // The index is rewritten at once. The old arrays are still intact, since they are
            // deleted only after the loop. For example, indices 5, 5, 9, where vertex 9 matches
            // vertex 5, all become 0.
            SetIndiceVertex(index, lists[key].front().newindex);
        }
        std::vector<Vertex> merged;
        for (const std::vector<Vertex>& list : lists)
        {
            // Position, normal, texture coordinates and colour are averaged over every index that
            // used the key, so a vertex used three times weighs three times. Positions 0 and 0.02
            // give 0.01. Bone data comes from the last record.
            Vertex vertex;
            // The colour sum starts at zero, not at the Vertex default.
            Vec4 color(0, 0, 0, 0);
            vertex.color = color;
            for (const Vertex& record : list)
            {
                vertex.position += record.position;
                vertex.normal += record.normal;
                vertex.texcoords[0] += record.texcoords[0];
                vertex.texcoords[1] += record.texcoords[1];
                color = Vec4(color.x + record.color.x, color.y + record.color.y, color.z + record.color.z,
                             color.w + record.color.w);
            }
            const float n = static_cast<float>(list.size());
            vertex.position /= n;
            vertex.normal /= n;
            vertex.texcoords[0] /= n;
            vertex.texcoords[1] /= n;
            vertex.color = Vec4(color.x / n, color.y / n, color.z / n, color.w / n);
            vertex.boneweights = list.back().boneweights;
            vertex.boneindices = list.back().boneindices;
            merged.push_back(vertex);
        }
        // The arrays are rebuilt from the merged list, so vertices used by no index disappear.
        DeleteVertexArrays();
        AddVertices(merged);
        UpdateTangentsAndBinormals();
    }

    void Surface::Facet()
    {
        Unlock();
        std::vector<Vertex> records;
        int counter = 0;
        const int triangles = CountTriangles();
        for (int triangle = 0; triangle < triangles; ++triangle)
        {
            const Vec3 normal = GetTriangleNormal(triangle);
            for (int corner = 0; corner < 3; ++corner)
            {
                Vertex record = GetVertex(GetTriangleVertex(triangle, corner));
                record.normal = normal;
                records.push_back(record);
                // Each corner gets the next fresh number while the old arrays are still readable.
                SetTriangleVertex(triangle, corner, counter++);
            }
        }
        // An index after the last whole triangle keeps a vertex of its own, as it was, so
        // that it still names one once the arrays are rebuilt.
        const int count = CountIndices();
        for (int index = 3 * triangles; index < count; ++index)
        {
            if (Stray(index)) continue;
            records.push_back(GetVertex(GetIndiceVertex(index)));
            SetIndiceVertex(index, counter++);
        }
        DeleteVertexArrays();
        AddVertices(records);
    }

    // Vertex k becomes the vertex of index k, and tangents and binormals are set again because
    // AddVertex takes none.
    void Surface::Unweld()
    {
        std::vector<Vertex> records;
        const int count = CountIndices();
        for (int index = 0; index < count; ++index)
        {
            // A stray index gets a new vertex of the defaults, as one added for it would be.
            records.push_back(Stray(index) ? Vertex() : GetVertex(GetIndiceVertex(index)));
            SetIndiceVertex(index, index);
        }
        DeleteVertexArrays();
        for (int vertex = 0; vertex < count; ++vertex)
        {
            const Vertex& record = records[vertex];
            AddVertex(record.position, record.normal, record.texcoords[0], record.texcoords[1], record.color);
            SetVertexTangent(vertex, record.tangent.x, record.tangent.y, record.tangent.z);
            SetVertexBinormal(vertex, record.binormal.x, record.binormal.y, record.binormal.z);
        }
    }

    // Swapping corners 0 and 2 reverses each triangle's winding, and every normal is negated to
    // match.
    void Surface::FlipNormals()
    {
        for (int triangle = 0; triangle < CountTriangles(); ++triangle)
        {
            const int first = GetTriangleVertex(triangle, 0);
            SetTriangleVertex(triangle, 0, GetTriangleVertex(triangle, 2));
            SetTriangleVertex(triangle, 2, first);
        }
        for (int vertex = 0; vertex < CountVertices(); ++vertex) SetVertexNormal(vertex, -GetVertexNormal(vertex));
        Lock();
    }

    // The first triangle that yields a usable frame for a vertex sets it; later triangles skip
    // that vertex.
    bool Surface::UpdateTangentsAndBinormals()
    {
        tangentsdirty = false;
        std::vector<bool> done(CountVertices(), false);
        for (int triangle = 0; triangle < CountTriangles(); ++triangle)
        {
            const int corners[3] = {GetTriangleVertex(triangle, 0), GetTriangleVertex(triangle, 1),
                                    GetTriangleVertex(triangle, 2)};
            // A triangle that repeats a vertex has no area to take a frame from.
            if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) continue;
            // Read first: a vertex number past the arrays stops at the bank's own error.
            const Vec3 a = GetVertexPosition(corners[0]);
            const Vec3 e1 = GetVertexPosition(corners[1]) - a;
            const Vec3 e2 = GetVertexPosition(corners[2]) - a;
            // A triangle whose three corners all have frames is skipped.
            if (done[corners[0]] && done[corners[1]] && done[corners[2]]) continue;
            const Vec2 ta = GetVertexTexCoords(corners[0], 0);
            const Vec2 tb = GetVertexTexCoords(corners[1], 0);
            const Vec2 tc = GetVertexTexCoords(corners[2], 0);
            const float s1 = tb.x - ta.x, t1 = tb.y - ta.y, s2 = tc.x - ta.x, t2 = tc.y - ta.y;
            // Only the sign of r is used. It is zero only when the reciprocal is too small for a
            // float.
            const float r = static_cast<float>(1.0 / (static_cast<double>(s1) * t2 - static_cast<double>(s2) * t1));
            if (r == 0) continue;
            const float sign = Math::Sgn(r);
            // For example, edges e1 (1,0,0) and e2 (0,1,0) with UVs (0,0), (1,0), (0,1) give s1 =
            // 1, t1 = 0, s2 = 0, t2 = 1 and r = 1. The tangent is (1,0,0) and the binormal
            // (0,1,0).
            const Vec3 tangent = (e1 * t2 - e2 * t1) * sign;
            const Vec3 binormal = (e2 * s1 - e1 * s2) * sign;
            if (IsZero(tangent) || IsZero(binormal)) continue;
            const Vec3 t = tangent.Normalize(), b = binormal.Normalize();
            for (const int vertex : corners)
            {
                if (done[vertex]) continue;
                done[vertex] = true;
                SetVertexTangent(vertex, t.x, t.y, t.z);
                SetVertexBinormal(vertex, b.x, b.y, b.z);
            }
        }
        return true;
    }

    // Texture mapping, transforms and merging

    namespace
    {
        // Out of a matrix's space, as a direction: its 3x3 part alone, no inverse transpose.
        Vec3 Turn(const Mat4& m, const Vec3& v)
        {
            return Vec3(v.x * m.i.x + v.y * m.j.x + v.z * m.k.x, v.x * m.i.y + v.y * m.j.y + v.z * m.k.y,
                        v.x * m.i.z + v.y * m.j.z + v.z * m.k.z);
        }
    }

    void Surface::Transform(const Mat4& matrix)
    {
        // Positions take the whole matrix, while directions take its 3x3 part without
        // renormalising. The box is rebuilt from the moved positions; with no vertices it is left
        // as it was.
        const int count = CountVertices();
        for (int vertex = 0; vertex < count; ++vertex)
        {
            const Vec3 position = matrix * GetVertexPosition(vertex);
            SetVertexPosition(vertex, position);
            // Only existing arrays are turned, since a missing one reads as zero.
            for (const int slot : {Normal, Binormal, Tangent})
                if (arrays[slot]) SetVector(slot, vertex, Turn(matrix, GetVector(slot, vertex)));
            aabb.min = vertex == 0 ? position : Math::Min(aabb.min, position);
            aabb.max = vertex == 0 ? position : Math::Max(aabb.max, position);
        }
        aabb.Update();
    }

    void Surface::Translate(const float x, const float y, const float z)
    {
        Mat4 matrix;
        // Only the translation row of a default Mat4 is set.
        matrix.t = Vec4(x, y, z, 1);
        Transform(matrix);
    }

    void Surface::Rotate(const float pitch, const float yaw, const float roll)
    {
        Mat4 matrix;
        matrix.MakeRotation(pitch, yaw, roll);
        Transform(matrix);
    }

    void Surface::Scale(const float x, const float y, const float z)
    {
        Mat4 matrix;
        // A diagonal scale built on a default Mat4.
        matrix.i.x = x;
        matrix.j.y = y;
        matrix.k.z = z;
        Transform(matrix);
    }

    void Surface::UpdateTexCoords(const int mode, const Mat4& matrix, const float scalex, const float scaley,
                                  const int texcoordset)
    {
        // Mode 2 box-maps every triangle, then welds the unwelded corners that ended with equal
        // attributes.
        if (mode == 2)
        {
            BoxMap(matrix, scalex, scaley, texcoordset);
            Optimize(0);
            UpdateTangentsAndBinormals();
            return;
        }
        for (int vertex = 0; vertex < CountVertices(); ++vertex)
        {
            // q is the position taken through TFormPoint from IDENTITY to the matrix, and d is its
            // direction.
            const Vec3 q = TFormPoint(GetVertexPosition(vertex), IDENTITY, matrix);
            const Vec3 d = q.Normalize();
            Vec2 coords = GetVertexTexCoords(vertex, texcoordset);
            // Mode 0 transforms the existing coordinates as a point, mode 1 takes q.xz, mode 3
            // maps d to (0.5 + d.x/2, 1.5 - d.y/2), and mode 4 takes (0.5 + d.x/2, q.y). Any other
            // mode keeps the coordinates. For example, mode 3 with d = (1,0,0) gives (1, 1.5).
            switch (mode)
            {
            case 0: coords = TFormPoint(Vec3(coords.x, coords.y, 0), IDENTITY, matrix).xy(); break;
            case 1: coords = q.xz(); break;
            case 3: coords = Vec2(0.5f + d.x / 2, 1.5f - d.y / 2); break;
            case 4: coords = Vec2(0.5f + d.x / 2, q.y); break;
            default: break;
            }
            // The scale applies in every mode, so an unknown mode with scale 2 doubles the
            // coordinates it kept.
            SetVertexTexCoords(vertex, coords.x * scalex, coords.y * scaley, texcoordset);
        }
        UpdateTangentsAndBinormals();
    }

    void Surface::BoxMap(const Mat4& matrix, const float scalex, const float scaley, const int texcoordset)
    {
        // Unwelding gives every corner its own vertex, so corners of different faces can take
        // different projections.
        Unweld();
        for (int triangle = 0; triangle < CountTriangles(); ++triangle)
        {
            const Vec3 n = TFormNormal(GetTriangleNormal(triangle), IDENTITY, matrix);
            const float x = Math::Abs(n.x), y = Math::Abs(n.y), z = Math::Abs(n.z);
            // The dominant axis of the normal picks the projection, and ties fall to y or z. For
            // example, n = (0.6, 0.8, 0) gives 'y' and coordinates q.xz.
            const char axis = x > y ? (x > z ? 'x' : 'z') : (z > y ? 'z' : 'y');
            for (int corner = 0; corner < 3; ++corner)
            {
                const int vertex = GetTriangleVertex(triangle, corner);
                const Vec3 q = TFormPoint(GetVertexPosition(vertex), IDENTITY, matrix);
                const Vec2 coords = axis == 'z' ? q.xy() : axis == 'y' ? q.xz() : q.zy();
                SetVertexTexCoords(vertex, coords.x * scalex, coords.y * scaley, texcoordset);
            }
        }
    }

    void Surface::Add(Surface* target, const Mat4& matrix)
    {
        // Counted first, so that a surface appended to itself adds its own data once.
        if (!target) return;
        const int base = target->CountVertices();
        const int vertices = CountVertices();
        const int count = CountIndices();
        for (int vertex = 0; vertex < vertices; ++vertex)
        {
            // The normal, binormal and tangent are renormalised after turning, unlike in
            // Transform.
            const int added = target->AddVertex(matrix * GetVertexPosition(vertex),
                                                 Turn(matrix, GetVertexNormal(vertex)).Normalize(),
                                                 GetVertexTexCoords(vertex, 0), GetVertexTexCoords(vertex, 1),
                                                 GetVertexColor(vertex));
            const Vec3 binormal = Turn(matrix, GetVertexBinormal(vertex)).Normalize();
            const Vec3 tangent = Turn(matrix, GetVertexTangent(vertex)).Normalize();
            target->SetVertexBinormal(added, binormal.x, binormal.y, binormal.z);
            target->SetVertexTangent(added, tangent.x, tangent.y, tangent.z);
        }
        // Indices are offset by the target's old vertex count: with base 10, index 2 becomes 12.
        for (int index = 0; index < count; ++index) target->AddIndice(GetIndiceVertex(index) + base);
    }

    // Picking

    Object* Surface::CreateShapePolyMesh(const bool)
    {
        // A pick shape is made only for triangle surfaces with at least one triangle.
        if (!PolyMeshBackend || primitivetype != Triangles || CountTriangles() == 0) return nullptr;
        return PolyMeshBackend(this);
    }

    bool Surface::Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const Vec3& radius, const bool closest)
    {
        // Built lazily; edits release it, so the next pick rebuilds it from the current geometry.
        if (!pickshape) pickshape = CreateShapePolyMesh(false);
        if (!pickshape || !PickBackend) return false;
        return PickBackend(pickshape, p0, p1, pick, radius, closest);
    }

    Surface* Surface::Extract(const AABB&)
    {
        Surface* const made = driver ? driver->CreateSurface() : nullptr;
        if (treedirty) UpdateTree();
        if (made) made->Release();
        return nullptr;
    }

    void Surface::UpdateTree() {}

    const char* Surface::ExtractCallback(OctreeNode*, const AABB&, const char* data) { return data; }

    void Surface::Update(const bool force)
    {
        // Bounds and tangents are rebuilt only when dirty unless forced, but the pick shape is
        // always rebuilt.
        if (force || boundsdirty) UpdateAABB();
        if (force || tangentsdirty) UpdateTangentsAndBinormals();
        ReleasePickShape();
        pickshape = CreateShapePolyMesh(false);
    }

    // Skinning

    void Surface::RefreshCopy(VertexArray*& copy, VertexArray* source)
    {
        // A copy of the same byte size is kept. Vertices that skinning does not write then keep
        // whatever the copy held.
        if (copy && copy->bank->GetSize() == source->bank->GetSize()) return;
        delete copy;
        copy = source->Copy();
    }

    void Surface::UpdateSkinning(Entity* root)
    {
        // Filled on each call; skinning runs on the main thread only.
        static std::vector<SkinBone> slots;
        if (!root || !SkeletonBackend || !arrays[Position] || !arrays[BoneWeights] || !arrays[BoneIndices]) return;
        // The backend fills the bone slots and returns the root matrix; a null result leaves the
        // skinned copies untouched.
        const Mat4* const rootmatrix = SkeletonBackend(root, slots);
        if (!rootmatrix) return;
        // Slots past MaxSkinBones are ignored.
        const int count = std::min(static_cast<int>(slots.size()), MaxSkinBones);
        const Mat4 inverse = rootmatrix->Inverse();
        // A null entry marks a bone without a skin matrix; its influences are skipped.
        const float* skins[MaxSkinBones] = {};
        for (int slot = 0; slot < count; ++slot)
        {
            const SkinBone& bone = slots[slot];
            if (!bone.skin) continue;
            Mat4 inroot;
            // skin = inverse(root) × bone matrix × bind, written into the bone's own skin storage.
            FastMath::Mat4MultiplyMat4Ortho(inverse, *bone.mat, inroot);
            FastMath::Mat4MultiplyMat4Ortho(inroot, *bone.bind, bone.skin);
            skins[slot] = bone.skin;
        }
        RefreshCopy(skinnedpositions, arrays[Position]);
        if (arrays[Normal])
        {
            RefreshCopy(skinnednormals, arrays[Normal]);
        }
        else
        {
            // With no normals stored there are none to skin, and Enable then binds no normals.
            delete skinnednormals;
            skinnednormals = nullptr;
        }
        SkinVertices(skins, count);
        for (VertexArray* const copy : {skinnedpositions, skinnednormals})
        {
            if (!copy) continue;
            // Each rewritten copy is marked dynamic, then unlocked and locked again.
            copy->dynamic = true;
            copy->Unlock();
            copy->Lock();
        }
    }

    namespace
    {
        // The vertex loop on raw arrays that nothing else writes while it runs. The
        // matrices come in a table of their own, indexed by the bone byte, with a flag
        // for each of the 256 values, so an influence costs one look-up and no bounds test.
        template <bool Normals>
        void SkinLoop(const float* __restrict positions, const float* __restrict normals,
                      const unsigned char* __restrict weights, const unsigned char* __restrict bones,
                      const float (*__restrict table)[16], const bool* __restrict usable, float* __restrict skinned,
                      float* __restrict skinnednormals, const int vertices)
        {
            // Sums in scalars, which stay in registers.
            for (int v = 0; v < vertices; ++v)
            {
                float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0, total = 0;
                for (int k = 0; k < 4; ++k)
                {
                    const unsigned char weight = weights[4 * v + k];
                    const unsigned char bone = bones[4 * v + k];
                    // An influence counts only with a nonzero weight and a bone that has a matrix.
                    if (weight == 0 || !usable[bone]) continue;
                    // The sums are divided by the total weight, so weights need not add up to 255.
                    // A single weight of 100 still moves the vertex fully with its bone, and
                    // weights 128 and 127 blend about half and half.
                    const float w = weight * (1.0f / 255.0f);
                    float moved[3];
                    FastMath::Mat4MultiplyVec3(table[bone], positions + 3 * v, moved);
                    px += w * moved[0];
                    py += w * moved[1];
                    pz += w * moved[2];
                    if (Normals)
                    {
                        FastMath::Mat4MultiplyNormal(table[bone], normals + 3 * v, moved);
                        nx += w * moved[0];
                        ny += w * moved[1];
                        nz += w * moved[2];
                    }
                    total += w;
                }
                // A vertex with no usable influence keeps what the skinned copy held.
                if (total == 0) continue;
                skinned[3 * v] = px / total;
                skinned[3 * v + 1] = py / total;
                skinned[3 * v + 2] = pz / total;
                if (!Normals) continue;
                skinnednormals[3 * v] = nx / total;
                skinnednormals[3 * v + 1] = ny / total;
                skinnednormals[3 * v + 2] = nz / total;
            }
        }
    }

    void Surface::SkinVertices(const float* const* skins, const int count)
    {
        // The loop runs over the shortest array, so no bank is read past its end.
        int vertices = std::min({arrays[Position]->bank->GetSize() / 12, arrays[BoneWeights]->bank->GetSize() / 4,
                                 arrays[BoneIndices]->bank->GetSize() / 4});
        if (arrays[Normal]) vertices = std::min(vertices, arrays[Normal]->bank->GetSize() / 12);
        float table[MaxSkinBones][16];
        bool usable[MaxSkinBones] = {};
        for (int slot = 0; slot < count; ++slot)
        {
            if (!skins[slot]) continue;
            // The matrices are copied into a local table indexed by bone byte.
            std::copy(skins[slot], skins[slot] + 16, table[slot]);
            usable[slot] = true;
        }
        const float* const positions = reinterpret_cast<const float*>(arrays[Position]->bank->buf);
        const unsigned char* const weights = reinterpret_cast<const unsigned char*>(arrays[BoneWeights]->bank->buf);
        const unsigned char* const bones = reinterpret_cast<const unsigned char*>(arrays[BoneIndices]->bank->buf);
        float* const skinned = reinterpret_cast<float*>(skinnedpositions->bank->buf);
        if (arrays[Normal])
            SkinLoop<true>(positions, reinterpret_cast<const float*>(arrays[Normal]->bank->buf), weights, bones, table,
                           usable, skinned, reinterpret_cast<float*>(skinnednormals->bank->buf), vertices);
        else
            SkinLoop<false>(positions, nullptr, weights, bones, table, usable, skinned, nullptr, vertices);
    }

    // The serialized block

    namespace
    {
        // The order in which the block holds the vertex arrays.
        const int Written[] = {Surface::Position, Surface::Normal, Surface::Color, Surface::Binormal,
                               Surface::Tangent, Surface::TexCoords0, Surface::TexCoords1};

        // A record header is four ints; fewer bytes than that hold no record.
        const int RecordHeader = 16;

        bool FitsSlot(const VertexArray* array, const int slot)
        {
            return array->datatype == Layouts[slot].datatype && array->elements == Layouts[slot].elements;
        }
    }

    Stream* Surface::Serialize(Stream* stream)
    {
        // The count includes the index record written after the vertex arrays.
        int count = indices ? 1 : 0;
        for (const int slot : Written) count += arrays[slot] != nullptr;
        stream->WriteInt(count);
        for (const int slot : Written)
            if (arrays[slot]) arrays[slot]->Serialize(stream);
        if (indices)
        {
            // The indices go out twice: once as a record among the arrays, carrying the width and
            // byte data, and again after the flag through the array's own Serialize.
            stream->WriteInt(IndexRecord);
            stream->WriteInt(bytesperindice);
            stream->WriteInt(VertexArray::UnsignedByte);
            indices->bank->Serialize(stream);
        }
        stream->WriteInt(indices ? 1 : 0);
        if (indices) indices->Serialize(stream);
        return stream;
    }

    void Surface::Deserialize(Stream* stream)
    {
        // The block replaces the surface's geometry; material and lightmap stay.
        DeleteVertexArrays();
        delete indices;
        indices = nullptr;
        // Reading starts from 2-byte indices; only an adopted index record changes the width.
        bytesperindice = 2;
        ReadBlock(stream);
        boundschanged = true;
        boundsdirty = true;
        treedirty = true;
        ReleasePickShape();
    }

    void Surface::ReadBlock(Stream* stream)
    {
        const int count = stream->ReadInt();
        VertexArray* indexrecord = nullptr;
        for (int record = 0; record < count; ++record)
        {
            // What no record header fits in reads as nothing, as the typed reads past the end do.
            if (stream->GetSize() - stream->GetPos() < RecordHeader)
            {
                // The stream moves to its end so that the later reads see nothing left.
                stream->Seek(stream->GetSize());
                break;
            }
            // Each record is read into a temporary array and kept by swapping it into place;
            // whatever it displaces or anything unwanted is deleted. With two Position records,
            // the second one is kept.
            VertexArray* array = driver->CreateVertexArray(0, 0, 0);
            array->Deserialize(stream);
            const int type = array->type;
            // The bone slots and slot 4 are never taken from the block.
            const bool slot = type >= 0 && type < SlotCount && type != 4 && type != BoneWeights &&
                              type != BoneIndices;
            if (type == IndexRecord)
                std::swap(indexrecord, array);
            else if (slot)
                std::swap(arrays[type], array);
            delete array;
        }
        // Arrays that do not fit their slot or hold another number of vertices than the
        // positions would be read past their end.
        if (arrays[Position] && (!FitsSlot(arrays[Position], Position) || arrays[Position]->bank->GetSize() % 12))
        {
            // Positions must be three floats per vertex and fill whole vertices.
            delete arrays[Position];
            arrays[Position] = nullptr;
        }
        // Every other array must hold exactly this many vertices. With 60 bytes of positions (5
        // vertices), normals need 60 bytes, one texture coordinate set 40 and colour 20; with no
        // positions, any nonempty array is dropped.
        const int vertices = CountVertices();
        for (const int slot : Written)
        {
            if (!arrays[slot]) continue;
            if (FitsSlot(arrays[slot], slot) && arrays[slot]->bank->GetSize() == vertices * BytesPerVertex(slot))
                continue;
            delete arrays[slot];
            arrays[slot] = nullptr;
        }
        const bool indexed = stream->ReadInt() != 0;
        if (indexed) AdoptIndices(indexrecord);
        delete indexrecord;
        // The copy of the index array after the flag is read into the array that AdoptIndices
        // created.
        if (indexed) indices->Deserialize(stream);
    }

    void Surface::AdoptIndices(VertexArray* record)
    {
        // A fresh index array is always created; only a valid record supplies its bytes.
        indices = driver->CreateIndiceArray(0, 0);
        if (!record) return;
        const int width = record->elements;
        const int size = record->bank->GetSize();
        // Only a byte record whose width is 2 or 4 and divides its size is used.
        if (record->datatype != VertexArray::UnsignedByte || (width != 2 && width != 4) || size % width) return;
        const int vertices = CountVertices();
        for (int offset = 0; offset < size; offset += width)
        {
            const int vertex = width == 2 ? record->bank->PeekShort(offset) : record->bank->PeekInt(offset);
            // A single vertex number outside the positions rejects the whole record, and the width
            // stays at 2.
            if (vertex < 0 || vertex >= vertices) return;
        }
        bytesperindice = width;
        // The record, which the caller deletes, takes the new array's own bank in exchange.
        std::swap(indices->bank, record->bank);
    }
}
