#pragma once

namespace Veltrane
{
    class Bank;
    class Stream;

    // One vertex attribute of a surface: the values of all vertices, tightly packed in
    // vertex order in the form the graphics hardware takes. The driver's subclass adds
    // the hardware buffer, the upload and the binding.
    class VertexArray
    {
    public:
        static constexpr int Float = 8;
        static constexpr int UnsignedByte = 2;

        // Owned; the driver's constructor gives it an empty one.
        Bank* bank = nullptr;
        // The attribute slot, also the shader attribute index the driver binds it to.
        int type = 0;
        int datatype = 0;
        int elements = 0;
        // The data changes often, which the driver's upload takes into account.
        bool dynamic = false;
        // The bank differs from what was last uploaded.
        bool changed = true;

        VertexArray() = default;
        VertexArray(const VertexArray&) = delete;
        VertexArray& operator=(const VertexArray&) = delete;
        virtual ~VertexArray() = default;

        virtual VertexArray* Copy() = 0;
        // The record: type, elements and data type as 32-bit ints, then the bank's byte
        // count and bytes.
        virtual void Serialize(Stream* stream);
        // Reads a record as far as the stream holds it: a byte count beyond the bytes left
        // reads only those, so that a damaged count never sizes an allocation.
        virtual void Deserialize(Stream* stream);
        virtual void Clear();
        virtual void Lock() = 0;
        virtual void Unlock() = 0;
        virtual void Enable() = 0;
        virtual void Disable() = 0;
    };
}
