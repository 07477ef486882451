/*
 * Parses a scene file's bytes into plain records without building any engine object. Parse checks
 * the four-byte identifier and the version, reads three table offsets, then seeks to the string
 * table, the lightmap table and the object table in that order. One Cursor is shared by every
 * reader and bounds each read; an overrun sets its damaged flag and moves to the limit, so later
 * reads return zeros and the file is refused once at the end. RecordParser walks the record tree
 * recursively, and the byte sizes of version-10 records and blocks narrow the cursor so that a
 * record cannot read into its neighbours and an unknown class can be stepped over.
 */
#include "Scene/SceneFile.h"

#include <cstring>

#include "Foundation/Debug.h"

namespace Veltrane
{
    namespace
    {
        const char* const Damaged = "Error: Map file is damaged.";

        // Only these versions pass; any other number, 6 included, is refused by Parse with the
        // number in its error line.
        bool KnownVersion(const int version)
        {
            return version == 3 || version == 4 || version == 5 || version == 7 || version == 8 || version == 9 ||
                   version == 10;
        }

        // Reads little-endian values between the cursor and a limit. A read past the limit
        // reads zeros and marks the file damaged, so the walk can finish without checks at
        // every step and the result is thrown away.
        class Cursor
        {
        public:
            // pos starts at 0 and the whole buffer is readable until a Narrow shrinks the limit.
            Cursor(const unsigned char* data, const size_t size) : data(data), limit(size) {}

            bool damaged = false;

            size_t Pos() const { return pos; }
            size_t Limit() const { return limit; }
            // Never underflows: Fail leaves pos equal to limit, and Widen only raises the limit
            // above pos.
            size_t Left() const { return pos < limit ? limit - pos : 0; }

            void Seek(const int64_t position)
            {
                // Seeking exactly to the limit is allowed and leaves nothing to read. A negative
                // offset from a signed table field fails.
                if (position < 0 || static_cast<uint64_t>(position) > limit) return Fail();
                pos = static_cast<size_t>(position);
            }

            // Narrows the readable bytes to the end of a sized region; returns the old limit.
            size_t Narrow(const int64_t end)
            {
                // Regions can only shrink: an end before pos or past the current limit fails and
                // leaves the limit as it was. The returned value is then equal to that limit, so
                // the caller's Widen is harmless.
                const size_t old = limit;
                if (end < static_cast<int64_t>(pos) || static_cast<uint64_t>(end) > limit) Fail();
                else limit = static_cast<size_t>(end);
                return old;
            }
            void Widen(const size_t old) { limit = old; }

            int Int()
            {
                if (Left() < 4) return Fail(), 0;
                const unsigned char* const p = data + pos;
                pos += 4;
                // Bytes 01 00 00 00 give 1, and FF FF FF FF give -1 through the cast to int.
                return static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
            }

            float Float()
            {
                const int bits = Int();
                float value;
                // memcpy reinterprets the 32 bits as a float without breaking aliasing rules. A
                // failed read gives 0.0f.
                std::memcpy(&value, &bits, sizeof(value));
                return value;
            }

            void Floats(float* out, const int n)
            {
                for (int i = 0; i < n; ++i) out[i] = Float();
            }

            // The same, last component first in the file.
            void Reversed(float* out, const int n)
            {
                // With n = 3, the first float in the file lands in out[2] and the last in out[0].
                for (int i = n - 1; i >= 0; --i) out[i] = Float();
            }

            // A count of items of at least `itemsize` bytes each, which must fit the bytes
            // left; 0 after a failure.
            int Count(const size_t itemsize)
            {
                const int count = Int();
                // This check keeps a huge count from driving a resize. For example, 1000 items of
                // 12 bytes need 12000 bytes left. The 64-bit product cannot overflow for a
                // non-negative int times these small sizes.
                if (count < 0 || static_cast<uint64_t>(count) * itemsize > Left()) return Fail(), 0;
                return count;
            }

            std::string CString()
            {
                // The search is bounded by the limit, so a string with no terminator before the
                // limit fails, and so does one at the limit itself, where the search length is 0.
                const void* const end = std::memchr(data + pos, 0, Left());
                if (!end) return Fail(), std::string();
                const size_t length = static_cast<size_t>(static_cast<const unsigned char*>(end) - (data + pos));
                std::string text(reinterpret_cast<const char*>(data + pos), length);
                // Steps past the terminator as well.
                pos += length + 1;
                return text;
            }

            void Fail()
            {
                damaged = true;
                // Moving to the limit makes every later read see no bytes left.
                pos = limit;
            }

        private:
            const unsigned char* data;
            size_t pos = 0;
            size_t limit;
        };

        void ReadScripts(Cursor& in, std::vector<SceneScript>& scripts)
        {
            // Each script needs at least its path and its property count, and each property needs
            // three ints.
            scripts.resize(static_cast<size_t>(in.Count(8)));
            for (SceneScript& script : scripts)
            {
                script.path = in.Int();
                script.properties.resize(static_cast<size_t>(in.Count(12)));
                for (SceneProperty& property : script.properties)
                {
                    property.name = in.Int();
                    property.kind = in.Int();
                    property.value = in.Int();
                }
            }
        }

        void ReadConnections(Cursor& in, std::vector<SceneConnection>& connections)
        {
            // The block's three leading ints are consumed and not kept.
            in.Int();
            in.Int();
            in.Int();
            // 24 bytes are five ints plus the argument count.
            connections.resize(static_cast<size_t>(in.Count(24)));
            for (SceneConnection& connection : connections)
            {
                connection.source = in.Int();
                connection.output = in.Int();
                connection.target = in.Int();
                connection.targetscript = in.Int();
                connection.input = in.Int();
                connection.arguments.resize(static_cast<size_t>(in.Count(12)));
                for (SceneArgument& argument : connection.arguments)
                {
                    argument.entity = in.Int();
                    argument.script = in.Int();
                    argument.name = in.Int();
                }
            }
        }

        void ReadBrush(Cursor& in, SceneRecord& record)
        {
            record.vertices.resize(static_cast<size_t>(in.Count(12)));
            for (auto& vertex : record.vertices) in.Floats(vertex.data(), 3);
            // 44 bytes are the corner count, the hidden flag, six floats and three ints.
            record.faces.resize(static_cast<size_t>(in.Count(44)));
            for (SceneFace& face : record.faces)
            {
                face.corners.resize(static_cast<size_t>(in.Count(12)));
                for (SceneCorner& corner : face.corners)
                {
                    corner.index = in.Int();
                    corner.u = in.Float();
                    corner.v = in.Float();
                    // A corner the brush does not have would index past its vertices.
                    if (corner.index < 0 || static_cast<size_t>(corner.index) >= record.vertices.size()) in.Fail();
                }
                face.hidden = in.Int();
                in.Floats(face.translation, 2);
                in.Floats(face.rotation, 2);
                in.Floats(face.scale, 2);
                face.smoothgroups = in.Int();
                face.lightmap = in.Int();
                face.material = in.Int();
            }
        }

        void ReadPoints(Cursor& in, std::vector<std::array<float, 2>>& points)
        {
            points.resize(static_cast<size_t>(in.Count(8)));
            // Each point is two floats, stored last first.
            for (auto& point : points) in.Reversed(point.data(), 2);
        }

        void ReadEmitter(Cursor& in, SceneEmitter& emitter)
        {
            emitter.count = in.Int();
            emitter.paused = in.Int();
            emitter.loop = in.Int();
            emitter.duration = in.Int();
            emitter.rotationspeed = in.Float();
            in.Reversed(emitter.velocity[0], 3);
            in.Reversed(emitter.velocity[1], 3);
            in.Reversed(emitter.acceleration, 3);
            emitter.emissionshape = in.Int();
            in.Reversed(emitter.emissionvolume, 3);
            emitter.rotationbyvelocity = in.Int();
            emitter.viewmode = in.Int();
            in.Reversed(emitter.colors[0], 4);
            in.Reversed(emitter.colors[1], 4);
            ReadPoints(in, emitter.alphapoints);
            emitter.maxscale = in.Float();
            ReadPoints(in, emitter.scalepoints);
            emitter.releasequantity = in.Int();
            emitter.columns = in.Float();
            emitter.rows = in.Float();
            emitter.cycles = in.Int();
        }

        class RecordParser
        {
        public:
            RecordParser(Cursor& in, const int version, const bool blocks, std::string& warning)
                : in(in), version(version), blocks(blocks), warning(warning)
            {
            }

            // Reads `count` sibling records; false when the table ends early (an unknown
            // class before version 10) or the file is damaged.
            bool Siblings(std::vector<SceneRecord>& records, const int depth)
            {
                // The count must fit 8 bytes per record in version 10 and 4 otherwise, so an
                // impossible count fails before anything is reserved.
                const int count = in.Count(version == 10 ? 8 : 4);
                // Only a record that actually has children is refused. Records therefore sit at
                // depths 1 to MaxDepth, and a leaf at MaxDepth still passes.
                if (depth > SceneFile::MaxDepth && count > 0) return in.Fail(), false;
                records.reserve(static_cast<size_t>(count));
                for (int i = 0; i < count && !in.damaged; ++i)
                {
                    records.emplace_back();
                    // A false from any record ends the walk at every level above it. Records
                    // already read stay in their vectors.
                    if (!Record(records.back(), depth)) return false;
                }
                return !in.damaged;
            }

        private:
            Cursor& in;
            const int version;
            const bool blocks;
            std::string& warning;

            bool Record(SceneRecord& record, const int depth)
            {
                int64_t end = 0;
                size_t outer = in.Limit();
                if (version == 10)
                {
                    const int size = in.Int();
                    // The end is measured from just after the size field: a size of 100 read at
                    // offset 20 gives an end at 124.
                    end = static_cast<int64_t>(in.Pos()) + size;
                    if (size < 0) return in.Fail(), false;
                    outer = in.Narrow(end);
                }
                Transform(record);
                // A prefab record carries only its transform and the path index; none of the
                // ordinary fields follow it.
                if (record.prefab) record.prefabpath = in.Int();
                else if (!Ordinary(record))
                {
                    // Restores the outer limit before the stop propagates up to the caller.
                    in.Widen(outer);
                    return false;
                }
                if (version == 10)
                {
                    in.Widen(outer);
                    // Seeking to the sized end steps over whatever was not read, such as an
                    // unknown class's data. Children follow outside the sized region.
                    in.Seek(end);
                }
                // Children are read only when nothing has failed, one recursion level per depth.
                return !in.damaged && Siblings(record.children, depth + 1);
            }

            void Transform(SceneRecord& record)
            {
                record.classid = in.Int();
                record.objectid = in.Int();
                // An int consumed and not kept.
                in.Int();
                if (version >= 9) record.group = in.Int();
                in.Floats(record.position, 3);
                in.Floats(record.rotation, 3);
                in.Floats(record.scale, 3);
                // Any nonzero value marks a prefab.
                record.prefab = in.Int() != 0;
            }

            bool Ordinary(SceneRecord& record)
            {
                record.name = in.Int();
                for (auto& color : record.colors) in.Floats(color, 4);
                record.material = in.Int();
                record.hidden = in.Int();
                record.navigation = in.Int();
                if (version >= 5) record.physicsmode = in.Int();
                record.mass = in.Float();
                record.shapetype = in.Int();
                in.Floats(record.shape, 9);
                record.shapefile = in.Int();
                record.swept = in.Int();
                record.collisiontype = in.Int();
                if (version >= 8) record.characterangle = in.Float();
                Blocks(record);
                return ClassData(record);
            }

            void Blocks(SceneRecord& record)
            {
                // Before version 10 the blocks carry no size, so they must be read to get past
                // them, whatever `blocks` says.
                if (version < 10) return ReadBlocks(record);
                const int size = in.Int();
                if (size < 0) return in.Fail();
                const int64_t end = static_cast<int64_t>(in.Pos()) + size;
                const size_t outer = in.Narrow(end);
                // With `blocks` off, the region is skipped by the Seek below.
                if (blocks && !in.damaged) ReadBlocks(record);
                in.Widen(outer);
                // A failed block read keeps damaged set even though the Seek moves the cursor.
                in.Seek(end);
            }

            void ReadBlocks(SceneRecord& record)
            {
                ReadScripts(in, record.scripts);
                // Connection blocks exist only from version 4.
                if (version >= 4) ReadConnections(in, record.connections);
            }

            bool ClassData(SceneRecord& record)
            {
                switch (record.classid)
                {
                // These classes carry no data after the blocks.
                case 1: case 4: case 5: case 6: case 7: return true;
                case 2:
                    record.modelpath = in.Int();
                    record.limb = in.Int();
                    return true;
                case 3:
                    record.fov = in.Float();
                    in.Floats(record.range, 2);
                    return true;
                case 13: return ReadBrush(in, record), true;
                case 14:
                    record.emitter = std::make_shared<SceneEmitter>();
                    return ReadEmitter(in, *record.emitter), true;
                case 15:
                    record.force = in.Float();
                    record.attractorrange = in.Float();
                    record.alphamode = in.Int();
                    return true;
                case 17:
                    // Six ints consumed, none kept.
                    for (int i = 0; i < 6; ++i) in.Int();
                    return true;
                case 19:
                    record.limb = in.Int();
                    return true;
                default: break;
                }
                // A version-10 record is skipped by its size; older records give no way on.
                if (version == 10) return true;
                // Only a warning: damaged stays false, so Parse still succeeds with the records
                // read before this one.
                warning = "Warning: Unknown map object class " + std::to_string(record.classid) +
                          "; the rest of the file is not read.";
                return false;
            }
        };
    }

    // Sums side² × 4 over sides halved down to 1. A size of 4 gives 64 + 16 + 4 = 84, and a size
    // of 5 walks 5, 2, 1 for 100 + 16 + 4 = 120. A size below 1 gives 0.
    uint64_t SceneFile::LightmapBytes(const int64_t size)
    {
        uint64_t total = 0;
        for (int64_t s = size; s >= 1; s /= 2)
        {
            total += static_cast<uint64_t>(s) * static_cast<uint64_t>(s) * 4;
            if (s == 1) break;
        }
        return total;
    }

    bool SceneFile::Parse(const unsigned char* data, const size_t size, const bool blocks)
    {
        Cursor in(data, size);
        // At most the first four bytes are looked at, stopping at a NUL. Only an exact four-byte
        // "SCEN" passes, so a file shorter than 4 bytes is refused without reading past its end.
        const size_t idlength = size < 4 ? size : 4;
        const void* const nul = idlength ? std::memchr(data, 0, idlength) : nullptr;
        const size_t length = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - data) : idlength;
        if (length != 4 || std::memcmp(data, "SCEN", 4) != 0)
        {
            error = "Error: Map file identifier not found.";
            return false;
        }
        // Safe here because the identifier check proved at least 4 bytes.
        in.Seek(4);
        version = in.Int();
        // Damaged only when the file ends before the version.
        if (in.damaged)
        {
            error = Damaged;
            return false;
        }
        if (!KnownVersion(version))
        {
            error = "Error: Map file version " + std::to_string(version) + " not supported.";
            return false;
        }
        const int stringtable = in.Int();
        const int objecttable = in.Int();
        const int lightmaptable = in.Int();

        // Seek resets the position even after a failed read, but damaged stays set, so the check
        // after the records still refuses the file.
        in.Seek(stringtable);
        // Each string needs at least its terminator, so one byte per string bounds the count.
        strings.resize(static_cast<size_t>(in.Count(1)));
        for (std::string& text : strings) text = in.CString();

        in.Seek(lightmaptable);
        lightmapsize = in.Int();
        const int count = in.Int();
        // A negative count fails, and so does any lightmap with a side below 1.
        if (count < 0 || (count > 0 && lightmapsize < 1)) in.Fail();
        if (count > 0 && !in.damaged)
        {
            // The first level alone bounds the size, so the chain's sum cannot overflow.
            const uint64_t side = static_cast<uint64_t>(lightmapsize);
            if (side > in.Left() || side * side > in.Left()) in.Fail();
            const uint64_t bytes = LightmapBytes(lightmapsize);
            // Dividing the bytes left by the count avoids a product that could overflow. With 1000
            // bytes left, a count of 3 and 84 bytes each, 84 ≤ 333 passes.
            if (!in.damaged && bytes > in.Left() / static_cast<uint64_t>(count)) in.Fail();
            for (int i = 0; i < count && !in.damaged; ++i)
            {
                // Lightmaps lie back to back from the table's current position; in that example
                // they sit at pos, pos + 84 and pos + 168.
                lightmaps.push_back(static_cast<int>(in.Pos() + bytes * static_cast<uint64_t>(i)));
            }
        }

        in.Seek(objecttable);
        // Top-level records are at depth 1. The result is ignored because a stop at an unknown
        // class is reported through `warning`, and only damage refuses the file.
        RecordParser(in, version, blocks, warning).Siblings(records, 1);
        if (in.damaged)
        {
            error = Damaged;
            return false;
        }
        return true;
    }

    const std::string& SceneFile::String(const int index) const
    {
        // A static empty string, so the returned reference outlives any file.
        static const std::string empty;
        if (index == -1) return empty;
        // Any index other than -1 that falls outside the table is reported through Debug::Error.
        if (index < -1 || index >= static_cast<int>(strings.size())) Debug::Error("String index out of range.");
        return strings[static_cast<size_t>(index)];
    }
}
