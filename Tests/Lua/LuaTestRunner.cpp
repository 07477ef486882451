// Runs one Lua test script through the engine's interpreter in a fresh, empty working
// folder: start-up, registration and the script's own output all go through the
// engine as a game's would. A few test-only globals give scripts what no engine entry
// offers (the log, child processes, streams and throwaway objects):
//   testlog()             the lines printed since the last call, as a table
//   testchild(source[, seconds])  runs the source in a child process; exit status, output.
//                         A child still running after the seconds (a minute by default)
//                         is ended: status -1, its output with a last line saying so
//   teststream(path, "r"|"w")  a file stream from the file system, pushed as Stream
//   testobject()          a new engine object, not owned by Lua
//   testowner()           a new engine object with an object member
//   testmember(owner)     that member, pushed as a field alias of its owner
//   testlive()            how many test objects exist
//   testcollected(value)  whether Lua's collector owns the bound value
//   testwatch(object)     counts the object's destruction in testdeleted()
//   testdeleted()         how many watched objects were destroyed
//   testsilentport()      a loopback UDP port held but never answered
//   testsounds()          the current sound driver's channels in use and sources
//   testsoundupdate()     runs the current sound driver's update, as a world update does
//   testwaveoutput()      from now on every sound device writes what it plays to OpenAL
//                         Soft's wave output, a WAV file of 16-bit stereo at 22050 Hz in
//                         the working folder, anew for each device and complete once the
//                         device closes (its driver goes); the file's path. The library
//                         reads its settings once: before anything opens a sound device
//   testgamecontent()     copies the sample game (its scripts, shaders and the content the
//                         build writes for it) and the default font into the working
//                         folder, as a shipped game carries them
//   testscreenshot(name)  saves the current context's picture as the PNG file name in
//                         the build's screenshot folder; returns its path
//   testaddcomponent(entity, path)  the entity's AddComponent: the component, or nil
//   testclock()           from now on the engine's clock stands still but for Time:Delay,
//                         which moves it on at once: a Time:Step sleeps out its frame
//                         without waiting, and Time:Update sees no time pass
//   testawaittiles(world) waits, for up to a minute by the wall clock, until no navigation
//                         tile of the world is being built on its thread; whether none is
//   testleaks()           in a sanitizer build with leak detection, the leaks found so
//                         far (they are reported on standard error); 0 otherwise
//   testkey(window, key)  strikes the key (an engine key code) on the window: a press and
//                         a release, put into SDL's queue, which the window back end reads
//                         as it reads what the display sends
//   testlightlists(world) the pairs of a point or spot light and an entity it lights, when
//                         each light of the world lists each entity it lights once and
//                         each entity of the world lists each light that lights it once;
//                         otherwise nil and the first pair listed wrongly
//   testclick(window, button, x, y)  moves the pointer to the client point (x, y) of the
//                         window and clicks the button there (1 left, 2 right), the same way
// Once testkey or testclick has run, only the input they make reaches windows: real
// pointer moves and focus changes are kept out.
// The script fails by raising an error; the runner exits 1 when ExecuteFile fails.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Components/Component.h"
#include "Entities/Entity.h"
#include "Entities/Light.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Object.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Foundation/Thread.h"
#include "Foundation/Time.h"
#include "Graphics/Context.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Lua/GluePrelude.h"
#include "Lua/LuaInterface.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavTile.h"
#include "Network/ENet/ENetNetworkDriver.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Platform/SDL/SDLKeys.h"
#include "Platform/SDL/SDLWindow.h"
#include "Script/Interpreter.h"
#include "Sound/OpenAL/OpenALSoundDriver.h"
#include "Sound/SoundDriver.h"
#include "Support/Await.h"
#include "Support/Fatal.h"
#include "Support/PngFile.h"
#include "Support/SilentPort.h"
#include "Support/SyntheticInput.h"
#include "Support/TempFolder.h"
#include "Support/WaveOutput.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    std::vector<std::string> printed;
    int live = 0;

    class TestObject : public Object
    {
    public:
        TestObject() { ++live; }
        ~TestObject() override { --live; }
    };

    class TestOwner : public TestObject
    {
    public:
        TestObject member;
    };

    void Record(char* text) { printed.emplace_back(text); }

    int TestLog(lua_State* L)
    {
        lua_newtable(L);
        for (size_t i = 0; i < printed.size(); ++i)
        {
            lua_pushstring(L, printed[i].c_str());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        printed.clear();
        return 1;
    }

    int TestChild(lua_State* L)
    {
        std::string source = luaL_checkstring(L, 1);
        const int seconds = luaL_optint(L, 2, VeltraneTest::Patience / 1000);
        const VeltraneTest::Outcome outcome =
            VeltraneTest::RunInChild([&] { Interpreter::ExecuteString(source); }, {}, seconds * 1000);
        lua_pushnumber(L, outcome.status);
        lua_pushstring(L, outcome.output.c_str());
        return 2;
    }

    int TestStream(lua_State* L)
    {
        const std::string path = luaL_checkstring(L, 1);
        const std::string mode = luaL_optstring(L, 2, "r");
        Stream* const stream = mode == "w" ? FileSystem::WriteFile(path) : FileSystem::ReadFile(path);
        VeltraneLua::PushUnowned(L, stream, "Stream");
        return 1;
    }

    int TestObjectNew(lua_State* L)
    {
        VeltraneLua::PushUnowned(L, new TestObject, "Object");
        return 1;
    }

    int TestOwnerNew(lua_State* L)
    {
        VeltraneLua::PushUnowned(L, new TestOwner, "Object");
        return 1;
    }

    int TestMember(lua_State* L)
    {
        auto* const owner = static_cast<TestOwner*>(Interpreter::ToObject(1));
        if (!owner) return luaL_error(L, "testmember needs an owner");
        VeltraneLua::PushUnowned(L, &owner->member, "Object");
        return 1;
    }

    int TestLive(lua_State* L)
    {
        lua_pushnumber(L, live);
        return 1;
    }

    int deleted = 0;

    void CountDeletion(Object*) { ++deleted; }

    int TestWatch(lua_State* L)
    {
        Object* const object = Interpreter::ToObject(1);
        if (!object) return luaL_error(L, "testwatch needs an object");
        object->AddHook(Object::DeleteHook, &CountDeletion);
        return 0;
    }

    int TestDeleted(lua_State* L)
    {
        lua_pushnumber(L, deleted);
        return 1;
    }

    // Lua owns a value registered with the runtime's collector, or one that lives in
    // its own userdata.
    int TestCollected(lua_State* L)
    {
        bool owned = VeltraneLua::ValueUserdata::Holds(L, 1);
        if (!owned && lua_type(L, 1) == LUA_TUSERDATA)
        {
            lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
            lua_pushlightuserdata(L, *static_cast<void**>(lua_touserdata(L, 1)));
            lua_rawget(L, -2);
            owned = !lua_isnil(L, -1);
        }
        lua_pushboolean(L, owned);
        return 1;
    }

    int TestSilentPort(lua_State* L)
    {
        static const VeltraneTest::SilentPort nobody;
        lua_pushnumber(L, nobody.port);
        return 1;
    }

    int TestSounds(lua_State* L)
    {
        SoundDriver* const driver = SoundDriver::GetCurrent();
        lua_pushnumber(L, driver->CountChannels());
        lua_pushnumber(L, static_cast<lua_Number>(driver->sources.size()));
        return 2;
    }

    int TestSoundUpdate(lua_State*)
    {
        SoundDriver::GetCurrent()->Update();
        return 0;
    }

    int TestWaveOutput(lua_State* L)
    {
        lua_pushstring(L, VeltraneTest::UseWaveOutput(std::filesystem::current_path().string()).c_str());
        return 1;
    }

    int TestAddComponent(lua_State* L)
    {
        auto* const entity = dynamic_cast<Entity*>(Interpreter::ToObject(1));
        if (!entity) return luaL_error(L, "testaddcomponent needs an entity");
        Interpreter::PushObject(entity->AddComponent(luaL_checkstring(L, 2)));
        return 1;
    }

    std::string Named(Entity* entity)
    {
        return entity->GetClassName() + " \"" + entity->GetKeyValue("name") + "\" " + Object::GetAddress(entity);
    }

    int TestLightLists(lua_State* L)
    {
        auto* const world = dynamic_cast<World*>(Interpreter::ToObject(1));
        if (!world) return luaL_error(L, "testlightlists needs a world");
        const auto listed = [](const auto& list, const auto* item) { return std::count(list.begin(), list.end(), item); };
        int pairs = 0;
        std::string fault;
        for (Light* const light : world->lights)
        {
            const EntityList::Items& lit = light->litentities.items;
            for (Entity* const entity : lit)
            {
                ++pairs;
                if (fault.empty() && (listed(lit, entity) != 1 || listed(entity->lights, light) != 1))
                    fault = Named(light) + " lists " + Named(entity) + " " + std::to_string(listed(lit, entity)) +
                            " times, which lists it " + std::to_string(listed(entity->lights, light)) + " times";
            }
        }
        for (Entity* const entity : world->entities.items)
        {
            for (Light* const light : entity->lights)
            {
                if (fault.empty() && listed(light->litentities.items, entity) != 1)
                    fault = Named(entity) + " lists " + Named(light) + ", which does not list it once";
            }
        }
        if (!fault.empty())
        {
            lua_pushnil(L);
            lua_pushstring(L, fault.c_str());
            return 2;
        }
        lua_pushnumber(L, pairs);
        return 1;
    }

    int32_t clock = 0;

    int ClockMillisecs() { return clock; }

    // The engine's millisecond clock is 32 bits that wrap every 49.7 days; this one wraps
    // with it, where a reading just under the largest int went past it.
    void ClockDelay(const int ms)
    {
        if (ms > 0) clock = static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(ms));
    }

    // The clock goes on from the wall clock's reading, so that a started clock sees no jump.
    int TestClock(lua_State*)
    {
        clock = Time::Millisecs();
        Time::MillisecsSource = ClockMillisecs;
        Time::DelaySource = ClockDelay;
        return 0;
    }

    // A script sees a tile only once the mesh has taken it in, at an update after its
    // build ended; it cannot tell a build under way from one never started.
    int TestAwaitTiles(lua_State* L)
    {
        auto* const world = dynamic_cast<World*>(Interpreter::ToObject(1));
        if (!world) return luaL_error(L, "testawaittiles needs a world");
        const NavMesh* const mesh = world->navmesh;
        lua_pushboolean(L, !mesh || VeltraneTest::Await([mesh] {
            for (NavTile* const tile : mesh->buildingtiles)
                if (tile->thread && tile->thread->GetState() != Thread::Finished) return false;
            return true;
        }));
        return 1;
    }

    int TestLeaks(lua_State* L)
    {
#if defined(__SANITIZE_ADDRESS__)
        lua_pushnumber(L, __lsan_do_recoverable_leak_check());
#else
        lua_pushnumber(L, 0);
#endif
        return 1;
    }

    Window* CheckWindow(lua_State* L, const char* caller)
    {
        auto* const window = dynamic_cast<SDLWindow*>(Interpreter::ToObject(1));
        if (!window) luaL_error(L, "%s needs a window", caller);
        SDL_SetEventFilter(VeltraneTest::KeepSyntheticInput, nullptr);
        return window;
    }

    int TestKey(lua_State* L)
    {
        Window* const window = CheckWindow(L, "testkey");
        const int key = static_cast<int>(luaL_checkinteger(L, 2));
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        {
            if (TranslateScancode(scancode) != key) continue;
            VeltraneTest::PushKey(window, SDL_KEYDOWN, static_cast<SDL_Scancode>(scancode));
            VeltraneTest::PushKey(window, SDL_KEYUP, static_cast<SDL_Scancode>(scancode));
            return 0;
        }
        return luaL_error(L, "testkey: no scancode gives key %d", key);
    }

    int TestClick(lua_State* L)
    {
        Window* const window = CheckWindow(L, "testclick");
        const int button = static_cast<int>(luaL_checkinteger(L, 2));
        const int x = static_cast<int>(luaL_checkinteger(L, 3));
        const int y = static_cast<int>(luaL_checkinteger(L, 4));
        if (button != 1 && button != 2) return luaL_error(L, "testclick: no button %d", button);
        const uint8_t native = button == 1 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        VeltraneTest::PushMotion(window, x, y);
        VeltraneTest::PushButton(window, SDL_MOUSEBUTTONDOWN, native, x, y);
        VeltraneTest::PushButton(window, SDL_MOUSEBUTTONUP, native, x, y);
        return 0;
    }

    int TestGameContent(lua_State*)
    {
        for (const char* const folder : {VELTRANE_SAMPLE_GAME, VELTRANE_SAMPLE_CONTENT})
        {
            std::filesystem::copy(folder, ".",
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::create_directories("Fonts");
        std::filesystem::copy_file(VELTRANE_DEFAULT_FONT, "Fonts/Arial.ttf");
        return 0;
    }

    // The colour pixels of the current context, rows from the top, four bytes each.
    std::vector<unsigned char> ReadFrame(lua_State* L, const char* caller, int& width, int& height)
    {
        Context* const context = Context::GetCurrent();
        if (!context) luaL_error(L, "%s needs a context", caller);
        width = context->GetWidth();
        height = context->GetHeight();
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4));
        context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
        return pixels;
    }

    int TestScreenshot(lua_State* L)
    {
        const std::string name = luaL_checkstring(L, 1);
        int width, height;
        const std::vector<unsigned char> pixels = ReadFrame(L, "testscreenshot", width, height);
        std::filesystem::create_directories(VELTRANE_SCREENSHOTS);
        const std::string path = std::string(VELTRANE_SCREENSHOTS) + "/" + name;
        if (!VeltraneTest::WritePng(path, pixels.data(), width, height)) return luaL_error(L, "cannot write %s", path.c_str());
        lua_pushstring(L, path.c_str());
        return 1;
    }

    // The red, green and blue of one pixel of the current context, from 0 to 255.
    int TestPixel(lua_State* L)
    {
        const int x = static_cast<int>(luaL_checkinteger(L, 1));
        const int y = static_cast<int>(luaL_checkinteger(L, 2));
        int width, height;
        const std::vector<unsigned char> pixels = ReadFrame(L, "testpixel", width, height);
        if (x < 0 || y < 0 || x >= width || y >= height) return luaL_error(L, "testpixel: %d, %d is outside", x, y);
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        for (size_t i = 0; i < 3; ++i) lua_pushnumber(L, pixels[at + i]);
        return 3;
    }

    // The whole picture of the current context at once: its width, its height and its
    // pixels, rows from the top, four bytes each (red, green, blue, alpha).
    int TestFrame(lua_State* L)
    {
        int width, height;
        const std::vector<unsigned char> pixels = ReadFrame(L, "testframe", width, height);
        lua_pushinteger(L, width);
        lua_pushinteger(L, height);
        lua_pushlstring(L, reinterpret_cast<const char*>(pixels.data()), pixels.size());
        return 3;
    }

    void RegisterTestGlobals()
    {
        lua_State* const L = Interpreter::L;
        const luaL_Reg functions[] = {{"testlog", TestLog}, {"testchild", TestChild}, {"teststream", TestStream},
            {"testobject", TestObjectNew}, {"testowner", TestOwnerNew}, {"testmember", TestMember},
            {"testlive", TestLive}, {"testcollected", TestCollected}, {"testwatch", TestWatch},
            {"testdeleted", TestDeleted}, {"testsilentport", TestSilentPort}, {"testsounds", TestSounds},
            {"testsoundupdate", TestSoundUpdate}, {"testwaveoutput", TestWaveOutput}, {"testclock", TestClock},
            {"testleaks", TestLeaks},
            {"testgamecontent", TestGameContent}, {"testscreenshot", TestScreenshot}, {"testpixel", TestPixel},
            {"testframe", TestFrame},
            {"testaddcomponent", TestAddComponent}, {"testlightlists", TestLightLists}, {"testkey", TestKey}, {"testclick", TestClick},
            {"testawaittiles", TestAwaitTiles}};
        for (const luaL_Reg& function : functions) lua_register(L, function.name, function.func);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: LuaTestRunner script.lua\n");
        return 2;
    }
    char* const real = realpath(argv[1], nullptr);
    if (!real) return 2;
    const std::string script = real;
    std::free(real);

    const VeltraneTest::GameFolder game;
    const VeltraneTest::WorkingFolder working(game.path);

    System::AddHook(CALLBACK_PRINT, Record);
    LuaInterface::Install();
    OpenGL2GraphicsDriver::Install();
    ENetNetworkDriver::Install();
    SDLWindow::Install();
    // Scripts play their sounds on OpenAL Soft's null output unless the environment
    // names another.
    setenv("ALSOFT_DRIVERS", "null", 0);
    OpenALSoundDriver::Install();
    BulletPhysicsDriver::Install();
    NavMesh::Install();
    Interpreter::GetStackSize();
    RegisterTestGlobals();
    printed.clear();

    return Interpreter::ExecuteFile(script) ? 0 : 1;
}
