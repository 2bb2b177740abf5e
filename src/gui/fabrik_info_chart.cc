// The factory's chart tabs.
#include "gui/fabrik_info_chart.h"

#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "descriptor/goods_desc.h"
#include "gui/components/gui_label.h"
#include "gui/gui_theme.h"
#include "velfab.h"

// Palette indices for the goods curves. Inputs take them from the front and outputs go on after
// the last input, modulo 24, so a 25th good starts again with the first colour.
const uint8 factory_chart_t::goods_color[24] = {
    0, 33, 48, 24, 57, 80, 105, 89, 144, 161, 177, 97, 41, 113, 73, 121, 129, 192, 136, 65, 167, 201, 152, 217};

namespace {

// Indexed by the statistics column of an input, 0 to 3, in step with goods_convert below;
// reordering one without the other mislabels a curve.
const char *const input_type[4] = {"Storage", "Arrived", "Consumed", "In Transit"};
constexpr gui_chart_t::convert_proc goods_convert[4] = {convert_goods, nullptr, convert_goods, nullptr};
const char *const label_text[6] = {"Boost (%)", "Max Boost (%)", "Demand", "Passagiere", "Post", "Power (MW)"};
const char *const prod_type[11] = {"Produktion", "Usage/Output", "Electricity", "Passagiere", "Post", "Generated",
    "Departed", "Arrived", "Generated", "Departed", "Arrived"};
constexpr uint8 prod_color[11] = {221, 31, 143, 23, 79, 55, 51, 49, 158, 155, 153};
constexpr gui_chart_t::convert_proc prod_convert[11] = {
    nullptr, convert_power, convert_boost, convert_boost, convert_boost, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const char *const ref_type[6] = {"Electricity", "Passagiere", "Post", "Electricity", "Passagiere", "Post"};
constexpr uint8 ref_color[6] = {137, 103, 134, 136, 100, 132};
constexpr gui_chart_t::convert_proc ref_convert[6] = {
    convert_boost, convert_boost, convert_boost, convert_power, nullptr, nullptr};

/// A cell of the production grid: a label, a statistics curve, a reference line or nothing.
struct cell_t {
	char kind; ///< 'L', 'S', 'R' or 0
	int index;
};
// Four cells to a row. The index picks from label_text for 'L', from the prod_ tables for 'S' and
// from the ref_ tables for 'R'. For 'S' it is also the column in the factory's statistics, for 'R'
// the column in reference_table.
constexpr cell_t production_grid[24] = {
    {'S', 0}, {0, 0}, {'L', 5}, {'S', 1},         //
    {'L', 0}, {'S', 2}, {'S', 3}, {'S', 4},       //
    {'L', 1}, {'R', 0}, {'R', 1}, {'R', 2},       //
    {'L', 2}, {'R', 3}, {'R', 4}, {'R', 5},       //
    {'L', 3}, {'S', 5}, {'S', 6}, {'S', 7},       //
    {'L', 4}, {'S', 8}, {'S', 9}, {'S', 10}};

} // namespace

factory_chart_t::factory_chart_t(const fabrik_t *factory)
{
	set_factory(factory);
}

// Creates a toggle button, ties it to one curve and keeps it alive in owned_buttons. The caller
// still has to place it on a page. The heap allocation keeps the plain pointers in curve_links and
// buttons valid when owned_buttons grows.
button_t *factory_chart_t::new_button(const char *text, PIXVAL color, gui_chart_t *chart, int curve)
{
	auto *b = owned_buttons.emplace_back(std::make_unique<button_t>()).get();
	b->init(button_t::box_state_automatic | button_t::flexible, text);
	b->background_color = color;
	b->pressed = false;
	curve_links.append(b, chart, curve);
	buttons.append(b);
	return b;
}

void factory_chart_t::set_factory(const fabrik_t *factory)
{
	charted_factory = factory;
	// Null returns before anything is taken down: the old tabs and curves stay in place, and
	// update() does nothing until another factory is set.
	if (!factory) {
		return;
	}
	// The pages and the links let go of the buttons first, and only then are the buttons
	// destroyed; the other order would leave them pointing at freed buttons. The old plots
	// likewise go only after the pages have dropped them.
	remove_all();
	goods_page.remove_all();
	production_page.remove_all();
	curve_links.clear();
	buttons.clear();
	owned_buttons.clear();
	chart_tabs.clear();
	goods_plot = std::make_unique<gui_chart_t>();
	production_plot = std::make_unique<gui_chart_t>();
	const scr_size plot_size(3 * gui_theme_t::gui_hspace + 4 * gui_theme_t::gui_button_size.w, 90);
	for (gui_chart_t *plot : {goods_plot.get(), production_plot.get()}) {
		plot->x_elements = 12;
		plot->seed = 0;
		plot->set_background(gui_theme_t::gui_color_chart_background);
		plot->set_min_size(plot_size);
	}

	set_table_layout(1, 0);
	add_component(&chart_tabs);
	chart_tabs.add_tab(&goods_page, translator::translate("Goods"));
	chart_tabs.add_tab(&production_page, translator::translate("Production/Boost"));

	goods_page.set_table_layout(1, 0);
	goods_page.add_component(goods_plot.get());
	goods_page.add_table(4, 0)->set_force_equal_columns(true);
	const auto &inputs = factory->get_input();
	const auto &outputs = factory->get_output();
	const uint32 input_count = inputs.get_count();
	if (input_count > 0) {
		goods_page.new_component_span<gui_label_t>(4, "Verbrauch");
		for (uint32 i = 0; i < input_count; i++) {
			const uint8 c = goods_color[i % 24];
			goods_page.new_component<gui_label_t>(inputs[i].type ? inputs[i].type->get_name() : "");
			for (int j = 0; j < 4; j++) {
				// The integer division gives steps of 0, 1, 3 and 4, so the four curves of an
				// input get neighbouring but distinct shades.
				const PIXVAL color = color_idx_to_rgb(uint8(c + 3 * j / 2));
				// The curve gets the address of the factory's own statistics, with MAX_GOODS_STAT
				// as the row width and j as the column.
				const int curve = goods_plot->add_curve(color, inputs[i].statistics[0].data(), MAX_GOODS_STAT, j,
				    MAX_MONTH, gui_chart_t::STANDARD, false, true, 0, goods_convert[j]);
				goods_page.add_component(new_button(input_type[j], color, goods_plot.get(), curve));
				// An input fills two rows of the four-column grid: name, Storage, Arrived, gap,
				// then gap, Consumed, In Transit, gap. Without these fillers the next input's name
				// would not start a row.
				if (j == 1) {
					goods_page.new_component<gui_empty_t>();
					goods_page.new_component<gui_empty_t>();
				}
				else if (j == 3) {
					goods_page.new_component<gui_empty_t>();
				}
			}
		}
	}
	if (outputs.get_count() > 0) {
		goods_page.new_component_span<gui_label_t>(4, "Produktion");
		const struct {
			int column, color_step;
			gui_chart_t::convert_proc convert;
			const char *text;
		} product_curves[] = {{0, 0, convert_goods, "Storage"}, {1, 2, nullptr, "Delivered"},
		    {2, 4, convert_goods, "Produced"}};
		// The name and three buttons fill exactly one row, so no fillers are needed here. With two
		// inputs the first product gets goods_color[2].
		for (uint32 k = 0; k < outputs.get_count(); k++) {
			const uint8 c = goods_color[(input_count + k) % 24];
			goods_page.new_component<gui_label_t>(outputs[k].type ? outputs[k].type->get_name() : "");
			for (const auto &[column, color_step, convert, text] : product_curves) {
				const PIXVAL color = color_idx_to_rgb(uint8(c + color_step));
				const int curve = goods_plot->add_curve(color, outputs[k].statistics[0].data(), MAX_GOODS_STAT,
				    column, MAX_MONTH, gui_chart_t::STANDARD, false, true, 0, convert);
				goods_page.add_component(new_button(text, color, goods_plot.get(), curve));
			}
		}
	}
	goods_page.end_table();
	goods_page.new_component<gui_empty_t>();

	const factory_desc_t *desc = factory->get_desc();
	const bool power_plant = desc && desc->is_electricity_producer();
	// A power plant gets no button for the electric boost. Without a descriptor the three boosts
	// are off, while the columns that need none keep their buttons.
	const bool allowed_s[11] = {true, true, desc && desc->get_electric_boost() && !power_plant,
	    desc && desc->get_pax_boost(), desc && desc->get_mail_boost(), true, true, true, true, true, true};
	const bool allowed_r[6] = {desc && desc->get_electric_boost() && !power_plant, desc && desc->get_pax_boost(),
	    desc && desc->get_mail_boost(), desc && desc->get_electric_demand() && !power_plant,
	    desc && desc->get_pax_demand(), desc && desc->get_mail_demand()};
	// Clears all 72 entries; the index order does not matter for that, unlike in update().
	for (int n = 0; n < 6; n++) {
		for (int m = 0; m < 12; m++) {
			reference_table[n * 12 + m] = 0;
		}
	}
	production_page.set_table_layout(1, 0);
	production_page.add_component(production_plot.get());
	production_page.add_table(4, 0)->set_force_equal_columns(true);
	for (const auto &[kind, index] : production_grid) {
		if (kind == 'L') {
			production_page.new_component<gui_label_t>(label_text[index]);
			continue;
		}
		if (kind == 'S') {
			const PIXVAL color = color_idx_to_rgb(prod_color[index]);
			// Columns 2 to 4 are the boosts, shown as percentages; the rest are plain amounts.
			const bool percent = index >= 2 && index <= 4;
			const int curve = production_plot->add_curve(color, factory->get_stats_table(), MAX_FAB_STAT, index,
			    MAX_MONTH, percent ? gui_chart_t::PERCENT : gui_chart_t::STANDARD, false, true, 0, prod_convert[index]);
			// The curve has been added in any case. Without a button it cannot be switched on, and
			// the cell falls through to the empty component below, which keeps the later cells in
			// their columns.
			if (allowed_s[index]) {
				production_page.add_component(new_button(prod_type[index], color, production_plot.get(), curve));
				continue;
			}
		}
		else if (kind == 'R') {
			const PIXVAL color = color_idx_to_rgb(ref_color[index]);
			// The row width is 6 because reference_table holds the six values of one month side by
			// side.
			const int curve = production_plot->add_curve(color, reference_table, 6, index, MAX_MONTH,
			    index < 3 ? gui_chart_t::PERCENT : gui_chart_t::STANDARD, false, true, 0, ref_convert[index]);
			if (allowed_r[index]) {
				production_page.add_component(new_button(ref_type[index], color, production_plot.get(), curve));
				continue;
			}
		}
		production_page.new_component<gui_empty_t>();
	}
	production_page.end_table();
	production_page.new_component<gui_empty_t>();

	set_size(get_min_size());
	// The maximum boosts come from the descriptor and are set once per factory; update() renews
	// only entries 3 to 5. They must be stored before the call below, which copies all six into
	// the table.
	reference_values[0] = desc ? desc->get_electric_boost() : 0;
	reference_values[1] = desc ? desc->get_pax_boost() : 0;
	reference_values[2] = desc ? desc->get_mail_boost() : 0;
	update();
}

void factory_chart_t::update()
{
	if (!charted_factory) {
		return;
	}
	const factory_desc_t *desc = charted_factory->get_desc();
	// A power plant has no demand line to show, so its value is zero.
	reference_values[3] = desc && desc->is_electricity_producer() ? 0 : charted_factory->get_scaled_electric_demand();
	reference_values[4] = charted_factory->get_scaled_pax_demand();
	reference_values[5] = charted_factory->get_scaled_mail_demand();
	for (int n = 0; n < 6; n++) {
		for (int m = 0; m < 12; m++) {
			reference_table[m * 6 + n] = reference_values[n];
		}
	}
}

void factory_chart_t::rdwr(loadsave_t *file)
{
	// Only the links between buttons and curves go through the file. They are built by
	// set_factory(), so a factory must be set first.
	curve_links.rdwr(file);
}
