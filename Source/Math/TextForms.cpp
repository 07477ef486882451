/*
 * Formats printf-style text into a std::string sized by a measuring pass, and writes the "_{...}"
 * debug list.
 */
#include "Math/TextForms.h"

#include <cstdarg>
#include <cstdio>

#include "Foundation/System.h"

namespace Veltrane
{
    namespace TextForms
    {
        std::string Format(const char* format, ...)
        {
            // "%f" of a huge float runs to dozens of digits, so the text is measured first.
            va_list arguments;
            va_start(arguments, format);
            va_list measure;
            // A va_list used by vsnprintf cannot be read again, so the measuring pass uses a copy.
            va_copy(measure, arguments);
            const int length = std::vsnprintf(nullptr, 0, format, measure);
            va_end(measure);
            std::string text;
            // A zero length, or the negative result of an encoding error, leaves the text empty.
            if (length > 0)
            {
                // The extra byte takes the terminating NUL that vsnprintf writes. The string is
                // then cut back to the measured length.
                text.resize(static_cast<size_t>(length) + 1);
                std::vsnprintf(&text[0], text.size(), format, arguments);
                text.resize(static_cast<size_t>(length));
            }
            va_end(arguments);
            return text;
        }

        std::string Debug(std::initializer_list<double> values)
        {
            std::string text = "_{";
            bool first = true;
            for (const double value : values)
            {
                // A comma goes before every value but the first, so an empty list gives "_{}".
                if (!first) text += ",";
                text += String(value);
                first = false;
            }
            return text + "}";
        }
    }
}
