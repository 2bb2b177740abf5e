/*
 * Implements what all map objects share: leaving the map on destruction, ownership, saving,
 * turning and drawing. An object knows its position, and the ground there holds a pointer back, so
 * the destructor must clear that pointer. display() draws the back images and display_after() the
 * front one, both scaling the object's offsets to the zoom, while mark_image_dirty() repeats the
 * placement to find the area to redraw. Owner number 15 means no owner throughout.
 */
#include "velobj.h"

#include <array>
#include <cassert>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/obj_info.h"
#include "obj/repositioning.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// Built at compile time; types not listed keep 255, the same value get_priority() returns for a
// type outside 0..255.
constexpr std::array<uint8, 256> type_to_pri = [] {
	std::array<uint8, 256> table{};
	table.fill(255);
	const std::pair<int, uint8> known[] = {{1, 50}, {2, 254}, {3, 200}, {4, 200}, {5, 200}, {6, 3}, {7, 3},
	    {8, 6}, {9, 2}, {10, 2}, {12, 1}, {13, 1}, {14, 1}, {15, 5}, {16, 150}, {17, 4}, {18, 4}, {19, 6},
	    {20, 7}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 8}, {26, 0}, {27, 9}, {28, 3}, {29, 1}, {30, 1},
	    {31, 1}, {64, 100}, {65, 100}, {66, 100}, {67, 100}, {68, 100}, {69, 100}, {70, 100}, {80, 100},
	    {81, 101}, {82, 101}};
	for (const auto &[type, pri] : known) {
		table[type] = pri;
	}
	return table;
}();

constexpr FLAGGED_PIXVAL TRANSPARENT75_OUTLINE = 0x680000;

/// The image offset of a convoy vehicle's kind, in pixels; (0, 0) for every other object.
koord kind_image_offset(const obj_t *obj)
{
	// The cast fails for moving objects that are not convoy vehicles, and they get no shift.
	const auto *vehicle = dynamic_cast<const vehicle_t *>(obj);
	return vehicle && vehicle->get_desc() ? repositioning_t::get_offset(vehicle->get_desc()->get_name()) : koord(0, 0);
}
constexpr uint16 HIGHLIGHT_COLOR = 131;

} // namespace

uint8 obj_t::get_priority(sint16 type)
{
	return type >= 0 && type < 256 ? type_to_pri[type] : 255;
}

karte_t *obj_t::welt()
{
	assert(karte_t::world);
	return karte_t::world;
}

obj_t::obj_t() = default;

obj_t::obj_t(koord3d pos) : pos(pos) {}

obj_t::~obj_t()
{
	// The windows of objects are known by the object's address; none may outlive it.
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	// Objects that were never placed, or that die after the world, have no ground to leave.
	if (get_flag(not_on_map) || !karte_t::world) {
		return;
	}
	karte_t *const world = karte_t::world;
	if (!world->is_within_limits(pos.get_2d())) {
		return;
	}
	grund_t *gr = world->lookup(pos);
	// The usual way out: the ground at the stored position knew the object. The rest handles a
	// position that no longer matches the ground holding it.
	if (gr && gr->obj_remove(this)) {
		return;
	}
	dbg->warning("obj_t::~obj_t()", "couldn't remove %p from %d,%d,%d", static_cast<void *>(this), pos.x, pos.y, pos.z);
	// A ground that kept the object would keep a pointer to freed memory: its own square first, then every other.
	grund_t *holder = world->access(pos.get_2d())->get_boden_von_obj(this);
	// Both loops also test holder, so the search of the whole map ends at the first ground found
	// and is skipped if the object's own square had it.
	for (sint16 y = 0; !holder && y < world->get_size().y; y++) {
		for (sint16 x = 0; !holder && x < world->get_size().x; x++) {
			holder = world->access_nocheck(koord(x, y))->get_boden_von_obj(this);
		}
	}
	if (holder) {
		holder->obj_remove(this);
		const koord3d at = holder->get_pos();
		dbg->warning("obj_t::~obj_t()", "removed %p from %d,%d,%d, but it should have been on %d,%d,%d",
		    static_cast<void *>(this), at.x, at.y, at.z, pos.x, pos.y, pos.z);
	}
}

void obj_t::set_owner(player_t *player)
{
	owner_n = karte_t::sp2num(player);
}

player_t *obj_t::get_owner() const
{
	return owner_n == 15 ? nullptr : welt()->get_player(owner_n);
}

const char *obj_t::is_deletable(const player_t *player)
{
	if (owner_n == 15) {
		return nullptr;
	}
	const player_t *owner = welt()->get_player(owner_n);
	// Null means that removal is allowed. The owner and the public player may remove an owned
	// object; if the slot has no player, only the public player may. A null player gets the
	// refusal text.
	if ((owner && owner == player) || (player && player == welt()->get_public_player())) {
		return nullptr;
	}
	return "Der Besitzer erlaubt das Entfernen nicht";
}

void obj_t::info(cbuffer_t &buf) const
{
	char owner[256];
	if (owner_n == 15) {
		tstrncpy(owner, translator::translate("Kein Besitzer\n"), sizeof(owner));
	}
	else if (owner_n == 1) {
		tstrncpy(owner, translator::translate("Eigenbesitz\n"), sizeof(owner));
	}
	else {
		const player_t *player = get_owner();
		tstrncpy(owner, player ? player->get_name() : "", sizeof(owner));
	}
	size_t len = strlen(owner);
	// The translated texts may end in line breaks and names in blanks; they are trimmed so that
	// the fixed blank line below is the only spacing.
	while (len > 0 && (owner[len - 1] == ' ' || owner[len - 1] == '\n' || owner[len - 1] == '\t' || owner[len - 1] == '\r')) {
		owner[--len] = 0;
	}
	buf.append(owner);
	if (buf.len() > 0) {
		buf.append("\n\n");
	}
}

void obj_t::show_info()
{
	obj_infowin_t::open_once(this, [this] { return new obj_infowin_t(this); });
}

void obj_t::rotate90()
{
	pos.rotate90(welt()->get_size().y - 1);
	if (xoff != 0) {
		// Turning swaps the axes, with y counting half of x on the screen: (8,4) becomes (-8,4).
		// The new x is computed first because the next line overwrites yoff.
		const sint8 new_xoff = -2 * yoff;
		yoff = xoff / 2;
		xoff = new_xoff;
	}
}

void obj_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "obj_t");
	// Only files before this version carry the position here; for newer ones pos is left as it is.
	if (file->get_version_number() < 101000) {
		pos.rdwr(file);
	}
	uint8 owner = owner_n;
	file->rdwr(xoff, yoff, owner);
	if (file->is_loading()) {
		// The mask keeps the loaded slot within 0..15.
		owner_n = owner & 15;
	}
}

void obj_t::display(int xpos, int ypos, sint8 clip_num) const
{
	const image_id image = get_image();
	const image_id outline = get_outline_image();
	if (image == IMG_EMPTY && outline == IMG_EMPTY) {
		return;
	}
	const int raster = current_tile_raster_width;
	if (is_moving()) {
		// The cast relies on is_moving() being true only for objects derived from vehicle_base_t.
		static_cast<const vehicle_base_t *>(this)->get_screen_offset(xpos, ypos, raster);
		const koord shift = kind_image_offset(this);
		xpos += shift.x;
		ypos += shift.y;
	}
	// Offsets are stored for a tile 64 pixels wide: with a raster of 128, an xoff of 8 becomes 16
	// pixels.
	xpos += (xoff * raster) >> 6;
	ypos += (yoff * raster) >> 6;
	const bool is_dirty = get_flag(dirty);
	if (image != IMG_EMPTY) {
		const player_t *owner = owner_n == 15 ? nullptr : get_owner();
		image_id layer_image = image;
		int y = ypos;
		// Tall objects consist of stacked images. Each further layer is drawn one raster higher,
		// until get_image() returns the empty image.
		for (int layer = 1; layer_image != IMG_EMPTY; layer_image = get_image(layer++), y -= raster) {
			if (owner_n == 15) {
				display_normal(layer_image, xpos, y, 0, true, is_dirty, clip_num);
			}
			else if (show_owner && owner) {
				const FLAGGED_PIXVAL color = color_idx_to_rgb(owner->get_player_color1() + 2) | TRANSPARENT75_OUTLINE;
				display_blend(layer_image, xpos, y, owner_n, color, false, is_dirty, clip_num);
			}
			else {
				display_color(layer_image, xpos, y, owner_n, true, is_dirty, clip_num);
			}
		}
	}
	const FLAGGED_PIXVAL highlight_color = color_idx_to_rgb(HIGHLIGHT_COLOR) | TRANSPARENT75_OUTLINE;
	if (outline == IMG_EMPTY) {
		if (get_flag(highlight)) {
			display_blend(get_image(), xpos, ypos, owner_n, highlight_color, false, is_dirty, clip_num);
		}
	}
	else if (const FLAGGED_PIXVAL color = get_outline_colour(); color & 0x780000) {
		display_blend(outline, xpos, ypos, owner_n, color, false, is_dirty, clip_num);
	}
	else if (get_flag(highlight)) {
		display_blend(get_image(), xpos, ypos, owner_n, highlight_color, false, is_dirty, clip_num);
	}
}

void obj_t::display_after(int xpos, int ypos, sint8 clip_num) const
{
	const image_id image = get_front_image();
	if (image == IMG_EMPTY) {
		return;
	}
	const int raster = current_tile_raster_width;
	xpos += (xoff * raster) >> 6;
	ypos += (yoff * raster) >> 6;
	const bool is_dirty = get_flag(dirty);
	const FLAGGED_PIXVAL highlight_color = color_idx_to_rgb(HIGHLIGHT_COLOR) | TRANSPARENT75_OUTLINE;
	if (owner_n == 15) {
		if (get_flag(highlight)) {
			display_blend(image, xpos, ypos, 15, highlight_color, false, is_dirty, clip_num);
		}
		else {
			display_normal(image, xpos, ypos, 0, true, is_dirty, clip_num);
		}
		return;
	}
	const player_t *owner = get_owner();
	// The owner colouring takes precedence here and hides the highlight, whereas display() blends
	// the highlight on top.
	if (show_owner && owner) {
		const FLAGGED_PIXVAL color = color_idx_to_rgb(owner->get_player_color1() + 2) | TRANSPARENT75_OUTLINE;
		display_blend(image, xpos, ypos, owner_n, color, false, is_dirty, clip_num);
	}
	else if (get_flag(highlight)) {
		display_blend(image, xpos, ypos, owner_n, highlight_color, false, is_dirty, clip_num);
	}
	else {
		display_color(image, xpos, ypos, owner_n, true, is_dirty, clip_num);
	}
}

void obj_t::mark_image_dirty(image_id image, sint16 yoff_px) const
{
	if (image == IMG_EMPTY) {
		return;
	}
	const int raster = tile_raster_width;
	int vx = 0, vy = 0;
	if (is_moving()) {
		static_cast<const vehicle_base_t *>(this)->get_screen_offset(vx, vy, raster);
		// Where display() draws it: an image offset that only moved the picture would leave its old place behind.
		const koord shift = kind_image_offset(this);
		// The shift must match display(), or the redrawn area would miss the picture.
		vx += shift.x;
		vy += shift.y;
	}
	const viewport_t *viewport = welt()->get_viewport();
	const scr_coord s = viewport->get_screen_coord(pos, koord(xoff, yoff));
	display_mark_img_dirty(image, s.x + vx, s.y + vy + yoff_px);
	// An image the renderer does not know leaves these untouched.
	scr_coord_val ix = 0, iy = 0, w = 0, h = 0;
	display_get_image_offset(image, &ix, &iy, &w, &h);
	const int quarter = raster / 4;
	// The higher the image reaches, the further from the map's edge it can still cover background.
	// With a raster of 64 and iy at -40, d is 3 + 2 = 5, so objects with x or y up to 5 count. A
	// raster below 4 would divide by zero, hence the fixed 3.
	const int d = quarter ? 3 - (yoff_px + yoff + iy) / quarter : 3;
	// The background is redrawn only if the image also overlaps the screen.
	if ((pos.x <= d || pos.y <= d) && ix + s.x + w >= 0 && ix + s.x <= display_get_width() && iy + s.y + h >= 0 &&
	    iy + s.y < display_get_height()) {
		welt()->set_background_dirty();
	}
}
