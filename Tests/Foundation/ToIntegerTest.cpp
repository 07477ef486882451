// The one conversion of script numbers to integers, as a table over the integer widths
// the bindings may declare; the interface's own int and unsigned entries are tested
// from Lua (Tests/Lua/numbers.lua).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Foundation/ToInteger.h"

using namespace Veltrane;

namespace
{
    // The table mixes quiet NaN and both infinities with finite inputs. Each of these non-finite
    // values gives 0 in every width.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Infinity = std::numeric_limits<double>::infinity();
    // TwoTo63 - 1024 is the largest double below this value, because doubles between 2^62 and 2^63
    // lie 1024 apart.
    const double TwoTo63 = 9223372036854775808.0;
}

// In range, a number is truncated toward zero and each width keeps the low bits. For example,
// 32768 reads -32768 as a short, and -2147483649 reads 2147483647 as an int and 255 as a byte. At
// or beyond 2^63, and at -1e308, every width gives 0. -2^63 itself still gives the long long
// minimum and 0 in the narrower widths.
TEST(ToIntegerTest, TruncatesTowardZeroAndKeepsTheLowBits)
{
    const struct
    {
        double number;
        int asInt;
        unsigned int asUnsigned;
        short asShort;
        unsigned char asByte;
        long long asLong;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {2.9, 2, 2, 2, 2, 2},
        {-2.9, -2, 4294967294u, -2, 254, -2},
        {-0.5, 0, 0, 0, 0, 0},
        {-1, -1, 4294967295u, -1, 255, -1},
        {32768, 32768, 32768, -32768, 0, 32768},
        {2147483647, 2147483647, 2147483647u, -1, 255, 2147483647},
        {2147483648.0, -2147483647 - 1, 2147483648u, 0, 0, 2147483648LL},
        {-2147483649.0, 2147483647, 2147483647u, -1, 255, -2147483649LL},
        {4294967296.0 + 5, 5, 5, 5, 5, 4294967301LL},
        {-TwoTo63, 0, 0, 0, 0, std::numeric_limits<long long>::min()},
        {TwoTo63 - 1024, -1024, 4294966272u, -1024, 0, 9223372036854774784LL},
        {TwoTo63, 0, 0, 0, 0, 0},
        {1e300, 0, 0, 0, 0, 0},
        {-1e308, 0, 0, 0, 0, 0},
        {Infinity, 0, 0, 0, 0, 0},
        {-Infinity, 0, 0, 0, 0, 0},
        {NaN, 0, 0, 0, 0, 0},
    };
    // Each case checks all five widths, and the number printed after a failing check names the
    // case.
    for (const auto& c : cases)
    {
        EXPECT_EQ(ToInteger<int>(c.number), c.asInt) << c.number;
        EXPECT_EQ(ToInteger<unsigned int>(c.number), c.asUnsigned) << c.number;
        EXPECT_EQ(ToInteger<short>(c.number), c.asShort) << c.number;
        EXPECT_EQ(ToInteger<unsigned char>(c.number), c.asByte) << c.number;
        EXPECT_EQ(ToInteger<long long>(c.number), c.asLong) << c.number;
    }
}
