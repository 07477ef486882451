#pragma once

namespace Veltrane
{
    // OpenGL's rule for the pixels a line covers, at the line's ends. A line covers each
    // pixel whose diamond (the points nearer its centre than half a pixel, counting
    // across and down) it passes through, but for the one its end lies in: lines joined
    // end to start cover each pixel of their path once, the joint's pixel with the line
    // that leaves it. Where an end lies on the very edge of a diamond, or on a pixel's
    // centre line, the rasteriser breaks the tie as its own arithmetic falls, one way at
    // a line's start and another at the next line's end, which left holes and doubled
    // pixels at joints between pixels. So the ends are moved off every such place first:
    // points in window pixels, y down, as the 2D projection has them.
    class OpenGL2PixelRule final
    {
    public:
        struct Point
        {
            double x;
            double y;
        };

        // Moves the point by at most 3/256 of a pixel (the rasteriser's own step) to
        // where no tie is left: a point on the edge of a diamond goes inside the diamond
        // of the pixel a point drawn there covers, so that a line starts at the pixel a
        // point at its start is drawn in. False, and the point left, when it lies too far
        // out for such a step, or is not a number.
        static bool OffTies(Point& point);
        // The pixel (column, row) a point drawn at the place covers: on an edge between
        // two pixels, the right one and the upper one.
        static Point PixelOf(const Point& point);
        // Whether the point lies in the pixel's diamond.
        static bool Holds(const Point& pixel, const Point& point);
        // Whether the line from a to b covers the pixel: it passes through the pixel's
        // diamond and does not end inside it. A line that only touches a diamond's
        // corner or runs along its edge goes as OpenGL's rule has it, as though moved
        // the least bit left and down.
        static bool Covers(const Point& a, const Point& b, const Point& pixel);
        // Lines joined at a point near a pixel's corner, in no pixel's diamond, that turn
        // by less than 60 degrees never both cover one of the four pixels round it. A
        // line covers there only pixels whose centre lies within 60 degrees of the way
        // it was given (from start to end, before the ends were moved off ties), seen
        // from the corner: one that would take a pixel further off, running along its
        // diamond, is drawn to or from the corner itself, moved the least bit towards
        // where it goes. Other lines are left as they are, so a curve of many short
        // lines keeps its course.
        static void Settle(Point& start, Point& end, const Point& way);
    };
}
