#pragma once

#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    // A block of raw heap memory read and written at byte offsets; every access is
    // checked against the size before a byte is touched.
    class Bank : public Object
    {
    public:
        int size = 0;
        char* buf = nullptr;

        Bank() = default;
        Bank(const Bank&) = delete;
        Bank& operator=(const Bank&) = delete;
        virtual ~Bank();

        static Bank* Create(const int size);
        static Bank* Load(const std::string& path);

        virtual void Clear();
        virtual int GetSize();
        virtual bool Resize(const int size);
        virtual void PokeByte(const int offset, const unsigned char value);
        virtual void PokeShort(const int offset, const unsigned short value);
        virtual void PokeInt(const int offset, const int value);
        virtual void PokeFloat(const int offset, const float value);
        virtual void PokeString(const int offset, const std::string& text);
        virtual void AppendInt(const int value);
        virtual void AppendFloat(const float value);
        virtual void AppendString(const std::string& text);
        virtual unsigned char PeekByte(const int offset);
        virtual unsigned short PeekShort(const int offset);
        virtual int PeekInt(const int offset);
        virtual float PeekFloat(const int offset);
        virtual std::string PeekString(const int offset);
        virtual Bank* Compress();
        virtual Bank* Decompress();
        virtual void Copy(const int offset, Bank* target, const int targetoffset, const int count);
        virtual Bank* Copy();
        virtual void PokeMem(const int offset, const char* data, const int count);

        std::string GetClassName() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;

        // Deflate never expands data by more than this factor, so a compressed bank or
        // zip entry announcing more is damaged and must not size an allocation.
        static constexpr int MaxInflateRatio = 1032;

    private:
        // Bytes allocated behind buf; at least size. Growing by a share of it keeps a
        // bank filled a few bytes at a time (vertices, indices, appends) linear in time.
        int capacity = 0;

        void CheckRange(const int offset, const long long width);
        void PokeBytes(const int offset, const unsigned int value, const int width);
        unsigned int PeekBytes(const int offset, const int width);
    };
}
