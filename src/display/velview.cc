#include "display/velview.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "boden/grund.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "descriptor/ground_desc.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velplan.h"
#include "velticker.h"
#include "velworld.h"

namespace {

struct strip_param_t {
	main_view_t *view = nullptr;
	sint16 x = 0, y = 0, w = 0, h = 0;
	koord lt, wh;
	sint16 y_min = 0, y_max = 0;
	sint8 clip_num = 0;
};

/// True once a drawing thread could not be started: then the main thread draws alone.
bool can_multithreading = false;
uint8 spawned_count = 0;
std::array<strip_param_t, MAX_CLIP_RECORDS> ka;

/// Hands the strips of a frame to the drawing threads. A frame is started by one store of its number and strip
/// count, so a thread that is not needed in it never reads the strip parameters that the main thread writes.
struct strip_crew_t {
	std::atomic<uint32> frame_and_strips{0};
	/// Strips of the frame that are not drawn yet.
	std::atomic<uint32> unfinished{0};
	/// The frame that last took each strip. Every thread takes its own strip first, then any that no thread has
	/// taken, so that a thread the system does not let run yet holds up no strip.
	std::array<std::atomic<uint32>, MAX_CLIP_RECORDS> taken{};
};
strip_crew_t crew;

constexpr uint32 STRIP_BITS = 8;

/// Waits until the value differs from `old`. It spins a while first: a sleeping thread can take longer to wake than
/// a strip takes to draw, most of all when other programs keep the processors busy.
uint32 wait_for_change(const std::atomic<uint32> &value, uint32 old, int spins)
{
	for (int i = 0; i < spins; i++) {
		if (const uint32 now = value.load(std::memory_order_acquire); now != old) {
			return now;
		}
		__builtin_ia32_pause();
	}
	uint32 now;
	while ((now = value.load(std::memory_order_acquire)) == old) {
		value.wait(old, std::memory_order_acquire);
	}
	return now;
}

/// Some tens of microseconds, about what waking a sleeping thread takes. Spinning longer would keep a busy machine's
/// processors from the very threads that are waited for.
constexpr int SPINS = 1 << 11;

std::mutex hide_mutex;
std::condition_variable waiting_cond, hiding_cond;
bool threads_req_pause = false;
uint8 num_threads_paused = 0;
/// The strips of the frame being drawn.
uint8 frame_strips = 1;

constexpr std::array<uint8, 12> days_per_month = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr uint32 FRAME_MASK = ~0u >> STRIP_BITS;

/// Whether frame a came before frame b; the numbers wrap.
bool is_before(uint32 a, uint32 b)
{
	const uint32 distance = (b - a) & FRAME_MASK;
	return distance != 0 && distance <= FRAME_MASK / 2;
}

bool take_strip(uint8 strip, uint32 frame)
{
	uint32 last = crew.taken[strip].load(std::memory_order_relaxed);
	while (is_before(last, frame)) {
		if (crew.taken[strip].compare_exchange_weak(last, frame, std::memory_order_acq_rel)) {
			return true;
		}
	}
	return false;
}

/// Draws the thread's own strip of the frame, if no other thread was faster, then every strip that is left. Each
/// strip keeps its clip number, whichever thread draws it.
void draw_strips(uint8 own, uint32 frame_and_strips)
{
	const uint32 frame = frame_and_strips >> STRIP_BITS;
	const uint8 strips = uint8(frame_and_strips & ((1u << STRIP_BITS) - 1));
	const auto draw = [&](uint8 strip) {
		if (!take_strip(strip, frame)) {
			return;
		}
		const strip_param_t &param = ka[strip];
		clear_all_poly_clip(param.clip_num);
		display_set_clip_wh(param.x, param.y, param.w, param.h, param.clip_num);
		param.view->display_region(param.lt, param.wh, param.y_min, param.y_max, false, true, param.clip_num);
		if (crew.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
			crew.unfinished.notify_all();
		}
	};
	draw(own);
	for (uint8 strip = 0; strip < strips; strip++) {
		draw(strip);
	}
	// This thread draws no more in this frame: a thread that waits for the others to pause need not wait for it.
	std::lock_guard<std::mutex> lock(hide_mutex);
	if (crew.frame_and_strips.load(std::memory_order_relaxed) == frame_and_strips) {
		num_threads_paused++;
		waiting_cond.notify_all();
	}
}

/// `seen` is the frame before the thread was started: the frame that starts it is its first.
void display_region_thread(uint8 index, uint32 seen)
{
	while (true) {
		seen = wait_for_change(crew.frame_and_strips, seen, SPINS);
		if (index + 1u < (seen & ((1u << STRIP_BITS) - 1))) {
			draw_strips(index, seen);
		}
	}
}

/// The approximate distance of a tile from the cursor.
int cursor_distance(koord k, koord cursor)
{
	const int dx = abs(k.x - cursor.x), dy = abs(k.y - cursor.y);
	const int lo = std::min(dx, dy), hi = std::max(dx, dy);
	return hi - lo + ((lo * 181 + 64) >> 7);
}

sint16 ground_row(sint16 ypos, sint16 img, sint8 height)
{
	return static_cast<sint16>(ypos - ((img * env_t::pak_tile_height_step * height) >> 6));
}

} // namespace

main_view_t::main_view_t(karte_t *world) : welt(world), viewport(world ? world->get_viewport() : nullptr)
{
	if (!welt || !viewport) {
		dbg->fatal("main_view_t::main_view_t()", "welt && viewport");
	}
}

void main_view_t::clear_prepared()
{
	if (karte_t::world && karte_t::world->get_viewport()) {
		karte_t::world->get_viewport()->set_prepared_area(rect_t());
	}
}

bool main_view_t::is_single_threaded()
{
	return can_multithreading;
}

void main_view_t::display_background(sint16 x, sint16 y, sint16 w, sint16 h, bool dirty)
{
	if (!(env_t::draw_earth_border && env_t::draw_outside_tile)) {
		display_fillbox_wh_rgb(x, y, w, h, env_t::background_color, dirty);
	}
}

void main_view_t::display(bool force_dirty)
{
	autojump();
	display_set_image_procs(true);
	const uint32 rs = get_random_seed();
	const sint16 img = std::max<sint16>(tile_raster_width, 4);

	const sint16 disp_width = display_get_width(), disp_real_height = display_get_height();
	const sint16 menu_height = env_t::iconsize.h;
	const sint16 disp_height = static_cast<sint16>(disp_real_height - menu_height - win_get_statusbar_height() -
	    (ticker::empty() ? 0 : large_font_total_height + 3));
	display_set_clip_wh(0, menu_height, disp_width, disp_height);

	if (force_dirty || welt->is_dirty()) {
		welt->unset_dirty();
		mark_screen_dirty();
		welt->set_background_dirty();
	}

	// Day and night
	int level = 0;
	if (grund_t::underground_mode != grund_t::ugm_all) {
		level = env_t::daynight_level;
		if (env_t::night_shift) {
			const uint32 shift = welt->get_ticks_per_world_month_shift();
			const uint32 t = welt->get_ticks() % welt->get_ticks_per_world_month();
			sint64 idx;
			if (env_t::show_month < 2) {
				idx = shift >= 4 ? (sint64(t) * 3) >> (shift - 4) : sint64(t) * 3;
			}
			else {
				const sint64 day = sint64(days_per_month[welt->get_last_month() % 12]) * t;
				idx = ((shift >= 17 ? day >> (shift - 17) : day << (17 - shift)) * 3) >> 13;
			}
			level = ::hours2night[idx % 48] + env_t::daynight_level;
		}
	}
	display_day_night_shift(level);

	// Background
	if (grund_t::underground_mode != grund_t::ugm_none) {
		display_fillbox_wh_rgb(0, menu_height, disp_width, disp_height, color_idx_to_rgb(240), false);
	}
	else if (welt->is_background_dirty() && outside_shown) {
		display_background(0, menu_height, disp_width, disp_height, false);
		welt->unset_background_dirty();
		outside_shown = false;
	}

	// The visible rows, and the tiles the world prepares for them
	const koord ij = viewport->get_world_position() + viewport->get_viewport_ij_offset();
	const sint16 x_off = viewport->get_x_off(), y_off = viewport->get_y_off();
	const sint8 hmax_ground = grund_t::underground_mode == grund_t::ugm_level ? grund_t::underground_level : 127;
	const sint16 dpy_width = static_cast<sint16>(disp_width / img + 2);
	const sint16 dpy_height = static_cast<sint16>((disp_real_height * 4) / img);
	const sint8 lowest = std::min(hmax_ground, welt->get_minimum_height());
	const sint16 y_min = static_cast<sint16>(
	    (4 * (menu_height - img) - img / 2 - 1 - y_off + 4 * ((img * env_t::pak_tile_height_step * lowest) >> 6)) / img);
	const sint16 y_max = static_cast<sint16>(dpy_height + 16);
	{
		const sint16 q = static_cast<sint16>((disp_width - x_off) / std::max<sint16>(img / 2, 1));
		const sint16 extra = static_cast<sint16>((welt->get_maximum_height() - welt->get_minimum_height()) / 2);
		const koord lo(static_cast<sint16>(((y_min - 2 - ((y_min + dpy_width) & 1)) >> 1) + ij.x),
		    static_cast<sint16>(((y_min - q - 1) >> 1) + ij.y));
		const koord hi(static_cast<sint16>(((dpy_height + 16 + q - 1) >> 1) + ij.x + extra),
		    static_cast<sint16>(((dpy_height + 18 + ((dpy_height + 16 + dpy_width) & 1)) >> 1) + ij.y + extra));
		rect_t area(lo, hi - lo + koord(1, 1));
		area.mask(rect_t(koord(0, 0), welt->get_size()));
		if (area != viewport->get_prepared_area()) {
			welt->prepare_tiles(area, viewport->get_prepared_area());
			viewport->set_prepared_area(area);
		}
	}

	// Grounds and objects
	const uint8 n = std::clamp<uint8>(env_t::num_threads, 1, MAX_CLIP_RECORDS);
	// One thread draws alone; the workers, once started, wait for the next frame with more.
	if (can_multithreading || n == 1) {
		clear_all_poly_clip(0);
		display_region(koord(0, menu_height), koord(disp_width, disp_height), y_min, y_max, false, false, 0);
	}
	else {
		for (; spawned_count + 1 < n; spawned_count++) {
			try {
				std::thread(display_region_thread, spawned_count, crew.frame_and_strips.load()).detach();
			}
			catch (const std::system_error &) {
				can_multithreading = true;
				dbg->error("main_view_t::display()", "cannot multi-thread, error at thread #%i", spawned_count + 1);
				return;
			}
		}
		const uint8 strips = n;
		const sint16 sw = static_cast<sint16>(disp_width / strips);
		for (uint8 i = 0; i < strips; i++) {
			// The last strip takes what the division leaves.
			const sint16 x = static_cast<sint16>(i * sw);
			const sint16 w = i + 1 < strips ? sw : static_cast<sint16>(disp_width - x);
			ka[i].view = this;
			ka[i].x = x;
			ka[i].y = menu_height;
			ka[i].w = w;
			ka[i].h = disp_height;
			ka[i].lt = koord(static_cast<sint16>(x - img / 2), menu_height);
			ka[i].wh = koord(static_cast<sint16>(w + img), disp_height);
			ka[i].y_min = y_min;
			ka[i].y_max = y_max;
			ka[i].clip_num = static_cast<sint8>(i);
		}
		const uint32 frame = ((crew.frame_and_strips.load(std::memory_order_relaxed) >> STRIP_BITS) + 1) & FRAME_MASK;
		const uint32 started = frame << STRIP_BITS | strips;
		{
			// Under the lock, so that a thread that still leaves the last frame does not count in this one.
			std::lock_guard<std::mutex> lock(hide_mutex);
			threads_req_pause = false;
			num_threads_paused = 0;
			frame_strips = strips;
			crew.unfinished.store(strips, std::memory_order_relaxed);
			// Strips unused for half the range of frame numbers would otherwise seem taken in the future.
			for (uint8 i = 0; i < strips; i++) {
				crew.taken[i].store((frame - 1) & FRAME_MASK, std::memory_order_relaxed);
			}
			crew.frame_and_strips.store(started, std::memory_order_release);
		}
		crew.frame_and_strips.notify_all();
		draw_strips(static_cast<uint8>(strips - 1), started);
		for (uint32 left = crew.unfinished.load(std::memory_order_acquire); left != 0;) {
			left = wait_for_change(crew.unfinished, left, SPINS);
		}
		clear_all_poly_clip(0);
		display_set_clip_wh(0, menu_height, disp_width, disp_height);
	}

	// Overlays, on as long as rows below the screen still show some
	bool drew = true;
	for (sint16 y = y_min; y < y_max || drew; y++) {
		drew = false;
		const sint16 ypos = static_cast<sint16>(y * (img / 4) + y_off);
		for (sint16 x = static_cast<sint16>(-2 - ((y + dpy_width) & 1)); x * (img / 2) + x_off < disp_width; x += 2) {
			const sint16 xpos = static_cast<sint16>(x * (img / 2) + x_off);
			if (xpos + img <= 0) {
				continue;
			}
			const koord k(static_cast<sint16>(((y + x) >> 1) + ij.x), static_cast<sint16>(((y - x) >> 1) + ij.y));
			const planquadrat_t *plan = welt->access(k);
			const grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
			if (!gr) {
				continue;
			}
			const sint16 yypos = ground_row(ypos, img, std::min(gr->get_hoehe(), hmax_ground));
			if (yypos - img < disp_real_height && yypos + img >= menu_height) {
				plan->display_overlay(xpos, yypos);
				drew = true;
			}
		}
		if (y > y_max + 4 * 128) {
			break;
		}
	}

	// Cursor
	if (zeiger_t *cursor = welt->get_zeiger(); cursor && cursor->get_pos() != koord3d::invalid) {
		const scr_coord p = viewport->get_screen_coord(cursor->get_pos(), koord(0, 0));
		const scr_coord o = viewport->scale_offset(koord(cursor->get_xoff(), cursor->get_yoff()));
		const bool dirty = cursor->get_flag(obj_t::dirty);
		if (cursor->get_yoff() == zeiger_t::MARKS_AREA) {
			if (const grund_t *gr = welt->lookup(cursor->get_pos()); gr && gr->is_visible()) {
				image_id image = gr->get_image();
				if (gr->is_water()) {
					// The image field of water holds its depth.
					image = ground_desc_t::sea ? ground_desc_t::sea->get_images().get_image_id(image, wasser_t::stage)
					                           : IMG_EMPTY;
				}
				else if (image == IMG_EMPTY) {
					image = gr->hat_wege() ? gr->obj_bei(0)->get_image() : ground_desc_t::get_ground_tile(gr);
				}
				display_rezoomed_img_blend(image, p.x, p.y, 0, env_t::cursor_overlay_color | 0x280000, false, dirty, 0);
			}
		}
		cursor->display(p.x + o.x, p.y + o.y, 0);
		cursor->clear_flag(obj_t::dirty);
	}

	// Money texts
	if (env_t::show_money_message == 0) {
		for (uint8 i = 0; i < karte_t::MAX_PLAYER_COUNT; i++) {
			if (player_t *player = welt->get_player(i)) {
				player->display_messages();
			}
		}
	}
	else if (env_t::show_money_message == 1 && welt->get_active_player()) {
		welt->get_active_player()->display_messages();
	}

	if (rs != get_random_seed()) {
		dbg->fatal("main_view_t::display()", "rs == get_random_seed()");
	}
}

void main_view_t::display_tile_objects(
    koord pos, sint16 xpos, sint16 yypos, sint16 img, bool hide, bool threaded, sint8 clip_num)
{
	const planquadrat_t *plan = welt->access_nocheck(pos);
	const grund_t *gr = plan->get_kartenboden();
	const sint8 h = gr->get_hoehe();
	const sint8 hmin = std::min(h, grund_t::underground_level);
	const sint8 hmax = grund_t::underground_mode == grund_t::ugm_all ? static_cast<sint8>(gr->ist_tunnel() ? h : h - 1)
	                                                                  : grund_t::underground_level;
	const auto draw = [&] { plan->display_obj(xpos, yypos, img, true, hmin, hmax, clip_num); };
	if (!hide) {
		draw();
		return;
	}
	const auto draw_hidden = [&] {
		const bool trees = env_t::hide_trees;
		const uint8 buildings = env_t::hide_buildings;
		env_t::hide_trees = true;
		env_t::hide_buildings = 2;
		draw();
		env_t::hide_trees = trees;
		env_t::hide_buildings = buildings;
	};
	if (!threaded) {
		draw_hidden();
		return;
	}
	std::unique_lock<std::mutex> lock(hide_mutex);
	while (threads_req_pause) {
		num_threads_paused++;
		waiting_cond.notify_all();
		hiding_cond.wait(lock, [] { return !threads_req_pause; });
		num_threads_paused--;
	}
	threads_req_pause = true;
	const uint32 others = frame_strips - 1u;
	waiting_cond.wait(lock, [others] { return num_threads_paused >= others; });
	draw_hidden();
	threads_req_pause = false;
	hiding_cond.notify_all();
}

void main_view_t::display_region(koord lt, koord wh, sint16 y_min, sint16 y_max, bool, bool threaded, sint8 clip_num)
{
	const sint16 img = std::max<sint16>(tile_raster_width, 4);
	const koord ij = viewport->get_world_position() + viewport->get_viewport_ij_offset();
	const sint16 x_off = viewport->get_x_off(), y_off = viewport->get_y_off();
	const sint16 dpy_width = static_cast<sint16>(display_get_width() / img + 2);
	const sint8 hmax_ground = grund_t::underground_mode == grund_t::ugm_level ? grund_t::underground_level : 127;
	const zeiger_t *cursor = welt->get_zeiger();
	const koord cursor_pos = cursor && cursor->get_pos() != koord3d::invalid ? cursor->get_pos().get_2d() : koord(-1000, -1000);
	const koord map = welt->get_size();

	const auto for_row = [&](sint16 y, auto &&visit) {
		const sint16 ypos = static_cast<sint16>(y * (img / 4) + y_off);
		for (sint16 x = static_cast<sint16>(-2 - ((y + dpy_width) & 1)); x * (img / 2) + x_off < lt.x + wh.x; x += 2) {
			const sint16 xpos = static_cast<sint16>(x * (img / 2) + x_off);
			if (xpos + img <= lt.x) {
				continue;
			}
			visit(koord(static_cast<sint16>(((y + x) >> 1) + ij.x), static_cast<sint16>(((y - x) >> 1) + ij.y)), xpos, ypos);
		}
	};

	// Grounds
	for (sint16 y = y_min; y < y_max; y++) {
		bool row_drew = false;
		for_row(y, [&](koord k, sint16 xpos, sint16 ypos) {
			planquadrat_t *plan = welt->access(k);
			grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
			if (!gr) {
				outside_shown = true;
				if (env_t::draw_outside_tile && ground_desc_t::outside) {
					const image_id outside = ground_desc_t::outside->get_images().get_image_id(0, 0);
					display_normal(outside, xpos, ground_row(ypos, img, welt->get_minimum_height()), 0, true, false, clip_num);
				}
				return;
			}
			const sint16 yypos = ground_row(ypos, img, std::min(gr->get_hoehe(), hmax_ground));
			if (yypos - img < lt.y + wh.y && yypos + img > lt.y) {
				const int d = cursor_distance(k, cursor_pos);
				if (env_t::hide_under_cursor && d <= env_t::cursor_hide_range + 2) {
					gr->set_flag(grund_t::dirty);
				}
				gr->display_if_visible(xpos, yypos, img, clip_num, env_t::hide_under_cursor && d <= env_t::cursor_hide_range);
				row_drew = true;
			}
			else if (env_t::draw_earth_border && (k.x == map.x - 1 || k.y == map.y - 1)) {
				gr->display_border(xpos, yypos, img, clip_num);
			}
		});
		if (row_drew && y == y_max - 1 && y_max < 32000) {
			y_max++;
		}
		if (!row_drew && y == y_min) {
			y_min++;
		}
	}

	// Objects
	const bool all_hidden = env_t::hide_trees && env_t::hide_buildings == 2;
	for (sint16 y = y_min; y < y_max; y++) {
		for_row(y, [&](koord k, sint16 xpos, sint16 ypos) {
			const planquadrat_t *plan = welt->access(k);
			const grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
			if (!gr) {
				return;
			}
			const sint16 yypos = ground_row(ypos, img, std::min(gr->get_hoehe(), hmax_ground));
			if (yypos - 3 * img < lt.y + wh.y && yypos + img > lt.y) {
				const bool hide = env_t::hide_under_cursor && !all_hidden &&
				                  cursor_distance(k, cursor_pos) <= env_t::cursor_hide_range;
				display_tile_objects(k, xpos, yypos, img, hide, threaded, clip_num);
			}
		});
	}
}
