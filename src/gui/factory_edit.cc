/*
 * Lets the player pick a factory, tune its rotation and production, and place it alone or with its
 * whole supply chain. fill_list() filters and sorts the known factories into factory_descs and
 * shows them row for row, then passes the selection to change_item_info(). That method builds the
 * description, the preview and the parameter string, and activates the tool that matches the check
 * boxes. Changes to the controls come in through action_triggered() and run the same path again.
 * The tools and the parameter string are static and therefore shared by all windows of this class.
 */
#include "gui/factory_edit.h"

#include <algorithm>
#include <cstring>

#include "bauer/fabrikbauer.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "descriptor/goods_desc.h"
#include "descriptor/ground_desc.h"
#include "display/velcolor.h"
#include "gui/gui_theme.h"
#include "utils/velrandom.h"
#include "veltool.h"
#include "veltool_factory_place.h"
#include "velworld.h"

// Static, so that the string handed to a tool outlives the window. Each update of a chosen factory
// overwrites it.
cbuffer_t factory_edit_frame_t::param_str;

namespace {

constexpr uint32 BUILD_FACTORY_TOOL = 25;
// Dates count months, so this is the start of the year 2999; 35988 still fits into 16 bits.
constexpr uint16 NEVER_RETIRES = 2999 * 12;
constexpr sint32 MAX_PRODUCTION = 9999;
/// The month length to which the descriptors' productions refer.
constexpr uint32 BASE_MONTH_SHIFT = 18;

bool compare_factory_desc_trans(const factory_desc_t *a, const factory_desc_t *b)
{
	return strcmp(translator::translate(a->get_name()), translator::translate(b->get_name())) < 0;
}

bool compare_fabrik_desc(const factory_desc_t *a, const factory_desc_t *b)
{
	return strcmp(a->get_name(), b->get_name()) < 0;
}

void append_goods_line(cbuffer_t &buf, const goods_desc_t *goods)
{
	buf.append(" - ");
	buf.append(translator::translate(goods ? goods->get_name() : ""));
	buf.append(" (");
	buf.append(translator::translate(goods ? goods->get_catg_name() : ""));
	buf.append(")\n");
}

/// A proposed production: the productivity with its random range and the fields' share, in this world's month.
uint32 estimate_production(const factory_desc_t *desc)
{
	// Each call may propose another value, which is why change_item_info() asks only when a new
	// factory is chosen.
	uint32 production = desc->productivity + (desc->range > 0 ? vel_async_rand(desc->range) : 0);
	const field_group_desc_t *fields = desc->fields ? desc->get_field_group() : nullptr;
	// The weighted draw below needs a weight sum above zero, so groups without classes or weights
	// add nothing.
	if (fields && fields->field_classes > 0 && fields->field_class_indices.get_sum_weight() > 0) {
		// One weighted draw for each of the minimum fields; the same class can come up several
		// times and then counts each time.
		for (uint16 i = 0; i < fields->min_fields; i++) {
			const uint16 index =
			    fields->field_class_indices.at_weight(vel_async_rand(fields->field_class_indices.get_sum_weight()));
			if (const field_class_desc_t *field = fields->get_field_class(index)) {
				production += field->production;
			}
		}
	}
	const uint32 shift = karte_t::world->get_ticks_per_world_month_shift();
	// A production of 50 becomes 200 with a month shift of 20, and 25 with a shift of 17. The two
	// branches keep the shift count from going negative.
	return shift >= BASE_MONTH_SHIFT ? production << (shift - BASE_MONTH_SHIFT)
	                                 : production >> (BASE_MONTH_SHIFT - shift);
}

} // namespace

// Made on the first call and kept until the program ends, so the tool stays valid after the window
// that selected it is gone. The two functions below work the same way.
tool_build_land_chain_t &factory_edit_frame_t::land_chain_tool()
{
	static tool_build_land_chain_t tool;
	return tool;
}

tool_city_chain_t &factory_edit_frame_t::city_chain_tool()
{
	static tool_city_chain_t tool;
	return tool;
}

tool_build_factory_t &factory_edit_frame_t::fab_tool()
{
	static tool_build_factory_t tool;
	return tool;
}

factory_edit_frame_t::factory_edit_frame_t(player_t *player) :
    extend_edit_gui_t(translator::translate("factorybuilder"), player)
{
	for (tool_t *tool : {static_cast<tool_t *>(&land_chain_tool()), static_cast<tool_t *>(&city_chain_tool()),
	         static_cast<tool_t *>(&fab_tool())}) {
		copy_cursor(*tool, BUILD_FACTORY_TOOL);
	}
	add_check_box(option_column, city_chain_button, "Only city chains", false);
	add_check_box(option_column, land_chain_button, "Only land chains", false);

	// Until the first choice a plain "random", which is no rotation entry.
	rotation_choice.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
	    translator::translate("random"), gui_theme_t::gui_color_text);
	rotation_choice.set_selection(0);
	// The row's table is still open, so the production label and field join it; end_table() below
	// closes it.
	gui_aligned_container_t *table = add_rotation_row();
	table->new_component<gui_label_t>("Produktion", gui_theme_t::gui_color_text, gui_label_t::left);
	production_input.init(0, 0, MAX_PRODUCTION, 1, false);
	production_input.add_listener(this);
	table->add_component(&production_input);
	option_column.end_table();

	// Must come after the controls are set up, since it reads the check boxes and updates the item
	// info.
	fill_list(show_translated_names);
	reset_min_windowsize();
}

void factory_edit_frame_t::fill_list(bool translate)
{
	factory_descs.clear();
	// The order follows the names that are shown, translated or not.
	const auto less = translate ? compare_factory_desc_trans : compare_fabrik_desc;
	for (const auto &[name, desc] : factory_builder_t::get_factory_table()) {
		const building_desc_t *building = desc->get_building();
		// Factories without a building must stay out: change_item_info() uses the building without
		// checking it.
		if (desc->chance == 0 || !building || !passes_dates(building->intro_date, building->retire_date)) {
			continue;
		}
		// Both chain filters want a factory that makes nothing, the end of a supply chain, and
		// differ only in its placement.
		const bool consumer = desc->product_count == 0;
		if (city_chain_button.pressed && !(desc->placement == factory_desc_t::city && consumer)) {
			continue;
		}
		if (land_chain_button.pressed && !(desc->placement == factory_desc_t::land && consumer)) {
			continue;
		}
		insert_sorted(factory_descs, static_cast<const factory_desc_t *>(desc), less);
	}

	object_list.clear_elements();
	object_list.set_selection(-1);
	sint32 selected = -1;
	// Row i must stand for factory_descs[i], because the row number is all that change_item_info()
	// gets.
	for (uint32 i = 0; i < factory_descs.get_count(); i++) {
		const factory_desc_t *desc = factory_descs[i];
		// The product test comes first, so a factory with neither products nor suppliers is
		// coloured as a consumer.
		const PIXVAL colour = desc->product_count == 0 ? color_idx_to_rgb(147)
		    : desc->supplier_count == 0                ? color_idx_to_rgb(136)
		                                               : gui_theme_t::gui_color_text;
		object_list.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translate ? translator::translate(desc->get_name()) : desc->get_name(), colour);
		if (desc == selected_desc) {
			selected = sint32(i);
		}
	}
	// The former choice is selected again if it passed the filters. Otherwise this is -1, and the
	// call below clears the preview and gives up the tool.
	object_list.set_selection(selected);
	change_item_info(object_list.get_selection());
	reset_min_windowsize();
}

void factory_edit_frame_t::change_item_info(int index)
{
	if (index < 0 || uint32(index) >= factory_descs.get_count()) {
		// Without a previous choice there is no tool to give up, so an empty selection leaves the
		// player's current tool alone.
		if (selected_desc) {
			clear_building();
			selected_desc = nullptr;
			give_up_tool(nullptr, true);
		}
		relayout();
		return;
	}
	const factory_desc_t *desc = factory_descs[uint32(index)];
	const building_desc_t *building = desc->get_building();
	// Runs only for a newly chosen factory. A change of rotation or options skips it, so a
	// production typed by the player is not replaced by a fresh estimate.
	if (desc != selected_desc) {
		selected_desc = desc;
		production_value = estimate_production(desc);
		// The field stops at 9999, while production_value keeps the full estimate until the field
		// is edited.
		production_input.set_value(sint32(std::min<uint32>(production_value, MAX_PRODUCTION)));

		info_buf.clear();
		if (desc->product_count > 0) {
			info_buf.append(translator::translate("Produktion"));
			info_buf.append("\n");
			for (uint16 i = 0; i < desc->product_count; i++) {
				append_goods_line(info_buf, desc->get_product(i)->get_goods());
			}
			info_buf.append("\n");
		}
		if (desc->supplier_count > 0) {
			info_buf.append(translator::translate("Verbrauch"));
			info_buf.append("\n");
			for (uint16 i = 0; i < desc->supplier_count; i++) {
				append_goods_line(info_buf, desc->get_supplier(i)->get_goods());
			}
			info_buf.append("\n");
		}
		if (desc->electricity_producer) {
			info_buf.append(translator::translate("Electricity producer\n\n"));
		}
		info_buf.append(translator::translate("allowed climates:\n"));
		if (building->allowed_climates == 0) {
			info_buf.append(translator::translate("none"));
			info_buf.append("\n");
		}
		// One line per set bit: a mask of 5 lists the climates of bits 0 and 2.
		for (int bit = 0; bit < 8; bit++) {
			if (building->allowed_climates & (1 << bit)) {
				info_buf.append(" - ");
				info_buf.append(translator::translate(ground_desc_t::get_climate_name_from_bit(climate(bit))));
				info_buf.append("\n");
			}
		}
		info_buf.append("\n");
		const bool derived = desc->get_pax_demand() == factory_desc_t::DEFAULT_DEMAND;
		// A demand left at the default follows from the level: level 10 gives 10 passengers and,
		// through the shift by two, 2 mail.
		info_buf.printf(translator::translate("Passenger Demand %d\n"), int(derived ? desc->level : desc->get_pax_demand()));
		info_buf.printf(translator::translate("Mail Demand %d\n"),
		    int(desc->get_mail_demand() == factory_desc_t::DEFAULT_DEMAND ? desc->level >> 2 : desc->get_mail_demand()));
		// Month counts divided by 12 give the year.
		info_buf.printf("%s%u", translator::translate("\nBauzeit von"), unsigned(building->intro_date / 12));
		if (building->retire_date != NEVER_RETIRES) {
			info_buf.printf("%s%u", translator::translate("\nBauzeit bis"), unsigned(building->retire_date / 12));
		}
		if (const char *author = building->get_author_text(); author && *author) {
			info_buf.append("\n");
			info_buf.printf(translator::translate("Constructed by %s"), author);
		}
		info_buf.append("\n");

		// Room for the random entry and up to 255 layouts, the highest count at which the uint8
		// loop still ends.
		uint8 rotations[1 + 255];
		int count = 0;
		rotations[count++] = gui_rotation_item_t::RANDOM;
		for (uint8 layout = 0; layout < building->layouts; layout++) {
			rotations[count++] = layout;
		}
		// Entry 0 is random and entry 1 is layout 0. A single layout passes 1, since there is
		// nothing to choose at random.
		fill_rotations(rotations, count, building->layouts >= 2 ? 0 : 1);
	}
	// Read only now, because fill_rotations() may just have replaced the entries.
	const uint8 rotation = get_rotation();
	building_preview.init(building, rotation == gui_rotation_item_t::RANDOM ? 0 : rotation);

	param_str.clear();
	// Climate flag, one rotation character, production, comma, name. Ignored climates, a random
	// rotation and a production of 150 give 1#150, followed by the name. The first two fields are
	// one character each and need no separator.
	param_str.printf("%i%c%u,%s", ignore_climates_button.pressed ? 1 : 0,
	    rotation == gui_rotation_item_t::RANDOM ? '#' : char('0' + rotation), unsigned(production_value),
	    desc->get_name());
	tool_t *tool = land_chain_button.pressed ? static_cast<tool_t *>(&land_chain_tool())
	    : city_chain_button.pressed          ? static_cast<tool_t *>(&city_chain_tool())
	                                         : static_cast<tool_t *>(&fab_tool());
	select_tool(tool, param_str.get_str());
	relayout();
}

bool factory_edit_frame_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &city_chain_button || creator == &land_chain_button) {
		button_t &box = creator == &city_chain_button ? city_chain_button : land_chain_button;
		button_t &other = creator == &city_chain_button ? land_chain_button : city_chain_button;
		box.pressed = !box.pressed;
		// At most one chain box is on; with both on, no factory could pass the two placement tests
		// in fill_list().
		if (box.pressed) {
			other.pressed = false;
		}
		fill_list(show_translated_names);
	}
	else if (creator == &rotation_choice) {
		change_item_info(object_list.get_selection());
	}
	else if (selected_desc) {
		if (creator == &production_input) {
			// Stored before the call below, which writes it into the tool's parameters.
			production_value = uint32(production_input.get_value());
		}
		change_item_info(object_list.get_selection());
	}
	return extend_edit_gui_t::action_triggered(creator, value);
}

void factory_edit_frame_t::set_windowsize(scr_size size)
{
	extend_edit_gui_t::set_windowsize(size);
	// Both fields get the width of the wider one, measured after the base class has laid them out.
	const scr_coord_val width = std::max(rotation_choice.get_size().w, production_input.get_size().w);
	rotation_choice.set_size(scr_size(width, rotation_choice.get_size().h));
	production_input.set_size(scr_size(width, production_input.get_size().h));
}
