#include "Graphics/VertexArray.h"

#include "Foundation/Bank.h"

namespace Veltrane
{
    void VertexArray::Clear()
    {
        if (bank) bank->Resize(0);
    }
}
