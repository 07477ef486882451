#include "Graphics/OpenGL2/OpenGL2PixelRule.h"

#include <cmath>
#include <initializer_list>

namespace Veltrane
{
    namespace
    {
        // The rasteriser places points in 256ths of a pixel.
        constexpr double PixelSteps = 256;
        // Beyond this, a 256th of a pixel is lost to rounding.
        constexpr double FarthestMovable = 1048576;
        // Two lines at a joint near a corner that both cover one of its pixels leave the
        // corner within this of the way to that pixel, so turn by at least 180 degrees
        // less twice this.
        constexpr double MostOffCovered = 3.14159265358979323846 / 3;

        // A number plus a times e plus b times e squared, e as small as need be: the
        // rule's own way of breaking ties, compared term by term.
        struct Perturbed
        {
            double value;
            double e;
            double e2;

            bool operator<(const Perturbed& other) const
            {
                if (value != other.value) return value < other.value;
                if (e != other.e) return e < other.e;
                return e2 < other.e2;
            }
            Perturbed operator*(const double factor) const { return {value * factor, e * factor, e2 * factor}; }
        };

        bool Movable(const double coordinate)
        {
            return std::isfinite(coordinate) && std::fabs(coordinate) < FarthestMovable;
        }

        // A coordinate as a number of 256ths. One a float's rounding leaves a hair off a
        // whole step, as a line turned by 90 degrees through the drawing matrix's cosine,
        // counts as on it, so that a turned line meets a tie as the line unturned does.
        double Steps(const double coordinate)
        {
            const double step = coordinate * PixelSteps;
            const double nearest = std::round(step);
            return std::fabs(step - nearest) < 1.0 / 16 ? nearest : step;
        }

        // A coordinate as a number of 256ths (step) and where it lies within its pixel.
        // Across, the ties lie on even steps: the pixels' edges (0) and centres (128),
        // and a diamond's edge, where the distances across and down add up to 128. An
        // odd step across and a step of 2 beyond a multiple of 4 down leaves all three.
        double OffTiesAcross(const double x)
        {
            const double step = Steps(x);
            if (step != std::floor(step) || std::floor(step / 2) * 2 != step) return (std::floor(step / 2) * 2 + 1) / PixelSteps;
            const double within = step - std::floor(step / PixelSteps) * PixelSteps;
            // A point on the edge between two pixels is drawn in the right one: three
            // steps in, it lies inside that pixel's diamond though it moves 2 down.
            if (within == 0) return (step + 3) / PixelSteps;
            return (step + (within > PixelSteps / 2 ? -1 : 1)) / PixelSteps;
        }

        double OffTiesDown(const double y)
        {
            const double step = Steps(y);
            if (step != std::floor(step) || std::floor(step / 4) * 4 != step) return (std::floor(step / 4) * 4 + 2) / PixelSteps;
            const double within = step - std::floor(step / PixelSteps) * PixelSteps;
            // A point on the edge between two pixels is drawn in the upper one.
            return (step + (within == 0 || within > PixelSteps / 2 ? -2 : 2)) / PixelSteps;
        }

        // The pixel corner whose gap between the diamonds holds the point, if any.
        bool NearCorner(const OpenGL2PixelRule::Point& point, OpenGL2PixelRule::Point& corner)
        {
            if (OpenGL2PixelRule::Holds(OpenGL2PixelRule::PixelOf(point), point)) return false;
            corner = {std::round(point.x), std::round(point.y)};
            return true;
        }

        // The corner, moved off it the least the rasteriser tells (a 256th across, two
        // down, off every tie) into the quarter the way given leads to: a line from there
        // leaves the corner by the pixel of that quarter. A way along an axis leads to the
        // side the end itself lies on.
        OpenGL2PixelRule::Point Towards(const OpenGL2PixelRule::Point& corner, const OpenGL2PixelRule::Point& near,
            const OpenGL2PixelRule::Point& way)
        {
            const double across = way.x != 0 ? way.x : near.x - corner.x;
            const double down = way.y != 0 ? way.y : near.y - corner.y;
            return {corner.x + (across > 0 ? 1 : -1) / PixelSteps, corner.y + (down > 0 ? 2 : -2) / PixelSteps};
        }

        // Whether the line from a to b covers, of the four pixels round a corner, only those
        // whose centre lies within 60 degrees of the way given from the corner: a line
        // that takes one while running along its diamond lies further off.
        bool TowardsCovered(const OpenGL2PixelRule::Point& a, const OpenGL2PixelRule::Point& b,
            const OpenGL2PixelRule::Point& corner, const OpenGL2PixelRule::Point& way)
        {
            const double least = std::hypot(way.x, way.y) * std::cos(MostOffCovered);
            for (int n = 0; n < 4; n++)
            {
                const double acrossway = n % 2 ? 1 : -1;
                const double downway = n / 2 ? 1 : -1;
                const OpenGL2PixelRule::Point pixel{corner.x + (acrossway - 1) / 2, corner.y + (downway - 1) / 2};
                if (OpenGL2PixelRule::Covers(a, b, pixel) && (acrossway * way.x + downway * way.y) * std::sqrt(0.5) < least)
                {
                    return false;
                }
            }
            return true;
        }
    }

    bool OpenGL2PixelRule::OffTies(Point& point)
    {
        if (!Movable(point.x) || !Movable(point.y)) return false;
        point = {OffTiesAcross(point.x), OffTiesDown(point.y)};
        return true;
    }

    OpenGL2PixelRule::Point OpenGL2PixelRule::PixelOf(const Point& point)
    {
        return {std::floor(point.x), std::ceil(point.y) - 1};
    }

    bool OpenGL2PixelRule::Holds(const Point& pixel, const Point& point)
    {
        return std::fabs(point.x - pixel.x - 0.5) + std::fabs(point.y - pixel.y - 0.5) < 0.5;
    }

    bool OpenGL2PixelRule::Covers(const Point& a, const Point& b, const Point& pixel)
    {
        const double centrex = pixel.x + 0.5;
        const double centrey = pixel.y + 0.5;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        // The line is a + t (b - a), t from 0 to 1, moved by (-e, e squared); the
        // diamond is where each of the four sums (+-x, +-y) from its centre stays under
        // a half. Each sum bounds t from one side; the line passes through when the
        // bounds leave room, and ends inside when t = 1 meets all four.
        Perturbed lowest{0, 0, 0};
        double lowestdivisor = 1;
        Perturbed highest{1, 0, 0};
        double highestdivisor = 1;
        bool passes = true;
        bool endsinside = true;
        for (const double across : {1.0, -1.0})
        {
            for (const double down : {1.0, -1.0})
            {
                // along t < room
                const Perturbed room{0.5 - (across * (a.x - centrex) + down * (a.y - centrey)), across, -down};
                const double along = across * dx + down * dy;
                if (!(Perturbed{along, 0, 0} < room)) endsinside = false;
                if (along == 0)
                {
                    if (!(Perturbed{0, 0, 0} < room)) passes = false;
                }
                else if (along > 0)
                {
                    if (room * highestdivisor < highest * along)
                    {
                        highest = room;
                        highestdivisor = along;
                    }
                }
                else if (lowest * -along < room * -lowestdivisor)
                {
                    lowest = room * -1;
                    lowestdivisor = -along;
                }
            }
        }
        return passes && lowest * highestdivisor < highest * lowestdivisor && !endsinside;
    }

    void OpenGL2PixelRule::Settle(Point& start, Point& end, const Point& way)
    {
        Point startcorner{0, 0};
        Point endcorner{0, 0};
        const bool startnear = NearCorner(start, startcorner);
        const bool endnear = NearCorner(end, endcorner);
        if (!startnear && !endnear) return;
        // Within one gap the line covers nothing, wherever its ends lie.
        if (startnear && endnear && startcorner.x == endcorner.x && startcorner.y == endcorner.y) return;
        // The first pair whose every end near a corner covers there only pixels towards
        // the way the line was given; both ends on their corners are the last resort.
        const Point& forwards = way;
        const Point backwards{-way.x, -way.y};
        const Point startmoved = startnear ? Towards(startcorner, start, forwards) : start;
        const Point endmoved = endnear ? Towards(endcorner, end, backwards) : end;
        const Point pairs[3][2] = {{start, end}, {start, endmoved}, {startmoved, end}};
        for (const auto& pair : pairs)
        {
            if ((!startnear || TowardsCovered(pair[0], pair[1], startcorner, forwards)) &&
                (!endnear || TowardsCovered(pair[0], pair[1], endcorner, backwards)))
            {
                start = pair[0];
                end = pair[1];
                return;
            }
        }
        start = startmoved;
        end = endmoved;
    }
}
