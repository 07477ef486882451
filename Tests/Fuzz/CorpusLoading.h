#pragma once

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Platform/SDL/SDLWindow.h"

// What the programs share that load a fuzzer's corpus through the OpenGL 2 driver.
namespace VeltraneFuzz
{
    // The files of the folder, without the hidden ones.
    inline std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> files;
        DIR* const dir = opendir(folder.c_str());
        if (!dir) return files;
        while (const dirent* const entry = readdir(dir))
        {
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
        return files;
    }

    // Starts the OpenGL 2 driver on an SDL window, quietly; false, with a line naming
    // the program, when it does not start.
    inline bool StartGraphics(const char* program)
    {
        Veltrane::SetLogMode(false);
        Veltrane::OpenGL2GraphicsDriver::Install();
        Veltrane::SDLWindow::Install();
        if (Veltrane::GraphicsDriver::GetCurrent()) return true;
        std::fprintf(stderr, "%s: no graphics driver\n", program);
        return false;
    }
}
