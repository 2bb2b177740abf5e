// The state text that the leading vehicle of a convoy shows over itself in the world view.
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "utils/cbuffer_t.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velworld.h"

namespace {

/// Palette indices of the text boxes.
constexpr uint8 BOX_WORKING = 171, BOX_DRIVING = 140, BOX_NO_ROUTE = 131, BOX_STUCK = 155, TEXT_COLOUR = 240;

/// The convoy's state text, and its box colour; an empty text for none. Without `all`, only the texts that
/// show at every setting.
void state_text(const convoi_t &cnv, bool all, cbuffer_t &text, uint8 &colour)
{
	const karte_t *world = karte_t::world;
	const schedule_t *schedule = cnv.get_schedule();
	const koord3d target = schedule ? schedule->get_current_entry().pos : koord3d::invalid;
	// A case that leaves the text empty makes display_overlay() draw nothing, so a colour set
	// without a text, as for a driving convoy with nothing to report, has no effect.
	switch (cnv.get_state()) {
	case convoi_t::EDIT_SCHEDULE:
		if (all) {
			text.append(translator::translate("Schedule changing!"));
			colour = BOX_WORKING;
		}
		break;
	case convoi_t::NO_ROUTE:
		text.append(translator::translate("clf_chk_noroute"));
		colour = BOX_NO_ROUTE;
		break;
	case convoi_t::DRIVING:
		if (all) {
			const route_t *route = cnv.get_route();
			// Null for an empty route or while there is no world; the depot test is then skipped.
			const grund_t *end = route->empty() || !world ? nullptr : world->lookup(route->back());
			if (end && end->get_depot()) {
				text.append(translator::translate("go home"));
			}
			else if (cnv.get_no_load()) {
				text.append(translator::translate("no load"));
			}
			colour = BOX_DRIVING;
		}
		break;
	case convoi_t::LOADING:
		if (!all) {
			break;
		}
		// A departure tick of 0 stands for no fixed departure: the text then tells the wait for a
		// partner or the loading progress instead of the time left.
		if (cnv.get_departure_ticks() == 0) {
			if (cnv.is_waiting_for_coupling()) {
				text.append(translator::translate("Waiting for coupling!"));
			}
			else {
				text.printf(translator::translate("Loading (%i->%i%%)!"), int(cnv.get_loading_level()),
				    int(cnv.get_loading_limit()));
			}
		}
		else if (world) {
			// Drawing only, so floating point does no harm to a network game.
			const double month = double(1u << world->get_ticks_per_world_month_shift());
			// The remaining ticks as a share of a month, in units of spacing_shift_divisor to the
			// month. With a shift of 18 a month has 262144 ticks, so 65536 ticks left and a
			// divisor of 24 give 6. The conversion to int cuts off the fraction.
			const double left = (double(cnv.get_departure_ticks()) - double(world->get_ticks())) *
			    double(world->get_settings().spacing_shift_divisor) / month;
			text.printf(translator::translate("Waiting for schedule. %i left!"), int(left));
		}
		colour = BOX_WORKING;
		break;
	case convoi_t::WAITING_FOR_CLEARANCE:
	case convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH:
	case convoi_t::CAN_START:
	case convoi_t::CAN_START_ONE_MONTH:
		if (all) {
			text.printf(translator::translate("%s (%s)"), translator::translate("Waiting for clearance!"),
			    target.get_str());
			colour = BOX_WORKING;
		}
		break;
	// Like a missing route, two months of waiting are reported whatever `all` says.
	case convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS:
	case convoi_t::CAN_START_TWO_MONTHS:
		text.printf(translator::translate("%s (%s)"), translator::translate("clf_chk_stucked"), target.get_str());
		colour = BOX_STUCK;
		break;
	case convoi_t::LEAVING_DEPOT:
		if (all) {
			text.append(translator::translate("Leaving depot!"));
			colour = BOX_DRIVING;
		}
		break;
	default:
		break;
	}
}

} // namespace

void vehicle_t::display_overlay(int xpos, int ypos) const
{
	// The placeholder is not a real convoy, so it must be sorted out before state_text() gets a
	// reference to it.
	if (!leading || !cnv || cnv == reserved_placeholder) {
		return;
	}
	bool all = env_t::show_vehicle_states == 2;
	// Setting 1 gives the full texts just where the leading vehicle's tile is under the cursor,
	// with height ignored; setting 2 gives them everywhere.
	if (env_t::show_vehicle_states == 1 && karte_t::world) {
		all = karte_t::world->get_cursor_pos().get_2d() == get_pos().get_2d();
	}
	cbuffer_t text;
	uint8 colour = 0;
	state_text(*cnv, all, text, colour);
	if (text.len() == 0) {
		return;
	}
	const scr_coord_val width = display_calc_proportional_string_len_width(text.get_str());
	const int raster = current_tile_raster_width;
	int x = xpos, y = ypos;
	get_screen_offset(x, y, sint16(raster));
	// Offsets count in 64ths of the raster width: an offset of 16 at a width of 128 moves the text
	// by 32 pixels.
	x += (get_xoff() * raster) >> 6;
	y += 14 + ((get_yoff() * raster) >> 6);
	const clip_dimension clip = display_get_clip_wh();
	// Only the vertical position is tested here; a text too near the upper or lower edge is left
	// out whole.
	if (y > 32 + large_font_total_height && y + large_font_total_height < clip.yy) {
		display_ddd_proportional_clip(scr_coord_val(x), scr_coord_val(y), scr_coord_val(width + 7), 0,
		    color_idx_to_rgb(colour), color_idx_to_rgb(TEXT_COLOUR), text.get_str(), true);
	}
}
