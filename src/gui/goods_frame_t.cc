/*
 * Shows what goods earn at a chosen line type and speed, and rebuilds the list after each action.
 * The choices live in static members, so a window opened later starts with them, and rdwr saves
 * and restores them. Input passes from action_triggered or rdwr through build_linetype_list and
 * set_linetype, which settle line type and speed, to sort_list, which filters and sorts the goods
 * and hands them to goods_stats_t as rows. sort_list must come last, because it reads what the
 * others set.
 */
#include "gui/goods_frame_t.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "display/velcolor.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "velworld.h"

const char *const goods_frame_t::sort_text[SORT_MODES] = {
    "gl_btn_unsort", "gl_btn_sort_name", "gl_btn_sort_revenue", "gl_btn_sort_bonus", "gl_btn_sort_catg"};

namespace {

struct linetype_info_t {
	const char *name;
	waytype_t wt;
	/// The world's reference speed of the way kind.
	uint8 average_index;
};

// Row lt - 1 describes line type lt, and rdwr saves lt, so the order must stay. The last column
// does not follow the rows: line type 6, tram, uses 6 and line type 7, maglev, uses 5.
const linetype_info_t linetype_info[goods_frame_t::LINE_TYPES] = {
    {"Truck", road_wt, 0},
    {"Train", track_wt, 1},
    {"Ship", water_wt, 2},
    {"Air", air_wt, 3},
    {"Monorail", monorail_wt, 4},
    {"Tram", tram_wt, 6},
    {"Maglev", maglev_wt, 5},
    {"Narrowgauge", narrowgauge_wt, 7},
};

// Line types count from 1; null for a number outside 1 to 8 lets the callers answer with speed 0
// or an empty name.
const linetype_info_t *info_of(int lt)
{
	return lt >= 1 && lt <= goods_frame_t::LINE_TYPES ? &linetype_info[lt - 1] : nullptr;
}

// A result below 1 is treated as nothing to buy: it drops the line type from the filtered chooser
// and locks the speed input.
sint32 fastest_speed(int lt)
{
	const karte_t *world = karte_t::world;
	const linetype_info_t *info = info_of(lt);
	if (!world || !info) {
		return 0;
	}
	const settings_t &s = world->get_settings();
	return vehicle_builder_t::get_fastest_vehicle_speed(
	    info->wt, uint16(world->get_current_month()), s.use_timeline & 1, s.allow_buying_obsolete_vehicles);
}

/// An average of 0 would divide by zero: it counts as 1 km/h.
sint32 divisor_speed(int lt)
{
	return std::max<sint32>(1, goods_frame_t::average_speed(lt));
}

// The variable exists for its initialiser, which registers the window's factory during static
// initialisation under 192, the number get_rdwr_id returns.
const bool restorer_registered = [] {
	register_window_restorer(192, 192, [](uint32) -> gui_frame_t * { return new goods_frame_t(); });
	return true;
}();

} // namespace

sint32 goods_frame_t::average_speed(int lt)
{
	const linetype_info_t *info = info_of(lt);
	return info && karte_t::world ? karte_t::world->get_average_speed(info->average_index) : 0;
}

const char *goods_frame_t::get_linetype_name(int lt)
{
	const linetype_info_t *info = info_of(lt);
	return translator::translate(info ? info->name : "");
}

sint32 goods_frame_t::revenue(const goods_desc_t *goods, int p)
{
	// A pak set's values may be large enough to leave 32 bits: the result is clamped instead of wrapping.
	const sint64 base = karte_t::world ? karte_t::world->get_settings().bonus_basefactor : 125;
	const sint64 value = goods->scaled_value;
	// The floor wins at low speeds. With value 70, speed bonus 10 and base 125, p = 20 gives 70 *
	// 1200 = 84000, while p = -100 gives 0 and the floor 70 * 125 = 8750 counts.
	const sint64 r = std::max(base * value, value * (sint64(goods->speed_bonus) * p + 1000));
	return sint32(std::clamp<sint64>(r, INT32_MIN, INT32_MAX));
}

// The rows

void goods_stats_t::update_goodslist(const vector_tpl<const goods_desc_t *> &goods, int percent)
{
	const scr_size old_size = get_size();
	remove_all();
	set_table_layout(6, 0);
	for (const goods_desc_t *wtyp : goods) {
		auto *box = new_component<gui_colorbox_t>(color_idx_to_rgb(wtyp->color));
		box->set_max_size(gui_theme_t::gui_indicator_size);
		new_component<gui_label_t>(wtyp->get_name());
		auto *money = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text, gui_label_t::money_right);
		money->append_money(goods_frame_t::revenue(wtyp, percent - 100) / 300000.0);
		money->update();
		auto *bonus = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text, gui_label_t::right);
		bonus->buf().printf("%d%%", int(wtyp->speed_bonus));
		bonus->update();
		new_component<gui_label_t>(wtyp->get_catg_name());
		auto *weight = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text, gui_label_t::right);
		weight->buf().printf("%dKg", int(wtyp->get_weight_per_unit()));
		weight->update();
	}
	const scr_size min = get_min_size();
	set_size(scr_size(std::max(old_size.w, min.w), min.h));
}

// The window

goods_frame_t::goods_frame_t() : gui_frame_t(translator::translate("gl_title"))
{
	set_table_layout(1, 0);
	add_table(3, 1);
	{
		scheduletype.add_listener(this);
		add_component(&scheduletype);
		speed.init(1, 1, 1, gui_numberinput_t::AUTOLINEAR, false, 5);
		speed.add_listener(this);
		add_component(&speed);
		// A speed that was the average when last set follows the average now, which may have
		// changed since.
		if (average_selection) {
			selected_speed = average_speed(last_scheduletype);
		}
		build_linetype_list(filter_goods);
		set_linetype(last_scheduletype, selected_speed);

		const sint32 b = karte_t::world ? sint32(karte_t::world->get_ticks_per_world_month_shift()) : 18;
		// Scales 1280 by a power of two, rounding to nearest when shifting right: b = 18 gives
		// (1280 + 2) >> 2 = 320, b = 21 gives 2560.
		const sint32 tiles = b >= 20 ? 1280 << (b - 20) : (1280 + (1 << (19 - b))) >> (20 - b);
		auto *label = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text_highlight);
		label->buf().printf(translator::translate("100 km/h = %i tiles/month"), tiles);
		label->update();
	}
	end_table();

	add_component(&text_area);

	filter_goods_toggle.init(button_t::checkbox | button_t::keeps_state, "Show only used");
	filter_goods_toggle.set_tooltip("Only show goods which are currently handled by factories");
	filter_goods_toggle.pressed = filter_goods;
	filter_goods_toggle.add_listener(this);
	add_component(&filter_goods_toggle);

	sort_row = add_table(3, 1);
	{
		new_component<gui_label_t>("hl_txt_sort");
		sortedby.init(button_t::round_box, sort_text[sortby % SORT_MODES]);
		sortedby.add_listener(this);
		add_component(&sortedby);
		sorteddir.init(button_t::round_box, sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
		sorteddir.add_listener(this);
		add_component(&sorteddir);
	}
	end_table();

	scrolly.set_allow_horizontal(false);
	scrolly.set_marginless(true);
	add_component(&scrolly);

	sort_list();
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	set_resizemode(diagonal_resize);
}

// The goods filter also narrows the line types. linetypes maps a position in the chooser to a line
// type, so both are refilled together in the same order.
void goods_frame_t::build_linetype_list(bool filtered)
{
	scheduletype.enable();
	scheduletype.clear_elements();
	linetype_count = 0;
	if (filtered) {
		for (int lt = 1; lt <= LINE_TYPES; lt++) {
			if (fastest_speed(lt) >= 1) {
				linetypes[linetype_count++] = lt;
			}
		}
	}
	// With nothing to buy for any line type, the chooser lists all eight but is disabled below, so
	// it is not left empty.
	const bool none_qualifies = filtered && linetype_count == 0;
	if (!filtered || none_qualifies) {
		linetype_count = 0;
		for (int lt = 1; lt <= LINE_TYPES; lt++) {
			linetypes[linetype_count++] = lt;
		}
	}
	for (int i = 0; i < linetype_count; i++) {
		scheduletype.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    get_linetype_name(linetypes[i]), gui_theme_t::gui_color_text);
	}
	if (none_qualifies) {
		scheduletype.disable();
	}
	for (int i = 0; i < linetype_count; i++) {
		if (linetypes[i] == last_scheduletype) {
			scheduletype.set_selection(i);
			return;
		}
	}
	// The former line type is no longer listed: take the first one and carry the speed ratio over.
	scheduletype.set_selection(0);
	set_linetype(linetypes[0], 0);
}

void goods_frame_t::set_linetype(int lt, int new_speed)
{
	if (new_speed == 0) {
		// Needs the old last_scheduletype, which is replaced at the end. 120 km/h at an average of
		// 80 is a ratio of 1.5, so a new average of 100 gives 150.
		const double ratio = double(speed.get_value()) / double(divisor_speed(last_scheduletype));
		new_speed = int(double(average_speed(lt)) * ratio + 0.5);
	}
	const sint32 max = fastest_speed(lt);
	if (max >= 1) {
		speed.enable(true);
		speed.set_focusable(true);
		speed.set_limits(1, max);
	}
	else {
		speed.enable(false);
		speed.set_focusable(false);
		speed.set_limits(new_speed, new_speed);
	}
	speed.set_value(new_speed);
	average_selection = new_speed == average_speed(lt);
	selected_speed = new_speed;
	if (lt != last_scheduletype) {
		for (int i = 0; i < linetype_count; i++) {
			if (linetypes[i] == lt) {
				scheduletype.set_selection(i);
			}
		}
	}
	last_scheduletype = lt;
}

// Decides the insertion place in sort_list. Ties fall back to the translated name, which is also
// the whole key for mode 1; reversing turns the ties round too, and goods equal in both come
// neither before nor after each other.
bool goods_frame_t::compare_goods(const goods_desc_t *a, const goods_desc_t *b)
{
	sint64 d = 0;
	switch (sortby) {
	case 0:
		d = sint32(a->goods_index) - sint32(b->goods_index);
		break;
	case 2: {
		const int p = sint16(selected_speed * 100 / divisor_speed(last_scheduletype)) - 100;
		d = sint64(revenue(a, p)) - revenue(b, p);
		break;
	}
	case 3:
		d = sint32(a->speed_bonus) - sint32(b->speed_bonus);
		break;
	case 4:
		d = sint32(a->catg) - sint32(b->catg);
		break;
	default:
		break;
	}
	if (d == 0) {
		d = strcmp(translator::translate(a->get_name()), translator::translate(b->get_name()));
	}
	return sortreverse ? d > 0 : d < 0;
}

void goods_frame_t::sort_list()
{
	const sint32 a = divisor_speed(last_scheduletype);
	descriptive_text.clear();
	descriptive_text.printf(translator::translate("Average Speed: %i km/h"), int(average_speed(last_scheduletype)));
	descriptive_text.append("\n");
	descriptive_text.printf(
	    translator::translate("Bonus Multiplier: %i%%"), int((double(selected_speed) / double(a) - 1.0) * 1000.0));
	descriptive_text.append("\n");
	if (fastest_speed(last_scheduletype) < 1) {
		descriptive_text.append(translator::translate("No vehicles are available for purchase."));
	}
	// The text may have gained a line; resizing by nothing lays the window out again.
	if (text_area.get_min_size().h > text_area.get_size().h) {
		resize(scr_coord(0, 0));
	}

	sortedby.set_text(sort_text[((sortby % SORT_MODES) + SORT_MODES) % SORT_MODES]);
	sorteddir.set_text(sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	filter_goods_toggle.pressed = filter_goods;
	if (sort_row) {
		sort_row->set_size(sort_row->get_min_size());
	}

	good_list.clear();
	const vector_tpl<const goods_desc_t *> *used = nullptr;
	if (filter_goods && karte_t::world) {
		used = &karte_t::world->get_goods_list();
	}
	for (const goods_desc_t *wtyp : goods_manager_t::goods) {
		if (wtyp->scaled_value == 0 || (used && !used->is_contained(wtyp))) {
			continue;
		}
		// Binary search for the insertion place: goods up to lo stay before wtyp, goods from hi on
		// come after it. Equal goods move lo, so the newcomer goes behind them; an empty list
		// gives hi = 0.
		sint32 lo = -1, hi = sint32(good_list.get_count());
		while (hi - lo > 1) {
			const sint32 mid = (lo + hi) / 2;
			if (compare_goods(wtyp, good_list[uint32(mid)])) {
				hi = mid;
			}
			else {
				lo = mid;
			}
		}
		good_list.insert_at(uint32(hi), wtyp);
	}
	// Whole percent of the average: 100 km/h at an average of 80 gives 125.
	goods_stats.update_goodslist(good_list, int(selected_speed * 100 / a));
}

bool goods_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &sortedby) {
		sortby = (sortby + 1) % SORT_MODES;
	}
	else if (comp == &sorteddir) {
		sortreverse = !sortreverse;
	}
	else if (comp == &filter_goods_toggle) {
		filter_goods = !filter_goods;
		build_linetype_list(filter_goods);
	}
	else if (comp == &scheduletype) {
		const sint32 i = scheduletype.get_selection();
		if (i >= 0 && i < linetype_count) {
			set_linetype(linetypes[i], 0);
		}
	}
	else if (comp == &speed) {
		set_linetype(last_scheduletype, speed.get_value());
	}
	sort_list();
	return true;
}

void goods_frame_t::rdwr(loadsave_t *file)
{
	// The order of these calls is the save format; a speed above 32767 is saved as 32767.
	sint16 speed16 = sint16(std::min<sint32>(selected_speed, 32767));
	sint16 linetype16 = sint16(last_scheduletype);
	sint16 sortby16 = sint16(sortby);
	file->rdwr(speed16);
	file->rdwr(sortreverse);
	file->rdwr(filter_goods);
	file->rdwr(linetype16);
	file->rdwr(sortby16);
	if (file->is_loading()) {
		build_linetype_list(filter_goods);
		// An unknown line type becomes 2, track. The speed is raised to at least 1, because 0
		// would ask set_linetype to keep the old ratio.
		set_linetype(info_of(linetype16) ? linetype16 : 2, std::max<sint16>(speed16, 1));
		// Adding SORT_MODES makes negative values valid: -1 becomes 4.
		sortby = ((sortby16 % SORT_MODES) + SORT_MODES) % SORT_MODES;
		sort_list();
	}
}
