// The build members of command_x: construction tools without tool numbers or parameter formats.
#include <cstdio>

#include "descriptor/bridge_desc.h"
#include "descriptor/building_desc.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/way_desc.h"
#include "script/api/api.h"
#include "script/api/api_desc_arg.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "veltool.h"

using namespace script_api;

namespace {

constexpr uint16 TOOL_SETSLOPE = 0x1004, TOOL_RESTORESLOPE = 0x1005, TOOL_BUILD_WAY = 0x100e,
                 TOOL_BUILD_BRIDGE = 0x100f, TOOL_BUILD_STATION = 0x1013, TOOL_BUILD_ROADSIGN = 0x1014,
                 TOOL_BUILD_DEPOT = 0x1015;

/// Control makes the way builder replace the ways along the route.
call_tool_work build_way(player_t *player, koord3d start, koord3d end, desc_arg_t<way_desc_t> way, bool replace)
{
	// A missing descriptor yields a work that carries only a message and names no tool. The other
	// build functions answer bad input in the same way, so the name is never read through null.
	if (!way.desc) {
		return call_tool_work("No way provided");
	}
	return call_tool_work(
	    TOOL_BUILD_WAY, way.desc->get_name(), uint8(replace ? tool_t::WFL_CTRL : 0), player, start, end);
}

// Besides null, a building of any other type is refused, so a station passed by mistake never
// reaches the depot tool.
call_tool_work build_depot(player_t *player, koord3d pos, desc_arg_t<building_desc_t> building)
{
	if (!building.desc || building.desc->get_type() != building_desc_t::depot) {
		return call_tool_work("No depot provided");
	}
	return call_tool_work(TOOL_BUILD_DEPOT, building.desc->get_name(), 0, player, pos);
}

/// Any transport building: the older stop types, harbours, depots and station extensions.
call_tool_work build_station(player_t *player, koord3d pos, desc_arg_t<building_desc_t> building)
{
	// The bounds are inclusive: types 8 and 36 pass, 7 and 37 are refused. The null test has to
	// come first, as the type is read through the pointer.
	if (!building.desc || building.desc->get_type() < 8 || building.desc->get_type() > 36) {
		return call_tool_work("No building provided");
	}
	return call_tool_work(TOOL_BUILD_STATION, building.desc->get_name(), 0, player, pos);
}

/// Control makes the start click only set the start, which a two-position work needs.
call_tool_work build_bridge(player_t *player, koord3d start, koord3d end, desc_arg_t<bridge_desc_t> bridge)
{
	if (!bridge.desc) {
		return call_tool_work("No bridge provided");
	}
	return call_tool_work(TOOL_BUILD_BRIDGE, bridge.desc->get_name(), tool_t::WFL_CTRL, player, start, end);
}

/// One click: the bridge tool looks for the end itself.
call_tool_work build_bridge_at(player_t *player, koord3d start, desc_arg_t<bridge_desc_t> bridge)
{
	if (!bridge.desc) {
		return call_tool_work("No bridge provided");
	}
	return call_tool_work(TOOL_BUILD_BRIDGE, bridge.desc->get_name(), 0, player, start);
}

// The tool takes its slope as text, padded to two characters: 5 becomes " 5" and 12 becomes "12".
// The cast to uint8 limits the number to 255, so three digits and the terminator fit easily into
// the eight bytes.
call_tool_work set_slope(player_t *player, koord3d pos, my_slope_t slope)
{
	char text[8];
	snprintf(text, sizeof(text), "%2d", int(uint8(slope.value)));
	return call_tool_work(TOOL_SETSLOPE, text, 0, player, pos);
}

call_tool_work restore_slope(player_t *player, koord3d pos)
{
	return call_tool_work(TOOL_RESTORESLOPE, "", 0, player, pos);
}

// Works on a single position without modifier keys; the descriptor's name tells the tool which
// sign to build.
call_tool_work build_sign_at(player_t *player, koord3d pos, desc_arg_t<roadsign_desc_t> sign)
{
	if (!sign.desc) {
		return call_tool_work("No sign provided");
	}
	return call_tool_work(TOOL_BUILD_ROADSIGN, sign.desc->get_name(), 0, player, pos);
}

} // namespace

// The quoted names are what scripts call, so changing one breaks existing scripts, while renaming
// the C++ function does not. The two bridge functions have separate names because one takes an end
// position and the other does not. The class must already be on top of the stack.
void export_build_functions(HSQUIRRELVM vm)
{
	register_method(vm, &build_way, "build_way", false, true);
	register_method(vm, &build_depot, "build_depot", false, true);
	register_method(vm, &build_station, "build_station", false, true);
	register_method(vm, &build_bridge, "build_bridge", false, true);
	register_method(vm, &build_bridge_at, "build_bridge_at", false, true);
	register_method(vm, &set_slope, "set_slope", false, true);
	register_method(vm, &restore_slope, "restore_slope", false, true);
	register_method(vm, &build_sign_at, "build_sign_at", false, true);
}
