/*
 * Header-only helpers for the file tests: reading a file's raw bytes, and collecting a Directory's
 * listing as a set of names.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Foundation/Directory.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

namespace VeltraneTest
{
    inline std::string ReadBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        // Binary mode keeps bytes untranslated. A file that cannot be opened yields an empty
        // string.
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Listings come in the platform's order, so they are compared as sets.
    inline std::set<std::string> Names(const Veltrane::Directory& directory)
    {
        std::set<std::string> names;
        for (int i = 0; i < directory.CountFiles(); ++i) names.insert(directory.GetFile(i));
        return names;
    }
}
