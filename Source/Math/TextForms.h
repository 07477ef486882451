#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "Foundation/String.h"

namespace Veltrane
{
    // The text forms shared by every math value: printf-style text, the "_{...}" debug
    // form and the comma-separated parsers.
    namespace TextForms
    {
        std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

        // "_{" + each value as the log writes a double, joined by "," + "}".
        std::string Debug(std::initializer_list<double> values);

        // Reads the pieces of a comma-separated text with atof into the components in
        // order. A component without a piece repeats the one before it when `repeat`
        // is set (an empty text gives zeros), and is left as it is otherwise.
        template <typename T>
        void Parse(const std::string& text, T* const* components, const int count, const bool repeat)
        {
            const std::vector<std::string> pieces = String::Split(text, ",");
            T last = 0;
            for (int n = 0; n < count; ++n)
            {
                if (n < static_cast<int>(pieces.size()))
                {
                    last = static_cast<T>(std::atof(pieces[n].c_str()));
                }
                else if (!repeat)
                {
                    break;
                }
                *components[n] = last;
            }
        }
    }
}
