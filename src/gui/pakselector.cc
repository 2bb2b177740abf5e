/*
 * Turns the file dialog into a one-click choice of a folder holding a pak set. Each set gets two
 * buttons, the entry itself and the dialog's delete button relabelled for addons, and both write
 * the folder name to env_t::objfilename. fill_list() can also leave a name there by itself, when
 * just one set is listed and it has no addons folder.
 */
#include "gui/pakselector.h"

#include <algorithm>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "velsys.h"

pakselector_t::pakselector_t() : savegame_frame_t(nullptr, true, env_t::program_dir, true), notice(&notice_text)
{
	top_row->remove_component(&file_name_input);
	ok_button.set_visible(false);
	cancel_button.set_visible(false);
	show_info = false;
	file_name_label.set_text("Choose one graphics set for playing:");

	notice_text.append("To avoid seeing this dialogue define a path by:\n"
	                   " - adding 'pak_file_path = pak/' to your veluconf.tab\n"
	                   " - using '-objects pakxyz/' on the command line");
	notice.recalc_size();
	add_component(&notice);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

bool pakselector_t::check_file(const char *fullpath, const char *)
{
	// A folder counts as a pak set if this one file in it can be opened.
	unique_file_t file(dr_fopen((std::string(fullpath) + "/ground.Outside.pak").c_str(), "r"));
	return file != nullptr;
}

void pakselector_t::fill_list()
{
	savegame_frame_t::fill_list();

	// By full path, headings (which have none) first.
	std::vector<dir_entry_t *> sorted(entry_list.begin(), entry_list.end());
	std::stable_sort(sorted.begin(), sorted.end(), [](const dir_entry_t *a, const dir_entry_t *b) {
		return a->full_path < b->full_path;
	});
	entry_list.clear();
	for (dir_entry_t *entry : sorted) {
		entry_list.append(entry);
	}

	for (dir_entry_t *entry : entry_list) {
		if (entry->kind != LI_ENTRY) {
			continue;
		}
		const std::string addons = std::string(env_t::user_dir) + "addons/" + entry->button_text;
		entry->delete_button = std::make_unique<button_t>();
		entry->delete_button->init(button_t::round_box, "Load with addons");
		// Changing directory serves as the test for the addons folder, so the working directory
		// has to be put back after the loop.
		if (dr_chdir(addons.c_str()) != 0) {
			entry->delete_button->disable();
			env_t::objfilename = entry->button_text + "/";
		}
	}
	dr_chdir(env_t::program_dir);

	// With one heading, two sets give 3 > 2 and the name is cleared; one set gives 2 > 2, and a
	// name written in the loop stays.
	if (entry_list.get_count() > section_count + 1) {
		env_t::objfilename.clear();
	}
}

bool pakselector_t::item_action(const char *fullpath)
{
	env_t::objfilename = get_filename(fullpath) + "/";
	env_t::default_settings.with_private_paks = false;
	return true;
}

bool pakselector_t::del_action(const char *fullpath)
{
	env_t::objfilename = get_filename(fullpath) + "/";
	env_t::default_settings.with_private_paks = true;
	return true;
}
