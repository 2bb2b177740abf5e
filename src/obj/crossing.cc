/*
 * Keeps a level crossing's images in step with the state of the group it belongs to. A loaded
 * crossing gets a provisional descriptor and state from rdwr(); finish_rd() then matches the
 * descriptor to the ways on the ground and joins a group. After that, state_changed() redraws it
 * with the group's state, and the destructor leaves the group. Joining and reading the state both
 * take the shared lock.
 */
#include "obj/crossing.h"

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

crossing_t::crossing_t(player_t *owner, koord3d pos, const crossing_desc_t *desc, uint8 north_south) :
    obj_no_info_t(pos), north_south(north_south), desc(desc)
{
	set_owner(owner);
}

crossing_t::crossing_t(loadsave_t *file)
{
	rdwr(file);
}

crossing_t::~crossing_t()
{
	// The pointer is cleared first, so that nothing run by remove() can reach the group through
	// this crossing.
	if (crossing_logic_t *l = logic) {
		logic = nullptr;
		l->remove(this);
	}
}

uint16 crossing_t::choice_date()
{
	return welt()->get_settings().use_timeline & 1 ? static_cast<uint16>(welt()->get_current_month()) : 0;
}

void crossing_t::state_changed()
{
	// The old images must be marked before calc_image() replaces their ids.
	mark_image_dirty(image, 0);
	mark_image_dirty(foreground_image, 0);
	calc_image();
}

void crossing_t::rotate90()
{
	obj_t::rotate90();
	// A quarter turn exchanges the axes of the two ways.
	north_south ^= 1;
}

bool crossing_t::check_season(bool calc_only_season_change)
{
	if (!calc_only_season_change) {
		calc_image();
	}
	return true;
}

const char *crossing_t::is_deletable(const player_t *player)
{
	if (get_owner_nr() == player_t::PUBLIC_PLAYER_NR) {
		return nullptr;
	}
	return obj_t::is_deletable(player);
}

void crossing_t::calc_image()
{
	// Without a group the last known state stays, so a loaded crossing is drawn as it was saved
	// until it joins one.
	if (logic) {
		std::lock_guard<std::recursive_mutex> lock(crossing_logic_mutex);
		last_state = logic->get_state();
	}
	if (!desc) {
		image = foreground_image = IMG_EMPTY;
		return;
	}
	bool snow = get_pos().z >= welt()->get_snowline();
	if (!snow) {
		const planquadrat_t *plan = welt()->access(get_pos().get_2d());
		snow = plan && plan->get_climate() == arctic_climate;
	}
	// Every state but closed shows the open images, the invalid one included.
	const bool open = last_state != crossing_logic_t::crossing_closed;
	auto pick = [&](bool front) {
		const image_list_t &list = desc->get_images(north_south, open, front);
		// Entry 1 of a list is the snow image, entry 0 the normal one, which also serves where
		// there is no snow image.
		const image_id seasonal = snow ? list.get_image_id(1) : IMG_EMPTY;
		return seasonal != IMG_EMPTY ? seasonal : list.get_image_id(0);
	};
	foreground_image = pick(true);
	image = pick(false);
}

void crossing_t::finish_rd()
{
	grund_t *gr = welt()->lookup(get_pos());
	weg_t *w1 = gr ? gr->get_weg(static_cast<waytype_t>(desc->waytype1)) : nullptr;
	weg_t *w2 = gr ? gr->get_weg(static_cast<waytype_t>(desc->waytype2)) : nullptr;
	// Without both ways the crossing joins no group and keeps its last state.
	if (!w1 || !w2) {
		dbg->error("crossing_t::finish_rd", "way/ground missing at %i,%i => ignore", get_pos().x, get_pos().y);
		return;
	}
	// Chosen by the top speeds of the ways as they are now, not by the saved speeds; if nothing
	// fits, the loaded descriptor stays.
	const crossing_desc_t *better = crossing_logic_t::get_crossing(static_cast<waytype_t>(desc->waytype1),
	    static_cast<waytype_t>(desc->waytype2), w1->get_desc() ? w1->get_desc()->get_topspeed() : 0,
	    w2->get_desc() ? w2->get_desc()->get_topspeed() : 0, choice_date());
	if (better && better != desc) {
		desc = better;
	}
	w1->count_sign();
	w2->count_sign();
	const ribi_t::ribi r2 = w2->get_ribi_unmasked();
	// Only a second way with directions purely along north-south counts: north alone gives 1,
	// north with east gives 0, and no direction at all gives 0.
	north_south = r2 != ribi_t::none && (r2 & ~ribi_t::northsouth) == 0 ? 1 : 0;
	// Held over both calls, so no other thread can alter the group between joining and
	// recalculating. add() has to set the logic pointer before it is used below.
	std::lock_guard<std::recursive_mutex> lock(crossing_logic_mutex);
	crossing_logic_t::add(this, static_cast<crossing_logic_t::crossing_state_t>(last_state));
	logic->recalc_state();
}

void crossing_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "crossing_t");
	obj_t::rdwr(file);
	// Saving prefers the group's live state, since last_state is only as recent as the last
	// redraw.
	uint8 state = logic ? static_cast<uint8>(logic->get_state()) : last_state;
	file->rdwr_byte(state);
	// An unknown state value becomes invalid, which is drawn as open.
	last_state = state < crossing_logic_t::NUM_CROSSING_STATES ? state : uint8(crossing_logic_t::crossing_invalid);
	file->rdwr_byte(north_south);
	// Keeps the value to 0 or 1, as it selects the images.
	north_south &= 1;
	const uint32 v = file->get_version_number();
	if (v < 99016) {
		file->report_corrupt("crossing_t::rdwr()", "I should be never forced to load old style crossings!");
		return;
	}
	// No name is stored: the two waytypes and speeds identify the descriptor. The 999 stands in
	// for speeds that older games lack; version 110000 has the first speed only.
	uint8 w1 = desc ? desc->waytype1 : 0, w2 = desc ? desc->waytype2 : 0;
	file->rdwr_byte(w1);
	file->rdwr_byte(w2);
	sint32 speed1 = desc ? desc->topspeed1 : 999, speed2 = desc ? desc->topspeed2 : 999;
	if (v >= 110000) {
		file->rdwr_long(speed1);
	}
	if (v >= 110001) {
		file->rdwr_long(speed2);
	}
	if (file->is_saving()) {
		return;
	}
	const waytype_t a = static_cast<waytype_t>(w1), b = static_cast<waytype_t>(w2);
	// Tries the current timeline date first, then date 0, so that a crossing no longer offered can
	// still be loaded.
	desc = crossing_logic_t::get_crossing(a, b, speed1, speed2, choice_date());
	if (!desc) {
		dbg->warning("crossing_t::rdwr()", "requested for waytypes %i and %i not available, try to load object without timeline", w1, w2);
		desc = crossing_logic_t::get_crossing(a, b, speed1, speed2, 0);
	}
	if (!desc) {
		file->report_corrupt("crossing_t::rdwr()", "requested for waytypes %i and %i but nothing defined!", w1, w2);
	}
	// Joining the group waits for finish_rd: the ground that will hold this crossing is not in the world yet.
}

void crossing_t::info(cbuffer_t &buf) const
{
	buf.append(translator::translate(get_name()));
	buf.append("\n");
	if (logic) {
		logic->info(buf);
	}
	buf.append("\n");
	if (desc && desc->get_author_text()[0]) {
		buf.printf(translator::translate("Constructed by %s"), desc->get_author_text());
		buf.append("\n\n");
	}
}
