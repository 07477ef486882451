#include "App.h"

#include "App/Key.h"
#include "App/Window.h"
#include "Assets/Asset.h"
#include "Foundation/System.h"
#include "Script/Interpreter.h"

namespace Veltrane
{
    namespace
    {
        const char* const GameScript = "Scripts/App.lua";

        // Holding R reloads every loaded texture each frame, so artists see their
        // changes without restarting the game.
        void ReloadTexturesWhileRHeld()
        {
            Window* const window = Window::GetCurrent();
            if (!window || !window->KeyDown(Key::R)) return;
            for (Asset* const asset : Asset::List)
            {
                if (asset->GetClassName() == "Texture") asset->Reload(0);
            }
        }
    }

    bool App::Start()
    {
        const int height = Interpreter::GetStackSize();
        // The script defines its Start and Loop as fields of this table.
        Interpreter::NewTable();
        Interpreter::SetGlobal("App");
        if (!Interpreter::ExecuteFile(GameScript))
        {
            System::Print("Error: Failed to execute script \"" + std::string(GameScript) + "\".");
            Interpreter::SetStackSize(height);
            return false;
        }

        Interpreter::GetGlobal("App");
        if (!Interpreter::IsTable())
        {
            Interpreter::SetStackSize(height);
            return true;
        }
        Interpreter::PushString("Start");
        Interpreter::GetTable(-2);
        if (!Interpreter::IsFunction())
        {
            Interpreter::SetStackSize(height);
            return true;
        }
        Interpreter::PushValue(-2);
        const bool started = Interpreter::Invoke(1, 1, 0) && Interpreter::IsBool() && Interpreter::ToBool();
        Interpreter::SetStackSize(height);
        return started;
    }

    bool App::Loop()
    {
        ReloadTexturesWhileRHeld();

        const int height = Interpreter::GetStackSize();
        Interpreter::GetGlobal("App");
        if (!Interpreter::IsTable())
        {
            System::Print("Error: App table not found.");
            Interpreter::SetStackSize(height);
            return false;
        }
        Interpreter::PushString("Loop");
        Interpreter::GetTable(-2);
        if (!Interpreter::IsFunction())
        {
            System::Print("Error: App:Loop() function not found.");
            Interpreter::SetStackSize(height);
            return false;
        }
        Interpreter::PushValue(-2);
        if (!Interpreter::Invoke(1, 1, 0))
        {
            System::Print("Error: Script function App:Loop() was not successfully invoked.");
            Interpreter::SetStackSize(height);
            return false;
        }
        const bool more = Interpreter::IsBool() && Interpreter::ToBool();
        Interpreter::SetStackSize(height);
        return more;
    }
}
