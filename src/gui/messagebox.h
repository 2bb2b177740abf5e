// The news windows: a message with a chosen title colour, perhaps with a picture, and the fatal-error window.
#pragma once

#include "display/velimg.h"
#include "gui/base_info.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_world_view.h"

class news_window : public base_infowin_t {
public:
	/// The text is translated.
	news_window(const char *text, FLAGGED_PIXVAL title_color);
	FLAGGED_PIXVAL get_titlecolor() const override { return title_color; }

private:
	FLAGGED_PIXVAL title_color;
};

/// Half as wide as the screen.
class fatal_news : public news_window {
public:
	explicit fatal_news(const char *text);
};

/// A message with a picture in the top right corner.
class news_img : public news_window {
public:
	/// With the pak set's message symbol, when it has one.
	explicit news_img(const char *text);
	news_img(const char *text, image_id image, FLAGGED_PIXVAL color);

private:
	void init(image_id image);

	gui_image_t picture;
};

/// A message with a small view of a map position in the corner; a click into it moves the main view there.
class news_loc : public news_window {
public:
	/// Shows the surface ground of the square at position; a position off the map shows nothing and gives no
	/// position to go to.
	news_loc(const char *text, koord position, FLAGGED_PIXVAL color);

	koord3d get_weltpos(bool) override { return view.get_location(); }
	void map_rotate90(sint16 size_y) override;

private:
	location_view_t view;
};
