#include "Geometry/PickInfo.h"

namespace Veltrane
{
    std::string PickInfo::GetClassName() { return "PickInfo"; }
}
