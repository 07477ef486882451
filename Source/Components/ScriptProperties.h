#pragma once

#include <map>
#include <string>

namespace Veltrane
{
    class Stream;

    // The property scan of a script class file: lines that assign a field of `Script`
    // and name the property's type after "--" declare the property. It reads text only
    // and runs nothing.
    class ScriptProperties
    {
    public:
        // Property name (as written) to its type, lower-cased; a later line with the
        // same name replaces the type. Reads the stream to its end.
        static std::map<std::string, std::string> Read(Stream& stream);

    private:
        static void Scan(const std::string& line, std::map<std::string, std::string>& properties);
    };
}
