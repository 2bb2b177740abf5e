// The mailbox: the world's news under tabs by kind, a copy to the clipboard and, in a network game, the chat line.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"
#include "gui/message_stats_t.h"
#include "tpl/vector_tpl.h"

/// The tabs are chosen when the window is built: the chat tab only in a network game, the scenario tab only while a
/// scenario runs.
class message_frame_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr size_t CHAT_SIZE = 256;
	/// The most messages one copy to the clipboard takes.
	static constexpr int COPY_LIMIT = 22;

	message_frame_t();

	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	void rdwr(loadsave_t *file) override;
	uint32 get_rdwr_id() override { return 193; }
	void set_windowsize(scr_size size) override;
	void draw(scr_coord pos, scr_size size) override;
	const char *get_help_filename() const override { return "mailbox.txt"; }

	gui_tab_panel_t &get_tabs() { return category_tabs; }
	gui_scrollpane_t &get_scroll() { return list_scroll; }
	message_stats_t &get_list() { return messages; }
	button_t &get_options_button() { return options_button; }
	button_t &get_copy_button() { return copy_button; }
	gui_textinput_t &get_chat_input() { return chat_input; }
	char *get_chat_text() { return chat_text; }
	bool has_chat() const { return chat_shown; }
	sint32 get_tab_mask(int tab) const { return tab_masks[uint32(tab)]; }

private:
	/// The mask of the active tab, the index limited to the tabs there are.
	sint32 active_mask() const;
	/// Breaks the messages to the list's width, its vertical bar kept free, and lets the list's bars follow.
	void fit_messages();

	char chat_text[CHAT_SIZE] = {};
	message_stats_t messages;
	gui_scrollpane_t list_scroll;
	gui_tab_panel_t category_tabs;
	gui_textinput_t chat_input;
	button_t options_button;
	button_t copy_button;
	vector_tpl<sint32> tab_masks;
	bool chat_shown = false;
};
