// The gallery's window: one of every control, each reporting what it hears.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_flowtext.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_image_list.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_scrollbar.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_speedbar.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textarea.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"

/// Writes "heard NAME VALUE" to `out` for every action of a control.
class gallery_frame_t : public gui_frame_t, public action_listener_t {
public:
	explicit gallery_frame_t(FILE *out);

	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	/// The screen rectangle of every named control, as "at NAME X Y W H" lines. The window must be open.
	void write_layout() const;

private:
	struct named_t {
		const char *name;
		gui_action_creator_t *creator;
		gui_component_t *component;
		bool pointer_value; ///< the value is a text (a link target) rather than a number
	};

	template <class C>
	C &named(const char *name, C &control, bool pointer_value = false)
	{
		controls.push_back({name, &control, &control, pointer_value});
		control.add_listener(this);
		return control;
	}

	/// The position of a component inside the window, found through the containers.
	bool find_position(const gui_component_t *target, const gui_container_t *in, scr_coord origin, scr_coord &pos) const;

	FILE *out;
	std::vector<named_t> controls;

	button_t box_button, round_button, check_button, left_arrow, right_arrow, pos_button;
	gui_label_t right_label;
	gui_label_buf_t money_label;
	char text[64] = "Edit me";
	char secret[32] = "secret";
	gui_textinput_t text_input;
	gui_hidden_textinput_t password;
	gui_numberinput_t number;
	gui_scrolled_list_t list{gui_scrolled_list_t::listskin, gui_scrolled_list_t::scrollitem_t::compare};
	gui_combobox_t combo;
	gui_tab_panel_t tabs;
	gui_label_t tab_page_one{"First page"};
	gui_label_t tab_page_two{"Second page"};
	gui_image_t image;
	gui_colorbox_t colorbox;
	gui_speedbar_t speedbar;
	sint32 speed_limit = 80;
	sint32 speed = 45;
	gui_chart_t chart;
	sint64 chart_values[2][8];
	button_t chart_buttons[2];
	gui_button_to_chart_array_t chart_links;
	gui_flowtext_t flowtext;
	cbuffer_t wrapped_text;
	gui_fixedwidth_textarea_t wrapped{&wrapped_text, 160};
	gui_divider_t divider;
	gui_image_list_t::image_data_t picture_data[4];
	vector_tpl<gui_image_list_t::image_data_t *> pictures;
	gui_image_list_t picture_list{&pictures};
	cbuffer_t lines_text;
	gui_textarea_t lines{&lines_text};
	scrollbar_t scroll{scrollbar_t::horizontal};
};
