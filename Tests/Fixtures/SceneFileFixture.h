#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Scene/SceneFile.h"

namespace VeltraneFixtures
{
    // Writes scene files of versions 3 to 10 from a description, independently of the
    // engine's reader: the records are described with the reader's own record type and
    // their texts are interned here. Lightmap pixels follow a pattern that names their
    // lightmap, level and byte.
    struct SceneFileFixture
    {
        std::string name;
        int version = 10;
        std::vector<std::string> strings;
        int lightmapsize = 0;
        int lightmapcount = 0;
        // The byte of a lightmap, level and byte index; the pattern below unless replaced.
        unsigned char (*pixel)(int lightmap, int level, int index) = &Pixel;
        std::vector<Veltrane::SceneRecord> records;
        // Bytes a version-10 record carries past what the reader knows, before its children.
        int trailing = 0;

        // The index of the text in the string table, added when new; "" is -1.
        int Intern(const std::string& text);

        std::string Bytes() const;
        bool Write(const std::string& path) const;

        // Byte offsets of the sections in Bytes(), for damage.
        static constexpr int StringTableOffsetField = 8;
        static constexpr int ObjectTableOffsetField = 12;
        static constexpr int LightmapTableOffsetField = 16;
        int ObjectTableOffset() const;
        int LightmapTableOffset() const;

        // The pixel byte of a lightmap, level and byte index.
        static unsigned char Pixel(const int lightmap, const int level, const int index);

        // A record of the class with the given object id and name.
        Veltrane::SceneRecord Record(const int classid, const int objectid, const std::string& name);
        // A box brush of the size centred at the origin, each face with the material.
        Veltrane::SceneRecord Box(const int objectid, const std::string& name, const float size,
            const std::string& material = "");
        // A box brush of width, height and depth with its lower corner at the given point.
        Veltrane::SceneRecord Box(const int objectid, const std::string& name, const float width, const float height,
            const float depth, const std::array<float, 3>& corner, const std::string& material = "");

        static std::string Int(const int32_t value);
        static std::string Float(const float value);
        // Overwrites the four bytes at the offset.
        static void Patch(std::string& bytes, const size_t offset, const int32_t value);

        // Well-formed files of every version and class for the fuzzer's seeds.
        static std::vector<SceneFileFixture> Corpus();

    private:
        std::string Strings() const;
        std::string Lightmaps() const;
        std::string Objects(const std::vector<Veltrane::SceneRecord>& list) const;
        std::string Object(const Veltrane::SceneRecord& record) const;
        std::string Ordinary(const Veltrane::SceneRecord& record) const;
        std::string Blocks(const Veltrane::SceneRecord& record) const;
        std::string ClassData(const Veltrane::SceneRecord& record) const;
    };
}
