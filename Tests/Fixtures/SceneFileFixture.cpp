/*
 * Serializes a fixture description into the byte layout of a scene file: a 20-byte header, a
 * string table, the lightmap mip chains and a tree of object records. Record, Box and Intern add
 * texts to the fixture's string table while records are built. They must all run before Bytes,
 * because the header offsets are computed from the finished table. Object writes each record
 * through Ordinary, Blocks and ClassData, then recurses into its children through Objects, adding
 * or framing fields according to version. Corpus builds one well-formed scene per version from
 * these pieces.
 */
#include "Fixtures/SceneFileFixture.h"

#include <cstring>
#include <fstream>

using Veltrane::SceneRecord;

namespace VeltraneFixtures
{
    namespace
    {
        // Concatenates n floats. With reversed set, the floats go out last first, so {1, 2, 3} is
        // written as 3, 2, 1.
        std::string Floats(const float* values, const int n, const bool reversed = false)
        {
            std::string out;
            for (int i = 0; i < n; ++i) out += SceneFileFixture::Float(values[reversed ? n - 1 - i : i]);
            return out;
        }

        // Writes the point count, then each pair in swapped order, so the point {0.5, 1} is
        // written as 1 then 0.5.
        std::string Points(const std::vector<std::array<float, 2>>& points)
        {
            std::string out = SceneFileFixture::Int(static_cast<int32_t>(points.size()));
            for (const auto& point : points) out += Floats(point.data(), 2, true);
            return out;
        }
    }

    // Writes the two's-complement bits little-endian, low byte first: 1 becomes 01 00 00 00 and -1
    // becomes ff ff ff ff.
    std::string SceneFileFixture::Int(const int32_t value)
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        const char bytes[4] = {static_cast<char>(bits & 0xff), static_cast<char>((bits >> 8) & 0xff),
                               static_cast<char>((bits >> 16) & 0xff), static_cast<char>(bits >> 24)};
        return std::string(bytes, 4);
    }

    // memcpy copies the float's bit pattern into an integer without aliasing problems, and Int
    // then writes those four bytes in the same little-endian order.
    std::string SceneFileFixture::Float(const float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return Int(bits);
    }

    // The offset must lie within bytes, or std::string::replace throws std::out_of_range. Fewer
    // than four bytes before the end are replaced and the string grows.
    void SceneFileFixture::Patch(std::string& bytes, const size_t offset, const int32_t value)
    {
        bytes.replace(offset, 4, Int(value));
    }

    // A linear search keeps one entry per distinct text. In an empty table, Intern("pivot")
    // returns 0 and appends it, and a second call returns 0 again. The empty text is never stored.
    int SceneFileFixture::Intern(const std::string& text)
    {
        if (text.empty()) return -1;
        for (size_t i = 0; i < strings.size(); ++i)
        {
            if (strings[i] == text) return static_cast<int>(i);
        }
        strings.push_back(text);
        return static_cast<int>(strings.size()) - 1;
    }

    // Values past 255 wrap modulo 256 on the conversion. Lightmap 0, level 1, byte 17 gives 16 + 1
    // = 17.
    unsigned char SceneFileFixture::Pixel(const int lightmap, const int level, const int index)
    {
        return static_cast<unsigned char>(lightmap * 64 + level * 16 + index % 16);
    }

    SceneRecord SceneFileFixture::Record(const int classid, const int objectid, const std::string& text)
    {
        SceneRecord record;
        record.classid = classid;
        record.objectid = objectid;
        record.name = Intern(text);
        // Class 14 gets a default-constructed emitter here so callers can set its fields through
        // the pointer right away. Copies of the record share it.
        if (classid == 14) record.emitter = std::make_shared<Veltrane::SceneEmitter>();
        for (auto& color : record.colors)
        {
            for (float& c : color) c = 1;
        }
        return record;
    }

    SceneRecord SceneFileFixture::Box(const int objectid, const std::string& text, const float size,
        const std::string& material)
    {
        // Centres the cube on the origin: size 2 gives a corner of (-1, -1, -1) and extent 2, so
        // it spans -1 to 1 on each axis.
        const float h = size / 2;
        return Box(objectid, text, size, size, size, {-h, -h, -h}, material);
    }

    SceneRecord SceneFileFixture::Box(const int objectid, const std::string& text, const float width,
        const float height, const float depth, const std::array<float, 3>& corner, const std::string& material)
    {
        // Vertex i adds the extent on each axis whose bit is set in i. i = 5 (binary 101) gives
        // corner + (width, 0, depth).
        SceneRecord record = Record(13, objectid, text);
        const float size[3] = {width, height, depth};
        for (int i = 0; i < 8; ++i)
        {
            std::array<float, 3> vertex = corner;
            for (int axis = 0; axis < 3; ++axis) vertex[axis] += i & (1 << axis) ? size[axis] : 0;
            record.vertices.push_back(vertex);
        }
        // Each face's corners counter-clockwise seen from outside.
        const int loops[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& loop : loops)
        {
            Veltrane::SceneFace face;
            // u is a quarter of the vertex index and v is fixed, so corner 3 gets (0.75, 0.5).
            for (const int corner : loop) face.corners.push_back({corner, 0.25f * static_cast<float>(corner), 0.5f});
            // Every face interns the same text and so gets the same index, or -1 for the default
            // empty material.
            face.material = Intern(material);
            record.faces.push_back(face);
        }
        return record;
    }

    std::string SceneFileFixture::Strings() const
    {
        // The count comes first, then each text with a terminating NUL. {"ab", "c"} takes 4 + 3 +
        // 2 = 9 bytes.
        std::string out = Int(static_cast<int32_t>(strings.size()));
        for (const std::string& text : strings) out += text + '\0';
        return out;
    }

    std::string SceneFileFixture::Lightmaps() const
    {
        std::string out = Int(lightmapsize) + Int(lightmapcount);
        for (int i = 0; i < lightmapcount; ++i)
        {
            int level = 0;
            // Each lightmap writes a chain of square RGBA levels, halving the side until it
            // reaches 1. A side of 4 gives 64 + 16 + 4 = 84 bytes at levels 0, 1 and 2.
            for (int s = lightmapsize; s >= 1; s /= 2, ++level)
            {
                for (int b = 0; b < s * s * 4; ++b) out += static_cast<char>(pixel(i, level, b));
                if (s == 1) break;
            }
        }
        return out;
    }

    std::string SceneFileFixture::Objects(const std::vector<SceneRecord>& list) const
    {
        std::string out = Int(static_cast<int32_t>(list.size()));
        // Children are written by Object right after their parent's body, so the tree goes out
        // depth-first with a count before each level.
        for (const SceneRecord& record : list) out += Object(record);
        return out;
    }

    std::string SceneFileFixture::Object(const SceneRecord& record) const
    {
        // The third integer is always 0.
        std::string body = Int(record.classid) + Int(record.objectid) + Int(0);
        // The group field exists only from version 9.
        if (version >= 9) body += Int(record.group);
        body += Floats(record.position, 3) + Floats(record.rotation, 3) + Floats(record.scale, 3);
        body += Int(record.prefab ? 1 : 0);
        if (record.prefab) body += Int(record.prefabpath);
        else body += Ordinary(record);
        // Version 10 alone frames the body with its length plus the filler, then appends the
        // filler, before the children. A 100-byte body with trailing 3 is written as length 103,
        // the body and three 0x5a bytes. The children are outside the frame.
        if (version == 10) body = Int(static_cast<int32_t>(body.size()) + trailing) + body + std::string(trailing, '\x5a');
        return body + Objects(record.children);
    }

    std::string SceneFileFixture::Ordinary(const SceneRecord& record) const
    {
        std::string out = Int(record.name);
        for (const auto& color : record.colors) out += Floats(color, 4);
        out += Int(record.material) + Int(record.hidden) + Int(record.navigation);
        // Fields enter by version: physicsmode from 5 and characterangle from 8.
        if (version >= 5) out += Int(record.physicsmode);
        out += Float(record.mass) + Int(record.shapetype) + Floats(record.shape, 9) + Int(record.shapefile);
        out += Int(record.swept) + Int(record.collisiontype);
        if (version >= 8) out += Float(record.characterangle);
        // Blocks are built before they are appended so that version 10 can write their byte length
        // ahead of them.
        const std::string blocks = Blocks(record);
        if (version == 10) out += Int(static_cast<int32_t>(blocks.size()));
        return out + blocks + ClassData(record);
    }

    std::string SceneFileFixture::Blocks(const SceneRecord& record) const
    {
        std::string out = Int(static_cast<int32_t>(record.scripts.size()));
        for (const auto& script : record.scripts)
        {
            out += Int(script.path) + Int(static_cast<int32_t>(script.properties.size()));
            for (const auto& property : script.properties) out += Int(property.name) + Int(property.kind) + Int(property.value);
        }
        // Files before version 4 end this section after the scripts, with no connection table.
        if (version < 4) return out;
        // The three integers 7, 8 and 9 are written as they stand ahead of the connection count.
        out += Int(7) + Int(8) + Int(9) + Int(static_cast<int32_t>(record.connections.size()));
        for (const auto& c : record.connections)
        {
            out += Int(c.source) + Int(c.output) + Int(c.target) + Int(c.targetscript) + Int(c.input);
            out += Int(static_cast<int32_t>(c.arguments.size()));
            for (const auto& a : c.arguments) out += Int(a.entity) + Int(a.script) + Int(a.name);
        }
        return out;
    }

    std::string SceneFileFixture::ClassData(const SceneRecord& record) const
    {
        switch (record.classid)
        {
        // Only the classes listed here write class data; any other class id adds nothing after the
        // blocks.
        case 2: return Int(record.modelpath) + Int(record.limb);
        case 3: return Float(record.fov) + Floats(record.range, 2);
        case 13:
        {
            std::string out = Int(static_cast<int32_t>(record.vertices.size()));
            for (const auto& v : record.vertices) out += Floats(v.data(), 3);
            out += Int(static_cast<int32_t>(record.faces.size()));
            for (const auto& face : record.faces)
            {
                out += Int(static_cast<int32_t>(face.corners.size()));
                // Each corner is written as its vertex index followed by u and v.
                for (const auto& c : face.corners) out += Int(c.index) + Float(c.u) + Float(c.v);
                out += Int(face.hidden) + Floats(face.translation, 2) + Floats(face.rotation, 2) + Floats(face.scale, 2);
                out += Int(face.smoothgroups) + Int(face.lightmap) + Int(face.material);
            }
            return out;
        }
        case 14:
        {
            // A record of class 14 without an emitter still writes a full block, taken from a
            // default-constructed emitter.
            const Veltrane::SceneEmitter e = record.emitter ? *record.emitter : Veltrane::SceneEmitter();
            std::string out = Int(e.count) + Int(e.paused) + Int(e.loop) + Int(e.duration) + Float(e.rotationspeed);
            // The emitter's vectors and colours are written reversed, and their point lists are
            // written pair-swapped through Points.
            out += Floats(e.velocity[0], 3, true) + Floats(e.velocity[1], 3, true) + Floats(e.acceleration, 3, true);
            out += Int(e.emissionshape) + Floats(e.emissionvolume, 3, true) + Int(e.rotationbyvelocity) + Int(e.viewmode);
            out += Floats(e.colors[0], 4, true) + Floats(e.colors[1], 4, true) + Points(e.alphapoints);
            out += Float(e.maxscale) + Points(e.scalepoints) + Int(e.releasequantity) + Float(e.columns);
            return out + Float(e.rows) + Int(e.cycles);
        }
        case 15: return Float(record.force) + Float(record.attractorrange) + Int(record.alphamode);
        // Class 17 writes these fixed values whatever the record holds.
        case 17: return Int(1) + Int(2) + Int(3) + Int(4) + Float(0.5f) + Float(0.25f);
        case 19: return Int(record.limb);
        default: return "";
        }
    }

    // The header is five 4-byte fields, so the string table starts at 20 and the lightmaps follow
    // it.
    int SceneFileFixture::LightmapTableOffset() const { return 20 + static_cast<int>(Strings().size()); }

    int SceneFileFixture::ObjectTableOffset() const
    {
        // Each call rebuilds the sections, so the offsets shift if texts are interned or lightmap
        // settings change afterwards.
        return LightmapTableOffset() + static_cast<int>(Lightmaps().size());
    }

    std::string SceneFileFixture::Bytes() const
    {
        // The header stores the string table offset (20), then the object table offset, then the
        // lightmap offset, although the sections themselves are laid out as strings, lightmaps,
        // objects.
        const std::string header = "SCEN" + Int(version) + Int(20) + Int(ObjectTableOffset()) + Int(LightmapTableOffset());
        return header + Strings() + Lightmaps() + Objects(records);
    }

    bool SceneFileFixture::Write(const std::string& path) const
    {
        std::ofstream file(path, std::ios::binary);
        const std::string bytes = Bytes();
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream's state covers both the open and the write, so the result is false if either
        // fails.
        return static_cast<bool>(file);
    }

    std::vector<SceneFileFixture> SceneFileFixture::Corpus()
    {
        std::vector<SceneFileFixture> corpus;
        for (const int version : {3, 4, 5, 7, 8, 9, 10})
        {
            // Each version gets its own fixture and string table. The same Intern order gives the
            // same indices in every version.
            SceneFileFixture scene;
            scene.name = "scene" + std::to_string(version) + ".map";
            scene.version = version;
            scene.lightmapsize = 4;
            scene.lightmapcount = 1;
            // Only version 10 writes filler bytes, so only it checks that a reader skips past the
            // framed length.
            scene.trailing = version == 10 ? 3 : 0;
            SceneRecord pivot = scene.Record(1, 1, "pivot");
            pivot.shapefile = scene.Intern("Shapes/crate.phy");
            SceneRecord light = scene.Record(6, 2, "light");
            Veltrane::SceneScript script;
            script.path = scene.Intern("Scripts/Door.lua");
            script.properties.push_back({scene.Intern("speed"), 0, scene.Intern("2.5")});
            script.properties.push_back({scene.Intern("target"), 1, 1});
            light.scripts.push_back(script);
            // Script and text indices are used as stored, without checking what they refer to.
            light.connections.push_back({script.path, scene.Intern("Opened"), 1, script.path, scene.Intern("Open"),
                                         {{1, script.path, scene.Intern("speed")}}});
            // push_back stores a copy, so light must be complete before this line; later changes
            // to light would not reach the pivot.
            pivot.children.push_back(light);
            SceneRecord brush = scene.Box(3, "box", 2, "Materials/wall.mat");
            brush.faces[0].lightmap = 0;
            SceneRecord camera = scene.Record(3, 4, "camera");
            camera.fov = 70;
            SceneRecord emitter = scene.Record(14, 5, "emitter");
            emitter.emitter->count = 10;
            emitter.emitter->alphapoints.push_back({0.5f, 1});
            SceneRecord attractor = scene.Record(15, 6, "attractor");
            SceneRecord bone = scene.Record(19, 7, "bone");
            SceneRecord joint = scene.Record(17, 8, "joint");
            // The empty name is interned as -1.
            SceneRecord prefab = scene.Record(1, 9, "");
            prefab.prefab = true;
            prefab.prefabpath = scene.Intern("Prefabs/crate.pfb");
            SceneRecord model = scene.Record(2, 10, "model");
            model.modelpath = scene.Intern("Models/box.mdl");
            SceneRecord limb = scene.Record(19, 11, "limb");
            limb.limb = 1;
            model.children.push_back(limb);
            // The records are copied into the scene, and corpus.push_back then copies the whole
            // fixture.
            scene.records = {pivot, brush, camera, emitter, attractor, bone, joint, prefab, model};
            corpus.push_back(scene);
        }
        return corpus;
    }
}
