/*
 * Lets the player choose which convoys the list window shows. The settings are static, so they
 * outlive the window, and the constructor restores the ticks from them. Each change that matters
 * ends in sort_list(), which gathers the ticked goods again and hands the flags, the name and the
 * goods to the list window. That window keeps pointers to the name and the goods, which is why
 * these must not live in the window itself.
 */
#include "gui/convoi_filter_frame.h"

#include "bauer/goods_manager.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "gui/convoi_frame.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "velevent.h"

// Entry i belongs to entry i of filter_buttons_types. The constructor also relies on the
// positions: 0 is the name, 1 the goods, and 2 and 11 are the headings of the type and special
// groups.
const char *const convoi_filter_frame_t::filter_buttons_text[FILTER_BUTTONS] = {"clf_chk_name_filter", "clf_chk_waren",
    "clf_chk_type_filter", "clf_chk_cars", "clf_chk_trains", "clf_chk_ships", "clf_chk_aircrafts", "clf_chk_monorail",
    "clf_chk_maglev", "clf_chk_narrowgauge", "clf_chk_trams", "clf_chk_spezial_filter", "clf_chk_noroute",
    "clf_chk_stucked", "clf_chk_noincome", "clf_chk_indepot", "clf_chk_noschedule", "clf_chk_noline",
    "clf_chk_obsolete"};

// Follows the order of the button texts, not the order of the bits in the enum.
const uint32 convoi_filter_frame_t::filter_buttons_types[FILTER_BUTTONS] = {name_filter, ware_filter, typ_filter,
    lkws_filter, zuege_filter, ships_filter, aircraft_filter, monorail_filter, maglev_filter, narrowgauge_filter,
    tram_filter, special_filter, noroute_filter, stucked_filter, noincome_filter, indepot_filter, noschedule_filter,
    noline_filter, obsolete_filter};

bool convoi_filter_frame_t::ware_item_t::infowin_event(const event_t *ev)
{
	// Handled before button_t sees the key, so the box is flipped once.
	if (ev->event_class == EVC_KEY && ev->event_code == ' ' && get_focus()) {
		// The space key ticks the box as a click does.
		pressed = !pressed;
		parent->sort_list();
		return true;
	}
	const bool answer = button_t::infowin_event(ev);
	// The box has ticked itself already.
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT && getroffen(ev->mouse_x, ev->mouse_y)) {
		parent->sort_list();
		return true;
	}
	return answer;
}

convoi_filter_frame_t::convoi_filter_frame_t(player_t *player, convoi_frame_t *main)
    : gui_frame_t(translator::translate("clf_title"), player), main_frame(main), ware_cont(1, 0),
      ware_scrolly(&ware_cont)
{
	for (int i = 0; i < FILTER_BUTTONS; i++) {
		filter_buttons[i].init(button_t::checkbox | button_t::keeps_state, filter_buttons_text[i]);
		// Shows the flags left from an earlier window.
		filter_buttons[i].pressed = (filter_flags & filter_buttons_types[i]) != 0;
		filter_buttons[i].add_listener(this);
	}
	set_table_layout(2, 0);
	set_alignment(align_left | align_top);

	add_table(2, 0);
	add_component(&filter_buttons[0], 2);
	// The input works directly on the static buffer, so a typed name needs no copying before
	// sort_list() passes it on.
	name_filter_input.set_text(name_filter_text, sizeof(name_filter_text));
	name_filter_input.add_listener(this);
	add_component(&name_filter_input, 2);
	// Buttons 0 and 1 are placed elsewhere. The two headings span both columns, and the options
	// below them are indented by an empty cell.
	for (int i = 2; i < FILTER_BUTTONS; i++) {
		if (i == 2 || i == 11) {
			add_component(&filter_buttons[i], 2);
		}
		else {
			new_component<gui_fill_t>(false, false);
			add_component(&filter_buttons[i]);
		}
	}
	end_table();

	add_table(1, 0);
	add_component(&filter_buttons[1]);
	add_table(3, 1);
	ware_alle.init(button_t::round_box, "clf_btn_alle");
	ware_keine.init(button_t::round_box, "clf_btn_keine");
	ware_invers.init(button_t::round_box, "clf_btn_invers");
	for (button_t *b : {&ware_alle, &ware_keine, &ware_invers}) {
		b->add_listener(this);
		add_component(b);
	}
	end_table();
	// Ticks are read from active_ware, so the boxes must be built before the first sort_list(),
	// which empties that list. The container gets a plain pointer while all_ware owns the box.
	auto add_ware = [this](const goods_desc_t *ware, const char *text) {
		auto item = std::make_unique<ware_item_t>(this, ware);
		item->init(button_t::square_state, text);
		item->pressed = active_ware.is_contained(ware);
		ware_cont.add_component(item.get());
		all_ware.push_back(std::move(item));
	};
	// Goods of category 0 get a box each; the loop below adds one box for a whole category,
	// represented by the goods that find_catg() returns.
	for (const goods_desc_t *ware : goods_manager_t::goods) {
		if (ware != goods_manager_t::none && ware->catg == 0) {
			add_ware(ware, translator::translate(ware->get_name()));
		}
	}
	for (uint8 c = 1; c < goods_manager_t::max_catg_index; c++) {
		const goods_desc_t *ware = goods_manager_t::find_catg(c);
		if (ware && ware->catg != 0) {
			add_ware(ware, translator::translate(ware->get_catg_name()));
		}
	}
	ware_scrolly.set_allow_horizontal(false);
	add_component(&ware_scrolly);
	end_table();

	set_resizemode(3);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

// The boxes belong to all_ware, so the container lets go of its plain pointers before they are
// deleted.
convoi_filter_frame_t::~convoi_filter_frame_t()
{
	ware_cont.remove_all();
}

bool convoi_filter_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	for (int i = 0; i < FILTER_BUTTONS; i++) {
		if (comp == &filter_buttons[i]) {
			// Ticked here, so that the space key ticks it as a click does.
			filter_buttons[i].pressed = !filter_buttons[i].pressed;
			filter_flags = filter_buttons[i].pressed ? filter_flags | filter_buttons_types[i]
			                                         : filter_flags & ~filter_buttons_types[i];
			sort_list();
			return true;
		}
	}
	if (comp == &name_filter_input) {
		// A changed name has no effect on the list while the name filter is off, so no refresh is
		// needed.
		if (filter_flags & name_filter) {
			sort_list();
			return true;
		}
		return false;
	}
	if (comp == &ware_alle || comp == &ware_keine || comp == &ware_invers) {
		for (auto &item : all_ware) {
			// One expression serves the three buttons: the first ticks each box, the second clears
			// it and the third flips it.
			item->pressed = comp == &ware_alle || (comp == &ware_invers && !item->pressed);
		}
		sort_list();
		return true;
	}
	return false;
}

void convoi_filter_frame_t::sort_list()
{
	active_ware.clear();
	for (auto &item : all_ware) {
		if (item->pressed) {
			active_ware.append(item->ware);
		}
	}
	// A null name tells the list window to skip the name test.
	if (main_frame) {
		main_frame->sort_list((filter_flags & name_filter) ? name_filter_text : nullptr, filter_flags, &active_ware);
	}
}
