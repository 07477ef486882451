// The program as a user runs it: the built veltrane is linked into a temporary game
// folder and started there; its output lines and exit status are the result.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Fixtures/SceneFileFixture.h"
#include "Fixtures/WaveFixture.h"
#include "Script/TestDebugger.h"
#include "Support/Fatal.h"
#include "Support/SilentPort.h"
#include "Support/TempFolder.h"

namespace
{
    struct Outcome
    {
        int status = -1;
        std::vector<std::string> lines;
    };

    std::vector<std::string> SplitLines(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size())
        {
            const size_t end = text.find('\n', start);
            if (end == std::string::npos)
            {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // A game folder holding a link to the built program. With a length, the game lies in
    // folders nested in the temporary one, so that its path has that many characters.
    class GameFolder : public VeltraneTest::GameFolder
    {
    public:
        // Standard error joins the output lines: libraries speak there.
        bool witherrors = false;
        // The child removes the folder it is in before it starts the program there.
        bool removescwd = false;

        explicit GameFolder(const size_t length = 0) : top(path)
        {
            if (path.size() < length)
            {
                while (length - path.size() > 250) path += "/" + std::string(200, 'd');
                path += "/" + std::string(length - path.size() - 1, 'g');
                Write("Scripts/Error.lua", Handler);
            }
            const auto tests = std::filesystem::canonical("/proc/self/exe").parent_path();
            std::filesystem::create_symlink(tests / VELTRANE_PROGRAM, *this / "veltrane");
        }
        ~GameFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(top, ignored);
        }
        GameFolder(const GameFolder&) = delete;
        GameFolder& operator=(const GameFolder&) = delete;

        void WriteZip(const std::string& name, const std::map<std::string, std::string>& entries) const
        {
            zipFile zip = zipOpen((path + "/" + name).c_str(), APPEND_STATUS_CREATE);
            ASSERT_NE(nullptr, zip);
            for (const auto& entry : entries)
            {
                zip_fileinfo info = {};
                ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION));
                zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size()));
                zipCloseFileInZip(zip);
            }
            zipClose(zip, nullptr);
        }

        // Starts the program from another folder by the path of its link, so the
        // working folder must come from the program's own place.
        Outcome Start(const std::vector<std::string>& arguments = {}, const std::string& program = "",
                  const std::string& cwd = "/") const
        {
            std::vector<std::string> argv = {program.empty() ? path + "/veltrane" : program};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            const std::string executable = path + "/veltrane";
            const VeltraneTest::Outcome child = VeltraneTest::RunInChild([&] {
                std::vector<char*> pointers;
                for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
                pointers.push_back(nullptr);
                if (chdir(cwd.c_str()) != 0 || (removescwd && rmdir(cwd.c_str()) != 0)) _exit(126);
                if (witherrors) dup2(STDOUT_FILENO, STDERR_FILENO);
                // A program that hangs is ended, so the test fails instead of waiting.
                alarm(60);
                execv(executable.c_str(), pointers.data());
                _exit(127);
            });
            return {child.status, SplitLines(child.output)};
        }

        std::vector<std::string> StartLines(const std::string& script) const
        {
            return {"Initializing Lua...", "Executing file \"" + path + "/Scripts/Error.lua\"",
                    "Executing file \"" + path + "/Scripts/" + script + "\""};
        }

        std::vector<std::string> Expect(const std::vector<std::string>& after) const
        {
            std::vector<std::string> lines = StartLines("App.lua");
            lines.insert(lines.end(), after.begin(), after.end());
            return lines;
        }

    private:
        const std::string top;
    };

    // Runs a game whose App.lua is the script and expects the exit status and, after the
    // start-up lines, the given lines ("%" stands for the game folder).
    void ExpectRun(const char* script, const std::vector<std::string>& expected, const int status)
    {
        GameFolder game;
        game.Write("Scripts/App.lua", script);
        std::vector<std::string> after;
        for (std::string line : expected)
        {
            const size_t at = line.find('%');
            if (at != std::string::npos) line.replace(at, 1, game.path);
            after.push_back(line);
        }
        const Outcome run = game.Start();
        EXPECT_EQ(status, run.status) << script;
        EXPECT_EQ(game.Expect(after), run.lines) << script;
    }
}

TEST(Program, StartsTheGameAndRunsFramesUntilLoopSaysNo)
{
    GameFolder game;
    game.Write("Scripts/App.lua",
               "frames = 0\n"
               "function App:Start() System:Print('start ' .. tostring(self == App)) return true end\n"
               "function App:Loop() frames = frames + 1 System:Print('frame ' .. frames) return frames < 3 end\n");
    const Outcome run = game.Start();
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(game.Expect({"start true", "frame 1", "frame 2", "frame 3"}), run.lines);
}

TEST(Program, WorkingFolderIsTheProgramsFolderOrTheCurrentOneForABareName)
{
    GameFolder game;
    game.Write("Scripts/App.lua", "function App:Loop() return false end\n");
    const Outcome relative = game.Start({}, "./veltrane", game.path);
    EXPECT_EQ(0, relative.status);
    EXPECT_EQ(game.Expect({}), relative.lines);

    // Found through PATH: the name has no folder, so the current folder is the game's.
    const Outcome bare = game.Start({}, "veltrane", game.path);
    EXPECT_EQ(0, bare.status);
    EXPECT_EQ(game.Expect({}), bare.lines);
}

TEST(Program, ReadsCommandLineProperties)
{
    GameFolder game;
    game.Write("Scripts/App.lua",
               "function App:Start() System:Print((System:GetProperty('level', 'none')) .. ' ' .. "
               "(System:GetProperty('fast', '0'))) return true end\n"
               "function App:Loop() return false end\n");
    const Outcome run = game.Start({"+level", "two", "-fast"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(game.Expect({"two 1"}), run.lines);
}

TEST(Program, StartFailures)
{
    const struct
    {
        const char* script;
        std::vector<std::string> after;
    } cases[] = {
        {"function App:Start() return nil end\nfunction App:Loop() System:Print('frame') return false end\n", {}},
        {"function App:Start() return false end\n", {}},
        {"function App:Start() return 1 end\n", {}},
        {"function App:Start() error('no start') end\n", {"Lua Error: [string \"%/Scripts/App.lua\"]:1: no start"}},
        {"x = = 1\n",
         {"Lua Error: [string \"%/Scripts/App.lua\"]:1: unexpected symbol near '='",
          "Error: Failed to execute script \"Scripts/App.lua\"."}},
    };
    for (const auto& entry : cases) ExpectRun(entry.script, entry.after, 1);
}

TEST(Program, MissingGameScriptFailsToStart)
{
    GameFolder game;
    const Outcome run = game.Start();
    EXPECT_EQ(1, run.status);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ("Error: Failed to execute script \"Scripts/App.lua\".", run.lines.back());
}

TEST(Program, LoopEndings)
{
    const struct
    {
        const char* script;
        std::vector<std::string> after;
    } cases[] = {
        // Without a Start function or an App table the game still starts; the frame then ends it.
        {"App = nil\n", {"Error: App table not found."}},
        {"function App:Start() return true end\n", {"Error: App:Loop() function not found."}},
        {"App.Loop = 5\n", {"Error: App:Loop() function not found."}},
        {"function App:Loop() error('bad frame') end\n",
         {"Lua Error: [string \"%/Scripts/App.lua\"]:1: bad frame",
          "Error: Script function App:Loop() was not successfully invoked."}},
        {"function App:Loop() return 1 end\n", {}},
        {"function App:Loop() return 'true' end\n", {}},
        {"function App:Loop() App = 7 return true end\n", {"Error: App table not found."}},
    };
    for (const auto& entry : cases) ExpectRun(entry.script, entry.after, 0);
}

// The process ends at once, yet what the game wrote to its own files is in them: a log
// kept open is the record of what went wrong.
TEST(Program, FatalErrorInAFramePrintsTheBareMessageAndEndsWithOne)
{
    GameFolder game;
    game.Write("Scripts/App.lua",
               "function App:Start() self.log = io.open('log.txt', 'w') return true end\n"
               "function App:Loop() self.log:write(string.rep('x', 300)) System:Print('before')\n"
               "  Debug:Error('Broken frame.') System:Print('after') end\n");
    const Outcome run = game.Start();
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(game.Expect({"before", "Broken frame."}), run.lines);
    EXPECT_EQ(std::string(300, 'x'), VeltraneTest::ReadFile(game / "log.txt"));
}

// A game run as `./veltrane | tee log` or with its output sent to a file shows each line
// its scripts print as it is printed, in order with the engine's own lines: the game
// below waits, looping, until the test has seen its first lines and says go.
TEST(Program, EachPrintedLineReachesAPipeOrAFileAsItIsPrinted)
{
    const std::vector<std::string> early = {"printed", "written", "engine's", "printed again"};
    for (const bool tofile : {false, true})
    {
        GameFolder game;
        game.Write("Scripts/App.lua",
                   "print('printed') io.write('written\\n') System:Print(\"engine's\") print('printed again')\n"
                   "local began = os.time()\n"
                   "function App:Loop()\n"
                   "  local go = io.open('go') if go then go:close() print('went') return false end\n"
                   "  if os.time() - began > 30 then print('gave up') return false end\n"
                   "  return true\n"
                   "end\n");
        const std::string log = game / "out.log";
        int pipefd[2];
        ASSERT_EQ(0, pipe(pipefd));
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(pipefd[0]);
            const int out = tofile ? open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : pipefd[1];
            if (out < 0 || chdir(game.path.c_str()) != 0) _exit(126);
            dup2(out, STDOUT_FILENO);
            alarm(60);
            execl((game.path + "/veltrane").c_str(), "veltrane", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipefd[1]);
        fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
        std::string piped;
        auto output = [&] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(pipefd[0], buffer, sizeof(buffer))) > 0) piped.append(buffer, static_cast<size_t>(n));
            return tofile ? VeltraneTest::ReadFile(log) : piped;
        };
        std::vector<std::string> seen;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((seen = SplitLines(output())) != game.Expect(early) && std::chrono::steady_clock::now() < until)
            usleep(20000);
        EXPECT_EQ(game.Expect(early), seen) << (tofile ? "file" : "pipe") << ": while the game runs";
        VeltraneTest::WriteFile(game / "go", "");
        int status = 0;
        waitpid(pid, &status, 0);
        fcntl(pipefd[0], F_SETFL, 0);
        std::vector<std::string> after = early;
        after.push_back("went");
        EXPECT_EQ(game.Expect(after), SplitLines(output())) << (tofile ? "file" : "pipe");
        close(pipefd[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// However long its folder's path, a game runs its own scripts, not those of a folder
// that a cut path names.
TEST(Program, AGameFolderOfAnyLengthRunsItsOwnScripts)
{
    for (const size_t length : {1100u, 4000u})
    {
        GameFolder game(length);
        ASSERT_EQ(length, game.path.size());
        game.Write("Scripts/App.lua", "function App:Loop() System:Print('own game') return false end\n");
        const Outcome run = game.Start();
        EXPECT_EQ(0, run.status) << length;
        EXPECT_EQ(game.Expect({"own game"}), run.lines) << length;
    }
}

// A working folder removed before the program starts in it has no path to read files
// against: the program ends before it mounts or runs anything.
TEST(Program, AWorkingFolderWhosePathCannotBeReadEndsStartUpWithOne)
{
    GameFolder game;
    game.Write("Scripts/App.lua", "System:Print('game ran')\n");
    std::filesystem::create_directory(game / "gone");
    game.removescwd = true;
    const Outcome run = game.Start({}, "veltrane", game / "gone");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ((std::vector<std::string>{"Warning: Failed to get current directory.  Check directory permissions.",
                  "Failed to get current directory."}),
        run.lines);
}

// An OpenGL error is fatal, and the program prints its message as it stands, "Error: "
// and all. The program runs with an error query that always finds one pending: no script
// can make one.
TEST(Program, AnOpenGLErrorIsReportedWithItsPrefix)
{
    const auto tests = std::filesystem::canonical("/proc/self/exe").parent_path();
    const char* const asan = std::getenv("ASAN_OPTIONS");
    const std::string kept = asan ? asan : "";
    // The sanitizer's runtime would refuse to come after a preloaded library.
    setenv("ASAN_OPTIONS", (kept + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", (tests / VELTRANE_GL_ERROR_PRELOAD).c_str(), 1);
    GameFolder game;
    game.Write("Scripts/App.lua", "function App:Start() System:Print('start') GraphicsDriver:GetCurrent() end\n");
    const Outcome run = game.Start();
    unsetenv("LD_PRELOAD");
    if (asan)
        setenv("ASAN_OPTIONS", kept.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(game.Expect({"start", "Initializing OpenGL2 graphics driver...", "Initializing OpenGL...",
                  "Error: OpenGL error GL_INVALID_VALUE"}),
        run.lines);
}

TEST(Program, MissingErrorHandlerIsFatal)
{
    GameFolder game;
    game.Write("Scripts/Error.lua", "-- no handler here\n");
    game.Write("Scripts/App.lua", "function App:Loop() return false end\n");
    const Outcome run = game.Start();
    EXPECT_EQ(1, run.status);
    const std::vector<std::string> expected = {"Initializing Lua...",
                                               "Executing file \"" + game.path + "/Scripts/Error.lua\"",
                                               "Assert failed."};
    EXPECT_EQ(expected, run.lines);
}

TEST(Program, MountsZipPackagesOfTheWorkingFolderOnly)
{
    GameFolder game;
    game.WriteZip("a.ZIP", {{"hello.lua", "System:Print('hello from a')\n"}});
    game.WriteZip("b.zip", {{"Scripts/World.lua", "System:Print('world from b')\n"}});
    game.WriteZip("c.txt", {{"never.lua", "System:Print('never')\n"}});
    game.Write("Scripts/App.lua",
               "dofile('../a/hello.lua')\n"
               "dofile('../b/Scripts/World.lua')\n"
               "System:Print(tostring((dofile('../c/never.lua'))))\n"
               "function App:Loop() return false end\n");
    const Outcome run = game.Start();
    EXPECT_EQ(0, run.status);
    ASSERT_GE(run.lines.size(), 2u);
    // Listing order is the file system's; both packages, and only they, are mounted first.
    std::vector<std::string> mounted(run.lines.begin(), run.lines.begin() + 2);
    std::sort(mounted.begin(), mounted.end());
    EXPECT_EQ((std::vector<std::string>{game.path + "/a.ZIP", game.path + "/b.zip"}), mounted);
    const std::vector<std::string> rest(run.lines.begin() + 2, run.lines.end());
    const std::vector<std::string> expected = game.Expect({"Executing file \"" + game.path + "/a/hello.lua\"",
                                                           "hello from a",
                                                           "Executing file \"" + game.path + "/b/Scripts/World.lua\"",
                                                           "world from b", "Executing file \"" + game.path + "/c/never.lua\"",
                                                           "Error: Failed to read file \"" +
                                                               game.path + "/c/never.lua\".", "false"});
    EXPECT_EQ(expected, rest);
}

TEST(Program, GameShippedAsAPackageRuns)
{
    GameFolder game;
    std::filesystem::remove_all(game / "Scripts");
    game.WriteZip("Scripts.zip", {{"Error.lua", "function LuaErrorHandler(message) return message end\n"},
                                  {"App.lua", "function App:Loop() System:Print('packed game') return false end\n"}});
    const Outcome run = game.Start();
    EXPECT_EQ(0, run.status);
    EXPECT_EQ((std::vector<std::string>{game.path + "/Scripts.zip", "Initializing Lua...",
                                        "Executing file \"" + game.path + "/Scripts/Error.lua\"",
                                        "Executing file \"" + game.path + "/Scripts/App.lua\"", "packed game"}),
              run.lines);
}

TEST(Program, UnreachableDebuggerEndsStartUpWithOne)
{
    const VeltraneTest::SilentPort nobody;
    const std::string port = std::to_string(nobody.port);
    GameFolder game;
    game.Write("Scripts/App.lua", "System:Print('game ran')\n");
    const Outcome run = game.Start({"+debuggerhostname", "127.0.0.1", "+debuggerport", port});
    EXPECT_EQ(1, run.status);
    const std::vector<std::string> expected = {
        "Initializing Lua...", "Executing file \"" + game.path + "/Scripts/Error.lua\"",
        "Error: Failed to connect to debugger with hostname \"127.0.0.1\" and port " + port + "."};
    EXPECT_EQ(expected, run.lines);
}

TEST(Program, ConnectedDebuggerReportsAnUnreadableBreakpointsFileAndGoesOn)
{
    VeltraneTest::TestDebugger debugger;
    ASSERT_TRUE(debugger.Listening());
    debugger.Start([](VeltraneTest::TestDebugger& session) {
        if (session.AwaitConnection()) session.AwaitDisconnection();
    });
    GameFolder game;
    game.Write("Scripts/App.lua", "function App:Loop() System:Print('frame') return false end\n");
    const Outcome run = game.Start({"+debuggerhostname", "127.0.0.1", "+debuggerport", std::to_string(debugger.Port()), "+breakpointsfile",
                                    "missing.txt"});
    debugger.Join();
    EXPECT_TRUE(debugger.failures.empty()) << debugger.failures.front();
    EXPECT_EQ(0, run.status);
    const std::vector<std::string> expected = {
        "Initializing Lua...", "Executing file \"" + game.path + "/Scripts/Error.lua\"",
        "Successfully connected to debugger.", "Error: Failed to load breakpoints file \"missing.txt\".",
        "Executing file \"" + game.path + "/Scripts/App.lua\"", "frame"};
    EXPECT_EQ(expected, run.lines);
}

TEST(Program, ASoundDriverWithoutADeviceIsFatal)
{
    // OpenAL Soft reads its output drivers from the environment the program starts in.
    const char* const previous = std::getenv("ALSOFT_DRIVERS");
    const std::string kept = previous ? previous : "";
    setenv("ALSOFT_DRIVERS", "no-such-output", 1);
    ExpectRun("function App:Start() SoundDriver:GetCurrent() return true end\n",
        {"Failed to initialize sound device."}, 1);
    if (previous)
        setenv("ALSOFT_DRIVERS", kept.c_str(), 1);
    else
        unsetenv("ALSOFT_DRIVERS");
}

// OpenAL Soft reports on standard error every device still open when the process ends
// ("AL lib: (EE) alc_cleanup: 1 device not closed"); a game that made its sound driver
// closes it however it ends, unless a fatal error ends it at once.
TEST(Program, ClosesTheSoundDeviceWhenTheGameEnds)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const struct
    {
        const char* ending;
        int status;
    } cases[] = {
        {"function App:Loop() return false end\n", 0},
        {"function App:Start() return false end\n", 1},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.ending);
        GameFolder game;
        game.witherrors = true;
        game.Write("tone.wav", VeltraneFixtures::WaveFixture::Tone(1, 8000, 16, 800));
        game.Write("Scripts/App.lua", std::string("System:Print(tostring(Sound:Load('tone.wav') ~= nil))\n") + entry.ending);
        const Outcome run = game.Start();
        EXPECT_EQ(entry.status, run.status);
        // Nothing else on either stream: the library's report, or any other, would show.
        EXPECT_EQ(game.Expect({"Loading sound \"" + game.path + "/tone.wav...\"", "true"}), run.lines);
    }
}

// A scene with one record of every kind, loaded by a game script whose hook prints each
// entity it is handed: the lines follow the description record by record.
TEST(Program, LoadsAGeneratedSceneEntityByEntity)
{
    using Veltrane::SceneRecord;
    VeltraneFixtures::SceneFileFixture scene;
    const std::vector<std::pair<int, std::string>> kinds = {
        {1, "Pivot"}, {6, "PointLight"}, {5, "SpotLight"}, {4, "DirectionalLight"}, {7, "Listener"},
        {3, "Camera"}, {13, "Brush"}, {14, "Emitter"}, {15, "Attractor"}, {19, "Bone"}, {17, ""}};
    std::vector<std::string> expected;
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        const int id = static_cast<int>(i) + 1;
        SceneRecord record = kinds[i].first == 13 ? scene.Box(id, "brush", 1) : scene.Record(kinds[i].first, id, "");
        record.name = scene.Intern("e" + std::to_string(id));
        record.position[0] = static_cast<float>(id);
        record.hidden = id % 2;
        // A brush with mass stays a brush instead of merging into a model.
        record.mass = kinds[i].first == 13 ? 1.0f : 0.0f;
        if (record.emitter) record.emitter->count = 5;
        scene.records.push_back(record);
        if (kinds[i].second.empty()) continue;
        expected.push_back(kinds[i].second + " e" + std::to_string(id) + " " + std::to_string(id) + " " +
                           (id % 2 ? "true" : "false"));
    }
    // The listener comes from the sound driver: OpenAL Soft's silent output serves it.
    setenv("ALSOFT_DRIVERS", "null", 0);
    GameFolder game;
    game.Write("scene.map", scene.Bytes());
    game.Write("Scripts/App.lua",
               "function App:Start()\n"
               "  self.window = Window:Create('scene', 0, 0, 64, 64, Window.Hidden)\n"
               "  self.context = Context:Create(self.window)\n"
               "  World:Create()\n"
               "  function shown(e) System:Print(e:GetClassName() .. ' ' .. e:GetKeyValue('name') .. ' ' ..\n"
               "    e:GetPosition().x .. ' ' .. tostring(e:Hidden())) end\n"
               "  System:Print(tostring(Map:Load('scene.map', 'shown', nil, Asset.LoadQuiet)))\n"
               "  return true\n"
               "end\n"
               "function App:Loop() return false end\n");
    const Outcome run = game.Start();
    EXPECT_EQ(0, run.status);
    std::vector<std::string> shown;
    for (const std::string& line : run.lines)
    {
        if (line.rfind("Loading", 0) != 0 && line.rfind("Initializing", 0) != 0 && line.rfind("Executing", 0) != 0 &&
            line.rfind("OpenGL", 0) != 0 && line.rfind("GLSL", 0) != 0 && line.rfind("Error: Failed to load", 0) != 0)
        {
            shown.push_back(line);
        }
    }
    expected.push_back("true");
    EXPECT_EQ(expected, shown);
}

namespace
{
    // A PNG file the program wrote (8-bit RGBA, no interlace, every row unfiltered); no
    // pixels when the file is not one.
    struct Png
    {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rows;

        explicit Png(const std::string& file)
        {
            const std::string bytes = VeltraneTest::ReadFile(file);
            if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return;
            const auto big = [&](const size_t at) {
                uint32_t value = 0;
                for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
                return value;
            };
            std::string packed;
            for (size_t at = 8; at + 12 <= bytes.size();)
            {
                const uint32_t length = big(at);
                if (at + 12 + length > bytes.size()) return;
                const std::string type = bytes.substr(at + 4, 4);
                if (type == "IHDR")
                {
                    width = static_cast<int>(big(at + 8));
                    height = static_cast<int>(big(at + 12));
                }
                if (type == "IDAT") packed += bytes.substr(at + 8, length);
                at += 12 + length;
            }
            rows.resize((static_cast<size_t>(width) * 4 + 1) * static_cast<size_t>(height));
            uLongf size = rows.size();
            if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
                size != rows.size())
                rows.clear();
        }

        // (x, y) from the top-left corner; empty outside the picture.
        std::vector<int> At(const int x, const int y) const
        {
            if (rows.empty() || x < 0 || y < 0 || x >= width || y >= height) return {};
            const unsigned char* const p = &rows[(static_cast<size_t>(width) * 4 + 1) * y + 1 + 4 * x];
            return {p[0], p[1], p[2], p[3]};
        }
    };

    // Runs the game with +screenshot; the picture it saved.
    Png RunForScreenshot(const GameFolder& game, const std::string& name)
    {
        const std::string shot = game.path + "/shot.png";
        const Outcome run = game.Start({"+screenshot", shot});
        EXPECT_EQ(0, run.status) << name;
        return Png(shot);
    }
}

TEST(Program, ScreenshotSavesTheLastFrameShownWhenTheLoopEnds)
{
    GameFolder game;
    game.Write("Scripts/App.lua",
               "function App:Start()\n"
               "  self.window = Window:Create('shot', 0, 0, 64, 32, Window.Hidden)\n"
               "  self.context = Context:Create(self.window)\n"
               "  return true\n"
               "end\n"
               "function App:Loop()\n"
               "  self.context:SetColor(0.2, 0.4, 0.6, 1)\n"
               "  self.context:Clear()\n"
               "  self.context:Sync()\n"
               "  return false\n"
               "end\n");
    const std::string shot = game.path + "/shot.png";
    const Outcome run = game.Start({"+screenshot", shot});
    EXPECT_EQ(0, run.status);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ("Saved screenshot \"" + shot + "\".", run.lines.back());
    const Png png(shot);
    EXPECT_EQ((std::vector<int>{51, 102, 153, 255}), png.At(0, 0));
    EXPECT_EQ(64, png.width);
    EXPECT_EQ(32, png.height);

    // A folder that does not exist cannot take the file; a game without a window has no
    // picture to save and says nothing.
    const std::string nowhere = game.path + "/missing/shot.png";
    const Outcome failed = game.Start({"+screenshot", nowhere});
    EXPECT_EQ(0, failed.status);
    ASSERT_FALSE(failed.lines.empty());
    EXPECT_EQ("Error: Failed to save screenshot \"" + nowhere + "\".", failed.lines.back());
    game.Write("Scripts/App.lua", "function App:Loop() return false end\n");
    const Outcome windowless = game.Start({"+screenshot", shot + ".none"});
    EXPECT_EQ(0, windowless.status);
    for (const std::string& line : windowless.lines) EXPECT_EQ(std::string::npos, line.find("screenshot")) << line;
    EXPECT_FALSE(std::filesystem::exists(shot + ".none"));
}

// The picture is the last frame of the oldest window still open at the end, oldest by when
// the window was made, whichever of them showed its frame last, whichever context is current
// then and whichever order their contexts were made in; a window closed in the last frame,
// after it showed its frame, no longer counts when another is open, nor one whose context
// was released, until it gets another. With no window left open, the last one closed gives
// its frame.
TEST(Program, ScreenshotSavesTheFrameOfTheOldestWindowStillOpen)
{
    const std::vector<int> first = {51, 102, 153, 255}, second = {0, 255, 0, 255};
    const char* const inorder = "  self.first = Context:Create(self.windows[1])\n"
                                "  self.second = Context:Create(self.windows[2])\n";
    const char* const again = "  self.first:Release() self.first = Context:Create(self.windows[1], 4)\n";
    const struct
    {
        const char* name;
        std::string start;
        std::string frame;
        std::vector<int> pixel;
        int width;
    } cases[] = {
        {"the second synced after the first, the first current again", inorder,
         "  draw(self.first, 0.2, 0.4, 0.6) draw(self.second, 0, 1, 0)\n"
         "  Context:SetCurrent(self.first)\n",
         first, 64},
        {"the second synced before the first, the second current again", inorder,
         "  draw(self.second, 0, 1, 0) draw(self.first, 0.2, 0.4, 0.6)\n"
         "  Context:SetCurrent(self.second)\n",
         first, 64},
        {"the first closed after both synced", inorder,
         "  draw(self.first, 0.2, 0.4, 0.6) draw(self.second, 0, 1, 0)\n"
         "  self.windows[1]:Release()\n",
         second, 48},
        {"the first's context closed after both synced", inorder,
         "  draw(self.first, 0.2, 0.4, 0.6) draw(self.second, 0, 1, 0)\n"
         "  self.first:Release()\n",
         second, 48},
        {"the first closed before the second synced", inorder,
         "  draw(self.first, 0.2, 0.4, 0.6) self.windows[1]:Release()\n"
         "  draw(self.second, 0, 1, 0)\n",
         second, 48},
        {"the second closed after both synced", inorder,
         "  draw(self.first, 0.2, 0.4, 0.6) draw(self.second, 0, 1, 0)\n"
         "  self.windows[2]:Release()\n",
         first, 64},
        {"both closed after both synced", inorder,
         "  draw(self.second, 0, 1, 0) draw(self.first, 0.2, 0.4, 0.6)\n"
         "  self.windows[1]:Release() self.windows[2]:Release()\n",
         first, 64},
        {"the second's context made first", std::string("  self.second = Context:Create(self.windows[2])\n") +
                                                 "  self.first = Context:Create(self.windows[1])\n",
         "  draw(self.first, 0.2, 0.4, 0.6) draw(self.second, 0, 1, 0)\n", first, 64},
        {"the first given a new context with multisampling before the frame", std::string(inorder) + again,
         "  draw(self.first, 0.2, 0.4, 0.6) draw(self.second, 0, 1, 0)\n", first, 64},
        {"the first given a new context after both synced", inorder,
         std::string("  draw(self.first, 0.2, 0.4, 0.6) draw(self.second, 0, 1, 0)\n") + again, first, 64},
        {"the first given a new context between the second's frame and its own", inorder,
         std::string("  draw(self.second, 0, 1, 0)\n") + again + "  draw(self.first, 0.2, 0.4, 0.6)\n", first, 64},
    };
    for (const auto& c : cases)
    {
        GameFolder game;
        game.Write("Scripts/App.lua",
                   std::string("function draw(context, r, g, b)\n"
                               "  Context:SetCurrent(context) context:SetColor(r, g, b, 1) context:Clear() context:Sync()\n"
                               "end\n"
                               "function App:Start()\n"
                               "  self.windows = {Window:Create('first', 0, 0, 64, 32, Window.Hidden),\n"
                               "                  Window:Create('second', 0, 0, 48, 24, Window.Hidden)}\n") +
                       c.start + "  return true\nend\nfunction App:Loop()\n" + c.frame + "  return false\nend\n");
        const Png png = RunForScreenshot(game, c.name);
        EXPECT_EQ(c.pixel, png.At(0, 0)) << c.name;
        EXPECT_EQ(c.width, png.width) << c.name;
        EXPECT_EQ(c.width / 2, png.height) << c.name;
    }
}

// A game that touches its second window before it shows its main window's frame, making it
// current and back or showing its frame, once or several times, keeps what it drew into the
// main window: a 3D scene or a 2D fill drawn before, with the rectangle drawn after, whatever
// the windows' sizes and with multisampling asked for or not.
TEST(Program, ScreenshotKeepsTheMainWindowsPictureWhileTheSecondIsTouched)
{
    const std::string back = "  Context:SetCurrent(self.maincontext)\n";
    const std::string current = "  Context:SetCurrent(self.othercontext)\n" + back;
    const std::string sync = "  self.othercontext:Sync()\n";
    const std::string drawn = "  Context:SetCurrent(self.othercontext) self.othercontext:SetColor(0, 1, 0, 1)\n"
                              "  self.othercontext:Clear() self.othercontext:Sync()\n" + back;
    const std::string flat = "  self.maincontext:SetColor(0.2, 0.4, 0.6, 1) self.maincontext:Clear()\n";
    const std::string scene = "  self.world:Render()\n";
    const std::vector<int> fill = {51, 102, 153, 255}, red = {255, 0, 0, 255}, sky = {0, 0, 255, 255};
    const struct
    {
        const char* name;
        const std::string& picture;
        std::string touch;
        int samples;
        int otherwidth;
    } cases[] = {
        {"a 2D fill, the second made current and back", flat, current, 0, 48},
        {"a 2D fill, the second's frame shown while the main window is current", flat, sync, 4, 48},
        {"a 2D fill, the second drawn into and shown", flat, drawn, 0, 96},
        {"a 2D fill, the second drawn into and shown three times", flat, drawn + drawn + drawn, 4, 48},
        {"a 3D scene, the second made current and back", scene, current, 4, 96},
        {"a 3D scene, the second's frame shown while the main window is current", scene, sync, 0, 48},
        {"a 3D scene, the second drawn into and shown", scene, drawn, 4, 48},
        {"a 3D scene, the second drawn into and shown three times", scene, drawn + drawn + drawn, 0, 96},
    };
    for (const auto& c : cases)
    {
        GameFolder game;
        std::filesystem::copy(VELTRANE_SAMPLE_SHADERS, game.path + "/Shaders", std::filesystem::copy_options::recursive);
        game.Write("Scripts/App.lua",
                   "function App:Start()\n"
                   "  self.main = Window:Create('main', 0, 0, 64, 32, Window.Hidden)\n"
                   "  self.other = Window:Create('other', 0, 0, " + std::to_string(c.otherwidth) + ", " +
                       std::to_string(c.otherwidth / 2) + ", Window.Hidden)\n"
                   "  self.maincontext = Context:Create(self.main, " + std::to_string(c.samples) + ")\n"
                   "  self.othercontext = Context:Create(self.other)\n"
                   "  self.world = World:Create()\n"
                   "  self.world:SetAmbientLight(1)\n"
                   "  Camera:Create():SetClearColor(0, 0, 1)\n"
                   "  local material = Material:Create()\n"
                   "  material:SetColor(1, 0, 0, 1)\n"
                   "  local box = Model:Box()\n"
                   "  box:SetMaterial(material)\n"
                   "  box:SetPosition(0, 0, 3)\n"
                   "  return true\n"
                   "end\n"
                   "function App:Loop()\n" + back + c.picture + c.touch +
                   "  self.maincontext:SetColor(1, 1, 0, 1) self.maincontext:DrawRect(0, 0, 4, 4)\n"
                   "  self.maincontext:Sync()\n"
                   "  return false\n"
                   "end\n");
        const Png png = RunForScreenshot(game, c.name);
        EXPECT_EQ(64, png.width) << c.name;
        EXPECT_EQ((std::vector<int>{255, 255, 0, 255}), png.At(1, 1)) << c.name << ": drawn after";
        const bool flatpicture = &c.picture == &flat;
        EXPECT_EQ(flatpicture ? fill : sky, png.At(63, 31)) << c.name << ": drawn before";
        EXPECT_EQ(flatpicture ? fill : red, png.At(32, 16)) << c.name << ": drawn before";
    }
}
