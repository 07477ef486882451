/*
 * Implements a growable byte block with bounds-checked little-endian peeks and pokes, zlib
 * compression behind a four-byte length header, and serialization as a length followed by the
 * bytes. size is what callers see, while the private capacity is what is allocated; after Create,
 * only Resize reallocates buf, so each append resizes first and then pokes at the old end. Every
 * typed access goes through PokeBytes or PeekBytes, which call CheckRange before touching memory.
 */
#include "Foundation/Bank.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"

namespace Veltrane
{
    Bank::~Bank()
    {
        // free on a null pointer does nothing, so an empty bank destructs without a check.
        std::free(buf);
        buf = nullptr;
        size = 0;
        capacity = 0;
    }

    Bank* Bank::Create(const int size)
    {
        if (size < 0) Debug::Error("Illegal bank size.");
        Bank* const bank = new Bank;
        if (size > 0)
        {
            // A new bank has no slack: capacity equals size until Resize grows it.
            bank->buf = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
            if (!bank->buf) Debug::Error("Memory allocation error.");
            bank->size = size;
            bank->capacity = size;
        }
        return bank;
    }

    Bank* Bank::Load(const std::string& path)
    {
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream) return nullptr;
        // The whole file is read in one call, sized by the stream, and the stream is deleted
        // afterwards; a file that cannot be opened gives null.
        Bank* const bank = Create(stream->GetSize());
        stream->Read(bank->buf, bank->size);
        delete stream;
        return bank;
    }

    std::string Bank::GetClassName() { return "Bank"; }

    void Bank::Clear()
    {
        // Only the visible bytes are zeroed; size and any spare capacity are left as they are.
        if (size > 0) std::memset(buf, 0, static_cast<size_t>(size));
    }

    int Bank::GetSize() { return size; }

    bool Bank::Resize(const int size)
    {
        this->size = size;
        if (size < 0) Debug::Error("Bank resize error.");
        if (size == 0)
        {
            std::free(buf);
            buf = nullptr;
            capacity = 0;
            return true;
        }
        // Grow by half again at least; give memory back only when most of it is unused.
        long long wanted = capacity;
        // Example: capacity 100 resized to 101 gives max(101, 150) = 150; capacity 150 resized to
        // 60 shrinks to 60 because 60 < 75, while 80 keeps 150.
        if (size > capacity) wanted = std::max<long long>(size, capacity + capacity / 2LL);
        else if (size < capacity / 2) wanted = size;
        // When growing by half would pass INT_MAX, exactly size is allocated, so capacity still
        // fits in an int.
        if (wanted > INT_MAX) wanted = size;
        // Skipping realloc when capacity is unchanged keeps buf at the same address across small
        // resizes.
        if (wanted == capacity) return true;
        // realloc keeps the old bytes up to the smaller size; bytes added past them are not
        // zeroed.
        char* const grown = static_cast<char*>(std::realloc(buf, static_cast<size_t>(wanted)));
        if (!grown) Debug::Error("Bank resize error.");
        buf = grown;
        capacity = static_cast<int>(wanted);
        return true;
    }

    void Bank::CheckRange(const int offset, const long long width)
    {
        // width is long long, so offset + width cannot overflow int: offset INT_MAX with width 4
        // is rejected rather than wrapping.
        if (offset < 0 || width < 0 || static_cast<long long>(size) < offset + width) Debug::Error("Illegal bank offset.");
    }

    void Bank::PokeBytes(const int offset, const unsigned int value, const int width)
    {
        CheckRange(offset, width);
        // Lowest byte first whatever the host order: 0x01020304 at offset 0 stores 04 03 02 01.
        for (int i = 0; i < width; ++i) buf[offset + i] = static_cast<char>(value >> (8 * i));
    }

    unsigned int Bank::PeekBytes(const int offset, const int width)
    {
        CheckRange(offset, width);
        unsigned int value = 0;
        // Walks from the highest offset down, shifting left, so the bytes written by PokeBytes
        // rebuild the same value.
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(buf[offset + i]);
        return value;
    }

    void Bank::PokeByte(const int offset, const unsigned char value) { PokeBytes(offset, value, 1); }
    void Bank::PokeShort(const int offset, const unsigned short value) { PokeBytes(offset, value, 2); }
    // A negative int keeps its two's-complement bytes through the unsigned cast; PeekInt casts
    // them back.
    void Bank::PokeInt(const int offset, const int value) { PokeBytes(offset, static_cast<unsigned int>(value), 4); }

    void Bank::PokeFloat(const int offset, const float value)
    {
        uint32_t bits;
        // memcpy moves the float's bit pattern into an integer without breaking aliasing rules.
        std::memcpy(&bits, &value, sizeof(bits));
        PokeBytes(offset, bits, 4);
    }

    void Bank::PokeMem(const int offset, const char* data, const int count)
    {
        CheckRange(offset, count);
        // A count of 0 passes CheckRange at any offset up to size and reads nothing from data.
        if (count > 0) std::memcpy(buf + offset, data, static_cast<size_t>(count));
    }

    void Bank::PokeString(const int offset, const std::string& text)
    {
        // The terminating zero is written too, so a string takes text.size() + 1 bytes.
        CheckRange(offset, static_cast<long long>(text.size()) + 1);
        std::memcpy(buf + offset, text.c_str(), text.size() + 1);
    }

    unsigned char Bank::PeekByte(const int offset) { return static_cast<unsigned char>(PeekBytes(offset, 1)); }
    unsigned short Bank::PeekShort(const int offset) { return static_cast<unsigned short>(PeekBytes(offset, 2)); }
    int Bank::PeekInt(const int offset) { return static_cast<int>(PeekBytes(offset, 4)); }

    float Bank::PeekFloat(const int offset)
    {
        const uint32_t bits = PeekBytes(offset, 4);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    std::string Bank::PeekString(const int offset)
    {
        std::string text;
        // Stops at the first zero or at the end of the bank, so an unterminated string returns the
        // rest of the bank, and an offset at or past size returns an empty string.
        for (int at = offset; at < size; ++at)
        {
            const unsigned char byte = PeekByte(at);
            if (byte == 0) break;
            text += static_cast<char>(byte);
        }
        return text;
    }

    void Bank::AppendInt(const int value)
    {
        // The old size is kept before Resize changes it; it is where the new value goes.
        const int end = size;
        Resize(end + 4);
        PokeInt(end, value);
    }

    void Bank::AppendFloat(const float value)
    {
        const int end = size;
        Resize(end + 4);
        PokeFloat(end, value);
    }

    void Bank::AppendString(const std::string& text)
    {
        const int end = size;
        Resize(end + static_cast<int>(text.size()) + 1);
        PokeString(end, text);
    }

    void Bank::Copy(const int offset, Bank* target, const int targetoffset, const int count)
    {
        // Both ranges are checked before any byte moves, so a failing copy leaves the target
        // untouched.
        CheckRange(offset, count);
        target->CheckRange(targetoffset, count);
        // memmove, so that an overlapping copy inside one bank is still exact.
        if (count > 0) std::memmove(target->buf + targetoffset, buf + offset, static_cast<size_t>(count));
    }

    Bank* Bank::Copy()
    {
        Bank* const copy = Create(size);
        Copy(0, copy, 0, size);
        return copy;
    }

    Bank* Bank::Compress()
    {
        const int length = GetSize();
        // Example: 1000 bytes get 1000 + 100 + 32 = 1132 bytes of room after the header.
        const long long capacity = static_cast<long long>(length) + length / 10 + 32;
        if (capacity + 4 > INT_MAX) Debug::Error("Illegal bank size.");
        Bank* const packed = Create(static_cast<int>(capacity) + 4);
        // The header holds the uncompressed length, low byte first, as Decompress reads it back.
        for (int i = 0; i < 4; ++i) packed->PokeByte(i, static_cast<unsigned char>(static_cast<uint32_t>(length) >> (8 * i)));
        // On input the room available to zlib; on return the number of bytes it produced.
        uLongf written = static_cast<uLongf>(capacity);
        const int result = compress2(reinterpret_cast<Bytef*>(packed->buf + 4), &written, reinterpret_cast<const Bytef*>(buf),
            static_cast<uLong>(length), Z_DEFAULT_COMPRESSION);
        // The capacity exceeds deflate's bound, so only a lack of memory can stop it.
        if (result != Z_OK) Debug::Error("Memory allocation error.");
        // Trims to header plus output; Resize returns the slack only when more than half of it is
        // unused.
        packed->Resize(4 + static_cast<int>(written));
        return packed;
    }

    Bank* Bank::Decompress()
    {
        uint32_t header = 0;
        // Rebuilds the header from byte 3 down to byte 0; a bank shorter than four bytes fails in
        // PeekByte's range check.
        for (int i = 3; i >= 0; --i) header = (header << 8) | PeekByte(i);
        const int length = static_cast<int>(header);
        // A header above INT_MAX turns negative in the cast and is reported here.
        if (length < 0) Debug::Error("Illegal bank size.");
        // The header is outside data: never let it size an allocation deflate could
        // not fill, and never return a bank zlib did not fill exactly.
        const long long packedlength = static_cast<long long>(size) - 4;
        // Example: a 14-byte bank has 10 packed bytes and may announce at most 10320.
        if (static_cast<long long>(length) > packedlength * MaxInflateRatio) return nullptr;
        Bank* const unpacked = Create(length);
        // zlib reports the bytes it actually produced here, and the check below compares them with
        // the header.
        uLongf written = static_cast<uLongf>(length);
        const int result = uncompress(reinterpret_cast<Bytef*>(unpacked->buf), &written,
            reinterpret_cast<const Bytef*>(buf + 4), static_cast<uLong>(packedlength));
        // A failed or short inflate returns null after freeing the new bank, so callers must check
        // the result.
        if (result != Z_OK || written != static_cast<uLongf>(length))
        {
            delete unpacked;
            return nullptr;
        }
        return unpacked;
    }

    Stream* Bank::Serialize(Stream* stream)
    {
        // Layout is an int count followed by the raw bytes, the same layout Deserialize reads.
        stream->WriteInt(size);
        if (size != 0) stream->Write(buf, size);
        return stream;
    }

    void Bank::Deserialize(Stream* stream)
    {
        const int length = stream->ReadInt();
        // Compares the announced length with the bytes left in the stream; a negative length
        // passes this test and is reported by Resize.
        if (static_cast<long long>(length) > static_cast<long long>(stream->GetSize()) - stream->GetPos())
        {
            // Let the stream raise its own read error before a damaged size can
            // claim memory: a one-byte read at the very end fails on every kind.
            stream->Seek(stream->GetSize());
            unsigned char byte = 0;
            stream->Read(&byte, 1);
            Debug::Error("Stream read error.");
        }
        // The bank takes exactly the announced size, and its old contents past that size are
        // dropped.
        Resize(length);
        if (length != 0) stream->Read(buf, length);
    }
}
