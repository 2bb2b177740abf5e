// Positions, directions and slopes.
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"

using namespace script_api;

namespace {

/// The direction of the offset in the slots "x" and "y" at index; a missing slot counts as -1. Both are in the
/// script's orientation, so nothing turns.
SQInteger offset_to_dir(HSQUIRRELVM vm, SQInteger index)
{
	sint64 x = -1, y = -1;
	get_slot(vm, "x", x, index);
	get_slot(vm, "y", y, index);
	sq_pushinteger(vm, ribi_type(koord(sint16(x), sint16(y))));
	return 1;
}

SQInteger coord_to_dir(HSQUIRRELVM vm)
{
	return offset_to_dir(vm, 1);
}

SQInteger root_coord_to_dir(HSQUIRRELVM vm)
{
	return offset_to_dir(vm, 2);
}

bool dir_is_single(my_ribi_t r)
{
	return ribi_t::is_single(r);
}
bool dir_is_twoway(my_ribi_t r)
{
	return ribi_t::is_twoway(r);
}
bool dir_is_threeway(my_ribi_t r)
{
	return ribi_t::is_threeway(r);
}
bool dir_is_curve(my_ribi_t r)
{
	return ribi_t::is_curve(r);
}
bool dir_is_straight(my_ribi_t r)
{
	return ribi_t::is_straight(r);
}
my_ribi_t dir_double(my_ribi_t r)
{
	return ribi_t::doppelr[r & 15];
}
my_ribi_t dir_backward(my_ribi_t r)
{
	return ribi_t::backward(r & 15);
}
my_slope_t dir_to_slope(my_ribi_t r)
{
	return slope_type(ribi_t::ribi(r & 15));
}

/// The offset of the direction as a coord, in the script's orientation; null above 15, where there is none.
SQInteger dir_to_coord(HSQUIRRELVM vm)
{
	const uint8 dir = param<uint8>::get(vm, 2);
	if (dir > 15) {
		sq_pushnull(vm);
		return 1;
	}
	const koord offset = koord::from_ribi[dir];
	return push_instance(vm, "coord", offset.x, offset.y);
}

my_ribi_t slope_to_dir(my_slope_t s)
{
	return s.value <= slope_t::max_number ? ribi_type(s.value) : ribi_t::none;
}

} // namespace

void export_simple(HSQUIRRELVM vm)
{
	begin_class(vm, "coord", nullptr);
	register_function(vm, coord_to_dir, "to_dir", 1, "t|x|y");
	end_class(vm);

	register_function(vm, root_coord_to_dir, "coord_to_dir", 2, "xt|x|y");

	begin_class(vm, "coord3d", "coord");
	end_class(vm);

	begin_class(vm, "dir", nullptr);
	register_method(vm, &dir_is_single, "is_single", false, true);
	register_method(vm, &dir_is_twoway, "is_twoway", false, true);
	register_method(vm, &dir_is_threeway, "is_threeway", false, true);
	register_method(vm, &dir_is_curve, "is_curve", false, true);
	register_method(vm, &dir_is_straight, "is_straight", false, true);
	register_method(vm, &dir_double, "double", false, true);
	register_method(vm, &dir_backward, "backward", false, true);
	register_method(vm, &dir_to_slope, "to_slope", false, true);
	register_function(vm, dir_to_coord, "to_coord", 2, ".i", true);
	end_class(vm);

	begin_class(vm, "slope", nullptr);
	register_method(vm, &slope_to_dir, "to_dir", false, true);
	end_class(vm);
}
