// Signs on the map: the masks they put on their ways, their images and phases, and their record.
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "gui/obj_info.h"
#include "gui/onewaysign_info.h"
#include "gui/privatesign_info.h"
#include "gui/signal_info.h"
#include "gui/trafficlight_info.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"

namespace {

// Moves each direction bit one place up and wraps the highest to the lowest: 8 becomes 1, and 9
// becomes 3.
constexpr ribi_t::ribi turn_clockwise(ribi_t::ribi r)
{
	return ((r << 1) | (r >> 3)) & 15;
}

// Kinds that restrict travel through a direction mask on their way; set_dir writes the mask and
// the destructor clears it.
constexpr uint16 MASKING = roadsign_desc_t::ONE_WAY | roadsign_desc_t::ANY_SIGNAL;

/// How far a one-way sign looks for its junction.
constexpr int MAX_INTERSECTION_STEPS = 500;

} // namespace

// A preview is drawn but does not join the stepping list. A private way starts open to its owner
// alone, one bit per player number, or to nobody without an owner.
roadsign_t::roadsign_t(player_t *owner, koord3d pos, ribi_t::ribi d, const roadsign_desc_t *desc, bool preview) :
    obj_t(pos), desc(desc), dir(d & 15), preview(preview)
{
	set_owner(owner);
	if (desc && desc->is_private_way()) {
		set_private_mask(owner ? uint16(1 << owner->get_player_nr()) : 0);
	}
	decide_automatic();
	if (automatic && !preview) {
		welt()->sync_add(this);
	}
}

// The record must be read first, because decide_automatic needs the desc that rdwr looks up.
roadsign_t::roadsign_t(loadsave_t *file)
{
	rdwr(file);
	decide_automatic();
	if (!automatic) {
		state = 0;
	}
	else {
		welt()->sync_add(this);
	}
}

// The number of images decides whether a sign changes by itself. On a road, five or more make a
// traffic light, while a private way needs only three, as its second pair of images shows the open
// state.
void roadsign_t::decide_automatic()
{
	automatic = 0;
	if (!desc) {
		return;
	}
	const uint16 count = desc->get_images().get_count();
	if (count >= 5) {
		automatic = desc->get_waytype() == road_wt || desc->is_private_way();
	}
	else if (count >= 3) {
		automatic = desc->is_private_way();
	}
}

// Tram signs stand on a way stored as track, hence the swapped type. Returns null without a world,
// ground, desc or matching way.
weg_t *roadsign_t::find_way() const
{
	const grund_t *gr = karte_t::world ? welt()->lookup(get_pos()) : nullptr;
	if (!gr || !desc) {
		return nullptr;
	}
	const waytype_t wt = desc->get_waytype() == tram_wt ? track_wt : desc->get_waytype();
	return gr->get_weg(wt);
}

roadsign_t::~roadsign_t()
{
	// Previews and signs not on the map have put nothing on a way, so there is nothing to take
	// back.
	if (desc && !preview && karte_t::world && !get_flag(not_on_map)) {
		if (weg_t *way = find_way()) {
			if (desc->flags & MASKING) {
				way->set_ribi_mask(ribi_t::none);
			}
			way->clear_sign_flags();
		}
		else {
			dbg->error("roadsign_t::~roadsign_t()", "roadsign_t %p was deleted but ground has no way of type %d!",
			    static_cast<void *>(this), desc->get_waytype());
		}
	}
	// Must mirror the condition for sync_add, or the world would go on stepping a deleted object.
	if (automatic && !preview && karte_t::world) {
		welt()->sync_remove(this);
	}
}

void roadsign_t::cleanup(player_t *player)
{
	if (desc) {
		player_t::book_construction_costs(player, -desc->get_price(), get_pos().get_2d(), desc->get_waytype());
	}
}

// Turns the sign, renews the mask on its way and redraws it. For a preview the way is left alone
// and the new direction lasts only for the drawing.
void roadsign_t::set_dir(ribi_t::ribi d)
{
	const ribi_t::ribi old = dir;
	dir = d & 15;
	if (!preview) {
		if (weg_t *way = find_way()) {
			way->count_sign();
			if (desc->flags & MASKING) {
				// Only a single direction can serve as a mask; with two or more the way stays
				// unrestricted.
				way->set_ribi_mask(ribi_t::is_single(dir) ? dir : ribi_t::none);
				dbg->message("roadsign_t::set_dir()", "ribi %i", dir);
			}
		}
	}
	// The old images are marked before they are replaced, so that the screen area they covered is
	// redrawn.
	mark_image_dirty(image, 0);
	mark_image_dirty(foreground_image, 0);
	set_images(IMG_EMPTY, IMG_EMPTY);
	calc_image();
	if (preview) {
		dir = old;
	}
}

void roadsign_t::finish_rd()
{
	// The way's mask was cleared when the way was loaded; the sign puts its own back.
	weg_t *way = find_way();
	if (!way) {
		dbg->error(
		    "roadsign_t::finish_rd", "roadsing: way/ground missing at %i,%i => ignore", get_pos().x, get_pos().y);
		return;
	}
	set_dir(dir);
	way->count_sign();
}

// Follows the road away from the sign's direction to the first junction. A dead end, a road whose
// overtaking mode is above one-way, or no junction within the step limit gives koord3d::invalid.
koord3d roadsign_t::get_intersection() const
{
	const grund_t *gr = karte_t::world ? welt()->lookup(get_pos()) : nullptr;
	const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
	if (!road) {
		return koord3d::invalid;
	}
	// On a north-south road (5) with the sign's direction north (1), 4 remains and the walk goes
	// south. If more than one direction remains here, the loop does not start.
	ribi_t::ribi remaining = road->get_ribi_unmasked() & ~dir;
	for (int step = 0; step < MAX_INTERSECTION_STEPS && ribi_t::is_single(remaining); step++) {
		grund_t *next;
		if (!gr->get_neighbour(next, road_wt, remaining)) {
			return koord3d::invalid;
		}
		const auto *next_road = static_cast<const strasse_t *>(next->get_weg(road_wt));
		if (!next_road || next_road->get_overtaking_mode() > strasse_t::overtaking_oneway) {
			return koord3d::invalid;
		}
		const ribi_t::ribi r = next_road->get_ribi_unmasked();
		if (ribi_t::is_threeway(r)) {
			return next->get_pos();
		}
		// Removing the side just come from leaves the way ahead, round bends as well; at a dead
		// end nothing is left and the loop stops.
		remaining = r & ~ribi_t::backward(remaining);
		gr = next;
	}
	return koord3d::invalid;
}

void roadsign_t::show_info()
{
	if (!desc) {
		obj_infowin_t::open_once(this, [this] { return new obj_infowin_t(this); });
		return;
	}
	// Comes before the automatic test, because a private way can be automatic and would otherwise
	// open the traffic light window.
	if (desc->is_private_way()) {
		obj_infowin_t::open_once(this, [this] { return new privatesign_info_t(this); });
		return;
	}
	if (automatic) {
		obj_infowin_t::open_once(this, [this] { return new trafficlight_info_t(this); });
		return;
	}
	if (desc->is_single_way()) {
		// The junction is searched anew each time the window opens, as the roads may have changed
		// since. Bit 4 of lane_choice marks that none was found.
		intersection = get_intersection();
		if (intersection == koord3d::invalid) {
			lane_choice = 4;
			obj_infowin_t::open_once(this, [this] { return new obj_infowin_t(this); });
		}
		else {
			lane_choice &= ~4;
			obj_infowin_t::open_once(this, [this] { return new onewaysign_info_t(this); });
		}
		return;
	}
	if ((desc->flags & roadsign_desc_t::ANY_SIGNAL) && desc->is_choose_sign()) {
		if (auto *sig = dynamic_cast<signal_t *>(this)) {
			obj_infowin_t::open_once(this, [sig] { return new signal_info_t(sig); });
			return;
		}
		dbg->error("roadsign_t::show_info", "roadsign %s should be a signal but is not!", get_pos().get_str());
	}
	obj_infowin_t::open_once(this, [this] { return new obj_infowin_t(this); });
}

void roadsign_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	if (!desc) {
		return;
	}
	if (!desc->is_private_way()) {
		buf.append(translator::translate("Roadsign"));
		buf.append("\n");
		if (desc->is_single_way()) {
			buf.append(translator::translate("\nsingle way"));
		}
		if (desc->min_speed != 0) {
			// Turns the internal speed into km/h with rounding: 640 gives (3200 + 31) / 64 = 50.
			buf.printf("%s%d", translator::translate("\nminimum speed:"), (desc->min_speed * 5 + 31) / 64);
		}
		buf.printf("%s%u\n", translator::translate("\ndirection:"), unsigned(dir));
		if (automatic) {
			buf.append(translator::translate("\nSet phases:"));
		}
		if (desc->is_single_way() && intersection != koord3d::invalid) {
			buf.printf("%s(%d,%d,%d)\n", translator::translate("intersection:"), intersection.x, intersection.y,
			    intersection.z);
		}
	}
	if (desc->get_author_text()[0]) {
		buf.append("\n");
		buf.printf(translator::translate("Constructed by %s"), desc->get_author_text());
	}
}

// Picks the phase from the world clock instead of counting time itself, so lights with equal times
// and offsets change together.
sync_steppable::sync_result roadsign_t::sync_step(uint32)
{
	if (!desc) {
		return SYNC_OK;
	}
	if (desc->is_private_way()) {
		// Redrawn at each step, since the active player or the mask may have changed.
		calc_image();
		return SYNC_OK;
	}
	const uint32 cycle = uint32(phase0_ticks) + phase1_ticks;
	// Both times may be 0, and the modulo below would then divide by zero.
	if (cycle == 0) {
		return SYNC_OK;
	}
	// Times are in units of 1024 ticks. With 16 and 16, no offset and a clock of 20480 ticks, t is
	// 20, which falls in phase 1.
	const uint32 t = (welt()->get_ticks() / 1024 + phase_offset) % cycle;
	const uint8 phase = t >= phase0_ticks ? 1 : 0;
	if (phase != state) {
		state = phase;
		dir = phase ? (phase_dirs >> 4) : (phase_dirs & 15);
		calc_image();
	}
	return SYNC_OK;
}

void roadsign_t::rotate90()
{
	obj_t::rotate90();
	if (automatic && desc && !desc->is_private_way()) {
		// Each half byte holds the open directions of one phase and must turn on its own: 165 (10
		// and 5) becomes 90 (5 and 10).
		phase_dirs = uint8(turn_clockwise(phase_dirs & 15) | (turn_clockwise(phase_dirs >> 4) << 4));
		if (auto *win = dynamic_cast<trafficlight_info_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)))) {
			win->update_data();
		}
	}
	dir = turn_clockwise(dir);
}

// Reads or writes the record in a fixed order. Each version test guards a field that older games
// lack, so a field moved or added without one would shift all that follows.
void roadsign_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "roadsign_t");
	obj_t::rdwr(file);
	const uint32 v = file->get_version_number();
	const uint8 edition = file->get_edition_number();
	if (edition >= 14 || (env_t::previous_MELQ_data && v > 120005)) {
		file->rdwr_byte(lane_choice);
	}
	else if (file->is_loading()) {
		lane_choice = 4;
	}
	if (v >= 102003) {
		file->rdwr_byte(phase0_ticks);
		file->rdwr_byte(phase1_ticks);
	}
	else {
		uint8 ignored = 0;
		file->rdwr_byte(ignored);
		phase0_ticks = phase1_ticks = 16;
	}
	if (v >= 110007) {
		file->rdwr_byte(phase_offset);
	}
	else if (file->is_loading()) {
		phase_offset = 0;
	}
	if ((env_t::previous_MELQ_data && v > 120006) || edition >= 14) {
		file->rdwr_byte(phase_dirs);
	}
	else if (file->is_loading()) {
		// 165 is 10 * 16 + 5: north and south in phase 0, east and west in phase 1.
		phase_dirs = 165;
	}
	uint8 s = state, d = dir;
	file->rdwr_byte(s);
	file->rdwr_byte(d);
	if (file->is_loading()) {
		state = s & 3;
		// Games before 89000 stored the opposite direction.
		dir = (v < 89000 ? ribi_t::backward(d & 15) : d) & 15;
	}
	if (edition >= 22) {
		file->rdwr_bool(parent_convoy_only);
	}
	else if (file->is_loading()) {
		parent_convoy_only = false;
	}
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
	}
	else {
		char name[128] = {};
		file->rdwr_str(name, sizeof(name));
		desc = find_desc(name);
		// An unknown name is tried again under its compatibility name; if that fails too, desc
		// stays null and the name is reported as a missing pak.
		if (!desc) {
			desc = find_desc(translator::compatibility_name(name));
			if (desc) {
				dbg->warning("roadsign_t::rwdr", "roadsign/signal %s at %d,%d replaced by %s", name, get_pos().x,
				    get_pos().y, desc->get_name());
			}
			else {
				dbg->warning("roadsign_t::rwdr", "description %s for roadsign/signal at %d,%d not found! (may be ignored)",
				    name, get_pos().x, get_pos().y);
				karte_t::add_missing_paks(name, karte_t::MISSING_SIGN);
			}
		}
		if (v <= 110006 && desc && desc->is_private_way()) {
			// Private ways from these games are opened to all player numbers except 1.
			set_private_mask(0xFFFD);
		}
	}
}
