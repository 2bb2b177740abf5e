// The chart tabs of a factory: its goods, and its production, boosts and passenger and mail traffic.
#pragma once

#include <memory>
#include <vector>

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/components/gui_tab_panel.h"
#include "tpl/vector_tpl.h"

class fabrik_t;
class loadsave_t;

/// Every curve starts hidden and has its own coloured toggle button; the factory window takes the two tabs over.
class factory_chart_t : public gui_aligned_container_t {
public:
	explicit factory_chart_t(const fabrik_t *factory = nullptr);

	/// Rebuilds everything for the factory; null only forgets the old one.
	void set_factory(const fabrik_t *factory);
	/// The demand lines follow the factory's current demands.
	void update();
	void rdwr(loadsave_t *file);

	gui_tab_panel_t chart_tabs;
	/// Made anew with every factory, since a chart cannot drop its curves.
	std::unique_ptr<gui_chart_t> goods_plot, production_plot;
	/// The three maximum boosts and the three scaled demands that the reference lines show.
	sint64 reference_values[6] = {};
	/// In the order they were placed.
	vector_tpl<button_t *> buttons;

	static const uint8 goods_color[24];

private:
	button_t *new_button(const char *text, PIXVAL color, gui_chart_t *chart, int curve);

	const fabrik_t *charted_factory = nullptr;
	gui_aligned_container_t goods_page, production_page;
	gui_button_to_chart_array_t curve_links;
	std::vector<std::unique_ptr<button_t>> owned_buttons;
	/// The same value at every point of a reference line.
	sint64 reference_table[6 * 12] = {};
};
