/*
 * Define the shared camera state and readers, all null until set.
 */
#include "Graphics/ActiveCamera.h"

namespace Veltrane
{
    Camera* ActiveCamera = nullptr;
    void (*ActiveCameraReaders::SendUniforms)(Shader&, Camera&) = nullptr;
    int (*ActiveCameraReaders::GetRenderMode)(Camera&) = nullptr;
}
