// A progress bar over the screen during long work, which keeps the keys and resizes that arrive meanwhile.
#pragma once

#include "tpl/slist_tpl.h"

struct event_t;

class loadingscreen_t {
public:
	/// `continued`: another loading screen was just shown, so the screen is not dimmed again.
	loadingscreen_t(const char *caption, unsigned maximum, bool with_logo = false, bool continued = false);
	/// Redraws the world and the windows and hands the kept events on in the order they came.
	~loadingscreen_t();
	loadingscreen_t(const loadingscreen_t &) = delete;
	loadingscreen_t &operator=(const loadingscreen_t &) = delete;

	void set_progress(unsigned progress);
	void set_detail(const char *text) { detail = text; }
	/// Draws the bar when its width changed.
	void display();
	void display_logo();

private:
	const char *caption;
	const char *detail = nullptr;
	unsigned current = 0;
	unsigned maximum;
	int drawn_width = -1;
	bool with_logo;
	slist_tpl<event_t *> kept_events;
};
