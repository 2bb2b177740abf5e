/*
 * Keeps one map tile of a building: its picture, animation, upkeep and tie to a city or factory.
 * One untyped pointer holds either tie, and is_factory tells which. set_tile picks the descriptor
 * tile and joins or leaves the world's sync list, through which sync_step ends the construction
 * phase and advances the frames. calc_image stores the season that frame_image later uses to
 * choose the image list. When loading, rdwr finds the tile first; finish_rd then books upkeep and
 * joins the city, so it must run after rdwr. The destructor undoes these registrations.
 */
#include "obj/gebaeude.h"

#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "display/velgraph16.h"
#include "gui/headquarter_info.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velfab.h"
#include "velplan.h"
#include "velskin.h"

namespace {

// Held while set_tile and the destructor change the world's list of animated buildings. It is not
// recursive, so code running under it must not call set_tile.
std::mutex sync_mutex;
/// A loaded building joining its city.
std::mutex add_to_city_mutex;

constexpr uint8 outline_palette[6] = {240, 171, 171, 76, 131, 140};
constexpr FLAGGED_PIXVAL OUTLINE_AT_LEVEL_2 = 0x480000;

// A skin that was not loaded yields the empty image instead of a null access.
image_id skin_image(const skin_desc_t *skin, uint32 i)
{
	return skin ? skin->get_image_id(i) : IMG_EMPTY;
}

/// A city building of the kind and level that a missing descriptor's name tells, or null.
const building_tile_desc_t *replace_city_building(const char *name, koord pos)
{
	using enum building_desc_t::btype;
	building_desc_t::btype kind = commercial;
	sint32 level = 0;
	const size_t length = strlen(name);
	// Names that start with a number carry the level in it, counted from 1: "012WOHN" gives
	// residential, level 11. The length tests keep name + 3 inside short names, and a number with
	// neither word stays commercial.
	if (const int value = atoi(name); value > 0 && isdigit(static_cast<unsigned char>(name[0]))) {
		if (length >= 7 && strncmp(name + 3, "WOHN", 4) == 0) {
			kind = residential;
		}
		else if (length >= 6 && strncmp(name + 3, "FAB", 3) == 0) {
			kind = industrial;
		}
		level = value - 1;
	}
	else if (length > 4 && name[3] == '_' && atoi(strrchr(name, '_') + 1) > 0) {
		// Here the first letter gives the kind and the number after the last underscore the level:
		// "RES_10_3" becomes residential, level 2. strrchr cannot return null, since name[3] is an
		// underscore.
		switch (toupper(static_cast<unsigned char>(name[0]))) {
		case 'C':
			kind = commercial;
			break;
		case 'R':
			kind = residential;
			break;
		case 'I':
			kind = industrial;
			break;
		default:
			return nullptr;
		}
		level = atoi(strrchr(name, '_') + 1) - 1;
	}
	else {
		return nullptr;
	}
	karte_t *world = karte_t::world;
	// With the timeline off the date is 0, the same value the second search below uses to drop the
	// date.
	const uint16 time = world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
	const planquadrat_t *plan = world ? world->access(pos) : nullptr;
	const climate cl = plan ? plan->get_climate() : water_climate;
	// Searches first for a house that fits date and climate, then again at the same level without
	// either condition, so that a strict setting does not lose the building.
	const auto find = [&](auto get) {
		const building_desc_t *desc = get(level, time, cl, 0, koord(1, 1), koord(1, 1));
		return desc ? desc : get(level, 0, MAX_CLIMATES, 0, koord(1, 1), koord(1, 1));
	};
	const building_desc_t *desc = nullptr;
	const char *what = "";
	switch (kind) {
	case residential:
		desc = find(hausbauer_t::get_residential);
		what = "residence";
		break;
	case industrial:
		desc = find(hausbauer_t::get_industrial);
		if (!desc) {
			// Industry has one more fallback, a residence of the same level, before the search
			// gives up.
			desc = hausbauer_t::get_residential(level, 0, MAX_CLIMATES, 0, koord(1, 1), koord(1, 1));
		}
		what = "industry";
		break;
	default:
		desc = find(hausbauer_t::get_commercial);
		what = "commercial";
		break;
	}
	if (!desc) {
		return nullptr;
	}
	dbg->message("gebaeude_t::rwdr", "replace unknown building %s with %s level %i by %s", name, what, level,
	    desc->get_name());
	// The searches ask for a size of 1 by 1, so the tile at offset 0,0 is the whole building.
	return desc->get_tile(0, 0, 0);
}

} // namespace

gebaeude_t::gebaeude_t() = default;

gebaeude_t::gebaeude_t(koord3d pos, player_t *owner, const building_tile_desc_t *new_tile) : obj_t(pos)
{
	set_owner(owner);
	if (new_tile) {
		set_tile(new_tile, true);
		// This booking is reversed in the destructor. A loaded building gets the same booking in
		// finish_rd instead.
		if (owner) {
			owner->add_maintenance(maintenance(), tile->building->get_finance_waytype());
		}
	}
	const grund_t *gr = welt() ? welt()->lookup(pos) : nullptr;
	// Where the way's slope differs from the ground's, as on a foundation, the picture is lifted
	// to the height of the way surface.
	if (gr && gr->get_weg_hang() != gr->get_grund_hang()) {
		set_yoff(static_cast<sint8>(-gr->get_weg_yoff()));
	}
}

gebaeude_t::gebaeude_t(loadsave_t *file)
{
	rdwr(file);
	// Saves up to this version get their vertical offset cleared, whatever rdwr read.
	if (file->get_version_number() <= 88001) {
		set_yoff(0);
	}
	if (tile && tile->phases >= 2 && welt()) {
		// Must follow rdwr, which resets sync to 0; set earlier, the bit would be lost while the
		// list still held this object, and the destructor would not take it out.
		welt()->get_sync_buildings().add(this);
		sync = 1;
	}
}

gebaeude_t::gebaeude_t(gebaeude_t *loaded) : obj_t(loaded->get_pos())
{
	set_xoff(loaded->get_xoff());
	set_yoff(loaded->get_yoff());
	set_owner_nr(loaded->get_owner_nr());
	// Loading books nothing yet and joins no list for these fields: they move as they are.
	std::swap(tile, loaded->tile);
	std::swap(ptr, loaded->ptr);
	is_factory = loaded->is_factory;
	remove_ground = loaded->remove_ground;
	construction_time = loaded->construction_time;
	// The sync list and the attraction list store addresses of objects. Swapping the fields would
	// leave `loaded` in them, so neither kind may be taken over this way.
	assert(!loaded->sync && (!tile || !tile->building->is_attraction()));
}

gebaeude_t::~gebaeude_t()
{
	karte_t *w = welt();
	// While the whole world is being torn down, cities, lists and owners may already be gone, so
	// nothing is unregistered.
	if (!w || w->is_destroying()) {
		return;
	}
	if (get_stadt()) {
		get_stadt()->remove_gebaeude_from_stadt(this);
	}
	if (sync) {
		std::lock_guard lock(sync_mutex);
		w->get_sync_buildings().remove(this);
	}
	if (tile && tile->building->is_attraction()) {
		w->remove_attraction(this);
	}
	// Takes back exactly what was booked, which requires tile and owner to be the ones the upkeep
	// was booked for.
	if (tile && get_owner()) {
		get_owner()->add_maintenance(-maintenance(), tile->building->get_finance_waytype());
	}
}

sint64 gebaeude_t::maintenance() const
{
	return tile && welt() ? tile->building->get_maintenance(welt()->get_settings()) : 0;
}

bool gebaeude_t::producing() const
{
	// Buildings without a factory count as producing, so their animation runs without a pause.
	const fabrik_t *fab = get_fabrik();
	return !fab || fab->is_currently_producing();
}

void gebaeude_t::set_tile(const building_tile_desc_t *new_tile, bool start_with_construction)
{
	construction_time = welt() ? welt()->get_ticks() : 0;
	// The old pictures must be marked before tile changes below, because mark_images_dirty reads
	// the current tile. During construction this step is skipped.
	if (!show_construction && tile) {
		mark_images_dirty();
	}
	show_construction = start_with_construction && !(new_tile->building->flags & building_desc_t::FLAG_NO_PIT);
	{
		std::lock_guard lock(sync_mutex);
		// A still picture needs no steps once no construction is shown. The opposite case below
		// also lists still tiles under construction, since only sync_step ends that phase. If the
		// tile is already listed and still needs steps, neither branch applies and the running
		// frame is kept.
		if (sync && new_tile->phases < 2 && !show_construction) {
			if (welt()) {
				welt()->get_sync_buildings().remove(this);
			}
			sync = 0;
			anim_frame = 0;
		}
		else if (!sync && ((new_tile->phases < 2 && show_construction) ||
		                      (new_tile->phases >= 2 && (producing() || show_construction)))) {
			// A random first frame keeps equal buildings from moving in step. The bound is raised
			// to 1 so that a tile with zero phases does not ask for an empty range.
			anim_frame = static_cast<uint8>(vel_async_rand(std::max<uint8>(new_tile->phases, 1)));
			anim_time = 0;
			if (welt()) {
				welt()->get_sync_buildings().add(this);
			}
			sync = 1;
		}
	}
	tile = new_tile;
	// Only the flag is set here; calc_image clears the ground picture. The stored season and
	// background_animated also stay as they were until calc_image runs again.
	remove_ground = tile->has_image() && !(tile->building->flags & building_desc_t::FLAG_NEED_GROUND);
	set_flag(dirty);
}

sync_steppable::sync_result gebaeude_t::sync_step(uint32 delta_t)
{
	if (show_construction) {
		if (welt()->get_ticks() - construction_time > 5000) {
			set_flag(dirty);
			// Marks the construction picture, so it has to come before show_construction is
			// cleared; afterwards get_image would return the finished building.
			mark_image_dirty(get_image(), 0);
			show_construction = 0;
			if (tile->phases <= 1) {
				// The return value takes the object off the list, and clearing sync keeps the
				// destructor from removing it a second time.
				sync = 0;
				return SYNC_REMOVE;
			}
		}
		return SYNC_OK;
	}
	if (!producing()) {
		return SYNC_OK;
	}
	anim_time = static_cast<uint16>(anim_time + delta_t);
	const uint16 period = tile->building->animation_time;
	if (anim_time <= period) {
		return SYNC_OK;
	}
	// The remainder is carried over, so the average speed holds: with a period of 300, 290 + 20 =
	// 310 advances one frame and leaves 10. A call moves on by at most one frame, even after a
	// long step.
	anim_time = static_cast<uint16>(anim_time - period);
	// If the background moves, all layers are redrawn. Otherwise it is enough to mark the front
	// image twice, once for the old frame and once for the new one after the counter moves.
	if (background_animated) {
		set_flag(dirty);
		mark_images_dirty();
	}
	else {
		mark_image_dirty(frame_image(false, 0), 0);
	}
	anim_frame++;
	if (anim_frame >= tile->phases) {
		anim_frame = 0;
	}
	if (!background_animated) {
		mark_image_dirty(frame_image(false, 0), 0);
	}
	return SYNC_OK;
}

image_id gebaeude_t::frame_image(bool background, int layer) const
{
	if (!tile) {
		return IMG_EMPTY;
	}
	// Each season has two neighbouring lists, background first: season 2 uses child 4 for the
	// background and child 5 for the front.
	const image_array_t &list = tile->get_child_or_empty<image_array_t>(2 * season + (background ? 0 : 1));
	if (layer < 0 || layer >= list.get_count()) {
		return IMG_EMPTY;
	}
	// A frame without an image of its own falls back to frame 0, so a layer may stand still while
	// others move. The range test also covers a frame number left from a tile with more phases.
	if (anim_frame != 0 && anim_frame < tile->phases) {
		const image_id image = list.get_image_id(layer, anim_frame);
		if (image != IMG_EMPTY) {
			return image;
		}
	}
	return list.get_image_id(layer, 0);
}

void gebaeude_t::calc_image()
{
	karte_t *w = welt();
	if (!tile || !w) {
		return;
	}
	grund_t *gr = w->lookup(get_pos());
	if (remove_ground && gr && gr->get_typ() == grund_t::fundament) {
		gr->set_image(IMG_EMPTY);
		gr->set_flag(grund_t::dirty);
	}
	// Inside a tunnel, away from the surface, weather does not apply, so season 0 is used there.
	if ((gr && gr->ist_tunnel() && !gr->ist_karten_boden()) || tile->seasons <= 1) {
		season = 0;
	}
	else {
		const sint32 step = std::max<sint32>(env_t::pak_tile_height_step, 1);
		// A raised building has a negative y offset, so subtracting it adds the lift to the
		// height: an offset of -16 with a step of 16 counts as one level higher. The step is at
		// least 1 to prevent division by zero.
		const sint32 z = get_pos().z - get_yoff() / step;
		const planquadrat_t *plan = w->access(get_pos().get_2d());
		uint8 wanted = w->get_season();
		if (z >= w->get_snowline() || (plan && plan->get_climate() == arctic_climate)) {
			wanted = 4;
		}
		else if (wanted == 0 && z == w->get_snowline() - 1) {
			// One level below the snow line, season 0 is replaced by a transitional one, chosen by
			// the half of the year.
			wanted = w->get_last_month() >= 6 ? 1 : 3;
		}
		// Maps the wanted season to one the tile has. With two seasons, snow (4) gives set 1 and
		// the other four give set 0; more than five seasons are treated as five.
		season = effective_season[std::min<uint8>(tile->seasons, 5) - 1][wanted];
	}
	background_animated = 0;
	if (tile->phases >= 2) {
		const image_array_t &list = tile->get_child_or_empty<image_array_t>(2 * season);
		// One non-empty image after phase 0 in any background layer is enough. sync_step relies on
		// this flag to decide how much to redraw.
		for (uint16 layer = 0; layer < list.get_count() && !background_animated; layer++) {
			for (uint8 phase = 1; phase < tile->phases; phase++) {
				if (list.get_image_id(layer, phase) != IMG_EMPTY) {
					background_animated = 1;
					break;
				}
			}
		}
	}
}

bool gebaeude_t::hidden() const
{
	if (!tile) {
		return false;
	}
	if (env_t::hide_buildings == env_t::ALL_HIDDEN_BUILDING && tile->building->get_type() < 6) {
		return true;
	}
	// City buildings are hidden at either hiding level, other types below 6 only at the strongest
	// one.
	return env_t::hide_buildings != env_t::NOT_HIDE && is_city_building();
}

image_id gebaeude_t::get_image() const
{
	if (!tile) {
		return IMG_EMPTY;
	}
	if (env_t::hide_buildings != env_t::NOT_HIDE && tile->has_image()) {
		if (is_city_building()) {
			// With transparency the ground shows paving, and the building itself is drawn over it
			// through get_outline_image and get_outline_colour.
			return env_t::hide_with_transparency ? skin_image(skinverwaltung_t::fussweg, 0)
			                                     : skin_image(skinverwaltung_t::construction_site, 0);
		}
		const uint32 type = tile->building->get_type();
		if (env_t::hide_buildings == env_t::ALL_HIDDEN_BUILDING && type < 6) {
			if (!env_t::hide_with_transparency) {
				const skin_desc_t *skin = skinverwaltung_t::construction_site;
				const uint32 count = skin ? skin->get_count() : 0;
				// Types beyond the last image share it: with three images, type 5 uses image 2. An
				// empty skin is caught first, as count - 1 would wrap around.
				return count ? skin_image(skin, std::min(type, count - 1)) : IMG_EMPTY;
			}
			const fabrik_t *fab = get_fabrik();
			if (fab && fab->get_desc() && static_cast<int>(fab->get_desc()->placement) == 1) {
				return IMG_EMPTY;
			}
			return skin_image(skinverwaltung_t::fussweg, 0);
		}
	}
	if (show_construction) {
		return skin_image(skinverwaltung_t::construction_site, 0);
	}
	return frame_image(true, 0);
}

image_id gebaeude_t::get_image(int layer) const
{
	// Upper layers vanish for every building while any hiding is on, also for those whose base
	// picture stays. This also ends the loop in mark_images_dirty after the base layer.
	if (show_construction || env_t::hide_buildings != env_t::NOT_HIDE) {
		return IMG_EMPTY;
	}
	return frame_image(true, layer);
}

image_id gebaeude_t::get_front_image() const
{
	if (show_construction || hidden()) {
		return IMG_EMPTY;
	}
	return frame_image(false, 0);
}

image_id gebaeude_t::get_outline_image() const
{
	if (env_t::hide_buildings == env_t::NOT_HIDE || !env_t::hide_with_transparency || show_construction) {
		return IMG_EMPTY;
	}
	return frame_image(true, 0);
}

FLAGGED_PIXVAL gebaeude_t::get_outline_colour() const
{
	if (env_t::hide_buildings == env_t::NOT_HIDE || !tile) {
		return 0;
	}
	if (is_city_building()) {
		return color_idx_to_rgb(240) | OUTLINE_AT_LEVEL_2;
	}
	const uint32 type = tile->building->get_type();
	if (env_t::hide_buildings == env_t::ALL_HIDDEN_BUILDING && type < 6) {
		return color_idx_to_rgb(outline_palette[type]) | OUTLINE_AT_LEVEL_2;
	}
	return 0;
}

void gebaeude_t::mark_images_dirty() const
{
	if (!tile) {
		return;
	}
	// The threshold differs by kind: a city building shows the site picture from hiding value 1,
	// others from value 2.
	const bool hide_level = !env_t::hide_with_transparency &&
	                        env_t::hide_buildings > (is_city_building() ? 0 : 1);
	const image_id first = show_construction || hide_level ? skin_image(skinverwaltung_t::construction_site, 0)
	                                                       : frame_image(true, 0);
	if (first == IMG_EMPTY) {
		return;
	}
	mark_image_dirty(first, 0);
	// Each layer lies one tile width higher on the screen: at a width of 64, layer 2 is marked at
	// -128. The loop ends at the first empty layer, so images above a gap are not marked.
	for (int layer = 1;; layer++) {
		const image_id image = get_image(layer);
		if (image == IMG_EMPTY) {
			break;
		}
		mark_image_dirty(image, static_cast<sint16>(-layer * current_tile_raster_width));
	}
}

sint32 gebaeude_t::get_passagier_level() const
{
	if (!tile) {
		return 0;
	}
	const building_desc_t *desc = tile->building;
	if (get_stadt()) {
		// The inner division rounds down before the factor applies: level 10 gives 16 / 4 = 4, and
		// a factor of 8 then makes 4 * 8 / 16 = 2. Levels 2 to 5 all count as 2.
		return ((desc->level + 6) / 4) * welt()->get_settings().passenger_factor / 16;
	}
	// Outside a city the level counts for each tile of the ground plan: level 3 on 2 by 3 tiles
	// gives 18.
	return desc->level * desc->size.x * desc->size.y;
}

sint32 gebaeude_t::get_mail_level() const
{
	if (!tile) {
		return 0;
	}
	const building_desc_t *desc = tile->building;
	const sint32 m = desc->get_mail_level();
	if (get_stadt()) {
		return ((m + 5) / 4) * welt()->get_settings().passenger_factor / 16;
	}
	return m * desc->size.x * desc->size.y;
}

bool gebaeude_t::is_same_building(const gebaeude_t *other) const
{
	if (!other || !tile || !other->tile || tile->building != other->tile->building ||
	    tile->get_layout() != other->tile->get_layout()) {
		return false;
	}
	// Position minus offset is the building's origin. Tiles at 10,5 with offset 0,0 and at 11,5
	// with offset 1,0 both give 10,5, whereas two equal houses side by side give different
	// origins.
	const koord3d a = get_pos() - tile->get_offset(), b = other->get_pos() - other->tile->get_offset();
	return a == b;
}

// The caller must make sure that tile and the world exist, since neither is checked here.
template <class F>
gebaeude_t *gebaeude_t::first_tile_where(F &&wanted) const
{
	const building_desc_t *desc = tile->building;
	const uint8 layout = tile->get_layout();
	const koord size = desc->get_size(layout);
	const koord3d origin = get_pos() - tile->get_offset();
	for (sint16 i = 0; i < size.x; i++) {
		for (sint16 j = 0; j < size.y; j++) {
			const building_tile_desc_t *part = desc->get_tile(layout, i, j);
			if (!part->has_image()) {
				continue;
			}
			const grund_t *gr = welt()->lookup(origin + koord(i, j));
			for (uint8 n = 0; gr && n < gr->get_objlist().get_top(); n++) {
				auto *building = dynamic_cast<gebaeude_t *>(gr->obj_bei(n));
				// Comparing the descriptor tile rejects other buildings on the same ground. The
				// cast also accepts classes derived from this one.
				if (building && building->tile == part && wanted(building)) {
					return building;
				}
			}
		}
	}
	return nullptr;
}

gebaeude_t *gebaeude_t::get_first_tile()
{
	if (!tile || !welt()) {
		return this;
	}
	gebaeude_t *first = first_tile_where([](const gebaeude_t *) { return true; });
	return first ? first : this;
}

void gebaeude_t::add_alter(uint32 months_as_ticks)
{
	// Moves the start back to make the building older. The time is unsigned, so the step is
	// capped: 300 minus 500 gives 0 instead of wrapping to a huge value.
	construction_time -= std::min(construction_time, months_as_ticks);
}

waytype_t gebaeude_t::get_waytype() const
{
	if (!tile) {
		return invalid_wt;
	}
	const uint32 type = tile->building->get_type();
	// extra_data is read as a waytype only for this range of types; for the rest it must not be
	// interpreted so.
	if (type >= building_desc_t::depot && type <= building_desc_t::station_extension) {
		return static_cast<waytype_t>(tile->building->extra_data);
	}
	return invalid_wt;
}

const char *gebaeude_t::get_name() const
{
	if (const fabrik_t *fab = get_fabrik()) {
		return fab->get_name();
	}
	static const char *const names[] = {
	    "Gebaeude", "Besonderes Gebaeude", "Sehenswuerdigkeit", "Denkmal", "Gebaeude", "Rathaus"};
	const uint32 type = tile ? tile->building->get_type() : 0;
	return type >= 1 && type <= 5 ? names[type] : "Gebaeude";
}

void gebaeude_t::set_fab(fabrik_t *fab)
{
	if (fab) {
		// The pointer can serve only one owner. Rebinding a city's building would turn a stadt_t
		// address into a fabrik_t, so the program stops instead.
		if (!is_factory && ptr) {
			dbg->fatal("gebaeude_t::set_fab()", "building already bound to city!");
		}
		is_factory = 1;
		ptr = fab;
	}
	else if (is_factory) {
		// Null ends a factory tie but leaves a city tie untouched. is_factory stays set, and both
		// getters then return null.
		ptr = nullptr;
	}
}

void gebaeude_t::set_stadt(stadt_t *city)
{
	// A factory tie has to be released with set_fab(nullptr) first; after that the pointer is free
	// for a city.
	if (is_factory && ptr) {
		dbg->fatal("gebaeude_t::set_stadt()", "building at (%s) already bound to factory!", get_pos().get_str());
	}
	is_factory = 0;
	ptr = city;
}

void gebaeude_t::rotate90()
{
	obj_t::rotate90();
	if (!tile) {
		return;
	}
	const building_desc_t *desc = tile->building;
	// A single tile with a single layout looks the same from each side, so nothing needs to
	// change.
	if (desc->layouts <= 1 && desc->get_area() < 2) {
		return;
	}
	static constexpr uint8 layout_rotate[16] = {1, 8, 5, 10, 3, 12, 7, 14, 9, 0, 13, 2, 11, 4, 15, 6};
	const uint8 layout = tile->get_layout();
	const koord offset = tile->get_offset();
	const uint8 layouts = std::max<uint8>(desc->layouts, 1);
	uint8 new_layout;
	if (desc->get_type() == 0 || layouts <= 4) {
		// A quarter turn steps the layout back by one: with four layouts 0 becomes 3, with two 0
		// and 1 swap. The eight-layout case below does the same within each group of four, so 4
		// becomes 7.
		new_layout = static_cast<uint8>(((layout + 3) % layouts) & 3);
	}
	else if (desc->get_type() >= building_desc_t::residential && layouts == 8) {
		new_layout = static_cast<uint8>(((layout - 1) & 3) | (layout & 4));
	}
	else {
		new_layout = static_cast<uint8>(layout_rotate[layout & 15] % layouts);
	}
	koord new_offset;
	// A building of one layout that cannot turn has no turned form: its tiles only trade places.
	if (layouts == 1 && !factory_builder_t::can_rotate(desc)) {
		// Of two successive quarter turns one keeps the offset and the other mirrors it, which
		// together make a half turn. On 2 by 3 tiles, 0,0 is mirrored to 1,2.
		new_offset = welt()->get_settings().rotation & 1 ? offset
		                                                 : koord(desc->size.x - 1 - offset.x, desc->size.y - 1 - offset.y);
	}
	else {
		// d is the depth of the plan before the turn, as odd layouts have the sides swapped. On 2
		// by 3 tiles in layout 0, offset 1,0 becomes 2,1, which fits the turned 3 by 2 plan.
		const sint16 d = layout & 1 ? desc->size.x : desc->size.y;
		new_offset = koord(static_cast<sint16>(d - 1 - offset.y), offset.x);
	}
	const koord bounds = desc->get_size(new_layout);
	if (new_offset.x < 0 || new_offset.y < 0 || new_offset.x >= bounds.x || new_offset.y >= bounds.y ||
	    new_layout >= layouts) {
		// The descriptor has no tile for the turned place. The old tile is kept, and the world is
		// barred from saving in this state.
		welt()->set_unclean_rotation();
		welt()->set_unsaveable();
		return;
	}
	// set_tile restarts the construction time, so the building's age is put back after the swap.
	const uint32 kept = construction_time;
	set_tile(desc->get_tile(new_layout, new_offset.x, new_offset.y), false);
	construction_time = kept;
	if (desc->get_type() == building_desc_t::harbour) {
		return;
	}
	if (!tile->has_image()) {
		if (get_fabrik()) {
			welt()->set_unclean_rotation();
			welt()->set_unsaveable();
		}
		else if (new_offset != koord(0, 0)) {
			// Saving identifies a tile by name and index. Away from the origin, a tile without an
			// image is not trusted to survive that, so saving is barred.
			welt()->set_unsaveable();
		}
	}
}

void gebaeude_t::cleanup(player_t *player)
{
	if (tile) {
		sint64 cost = welt()->get_settings().cost_multiply_remove_haus;
		const uint32 type = tile->building->get_type();
		// Types outside 8 to 36 pay by size: level 2 costs three times the base amount, whereas
		// the types inside pay it once per tile.
		if (type < 8 || type > 36) {
			cost *= tile->building->level + 1;
		}
		player_t::book_construction_costs(player, cost, get_pos().get_2d(), tile->building->get_finance_waytype());
		// Neighbours are adjusted while this tile still stands, because its layout and position
		// decide which ends they show.
		if (tile->building->layouts >= 2 && !tile->building->is_city_building()) {
			show_station_ends();
		}
	}
	mark_images_dirty();
}

void gebaeude_t::show_station_ends() const
{
	const grund_t *gr = welt()->lookup(get_pos());
	if (!gr) {
		return;
	}
	const sint8 step = std::max<sint8>(env_t::pak_tile_height_step, 1);
	// Starts from the height of the way surface, so that a station on a raised way finds its
	// neighbours on the upper level.
	const sint8 z = static_cast<sint8>(get_pos().z + gr->get_weg_yoff() / step);
	const uint8 layout = tile->get_layout();
	const bool odd = layout & 1;
	// The next tile gets the end image of its far side (4), the previous one of its near side (2).
	const std::pair<koord, uint8> neighbours[] = {
	    {odd ? koord(1, 0) : koord(0, 1), 4}, {odd ? koord(-1, 0) : koord(0, -1), 2}};
	for (const auto &[offset, end] : neighbours) {
		const planquadrat_t *plan = welt()->access(get_pos().get_2d() + offset);
		if (!plan) {
			continue;
		}
		const grund_t *next = plan->get_boden_in_hoehe(z);
		if (!next) {
			next = plan->get_boden_in_hoehe(static_cast<sint8>(z - 1));
			// Ground one level lower joins only if its way rises by exactly one step and so meets
			// this tile's height.
			if (next && next->get_weg_yoff() / step != 1) {
				next = nullptr;
			}
		}
		auto *gb = next ? static_cast<gebaeude_t *>(next->suche_obj(obj_t::gebaeude)) : nullptr;
		if (!gb || !gb->tile) {
			continue;
		}
		const building_desc_t *desc = gb->tile->building;
		const uint8 their_layout = gb->tile->get_layout();
		const uint8 new_layout = their_layout | end;
		// Adding the end bit keeps the axis: layout 1 with end 4 becomes 5. The change is made
		// only along the same axis and when the descriptor has that layout; with five layouts, 5
		// is out of range and the neighbour stays as it is.
		if (desc->layouts >= 5 && (their_layout & 1) == (layout & 1) && new_layout < desc->layouts) {
			const koord k = gb->tile->get_offset();
			gb->set_tile(desc->get_tile(new_layout, k.x, k.y), false);
		}
	}
}

void gebaeude_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	if (!tile || get_fabrik()) {
		return;
	}
	if (show_construction) {
		buf.append(translator::translate("Baustelle"));
		buf.append("\n");
		return;
	}
	const building_desc_t *desc = tile->building;
	const char *name = translator::translate(desc->get_name());
	// Addresses are compared, not texts: getting the same pointer back means no translation was
	// found, and a city building then gets a general name.
	if (name == desc->get_name() && desc->is_city_building()) {
		static const char *const generic[] = {"residential house", "shops and stores", "industrial building"};
		name = translator::translate(generic[desc->get_type() - building_desc_t::residential]);
	}
	std::string text = name;
	while (!text.empty() && text.back() == '\n') {
		text.pop_back();
	}
	// Single line breaks become spaces, while a pair is kept as a paragraph break:
	// "Old\nMill\n\nBuilt" turns into "Old Mill\n\nBuilt".
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] == '\n') {
			if (i + 1 < text.size() && text[i + 1] == '\n') {
				i++;
			}
			else {
				text[i] = ' ';
			}
		}
	}
	buf.append(text.c_str());
	buf.append("\n\n");
	if (const stadt_t *city = get_stadt()) {
		buf.printf(translator::translate("Town: %s\n"), city->get_name());
	}
	const uint32 type = desc->get_type();
	if (type < 8 || type > 36) {
		buf.printf("%s: %d\n", translator::translate("Passagierrate"), get_passagier_level());
		buf.printf("%s: %d\n", translator::translate("Postrate"), get_mail_level());
	}
	// Dates count months, so dividing by 12 leaves the year: 23190 gives 1932.
	buf.printf("%s%u", translator::translate("\nBauzeit von"), desc->intro_date / 12u);
	if (desc->retire_date != building_desc_t::DEFAULT_RETIRE_DATE) {
		buf.printf("%s%u", translator::translate("\nBauzeit bis"), desc->retire_date / 12u);
	}
	buf.append("\n");
	if (!get_owner()) {
		const sint64 value = -(desc->level + 1) * welt()->get_settings().cost_multiply_remove_haus / 100;
		buf.printf("\n%s: %ld$\n", translator::translate("Wert"), static_cast<long>(value));
	}
	if (*desc->get_author_text()) {
		buf.append("\n");
		buf.printf(translator::translate("Constructed by %s"), desc->get_author_text());
	}
	// For the developer only: a player's window has no use for layout numbers.
	if (env_t::verbose_debug < log_t::LEVEL_DEBUG) {
		return;
	}
	// A window asks: the answer must not draw from the synchronous generator.
	const koord origin = get_pos().get_2d() - tile->get_offset();
	buf.printf("\n\nrotation %i best layout %i\n", tile->get_layout(),
	    stadt_t::orient_city_building(origin, desc, koord(3, 3), false));
}

void gebaeude_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "gebaeude_t");
	// A building tied to a factory must not be saved through this method.
	assert(!get_fabrik() || file->is_loading());
	obj_t::rdwr(file);
	char name[128] = {};
	if (file->is_saving()) {
		const char *saved = tile->building->get_name();
		file->rdwr_str(saved);
	}
	else {
		file->rdwr_str(name, sizeof(name));
	}
	sint16 index = tile ? static_cast<sint16>(tile->index) : 0;
	file->rdwr_short(index);
	file->rdwr_long(construction_time);
	if (file->get_version_number() <= 99005) {
		// The old byte is read into a copy only to keep the stream in place; the list membership
		// is decided after loading.
		uint8 old_sync = sync;
		file->rdwr_byte(old_sync);
	}
	// The tie is saved as the city's place in the world's list, with -1 for none. This only works
	// if the cities are already in the same order when buildings are loaded.
	sint32 city_index = -1;
	if (file->is_saving() && get_stadt()) {
		const auto &cities = welt()->get_cities();
		for (uint32 i = 0; i < cities.get_count(); i++) {
			if (cities[i] == get_stadt()) {
				city_index = static_cast<sint32>(i);
			}
		}
		if (city_index < 0) {
			dbg->fatal("gebaeude_t::rdwr()", "not contained");
		}
	}
	if (file->get_version_number() >= 99014) {
		file->rdwr_long(city_index);
	}
	if (file->is_saving()) {
		return;
	}
	// The search goes from exact to rough: the saved name, its compatibility name, a known station
	// word within the name, and last a city building of similar level. Each step runs only if the
	// ones before found nothing.
	tile = hausbauer_t::find_tile(name, index);
	if (!tile) {
		const char *replacement = translator::compatibility_name(name);
		tile = hausbauer_t::find_tile(replacement, index);
		if (tile) {
			dbg->message("gebaeude_t::rdwr()", "%s replaced by %s, tile %i", name, replacement, index);
		}
		else {
			dbg->message("gebaeude_t::rdwr()", "neither %s nor %s, tile %i not found, try other replacement",
			    replacement, name, index);
		}
	}
	if (!tile) {
		for (const char *word : {"TrainStop", "BusStop", "ShipStop", "PostOffice", "StationBlg"}) {
			// The first word contained in the name decides, even if its tile does not exist; the
			// search then goes on with the city buildings.
			if (strstr(name, word)) {
				tile = hausbauer_t::find_tile(word, index);
				break;
			}
		}
	}
	if (!tile) {
		tile = replace_city_building(name, get_pos().get_2d());
	}
	if (!tile) {
		dbg->warning("gebaeude_t::rwdr", "description %s for building at %d,%d not found (will be removed)!", name,
		    get_pos().x, get_pos().y);
		if (welt()) {
			welt()->add_missing_paks(name, karte_t::MISSING_BUILDING);
		}
	}
	else {
		if (tile->building->get_type() == building_desc_t::monument) {
			// A monument standing in the loaded world must not be listed as unbuilt any longer.
			hausbauer_t::unbuilt_monuments.remove(tile->building);
		}
		remove_ground = tile->has_image() && !(tile->building->flags & building_desc_t::FLAG_NEED_GROUND);
	}
	// A missing tile keeps its city tie too, so that the destructor can still take the building
	// out of the city.
	if (city_index != -1 && (!tile || tile->building->is_connected_with_town())) {
		const auto &cities = welt()->get_cities();
		if (city_index < 0 || static_cast<uint32>(city_index) >= cities.get_count()) {
			// A damaged index loses the binding instead of ending the program.
			file->report_corrupt("gebaeude_t::rdwr()", "index out of bounds: %i not in 0..%d", city_index,
			    static_cast<int>(cities.get_count()) - 1);
		}
		else {
			ptr = cities[static_cast<uint32>(city_index)];
			is_factory = 0;
		}
	}
	anim_frame = 0;
	anim_time = 0;
	sync = 0;
	if (tile && tile->building->is_attraction() && welt()) {
		welt()->add_attraction(this);
	}
}

void gebaeude_t::finish_rd()
{
	// The loading code books no upkeep, so it is done once here, with owner and tile known.
	if (tile && get_owner()) {
		get_owner()->add_maintenance(maintenance(), tile->building->get_finance_waytype());
	}
	// Only the origin tile joins the city, so a building of several tiles is entered once. Without
	// a saved tie it goes to the nearest city, if there is one.
	if (tile && tile->get_offset() == koord(0, 0)) {
		if (tile->building->is_connected_with_town()) {
			stadt_t *city = get_stadt() ? get_stadt() : welt()->find_nearest_city(get_pos().get_2d());
			if (city) {
				std::lock_guard lock(add_to_city_mutex);
				city->add_gebaeude_to_stadt(this, true);
			}
		}
		else if (!get_fabrik()) {
			ptr = nullptr;
		}
	}
	// Needs the tile found by rdwr and the ground below, and sets the season that was not saved.
	calc_image();
}

void gebaeude_t::show_info()
{
	if (fabrik_t *fab = get_fabrik()) {
		fab->open_info_window();
		return;
	}
	// The count is compared below to see whether the city or headquarters call really opened a new
	// window.
	const int open_windows = win_get_open_count();
	stadt_t *city = is_townhall() ? get_stadt() : nullptr;
	player_t *owner = is_headquarter() ? get_owner() : nullptr;
	if (city) {
		city->open_info_window();
	}
	else if (owner) {
		headquarter_info_t::open(owner);
	}
	if (!tile || (tile->building->flags & building_desc_t::FLAG_NO_INFO)) {
		return;
	}
	// A town hall or headquarters shows its building window only if the setting asks for it and no
	// other window has just opened, as when the city's window was already there.
	if ((city || owner) && (!env_t::townhall_info || win_get_open_count() != open_windows)) {
		return;
	}
	// One window for the whole building, whichever of its tiles was clicked.
	if (first_tile_where(
	        [](const gebaeude_t *building) { return win_get_magic(reinterpret_cast<ptrdiff_t>(building)); })) {
		return;
	}
	// The qualified call skips virtual dispatch. A plain call would enter this method again on the
	// first tile and never end.
	get_first_tile()->obj_t::show_info();
}
