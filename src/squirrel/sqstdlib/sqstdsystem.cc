// The system library.
#include <ctime>

#include "squirrel/sqstdlib/sqstdreg.h"
#include "squirrel/sqstdlib/sqstdsystem.h"

namespace {

SQInteger _system_clock(HSQUIRRELVM v)
{
	// Ticks become a 32-bit float before the division, so fine steps vanish as processor time
	// grows.
	sq_pushfloat(v, SQFloat(std::clock()) / SQFloat(CLOCKS_PER_SEC));
	return 1;
}

SQInteger _system_time(HSQUIRRELVM v)
{
	sq_pushinteger(v, SQInteger(std::time(nullptr)));
	return 1;
}

// Needs the target table on top of the stack; the pushed key and value put it at -3, and the
// rawset pops both.
void set_field(HSQUIRRELVM v, const SQChar *name, SQInteger val)
{
	sq_pushstring(v, name, -1);
	sq_pushinteger(v, val);
	sq_rawset(v, -3);
}

SQInteger _system_date(HSQUIRRELVM v)
{
	time_t t;
	SQInteger it;
	SQInteger format = 'l';
	// Slot 1 is "this", so a top of 1 means no time was passed and the current one is used.
	if (sq_gettop(v) > 1) {
		sq_getinteger(v, 2, &it);
		t = time_t(it);
		if (sq_gettop(v) > 2) {
			sq_getinteger(v, 3, &format);
		}
	} else {
		t = std::time(nullptr);
	}
	std::tm tm_buf;
	// Only 'u' selects UTC; any other format value gives local time.
	const std::tm *date = format == 'u' ? gmtime_r(&t, &tm_buf) : localtime_r(&t, &tm_buf);
	if (!date) {
		return sq_throwerror(v, "crt api failure");
	}
	sq_newtable(v);
	set_field(v, "sec", date->tm_sec);
	set_field(v, "min", date->tm_min);
	set_field(v, "hour", date->tm_hour);
	set_field(v, "day", date->tm_mday);
	// Months stay zero-based, 0 to 11, whereas a tm_year of 124 becomes 2024.
	set_field(v, "month", date->tm_mon);
	set_field(v, "year", SQInteger(date->tm_year) + 1900);
	set_field(v, "wday", date->tm_wday);
	set_field(v, "yday", date->tm_yday);
	return 1;
}

const SQRegFunction systemlib_funcs[] = {
	{"clock", _system_clock, 0, nullptr},
	{"time", _system_time, 1, nullptr},
	{"date", _system_date, -1, ".nn"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

SQRESULT sqstd_register_systemlib(HSQUIRRELVM v)
{
	sqstd_register_funcs(v, systemlib_funcs);
	return 1;
}
