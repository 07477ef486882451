/* Lua converts numbers to integers for every number key and every integer argument.
** A plain cast of NaN or of a number out of range is undefined; these conversions give
** the lowest value for those instead, as the processor's own conversion does. */
#include <stdint.h>

static inline int luai_number2int(double d)
{
    return (d >= (double)INT_MIN && d < -(double)INT_MIN) ? (int)d : INT_MIN;
}

static inline ptrdiff_t luai_number2integer(double d)
{
    return (d >= (double)PTRDIFF_MIN && d < -(double)PTRDIFF_MIN) ? (ptrdiff_t)d : PTRDIFF_MIN;
}

/* For the unsigned items of string.format: every number an unsigned integer holds as it
** is, the rest as the signed conversion gives them (-1 as all ones). */
static inline size_t luai_number2unsigned(double d)
{
    return (d >= 0 && d < 2 * -(double)PTRDIFF_MIN) ? (size_t)d : (size_t)luai_number2integer(d);
}

#define luai_checktime(L,n)	((time_t)luai_number2integer(luaL_checknumber(L, n)))

#define lua_number2int(i,d)	((i)=luai_number2int(d))
#define lua_number2integer(i,d)	((i)=luai_number2integer(d))
