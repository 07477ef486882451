/*
 * Builds a script class's property map from the file's text, one line at a time, without running
 * it. A line counts only when it assigns a field of `Script` and has a non-empty annotation after
 * "--". The field name maps to the annotation's leading part, lower-cased. For example,
 * `Script.speed = 5 -- Float` gives speed mapped to float.
 */
#include "Components/ScriptProperties.h"

#include <vector>

#include "Foundation/Debug.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"

namespace Veltrane
{
    std::map<std::string, std::string> ScriptProperties::Read(Stream& stream)
    {
        std::map<std::string, std::string> properties;
        while (!stream.EOF()) Scan(stream.ReadLine(), properties);
        return properties;
    }

    void ScriptProperties::Scan(const std::string& line, std::map<std::string, std::string>& properties)
    {
        if (line.empty()) return;
        std::vector<std::string> parts = String::Split(line, "--");
        // A line with no "--" has no annotation and declares nothing.
        if (parts.size() < 2) return;
        // The annotation ends at the next "--", even one inside a quoted value.
        const std::string annotation = String::Trim(parts[1]);
        if (annotation.empty()) return;
        std::vector<std::string> words = String::Split(annotation, "");
        Debug::Assert(!words.empty(), "Assert failed.");
        const std::string type = String::Trim(words[0]);
        const std::string code = String::Trim(parts[0]);
        // Only fields of `Script` count, so `local speed = 5 -- float` is skipped.
        if (code.compare(0, 7, "Script.") != 0) return;
        std::vector<std::string> assignment = String::Split(code.substr(7), "=");
        // A value that holds another "=" splits into more parts, and the line is dropped.
        if (assignment.size() != 2) return;
        properties[String::Trim(assignment[0])] = String::Lower(type);
    }
}
