#pragma once

namespace Veltrane
{
    class Bank;
    class Stream;

    // The index list of a surface. The width of an index is the surface's to know; the
    // driver's subclass adds the hardware buffer, the upload and the binding.
    class IndiceArray
    {
    public:
        // Owned; the driver's constructor gives it an empty one.
        Bank* bank = nullptr;
        bool dynamic = false;
        bool changed = true;

        IndiceArray() = default;
        IndiceArray(const IndiceArray&) = delete;
        IndiceArray& operator=(const IndiceArray&) = delete;
        virtual ~IndiceArray() = default;

        virtual IndiceArray* Copy() = 0;
        virtual void Clear();
        // The array's own record is empty: the surface writes its indices.
        virtual void Serialize(Stream* stream);
        virtual void Deserialize(Stream* stream);
        virtual void Lock() = 0;
        virtual void Unlock() = 0;
        virtual void Enable() = 0;
        virtual void Disable() = 0;
    };
}
