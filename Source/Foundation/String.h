/*
 * Declares the static text helpers of String, all working on bytes with 0-based int positions,
 * where Find reports -1 for no match.
 */
#pragma once

#include <string>
#include <vector>

namespace Veltrane
{
    // Byte-string utilities; every operation returns a new value.
    class String
    {
    public:
        static int Asc(const std::string& text);
        static std::string Chr(unsigned char code);
        static int Find(const std::string& text, const std::string& part);
        static int Length(const std::string& text);
        static std::string Left(const std::string& text, int count);
        static std::string Right(const std::string& text, int count);
        // The default count of -1 takes everything from start to the end.
        static std::string Mid(const std::string& text, int start, int count = -1);
        static std::string Upper(const std::string& text);
        static std::string Lower(const std::string& text);
        // The trims take the text by non-const reference but only read it; each returns a trimmed
        // copy.
        static std::string LTrim(std::string& text);
        static std::string RTrim(std::string& text);
        static std::string Trim(std::string& text);
        static std::string Replace(const std::string& text, const std::string& find, const std::string& replacement);
        static std::vector<std::string> Split(const std::string& text, const std::string& delimiter);
        static int Int(const std::string& text);
        static float Float(const std::string& text);
    };
}
