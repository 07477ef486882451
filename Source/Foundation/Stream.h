#pragma once

#include <cstdio>
#include <string>

#include "Foundation/Object.h"

// The stream's end query is named EOF, which stdio defines as a macro; code that
// includes this header compares against std::char_traits<char>::eof() instead.
#ifdef EOF
#undef EOF
#endif

namespace Veltrane
{
    // A read and write cursor over one open file with typed, little-endian reads and
    // writes. Subclasses that replace the position, size, end and raw transfer
    // operations get every typed operation unchanged.
    class Stream : public Object
    {
    public:
        bool eof = false;
        FILE* file = nullptr;
        int position = 0;
        int mode = 0;
        int size = 0;

        Stream() = default;
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        virtual ~Stream();

        virtual int GetPos();
        virtual void Seek(const int position);
        virtual int GetSize();
        virtual bool EOF();
        virtual unsigned char ReadUChar();
        virtual int ReadInt();
        virtual short ReadShort();
        virtual unsigned short ReadUShort();
        virtual unsigned int ReadUInt();
        virtual unsigned long ReadULong();
        virtual long ReadLong();
        virtual float ReadFloat();
        virtual std::string ReadString(const int maxlength = 0);
        virtual std::string ReadLine();
        virtual void Read(const void* buffer, const int size);
        virtual void Write(const void* buffer, const int size);
        virtual void WriteUChar(const unsigned char value);
        virtual void WriteInt(const int value);
        virtual void WriteFloat(const float value);
        virtual void WriteString(const std::string& text);
        virtual void WriteLine(const std::string& text);
        virtual void WriteUShort(const unsigned short value);

    private:
        // stdio needs a positioning call between a write and a following read (and the
        // reverse); remembering the last direction keeps byte reads free of seeks.
        bool writing = false;

        uint32_t ReadBytes(const int width);
        void WriteBytes(const uint32_t value, const int width);
        void RaiseSize();
        void SwitchDirection(const bool write);
    };
}
