/*
 * Builds the look of the user interface in layers: built-in defaults, then skin images and the
 * sizes measured from them, then the single keys of the theme file, each layer overriding the one
 * before. themes_init() runs them in that order and writes to the static members of gui_theme_t
 * and to settings in env_t. While a game runs it checks the file and its pak first, so a refusal
 * comes before the first change. win_load_font() changes the font and runs themes_init() again,
 * because several heights derive from the font.
 */
#include "gui/gui_theme.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "descriptor/image.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/reader/pak_file.h"
#include "display/font.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/folder_keeper.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "veldebug.h"
#include "velevent.h"
#include "velskin.h"
#include "veltool.h"

namespace {

/// Null for an index beyond the skin and for an empty slot.
const image_t *skin_image(const skin_desc_t *skin, uint32 i)
{
	const image_t *image = skin && i < skin->get_count() ? skin->get_image(i) : nullptr;
	return image && image->imageid != IMG_EMPTY ? image : nullptr;
}

// A missing image becomes IMG_EMPTY, so the fillers below overwrite their cells without testing
// and leave no image of an earlier theme in them.
image_id skin_image_id(const skin_desc_t *skin, uint32 i)
{
	const image_t *image = skin_image(skin, i);
	return image ? image->imageid : IMG_EMPTY;
}

// The skin stores the nine images row by row, while the table is indexed by column first. Image
// first + 5 has j = 1 and i = 2 and lands in tiles[2][1], the right column of the middle row.
void fill_tiles(stretch_map_t &tiles, const skin_desc_t *skin, uint32 first)
{
	for (uint32 j = 0; j < 3; j++) {
		for (uint32 i = 0; i < 3; i++) {
			tiles[i][j] = skin_image_id(skin, first + 3 * j + i);
		}
	}
}

// The row and column fillers set just three cells; clearing first guarantees that the other six
// are IMG_EMPTY.
void clear_tiles(stretch_map_t &tiles)
{
	for (auto &column : tiles) {
		std::fill(std::begin(column), std::end(column), IMG_EMPTY);
	}
}

/// A row of three images in the cells [0][0], [1][0], [2][0].
void fill_row(stretch_map_t &tiles, const skin_desc_t *skin, uint32 first)
{
	clear_tiles(tiles);
	for (uint32 i = 0; i < 3; i++) {
		tiles[i][0] = skin_image_id(skin, first + i);
	}
}

/// A column of three images in the cells [0][0], [0][1], [0][2].
void fill_column(stretch_map_t &tiles, const skin_desc_t *skin, uint32 first)
{
	clear_tiles(tiles);
	for (uint32 j = 0; j < 3; j++) {
		tiles[0][j] = skin_image_id(skin, first + j);
	}
}

void fill_three(image_id (&images)[3], const skin_desc_t *skin, uint32 first)
{
	for (uint32 i = 0; i < 3; i++) {
		images[i] = skin_image_id(skin, first + i);
	}
}

bool is_true(tabfileobj_t &contents, const char *key, bool def)
{
	return contents.get_int(key, def) != 0;
}

/// The theme file's folder with its separator: up to the last '/', or else the last '\\'. Empty without either.
std::string theme_folder(const std::string &theme_path)
{
	size_t slash = theme_path.rfind('/');
	if (slash == std::string::npos) {
		slash = theme_path.rfind('\\');
	}
	return slash == std::string::npos ? std::string() : theme_path.substr(0, slash + 1);
}

/// The theme pak's name is relative to the theme file's folder.
void enter_theme_folder(const std::string &theme_path)
{
	// The change of folder is not undone here; each caller holds a folder_keeper_t in its own
	// scope for that.
	if (const std::string folder = theme_folder(theme_path); !folder.empty()) {
		dr_chdir(folder.c_str());
	}
}

/// Reads the theme's pak without registering it. Why it cannot be used, or empty when it can.
std::string check_theme_pak(const std::string &theme_path, const std::string &images, pak_file_t &pak)
{
	folder_keeper_t keep_folder;
	enter_theme_folder(theme_path);
	const obj_reader_t::refusing_t refusing;
	if (!pak.read(images.c_str())) {
		return pak.get_refusal().empty() ? "it cannot be read" : pak.get_refusal();
	}
	// init_gui_from_images() ends in a fatal error without a divider skin, so its absence has to
	// be found before anything is registered. One registered earlier is enough; otherwise the pak
	// must bring it.
	if (!skinverwaltung_t::divider && !pak.has_skin(obj_menu, "Divider")) {
		return "it has no skin \"Divider\"";
	}
	return {};
}

/// Logs and tells why a theme file cannot be used.
void refuse_theme_file(const std::string &file, const std::string &fault)
{
	dbg->warning("gui_theme_t::themes_init()", "theme file %s refused: %s", file.c_str(), fault.c_str());
	const char *format = translator::translate("The theme's file %s was not loaded (%s). The theme stays as it was.");
	// The first call only measures, and a negative result counts as length 0. The second writes
	// the text plus its terminating zero, hence size() + 1. Both need the same arguments, and a
	// translated format has to keep the two %s.
	const int size = snprintf(nullptr, 0, format, file.c_str(), fault.c_str());
	std::string text(size_t(std::max(size, 0)), '\0');
	snprintf(text.data(), text.size() + 1, format, file.c_str(), fault.c_str());
	create_win(new news_img(text.c_str()), w_info, magic_none);
}

} // namespace

// Without this reset a key missing from a new theme would keep the value of the theme before it.
// It reads large_font_total_height, so the font has to be loaded first. The image tables are not
// touched.
void gui_theme_t::init_gui_defaults()
{
	struct color_default_t {
		PIXVAL *member;
		uint16 index;
	};
	// The numbers are palette indices. themes_init() has a second table with the file key for each
	// of these members; a new colour needs an entry in both, or it lacks a default or a key.
	const color_default_t colors[] = {{&gui_color_text, 240}, {&gui_color_text_highlight, 215},
	    {&gui_color_text_shadow, 240}, {&gui_color_text_title, 207}, {&gui_color_text_strong, 131},
	    {&gui_color_text_minus, 131}, {&gui_color_text_plus, 240}, {&gui_color_text_unused, 171},
	    {&gui_color_edit_text, 215}, {&gui_color_edit_text_selected, 213}, {&gui_color_edit_text_disabled, 212},
	    {&gui_color_edit_background_selected, 210}, {&gui_color_edit_beam, 215}, {&gui_color_chart_background, 230},
	    {&gui_color_chart_lines_zero, 233}, {&gui_color_chart_lines_odd, 215}, {&gui_color_chart_lines_even, 229},
	    {&gui_color_list_text_selected_focus, 215}, {&gui_color_list_text_selected_nofocus, 232},
	    {&gui_color_list_background_selected_f, 147}, {&gui_color_list_background_selected_nf, 103},
	    {&gui_color_button_text, 240}, {&gui_color_button_text_disabled, 229}, {&gui_color_button_text_selected, 240},
	    {&gui_color_colored_button_text, 240}, {&gui_color_colored_button_text_selected, 215},
	    {&gui_color_checkbox_text, 240}, {&gui_color_checkbox_text_disabled, 229}, {&gui_color_ticker_background, 231},
	    {&gui_color_ticker_divider, 240}, {&gui_color_statusbar_text, 240}, {&gui_color_statusbar_background, 230},
	    {&gui_color_statusbar_divider, 233}, {&gui_highlight_color, 233}, {&gui_shadow_color, 229}};
	for (const auto &[member, index] : colors) {
		*member = color_idx_to_rgb(index);
	}

	gui_vspace = 4;
	gui_hspace = 4;
	gui_button_size = scr_size(92, 14);
	gui_color_button_size = scr_size(92, 16);
	gui_button_text_offset = scr_size(0, 0);
	gui_color_button_text_offset = scr_size(0, 0);
	gui_button_text_offset_right = scr_size(0, 0);
	gui_color_button_text_offset_right = scr_size(0, 0);
	gui_divider_size = scr_size(92, 2 * gui_vspace);
	gui_checkbox_size = scr_size(10, 10);
	gui_pos_button_size = scr_size(14, large_font_total_height);
	gui_arrow_left_size = scr_size(14, 14);
	gui_arrow_right_size = scr_size(14, 14);
	gui_arrow_up_size = scr_size(14, 14);
	gui_arrow_down_size = scr_size(14, 14);
	gui_scrollbar_size = scr_size(14, 14);
	gui_min_scrollbar_size = scr_size(3, 3);
	gui_label_size = scr_size(92, large_font_total_height);
	gui_edit_size = scr_size(92, std::max(large_font_total_height + 2, 14));
	gui_gadget_size = scr_size(16, 16);
	gui_indicator_size = scr_size(20, 4);
	gui_focus_offset = scr_coord(1, 1);
	gui_waitingbar_width = 4;
	gui_titlebar_height = 16;
	gui_frame_left = 10;
	gui_frame_top = 10;
	gui_frame_right = 10;
	gui_frame_bottom = 10;
	gui_drop_shadows = false;
}

void gui_theme_t::init_size_from_image(const image_t *image, scr_size &size)
{
	if (image) {
		// An offset of 2 and a width of 12 give 14.
		size = scr_size(image->x + image->w, image->y + image->h);
	}
}

// Runs after the defaults, since a size without an image keeps its current value. The tables, by
// contrast, are rewritten, with IMG_EMPTY for what the skins lack.
void gui_theme_t::init_gui_from_images()
{
	using sk = skinverwaltung_t;
	if (!sk::divider) {
		dbg->fatal("gui_theme_t::init_gui_from_images()", "Wrong theme loaded");
	}

	init_size_from_image(skin_image(sk::posbutton, 0), gui_pos_button_size);
	init_size_from_image(skin_image(sk::check_button, 0), gui_checkbox_size);
	fill_three(pos_button_img, sk::posbutton, 0);
	fill_three(check_button_img, sk::check_button, 0);

	// The button skin holds five blocks of nine: images 0 to 26 are the three sets of the plain
	// button, 27 to 35 and 36 to 44 the two sets of the coloured one.
	for (uint32 s = 0; s < 3; s++) {
		fill_tiles(button_tiles[s], sk::button, 9 * s);
	}
	for (uint32 s = 0; s < 2; s++) {
		fill_tiles(button_color_tiles[s], sk::button, 27 + 9 * s);
	}
	// The second coloured set is optional. One image among 36 to 44 is enough to keep it as it is,
	// gaps included; with none at all the first set serves for both.
	bool second_color_set = false;
	for (uint32 i = 36; i <= 44; i++) {
		second_color_set |= skin_image(sk::button, i) != nullptr;
	}
	if (!second_color_set) {
		std::copy(&button_color_tiles[0][0][0], &button_color_tiles[0][0][0] + 9, &button_color_tiles[1][0][0]);
	}
	for (uint32 s = 0; s < 3; s++) {
		fill_tiles(round_button_tiles[s], sk::round_button, 9 * s);
	}

	fill_tiles(editfield, sk::editfield, 0);
	fill_tiles(listbox, sk::listbox, 0);
	fill_tiles(windowback, sk::back, 0);

	init_size_from_image(skin_image(sk::divider, 1), gui_divider_size);
	fill_row(divider, sk::divider, 0);

	// The scrollbar skin is laid out in threes, starting at 0 for the left arrow, 3 right arrow, 6
	// and 9 horizontal track and knob, 12 up arrow, 15 down arrow, 18 and 21 vertical track and
	// knob.
	init_size_from_image(skin_image(sk::scrollbar, 0), gui_arrow_left_size);
	init_size_from_image(skin_image(sk::scrollbar, 3), gui_arrow_right_size);
	init_size_from_image(skin_image(sk::scrollbar, 12), gui_arrow_up_size);
	init_size_from_image(skin_image(sk::scrollbar, 15), gui_arrow_down_size);
	fill_three(arrow_button_left_img, sk::scrollbar, 0);
	fill_three(arrow_button_right_img, sk::scrollbar, 3);
	fill_three(arrow_button_up_img, sk::scrollbar, 12);
	fill_three(arrow_button_down_img, sk::scrollbar, 15);
	// Differing sizes are only logged. themes_init() later copies the left size to the right arrow
	// and the up size to the down arrow.
	if (gui_arrow_left_size != gui_arrow_right_size) {
		dbg->warning("gui_theme_t::init_gui_from_images()", "Size of left and right arrows differ");
	}
	if (gui_arrow_up_size != gui_arrow_down_size) {
		dbg->warning("gui_theme_t::init_gui_from_images()", "Size of up and down arrows differ");
	}

	// Makes edit fields at least as high as the left and right arrows. Arrows of 14 and 16 with a
	// font line of 11 give 16, as the line needs only 13.
	gui_edit_size =
	    scr_size(92, std::max({gui_arrow_left_size.h, gui_arrow_right_size.h, large_font_total_height + 2}));

	fill_row(h_scroll_back_tiles, sk::scrollbar, 6);
	fill_row(h_scroll_knob_tiles, sk::scrollbar, 9);
	fill_column(v_scroll_back_tiles, sk::scrollbar, 18);
	fill_column(v_scroll_knob_tiles, sk::scrollbar, 21);

	const auto measure = [](uint32 back_index, uint32 front_index, scr_size &back, scr_size &front) {
		init_size_from_image(skin_image(sk::scrollbar, back_index), back);
		init_size_from_image(skin_image(sk::scrollbar, front_index), front);
	};
	scr_size back, front;
	// A bar is as thick as the thicker of its middle pieces, track or knob: images 19 and 22 for
	// the vertical bar's width, 7 and 10 for the horizontal bar's height.
	measure(19, 22, back, front);
	gui_scrollbar_size.w = std::max(back.w, front.w);
	measure(7, 10, back, front);
	gui_scrollbar_size.h = std::max(back.h, front.h);
	// A knob must have room for both its end pieces: ends of 5 and 6 pixels give a minimum of 11.
	measure(9, 11, back, front);
	gui_min_scrollbar_size.w = back.w + front.w;
	measure(21, 23, back, front);
	gui_min_scrollbar_size.h = back.h + front.h;

	init_size_from_image(skin_image(sk::gadget, 0), gui_gadget_size);
}

// Up to init_gui_defaults() this only reads and checks, and each return of false lies in that
// part; from there on it runs through to the end.
bool gui_theme_t::themes_init(const char *path, bool init_fonts)
{
	tabfile_t file;
	if (!path || !file.open(path)) {
		dbg->warning("gui_theme_t::themes_init()", "Can't read themes from %s", path ? path : "(null)");
		return false;
	}
	// The path may be env_t::default_theme itself, which is replaced at the end.
	const std::string theme_path = path;

	// While a game runs, a theme that cannot be used is refused before anything changes: it must not end the game,
	// and the theme in use stays whole.
	const bool in_game = win_has_world();
	if (in_game) {
		file.refuse_faults();
	}
	tabfileobj_t contents;
	file.read(contents);
	if (file.get_fault()) {
		refuse_theme_file(theme_path, file.get_fault());
		return false;
	}
	// An empty name means a theme without images of its own: the image tables stay as they are,
	// while sizes, colours and settings still change.
	const std::string images = contents.get_string("themeimages", "");
	pak_file_t pak;
	if (in_game && !images.empty()) {
		if (const std::string fault = check_theme_pak(theme_path, images, pak); !fault.empty()) {
			refuse_theme_file(theme_folder(theme_path) + images, fault);
			return false;
		}
	}

	init_gui_defaults();

	const sint32 font_size = contents.get_int("font_size", env_t::fontsize) & 0xFF;
	// win_load_font() passes false for init_fonts, so that the theme's font_size cannot replace
	// the size just chosen. A size of 0 leaves the font alone.
	if (init_fonts && font_size != 0 && font_size != large_font_total_height) {
		if (display_load_font(env_t::fontname.c_str(), false)) {
			env_t::fontsize = uint8(font_size);
		}
	}

	if (!images.empty()) {
		// While a game runs, the pak was already read by check_theme_pak() and only needs
		// registering. Otherwise it is read here from the theme's folder. Either way the skins
		// must be in place before init_gui_from_images().
		if (in_game) {
			pak.register_objects(get_store());
		}
		else {
			folder_keeper_t keep_folder;
			enter_theme_folder(theme_path);
			obj_reader_t::read_file(images.c_str());
		}
		init_gui_from_images();
	}

	// From here on a missing key falls back to the value in force, so a size measured from an
	// image holds until the file names another.
	const auto get_u16 = [&](const char *key, uint16 def) { return uint16(contents.get_int(key, def)); };
	gui_titlebar_height = get_u16("gui_titlebar_height", gui_titlebar_height);
	gui_frame_left = get_u16("gui_frame_left", gui_frame_left);
	gui_frame_top = get_u16("gui_frame_top", gui_frame_top);
	gui_frame_right = get_u16("gui_frame_right", gui_frame_right);
	gui_frame_bottom = get_u16("gui_frame_bottom", gui_frame_bottom);
	gui_hspace = get_u16("gui_hspace", gui_hspace);
	gui_vspace = get_u16("gui_vspace", gui_vspace);
	// Without the key, spacing is added to the height so far: 8 from the defaults and a gui_vspace
	// of 4 give 8 + 2 * 4 = 16. gui_vspace must therefore be read before.
	gui_divider_size.h = contents.get_int("gui_divider_vsize", gui_divider_size.h + 2 * gui_vspace);
	gui_button_size.w = contents.get_int("gui_button_width", gui_button_size.w);
	gui_button_size.h = contents.get_int("gui_button_height", gui_button_size.h);
	gui_edit_size.h = contents.get_int("gui_edit_height", gui_edit_size.h);
	gui_checkbox_size.w = contents.get_int("gui_checkbox_width", gui_checkbox_size.w);
	gui_checkbox_size.h = contents.get_int("gui_checkbox_height", gui_checkbox_size.h);

	// Applied after the keys, so that no theme makes titles, buttons or edit fields too low for
	// the font. With a font line of 18, a height of 14 becomes 20.
	const sint32 min_height = large_font_total_height + 2;
	gui_titlebar_height = uint16(std::max<sint32>(gui_titlebar_height, min_height));
	gui_button_size.h = std::max(gui_button_size.h, min_height);
	gui_edit_size.h = std::max(gui_edit_size.h, min_height);

	gui_arrow_left_size.w = contents.get_int("gui_horizontal_arrow_width", gui_arrow_left_size.w);
	gui_arrow_left_size.h = contents.get_int("gui_horizontal_arrow_height", gui_arrow_left_size.h);
	gui_arrow_right_size = gui_arrow_left_size;
	gui_arrow_up_size.w = contents.get_int("gui_vertical_arrow_width", gui_arrow_up_size.w);
	gui_arrow_up_size.h = contents.get_int("gui_vertical_arrow_height", gui_arrow_up_size.h);
	gui_arrow_down_size = gui_arrow_up_size;
	// The minimum also bounds the file's value from below: a minimum of 10 and a key of 8 give 10.
	gui_scrollbar_size.w =
	    std::max(gui_min_scrollbar_size.w, contents.get_int("gui_scrollbar_width", gui_scrollbar_size.w));
	gui_scrollbar_size.h =
	    std::max(gui_min_scrollbar_size.h, contents.get_int("gui_scrollbar_height", gui_scrollbar_size.h));
	gui_pos_button_size.w = contents.get_int("gui_posbutton_width", gui_pos_button_size.w);
	gui_pos_button_size.h = contents.get_int("gui_posbutton_height", gui_pos_button_size.h);

	// Element 0 is the count of the numbers after it. The numbers 2, 1, 4 give the offset (2, 1)
	// and 4 on the right; with fewer than three, both sizes stay as they were.
	const auto read_offsets = [&](const char *key, scr_size &offset, scr_size &right) {
		const std::vector<sint32> values = contents.get_ints(key);
		if (values.size() >= 4 && values[0] >= 3) {
			offset = scr_size(values[1], values[2]);
			right = scr_size(values[3], 0);
		}
	};
	read_offsets("gui_color_button_text_offset", gui_color_button_text_offset, gui_color_button_text_offset_right);
	read_offsets("gui_button_text_offset", gui_button_text_offset, gui_button_text_offset_right);

	const sint32 icon = contents.get_int("icon_width", env_t::iconsize.w);
	env_t::iconsize = scr_size(icon, icon);

	struct color_key_t {
		const char *key;
		PIXVAL *member;
	};
	// The fallback for each key is the colour set by init_gui_defaults(). Two keys end in focus
	// and nofocus where their members end in f and nf; theme files depend on the spelling of the
	// key.
	const color_key_t color_keys[] = {{"gui_color_text", &gui_color_text},
	    {"gui_color_text_highlight", &gui_color_text_highlight}, {"gui_color_text_shadow", &gui_color_text_shadow},
	    {"gui_color_text_title", &gui_color_text_title}, {"gui_color_text_strong", &gui_color_text_strong},
	    {"gui_color_text_minus", &gui_color_text_minus}, {"gui_color_text_plus", &gui_color_text_plus},
	    {"gui_color_text_unused", &gui_color_text_unused}, {"gui_color_edit_text", &gui_color_edit_text},
	    {"gui_color_edit_text_selected", &gui_color_edit_text_selected},
	    {"gui_color_edit_text_disabled", &gui_color_edit_text_disabled},
	    {"gui_color_edit_background_selected", &gui_color_edit_background_selected},
	    {"gui_color_edit_beam", &gui_color_edit_beam}, {"gui_color_chart_background", &gui_color_chart_background},
	    {"gui_color_chart_lines_zero", &gui_color_chart_lines_zero},
	    {"gui_color_chart_lines_odd", &gui_color_chart_lines_odd},
	    {"gui_color_chart_lines_even", &gui_color_chart_lines_even},
	    {"gui_color_list_text_selected_focus", &gui_color_list_text_selected_focus},
	    {"gui_color_list_text_selected_nofocus", &gui_color_list_text_selected_nofocus},
	    {"gui_color_list_background_selected_focus", &gui_color_list_background_selected_f},
	    {"gui_color_list_background_selected_nofocus", &gui_color_list_background_selected_nf},
	    {"gui_color_button_text", &gui_color_button_text},
	    {"gui_color_button_text_disabled", &gui_color_button_text_disabled},
	    {"gui_color_button_text_selected", &gui_color_button_text_selected},
	    {"gui_color_colored_button_text", &gui_color_colored_button_text},
	    {"gui_color_colored_button_text_selected", &gui_color_colored_button_text_selected},
	    {"gui_color_checkbox_text", &gui_color_checkbox_text},
	    {"gui_color_checkbox_text_disabled", &gui_color_checkbox_text_disabled},
	    {"gui_color_ticker_background", &gui_color_ticker_background},
	    {"gui_color_ticker_divider", &gui_color_ticker_divider},
	    {"gui_color_statusbar_text", &gui_color_statusbar_text},
	    {"gui_color_statusbar_background", &gui_color_statusbar_background},
	    {"gui_color_statusbar_divider", &gui_color_statusbar_divider}, {"gui_highlight_color", &gui_highlight_color},
	    {"gui_shadow_color", &gui_shadow_color}};
	for (const auto &[key, member] : color_keys) {
		*member = contents.get_color(key, *member);
	}

	gui_waitingbar_width = get_u16("gui_waitingbar_width", gui_waitingbar_width);
	gui_indicator_size = contents.get_scr_size("gui_indicator_size", gui_indicator_size);
	gui_tab_panel_t::header_vsize = contents.get_int("gui_tab_header_vsize", gui_tab_panel_t::header_vsize);

	// Unlike the sizes and colours above, these settings are not reset by init_gui_defaults(). A
	// missing key keeps the value in force, which may come from a theme read earlier.
	env_t::window_buttons_right = is_true(contents, "window_buttons_right", env_t::window_buttons_right);
	env_t::left_to_right_graphs = is_true(contents, "left_to_right_graphs", env_t::left_to_right_graphs);
	env_t::window_frame_active = is_true(contents, "window_frame_active", env_t::window_frame_active);
	env_t::second_open_closes_win = is_true(contents, "second_open_closes_win", env_t::second_open_closes_win);
	env_t::remember_window_positions = is_true(contents, "remember_window_positions", env_t::remember_window_positions);
	env_t::window_snap_distance = sint16(contents.get_int("window_snap_distance", env_t::window_snap_distance));
	gui_drop_shadows = is_true(contents, "gui_drop_shadows", gui_drop_shadows);
	env_t::bottom_window_darkness = uint8(contents.get_int("bottom_window_darkness", env_t::bottom_window_darkness));

	env_t::default_window_title_color = contents.get_color(
	    "default_window_title_color", env_t::default_window_title_color, &env_t::default_window_title_color_rgb);
	env_t::front_window_text_color = contents.get_color(
	    "front_window_text_color", env_t::front_window_text_color, &env_t::front_window_text_color_rgb);
	env_t::bottom_window_text_color = contents.get_color(
	    "bottom_window_text_color", env_t::bottom_window_text_color, &env_t::bottom_window_text_color_rgb);
	env_t::cursor_overlay_color =
	    contents.get_color("cursor_overlay_color", env_t::cursor_overlay_color, &env_t::cursor_overlay_color_rgb);
	env_t::tooltip_color =
	    contents.get_color("tooltip_background_color", env_t::tooltip_color, &env_t::tooltip_color_rgb);
	env_t::tooltip_textcolor =
	    contents.get_color("tooltip_text_color", env_t::tooltip_textcolor, &env_t::tooltip_textcolor_rgb);
	env_t::show_tooltips = is_true(contents, "show_tooltips", env_t::show_tooltips);
	env_t::tooltip_delay = uint32(contents.get_int("tooltip_delay", sint32(env_t::tooltip_delay)));
	env_t::tooltip_duration = uint32(contents.get_int("tooltip_duration", sint32(env_t::tooltip_duration)));
	env_t::toolbar_max_width = sint8(contents.get_int("toolbar_max_width", env_t::toolbar_max_width));
	env_t::toolbar_max_height = sint8(contents.get_int("toolbar_max_height", env_t::toolbar_max_height));

	if (toolbar_last_used_t::last_used_tools) {
		tool_t::update_toolbars();
	}
	// Reached only when the theme was accepted, so after a refusal win_load_font() still re-reads
	// the theme in use.
	env_t::default_theme = theme_path.c_str();
	return true;
}

void win_load_font(const char *name, unsigned short size)
{
	const uint8 old_size = env_t::fontsize;
	// Set before loading, since display_load_font() is given only the name and whether the size
	// changed.
	env_t::fontsize = uint8(size);
	if (display_load_font(name, old_size != env_t::fontsize)) {
		gui_theme_t::themes_init(env_t::default_theme, false);
		// Queued after themes_init(), so whoever handles the event finds the new sizes. The event
		// is handed to the queue and not deleted here.
		event_t *ev = new event_t();
		ev->event_class = EVC_SYSTEM;
		ev->event_code = SYS_THEME_CHANGED;
		queue_event(ev);
	}
	else {
		// The old size goes back first, then the font named in env_t::fontname is loaded again
		// with it. The theme is not re-read and no event is sent.
		env_t::fontsize = old_size;
		display_load_font(env_t::fontname.c_str(), true);
	}
	win_redraw_world();
}
