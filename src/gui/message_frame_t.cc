/*
 * Builds the mailbox, whose tabs all show one shared message list through different type masks.
 * Choosing a tab filters that list, and copying applies the same mask to the world's messages. A
 * change of size breaks the messages anew, and each draw first takes in new messages. Saving and
 * loading go through one routine, which on loading restores the filter before the size.
 */
#include "gui/message_frame_t.h"

#include <algorithm>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/message_option_t.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd_chat.h"
#include "velsys.h"
#include "velworld.h"

namespace {

// The comma expression registers the restorer during static initialisation and then yields true
// for the constant. The number must match get_rdwr_id().
const bool restorer_registered =
    (register_window_restorer(193, 193, [](uint32) -> gui_frame_t * { return new message_frame_t(); }), true);

struct tab_entry_t {
	const char *title;
	sint32 mask;
};

constexpr tab_entry_t chat_tab = {"Chat_msg", 1 << message_t::chat};
constexpr tab_entry_t scenario_tab = {"Scenario_msg", 1 << message_t::scenario};
// A mask may join several message types: the warnings tab also takes traffic jams. Chat and
// scenario stand apart because they are added only under a condition.
constexpr tab_entry_t fixed_tabs[] = {
    {"Problems_msg", 1 << message_t::problems},
    {"Warnings_msg", (1 << message_t::warnings) | (1 << message_t::traffic_jams)},
    {"Station_msg", 1 << message_t::full},
    {"Town_msg", (1 << message_t::city) | (1 << message_t::industry)},
    {"Company_msg", 1 << message_t::ai},
    {"Game_msg", (1 << message_t::general) | (1 << message_t::new_vehicle)},
};

bool scenario_runs()
{
	const scenario_t *scenario = karte_t::world->get_scenario();
	return scenario && scenario->is_scripted();
}

} // namespace

// The pane receives the address of messages, which is declared before it in the class and is
// therefore constructed first.
message_frame_t::message_frame_t() : gui_frame_t(translator::translate("Mailbox")), list_scroll(&messages, true, true)
{
	set_table_layout(1, 0);

	add_table(3, 0);
	options_button.init(button_t::round_box, "Optionen");
	options_button.add_listener(this);
	add_component(&options_button);
	copy_button.init(button_t::round_box, "Copy to clipboard");
	copy_button.add_listener(this);
	add_component(&copy_button);
	new_component<gui_fill_t>();
	// Taken once here: a later change of the network mode neither adds nor removes the chat line
	// of an open window.
	chat_shown = env_t::networkmode;
	if (chat_shown) {
		chat_input.set_text(chat_text, CHAT_SIZE);
		chat_input.add_listener(this);
		add_component(&chat_input, 3);
		set_focus(&chat_input);
	}
	end_table();

	list_scroll.get_vertical_bar().scroll_amount = large_font_total_height + 1;
	// Title and mask are added together, so that tab_masks[i] belongs to tab i. A tab added any
	// other way would shift the masks.
	const auto add = [this](const tab_entry_t &tab) {
		category_tabs.add_tab(&list_scroll, translator::translate(tab.title));
		tab_masks.append(tab.mask);
	};
	// -1 has every bit set, so this tab lets each type through. It also ensures that tab_masks is
	// never empty.
	add({"All", -1});
	if (chat_shown) {
		add(chat_tab);
	}
	if (scenario_runs()) {
		add(scenario_tab);
	}
	for (const tab_entry_t &tab : fixed_tabs) {
		add(tab);
	}
	category_tabs.add_listener(this);
	add_component(&category_tabs);

	set_resizemode(diagonal_resize);
	if (chat_shown) {
		set_transparent(env_t::chat_window_transparency, color_idx_to_rgb(COL_WHITE));
	}
	// Long messages would be clipped at the right: the window opens as wide as its widest message needs, as far as
	// the screen allows. Then the messages are broken to the window's width, those that come later too.
	const scr_coord_val widest = messages.get_min_size().w;
	reset_min_windowsize();
	const scr_coord_val w = scr_coord_val(gui_theme_t::gui_frame_left + gui_theme_t::gui_frame_right +
	                                      4 * gui_theme_t::gui_button_size.w + 3 * gui_theme_t::gui_hspace);
	// A tile width of 64 gives 56 + 208 = 264 plus the bar, one of 128 gives 112 + 208 = 320 plus
	// the bar.
	const scr_coord_val h = scr_coord_val(gui_theme_t::gui_scrollbar_size.h +
	                                      std::max<int>(56, base_tile_raster_width * 7 / 8) + 208);
	// This first sizing gives the pane a real width to measure. It also wraps the messages, which
	// is why their widest line was taken before.
	set_windowsize(scr_size(w, h));
	// With a widest message of 500, a bar of 14 and a pane of 400, 114 are lacking and the window
	// grows by that much, up to the screen's width.
	const scr_coord_val lacking = scr_coord_val(widest + gui_theme_t::gui_scrollbar_size.w - list_scroll.get_size().w);
	if (lacking > 0) {
		set_windowsize(scr_size(std::min<scr_coord_val>(scr_coord_val(w + lacking), display_get_width()), h));
	}
}

void message_frame_t::fit_messages()
{
	if (messages.set_wrap_width(scr_coord_val(list_scroll.get_size().w - gui_theme_t::gui_scrollbar_size.w))) {
		list_scroll.set_size(list_scroll.get_size());
	}
}

void message_frame_t::set_windowsize(scr_size size)
{
	// The base class goes first, since the wrap width is read from the pane's new size.
	gui_frame_t::set_windowsize(size);
	fit_messages();
}

void message_frame_t::draw(scr_coord pos, scr_size size)
{
	// New messages may need the vertical bar, which the pane only decides when it is sized.
	if (messages.update_from_store()) {
		list_scroll.set_size(list_scroll.get_size());
	}
	gui_frame_t::draw(pos, size);
}

sint32 message_frame_t::active_mask() const
{
	// The upper limit cannot fall below 0, as there is at least one tab. With seven tabs an index
	// of 8 becomes 6.
	const sint32 index = std::clamp<sint32>(category_tabs.get_active_tab_index(), 0, sint32(tab_masks.get_count()) - 1);
	return tab_masks[uint32(index)];
}

bool message_frame_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	if (comp == &options_button) {
		create_win(320, 200, new message_option_t(), w_info, magic_message_options);
	}
	else if (comp == &copy_button) {
		const sint32 mask = active_mask();
		std::string copy;
		int copied = 0;
		for (const message_t::node *n : karte_t::world->get_message()->get_list()) {
			if (!(mask & n->get_type_shifted())) {
				continue;
			}
			std::string line = n->msg;
			// Works on a copy, so the stored message keeps its line breaks while the clipboard
			// gets one line per message.
			std::replace(line.begin(), line.end(), '\n', ' ');
			copy += line + "\n";
			// Counted after appending, so the 22nd match is still copied; messages of other types
			// do not count.
			if (++copied >= COPY_LIMIT) {
				break;
			}
		}
		// Without a match the clipboard keeps its former content.
		if (!copy.empty()) {
			dr_copy(copy.c_str(), copy.size());
		}
	}
	else if (comp == &chat_input) {
		if (chat_text[0]) {
			karte_t *world = karte_t::world;
			network_send_server(new nwc_chat_t(chat_text, sint8(world->get_active_player_nr()),
			    env_t::nickname.c_str()));
			// The input field edits this same buffer, so ending the string here empties the field
			// too.
			chat_text[0] = 0;
		}
	}
	else if (comp == &category_tabs) {
		const sint64 index = std::clamp<sint64>(value.i, 0, sint64(tab_masks.get_count()) - 1);
		if (messages.filter_messages(tab_masks[uint32(index)])) {
			list_scroll.set_scroll_position(0, 0);
		}
	}
	return true;
}

void message_frame_t::rdwr(loadsave_t *file)
{
	// When saving, this is the current size; when loading, the file's value replaces it and is
	// applied at the end.
	scr_size size = get_windowsize();
	size.rdwr(file);
	list_scroll.rdwr(file);
	category_tabs.rdwr(file);
	file->rdwr_str(chat_text, CHAT_SIZE);
	if (file->is_loading()) {
		// The tab index has just been loaded, so the list must be filtered to match before the
		// sizing below wraps it.
		messages.filter_messages(active_mask());
		reset_min_windowsize();
		set_windowsize(size);
	}
}
