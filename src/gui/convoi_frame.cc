/*
 * Shows a player's convoys as a sortable and filterable list of rows, each with name, profit, line
 * or depot note, pictures and a loading bar. fill_list() creates a row for each convoy of the
 * owner, and sort_list() then hides those that fail the filter and orders the list. draw() starts
 * a refill when the world's number of convoys has changed. The sort settings are static, because
 * the comparison is called without a window. The filter window is opened from here, reports its
 * settings back and must be closed before this window goes.
 */
#include "gui/convoi_frame.h"

#include <algorithm>
#include <cstring>

#include "bauer/goods_manager.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "descriptor/vehicle_desc.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/convoi_filter_frame.h"
#include "gui/convoy_item.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "velevent.h"
#include "velline.h"
#include "velworld.h"

// Indexed by sortby, so the order has to agree with the cases in compare_convois(), where name is
// the default case.
const char *const convoi_frame_t::sort_text[4] = {
    "cl_btn_sort_name", "cl_btn_sort_income", "cl_btn_sort_type", "cl_btn_sort_id"};

// Measuring and drawing share one loop so that both place the pictures alike. Each picture moves
// the next one on by two thirds of its width, which makes them overlap: two pictures 30 wide start
// at 0 and 20 and give a width of 40. Drawing centres them in size.h, so the size must be set
// beforehand.
scr_size gui_convoi_images_t::measure(scr_coord offset, bool draw) const
{
	scr_coord_val width = 0, height = 0;
	if (!cnv.is_bound()) {
		return scr_size(0, 0);
	}
	const sint8 player = cnv->get_owner() ? sint8(cnv->get_owner()->get_player_nr()) : 0;
	for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
		const image_id image = cnv->get_vehikel(i)->get_loaded_image();
		scr_coord_val x, y, w, h;
		display_get_base_image_offset(image, &x, &y, &w, &h);
		if (draw) {
			// The picture's own offset is subtracted, so that its visible part and not its tile
			// frame starts at the wanted place.
			display_base_img(image, offset.x + pos.x + width - x, offset.y + pos.y + size.h / 2 - y - h / 2, player,
			    false, true, 0);
		}
		width += 2 * w / 3;
		height = std::max(height, h);
	}
	return scr_size(width, height);
}

void gui_convoi_images_t::draw(scr_coord offset)
{
	measure(offset, true);
}

namespace {

/// A vehicle without freight counts as carrying the empty goods.
uint8 freight_catg_index(const vehicle_desc_t *desc)
{
	const goods_desc_t *freight = desc->get_freight_type() ? desc->get_freight_type() : goods_manager_t::none;
	// If the empty goods are null as well, the index falls back to 0.
	return freight ? freight->get_catg_index() : 0;
}

/// Where the pictures begin, right of the texts.
scr_coord_val images_x()
{
	return gui_theme_t::gui_button_size.w * 2 + gui_theme_t::gui_hspace;
}

} // namespace

// The bar is given the addresses of the two loading members, so draw() has only to update these.
// With a base of 100 they are read as percentages.
gui_convoiinfo_t::gui_convoiinfo_t(convoihandle_t cnv) : cnv(cnv), images(cnv)
{
	loading_bar.set_base(100);
	loading_bar.add_color_value(&loading_limit, color_idx_to_rgb(171));
	loading_bar.add_color_value(&loading_level, color_idx_to_rgb(140));
	set_size(get_min_size());
}

// The area is relative to the row, two pixels below the pictures, which themselves start two
// pixels down. Pictures 40 high put the bar at y 44. Both get_min_size() and draw() use it, so the
// reserved space and the drawn bar agree.
scr_rect gui_convoiinfo_t::loading_bar_area() const
{
	const scr_size pictures = images.get_min_size();
	const scr_size bar = loading_bar.get_min_size();
	return scr_rect(images_x(), 2 + pictures.h + 2, std::max(pictures.w, bar.w), bar.h);
}

// The height is that of three text lines plus 4 pixels, unless the loading bar ends lower.
scr_size gui_convoiinfo_t::get_min_size() const
{
	const scr_rect bar = loading_bar_area();
	return scr_size(
	    std::max<scr_coord_val>(gui_theme_t::gui_button_size.w * 3, bar.get_right() + gui_theme_t::gui_hspace),
	    std::max<scr_coord_val>(3 * large_font_total_height + 4, bar.get_bottom() + 2));
}

// Rows may stretch in width, but their height stays at the minimum.
scr_size gui_convoiinfo_t::get_max_size() const
{
	return scr_size(scr_size::inf.w, get_min_size().h);
}

// Reacts to releases alone: the left button opens the convoy's window, the right one moves the
// main view to it. A right click counts as handled even when there is no world to move in.
bool gui_convoiinfo_t::infowin_event(const event_t *ev)
{
	if (!cnv.is_bound() || ev->event_class != EVC_RELEASE) {
		return false;
	}
	if (ev->event_code == BUTTON_LEFT) {
		cnv->open_info_window();
		return true;
	}
	if (ev->event_code == BUTTON_RIGHT) {
		if (karte_t::world && karte_t::world->get_viewport()) {
			karte_t::world->get_viewport()->change_world_position(cnv->get_pos());
		}
		return true;
	}
	return false;
}

void gui_convoiinfo_t::draw(scr_coord offset)
{
	if (!cnv.is_bound()) {
		return;
	}
	const scr_coord p = offset + pos + scr_coord(gui_theme_t::gui_hspace, 2);
	// The background goes first, since it would cover whatever was drawn before it.
	if (selected) {
		display_fillbox_wh_clip_rgb(offset.x + pos.x, offset.y + pos.y, size.w, size.h,
		    focused ? gui_theme_t::gui_color_list_background_selected_f : gui_theme_t::gui_color_list_background_selected_nf,
		    true);
	}
	const scr_coord_val lh = large_font_total_height;
	// The pictures add the offset themselves when drawn, so their position is given without it,
	// unlike p, which already includes it.
	images.set_pos(scr_coord(pos.x + images_x(), pos.y + 2));
	images.set_size(scr_size(images.get_min_size().w, size.h - 4));
	images.draw(offset);
	display_text_proportional_len_clip_rgb(
	    p.x, p.y, cnv->get_name(), align_left | text_clip, convoy_status_color(*cnv.get_rep()), true);
	const char *gewinn = translator::translate("Gewinn");
	// The returned text width places the amount directly behind its label, whatever the length of
	// the translation.
	const scr_coord_val w = display_text_proportional_len_clip_rgb(
	    p.x, p.y + lh, gewinn, align_left | text_clip, gui_theme_t::gui_color_text, true);
	const sint64 profit = cnv->get_jahresgewinn();
	// Appended rather than prefixed: g++ 12 warns falsely (-Wrestrict) on " " + a temporary string.
	std::string money = " ";
	money += money_to_string(double(profit) / 100.0);
	display_text_proportional_len_clip_rgb(p.x + w, p.y + lh, money.c_str(), align_left | text_clip,
	    profit < 0 ? gui_theme_t::gui_color_text_minus : gui_theme_t::gui_color_text_plus, true);
	// The third line holds one note, and being in a depot takes precedence over the line's name.
	if (cnv->in_depot()) {
		display_text_proportional_len_clip_rgb(p.x, p.y + 2 * lh, translator::translate("(in depot)"),
		    align_left | text_clip, gui_theme_t::gui_color_text, true);
	}
	else if (cnv->get_line().is_bound()) {
		cbuffer_t buf;
		buf.printf("%s %s", translator::translate("Line"), cnv->get_line()->get_name());
		display_text_proportional_len_clip_rgb(
		    p.x, p.y + 2 * lh, buf.get_str(), align_left | text_clip, gui_theme_t::gui_color_text, true);
	}
	// These have to be refreshed before the bar is drawn, as it reads them through the pointers it
	// got in the constructor.
	loading_limit = cnv->get_loading_limit();
	loading_level = cnv->get_loading_level();
	const scr_rect bar = loading_bar_area();
	loading_bar.set_pos(pos + scr_coord(bar.x, bar.y));
	loading_bar.set_size(scr_size(bar.w, bar.h));
	loading_bar.draw(offset);
}

// Entries that are not convoy rows never count as smaller, so they compare as equal to anything.
bool gui_scrolled_convoy_list_t::compare(const scrollitem_t *a, const scrollitem_t *b)
{
	const auto *ra = dynamic_cast<const gui_convoiinfo_t *>(a);
	const auto *rb = dynamic_cast<const gui_convoiinfo_t *>(b);
	return ra && rb && convoi_frame_t::compare_convois(ra->get_convoy(), rb->get_convoy());
}

convoi_frame_t::convoi_frame_t(player_t *player)
    : gui_frame_t(translator::translate("cl_title"), player), owner(player)
{
	set_table_layout(1, 0);
	add_table(4, 2);
	new_component_span<gui_label_t>(2, "cl_txt_sort", gui_theme_t::gui_color_text);
	new_component_span<gui_label_t>(2, "Filter:", gui_theme_t::gui_color_text);
	sortedby.init(button_t::round_box, sort_text[sortby]);
	sorteddir.init(button_t::round_box, sortreverse ? "cl_btn_sort_desc" : "cl_btn_sort_asc");
	filter_on.init(button_t::round_box, "cl_btn_filter_disable");
	filter_details.init(button_t::round_box, "cl_btn_filter_settings");
	for (button_t *b : {&sortedby, &sorteddir, &filter_on, &filter_details}) {
		b->add_listener(this);
		add_component(b);
	}
	end_table();
	list = new_component<gui_scrolled_convoy_list_t>(this);
	list->set_list_marginless(true);
	// Needs the sort buttons and the list to exist, because it ends in sort_list(), which sets the
	// button texts and sorts the rows.
	fill_list();
	set_resizemode(3);
	reset_min_windowsize();
	set_windowsize(scr_size(get_min_windowsize().w, std::max<scr_coord_val>(get_min_windowsize().h, 400)));
}

// The filter window holds a plain pointer to this frame and would call into it after its end if it
// stayed open.
convoi_frame_t::~convoi_frame_t()
{
	destroy_win(ptrdiff_t(filter_magic()));
}

// One number for each owner, so each player has a separate filter window: player 2 gets 63, and a
// frame without an owner gets 61.
uint32 convoi_frame_t::filter_magic() const
{
	return 61 + (owner ? owner->get_player_nr() : 0);
}

void convoi_frame_t::fill_list()
{
	const karte_t *world = karte_t::world;
	// Counts the convoys of all players, as draw() does, so the two numbers can be compared
	// directly.
	last_world_convois = world ? world->convoys().get_count() : 0;
	list->clear_elements();
	if (world) {
		for (const convoihandle_t &cnv : world->convoys()) {
			if (cnv.is_bound() && cnv->get_owner() == owner) {
				list->new_component<gui_convoiinfo_t>(cnv);
			}
		}
	}
	sort_list();
}

// Filtered rows are hidden and not removed, so a later change of the filter can bring them back
// without a refill. The button texts are set here as well, so the handlers need only change the
// setting and call this.
void convoi_frame_t::sort_list()
{
	for (int i = 0; i < list->get_count(); i++) {
		if (auto *row = dynamic_cast<gui_convoiinfo_t *>(list->get_element(i))) {
			row->set_visible(passes_filter(row->get_convoy()));
		}
	}
	list->sort(0);
	list->set_size(list->get_size());
	sortedby.set_text(sort_text[sortby]);
	sorteddir.set_text(sortreverse ? "cl_btn_sort_desc" : "cl_btn_sort_asc");
}

// Keeps the pointers and copies nothing, so the name and the goods must stay alive after the
// caller has gone. While the filter is off the settings are just stored, and they take effect when
// it is switched on.
void convoi_frame_t::sort_list(char *name, uint32 flags, const slist_tpl<const goods_desc_t *> *wares)
{
	name_filter = name;
	filter_flags = flags;
	waren_filter = wares;
	if (filter_is_on) {
		sort_list();
	}
}

// Brings the chosen criterion down to a number c that is negative, zero or positive, and
// sortreverse decides which sign comes first. Equal convoys give false in both directions, as a
// sort needs.
bool convoi_frame_t::compare_convois(convoihandle_t a, convoihandle_t b)
{
	sint64 c = 0;
	switch (sortby) {
	case 1: {
		const sint64 d = a->get_jahresgewinn() - b->get_jahresgewinn();
		c = (d > 0) - (d < 0);
		break;
	}
	case 2:
		if (a->get_vehicle_count() && b->get_vehicle_count()) {
			const vehicle_t *va = a->front();
			const vehicle_t *vb = b->front();
			// Vehicle type decides first, then the goods category, then the picture number, so
			// that similar vehicles stand together.
			c = sint64(va->get_typ()) - sint64(vb->get_typ());
			if (c == 0) {
				c = sint64(freight_catg_index(va->get_desc())) - sint64(freight_catg_index(vb->get_desc()));
			}
			if (c == 0) {
				const vehicle_desc_t *da = va->get_desc();
				const vehicle_desc_t *db = vb->get_desc();
				c = sint64(da->get_image_id(0, da->get_freight_type())) -
				    sint64(db->get_image_id(0, db->get_freight_type()));
			}
		}
		break;
	case 3:
		// The ids are widened before subtracting, so that 3 - 5 gives -2 and does not wrap round.
		c = sint64(a.get_id()) - sint64(b.get_id());
		break;
	default:
		// Compares from the name offset on, so whatever stands before it has no influence on the
		// order.
		c = std::strcmp(a->get_name() + a->get_name_offset(), b->get_name() + b->get_name_offset());
		break;
	}
	// Strict in both directions; with >= or <= two equal rows would each claim to come first.
	return sortreverse ? c > 0 : c < 0;
}

// The name, type, special and goods tests must all be passed when they are on, whereas within a
// group one matching option is enough. With the filter switched off each convoy passes.
bool convoi_frame_t::passes_filter(convoihandle_t cnv) const
{
	using cff = convoi_filter_frame_t;
	if (!filter_is_on) {
		return true;
	}
	// A plain substring search, so upper and lower case matter.
	if (name_filter && !std::strstr(cnv->get_name(), name_filter)) {
		return false;
	}
	const vehicle_t *first = cnv->front();
	// Without vehicles there is no type to test; such a convoy fails a type filter that is on.
	if (filter_flags & cff::typ_filter) {
		if (!first) {
			return false;
		}
		uint32 need = 0;
		// The first vehicle stands for the whole convoy. Trams share the object type of trains and
		// are told apart by their waytype.
		switch (first->get_typ()) {
		case obj_t::road_vehicle:
			need = cff::lkws_filter;
			break;
		case obj_t::rail_vehicle:
			need = first->get_desc()->get_waytype() == tram_wt ? cff::tram_filter : cff::zuege_filter;
			break;
		case obj_t::monorail_vehicle:
			need = cff::monorail_filter;
			break;
		case obj_t::maglev_vehicle:
			need = cff::maglev_filter;
			break;
		case obj_t::narrowgauge_vehicle:
			need = cff::narrowgauge_filter;
			break;
		case obj_t::water_vehicle:
			need = cff::ships_filter;
			break;
		case obj_t::air_vehicle:
			need = cff::aircraft_filter;
			break;
		default:
			break;
		}
		// A type without an option of its own leaves need at 0 and passes.
		if (need && !(filter_flags & need)) {
			return false;
		}
	}
	if (filter_flags & cff::special_filter) {
		const convoi_t::states s = cnv->get_state();
		// The ticked conditions are alternatives. If the group is on with none of them ticked, no
		// convoy passes. The income condition is met by a profit of 99 but not by 100, which is
		// shown as 1.00.
		const bool any = ((filter_flags & cff::noroute_filter) && s == convoi_t::NO_ROUTE) ||
		    ((filter_flags & cff::stucked_filter) &&
		        (s == convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS || s == convoi_t::CAN_START_TWO_MONTHS)) ||
		    ((filter_flags & cff::indepot_filter) && s == convoi_t::INITIAL) ||
		    ((filter_flags & cff::noline_filter) && !cnv->get_line().is_bound()) ||
		    ((filter_flags & cff::noschedule_filter) && !cnv->get_schedule()) ||
		    ((filter_flags & cff::noincome_filter) && cnv->get_jahresgewinn() < 100) ||
		    ((filter_flags & cff::obsolete_filter) && cnv->has_obsolete_vehicles());
		if (!any) {
			return false;
		}
	}
	if (filter_flags & cff::ware_filter) {
		for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
			const goods_desc_t *wb = cnv->get_vehikel(i)->get_desc()->get_freight_type();
			if (!wb) {
				continue; // an engine carries nothing
			}
			// The filter window offers one entry for a whole category, so such goods are replaced
			// by the category's representative before the lookup.
			if (wb->catg != 0) {
				wb = goods_manager_t::get_info_catg(wb->catg);
			}
			if (waren_filter && waren_filter->is_contained(wb)) {
				// One matching vehicle is enough. Returning at once skips no other test, because
				// this is the last one.
				return true;
			}
		}
		return false;
	}
	return true;
}

bool convoi_frame_t::infowin_event(const event_t *ev)
{
	// The filter window is closed together with the list, before the frame handles the event
	// itself.
	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE) {
		destroy_win(ptrdiff_t(filter_magic()));
	}
	return gui_frame_t::infowin_event(ev);
}

bool convoi_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &filter_on) {
		filter_is_on = !filter_is_on;
		filter_on.set_text(filter_is_on ? "cl_btn_filter_enable" : "cl_btn_filter_disable");
		sort_list();
	}
	else if (comp == &sortedby) {
		// Runs through the four criteria and back to the first: 3 is followed by (3 + 1) % 4 = 0.
		sortby = (sortby + 1) % 4;
		sort_list();
	}
	else if (comp == &sorteddir) {
		sortreverse = !sortreverse;
		sort_list();
	}
	else if (comp == &filter_details) {
		// The same button opens and closes the filter window, depending on whether one with this
		// owner's number exists.
		if (gui_frame_t *open = win_get_magic(ptrdiff_t(filter_magic()))) {
			destroy_win(open);
		}
		else {
			create_win(new convoi_filter_frame_t(owner, this), w_info, ptrdiff_t(filter_magic()));
		}
	}
	return true;
}

void convoi_frame_t::draw(scr_coord pos, scr_size size)
{
	// Looked up on each draw because the filter window can also be closed by its own means,
	// without this frame being told.
	filter_details.pressed = win_get_magic(ptrdiff_t(filter_magic())) != nullptr;
	const karte_t *world = karte_t::world;
	// Creating or removing a convoy changes the count, and the refill applies the filter and the
	// sorting again.
	if (world && world->convoys().get_count() != last_world_convois) {
		fill_list();
	}
	gui_frame_t::draw(pos, size);
}
