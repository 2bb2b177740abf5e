// The look of the user interface: sizes, colours and skin images, read from a theme file.
#pragma once

#include "display/scr_coord.h"
#include "display/velgraph16.h"
#include "veltypes.h"

class image_t;

/// Every member is static; controls read them where they draw and keep no copy.
class gui_theme_t {
public:
	static inline PIXVAL gui_color_text;
	static inline PIXVAL gui_color_text_highlight;
	static inline PIXVAL gui_color_text_shadow;
	static inline PIXVAL gui_color_text_title;
	static inline PIXVAL gui_color_text_strong;
	static inline PIXVAL gui_color_text_minus;
	static inline PIXVAL gui_color_text_plus;
	static inline PIXVAL gui_color_text_unused;
	static inline PIXVAL gui_color_edit_text;
	static inline PIXVAL gui_color_edit_text_selected;
	static inline PIXVAL gui_color_edit_text_disabled;
	static inline PIXVAL gui_color_edit_background_selected;
	static inline PIXVAL gui_color_edit_beam;
	static inline PIXVAL gui_color_chart_background;
	static inline PIXVAL gui_color_chart_lines_zero;
	static inline PIXVAL gui_color_chart_lines_odd;
	static inline PIXVAL gui_color_chart_lines_even;
	static inline PIXVAL gui_color_list_text_selected_focus;
	static inline PIXVAL gui_color_list_text_selected_nofocus;
	static inline PIXVAL gui_color_list_background_selected_f;
	static inline PIXVAL gui_color_list_background_selected_nf;
	static inline PIXVAL gui_color_button_text;
	static inline PIXVAL gui_color_button_text_disabled;
	static inline PIXVAL gui_color_button_text_selected;
	static inline PIXVAL gui_color_colored_button_text;
	static inline PIXVAL gui_color_colored_button_text_selected;
	static inline PIXVAL gui_color_checkbox_text;
	static inline PIXVAL gui_color_checkbox_text_disabled;
	static inline PIXVAL gui_color_ticker_background;
	static inline PIXVAL gui_color_ticker_divider;
	static inline PIXVAL gui_color_statusbar_text;
	static inline PIXVAL gui_color_statusbar_background;
	static inline PIXVAL gui_color_statusbar_divider;
	static inline PIXVAL gui_highlight_color;
	static inline PIXVAL gui_shadow_color;

	static inline scr_size gui_button_size;
	static inline scr_size gui_color_button_size;
	static inline scr_size gui_button_text_offset;
	static inline scr_size gui_color_button_text_offset;
	static inline scr_size gui_button_text_offset_right;
	static inline scr_size gui_color_button_text_offset_right;
	static inline scr_size gui_divider_size;
	static inline scr_size gui_checkbox_size;
	static inline scr_size gui_pos_button_size;
	static inline scr_size gui_arrow_left_size;
	static inline scr_size gui_arrow_right_size;
	static inline scr_size gui_arrow_up_size;
	static inline scr_size gui_arrow_down_size;
	static inline scr_size gui_scrollbar_size;
	static inline scr_size gui_min_scrollbar_size;
	static inline scr_size gui_label_size;
	static inline scr_size gui_edit_size;
	static inline scr_size gui_gadget_size;
	static inline scr_size gui_indicator_size;
	static inline scr_coord gui_focus_offset;

	static inline uint16 gui_waitingbar_width;
	static inline uint16 gui_titlebar_height;
	static inline uint16 gui_frame_left;
	static inline uint16 gui_frame_top;
	static inline uint16 gui_frame_right;
	static inline uint16 gui_frame_bottom;
	static inline uint16 gui_hspace;
	static inline uint16 gui_vspace;
	static inline bool gui_drop_shadows;

	// Image tables; [i][j] of a 3 x 3 table is column i, row j. IMG_EMPTY where there is no image.
#define GUI_THEME_NO_IMAGES_3                                                                                          \
	{                                                                                                                  \
		IMG_EMPTY, IMG_EMPTY, IMG_EMPTY                                                                                \
	}
#define GUI_THEME_NO_IMAGES_9                                                                                          \
	{                                                                                                                  \
		GUI_THEME_NO_IMAGES_3, GUI_THEME_NO_IMAGES_3, GUI_THEME_NO_IMAGES_3                                            \
	}
	static inline image_id pos_button_img[3] = GUI_THEME_NO_IMAGES_3;
	static inline image_id check_button_img[3] = GUI_THEME_NO_IMAGES_3;
	static inline stretch_map_t button_tiles[3] = {GUI_THEME_NO_IMAGES_9, GUI_THEME_NO_IMAGES_9, GUI_THEME_NO_IMAGES_9};
	static inline stretch_map_t button_color_tiles[2] = {GUI_THEME_NO_IMAGES_9, GUI_THEME_NO_IMAGES_9};
	static inline stretch_map_t round_button_tiles[3] = {
	    GUI_THEME_NO_IMAGES_9, GUI_THEME_NO_IMAGES_9, GUI_THEME_NO_IMAGES_9};
	static inline stretch_map_t editfield = GUI_THEME_NO_IMAGES_9;
	static inline stretch_map_t listbox = GUI_THEME_NO_IMAGES_9;
	static inline stretch_map_t windowback = GUI_THEME_NO_IMAGES_9;
	static inline stretch_map_t divider = GUI_THEME_NO_IMAGES_9;
	static inline image_id arrow_button_left_img[3] = GUI_THEME_NO_IMAGES_3;
	static inline image_id arrow_button_right_img[3] = GUI_THEME_NO_IMAGES_3;
	static inline image_id arrow_button_up_img[3] = GUI_THEME_NO_IMAGES_3;
	static inline image_id arrow_button_down_img[3] = GUI_THEME_NO_IMAGES_3;
	static inline stretch_map_t h_scroll_back_tiles = GUI_THEME_NO_IMAGES_9;
	static inline stretch_map_t h_scroll_knob_tiles = GUI_THEME_NO_IMAGES_9;
	static inline stretch_map_t v_scroll_back_tiles = GUI_THEME_NO_IMAGES_9;
	static inline stretch_map_t v_scroll_knob_tiles = GUI_THEME_NO_IMAGES_9;

#undef GUI_THEME_NO_IMAGES_9
#undef GUI_THEME_NO_IMAGES_3

	/// Every size and colour to its default.
	static void init_gui_defaults();
	/// An image's size counts its offsets; a missing image leaves the size as it was.
	static void init_size_from_image(const image_t *image, scr_size &size);
	/// The image tables and the image-derived sizes from the registered skins.
	static void init_gui_from_images();
	/// False, with nothing changed, when the file cannot be read, and while a game runs also when its pak of images
	/// cannot be used: that is told in a message window. Leaves the current folder as it was.
	static bool themes_init(const char *path, bool init_fonts);
};

/// Changes the font and re-reads the current theme; the windows recompute their sizes.
void win_load_font(const char *name, unsigned short size);
