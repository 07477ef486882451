#include "Geometry/Surface.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Graphics/Batch.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/Material.h"
#include "Graphics/Texture.h"
#include "Graphics/VertexArray.h"
#include "Math/Math.h"
#include "Math/Triangle.h"

namespace Veltrane
{
    std::list<Surface*> Surface::List;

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
            if (std::isnan(value)) return 0;
            return static_cast<unsigned char>(Math::Clamp(value, 0, 255));
        }

        unsigned char RoundedByte(const float value) { return ByteOf(Math::Round(value)); }

        // Red, green and blue are stored inverted, so that a source reading zero is white.
        float DecodeInverted(const unsigned char byte) { return 1.0f - byte / 255.0f; }

        bool IsZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

        void Resize(Bank* bank, const int size, const unsigned char* fill, const int stride)
        {
            const int old = bank->GetSize();
            bank->Resize(size);
            for (int offset = old; offset < size; ++offset) bank->PokeByte(offset, fill[(offset - old) % stride]);
        }
    }

    Surface::Surface() : driver(GraphicsDriver::GetCurrent())
    {
        classid = SurfaceClass;
        List.push_front(this);
        listentry = List.begin();
    }

    Surface::~Surface()
    {
        Clear();
        SetMaterial(nullptr);
        List.erase(listentry);
        delete batch;
    }

    Surface* Surface::Create()
    {
        GraphicsDriver* const current = GraphicsDriver::GetCurrent();
        return current ? current->CreateSurface() : nullptr;
    }

    std::string Surface::GetClassName() { return "Surface"; }

    AABB Surface::GetAABB() { return aabb; }

    Material* Surface::GetMaterial() { return material; }

    void Surface::SetMaterial(Material* value)
    {
        if (value == material) return;
        if (material) material->Release();
        material = value;
        if (material) material->AddRef();
    }

    void Surface::ReleasePickShape()
    {
        if (pickshape) pickshape->Release();
        pickshape = nullptr;
    }

    void Surface::Clear()
    {
        if (lightmap) lightmap->Release();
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
        if (material) target->SetMaterial(material);
        target->aabb = aabb;
        target->primitivetype = primitivetype;
        target->boundsdirty = boundsdirty;
        target->tangentsdirty = tangentsdirty;
        target->treedirty = treedirty;
        target->bytesperindice = bytesperindice;
        for (const int slot : Drawn)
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
        return arrays[Position] ? arrays[Position]->bank->GetSize() / 12 : 0;
    }

    int Surface::CountIndices() { return indices ? indices->bank->GetSize() / bytesperindice : 0; }

    int Surface::CountTriangles() { return primitivetype == Triangles ? CountIndices() / 3 : 0; }

    int Surface::CountIndicesPerFace()
    {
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
        if (material) material->Enable((flags >> 1) & 1, Material::SHADER_DEFAULT);
        if (lightmap) lightmap->Bind(Texture::Lightmap);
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
        return Layouts[slot].datatype == VertexArray::Float ? 4 * Layouts[slot].elements : Layouts[slot].elements;
    }

    void Surface::Grow(const int slot, const int count)
    {
        static const unsigned char zeros[12] = {};
        static const unsigned char white[4] = {0, 0, 0, 255};
        const int stride = BytesPerVertex(slot);
        Resize(arrays[slot]->bank, count * stride, slot == Color ? white : zeros, stride);
    }

    VertexArray* Surface::Require(const int slot)
    {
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
        arrays[slot]->bank->PokeByte(4 * vertex + index, value);
        arrays[slot]->Unlock();
    }

    void Surface::SetVector(const int slot, const int vertex, const Vec3& value)
    {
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
        const int n = CountVertices();
        Unlock();
        boundschanged = true;

        Require(Position);
        Grow(Position, n + 1);
        const float position[3] = {x, y, z};
        WriteFloats(Position, n, position, 3);
        const bool outside = x < aabb.min.x || x > aabb.max.x || y < aabb.min.y || y > aabb.max.y ||
                             z < aabb.min.z || z > aabb.max.z;
        if (n == 0 || outside) boundsdirty = true;
        tangentsdirty = true;
        treedirty = true;

        // Existing arrays take the default for the new vertex; the values given below
        // overwrite it, making an array first where a value is not the default.
        for (int slot = Normal; slot < SlotCount; ++slot)
            if (arrays[slot]) Grow(slot, n + 1);
        SetVector(Normal, n, Vec3(nx, ny, nz));
        const float texcoords[2][2] = {{tu0, tv0}, {tu1, tv1}};
        for (int set = 0; set < 2; ++set)
        {
            const int slot = TexCoords0 + set;
            if (!arrays[slot] && texcoords[set][0] == 0 && texcoords[set][1] == 0) continue;
            Require(slot);
            WriteFloats(slot, n, texcoords[set], 2);
        }
        if (arrays[Color] || r != 1 || g != 1 || b != 1 || a != 1)
        {
            Require(Color);
            const unsigned char bytes[4] = {RoundedByte(255 - Math::Round(r * 255)),
                                            RoundedByte(255 - Math::Round(g * 255)),
                                            RoundedByte(255 - Math::Round(b * 255)), RoundedByte(a * 255)};
            WriteBytes(Color, n, bytes);
        }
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
        if (weight <= 0) return;
        Require(BoneWeights);
        WriteByte(BoneWeights, vertex, bone, RoundedByte(weight * 255));
    }

    void Surface::SetVertexBoneIndice(const int vertex, const int bone, const int index)
    {
        Debug::Assert(vertex < CountVertices(), "Assert failed.");
        Require(BoneIndices);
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
        if (!indices) indices = driver->CreateIndiceArray(1, 4);
        return indices;
    }

    void Surface::WidenIndices()
    {
        const int count = CountIndices();
        Bank* const wide = Bank::Create(4 * count);
        for (int k = 0; k < count; ++k) wide->PokeInt(4 * k, GetIndiceVertex(k));
        bytesperindice = 4;
        delete indices;
        indices = driver->CreateIndiceArray(4, 5125);
        delete indices->bank;
        indices->bank = wide;
    }

    void Surface::WriteIndice(const int index, const int vertex)
    {
        switch (bytesperindice)
        {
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
        const int count = CountVertices();
        for (int vertex = 0; vertex < count; ++vertex)
        {
            const Vec3 position = GetVertexPosition(vertex);
            if (vertex == 0)
            {
                aabb.min = position;
                aabb.max = position;
                continue;
            }
            aabb.min = Vec3(std::min(aabb.min.x, position.x), std::min(aabb.min.y, position.y),
                            std::min(aabb.min.z, position.z));
            aabb.max = Vec3(std::max(aabb.max.x, position.x), std::max(aabb.max.y, position.y),
                            std::max(aabb.max.z, position.z));
        }
        aabb.Update();
        boundschanged = false;
        boundsdirty = false;
    }
}
