// The two-click tools: a start, a preview while the cursor moves, and the work between start and end.
#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "descriptor/ground_desc.h"
#include "descriptor/image_list.h"
#include "descriptor/skin_desc.h"
#include "display/velgraph16.h"
#include "gui/velwin.h"
#include "network/memory_rw.h"
#include "obj/zeiger.h"
#include "veldebug.h"
#include "velplan.h"
#include "velskin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Gives an empty image when the marker graphics are not loaded or the index is past their end.
image_id marker_image(uint32 n)
{
	const ground_desc_t *marker = ground_desc_t::marker;
	if (!marker || n >= marker->get_images().get_count()) {
		return IMG_EMPTY;
	}
	return marker->get_images().get_image_id(n, 0);
}

} // namespace

two_click_tool_t::~two_click_tool_t()
{
	// No object list deletes a cursor object, so the tool takes its own off the map.
	cleanup(true);
}

// Carries the state between the clicks: whether a start is still awaited, and the start itself.
// The same calls read and write, so the order of the four values is fixed.
void two_click_tool_t::rdwr_custom_data(memory_rw_t *packet)
{
	uint8 first = first_click ? 1 : 0;
	packet->rdwr_byte(first);
	first_click = first != 0;
	sint16 x = start.x, y = start.y;
	sint8 z = start.z;
	packet->rdwr_short(x);
	packet->rdwr_short(y);
	packet->rdwr_byte(z);
	start = koord3d(x, y, z);
}

// Puts the tool back to waiting for a first click and drops all markers. The start known to the
// world is reset only for a local call, so that a command from elsewhere does not disturb this
// machine's display.
bool two_click_tool_t::init(player_t *)
{
	first_click = true;
	start = koord3d::invalid;
	if ((flags & WFL_LOCAL) && karte_t::world) {
		karte_t::world->set_tool_start(koord3d::invalid);
	}
	cleanup(true);
	return true;
}

image_id two_click_tool_t::get_marker_image() const
{
	const skin_desc_t *skin = skinverwaltung_t::bauigelsymbol;
	return skin ? skin->get_image_id(0) : IMG_EMPTY;
}

void two_click_tool_t::start_at(koord3d &new_start)
{
	// first_click and start change together and for every caller, while the marker and the world's
	// tool start belong to the local display alone.
	first_click = false;
	start = new_start;
	karte_t *world = karte_t::world;
	if ((flags & WFL_LOCAL) && world) {
		world->set_tool_start(start);
		grund_t *gr = world->lookup(start);
		// A grid tool may start at a height without ground; its marker is then placed on the
		// surface of that square.
		if (!gr && is_grid_tool()) {
			gr = world->lookup_kartenboden(start.get_2d());
		}
		cleanup(true);
		start_marker = new zeiger_t(start, nullptr);
		start_marker->set_image(get_marker_image());
		if (gr) {
			gr->obj_add(start_marker);
		}
	}
	dbg->message("two_click_tool_t::start_at", "Setting start to %s", start.get_str());
}

namespace {

/// Takes the marker off its ground, and a ground made only for the preview off the map.
void remove_marker(zeiger_t *marker)
{
	marker->mark_image_dirty(marker->get_image(), 0);
	marker->mark_image_dirty(marker->get_front_image(), 0);
	karte_t *world = karte_t::world;
	grund_t *gr = world ? world->lookup(marker->get_pos()) : nullptr;
	if (gr) {
		gr->obj_remove(marker);
	}
	// Off its ground already: the destructor would look for it there once more.
	marker->set_flag(obj_t::not_on_map);
	delete marker;
	// A tunnel or elevated ground with neither a way nor a power line is taken to be made for the
	// preview. Anything else under the marker stays.
	if (gr && (gr->get_typ() == grund_t::tunnelboden || gr->get_typ() == grund_t::monorailboden) && !gr->hat_wege() &&
	    !gr->get_objlist().get_leitung()) {
		planquadrat_t *plan = world->access(gr->get_pos().get_2d());
		const koord3d pos = gr->get_pos();
		// The ground is deleted only once the square has let go of it, so the map keeps no pointer
		// to freed memory.
		if (plan && plan->boden_entfernen(gr)) {
			delete gr;
		}
		assert(!world->lookup(pos));
		(void)pos;
	}
}

} // namespace

// With false only the preview goes and the start marker stays, as move needs between two pointer
// positions. With true the start goes as well.
void two_click_tool_t::cleanup(bool delete_start_marker)
{
	if (start_marker && delete_start_marker) {
		start_marker->mark_image_dirty(start_marker->get_image(), 0);
		if (karte_t *world = karte_t::world) {
			if (grund_t *gr = world->lookup(start_marker->get_pos())) {
				gr->obj_remove(start_marker);
			}
			else if (grund_t *surface = world->lookup_kartenboden(start_marker->get_pos().get_2d())) {
				// Matches start_at, which may have put the marker on the surface although its own
				// position has no ground.
				surface->obj_remove(start_marker);
			}
		}
		start_marker->set_flag(obj_t::not_on_map);
		delete start_marker;
		start_marker = nullptr;
	}
	while (!markers.empty()) {
		remove_marker(markers.remove_first());
	}
	win_set_static_tooltip(nullptr);
}

void two_click_tool_t::mark_ground(koord3d pos)
{
	karte_t *world = karte_t::world;
	grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!gr) {
		return;
	}
	const int g = gr->get_grund_hang();
	const int w = gr->get_weg_hang();
	int m = 0;
	// A slope holds four corner heights as base 3 digits, and m takes the higher of ground and way
	// at each corner. Ground 4 (digits 1, 1, 0, 0 from the lowest) and way 28 (1, 0, 0, 1) give 1,
	// 1, 0, 1, which is 31.
	for (int digit = 1; digit <= 27; digit *= 3) {
		m += std::max((g / digit) % 3, (w / digit) % 3) * digit;
	}
	auto *marker = new zeiger_t(gr->get_pos(), nullptr);
	marker->set_foreground_image(marker_image(uint32(g % 27)));
	// The front image leaves out the highest digit and falls in 0 to 26; the back image leaves out
	// the second lowest and falls in 27 to 53. For ground 4 and m 31 that is front 4 and back 27 +
	// 1 + 3 * 3 = 37.
	marker->set_image(marker_image(uint32(27 + (m % 3) + 3 * (m / 9))));
	marker->mark_image_dirty(marker->get_image(), 0);
	gr->obj_add(marker);
	markers.insert(marker);
}

void two_click_tool_t::mark_rectangle(koord a, koord b)
{
	karte_t *world = karte_t::world;
	const koord last = world->get_size() - koord(1, 1);
	// The corners may come in any order and lie off the map. On a map 64 wide, x 70 and 60 become
	// 60 to 63; a rectangle wholly outside leaves an empty range and marks nothing.
	const koord lo(std::max<sint16>(std::min(a.x, b.x), 0), std::max<sint16>(std::min(a.y, b.y), 0));
	const koord hi(std::min(std::max(a.x, b.x), last.x), std::min(std::max(a.y, b.y), last.y));
	for (sint16 x = lo.x; x <= hi.x; x++) {
		for (sint16 y = lo.y; y <= hi.y; y++) {
			if (const grund_t *gr = world->lookup_kartenboden(koord(x, y))) {
				mark_ground(gr->get_pos());
			}
		}
	}
}

bool two_click_tool_t::is_work_here_network_save(player_t *player, koord3d pos)
{
	if (!first_click || (one_click && !(flags & WFL_CTRL))) {
		return false;
	}
	const char *error = "";
	const uint8 v = is_valid_pos(player, pos, error, koord3d::invalid);
	dbg->message("two_click_tool_t::is_work_here_network_save", "Position %s valid=%d", pos.get_str(), v);
	// For a tool without one_click this mirrors the choice in work: true means that the click
	// would be refused or would only set a start, so do_work would not run.
	return v == 0 || !(v & VALID_ONE) || ((v & VALID_TWO) && (flags & WFL_CTRL));
}

const char *two_click_tool_t::work(player_t *player, koord3d pos)
{
	// The marker's position takes precedence over the stored start. It has to be read before the
	// cleanup below deletes the marker.
	if (!first_click && start_marker) {
		start = start_marker->get_pos();
	}
	// The preview goes before the position is tested, so that is_valid_pos and do_work do not meet
	// grounds that exist only for display.
	cleanup(true);
	const char *error = "";
	const uint8 v = is_valid_pos(player, pos, error, first_click ? koord3d::invalid : start);
	dbg->message("two_click_tool_t::work", "Position %s valid=%d", pos.get_str(), v);
	if (v == 0) {
		// The keys are cleared before init because a derived init may react to them: the tunnel
		// tool opens its options window on Ctrl.
		flags &= ~(WFL_SHIFT | WFL_CTRL);
		init(player);
		return error ? error : "";
	}
	if (first_click) {
		// A position valid for both uses is worked at once, unless Ctrl asks for a start instead.
		if (one_click || ((v & VALID_ONE) && !((v & VALID_TWO) && (flags & WFL_CTRL)))) {
			dbg->message("two_click_tool_t::work", "Call tool at %s", pos.get_str());
			return do_work(player, pos, koord3d::invalid);
		}
		dbg->message("two_click_tool_t::work", "Setting start to %s", pos.get_str());
		start_at(pos);
		return error;
	}
	if (v & VALID_TWO) {
		dbg->message("two_click_tool_t::work", "Setting end to %s", pos.get_str());
		error = do_work(player, start, pos);
	}
	flags &= ~(WFL_SHIFT | WFL_CTRL);
	init(player);
	return error;
}

const char *two_click_tool_t::move(player_t *player, uint16 buttonstate, koord3d pos)
{
	dbg->message("two_click_tool_t::move", "Button: %d, Pos: %s", buttonstate, pos.get_str());
	// Without a button only a start set by a first click has a preview to follow the pointer.
	if (buttonstate == 0 && first_click) {
		return "";
	}
	// A button held on the start itself drops the old start; the code below then treats the
	// position as a new one.
	if (buttonstate != 0 && pos == start) {
		init(player);
	}
	const char *error = nullptr;
	if (start == koord3d::invalid) {
		cleanup(true);
		const uint8 v = is_valid_pos(player, pos, error, koord3d::invalid);
		if (v == 0 || error) {
			return error;
		}
		if (v & VALID_TWO) {
			start_at(pos);
		}
		return "";
	}
	// The old preview is removed even if the new position turns out invalid, so no outdated route
	// stays on the map.
	cleanup(false);
	if (start_marker) {
		start = start_marker->get_pos();
	}
	const uint8 v = is_valid_pos(player, pos, error, start);
	if (v == 0 || error) {
		return error;
	}
	if (v & VALID_TWO) {
		display_show_load_pointer(1);
		mark_tiles(player, start, pos);
		display_show_load_pointer(0);
	}
	return "";
}
