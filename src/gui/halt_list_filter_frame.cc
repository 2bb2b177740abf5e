/*
 * Edits the filters of the station list through checkboxes, a name field and two columns of goods
 * boxes. The settings are static members of halt_list_frame_t, so they do not depend on this
 * window. A click changes a setting and then calls sort_main(), which has the list window sort
 * again. The boxes are not set by the click handlers here: their pressed state is read back from
 * the settings at every draw.
 */
#include "gui/halt_list_filter_frame.h"

#include "bauer/goods_manager.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "gui/gui_theme.h"
#include "gui/halt_list_frame.h"
#include "velevent.h"

using hlf = halt_list_frame_t;

// Shares its index with filter_buttons_types, and the constructor relies on the order too: 0 is
// the name filter, 1 and 2 head the goods columns, 3 heads 4 to 12, and 13 heads 14 and 15. A new
// entry must be placed in both arrays and in the layout.
const char *const halt_list_filter_frame_t::filter_buttons_text[FILTER_BUTTONS] = {"hlf_chk_name_filter",
    "hlf_chk_waren_annahme", "hlf_chk_waren_abgabe", "hlf_chk_type_filter", "hlf_chk_frachthof", "hlf_chk_bushalt",
    "hlf_chk_bahnhof", "hlf_chk_tramstop", "hlf_chk_anleger", "hlf_chk_airport", "hlf_chk_monorailstop",
    "hlf_chk_maglevstop", "hlf_chk_narrowgaugestop", "hlf_chk_spezial_filter", "hlf_chk_overflow",
    "hlf_chk_keine_verb"};

const int halt_list_filter_frame_t::filter_buttons_types[FILTER_BUTTONS] = {hlf::name_filter, hlf::ware_an_filter,
    hlf::ware_ab_filter, hlf::typ_filter, hlf::frachthof_filter, hlf::bushalt_filter, hlf::bahnhof_filter,
    hlf::tramstop_filter, hlf::dock_filter, hlf::airport_filter, hlf::monorailstop_filter, hlf::maglevstop_filter,
    hlf::narrowgaugestop_filter, hlf::spezial_filter, hlf::ueberfuellt_filter, hlf::ohneverb_filter};

namespace {

constexpr const char *goods_button_text[3] = {"hlf_btn_alle", "hlf_btn_keine", "hlf_btn_invers"};
// Parallel to the texts above: 1 switches all goods on, 0 switches them off and -1 inverts them.
constexpr int goods_button_mode[3] = {1, 0, -1};

} // namespace

// The goods boxes

halt_list_filter_frame_t::ware_item_t::ware_item_t(
    halt_list_filter_frame_t *parent, const goods_desc_t *ware_ab, const goods_desc_t *ware_an)
    : ware_ab(ware_ab), ware_an(ware_an), parent(parent)
{
	// One of the two pointers must be set, as the name is read from it unchecked; which one is set
	// decides the filter the box belongs to.
	const goods_desc_t *goods = ware_ab ? ware_ab : ware_an;
	init(button_t::checkbox, goods->get_name());
}

// The filter changes on release of the left button, and the event still goes on to the base class.
bool halt_list_filter_frame_t::ware_item_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT) {
		parent->ware_item_triggered(ware_ab, ware_an);
	}
	return button_t::infowin_event(ev);
}

// Reading the filter here lets the all, none and invert buttons take effect on the boxes without
// touching them.
void halt_list_filter_frame_t::ware_item_t::draw(scr_coord offset)
{
	pressed = ware_ab ? hlf::get_ware_filter_ab(ware_ab) : hlf::get_ware_filter_an(ware_an);
	button_t::draw(offset);
}

// The window

halt_list_filter_frame_t::halt_list_filter_frame_t(player_t *player, halt_list_frame_t *main_frame)
    : gui_frame_t(translator::translate("hlf_title"), player), main_frame(main_frame)
{
	for (int i = 0; i < FILTER_BUTTONS; i++) {
		filter_buttons[i].init(button_t::checkbox, filter_buttons_text[i]);
		filter_buttons[i].add_listener(this);
	}

	set_table_layout(3, 0);
	set_alignment(align_top | align_left);

	add_table(2, 0)->set_alignment(align_top | align_left);
	{
		add_component(&filter_buttons[0], 2);
		// The field works on the filter's own text, which is why action_triggered() only has to
		// sort again.
		name_filter_input.set_text(hlf::name_filter_value, 30);
		name_filter_input.add_listener(this);
		add_component(&name_filter_input, 2);
		add_component(&filter_buttons[3], 2);
		for (int i = 4; i <= 12; i++) {
			// The empty cell indents the box below its heading.
			new_component<gui_empty_t>();
			add_component(&filter_buttons[i]);
		}
		add_component(&filter_buttons[13], 2);
		for (int i = 14; i <= 15; i++) {
			new_component<gui_empty_t>();
			add_component(&filter_buttons[i]);
		}
	}
	end_table();
	goods_column(1, an_buttons, ware_cont_an, ware_scrolly_an, false);
	goods_column(2, ab_buttons, ware_cont_ab, ware_scrolly_ab, true);

	set_resizemode(diagonal_resize);
	reset_min_windowsize();
}

// Builds one goods column: its checkbox, the row of three buttons and the scrolled boxes. Both
// tables opened here are closed here, so each call fills one cell of the window's three-column
// layout.
void halt_list_filter_frame_t::goods_column(
    int check_index, button_t *buttons, gui_aligned_container_t &boxes, gui_scrollpane_t &pane, bool delivery)
{
	add_table(1, 0)->set_alignment(align_top | align_left);
	add_component(&filter_buttons[check_index]);
	add_table(3, 1);
	for (int i = 0; i < 3; i++) {
		buttons[i].init(button_t::round_box, goods_button_text[i]);
		buttons[i].add_listener(this);
		add_component(&buttons[i]);
	}
	end_table();
	boxes.set_table_layout(1, 0);
	for (const goods_desc_t *goods : goods_manager_t::goods) {
		if (goods == goods_manager_t::none) {
			continue;
		}
		// Exactly one pointer is passed, so a box acts on one direction only.
		boxes.new_component<ware_item_t>(this, delivery ? goods : nullptr, delivery ? nullptr : goods);
	}
	boxes.set_size(boxes.get_min_size());
	pane.set_allow_horizontal(false);
	// One scroll step moves the list by the height of a button.
	pane.get_vertical_bar().scroll_amount = gui_theme_t::gui_button_size.h;
	add_component(&pane);
	end_table();
}

// Tells the list window that its filter window is gone; without a list window there is nothing to
// tell.
halt_list_filter_frame_t::~halt_list_filter_frame_t()
{
	if (main_frame) {
		main_frame->filter_frame_closed();
	}
}

void halt_list_filter_frame_t::sort_main()
{
	if (main_frame) {
		main_frame->sort_list();
	}
}

void halt_list_filter_frame_t::ware_item_triggered(const goods_desc_t *ware_ab, const goods_desc_t *ware_an)
{
	if (ware_ab) {
		// The same -1 that inverts all goods is applied here to a single one.
		hlf::set_ware_filter_ab(ware_ab, -1);
	}
	if (ware_an) {
		hlf::set_ware_filter_an(ware_an, -1);
	}
	sort_main();
}

// Finds the source by comparing addresses and returns false for an unknown component. The goods
// boxes do not come through here; they call ware_item_triggered() themselves.
bool halt_list_filter_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	for (int i = 0; i < FILTER_BUTTONS; i++) {
		if (comp == &filter_buttons[i]) {
			// Exclusive or flips the flag, so a second click restores it: 5 with a flag of 4
			// becomes 1, then 5 again.
			hlf::filter_flags ^= filter_buttons_types[i];
			sort_main();
			return true;
		}
	}
	if (comp == &name_filter_input) {
		sort_main();
		return true;
	}
	for (int i = 0; i < 3; i++) {
		if (comp == &ab_buttons[i]) {
			hlf::set_alle_ware_filter_ab(goods_button_mode[i]);
			sort_main();
			return true;
		}
		if (comp == &an_buttons[i]) {
			hlf::set_alle_ware_filter_an(goods_button_mode[i]);
			sort_main();
			return true;
		}
	}
	return false;
}

void halt_list_filter_frame_t::draw(scr_coord pos, scr_size size)
{
	// Must precede the base class call, which would otherwise paint the boxes with the state of
	// the last frame.
	for (int i = 0; i < FILTER_BUTTONS; i++) {
		filter_buttons[i].pressed = hlf::get_filter(hlf::filter_flag_t(filter_buttons_types[i]));
	}
	gui_frame_t::draw(pos, size);
}
