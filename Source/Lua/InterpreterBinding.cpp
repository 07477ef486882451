#include "Lua/InterpreterBinding.h"

namespace VeltraneLua
{
    bool Interpreter::Connect() { return Veltrane::Interpreter::Connect("127.0.0.1", DefaultPort, DefaultTimeout); }
}
