// The factory window and its connection rows.
#include "gui/fabrik_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "descriptor/skin_desc.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "velcity.h"
#include "velfab.h"
#include "velskin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Registers the restorer during static initialisation; the comma operator turns the call into a
// value for the constant. The window it creates is empty until rdwr() finds its factory and calls
// init().
const bool restorer_registered =
    (register_window_restorer(209, 209, [](uint32) -> gui_frame_t * { return new fabrik_info_t(); }), true);

constexpr int TOOL_RENAME = 0x201F;
/// Half transparent towards the colour that follows, here palette index 240.
constexpr FLAGGED_PIXVAL TINT_FLAGS = 0x480000;
constexpr FLAGGED_PIXVAL HALF_TRANSPARENT = 0x400000;

image_id skin_image(const skin_desc_t *skin)
{
	return skin ? skin->get_image_id(0) : IMG_EMPTY;
}

const gebaeude_t *building_at(koord3d pos)
{
	const grund_t *gr = karte_t::world ? karte_t::world->lookup(pos) : nullptr;
	return gr ? static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
}

} // namespace

// The other factory is kept as a coordinate and looked up when needed, so one that has gone yields
// null instead of a stale pointer. `owner` is a plain pointer and must outlive the row.
gui_factory_connection_t::gui_factory_connection_t(const fabrik_t *owner, koord other, bool is_supplier)
    : gui_aligned_container_t(3, 1), owner(owner), other(other), is_supplier(is_supplier)
{
	auto *pos_button = new_component<button_t>();
	pos_button->init(button_t::posbutton_automatic, nullptr);
	pos_button->set_targetpos(other);
	goods_icon = new_component<gui_image_t>(skin_image(skinverwaltung_t::goods), 0, align_center_v, true);
	auto *label = new_component<gui_label_buf_t>();
	if (const fabrik_t *fab = fabrik_t::get_fab(other)) {
		label->buf().printf("%s (%d,%d)", fab->get_name(), other.x, other.y);
	}
	label->update();
}

bool gui_factory_connection_t::is_active() const
{
	// The sending factory knows whether a delivery target is active, so each kind of row asks a
	// different side. For a supplier at (4,7) and an owner at (10,10), the factory at (4,7) is
	// asked about the target (10,10).
	if (!is_supplier) {
		return owner->is_active_lieferziel(other);
	}
	const fabrik_t *supplier = fabrik_t::get_fab(other);
	return supplier && supplier->is_active_lieferziel(owner->get_pos().get_2d());
}

void gui_factory_connection_t::draw(scr_coord offset)
{
	goods_icon->set_color_index(is_active() ? 0 : HALF_TRANSPARENT);
	gui_aligned_container_t::draw(offset);
}

// ---------------------------------------------------------------------------------------------------------------

fabrik_info_t::fabrik_info_t(fabrik_t *factory, const gebaeude_t *building)
    : gui_frame_t(""), production_area(&production_buffer), stops_area(&stops_buffer),
      connections_pane(&connections_page, false, true)
{
	if (factory && building) {
		init(factory, building);
	}
}

fabrik_info_t::~fabrik_info_t()
{
	// A name typed but not yet confirmed is still applied when the window closes. Emptying the
	// buffer afterwards makes any further rename_factory() return at once.
	rename_factory();
	edited_name[0] = 0;
	// The tab panel lets go of its pages while the members they belong to still exist.
	window_tabs.clear();
}

bool fabrik_info_t::factory_known() const
{
	// Looks the pointer up in the world's factory list without following it, so the question can
	// be asked about a factory that may be gone.
	return shown_factory && karte_t::world && karte_t::world->get_fab_list().is_contained(shown_factory);
}

void fabrik_info_t::init(fabrik_t *factory, const gebaeude_t *building)
{
	shown_factory = factory;
	const factory_desc_t *desc = factory->get_desc();
	snprintf(edited_name, sizeof(edited_name), "%s", factory->get_name());
	set_name(factory->get_name());
	set_owner(factory->get_owner());

	remove_all();
	set_table_layout(1, 0);
	// The field edits this buffer in place, and rename_factory() compares it with the factory's
	// name.
	name_field.set_text(edited_name, sizeof(edited_name));
	name_field.add_listener(this);
	add_component(&name_field);

	// Six columns: production text, filler, up to three boost icons, and the building view with
	// its status bar.
	add_table(6, 1)->set_alignment(control_alignment_t(align_top | align_left));
	{
		factory->info_prod(production_buffer);
		production_area.recalc_size();
		add_component(&production_area);
		new_component<gui_fill_t>();
		const struct {
			const skin_desc_t *skin;
			bool allowed;
		} icons[3] = {{skinverwaltung_t::electricity, desc && desc->get_electric_boost() != 0},
		    {skinverwaltung_t::passengers, desc && desc->get_pax_boost() != 0},
		    {skinverwaltung_t::mail, desc && desc->get_mail_boost() != 0}};
		for (int i = 0; i < 3; i++) {
			// All three icons get an image, since draw() colours them all, but only those the
			// descriptor allows are added to the window.
			boost_icons[i].set_image(skin_image(icons[i].skin), true);
			if (icons[i].allowed) {
				add_component(&boost_icons[i]);
			}
		}
		add_table(1, 2)->set_spacing(scr_size(0, 0));
		{
			const scr_coord_val w = std::max<scr_coord_val>(64, base_tile_raster_width);
			// Keeps the view 8 to 7 and at least 64 by 56: a raster width of 128 gives 128 by 112,
			// one of 32 gives 64 by 56.
			const scr_coord_val h = std::max<scr_coord_val>(56, base_tile_raster_width * 7 / 8);
			building_view = std::make_unique<obj_view_t>(building, scr_size(w, h));
			add_component(building_view.get());
			status_bar.set_max_size(scr_size(w, gui_theme_t::gui_indicator_size.h));
			add_component(&status_bar);
		}
		end_table();
	}
	end_table();

	window_tabs.clear();
	connections_page.remove_all();
	connections_page.set_table_layout(1, 0);
	connections_page.add_component(&supplier_list);
	connections_page.add_component(&consumer_list);
	connections_page.add_component(&city_list);
	connections_page.add_component(&stops_area);
	window_tabs.add_tab(&connections_pane, translator::translate("Connections"));
	add_component(&window_tabs);

	// With counts of 0, update_components() builds each list that has entries.
	supplier_count = consumer_count = city_count = 0;
	snprintf(edited_name, sizeof(edited_name), "%s", factory->get_name());
	update_components();

	factory_charts.set_factory(factory);
	window_tabs.take_tabs(&factory_charts.chart_tabs);

	details_buffer.clear();
	details_shown = false;
	if (desc) {
		char key[256];
		snprintf(key, sizeof(key), "factory_%s_details", desc->get_name());
		const char *details = translator::translate(key);
		// An untranslated key comes back unchanged and begins with the f of "factory_", which
		// marks the text as missing. A detail text must therefore not begin with a small f.
		if (details && *details != 'f') {
			details_buffer.append(details);
			details_shown = true;
		}
		const char *author = desc->get_author_text();
		if (author && *author) {
			details_buffer.append("<p>");
			details_buffer.printf(translator::translate("Constructed by %s"), author);
			details_shown = true;
		}
	}
	if (details_shown) {
		details_page.remove_all();
		details_page.set_table_layout(1, 0);
		details_text.set_text(details_buffer.get_str());
		details_page.add_component(&details_text);
		window_tabs.add_tab(&details_page, translator::translate("Details"));
	}

	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void fabrik_info_t::update_info()
{
	if (!shown_factory) {
		return;
	}
	snprintf(edited_name, sizeof(edited_name), "%s", shown_factory->get_name());
	set_name(shown_factory->get_name());
	name_field.set_text(edited_name, sizeof(edited_name));
	update_components();
}

// Runs on each draw(). The texts are written anew, but a list is rebuilt only when its number of
// entries differs from the remembered one, so a change that keeps the number must alter that
// count, as map_rotate90() does.
void fabrik_info_t::update_components()
{
	fabrik_t *fab = shown_factory;
	if (!fab) {
		return;
	}
	fab->info_prod(production_buffer);
	fab->info_conn(stops_buffer);

	const auto margins = [](gui_aligned_container_t &list, uint16 columns) {
		list.remove_all();
		list.set_table_layout(columns, 0);
		list.set_margin(scr_size(0, 0), scr_size(0, gui_theme_t::gui_vspace));
	};
	if (fab->get_lieferziele().get_count() != consumer_count) {
		consumer_count = fab->get_lieferziele().get_count();
		margins(consumer_list, 1);
		consumer_list.new_component<gui_label_t>("Abnehmer");
		for (const koord k : fab->get_lieferziele()) {
			consumer_list.new_component<gui_factory_connection_t>(fab, k, false);
		}
	}
	if (fab->get_suppliers().get_count() != supplier_count) {
		supplier_count = fab->get_suppliers().get_count();
		margins(supplier_list, 1);
		supplier_list.new_component<gui_label_t>("Suppliers");
		for (const koord k : fab->get_suppliers()) {
			// The count covers all supplier positions, also those skipped here for lack of a
			// factory, so a skipped one does not cause a rebuild on each frame.
			if (const fabrik_t *supplier = fabrik_t::get_fab(k)) {
				supplier_list.new_component<gui_factory_connection_t>(fab, supplier->get_pos().get_2d(), true);
			}
		}
	}
	if (fab->get_target_cities().get_count() != city_count) {
		city_count = fab->get_target_cities().get_count();
		// Six columns per city: position button, name, passenger figure and icon, mail figure and
		// icon.
		margins(city_list, 6);
		const factory_desc_t *desc = fab->get_desc();
		const bool workers = fab->get_output().get_count() > 0 || (desc && desc->is_electricity_producer());
		city_list.new_component_span<gui_label_t>(6, workers ? "Arbeiter aus:" : "Customers live in:");
		for (stadt_t *city : fab->get_target_cities()) {
			const stadt_t::factory_entry_t *pax = city->get_factories_pax().get_entry(fab);
			const stadt_t::factory_entry_t *mail = city->get_factories_mail().get_entry(fab);
			// A factory without passenger or mail demand has no entry in that set: its figure shows 0.
			auto *pos_button = city_list.new_component<button_t>();
			pos_button->init(button_t::posbutton_automatic, nullptr);
			pos_button->set_targetpos(city->get_pos());
			auto *name = city_list.new_component<gui_label_buf_t>();
			name->buf().printf("%s", city->get_name());
			name->update();
			for (const auto &[entry, skin] :
			    {std::pair{pax, skinverwaltung_t::passengers}, std::pair{mail, skinverwaltung_t::mail}}) {
				auto *figure = city_list.new_component<gui_label_buf_t>(gui_theme_t::gui_color_text, gui_label_t::right);
				figure->buf().printf("%i", entry ? int(entry->supply) : 0);
				figure->update();
				city_list.new_component<gui_image_t>(skin_image(skin), 0, align_center_h | align_center_v, true);
			}
		}
	}
	stops_area.recalc_size();
	production_area.recalc_size();
	connections_page.set_size(connections_page.get_min_size());
	set_dirty();
}

void fabrik_info_t::rename_factory()
{
	// The order matters: factory_known() must hold before the name is read through the pointer. An
	// empty or unchanged name sends nothing.
	if (!edited_name[0] || !factory_known() || strcmp(edited_name, shown_factory->get_name()) == 0) {
		return;
	}
	karte_t *world = karte_t::world;
	cbuffer_t param;
	param.printf("f%s,%s", shown_factory->get_pos().get_str(), edited_name);
	if (tool_t *tool = create_tool(TOOL_RENAME)) {
		tool->default_param = param.get_str();
		world->set_tool(tool, world->get_public_player());
		delete tool;
	}
}

bool fabrik_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &name_field) {
		rename_factory();
	}
	return true;
}

void fabrik_info_t::draw(scr_coord pos, scr_size size)
{
	if (!factory_known()) {
		// A restored window whose factory is gone, or a factory that left the list without its destructor.
		destroy_win(this);
		// Leaves at once, since the window may no longer exist after destroy_win().
		return;
	}
	update_components();
	const fabrik_t *fab = shown_factory;
	// Same order as the icons in init(): electricity, passengers, mail. A factor of 0 gives the
	// tinted icon.
	const sint32 boosts[3] = {fab->get_prodfactor_electric(), fab->get_prodfactor_pax(), fab->get_prodfactor_mail()};
	for (int i = 0; i < 3; i++) {
		boost_icons[i].set_color_index(boosts[i] > 0 ? 0 : TINT_FLAGS | color_idx_to_rgb(240));
	}
	status_bar.set_color(color_idx_to_rgb(fabrik_t::status_to_color[std::min<uint8>(fab->get_status(), 4)]));
	factory_charts.update();
	gui_frame_t::draw(pos, size);
}

void fabrik_info_t::map_rotate90(sint16)
{
	// A rotation changes the coordinates in the lists but not their number. Raising each count
	// forces a rebuild: 3 consumers are remembered as 4, which differs from 3, and the rebuild
	// sets the count back to 3.
	supplier_count++;
	consumer_count++;
	city_count++;
	update_components();
}

koord3d fabrik_info_t::get_weltpos(bool)
{
	return shown_factory ? shown_factory->get_pos() : koord3d::invalid;
}

bool fabrik_info_t::is_weltpos()
{
	const viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	return vp && shown_factory && vp->get_x_off() == 0 && vp->get_y_off() == 0 &&
	    vp->get_world_position() == vp->get_map2d_coord(shown_factory->get_pos());
}

void fabrik_info_t::rdwr(loadsave_t *file)
{
	// A pointer cannot be saved, so the position identifies the factory when loading.
	koord pos = shown_factory ? shown_factory->get_pos().get_2d() : koord::invalid;
	pos.rdwr(file);
	scr_size size = get_windowsize();
	size.rdwr(file);
	if (file->is_loading()) {
		fabrik_t *fab = fabrik_t::get_fab(pos);
		const grund_t *gr = fab && karte_t::world ? karte_t::world->lookup_kartenboden(pos) : nullptr;
		const auto *building = gr ? static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
		if (fab && building) {
			init(fab, building);
			// The same key as in open_info_window(), so that a restored window is registered like
			// one opened from the factory.
			win_set_magic(this, reinterpret_cast<ptrdiff_t>(fab));
		}
	}
	// Read even when no factory was found, so that the file position is right for what follows. It
	// comes after init(), which builds the tabs whose state is restored here.
	factory_charts.rdwr(file);
	connections_pane.rdwr(file);
	window_tabs.rdwr(file);
	if (file->is_loading()) {
		if (!shown_factory) {
			// Nothing to show: the window closes instead of drawing an empty factory.
			destroy_win(this);
			return;
		}
		reset_min_windowsize();
		// init() has set the smallest size, so the saved one is applied afterwards.
		set_windowsize(size);
	}
}

void fabrik_t::open_info_window()
{
	// A factory without a building at its position opens no window.
	if (const gebaeude_t *building = building_at(pos)) {
		create_win(new fabrik_info_t(this, building), w_info, reinterpret_cast<ptrdiff_t>(this));
	}
}
