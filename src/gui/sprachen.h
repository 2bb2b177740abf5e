// The language chooser: one check box per loaded language, sorted by the language's own name.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "tpl/vector_tpl.h"
#include "utils/cbuffer_t.h"

class sprachengui_t : public gui_frame_t, public action_listener_t {
public:
	sprachengui_t();
	~sprachengui_t() override;

	const char *get_help_filename() const override { return "language.txt"; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	/// Applies the current language's number format and, with `reload`, its font.
	static void init_font_from_lang(bool reload = false);

	struct language_button_t {
		button_t *button;
		sint32 id;
	};
	const vector_tpl<language_button_t> &get_buttons() const { return buttons; }

private:
	static bool cmp_language_button(const language_button_t &a, const language_button_t &b);

	cbuffer_t buf;
	gui_textarea_t text_label;
	vector_tpl<language_button_t> buttons;
};
