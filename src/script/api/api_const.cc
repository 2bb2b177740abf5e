// The global constants of every script machine: tools, way types, objects, climates.
#include "script/api/api.h"
#include "velobj.h"

namespace {

// Fills the constant table of a script machine from fixed pairs of name and number. The pairs are
// grouped in constexpr arrays, and export_global_constants hands these one after the other to
// add_constants, which writes each pair into the table. The object numbers are taken from obj_t
// and follow it by themselves; the other groups are literals, which have to be kept equal to the
// numbers used elsewhere by hand.
struct constant_t {
	const char *name;
	SQInteger value;
};

// The top hexadecimal digit is the kind of tool and the rest its number within the kind, which is
// how command_x splits an id: 0x100a & 0xFFF is 10, the number city_change_size combines with
// GENERAL_TOOL. The numbers have gaps, for example after 0x100b, so a script can't count through
// them.
constexpr constant_t tool_constants[] = {
    {"tool_remover", 0x1001},
    {"tool_raise_land", 0x1002},
    {"tool_lower_land", 0x1003},
    {"tool_setslope", 0x1004},
    {"tool_restoreslope", 0x1005},
    {"tool_set_marker", 0x1006},
    {"tool_clear_reservation", 0x1007},
    {"tool_build_transformer", 0x1008},
    {"tool_add_city", 0x1009},
    {"tool_change_city_size", 0x100a},
    {"tool_plant_tree", 0x100b},
    {"tool_build_way", 0x100e},
    {"tool_build_bridge", 0x100f},
    {"tool_build_tunnel", 0x1010},
    {"tool_remove_way", 0x1011},
    {"tool_build_wayobj", 0x1012},
    {"tool_build_station", 0x1013},
    {"tool_build_roadsign", 0x1014},
    {"tool_build_depot", 0x1015},
    {"tool_build_house", 0x1016},
    {"tool_land_chain", 0x1017},
    {"tool_city_chain", 0x1018},
    {"tool_build_factory", 0x1019},
    {"tool_link_factory", 0x101a},
    {"tool_headquarter", 0x101b},
    {"tool_lock_game", 0x101c},
    {"tool_add_citycar", 0x101d},
    {"tool_forest", 0x101e},
    {"tool_stop_mover", 0x101f},
    {"tool_make_stop_public", 0x1020},
    {"tool_remove_wayobj", 0x1021},
    {"tool_buy_house", 0x1023},
    {"tool_build_cityroad", 0x1024},
    {"tool_change_water_height", 0x1026},
    {"tool_set_climate", 0x1027},
    {"tool_increase_industry", 0x2003},
    {"tool_switch_player", 0x2005},
    {"tool_step_year", 0x2006},
    {"tool_fill_trees", 0x2012},
    {"tool_set_traffic_level", 0x2017},
    {"dialog_edit_factory", 0x4014},
    {"dialog_edit_attraction", 0x4015},
    {"dialog_edit_house", 0x4016},
    {"dialog_edit_tree", 0x4017},
    {"dialog_enlarge_map", 0x4018},
};

// Two names share -1, so a script can't tell wt_all from wt_invalid by value. A convoy without
// vehicles also answers -1 as its way type. The numbers are not consecutive: 4 is left out, and 16
// and 128 stand apart.
constexpr constant_t way_constants[] = {
    {"wt_all", -1},
    {"wt_road", 1},
    {"wt_rail", 2},
    {"wt_water", 3},
    {"wt_monorail", 5},
    {"wt_maglev", 6},
    {"wt_tram", 7},
    {"wt_narrowgauge", 8},
    {"wt_air", 16},
    {"wt_power", 128},
    {"wt_invalid", -1},
};

/// Air ways share the system type of elevated ways.
constexpr constant_t system_constants[] = {
    {"st_flat", 0},
    {"st_elevated", 1},
    {"st_runway", 1},
    {"st_tram", 7},
};

constexpr constant_t player_constants[] = {
    {"player_all", 15},
};

/// The object type numbers that get_type() answers.
constexpr constant_t object_constants[] = {
    {"mo_tree", obj_t::baum},
    {"mo_pointer", obj_t::zeiger},
    {"mo_cloud", obj_t::wolke},
    {"mo_building", obj_t::gebaeude},
    {"mo_signal", obj_t::signal},
    {"mo_bridge", obj_t::bruecke},
    {"mo_tunnel", obj_t::tunnel},
    {"mo_depot_rail", obj_t::bahndepot},
    {"mo_depot_road", obj_t::strassendepot},
    {"mo_depot_water", obj_t::schiffdepot},
    {"mo_powerline", obj_t::leitung},
    {"mo_transformer_s", obj_t::pumpe},
    {"mo_transformer_c", obj_t::senke},
    {"mo_roadsign", obj_t::roadsign},
    {"mo_pillar", obj_t::pillar},
    {"mo_depot_air", obj_t::airdepot},
    {"mo_depot_monorail", obj_t::monoraildepot},
    {"mo_depot_tram", obj_t::tramdepot},
    {"mo_depot_maglev", obj_t::maglevdepot},
    {"mo_wayobj", obj_t::wayobj},
    {"mo_way", obj_t::weg},
    {"mo_label", obj_t::label},
    {"mo_field", obj_t::field},
    {"mo_crossing", obj_t::crossing},
    {"mo_groundobj", obj_t::groundobj},
    {"mo_depot_narrowgauge", obj_t::narrowgaugedepot},
    {"mo_pedestrian", obj_t::pedestrian},
    {"mo_city_car", obj_t::private_car},
    {"mo_car", obj_t::road_vehicle},
    {"mo_train", obj_t::rail_vehicle},
    {"mo_monorail", obj_t::monorail_vehicle},
    {"mo_maglev", obj_t::maglev_vehicle},
    {"mo_narrowgauge", obj_t::narrowgauge_vehicle},
    {"mo_ship", obj_t::water_vehicle},
    {"mo_airplane", obj_t::air_vehicle},
    {"mo_moving_object", obj_t::movingobj},
};

constexpr constant_t length_constants[] = {
    {"CARUNITS_PER_TILE", 16},
};

// These run from 0 to 7 without a gap, so a script may loop from cl_water to cl_arctic.
constexpr constant_t climate_constants[] = {
    {"cl_water", 0},
    {"cl_desert", 1},
    {"cl_tropic", 2},
    {"cl_mediterran", 3},
    {"cl_temperate", 4},
    {"cl_tundra", 5},
    {"cl_rocky", 6},
    {"cl_arctic", 7},
};

// The array is taken by reference so that its length N is deduced; a new row in a group needs no
// count changed anywhere.
template <size_t N>
void add_constants(HSQUIRRELVM vm, const constant_t (&group)[N])
{
	sq_pushconsttable(vm);
	for (const constant_t &constant : group) {
		// The height is noted before key and value are pushed. sq_newslot pops both when it
		// succeeds; after a failure they would stay, and index -3 would no longer reach the table
		// for the next constant.
		const SQInteger top = sq_gettop(vm);
		sq_pushstring(vm, constant.name, -1);
		sq_pushinteger(vm, constant.value);
		if (SQ_FAILED(sq_newslot(vm, -3, SQFalse))) {
			sq_settop(vm, top);
		}
	}
	// Stores the table as the constant table again and pops it, which leaves the stack as it was
	// on entry.
	sq_setconsttable(vm);
}

} // namespace

// Squirrel puts in the values of constants while it compiles, so this must run before any script
// that uses the names is compiled. No name occurs in two groups, so the order of the calls is
// free.
void export_global_constants(HSQUIRRELVM vm)
{
	add_constants(vm, tool_constants);
	add_constants(vm, way_constants);
	add_constants(vm, system_constants);
	add_constants(vm, player_constants);
	add_constants(vm, object_constants);
	add_constants(vm, length_constants);
	add_constants(vm, climate_constants);
}
