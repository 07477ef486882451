#include "Graphics/OpenGL2/OpenGL2PixelRule.h"

#include <cmath>

namespace Veltrane
{
    namespace
    {
        // The rasteriser places points in 256ths of a pixel.
        constexpr double PixelSteps = 256;
        // Beyond this, a 256th of a pixel is lost to rounding.
        constexpr double FarthestMovable = 1048576;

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

        // A coordinate as a number of 256ths (step) and where it lies within its pixel.
        // Across, the ties lie on even steps: the pixels' edges (0) and centres (128),
        // and a diamond's edge, where the distances across and down add up to 128. An
        // odd step across and a step of 2 beyond a multiple of 4 down leaves all three.
        double OffTiesAcross(const double x)
        {
            const double step = x * PixelSteps;
            if (step != std::floor(step) || std::floor(step / 2) * 2 != step) return (std::floor(step / 2) * 2 + 1) / PixelSteps;
            const double within = step - std::floor(x) * PixelSteps;
            // A point on the edge between two pixels is drawn in the right one: three
            // steps in, it lies inside that pixel's diamond though it moves 2 down.
            if (within == 0) return (step + 3) / PixelSteps;
            return (step + (within > PixelSteps / 2 ? -1 : 1)) / PixelSteps;
        }

        double OffTiesDown(const double y)
        {
            const double step = y * PixelSteps;
            if (step != std::floor(step) || std::floor(step / 4) * 4 != step) return (std::floor(step / 4) * 4 + 2) / PixelSteps;
            const double within = step - std::floor(y) * PixelSteps;
            // A point on the edge between two pixels is drawn in the upper one.
            return (step + (within == 0 || within > PixelSteps / 2 ? -2 : 2)) / PixelSteps;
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
}
