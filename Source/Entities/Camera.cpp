#include "Entities/Camera.h"

namespace Veltrane
{
    std::string Camera::GetClassName() { return "Camera"; }
}
