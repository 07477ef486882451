#pragma once

#include "Math/Vec2.h"

namespace Veltrane
{
    // Touch state of up to 20 fingers. No desktop input feeds it; it keeps its
    // initial values so that touch-aware scripts still run here.
    constexpr int TouchCount = 20;

    extern bool _TouchDownState[TouchCount];
    extern bool _TouchHitState[TouchCount];
    extern Vec2 _TouchPosition[TouchCount];

    // Indices outside the table have no touch: false and 0.
    bool GetTouchDown(int index);
    bool GetTouchHit(int index);
    float GetTouchX(int index);
    float GetTouchY(int index);
}
