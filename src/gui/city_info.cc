// The city window and its passenger destination maps.
#include "gui/city_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "utils/cbuffer_t.h"
#include "velevent.h"
#include "veltool.h"
#include "velcity.h"
#include "velworld.h"

// Names and colours share an index. For the curves it is also the position within a history row,
// so the order must follow the columns of stadt_t.
const char *const city_info_t::hist_type[13] = {"citicens", "Growth", "Buildings", "Verkehrsteilnehmer",
    "Transported", "walking", "Passagiere", "sended", "directmail", "Post", "Arrived", "Goods", "Electricity"};
const uint8 city_info_t::hist_type_color[13] = {215, 136, 79, 110, 103, 144, 100, 175, 168, 171, 191, 189, 87};

namespace {

// Runs at program start through the initialiser; the comma expression only supplies a value to
// store. The window is made without a city, and rdwr fills it later.
const bool restorer_registered =
    (register_window_restorer(26, 26, [](uint32) -> gui_frame_t * { return new city_info_t(); }), true);

constexpr uint32 TOOL_CHANGE_CITY = 30;
constexpr int TOOL_RENAME = 0x201F;

bool in_city_list(const stadt_t *city)
{
	// Looks the pointer up without reading the city, so it can be asked about one that has been
	// deleted.
	return city && karte_t::world && karte_t::world->get_cities().is_contained(const_cast<stadt_t *>(city));
}

koord area_centre(const stadt_t *city)
{
	const koord lo = city->get_linksoben(), ur = city->get_rechtsunten();
	// Each corner is halved before the sum, with fractions dropped: 3 and 5 give 1 + 2 = 3.
	return koord(sint16(lo.x / 2 + ur.x / 2), sint16(lo.y / 2 + ur.y / 2));
}

} // namespace

sint64 city_info_t::growth_sum(const stadt_t *city)
{
	const auto &month = city->get_history_month();
	const auto g = [&](int row) { return sint64(sint32(month[row][stadt_t::COL_GROWTH])); };
	// The weights add up to 10, and the label divides by 10, which makes it a weighted mean.
	// Growth of 10, 5 and 0 gives 50 + 20 + 0 = 70, shown as 7.0.
	return 5 * g(0) + 4 * g(1) + g(2);
}

// ---------------------------------------------------------------------------------------------------------------

gui_city_minimap_t::gui_city_minimap_t(stadt_t *city)
    : shown_city(city), second_map_offset(scr_coord_val(gui_theme_t::gui_hspace + 256), 0)
{
}

scr_size gui_city_minimap_t::get_min_size() const
{
	return scr_size(gui_theme_t::gui_hspace + 32, 16);
}

void gui_city_minimap_t::set_size(scr_size size)
{
	gui_component_t::set_size(size);
	// Without a world or an area there is nothing to scale, and the divisions below need sizes
	// above zero. The pixel buffers then stay as they were.
	if (!karte_t::world || size.w <= 0 || size.h <= 0) {
		return;
	}
	const koord world_size = karte_t::world->get_size();
	const float ratio = float(world_size.x) / float(world_size.y);
	const scr_coord_val hspace = gui_theme_t::gui_hspace, vspace = gui_theme_t::gui_vspace;
	scr_coord_val w, h;
	// Compares the shape of the world with that of the area. For a square world, an area of 100 by
	// 200 gives 1 / 0.5 = 2 and the maps are stacked; 200 by 100 gives 0.5 and they stand side by
	// side.
	if (double(ratio) / (double(size.w) / double(size.h)) > 1.3333333333333333) {
		h = (size.h - vspace) / 2;
		// Half the height sets the size if the width allows it. In 100 by 200 with a gap of 4, h
		// is 98 and a square world gets 98 by 98. Otherwise the full width decides, with h at
		// least 16.
		if (size.w >= h * ratio) {
			w = scr_coord_val(h * ratio);
		}
		else {
			h = std::max<scr_coord_val>(16, scr_coord_val(size.w / ratio));
			w = size.w;
		}
		second_map_offset = scr_coord(0, vspace + h);
	}
	else {
		w = (size.w - hspace) / 2;
		// The same with the axes exchanged: half the width decides unless the map would then be
		// too high.
		if (size.h >= w / ratio) {
			h = scr_coord_val(w / ratio);
		}
		else {
			w = std::max<scr_coord_val>(16, scr_coord_val(size.h * ratio));
			h = size.h;
		}
		second_map_offset = scr_coord(hspace + w, 0);
	}
	// At least one pixel each way, because the conversions between pixels and squares divide by
	// these sizes.
	map_size = scr_size(std::max<scr_coord_val>(w, 1), std::max<scr_coord_val>(h, 1));
	const size_t cells = size_t(map_size.w) * size_t(map_size.h);
	background.resize(cells);
	// The ground is worked out once and copied, as looking up a square for each pixel is the
	// costly part. Both months then get their destinations painted on top.
	init_pax_dest(background);
	last_month_pixels = background;
	this_month_pixels = background;
	add_pax_dest(last_month_pixels, false);
	add_pax_dest(this_month_pixels, true);
	// The counter is taken over here, so the next draw does not paint the same destinations again.
	seen_changes = shown_city ? shown_city->get_destinations_changes() : 0;
}

void gui_city_minimap_t::init_pax_dest(std::vector<PIXVAL> &pixels) const
{
	const karte_t *world = karte_t::world;
	const koord world_size = world->get_size();
	for (scr_coord_val y = 0; y < map_size.h; y++) {
		for (scr_coord_val x = 0; x < map_size.w; x++) {
			// Scales the pixel to a square, rounding down: pixel 50 of 100 on a world 512 wide is
			// square 256.
			const koord k(sint16(x * world_size.x / map_size.w), sint16(y * world_size.y / map_size.h));
			// The map's own colours: roads, water, stations, buildings and factories show as on the map.
			const grund_t *gr = world->lookup_kartenboden(k);
			pixels[size_t(y) * map_size.w + x] = gr
			    ? minimap_t::calc_ground_color(gr)
			    : minimap_t::calc_height_color(world->get_groundwater(), world->get_groundwater());
		}
	}
}

void gui_city_minimap_t::add_pax_dest(std::vector<PIXVAL> &pixels, bool this_month) const
{
	if (!shown_city) {
		return;
	}
	const sparse_tpl<uint16> &grid = this_month ? shown_city->get_destinations_new() : shown_city->get_destinations_old();
	// A map wider than 256 pixels needs larger blocks, or gaps would show between grid cells. A
	// width of 256 gives 1 + 255 / 256 = 1, a width of 300 gives 1 + 299 / 256 = 2.
	const scr_coord_val block_w = 1 + (map_size.w - 1) / 256, block_h = 1 + (map_size.h - 1) / 256;
	for (uint32 r = 0; r < grid.get_height(); r++) {
		for (uint32 c = 0; c < grid.get_width(); c++) {
			// The cell holds the colour itself; 0 marks a cell without a destination and lets the
			// ground show through.
			const uint16 color = grid.get(c, r);
			if (!color) {
				continue;
			}
			const scr_coord_val x0 = scr_coord_val(c * map_size.w / 256), y0 = scr_coord_val(r * map_size.h / 256);
			// The second limit cuts blocks at the map's edge, so that no pixel is written outside
			// the buffer or into the next row.
			for (scr_coord_val y = y0; y < y0 + block_h && y < map_size.h; y++) {
				for (scr_coord_val x = x0; x < x0 + block_w && x < map_size.w; x++) {
					pixels[size_t(y) * map_size.w + x] = color;
				}
			}
		}
	}
}

bool gui_city_minimap_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_KEY || ev->event_class == EVC_TEXT || ev->event_code != 1 ||
	    (ev->event_class != EVC_PRESS && ev->event_class != EVC_DRAG && ev->event_class != EVC_RELEASE)) {
		return false;
	}
	sint32 y = ev->mouse_y, x = ev->mouse_x;
	// A point on the second map is moved back onto the first, since both show the same squares.
	// With a height of 98 and a gap of 4, y = 110 becomes 8, while y = 100 in the gap becomes -2
	// and is refused below.
	if (stacked() && y >= map_size.h) {
		y -= map_size.h + gui_theme_t::gui_vspace;
	}
	if (!stacked() && x >= map_size.w) {
		x -= map_size.w + gui_theme_t::gui_hspace;
	}
	if (y < 0 || y >= map_size.h || x < 0 || x >= map_size.w || !karte_t::world) {
		return false;
	}
	const koord world_size = karte_t::world->get_size();
	if (viewport_t *vp = karte_t::world->get_viewport()) {
		vp->change_world_position(koord(sint16(x * world_size.x / map_size.w), sint16(y * world_size.y / map_size.h)));
	}
	return true;
}

void gui_city_minimap_t::draw(scr_coord offset)
{
	if (!shown_city || last_month_pixels.empty()) {
		return;
	}
	const uint32 changes = shown_city->get_destinations_changes();
	if (changes < seen_changes) {
		// The month rolled over: this month's picture becomes last month's.
		last_month_pixels.swap(this_month_pixels);
		// After the swap this buffer holds the picture of the month before last, so it starts
		// again from the bare ground.
		this_month_pixels = background;
		add_pax_dest(this_month_pixels, true);
	}
	else if (changes > seen_changes) {
		// Painting over the old picture is enough while destinations are only added, as empty
		// cells are skipped and erase nothing.
		add_pax_dest(this_month_pixels, true);
	}
	seen_changes = changes;
	const scr_coord at = offset + pos;
	display_array_wh(at.x, at.y, map_size.w, map_size.h, last_month_pixels.data());
	display_array_wh(at.x + second_map_offset.x, at.y + second_map_offset.y, map_size.w, map_size.h,
	    this_month_pixels.data());
}

// ---------------------------------------------------------------------------------------------------------------

city_info_t::city_info_t(stadt_t *city) : gui_frame_t(edited_name)
{
	// The restorer passes no city; the window then stays without content until rdwr calls init.
	if (city) {
		init(city);
	}
}

city_info_t::~city_info_t()
{
	// A name typed but not confirmed is still sent when the window closes.
	rename_city();
	// The window can outlive its city, so the list is asked before anything is written to it.
	if (shown_city && in_city_list(shown_city)) {
		uint32 curves = 0;
		for (uint32 i = 0; i < 12; i++) {
			// One bit per curve: with only curves 0 and 2 shown the city stores 5, and init reads
			// the same bits when the window is next opened.
			curves |= curve_buttons[i].pressed ? 1u << i : 0u;
		}
		shown_city->set_chart_curves(curves);
	}
	period_tabs.clear();
}

bool city_info_t::city_known() const
{
	return in_city_list(shown_city);
}

void city_info_t::init(stadt_t *city)
{
	shown_city = city;
	if (city_known()) {
		// known_name is the city's name as last seen or sent, edited_name the buffer the field
		// types into. Keeping both apart tells the player's own edit from a renaming elsewhere.
		snprintf(known_name, sizeof(known_name), "%s", city->get_name());
		snprintf(edited_name, sizeof(edited_name), "%s", city->get_name());
	}
	name_field.set_text(edited_name, sizeof(edited_name));
	name_field.add_listener(this);

	remove_all();
	set_table_layout(1, 0);
	add_component(&name_field);

	add_table(2, 1)->set_alignment(align_top);
	{
		add_table(1, 0);
		size_title.buf().printf("%s:", translator::translate("City size"));
		size_title.update();
		add_component(&size_title);
		for (gui_label_buf_t *label : {&size_label, &buildings_label, &area_label, &unemployed_label, &homeless_label}) {
			label->init(gui_theme_t::gui_color_text, gui_label_t::left);
			add_component(label);
		}
		growth_button.init(button_t::checkbox | button_t::keeps_state, "Allow city growth");
		growth_button.pressed = city->get_citygrowth();
		growth_button.add_listener(this);
		add_component(&growth_button);
		end_table();
		destination_map = new_component<gui_city_minimap_t>(city);
	}
	end_table();

	period_tabs.clear();
	curve_links.clear();
	for (gui_aligned_container_t *tab : {&year_tab, &month_tab}) {
		tab->remove_all();
		tab->set_table_layout(1, 0);
	}
	const uint32 shown = city->get_chart_curves();
	const int chart_height = 8 * large_font_total_height;
	struct period_t {
		gui_aligned_container_t *tab;
		gui_chart_t *chart;
		const stadt_t::history_t *history;
		// The first label on the time axis; for the years it is the current year, as months are
		// counted through: month 1205 / 12 = 100.
		sint32 seed;
	} periods[] = {{&year_tab, &year_chart, &city->get_history_year(), karte_t::world->get_current_month() / 12},
	    {&month_tab, &month_chart, &city->get_history_month(), 0}};
	for (const auto &[tab, chart, history, seed] : periods) {
		chart->set_min_size(scr_size(0, chart_height));
		chart->x_elements = 12;
		chart->seed = seed;
		chart->set_background(gui_theme_t::gui_color_chart_background);
		tab->add_component(chart);
		tab->add_table(4, 3)->set_force_equal_columns(true);
		for (int i = 0; i < 12; i++) {
			const PIXVAL color = color_idx_to_rgb(hist_type_color[i]);
			// Curve i starts at entry i of the first row and steps on by a whole row, so one block
			// of history serves all twelve curves.
			const int curve = chart->add_curve(color, (*history)[0].data(), stadt_t::MAX_CITY_HISTORY, i, 12,
			    gui_chart_t::STANDARD, (shown >> i) & 1, true, 0);
			// Both tabs share one set of buttons, set up in the first pass only. The second pass
			// just adds them to the month tab, and curve_links ties each button to its curve in
			// both charts.
			if (tab == &year_tab) {
				curve_buttons[i].init(button_t::box_state_automatic | button_t::flexible, hist_type[i]);
				curve_buttons[i].background_color = color;
				curve_buttons[i].pressed = (shown >> i) & 1;
			}
			tab->add_component(&curve_buttons[i]);
			curve_links.append(&curve_buttons[i], chart, curve);
		}
		tab->end_table();
	}
	period_tabs.add_tab(&year_tab, translator::translate("Years"));
	period_tabs.add_tab(&month_tab, translator::translate("Months"));
	add_component(&period_tabs);

	// The labels need their text before the minimum size is taken, or the window would be measured
	// with them empty.
	update_labels();
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void city_info_t::update_labels()
{
	if (!shown_city) {
		return;
	}
	const stadt_t *c = shown_city;
	size_label.buf().printf("%d (%.1f)", int(c->get_einwohner()), double(growth_sum(c)) / 10.0);
	size_label.update();
	buildings_label.buf().printf(translator::translate("%d buildings\n"), int(c->get_buildings().get_count()));
	buildings_label.update();
	area_label.buf().printf("%d,%d - %d,%d", c->get_linksoben().x, c->get_linksoben().y, c->get_rechtsunten().x,
	    c->get_rechtsunten().y);
	area_label.update();
	// The result is negative when there are more jobs than people: 500 people and 620 jobs show as
	// -120. The same holds for homes below.
	unemployed_label.buf().printf(
	    "%s: %d", translator::translate("Unemployed"), int(c->get_population() - c->get_jobs()));
	unemployed_label.update();
	homeless_label.buf().printf("%s: %d", translator::translate("Homeless"), int(c->get_population() - c->get_homes()));
	homeless_label.update();
}

void city_info_t::update_data()
{
	if (!shown_city) {
		return;
	}
	growth_button.pressed = shown_city->get_citygrowth();
	// The city was renamed from outside this window. The new name replaces whatever stands in the
	// field, including an edit not yet sent.
	if (strcmp(shown_city->get_name(), known_name) != 0 && city_known()) {
		snprintf(known_name, sizeof(known_name), "%s", shown_city->get_name());
		snprintf(edited_name, sizeof(edited_name), "%s", shown_city->get_name());
		name_field.set_text(edited_name, sizeof(edited_name));
	}
	set_dirty();
}

void city_info_t::rename_city()
{
	// Nothing is sent for a lost city, an empty name or an unchanged one. The last test drops the
	// edit if the city's name changed since it was read; otherwise closing an old window would
	// undo that renaming.
	if (!city_known() || !edited_name[0] || strcmp(edited_name, shown_city->get_name()) == 0 ||
	    strcmp(shown_city->get_name(), known_name) != 0) {
		return;
	}
	karte_t *world = karte_t::world;
	cbuffer_t param;
	// The city is named by its place in the world's list: "t4,Newtown" renames the one at index 4.
	param.printf("t%u,%s", unsigned(world->get_cities().index_of(shown_city)), edited_name);
	if (tool_t *tool = create_tool(TOOL_RENAME)) {
		tool->default_param = param.get_str();
		world->set_tool(tool, world->get_public_player());
		// The tool was made for this one call and points into the local param, so it must not
		// outlive the function.
		delete tool;
	}
	// Set at once, so that a second call sends nothing: either the city already has the name, or
	// it still has the old one and differs from known_name.
	snprintf(known_name, sizeof(known_name), "%s", edited_name);
}

bool city_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &growth_button && city_known()) {
		// Static, because the shared tool keeps the pointer after the return. For a city at 12,40
		// that does not grow, "g12,40,1" asks for growth.
		static char param[16];
		const koord k = shown_city->get_pos();
		snprintf(param, sizeof(param), "g%hi,%hi,%hi", k.x, k.y, sint16(shown_city->get_citygrowth() ? 0 : 1));
		tool_t *tool = tool_t::simple_tool[TOOL_CHANGE_CITY];
		if (tool) {
			tool->default_param = param;
			karte_t::world->set_tool(tool, karte_t::world->get_public_player());
		}
		return true;
	}
	if (comp == &name_field) {
		rename_city();
	}
	return false;
}

bool city_info_t::infowin_event(const event_t *ev)
{
	// The minimap's passenger destinations follow the city window on top.
	if (ev->event_class == EVC_WINDOW || ev->event_code == WIN_TOP) {
		minimap_t::get_instance()->set_selected_city(shown_city);
	}
	return gui_frame_t::infowin_event(ev);
}

void city_info_t::draw(scr_coord pos, scr_size size)
{
	if (!city_known()) {
		// Only a city that left the world gets here: its destructor closes the window first.
		destroy_win(this);
		// Nothing of the window may be used after destroy_win, so drawing ends here.
		return;
	}
	// The year can change while the window is open, so the axis is set again for each drawing.
	year_chart.seed = karte_t::world->get_current_month() / 12;
	update_labels();
	gui_frame_t::draw(pos, size);
}

void city_info_t::map_rotate90(sint16)
{
	if (destination_map) {
		// Setting the same size again rebuilds the ground and both pictures, and the layout too,
		// since a turn exchanges the world's width and height.
		destination_map->set_size(destination_map->get_size());
	}
}

koord3d city_info_t::get_weltpos(bool)
{
	if (!shown_city || !karte_t::world) {
		return koord3d::invalid;
	}
	const grund_t *gr = karte_t::world->lookup_kartenboden(area_centre(shown_city));
	return gr ? gr->get_pos() : koord3d::invalid;
}

bool city_info_t::is_weltpos()
{
	const viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	const koord3d at = get_weltpos(false);
	// True only when the view rests exactly on the centre of the city's area, without a finer
	// scroll offset.
	return vp && at != koord3d::invalid && vp->get_x_off() == 0 && vp->get_y_off() == 0 &&
	    vp->get_world_position() == vp->get_map2d_coord(at);
}

void city_info_t::rdwr(loadsave_t *file)
{
	scr_size size = get_windowsize();
	size.rdwr(file);
	uint32 index = 0;
	if (file->is_saving()) {
		// An address means nothing in a later run, so the city is saved by its index in the
		// world's list.
		index = karte_t::world->get_cities().index_of(shown_city);
	}
	file->rdwr_long(index);
	if (file->is_loading()) {
		const auto &cities = karte_t::world->get_cities();
		if (index < cities.get_count()) {
			init(cities[index]);
			// The same key as in open_info_window, so a restored window counts as the one of this
			// city.
			win_set_magic(this, reinterpret_cast<ptrdiff_t>(shown_city));
			reset_min_windowsize();
			// init has shrunk the window to its minimum, so the saved size is applied after it.
			set_windowsize(size);
		}
	}
	curve_links.rdwr(file);
	period_tabs.rdwr(file);
	// An index beyond the list leaves the window without a city. It is closed only now, after its
	// remaining data has been read, so that whatever follows in the file is read from the right
	// place.
	if (file->is_loading() && !shown_city) {
		destroy_win(this);
	}
}

void stadt_t::open_info_window()
{
	create_win(new city_info_t(this), w_info, reinterpret_cast<ptrdiff_t>(this));
}
