#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>

namespace VeltraneTest
{
    // Sends the mix of every sound device the process opens from now on to OpenAL Soft's
    // wave output, as 16-bit stereo at 22050 Hz, into "heard.wav" in the folder, whose path
    // it returns. Each device writes the file anew and completes it as it closes. The
    // library reads its settings once, as it first starts: this comes before anything
    // opens a sound device.
    inline std::string UseWaveOutput(const std::string& folder)
    {
        const std::string heard = folder + "/heard.wav";
        const std::string settings = folder + "/alsoft.conf";
        std::ofstream(settings) << "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\n"
                                   "frequency = 22050\n[wave]\nfile = "
                                << heard << "\n";
        setenv("ALSOFT_CONF", settings.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        return heard;
    }
}
