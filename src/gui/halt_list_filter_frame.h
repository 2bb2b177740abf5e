// The settings of the station lists' filter: name, kinds of stop, special states and goods taken or dispatched.
#pragma once

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"

class goods_desc_t;
class halt_list_frame_t;
class player_t;

/// Edits the statics of halt_list_frame_t and has the list that opened it sort again after every change.
class halt_list_filter_frame_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr int FILTER_BUTTONS = 16;

	/// A check box of one goods, for either selection.
	class ware_item_t : public button_t {
	public:
		ware_item_t(halt_list_filter_frame_t *parent, const goods_desc_t *ware_ab, const goods_desc_t *ware_an);
		bool infowin_event(const event_t *ev) override;
		void draw(scr_coord offset) override;

	private:
		const goods_desc_t *ware_ab;
		const goods_desc_t *ware_an;
		halt_list_filter_frame_t *parent;
	};

	halt_list_filter_frame_t(player_t *player, halt_list_frame_t *main_frame);
	~halt_list_filter_frame_t() override;

	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	void ware_item_triggered(const goods_desc_t *ware_ab, const goods_desc_t *ware_an);
	void draw(scr_coord pos, scr_size size) override;
	const char *get_help_filename() const override { return "haltlist_filter.txt"; }
	bool has_min_sizer() const override { return true; }

	/// The station list goes first and tells the filter window not to call it back.
	void forget_main_frame() { main_frame = nullptr; }

	button_t &get_filter_button(int i) { return filter_buttons[i]; }
	gui_textinput_t &get_name_input() { return name_filter_input; }
	/// 0 all, 1 none, 2 invert; of the acceptance (an) or the delivery (ab) selection.
	button_t &get_goods_button(bool delivery, int i) { return delivery ? ab_buttons[i] : an_buttons[i]; }
	gui_aligned_container_t &get_goods_boxes(bool delivery) { return delivery ? ware_cont_ab : ware_cont_an; }

	static const char *const filter_buttons_text[FILTER_BUTTONS];
	static const int filter_buttons_types[FILTER_BUTTONS];

private:
	void sort_main();
	void goods_column(
	    int check_index, button_t *buttons, gui_aligned_container_t &boxes, gui_scrollpane_t &pane, bool delivery);

	halt_list_frame_t *main_frame;
	button_t filter_buttons[FILTER_BUTTONS];
	gui_textinput_t name_filter_input;
	button_t ab_buttons[3];
	button_t an_buttons[3];
	gui_aligned_container_t ware_cont_ab;
	gui_aligned_container_t ware_cont_an;
	gui_scrollpane_t ware_scrolly_ab{&ware_cont_ab};
	gui_scrollpane_t ware_scrolly_an{&ware_cont_an};
};
