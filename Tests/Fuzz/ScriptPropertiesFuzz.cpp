// Scans an arbitrary byte string as a script class file for its declared properties,
// as a component's load does before it runs the file. No fatal-error hook: the scan has
// no fatal error to meet, so any one (a read past the end) counts as a failure.
#include <cstdint>
#include <map>
#include <string>

#include "Components/ScriptProperties.h"
#include "FuzzInput.h"

using namespace Veltrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BankStream* const stream = VeltraneFuzz::StreamOf(data, size);
    if (!stream) return 0;
    const std::map<std::string, std::string> properties = ScriptProperties::Read(*stream);
    // Every property came from a line of the text: no more than there are bytes, and
    // every type is a non-empty word in lower case.
    if (properties.size() > size) __builtin_trap();
    for (const auto& property : properties)
    {
        const std::string& type = property.second;
        if (type.empty() || type.find(' ') != std::string::npos || type.find('\t') != std::string::npos) __builtin_trap();
        for (const char c : type)
            if (c >= 'A' && c <= 'Z') __builtin_trap();
    }
    delete stream;
    return 0;
}
