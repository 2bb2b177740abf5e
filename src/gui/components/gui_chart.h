// Line charts of 64-bit statistics, and the toggle buttons that show and hide their curves.
#pragma once

#include "display/velcolor.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_component.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"

class button_t;
class loadsave_t;

class gui_chart_t : public gui_component_t {
public:
	enum chart_marker_t { STANDARD = 0, MONEY = 1, PERCENT = 2 };
	using convert_proc = sint64 (*)(sint64);

	/// The value 0x780000 of `background`: no fill.
	static constexpr uint32 NO_BACKGROUND = 0x780000;

	gui_chart_t();

	/// Value i of the curve is values[i * size + offset]; the array stays the caller's. Returns the curve's index.
	int add_curve(PIXVAL color, const sint64 *values, int size, int offset, int elements, int type, bool show,
	    bool show_value, int precision, convert_proc convert = nullptr);
	/// Indices beyond the last curve are ignored.
	void show_curve(unsigned index);
	void hide_curve(unsigned index);
	bool is_curve_shown(unsigned index) const;
	void set_background(uint32 color) { background = color; }
	void set_min_size(scr_size s) { min_size = s; }
	scr_size get_min_size() const override { return min_size; }
	scr_size get_max_size() const override { return scr_size::inf; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	/// The zero line's distance from the top of the chart area, the pixels per unit, and the two y labels.
	void calc_gui_chart_values(sint64 *baseline, double *scale, char *min_text, char *max_text, int limit) const;

	sint32 x_elements = 0;
	sint32 seed = 0;
	bool show_x_axis = true;
	bool show_y_axis = true;

	/// The value under the pointer while the left button is held; shared by all charts.
	static inline char tooltip[64];

private:
	struct curve_t {
		PIXVAL color;
		const sint64 *values;
		int size;
		int offset;
		int elements;
		bool show;
		bool show_value;
		int type;
		const char *suffix;
		int precision;
		convert_proc convert;
	};
	slist_tpl<curve_t> curves;
	scr_coord tooltip_coord = scr_coord::invalid;
	uint32 background = NO_BACKGROUND;
	scr_size min_size{0, 0};
};

/// Links toggle buttons to curves; owns the links.
class gui_button_to_chart_array_t {
public:
	gui_button_to_chart_array_t() = default;
	gui_button_to_chart_array_t(const gui_button_to_chart_array_t &) = delete;
	gui_button_to_chart_array_t &operator=(const gui_button_to_chart_array_t &) = delete;
	~gui_button_to_chart_array_t() { clear(); }

	void append(button_t *button, gui_chart_t *chart, int curve);
	void clear();
	/// Which curves are shown; loading shows those stored as pressed and hides nothing.
	void rdwr(loadsave_t *file);

private:
	class link_t : public action_listener_t {
	public:
		link_t(button_t *button, gui_chart_t *chart, int curve) : button(button), chart(chart), curve(curve) {}
		bool action_triggered(gui_action_creator_t *creator, value_t value) override;
		void update();

		button_t *button;
		gui_chart_t *chart;
		int curve;
	};
	vector_tpl<link_t *> links;
};
