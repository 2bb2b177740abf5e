// Companies: names, headquarters, accounts and lines; changes go through tools run for the company.
#include "player/finance.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "utils/velstring.h"
#include "velline.h"
#include "veltool.h"
#include "velworld.h"

using namespace script_api;

namespace {

// A company that the parameter reader returns as null gives false here, not an error, so a script
// can test a company before using it.
SQInteger player_is_valid(HSQUIRRELVM vm)
{
	sq_pushbool(vm, param<player_t *>::get(vm, 1) != nullptr);
	return 1;
}

// Takes no argument: the company comes from the virtual machine the script runs in. It is offered
// to scripts other than scenarios, see export_player.
SQInteger player_get_my_player(HSQUIRRELVM vm)
{
	return param<player_t *>::push(vm, get_my_player(vm));
}

sint32 player_get_headquarter_level(player_t *player)
{
	// The level is read as a signed 16-bit number before it widens to the return type, so a stored
	// 65535 would reach the script as -1.
	return sint16(player->get_headquarter_level());
}

koord player_get_headquarter_pos(player_t *player)
{
	return player->get_headquarter_pos();
}

const char *player_get_name(player_t *player)
{
	return player->get_name();
}

// Nothing is renamed here. The returned call carries the rename, with 'p' and the company's number
// naming its target, so a script must not count on the new name before the tool has run.
call_tool_init player_set_name(player_t *player, const char *name)
{
	return command_rename(player, 'p', player->get_player_nr(), name);
}

/// Twenty-five months of one column of a transport type's table, or of the common table for a type of -1; money
/// in whole currency units, rounded half away from zero as the division truncates.
template <int column, int type>
vector_tpl<sint64> get_player_stat(player_t *player)
{
	finance_t *finance = player->get_finance();
	// Must come before the loop, so that the rows copied below are the recalculated ones.
	finance->calc_finance_history();
	// Marks the columns that hold quantities, not money. The sign of the type decides first which
	// set of column constants applies, ATC for the common table and ATV for the others, since a
	// plain int does not tell them apart. The range test relies on the transported columns
	// standing next to each other in their enumeration: a money column put between them would be
	// passed on undivided.
	const bool count =
	    type < 0 ? column == ATC_ALL_CONVOIS : column >= ATV_TRANSPORTED_PASSENGER && column <= ATV_TRANSPORTED;
	vector_tpl<sint64> values;
	// Element n of the result is row n of the history, so the order of the table is kept.
	for (int row = 0; row < finance_t::MAX_PLAYER_HISTORY_MONTHS; row++) {
		const sint64 value =
		    type < 0 ? finance->get_history_com_month(row, column) : finance->get_history_veh_month(type, row, column);
		values.append(count ? value : (value + 50) / 100);
	}
	return values;
}

call_tool_init player_book_account(player_t *player, sint32 amount)
{
	// Company 3 and an amount of -5000 give "$,3,-5000". The text has to name the company, because
	// the call itself is made for the public player.
	const std::string text = format_string("$,%i,%i", int(player->get_player_nr()), int(amount));
	return call_tool_init(tool_t::SIMPLE_TOOL | 28, text.c_str(), 0, karte_t::world->get_public_player());
}

double player_get_current_cash(player_t *player)
{
	return player->get_account_balance_as_double();
}

// Handed on just as the finance object returns it, without the division by 100 that
// get_player_stat applies to its net wealth column. A script that compares the two has to allow
// for that.
sint64 player_get_current_net_wealth(player_t *player)
{
	return player->get_finance()->get_netwealth();
}

sint64 player_get_current_maintenance(player_t *player)
{
	return player->get_finance()->get_maintenance_with_bits(TT_ALL);
}

SQInteger player_export_line_list(HSQUIRRELVM vm)
{
	const player_t *player = param<player_t *>::get(vm, 1);
	// The number is read from the company next, so a missing one has to end the call here.
	if (!player) {
		return SQ_ERROR;
	}
	// The list's constructor is the script's and may remove the company.
	const uint8 nr = player->get_player_nr();
	if (push_instance(vm, "line_list_x") < 0) {
		return SQ_ERROR;
	}
	// With key and value pushed, the instance lies at -3. A successful sq_set takes both off again
	// and leaves the instance on top, where the return value is expected.
	sq_pushstring(vm, "player_id", -1);
	sq_pushinteger(vm, nr);
	if (SQ_FAILED(sq_set(vm, -3))) {
		sq_poptop(vm);
		return sq_raise_error(vm, "line_list_x has no slot player_id");
	}
	return 1;
}

/// An empty line of the way type; a computer player's machine makes it for its own company.
call_tool_init player_create_line(player_t *player, sint16 wt)
{
	const velline_t::linetype type = velline_t::waytype_to_linetype(waytype_t(wt));
	// These two results name no particular kind of line, so no tool call is built for them. The
	// script gets a call that carries just the message.
	if (type == velline_t::MAX_LINE_TYPE || type == velline_t::line) {
		return call_tool_init("Invalid waytype provided");
	}
	// Type 3 gives "c,0,3,0,0|3|": the type stands once among the line's own fields and once at
	// the head of the schedule, which has no entries after its last bar. The two must agree.
	const std::string text = format_string("c,0,%i,0,0|%i|", int(type), int(type));
	return call_tool_init(tool_t::SIMPLE_TOOL | 25, text.c_str(), 0, player);
}

} // namespace

// The flag splits the interface: a scenario may book money on accounts but has no company of its
// own to ask for, while other scripts get self and no booking.
void export_player(HSQUIRRELVM vm, bool scenario)
{
	begin_class(vm, "player_x", "extend_get,ingame_object");
	register_function(vm, player_is_valid, "is_valid", 1, "t|x|y");
	log_squirrel_type("player_x", "is_valid", "bool()");
	if (!scenario) {
		register_function(vm, player_get_my_player, "self", 0, nullptr, true);
		log_squirrel_type("player_x", "self", "player_x()");
	}
	register_method(vm, &player_get_headquarter_level, "get_headquarter_level", true);
	register_method(vm, &player_get_headquarter_pos, "get_headquarter_pos", true);
	register_method(vm, &player_get_name, "get_name", true);
	register_method(vm, &player_set_name, "set_name", true);
	// The second template argument must fit the first: TT types go with ATV columns and -1 with
	// ATC columns. Both are plain ints, so a mixed pair would compile and read another column.
	register_method(vm, &get_player_stat<ATV_CONSTRUCTION_COST, TT_ALL>, "get_construction", true);
	register_method(vm, &get_player_stat<ATV_RUNNING_COST, TT_ALL>, "get_vehicle_maint", true);
	register_method(vm, &get_player_stat<ATV_NEW_VEHICLE, TT_ALL>, "get_new_vehicles", true);
	register_method(vm, &get_player_stat<ATV_REVENUE_TRANSPORT, TT_ALL>, "get_income", true);
	register_method(vm, &get_player_stat<ATV_INFRASTRUCTURE_MAINTENANCE, TT_ALL>, "get_maintenance", true);
	register_method(vm, &get_player_stat<ATV_NON_FINANCIAL_ASSETS, TT_ALL>, "get_assets", true);
	register_method(vm, &get_player_stat<ATC_CASH, -1>, "get_cash", true);
	register_method(vm, &get_player_stat<ATC_NETWEALTH, -1>, "get_net_wealth", true);
	register_method(vm, &get_player_stat<ATV_PROFIT, TT_ALL>, "get_profit", true);
	register_method(vm, &get_player_stat<ATV_OPERATING_PROFIT, TT_ALL>, "get_operating_profit", true);
	register_method(vm, &get_player_stat<ATV_PROFIT_MARGIN, TT_ALL>, "get_margin", true);
	register_method(vm, &get_player_stat<ATV_TRANSPORTED, TT_ALL>, "get_transported", true);
	// The one statistic here that is taken from a single transport type; the other ATV columns are
	// read for TT_ALL.
	register_method(vm, &get_player_stat<ATV_REVENUE, TT_POWERLINE>, "get_powerline", true);
	register_method(vm, &get_player_stat<ATV_TRANSPORTED_PASSENGER, TT_ALL>, "get_transported_pax", true);
	register_method(vm, &get_player_stat<ATV_TRANSPORTED_MAIL, TT_ALL>, "get_transported_mail", true);
	register_method(vm, &get_player_stat<ATV_TRANSPORTED_GOOD, TT_ALL>, "get_transported_goods", true);
	register_method(vm, &get_player_stat<ATC_ALL_CONVOIS, -1>, "get_convoys", true);
	register_method(vm, &get_player_stat<ATV_WAY_TOLL, TT_ALL>, "get_way_tolls", true);
	if (scenario) {
		register_method(vm, &player_book_account, "book_cash", true);
	}
	// The get_current methods return one figure each, where the statistics above return a list of
	// months.
	register_method(vm, &player_get_current_cash, "get_current_cash", true);
	register_method(vm, &player_get_current_net_wealth, "get_current_net_wealth", true);
	register_method(vm, &player_get_current_maintenance, "get_current_maintenance", true);
	register_function(vm, player_export_line_list, "get_line_list", 1, "t|x|y");
	register_method(vm, &player_create_line, "create_line", true);
	end_class(vm);
}
