/*
 * Shared index-array behaviour: Clear empties the owned bank when there is one.
 */
#include "Graphics/IndiceArray.h"

#include "Foundation/Bank.h"

namespace Veltrane
{
    void IndiceArray::Clear()
    {
        if (bank) bank->Resize(0);
    }

    void IndiceArray::Serialize(Stream*) {}

    void IndiceArray::Deserialize(Stream*) {}
}
