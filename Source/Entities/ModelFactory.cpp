/*
 * Builds a model asset's prototype entity tree from a file, either a chunked model file or a
 * serialized entity file chosen by extension, and hands out instances of it. A chunked file is
 * first read whole into a Chunk tree and passed through ModelFileCheck. Only then does ReadChunk
 * walk the tree depth first, making models, bones and surfaces and filling them with vertex
 * arrays, index arrays, key values and animation keys. The first node made becomes the prototype,
 * and every reader after it relies on what the check proved about chunk sizes and parents. Reading
 * happens inside a World::Joining with no world, so the prototype joins none.
 */
#include "Entities/ModelFactory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Entities/Bone.h"
#include "Entities/Chunk.h"
#include "Entities/Model.h"
#include "Entities/ModelFileCheck.h"
#include "Foundation/Bank.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/Material.h"
#include "Graphics/VertexArray.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // Below this a model file holds no root chunk and is read as an empty one.
        const int EmptyFileSize = 6;

        // How one vertex attribute kind is built: the surface's array slot, the driver's data type
        // and the elements per vertex, as passed to CreateVertexArray. Entry 0 stands for no kind,
        // so a file's kind indexes the table directly.
        struct ArrayKind
        {
            int slot;
            int datatype;
            int elements;
        };

        // By the file's kind, 1 to 8; the second texture coordinates take slot 3.
        const ArrayKind Kinds[] = {{-1, 0, 0},
                                   {Surface::Position, VertexArray::Float, 3},
                                   {Surface::Normal, VertexArray::Float, 3},
                                   {Surface::TexCoords0, VertexArray::Float, 2},
                                   {Surface::Color, VertexArray::UnsignedByte, 4},
                                   {Surface::Tangent, VertexArray::Float, 3},
                                   {Surface::Binormal, VertexArray::Float, 3},
                                   {Surface::BoneIndices, VertexArray::UnsignedByte, 4},
                                   {Surface::BoneWeights, VertexArray::UnsignedByte, 4}};

        // The matrix of the 16 floats at the offset of a chunk's data.
        Mat4 MatrixAt(const Chunk* chunk, const int offset)
        {
            float values[16];
            // Copied rather than cast, so chunk data need not be aligned for floats; the check
            // guarantees that the 64 bytes lie inside the data.
            std::memcpy(values, chunk->data->buf + offset, sizeof values);
            return Mat4(values);
        }

        std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

        bool IsFile(const std::string& path) { return FileSystem::GetFileType(path) == FileSystem::File; }
    }

    ModelFactory::ModelFactory() : graphicsdriver(GraphicsDriver::GetCurrent())
    {
        // The count is raised on the driver current at construction, and the destructor lowers it
        // on that same stored driver, so the two stay balanced even if another driver becomes
        // current in between.
        if (graphicsdriver) ++graphicsdriver->activemodels;
    }

    ModelFactory::~ModelFactory()
    {
        DeletePrototype();
        if (graphicsdriver) --graphicsdriver->activemodels;
        if (!path.empty()) System::Print("Deleting model " + Quoted(path));
        Uncache();
        path.clear();
    }

    void ModelFactory::DeletePrototype()
    {
        if (prototype) prototype->Free();
        // Nulled after freeing, so the repeated calls from the readers and the destructor free
        // nothing twice.
        prototype = nullptr;
    }

    void ModelFactory::Reset() { DeletePrototype(); }

    Asset* ModelFactory::Copy() { return nullptr; }

    Entity* ModelFactory::Instance()
    {
        if (!prototype) return nullptr;
        Model* const root = static_cast<Model*>(prototype->Instance(true));
        if (!root) return nullptr;
        root->factory = this;
        AddHold();
        return root;
    }

    bool ModelFactory::Reload(const int flags)
    {
        // The old prototype goes first, so a failed reload, including one with an empty path or an
        // unreadable file, leaves none.
        DeletePrototype();
        if (path.empty()) return false;
        System::Print("Loading model " + Quoted(path));
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream)
        {
            System::Print("Failed to read file " + path);
            return false;
        }
        // The extension is compared in lower case, so "SER" also picks the entity reader; every
        // other extension goes to the chunked reader.
        const bool loaded = String::Lower(FileSystem::ExtractExt(path)) == "ser" ? ReloadEntityFile(stream)
                                                                                  : Reload(stream, flags);
        // Neither reader frees the stream; it is freed here whichever one ran.
        delete stream;
        return loaded;
    }

    // The signature and the root's record must be there before the root's class id is
    // read: a file cut short is damaged, whatever its class id would have been.
    bool ModelFactory::ReloadEntityFile(Stream* stream)
    {
        Object* read = nullptr;
        // readdamaged and readnesting are shared statics of Entity; they are set for this read and
        // put back to false and 0 afterwards, even when the stream is too short to start.
        Entity::readdamaged = false;
        if (Entity::ReadFits(stream, 8 + Entity::SmallestRecord))
        {
            // The two ints of the signature are skipped without being compared to anything.
            stream->ReadInt();
            stream->ReadInt();
            // Prototypes join no world.
            const World::Joining none(nullptr, World::Joining::Restoring);
            Entity::readnesting = 1;
            read = Object::CreateAndDeserialize(stream);
        }
        const bool damaged = Entity::readdamaged;
        Entity::readdamaged = false;
        Entity::readnesting = 0;
        // The cast comes before the class check. Anything read that is damaged or not a model is
        // freed by DeletePrototype below, so a false result never leaves a prototype.
        prototype = static_cast<Entity*>(read);
        // Only a model can be handed out as one.
        if (prototype && !damaged && prototype->GetClass() == ModelClass) return true;
        if (damaged) System::Print("Error: Model file is damaged.");
        DeletePrototype();
        return false;
    }

    // The headers are read first; then every chunk's data, in one read each, and the
    // whole tree is checked before anything is made from it.
    bool ModelFactory::Reload(Stream* stream, const int flags)
    {
        DeletePrototype();
        // Bytes from the current position to the end: the budget Check compares animation entries
        // against.
        const int64_t bytes = static_cast<int64_t>(stream->GetSize()) - stream->GetPos();
        // A remainder of fewer than six bytes counts as loaded with no prototype, so Instance then
        // returns null.
        if (bytes < EmptyFileSize) return true;
        Chunk root;
        bool read = root.Read(stream);
        // A root of another id fails quietly, without the damaged-file message below.
        if (read && root.id != 1) return false;
        // Headers, then data, then the check, each only if the step before succeeded; nothing is
        // created until all three pass.
        read = read && root.ReadData(stream) && ModelFileCheck::Check(root, bytes);
        if (!read)
        {
            System::Print("Error: Model file is damaged.");
            return false;
        }
        {
            // Prototypes join no world.
            const World::Joining none(nullptr, World::Joining::Restoring);
            // The root chunk makes no object, so the first node is read with a null parent.
            read = ReadChunk(&root, stream, nullptr, flags);
        }
        // A failure partway frees, through the prototype, every entity made so far.
        if (!read) DeletePrototype();
        return read;
    }

    bool ModelFactory::ReadChunk(Chunk* chunk, Stream* stream, Object* parent, const int flags)
    {
        Object* current = nullptr;
        Entity* node = nullptr;
        Surface* surface = nullptr;
        // Each cast below relies on the check: arrays only under a surface, surfaces only under a
        // model, key values under a node or surface, and animations under a node.
        switch (chunk->id)
        {
        case 1:
            // The root's first int must be 1; the check guaranteed that its data holds that int.
            if (ModelFileCheck::IntAt(*chunk, 0) != 1) return false;
            break;
        case 2:
        case 3:
        case 4:
            node = ReadNode(chunk, static_cast<Entity*>(parent));
            if (!node) return false;
            current = node;
            break;
        case 5: ReadVertexArray(chunk, static_cast<Surface*>(parent)); break;
        case 6: ReadIndexArray(chunk, static_cast<Surface*>(parent)); break;
        case 7: ReadKeyValues(chunk, parent); break;
        case 8: ReadAnimation(chunk, static_cast<Entity*>(parent)); break;
        case 10:
            surface = static_cast<Model*>(parent)->AddSurface();
            if (!surface) return false;
            current = surface;
            break;
        // An unknown chunk gives its kids a null parent. The check lets only further unknown
        // chunks stand under it, and those make nothing either.
        default: System::Print("Unknown chunk in model file."); break;
        }
        // Only the first node becomes the prototype and file root; every later node is its
        // descendant and is marked loadedfromfile by ReadNode.
        if (!prototype && node)
        {
            prototype = node;
            node->isfileroot = true;
            node->loadedfromfile = false;
        }
        // Children are read before the surface is locked and before the node's bounds are built,
        // so both see every array and child below them.
        for (Chunk* const kid : chunk->kids)
            if (!ReadChunk(kid, stream, current, flags)) return false;
        if (surface)
        {
            surface->Update(false);
            surface->Lock();
        }
        if (node) FinishNode(node);
        return true;
    }

    Entity* ModelFactory::ReadNode(Chunk* chunk, Entity* parent)
    {
        // Id 4 makes a bone; ids 2 and 3 both make a plain model.
        Bone* const bone = chunk->id == 4 ? Bone::Create(parent) : nullptr;
        Entity* const entity = bone ? static_cast<Entity*>(bone) : Model::Create(parent);
        if (!entity) return nullptr;
        if (parent) entity->loadedfromfile = true;
        Mat4 m = MatrixAt(chunk, 0);
        // A bone carries its index in the four bytes after the matrix, which the check demands of
        // id 4 only.
        if (bone) bone->boneindex = ModelFileCheck::IntAt(*chunk, 64);
        // The w parts of the i, j and k axes hold the diffuse color as one minus each channel, and
        // t.w holds the alpha. A plain affine matrix, with w values 0, 0, 0 and 1, gives opaque
        // white.
        entity->SetColor(1 - m.i.w, 1 - m.j.w, 1 - m.k.w, m.t.w, COLOR_DIFFUSE);
        // The color parts are set back to those of an affine matrix before position, scale and
        // rotation are taken from it.
        m.i.w = m.j.w = m.k.w = 0;
        m.t.w = 1;
        entity->position = m.GetTranslation();
        entity->scale = m.GetScale();
        entity->quaternion = m.GetQuaternion();
        entity->rotation = Vec3(entity->quaternion);
        // Orientation is updated here, before the bind matrix below reads mat.
        entity->UpdateGlobalOrientation();
        // The check lets no bone come before the prototype root.
        if (bone) bone->inversebindmatrix = bone->mat.Inverse() * prototype->mat;
        if (parent && parent->CountChildren() == 0) System::Print("Error: Entity hierarchy error.");
        return entity;
    }

    // The chunk's bytes become the array's bank as they are.
    Bank* ModelFactory::TakeData(Chunk* chunk, const int size)
    {
        // The chunk gives up its bank, so no copy is made and the chunk keeps no pointer to it;
        // the check already proved the bank holds at least size bytes.
        Bank* const data = chunk->data;
        chunk->data = nullptr;
        data->Resize(size);
        return data;
    }

    void ModelFactory::ReadVertexArray(Chunk* chunk, Surface* surface)
    {
        // Kinds outside 1 to 8 are skipped without error, since the check only size-checks them.
        const int kind = chunk->header[1];
        if (ModelFileCheck::KindBytes(kind) == 0) return;
        ArrayKind layout = Kinds[kind];
        // A second texture-coordinate chunk goes to the second slot; any further one replaces it
        // there.
        if (layout.slot == Surface::TexCoords0 && surface->arrays[Surface::TexCoords0]) layout.slot = Surface::TexCoords1;
        VertexArray* const array = surface->driver->CreateVertexArray(layout.slot, layout.datatype, layout.elements);
        delete array->bank;
        // The bank is cut to vertices times bytes per vertex: 100 positions at 12 bytes each give
        // 1200.
        array->bank = TakeData(chunk, chunk->header[0] * ModelFileCheck::KindBytes(kind));
        delete surface->arrays[layout.slot];
        surface->arrays[layout.slot] = array;
        if (layout.slot == Surface::Position) surface->boundsdirty = surface->boundschanged = true;
    }

    // One-byte indices are widened to two: the driver draws no others.
    void ModelFactory::ReadIndexArray(Chunk* chunk, Surface* surface)
    {
        const int count = chunk->header[0];
        // An unknown index type keeps the width the surface already has.
        const int width = ModelFileCheck::IndexWidth(chunk->header[2], surface->bytesperindice);
        Bank* data = nullptr;
        if (width == 1)
        {
            data = Bank::Create(2 * count);
            // Each byte becomes one short: indices 0, 5 and 9 in three bytes become six bytes.
            for (int k = 0; k < count; ++k) data->PokeShort(2 * k, chunk->data->PeekByte(k));
        }
        else
        {
            data = TakeData(chunk, count * width);
        }
        // The surface never records a width of one, which matches the widened data.
        surface->bytesperindice = std::max(width, 2);
        surface->treedirty = true;
        IndiceArray* const indices = surface->driver->CreateIndiceArray(7, 4);
        delete indices->bank;
        indices->bank = data;
        // A later index chunk replaces an earlier one.
        delete surface->indices;
        surface->indices = indices;
    }

    void ModelFactory::ReadKeyValues(Chunk* chunk, Object* parent)
    {
        ModelFileCheck::Pairs pairs;
        // The result is not needed, because the check already parsed this chunk the same way.
        ModelFileCheck::KeyValues(*chunk, pairs);
        const int kind = parent->GetClass();
        for (const auto& pair : pairs)
        {
            // Models, bones and pivots keep every pair. Surfaces use only a non-empty material
            // value, and other classes ignore all pairs.
            if (kind == ModelClass || kind == BoneClass || kind == PivotClass)
                static_cast<Entity*>(parent)->SetKeyValue(pair.first, pair.second);
            else if (kind == SurfaceClass && pair.first == "material" && !pair.second.empty())
                LoadMaterial(static_cast<Surface*>(parent), pair.second);
        }
    }

    // Ancestors get an empty sequence of the same number, as long as the longest below.
    void ModelFactory::ReadAnimation(Chunk* chunk, Entity* entity)
    {
        // The check bounded frames by the chunk's size, so every frame read below lies inside it.
        const int frames = ModelFileCheck::IntAt(*chunk, 0);
        const size_t s = entity->animationkeys.size();
        // s is the new sequence's number; each frame takes seven floats, translation then
        // quaternion.
        entity->animationkeys.emplace_back(static_cast<size_t>(7) * frames, 0.0f);
        entity->animationlengths.resize(s + 1, 0);
        entity->animationlengths[s] = frames;
        std::vector<float>& keys = entity->animationkeys[s];
        for (int f = 0; f < frames; ++f)
        {
            // Frames follow the count at 64 bytes each, so frame 2 starts at byte 132.
            Mat4 m = MatrixAt(chunk, 4 + 64 * f);
            const Quat q = m.GetQuaternion();
            const float frame[7] = {m.t.x, m.t.y, m.t.z, q.x, q.y, q.z, q.w};
            std::copy(frame, frame + 7, keys.begin() + 7 * f);
        }
        for (Entity* ancestor = entity->GetParent(); ancestor; ancestor = ancestor->GetParent())
        {
            std::vector<int>& lengths = ancestor->animationlengths;
            if (lengths.size() < s + 1)
            {
                lengths.resize(s + 1, 0);
                lengths[s] = frames;
            }
            else
            {
                // An ancestor that already has this sequence keeps the longer of its length and
                // this one's.
                lengths[s] = static_cast<int>(std::max(static_cast<float>(lengths[s]), static_cast<float>(frames)));
            }
            // Ancestors get an empty key list at the same number, so their key and length lists
            // stay the same size.
            if (ancestor->animationkeys.size() < s + 1) ancestor->animationkeys.resize(s + 1);
        }
    }

    void ModelFactory::FinishNode(Entity* entity)
    {
        if (entity->GetKeyValue("name") == "Bip01")
        {
            Mat4 m = entity->mat;
            System::Print(m.ToString());
            System::Print(Vec3(m.GetQuaternion()).ToString());
        }
        // Local bounds come before global ones, and both come before the octree is updated.
        entity->UpdateAABB(Entity::LocalAABB);
        entity->UpdateAABB(Entity::GlobalAABB);
        entity->UpdateOctreeNode(false);
    }

    void ModelFactory::LoadMaterial(Surface* surface, const std::string& value)
    {
        std::string p = value;
        // Backslashes become forward slashes first, so both separators split the path the same
        // way.
        std::replace(p.begin(), p.end(), '\\', '/');
        Material* material = nullptr;
        // The value is known to be non-empty here, so p[0] exists; a colon or a leading slash
        // marks an absolute path.
        if (p.find(':') != std::string::npos || p[0] == '/')
        {
            p = FileSystem::StripAll(p) + ".mat";
            if (IsFile(p)) material = Material::Load(p, 0);
        }
        if (!material)
        {
            // Failing that, the name is looked for under the model's directory with its own
            // subdirectories, then by file name alone directly beside the model.
            const std::string dir = FileSystem::ExtractDir(path);
            p = dir + "/" + FileSystem::StripExt(p) + ".mat";
            const std::string beside = dir + "/" + FileSystem::StripDir(p);
            if (IsFile(p))
                material = Material::Load(p, 0);
            else if (IsFile(beside))
                material = Material::Load(beside, 0);
        }
        // LoadBestGuess is the last resort and is given the path last tried under the model's
        // directory.
        if (!material) material = Material::LoadBestGuess(p, 0);
        if (!material) return;
        surface->SetMaterial(material);
        // The reference from loading is given back once the surface has the material.
        material->Release();
    }
}
