/*
 * Backs the touch queries with three tables of TouchCount slots. Each getter checks the index
 * first, so slot 20 or -1 answers false or 0.
 */
#include "App/Touch.h"

namespace Veltrane
{
    bool _TouchDownState[TouchCount] = {};
    bool _TouchHitState[TouchCount] = {};
    Vec2 _TouchPosition[TouchCount];

    namespace
    {
        bool ValidTouch(const int index) { return index >= 0 && index < TouchCount; }
    }

    bool GetTouchDown(const int index) { return ValidTouch(index) && _TouchDownState[index]; }

    bool GetTouchHit(const int index)
    {
        if (!ValidTouch(index)) return false;
        // A hit is read once: the call clears it, so a second call answers false until the hit is
        // set again.
        const bool hit = _TouchHitState[index];
        _TouchHitState[index] = false;
        return hit;
    }

    float GetTouchX(const int index) { return ValidTouch(index) ? _TouchPosition[index].x : 0; }

    float GetTouchY(const int index) { return ValidTouch(index) ? _TouchPosition[index].y : 0; }
}
