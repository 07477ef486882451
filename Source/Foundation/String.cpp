/*
 * Implements the String helpers byte by byte on std::string with int positions and counts: Find
 * reports -1 for no match, sizes beyond INT_MAX are clamped, and case changes and white tests
 * touch only ASCII. Out-of-range counts and starts are absorbed rather than rejected, each giving
 * a whole, partial or empty result. Split with an empty delimiter first normalises white runs and
 * then recurses with a single space. Int and Float parse a leading number through strtol and
 * strtod.
 */
#include "Foundation/String.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Veltrane
{
    namespace
    {
        // Space, tab, line feed, vertical tab, form feed, carriage return; never a byte
        // from 128 up, whatever the locale says.
        bool IsWhite(const char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        }

        int ClampToInt(const long value)
        {
            if (value > INT_MAX) return INT_MAX;
            if (value < INT_MIN) return INT_MIN;
            return static_cast<int>(value);
        }
    }

    int String::Asc(const std::string& text)
    {
        if (text.empty()) return 0;
        // Reads the first byte as signed, so bytes from 128 up come out negative: 0xC3 gives -61.
        // An empty text gives 0, as a leading NUL does.
        return static_cast<int>(static_cast<signed char>(text[0]));
    }

    // Chr(0) gives a one-byte text holding NUL, not the empty text.
    std::string String::Chr(unsigned char code) { return std::string(1, static_cast<char>(code)); }

    int String::Find(const std::string& text, const std::string& part)
    {
        const std::string::size_type position = text.find(part);
        // Positions are 0-based and an empty part is found at 0; a match beyond INT_MAX is
        // reported as -1, like no match.
        if (position == std::string::npos || position > static_cast<std::string::size_type>(INT_MAX)) return -1;
        return static_cast<int>(position);
    }

    int String::Length(const std::string& text)
    {
        return text.size() > static_cast<std::string::size_type>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
    }

    std::string String::Left(const std::string& text, int count)
    {
        // Left("abc", 2) is "ab"; a negative count or one at or past the length gives the whole
        // text, unlike Right, where a negative count gives nothing.
        if (count < 0 || static_cast<std::string::size_type>(count) >= text.size()) return text;
        return text.substr(0, static_cast<std::string::size_type>(count));
    }

    std::string String::Right(const std::string& text, int count)
    {
        // A negative count gives the empty text, as 0 does.
        if (count <= 0) return std::string();
        const std::string::size_type n = static_cast<std::string::size_type>(count);
        if (n >= text.size()) return text;
        return text.substr(text.size() - n);
    }

    std::string String::Mid(const std::string& text, int start, int count)
    {
        // A negative start counts from the beginning of the text.
        if (start < 0) start = 0;
        const std::string::size_type from = static_cast<std::string::size_type>(start);
        // Mid("abcdef", 2, 3) is "cde"; a start at or past the end gives the empty text, a count
        // past the end is cut off by substr, and a negative count takes the rest.
        if (from >= text.size()) return std::string();
        if (count < 0) return text.substr(from);
        return text.substr(from, static_cast<std::string::size_type>(count));
    }

    std::string String::Upper(const std::string& text)
    {
        std::string result(text);
        for (char& c : result)
        {
            // ASCII letters only; bytes from 128 up pass through unchanged, whatever the locale.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return result;
    }

    std::string String::Lower(const std::string& text)
    {
        std::string result(text);
        for (char& c : result)
        {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return result;
    }

    std::string String::LTrim(std::string& text)
    {
        std::string::size_type begin = 0;
        while (begin < text.size() && IsWhite(text[begin])) ++begin;
        return text.substr(begin);
    }

    std::string String::RTrim(std::string& text)
    {
        std::string::size_type end = text.size();
        while (end > 0 && IsWhite(text[end - 1])) --end;
        return text.substr(0, end);
    }

    std::string String::Trim(std::string& text)
    {
        std::string::size_type begin = 0;
        std::string::size_type end = text.size();
        while (begin < end && IsWhite(text[begin])) ++begin;
        while (end > begin && IsWhite(text[end - 1])) --end;
        return text.substr(begin, end - begin);
    }

    std::string String::Replace(const std::string& text, const std::string& find, const std::string& replacement)
    {
        // An empty find replaces nothing.
        if (text.empty() || find.empty()) return text;
        std::string result;
        result.reserve(text.size());
        std::string::size_type position = 0;
        while (position < text.size())
        {
            const std::string::size_type found = text.find(find, position);
            if (found == std::string::npos)
            {
                result.append(text, position, std::string::npos);
                break;
            }
            result.append(text, position, found - position);
            result += replacement;
            // The search resumes after the match, so inserted text is never rescanned:
            // Replace("aaa", "a", "aa") is "aaaaaa", and matches do not overlap: Replace("aaaa",
            // "aa", "b") is "bb".
            position = found + find.size();
        }
        return result;
    }

    std::vector<std::string> String::Split(const std::string& text, const std::string& delimiter)
    {
        std::vector<std::string> pieces;
        if (delimiter.empty())
        {
            // Split at white runs: tabs become spaces, runs of spaces become one.
            std::string collapsed;
            collapsed.reserve(text.size());
            for (const char c : text)
            {
                const char d = c == '\t' ? ' ' : c;
                if (d == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
                collapsed += d;
            }
            // Trace: "a\t\tb  c" collapses to "a b c" and splits to {"a", "b", "c"}; a leading
            // white run still yields an empty first piece, a trailing one none.
            return Split(collapsed, " ");
        }
        std::string::size_type position = 0;
        for (;;)
        {
            const std::string::size_type found = text.find(delimiter, position);
            if (found == std::string::npos)
            {
                // A delimiter at the very end adds no empty piece.
                if (position < text.size()) pieces.emplace_back(text, position, std::string::npos);
                break;
            }
            // Adjacent delimiters give empty pieces: "a,,b" split at "," is {"a", "", "b"}; an
            // empty text gives no pieces.
            pieces.emplace_back(text, position, found - position);
            position = found + delimiter.size();
        }
        return pieces;
    }

    int String::Int(const std::string& text)
    {
        // strtol saturates at the long range, which holds the int range on every platform
        // this builds for; the clamp then gives INT_MAX / INT_MIN instead of a wrapped value.
        if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
        {
            // Only a lowercase "0x" at the very start takes the hex path: "0x1F" gives 31, while
            // "0X1F" and " 0x10" go the decimal way and give 0.
            return ClampToInt(std::strtol(text.c_str() + 2, nullptr, 16));
        }
        // Leading white and a sign are accepted and parsing stops at the first non-digit: "12abc"
        // gives 12, text with no number gives 0.
        return ClampToInt(std::strtol(text.c_str(), nullptr, 10));
    }

    // strtod uses the decimal point of the current C locale and gives 0 when no number leads; the
    // double is then narrowed to float.
    float String::Float(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }
}
