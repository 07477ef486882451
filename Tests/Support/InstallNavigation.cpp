// Test programs whose worlds navigate make their navigation mesh as the program does.
#include "Navigation/NavMesh.h"

namespace
{
    [[maybe_unused]] const bool installed = (Veltrane::NavMesh::Install(), true);
}
