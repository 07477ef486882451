#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Veltrane
{
    // Strings in a scene file are indices into its string table; -1 is the empty text.
    // The parse keeps the indices and the build resolves them where it uses them.

    struct SceneProperty
    {
        int name = -1;
        int kind = 0;
        // The string index when the kind is 0, else the int value.
        int value = 0;
    };

    struct SceneScript
    {
        int path = -1;
        std::vector<SceneProperty> properties;
    };

    struct SceneArgument
    {
        int entity = 0;
        int script = -1;
        int name = -1;
    };

    struct SceneConnection
    {
        int source = -1;
        int output = -1;
        int target = 0;
        int targetscript = -1;
        int input = -1;
        std::vector<SceneArgument> arguments;
    };

    struct SceneCorner
    {
        int index = 0;
        float u = 0;
        float v = 0;
    };

    struct SceneFace
    {
        std::vector<SceneCorner> corners;
        int hidden = 0;
        float translation[2] = {0, 0};
        float rotation[2] = {0, 0};
        float scale[2] = {1, 1};
        int smoothgroups = 0;
        int lightmap = -1;
        int material = -1;
    };

    // Vectors, colours and control points in the usual order: the file's reversed
    // storage is undone by the parse.
    struct SceneEmitter
    {
        int count = 0;
        int paused = 0;
        int loop = 0;
        int duration = 0;
        float rotationspeed = 0;
        float velocity[2][3] = {};
        float acceleration[3] = {};
        int emissionshape = 0;
        float emissionvolume[3] = {};
        int rotationbyvelocity = 0;
        int viewmode = 0;
        float colors[2][4] = {};
        std::vector<std::array<float, 2>> alphapoints;
        float maxscale = 0;
        std::vector<std::array<float, 2>> scalepoints;
        int releasequantity = 0;
        float columns = 0;
        float rows = 0;
        int cycles = 0;
    };

    struct SceneRecord
    {
        int classid = 0;
        int objectid = 0;
        int group = 0;
        float position[3] = {};
        float rotation[3] = {};
        float scale[3] = {1, 1, 1};
        bool prefab = false;
        int prefabpath = -1;
        int name = -1;
        float colors[3][4] = {};
        int material = -1;
        int hidden = 0;
        int navigation = 0;
        int physicsmode = 1;
        float mass = 0;
        int shapetype = 0;
        float shape[9] = {};
        int shapefile = -1;
        int swept = 0;
        int collisiontype = 0;
        float characterangle = 0;
        // Filled when the blocks were parsed.
        std::vector<SceneScript> scripts;
        std::vector<SceneConnection> connections;
        // Model: path and limb; bone: limb.
        int modelpath = -1;
        int limb = 0;
        float fov = 0;
        float range[2] = {};
        std::vector<std::array<float, 3>> vertices;
        std::vector<SceneFace> faces;
        // Made for emitter records only: most records are not, and records are many.
        std::shared_ptr<SceneEmitter> emitter;
        float force = 0;
        float attractorrange = 0;
        int alphamode = 0;
        std::vector<SceneRecord> children;
    };

    // The pure parse of a whole scene file: header, string table, lightmap places and the
    // record tree with every field and block. It makes no engine object and raises no
    // fatal error; a file it cannot walk within its own bytes is refused with one line.
    class SceneFile
    {
    public:
        // Records nest no deeper than a model file's limbs may.
        static constexpr int MaxDepth = 1024;

        int version = 0;
        std::vector<std::string> strings;
        int lightmapsize = 0;
        // Byte offset of each lightmap's first level.
        std::vector<int> lightmaps;
        std::vector<SceneRecord> records;
        // A file before version 10 stops at a class it cannot size; the line to print.
        std::string warning;
        // The line to print when the parse refused the file.
        std::string error;

        // False with `error` set when the file is refused. Script and connection blocks of
        // a version-10 file are parsed only when `blocks` is set; older files have to be
        // read through them anyway.
        bool Parse(const unsigned char* data, const size_t size, const bool blocks);

        // The string of an index; fatal out of range, as a damaged table is for the
        // engine's readers.
        const std::string& String(const int index) const;

        // Bytes of one lightmap's level chain, 0 when a level passes 64 bits.
        static uint64_t LightmapBytes(const int64_t size);
    };
}
