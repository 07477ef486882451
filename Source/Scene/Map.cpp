/*
 * Loads a map file into the world that is current when the load begins. The stream is parsed into
 * records, lightmap textures are built, and one entity is made per record, recursing through
 * children and placed prefabs. Then scripts and connections are optionally attached, "Start" is
 * called, and static brushes are folded into shared models. The static Load overloads build a Map
 * on the stack, run Read and then Merge, and release whatever ended up in no world. Entities are
 * held as ObjectLinks in `entities`, in step with `scriptblocks`, and are checked with Live at
 * every use, because scripts may release them at any point of the load.
 */
#include "Scene/Map.h"

#include <cstdlib>
#include <memory>

#include "Components/Component.h"
#include "Components/ComponentBase.h"
#include "Components/Connection.h"
#include "Entities/Bone.h"
#include "Entities/Brush.h"
#include "Entities/Camera.h"
#include "Entities/DirectionalLight.h"
#include "Entities/Listener.h"
#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Entities/PointLight.h"
#include "Entities/SpotLight.h"
#include "Assets/Asset.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Foundation/ToInteger.h"
#include "Geometry/Face.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/Texture.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"
#include "Particles/Attractor.h"
#include "Particles/Emitter.h"
#include "Physics/Shape.h"
#include "Scene/Prefab.h"
#include "Script/Interpreter.h"
#include "Script/StackGuard.h"
#include "World/LuaHookContainer.h"
#include "World/World.h"

namespace Veltrane
{
    // These are separate bits, so both can be ORed into one flags value, as ReadPrefab does.
    const int Map::LoadScripts = 16;
    const int Map::DeferStartScriptFunction = 32;

    namespace
    {
        // Only the path's extension is lowered, so the extension passed in must already be lower
        // case for a match.
        bool HasExtension(const std::string& path, const char* extension)
        {
            return String::Lower(FileSystem::ExtractExt(path)) == extension;
        }

        // Loads a counted asset named by the file, giving the caller's reference to the
        // entity's setter, which keeps its own.
        template <typename Kind, typename Setter>
        void Give(Kind* asset, Setter set)
        {
            // With a null asset the setter is never called and there is no reference to drop.
            if (!asset) return;
            set(asset);
            asset->Release();
        }
    }

    // The stream is not owned here; the Load overloads keep it alive for the whole read.
    Map::Map(const std::string& path, Stream* stream) : stream(stream), path(path) {}

    // The lightmaps' references of creation go back here: the faces and merged surfaces
    // that use them hold their own.
    Map::~Map()
    {
        for (Texture* const lightmap : lightmaps)
        {
            // Slots are null where Texture::Create failed without a graphics driver, so they are
            // skipped.
            if (lightmap) lightmap->Release();
        }
    }

    // Example: with working folder "/game", "/game/maps/a.map" passes, while "/gamedata/a.map"
    // fails because the prefix compared is "/game/", trailing slash included.
    bool Map::SafePath(const std::string& file)
    {
        const std::string real = FileSystem::RealPath(file);
        const std::string folder = FileSystem::GetDir() + "/";
        if (real.compare(0, folder.size(), folder) == 0) return true;
        System::Print("Error: Map file path \"" + real + "\" is outside the working folder.");
        return false;
    }

    // Lightmaps are read before any record because brush faces index them. Scripts are attached
    // only after every record exists, so entity properties and connections can name any object id
    // in the file.
    bool Map::Read(const int flags)
    {
        // The read always starts at byte 0, whatever position the stream was left at.
        stream->Seek(0);
        const int size = stream->GetSize();
        // A zero or negative size gives an empty buffer, and Parse is handed a length of 0.
        std::vector<unsigned char> bytes(static_cast<size_t>(size > 0 ? size : 0));
        if (!bytes.empty()) stream->Read(bytes.data(), size);
        if (!file.Parse(bytes.data(), bytes.size(), (flags & LoadScripts) != 0))
        {
            System::Print(file.error);
            return false;
        }
        version = file.version;
        if (!ReadLightmaps(bytes.data())) return false;
        // Every record joins the world current as the read begins, whatever a script run
        // on the way (the making of a placed prefab's instance) makes current.
        home = World::GetCurrent();
        {
            const Keepable::Keep hold(home);
            // A top-level record's index in the file becomes its map index; its prefab child index
            // starts at 0.
            for (size_t i = 0; i < file.records.size(); ++i) ReadObject(file.records[i], nullptr, static_cast<int>(i), 0);
        }
        if (!file.warning.empty()) System::Print(file.warning);
        if (flags & LoadScripts)
        {
            ForEachOwnEntity(&Map::AttachScripts);
            // Files of version 3 or lower carry no connections worth reading.
            if (version > 3) ForEachOwnEntity(&Map::Connect);
        }
        // Start runs after scripts and connections are in place, so each Start sees its components
        // wired. Prefab loads pass the defer flag, so their Start comes from the map's own
        // CallStart instead.
        if (!(flags & DeferStartScriptFunction)) CallStart();
        return true;
    }

    // Each lightmap is size × size RGBA with its whole mip chain stored back to back from its
    // offset. Example: for size 4 the levels are 4, 2 and 1, taking 64, 16 and 4 bytes, so they
    // start at offset, offset+64 and offset+80.
    bool Map::ReadLightmaps(const unsigned char* data)
    {
        const int size = file.lightmapsize;
        for (const int offset : file.lightmaps)
        {
            Texture* const texture = Texture::Create(size, size, Texture::RGBA, 0, 1, 0);
            // The slot is pushed even when null, so a face's stored lightmap number still lines up
            // with the file's order.
            lightmaps.push_back(texture);
            // Without a graphics driver the faces go without lightmaps; with one, a size
            // it refuses is a damaged file.
            if (!texture && !GraphicsDriver::GetCurrent()) continue;
            // A size larger than the driver's limit for this texture target counts as damage, and
            // the whole read fails.
            if (!texture || size > texture->GetSizeLimit(texture->target))
            {
                System::Print("Error: Map file is damaged.");
                return false;
            }
            texture->SetFilter(Texture::Smooth);
            texture->dataoffset = offset;
            texture->path = path;
            const unsigned char* level = data + offset;
            for (int s = size, mip = 0; s >= 1; s /= 2, ++mip)
            {
                texture->SetPixels(reinterpret_cast<const char*>(level), mip, 0, 0);
                level += static_cast<size_t>(s) * static_cast<size_t>(s) * 4;
                if (s == 1) break;
            }
        }
        return true;
    }

    // Returns the live entity made for the record, or null. When null is returned, the record's
    // children are never read.
    Entity* Map::ReadObject(const SceneRecord& record, Entity* parent, const int index, const int prefabchildindex)
    {
        // A prefab's classes may have released the parent: its children go with it.
        if (parent && parent->Released()) return nullptr;
        Entity* entity = nullptr;
        {
            // Only the creation joins the home world; the Joining ends before registration and
            // placement.
            const World::Joining joining(home, World::Joining::Yielding);
            entity = record.prefab ? ReadPrefab(record, parent, prefabchildindex) : MakeEntity(record, parent, index);
        }
        if (!entity) return nullptr;
        // A prefab instance gets no Apply, because ReadPrefab has already placed it and its own
        // file gave it the rest.
        if (record.prefab)
        {
            entity->isprefab = true;
            Register(record, entity);
        }
        else
            Apply(record, entity, parent);
        return ReadChildren(record, entity, index);
    }

    // An empty prefab path means the record stands for a part made by an enclosing prefab's
    // instance: the n-th such child of the parent is reused rather than loaded.
    Entity* Map::ReadPrefab(const SceneRecord& record, Entity* parent, const int prefabchildindex)
    {
        const std::string& prefabpath = Text(record.prefabpath);
        if (prefabpath.empty()) return parent ? GetPrefabChildIndex(parent, prefabchildindex) : nullptr;
        if (!SafePath(prefabpath)) return nullptr;
        // A prefab read for the first time runs its classes' code, which may release
        // what this load made so far.
        const ObjectLink above(parent);
        // Start is deferred so that the instance hears it from this map's CallStart along with
        // everything else.
        Entity* const entity = Prefab::Load(prefabpath, LoadScripts | DeferStartScriptFunction);
        if (!entity) return nullptr;
        // If the parent was released while the prefab loaded, the instance stays unparented.
        if (Entity* const live = Live(above)) entity->SetParent(live, false);
        entity->SetPosition(Vec3(record.position[0], record.position[1], record.position[2]), false);
        entity->SetRotation(Vec3(record.rotation[0], record.rotation[1], record.rotation[2]), false);
        entity->SetScale(Vec3(record.scale[0], record.scale[1], record.scale[2]));
        entity->prefabpath = prefabpath;
        return entity;
    }

    // An unknown class id yields null, and the record with all its children is skipped.
    Entity* Map::MakeEntity(const SceneRecord& record, Entity* parent, const int index)
    {
        switch (record.classid)
        {
        case Object::PivotClass: return Pivot::Create(nullptr);
        case Object::PointLightClass: return PointLight::Create(nullptr);
        case Object::SpotLightClass: return SpotLight::Create(nullptr);
        case Object::DirectionalLightClass: return DirectionalLight::Create(nullptr);
        case Object::ListenerClass: return Listener::Create(nullptr);
        case Object::CameraClass: return ReadCamera(record);
        case Object::BrushClass: return ReadBrush(record);
        case Object::ModelClass: return ReadModel(record, parent, index);
        case Object::EmitterClass: return ReadEmitter(record);
        case Object::AttractorClass: return ReadAttractor(record);
        case Object::BoneClass:
            // A bone with a nonzero limb value is not made here; it names a bone that already
            // exists under its parent model.
            return record.limb != 0 ? ReadLimb(record, parent, index, true) : Bone::Create(nullptr);
        default: return nullptr;
        }
    }

    // A limb is the index-th child of its parent, which already exists from the parent's own load.
    // Only bones report a miss.
    Entity* Map::ReadLimb(const SceneRecord&, Entity* parent, const int index, const bool report)
    {
        if (!parent) return nullptr;
        if (index >= 0 && index < parent->CountChildren()) return parent->GetChild(index);
        if (report) System::Print("Error: Model limb not found.");
        return nullptr;
    }

    Entity* Map::ReadModel(const SceneRecord& record, Entity* parent, const int index)
    {
        // A model limb that is not found is skipped silently, unlike a bone limb.
        if (record.limb != 0) return ReadLimb(record, parent, index, false);
        const std::string& model = Text(record.modelpath);
        // A model is loaded only from a non-empty .mdl path inside the working folder.
        if (model.empty() || !HasExtension(model, "mdl") || !SafePath(model)) return nullptr;
        return Model::Load(model, 0);
    }

    Entity* Map::ReadCamera(const SceneRecord& record)
    {
        Camera* const camera = Camera::Create(nullptr);
        if (!camera) return nullptr;
        camera->SetFOV(record.fov);
        // The stored range is the editor's; a loaded camera always starts with these.
        camera->SetRange(0.5f, 100);
        return camera;
    }

    // A count that the emitter refuses makes no emitter, and the record is skipped.
    Entity* Map::ReadEmitter(const SceneRecord& record)
    {
        if (!record.emitter) return nullptr;
        const SceneEmitter& e = *record.emitter;
        // Two indexed values follow for velocity and particle color, each set with its index 0 or
        // 1.
        Emitter* const emitter = Emitter::Create(e.count, nullptr);
        if (!emitter) return nullptr;
        if (e.paused != 0) emitter->Pause();
        else emitter->Play();
        emitter->SetLoopMode(e.loop != 0);
        emitter->SetDuration(e.duration);
        emitter->SetRotationSpeed(e.rotationspeed);
        for (int i = 0; i < 2; ++i) emitter->SetVelocity(e.velocity[i][0], e.velocity[i][1], e.velocity[i][2], i);
        emitter->SetAcceleration(e.acceleration[0], e.acceleration[1], e.acceleration[2]);
        emitter->SetEmissionShape(e.emissionshape);
        emitter->SetEmissionVolume(e.emissionvolume[0], e.emissionvolume[1], e.emissionvolume[2]);
        emitter->SetRotationByVelocityMode(e.rotationbyvelocity != 0);
        emitter->SetViewMode(e.viewmode);
        for (int i = 0; i < 2; ++i)
        {
            emitter->SetParticleColor(e.colors[i][0], e.colors[i][1], e.colors[i][2], e.colors[i][3], i);
        }
        // The defaults are cleared first, so the curve holds exactly the file's points, and none
        // at all if the file has none.
        emitter->ClearAlphaControlPoints();
        for (const auto& point : e.alphapoints) emitter->AddAlphaControlPoint(point[0], point[1]);
        emitter->SetMaxScale(e.maxscale);
        emitter->ClearScaleControlPoints();
        for (const auto& point : e.scalepoints) emitter->AddScaleControlPoint(point[0], point[1]);
        emitter->SetReleaseQuantity(e.releasequantity);
        // Columns and rows are converted with ToInteger before they reach the int setters.
        emitter->SetAnimationColumns(ToInteger<int>(e.columns));
        emitter->SetAnimationRows(ToInteger<int>(e.rows));
        emitter->SetAnimationCycles(e.cycles);
        return emitter;
    }

    Entity* Map::ReadAttractor(const SceneRecord& record)
    {
        Attractor* const attractor = Attractor::Create(10, 1, nullptr);
        attractor->SetForce(record.force);
        attractor->SetRange(record.attractorrange);
        attractor->SetAlphaMode(record.alphamode != 0);
        return attractor;
    }

    // Corners index the vertices added above. Each corner also adds one lightmap coordinate, so
    // lightmapcoords stays in step with the face's indices.
    Entity* Map::ReadBrush(const SceneRecord& record)
    {
        Brush* const brush = Brush::Create(nullptr);
        for (const auto& v : record.vertices) brush->AddVertex(v[0], v[1], v[2]);
        for (const SceneFace& stored : record.faces)
        {
            Face* const face = brush->AddFace();
            for (const SceneCorner& corner : stored.corners)
            {
                face->AddIndice(corner.index);
                face->lightmapcoords.push_back(Vec2(corner.u, corner.v));
            }
            if (stored.hidden != 0) face->Hide();
            face->SetTextureMappingTranslation(stored.translation[0], stored.translation[1]);
            face->SetTextureMappingRotation(stored.rotation[0], stored.rotation[1]);
            face->SetTextureMappingScale(stored.scale[0], stored.scale[1]);
            face->SetSmoothGroups(stored.smoothgroups);
            // A lightmap number outside the list leaves the face without one. A slot that is null
            // sets no texture.
            if (stored.lightmap >= 0 && stored.lightmap < static_cast<int>(lightmaps.size()))
            {
                face->SetLightmap(lightmaps[static_cast<size_t>(stored.lightmap)]);
            }
            const std::string& material = Text(stored.material);
            if (!material.empty() && SafePath(material))
            {
                Give(Material::Load(material, 0), [face](Material* m) { face->SetMaterial(m); });
            }
        }
        // The brush is built once all faces exist; Apply builds it again after placing it.
        brush->Build();
        return brush;
    }

    // Every top-level record overwrites root, so root ends as the last top-level entity read.
    void Map::Apply(const SceneRecord& record, Entity* entity, Entity* parent)
    {
        if (!parent) root = entity;
        if (record.hidden != 0) entity->Hide();
        Register(record, entity);
        // Limbs keep their place inside their model's hierarchy; only other entities are moved
        // under the record's parent.
        const bool limb = record.limb != 0 && (record.classid == Object::ModelClass || record.classid == Object::BoneClass);
        if (!limb) entity->SetParent(parent, true);
        entity->SetPosition(Vec3(record.position[0], record.position[1], record.position[2]), false);
        entity->SetRotation(Vec3(record.rotation[0], record.rotation[1], record.rotation[2]), false);
        entity->SetScale(Vec3(record.scale[0], record.scale[1], record.scale[2]));
        for (int i = 0; i < 3; ++i)
        {
            const float* const c = record.colors[i];
            // All three color slots are set from the record's three RGBA rows.
            entity->SetColor(c[0], c[1], c[2], c[3], i, false);
        }
        // Brushes take no entity material, since each face has its own; they are rebuilt after the
        // transform and colors change.
        if (record.classid == Object::BrushClass) static_cast<Brush*>(entity)->Build();
        else
        {
            const std::string& material = Text(record.material);
            if (!material.empty() && SafePath(material))
            {
                Give(Material::Load(material, 0), [entity](Material* m) { entity->SetMaterial(m, false); });
            }
        }
        // Group is read only from files of version 9 and later.
        if (version >= 9) entity->group = record.group;
        ApplyPhysics(record, entity);
        entity->SetKeyValue("name", Text(record.name));
        ApplyShape(record, entity);
    }

    // A duplicate object id makes the later slot win for id lookups, while both slots stay in
    // entities. scriptblocks points into file.records, which lives as long as the Map does.
    void Map::Register(const SceneRecord& record, Entity* entity)
    {
        entitiesbyid[record.objectid] = entities.size();
        scriptblocks.push_back(&record);
        entities.emplace_back(entity);
    }

    // Prefab instances keep the scripts of their prefab: the file's blocks are not theirs.
    void Map::ForEachOwnEntity(void (Map::*pass)(const ObjectLink&, const SceneRecord&))
    {
        // Slots emptied by MergeBrush and entities released by scripts are skipped.
        for (size_t i = 0; i < entities.size(); ++i)
        {
            const Entity* const entity = Live(entities[i]);
            if (entity && !entity->isprefab) (this->*pass)(entities[i], *scriptblocks[i]);
        }
    }

    void Map::ApplyPhysics(const SceneRecord& record, Entity* entity)
    {
        entity->SetCollisionType(record.collisiontype);
        entity->SetSweptCollisionMode(record.swept != 0);
        entity->SetPhysicsMode(record.physicsmode);
        entity->SetCharacterControllerAngle(record.characterangle);
        // A mass of zero or less leaves the entity's own mass untouched.
        if (record.mass > 0) entity->SetMass(record.mass);
        entity->SetNavigationMode(record.navigation != 0, false);
    }

    // A named shape file stands in for the primitive even when it fails to load: the
    // record's shape is then left out.
    void Map::ApplyShape(const SceneRecord& record, Entity* entity)
    {
        const auto set = [entity](Shape* shape) { entity->SetShape(shape); };
        const std::string& file = Text(record.shapefile);
        if (!file.empty() && HasExtension(file, "phy"))
        {
            if (SafePath(file)) Give(Shape::Load(file, 0), set);
            return;
        }
        typedef Shape* (*Builder)(float, float, float, float, float, float, float, float, float);
        static const Builder builders[] = {&Shape::Box, &Shape::Cylinder, &Shape::Cone, &Shape::Sphere};
        // Shape types 1 to 4 pick Box, Cylinder, Cone and Sphere in turn; for example, type 4
        // calls builders[3], Shape::Sphere. Any other value sets no shape.
        if (record.shapetype < 1 || record.shapetype > 4) return;
        const float* const s = record.shape;
        Give(builders[record.shapetype - 1](s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]), set);
    }

    // mapindex holds the record's position among its siblings, and it is what the final sort goes
    // by.
    Entity* Map::ReadChildren(const SceneRecord& record, Entity* entity, const int index)
    {
        entity->mapindex = index;
        const ObjectLink self(entity);
        int k = 0;
        // Reading stops as soon as a child's scripts or prefab load release this entity.
        for (size_t i = 0; i < record.children.size() && Live(self); ++i)
        {
            const Entity* const child = ReadObject(record.children[i], entity, static_cast<int>(i), k);
            // k counts only path-less prefab parts that were found, so the next such record asks
            // for the next one in turn.
            if (child && child->isprefab && child->prefabpath.empty()) ++k;
        }
        Entity* const live = Live(self);
        // CompareEntity sorts descending, so siblings with map indices 0, 1, 2 end as 2, 1, 0.
        if (live) live->kids.sort(&Map::CompareEntity);
        return live;
    }

    // Only prefab children with no path of their own are counted. For example, n = 1 returns the
    // second such child, passing over ordinary and path-bearing children.
    Entity* Map::GetPrefabChildIndex(Entity* parent, const int n)
    {
        int found = 0;
        for (Entity* const child : parent->kids)
        {
            if (!child->isprefab || !child->prefabpath.empty()) continue;
            if (found++ == n) return child;
        }
        return nullptr;
    }

    bool Map::CompareEntity(Entity* a, Entity* b) { return a->mapindex > b->mapindex; }

    // An id missing from the file, a merged slot, or a released entity all give null.
    Entity* Map::Loaded(const int id)
    {
        const auto it = entitiesbyid.find(id);
        return it != entitiesbyid.end() ? Live(entities[it->second]) : nullptr;
    }

    // A released entity that a frame still keeps has run its delete hooks already, so a
    // link made to it since reads it until its memory goes.
    Entity* Map::Live(const ObjectLink& link)
    {
        // The link converts to Object* first, and the entity pointer is taken from that.
        Entity* const entity = static_cast<Entity*>(static_cast<Object*>(link));
        return entity && !entity->Released() ? entity : nullptr;
    }

    // With no world recorded this is never true.
    bool Map::Halted() const { return world && world->Released(); }

    void Map::AttachScripts(const ObjectLink& entity, const SceneRecord& record)
    {
        for (const SceneScript& script : record.scripts)
        {
            const std::string& scriptpath = Text(script.path);
            Debug::Assert(HasExtension(scriptpath, "lua"), "Assert failed.");
            // A path outside the working folder adds no component, but the loop still runs on to
            // check that the entity is alive.
            Component* const component = SafePath(scriptpath) ? Live(entity)->AddComponent(scriptpath) : nullptr;
            for (const SceneProperty& property : script.properties)
            {
                // Setting a property can run component code that releases the entity, so liveness
                // is checked before each property.
                if (component && Live(entity)) SetProperty(component, property);
            }
            if (!Live(entity)) return;
        }
    }

    // A property of kind 0 holds a text index; any other kind holds a number, which is used only
    // for entity references. Names the component's base does not declare, and types not listed
    // below, are ignored.
    void Map::SetProperty(Component* component, const SceneProperty& property)
    {
        std::string name = Text(property.name);
        name = String::Trim(name);
        const std::string text = property.kind == 0 ? Text(property.value) : std::string();
        const int number = property.kind == 0 ? 0 : property.value;
        const auto declared = component->base->properties.find(name);
        if (declared == component->base->properties.end()) return;
        const std::string& type = declared->second;
        if (type == "entity")
        {
            // An id of 0 means no target. An id not loaded, or already released, also sets
            // nothing.
            Entity* const target = number != 0 ? Loaded(number) : nullptr;
            if (target) component->SetObject(name, target, false);
        }
        else if (type == "float") component->SetFloat(name, static_cast<float>(std::atof(text.c_str())));
        else if (type == "int" || type == "choice") component->SetInt(name, std::atoi(text.c_str()));
        else if (type == "vec2") component->SetObject(name, new Vec2(text), true);
        else if (type == "vec3") component->SetObject(name, new Vec3(text), true);
        else if (type == "vec4" || type == "color") component->SetObject(name, new Vec4(text), true);
        else if (type == "bool") component->SetBool(name, std::atoi(text.c_str()) != 0);
        else if (type == "string" || type == "choiceedit" || type == "path") component->SetString(name, text);
    }

    void Map::Connect(const ObjectLink& entity, const SceneRecord& record)
    {
        // The file names scripts by path, components go by their lower-cased bare name.
        const auto find = [this](Entity* owner, const int script) -> Component* {
            if (!owner) return nullptr;
            return owner->GetComponent(String::Lower(FileSystem::StripAll(Text(script))));
        };
        for (const SceneConnection& stored : record.connections)
        {
            const std::string& output = Text(stored.output);
            const std::string& input = Text(stored.input);
            // A connection whose target is missing is still walked, but its arguments find no
            // connection and bind nothing.
            Entity* const target = Loaded(stored.target);
            Connection* connection = nullptr;
            if (target)
            {
                Component* const source = find(Live(entity), stored.source);
                Component* const receiver = find(target, stored.targetscript);
                if (source) Debug::Assert(source->GetRefCount() != 0, "Assert failed.");
                if (source && receiver) connection = source->AddOutput(output, receiver, input);
            }
            for (size_t k = 0; k < stored.arguments.size(); ++k)
            {
                const SceneArgument& argument = stored.arguments[k];
                const std::string& name = Text(argument.name);
                Entity* const owner = Loaded(argument.entity);
                Component* const component = connection && owner ? find(owner, argument.script) : nullptr;
                // The argument's position in the stored list is passed as its index, even when
                // earlier arguments were skipped.
                if (component) connection->SetArgument(component, name, static_cast<int>(k));
            }
        }
    }

    // Every entity the load placed hears "Start" once, the parts of its placed prefabs
    // that the file has no record for too, as a prefab's load starts its whole instance.
    void Map::CallStart()
    {
        // The order is each recorded entity followed, depth first, by the parts of its prefabs
        // that have no record. Halted is checked before every Start, because a Start can release
        // the world.
        std::unordered_set<Entity*> recorded;
        for (const ObjectLink& link : entities)
        {
            if (Entity* const entity = Live(link)) recorded.insert(entity);
        }
        std::vector<ObjectLink> order;
        order.reserve(recorded.size());
        for (const ObjectLink& link : entities)
        {
            Entity* const entity = Live(link);
            if (!entity) continue;
            order.emplace_back(entity);
            AddUnrecorded(entity, recorded, order);
        }
        for (const ObjectLink& link : order)
        {
            if (Halted()) return;
            if (Entity* const entity = Live(link)) entity->CallFunction("Start", nullptr);
        }
    }

    // The walk descends only through unrecorded prefab children. A recorded child stops the walk,
    // because it gets its own turn from the entity list.
    void Map::AddUnrecorded(Entity* entity, const std::unordered_set<Entity*>& recorded,
        std::vector<ObjectLink>& order)
    {
        for (Entity* const child : entity->kids)
        {
            if (!child->isprefab || child->Released() || recorded.count(child) != 0) continue;
            order.emplace_back(child);
            AddUnrecorded(child, recorded, order);
        }
    }

    // One merged model is kept per combination of collision type, navigation mode and group.
    // Example: two brushes with the same collision type and navigation mode but groups 1 and 2
    // fill two models.
    Model* Map::FindMergedModel(Entity* brush)
    {
        for (const ObjectLink& link : mergedmodels)
        {
            Model* const model = static_cast<Model*>(Live(link));
            if (model && model->collisiontype == brush->collisiontype &&
                model->navigationmode == brush->navigationmode && model->group == brush->group)
            {
                return model;
            }
        }
        // The merged model belongs to the world the load fills, whatever a script made
        // current meanwhile.
        Model* model = nullptr;
        {
            const World::Joining joining(world, World::Joining::Restoring);
            model = Model::Create(nullptr);
        }
        model->SetCollisionType(brush->collisiontype);
        model->SetNavigationMode(brush->navigationmode, false);
        model->group = brush->group;
        // The hook may find it with a walk and release it, as any entity of the load.
        mergedmodels.emplace_back(model);
        return model;
    }

    // A brush is merged only when it has no components and a mass of exactly 0; every other live
    // entity goes to the callback instead. Models are finished only after every brush has been
    // added.
    void Map::Merge(Callback callback, Object* extra)
    {
        for (size_t i = 0; i < entities.size(); ++i)
        {
            if (Halted()) return;
            Entity* const entity = Live(entities[i]);
            if (!entity) continue;
            if (entity->GetClass() == Object::BrushClass && entity->components.empty() && entity->GetMass() == 0)
            {
                MergeBrush(i);
            }
            else if (callback) callback(entity, extra);
        }
        FinishMergedModels();
    }

    // The model is looked up lazily, so a brush whose faces are all undrawn or caulk makes no
    // model but is still released. Faces share a surface when their material and lightmap match.
    void Map::MergeBrush(const size_t slot)
    {
        Brush* const brush = static_cast<Brush*>(Live(entities[slot]));
        const Mat4 matrix = brush->GetMatrix(true);
        Model* model = nullptr;
        for (int i = 0; i < brush->CountFaces(); ++i)
        {
            Face* const face = brush->GetFace(i);
            Surface* const drawn = face->surface;
            if (!drawn) continue;
            Material* const material = drawn->GetMaterial();
            if (material && material->caulk) continue;
            if (!model) model = FindMergedModel(brush);
            Surface* surface = model->FindSurface(face->GetMaterial(), face->GetLightmap());
            if (!surface)
            {
                surface = model->AddSurface();
                surface->SetMaterial(face->GetMaterial());
                surface->SetLightmap(face->GetLightmap());
            }
            drawn->Add(surface, matrix);
        }
        while (brush->CountChildren() > 0) brush->GetChild(0)->SetParent(nullptr, true);
        brush->Release();
        // The slot is cleared so that later passes, Loaded, and ReleaseWorldless all skip it.
        entities[slot] = nullptr;
    }

    // Bounds, surface updates, collision shape and octree placement are done once per model, after
    // every brush has been folded in.
    void Map::FinishMergedModels()
    {
        for (const ObjectLink& link : mergedmodels)
        {
            Model* const model = static_cast<Model*>(Live(link));
            if (!model) continue;
            for (int i = 0; i < model->CountSurfaces(); ++i)
            {
                Surface* const surface = model->GetSurface(i);
                surface->UpdateAABB();
                surface->Update(false);
            }
            model->BuildShape();
            model->UpdateAABB(Entity::LocalAABB | Entity::GlobalAABB | Entity::RecursiveAABB);
            model->UpdateOctreeNode(false);
        }
    }

    bool Map::Load(const std::string& path, const int flags) { return Load(path, nullptr, nullptr, flags); }

    bool Map::Load(const std::string& path, Callback callback, Object* extra, const int flags)
    {
        const std::string real = FileSystem::RealPath(path);
        // The Asset::LoadQuiet flag silences only the opening message; errors are still printed.
        if (!(flags & Asset::LoadQuiet)) System::Print("Loading map \"" + real + "\"...");
        // A script's error may leave through the load: the file goes with the frame.
        const std::unique_ptr<Stream> stream(FileSystem::ReadFile(path));
        if (!stream)
        {
            System::Print("Error: Failed to read file \"" + real + "\".");
            return false;
        }
        return Load(stream.get(), callback, extra, flags, path);
    }

    bool Map::Load(const std::string& path, const std::string& functionname, Object* extra, const int flags)
    {
        // An empty function name loads with no callback at all.
        if (functionname.empty()) return Load(path, flags);
        LuaHookContainer container;
        container.SetUserData(extra);
        container.functionname = functionname;
        // The load keeps the world that is current as it begins.
        container.world = World::GetCurrent();
        // The guard restores the interpreter stack when this call returns. The container records
        // the stack position of extra so the hook can find it.
        const StackGuard guard;
        Interpreter::PushObject(extra);
        container.extra = Interpreter::GetStackSize();
        return Load(path, &Map::LoadMapHook, &container, flags);
    }

    // The load's scripts may release the world it loads into, which then stays until the
    // load is over. Whatever ends an entity of the load (a script, or the load's own
    // release of a parent, which takes its children along) is heard from the start.
    bool Map::Load(Stream* stream, Callback callback, Object* extra, const int flags, const std::string& path)
    {
        // The current world is held for the whole load, so a script that releases it cannot free
        // it mid-read.
        const Keepable::Keep hold(World::GetCurrent());
        Map map(path, stream);
        map.world = World::GetCurrent();
        bool result = false;
        try
        {
            result = map.Read(flags);
            // Merge runs only after a successful read, so a failed read never reaches the
            // callback.
            if (result) map.Merge(callback, extra);
        }
        catch (...)
        {
            // What the load made in no world goes also when a script's error (a guard on
            // _G that refuses the hook's look-up) leaves through the load.
            map.ReleaseWorldless();
            throw;
        }
        map.ReleaseWorldless();
        return result;
    }

    // A world gives back the reference its entities were made with; what the load made
    // in no world (none was current, or a script released the world on the way) has
    // nobody else to give it back. A child's goes with its parent, and whoever took a
    // reference of their own (the load's callback) keeps the entity.
    void Map::ReleaseWorldless()
    {
        for (const ObjectLink& link : entities)
        {
            Entity* const entity = Live(link);
            if (entity && !entity->world && !entity->GetParent()) entity->Release();
        }
        for (const ObjectLink& link : mergedmodels)
        {
            Entity* const model = Live(link);
            // A merged model is made in `world` and has no parent, so it is released only when
            // that world is gone.
            if (model && !model->world) model->Release();
        }
    }

    // The loader runs no script before the hook, so the hook fetches the error handler
    // itself for every entity.
    void Map::LoadMapHook(Entity* entity, Object* object) { static_cast<LuaHookContainer*>(object)->Call({entity}); }
}
