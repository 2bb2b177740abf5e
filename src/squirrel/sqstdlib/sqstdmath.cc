// The math library.
#include <cmath>
#include <cstdlib>

#include "squirrel/sqstdlib/sqstdmath.h"
#include "squirrel/sqstdlib/sqstdreg.h"

namespace {

// Makes C math functions callable from Squirrel scripts. Two templates turn a plain float function
// into a native one: arguments are read from stack index 2 on, since index 1 holds "this", and
// returning 1 hands the pushed result to the script. Registration then stores the functions and
// two constants in the table on top of the stack.
template <SQFloat (*F)(SQFloat)> SQInteger math_unary(HSQUIRRELVM v)
{
	SQFloat f;
	sq_getfloat(v, 2, &f);
	sq_pushfloat(v, F(f));
	return 1;
}

template <SQFloat (*F)(SQFloat, SQFloat)> SQInteger math_binary(HSQUIRRELVM v)
{
	SQFloat a, b;
	sq_getfloat(v, 2, &a);
	sq_getfloat(v, 3, &b);
	sq_pushfloat(v, F(a, b));
	return 1;
}

// Wrappers with one exact signature, so the overloads in std do not matter to the templates above.
// A domain error raises no script error: f_sqrt(-1) gives NaN.
SQFloat f_sqrt(SQFloat x) { return std::sqrt(x); }
SQFloat f_sin(SQFloat x) { return std::sin(x); }
SQFloat f_cos(SQFloat x) { return std::cos(x); }
SQFloat f_asin(SQFloat x) { return std::asin(x); }
SQFloat f_acos(SQFloat x) { return std::acos(x); }
SQFloat f_log(SQFloat x) { return std::log(x); }
SQFloat f_log10(SQFloat x) { return std::log10(x); }
SQFloat f_tan(SQFloat x) { return std::tan(x); }
SQFloat f_atan(SQFloat x) { return std::atan(x); }
SQFloat f_atan2(SQFloat y, SQFloat x) { return std::atan2(y, x); }
SQFloat f_pow(SQFloat x, SQFloat y) { return std::pow(x, y); }
SQFloat f_floor(SQFloat x) { return std::floor(x); }
SQFloat f_ceil(SQFloat x) { return std::ceil(x); }
SQFloat f_exp(SQFloat x) { return std::exp(x); }
SQFloat f_fabs(SQFloat x) { return std::fabs(x); }

SQInteger math_srand(HSQUIRRELVM v)
{
	SQInteger i;
	if (SQ_FAILED(sq_getinteger(v, 2, &i))) {
		return sq_throwerror(v, "invalid param");
	}
	std::srand(static_cast<unsigned int>(i & 0xFFFFFFFF));
	return 0;
}

SQInteger math_rand(HSQUIRRELVM v)
{
	sq_pushinteger(v, std::rand());
	return 1;
}

// Works on the low 32 bits read as signed: low bits 0xFFFFFFFE become -2 and give 2.
SQInteger math_abs(HSQUIRRELVM v)
{
	SQInteger n;
	sq_getinteger(v, 2, &n);
	const SQInteger low = static_cast<SQInt32>(static_cast<SQUnsignedInteger32>(n & 0xFFFFFFFF));
	sq_pushinteger(v, low < 0 ? -low : low);
	return 1;
}

// The count includes "this" and each 'n' demands a number, so math_unary and math_binary can
// ignore the result of sq_getfloat. The null name ends the list.
const SQRegFunction mathlib_funcs[] = {
	{"sqrt", math_unary<f_sqrt>, 2, ".n"},
	{"sin", math_unary<f_sin>, 2, ".n"},
	{"cos", math_unary<f_cos>, 2, ".n"},
	{"asin", math_unary<f_asin>, 2, ".n"},
	{"acos", math_unary<f_acos>, 2, ".n"},
	{"log", math_unary<f_log>, 2, ".n"},
	{"log10", math_unary<f_log10>, 2, ".n"},
	{"tan", math_unary<f_tan>, 2, ".n"},
	{"atan", math_unary<f_atan>, 2, ".n"},
	{"atan2", math_binary<f_atan2>, 3, ".nn"},
	{"pow", math_binary<f_pow>, 3, ".nn"},
	{"floor", math_unary<f_floor>, 2, ".n"},
	{"ceil", math_unary<f_ceil>, 2, ".n"},
	{"exp", math_unary<f_exp>, 2, ".n"},
	{"srand", math_srand, 2, ".n"},
	{"rand", math_rand, 1, nullptr},
	{"fabs", math_unary<f_fabs>, 2, ".n"},
	{"abs", math_abs, 2, ".n"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v)
{
	sqstd_register_funcs(v, mathlib_funcs);
	sq_pushstring(v, "RAND_MAX", -1);
	sq_pushinteger(v, RAND_MAX);
	// With key and value pushed the table sits at -3; sq_newslot pops both, so the next pair finds
	// it there again.
	sq_newslot(v, -3, SQFalse);
	sq_pushstring(v, "PI", -1);
	sq_pushfloat(v, SQFloat(3.14159265358979323846));
	sq_newslot(v, -3, SQFalse);
	return SQ_OK;
}
