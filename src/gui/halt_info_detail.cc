// The connections tab of the station window.
#include <cstring>

#include "bauer/goods_manager.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "descriptor/goods_desc.h"
#include "display/velcolor.h"
#include "gui/gui_theme.h"
#include "gui/halt_info.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velfab.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velworld.h"

// The first call builds the rows for a bound station, because the cached counts start at
// 0xFFFFFFFF and so differ from the real ones.
gui_halt_detail_t::gui_halt_detail_t(halthandle_t halt)
{
	set_table_layout(2, 0);
	update_connections(halt);
}

// Fills both cells of a row, so that the section after it starts in the left column again.
void gui_halt_detail_t::insert_show_nothing()
{
	new_component<gui_empty_t>();
	new_component<gui_label_t>("keine");
}

void gui_halt_detail_t::insert_empty_row()
{
	new_component<gui_label_t>("     ");
	new_component<gui_empty_t>();
}

namespace {

// Adds a button that carries a map position instead of a text. The caller must add the matching
// label right after it to complete the row.
button_t *position_button(gui_aligned_container_t &into, koord target)
{
	button_t *b = into.new_component<button_t>();
	b->init(button_t::posbutton_automatic, nullptr);
	b->set_targetpos(target);
	return b;
}

// Without an owner the normal text colour of the theme is used.
PIXVAL company_color(const player_t *player)
{
	return player ? color_idx_to_rgb(player->get_player_color1()) : gui_theme_t::gui_color_text;
}

} // namespace

// The button listens to itself, so a click ends up in its own action_triggered().
gui_halt_detail_t::gui_line_button_t::gui_line_button_t(linehandle_t line) : line(line)
{
	init(button_t::pos_button, nullptr);
	add_listener(this);
}

// Ownership is tested at every frame, so a change of the active player shows without a rebuild.
// The button keeps its cell even when it is not drawn, and the columns stay aligned.
void gui_halt_detail_t::gui_line_button_t::draw(scr_coord offset)
{
	if (line.is_bound() && karte_t::world && line->get_owner() == karte_t::world->get_active_player()) {
		button_t::draw(offset);
	}
}

// Repeats the test of draw(), since leaving out the drawing does not by itself stop a click. The
// handle is checked too, as the line may have gone since the rows were built.
bool gui_halt_detail_t::gui_line_button_t::action_triggered(gui_action_creator_t *, value_t)
{
	if (line.is_bound() && karte_t::world && line->get_owner() == karte_t::world->get_active_player()) {
		vellinemgmt_t::show_lineinfo(line->get_owner(), line);
	}
	return true;
}

gui_halt_detail_t::gui_convoi_button_t::gui_convoi_button_t(convoihandle_t cnv) : cnv(cnv)
{
	init(button_t::pos_button, nullptr);
	add_listener(this);
}

// Unlike the line button this one has no owner test; a convoy that no longer exists makes the
// click do nothing.
bool gui_halt_detail_t::gui_convoi_button_t::action_triggered(gui_action_creator_t *, value_t)
{
	if (cnv.is_bound()) {
		cnv->open_info_window();
	}
	return true;
}

void gui_halt_detail_t::update_connections(halthandle_t halt)
{
	if (!halt.is_bound()) {
		remove_all();
		return;
	}
	// The counts are taken once and stored at the end, so the cache describes the state these rows
	// were built from.
	const uint32 line_count = halt->get_registered_lines().get_count();
	const uint32 convoy_count = halt->get_registered_convoys().get_count();
	if (haltestelle_t::reconnect_counter == cached_reconnect_counter && line_count == cached_line_count &&
	    convoy_count == cached_convoy_count) {
		return;
	}
	rebuilds++;
	remove_all();
	set_table_layout(2, 0);

	// Factories and what they take
	new_component_span<gui_label_t>(2, "Fabrikanschluss");
	// Collects the goods of all connected factories, each once, for the next section; a factory
	// without a descriptor adds none.
	vector_tpl<const goods_desc_t *> accepted;
	for (const fabrik_t *fab : halt->get_fab_list()) {
		const koord3d pos = fab->get_pos();
		position_button(*this, pos.get_2d());
		auto *label = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text);
		label->buf().printf("%s (%d, %d)\n", translator::translate(fab->get_name()), pos.x, pos.y);
		label->update();
		const factory_desc_t *desc = fab->get_desc();
		for (uint16 i = 0; desc && i < desc->supplier_count; i++) {
			if (const goods_desc_t *goods = desc->get_supplier(i)->get_goods()) {
				accepted.append_unique(goods);
			}
		}
	}
	if (halt->get_fab_list().empty()) {
		insert_show_nothing();
	}

	insert_empty_row();
	new_component_span<gui_label_t>(2, "Angenommene Waren");
	// Even with factories connected, the goods are listed only if the station has ware enabled.
	if (!accepted.empty() && halt->get_ware_enabled()) {
		// Walking the global goods list gives its order to the rows, whatever the order of the
		// factories.
		for (const goods_desc_t *goods : goods_manager_t::goods) {
			if (accepted.is_contained(goods)) {
				new_component<gui_empty_t>();
				new_component<gui_label_t>(goods->get_name());
			}
		}
	}
	else {
		insert_show_nothing();
	}

	insert_empty_row();
	new_component_span<gui_label_t>(2, "Lines serving this stop");
	for (const linehandle_t line : halt->get_registered_lines()) {
		if (!line.is_bound()) {
			continue;
		}
		new_component<gui_line_button_t>(line);
		auto *label = new_component<gui_label_buf_t>(company_color(line->get_owner()));
		label->buf().append(line->get_name());
		label->update();
	}
	if (halt->get_registered_lines().empty()) {
		insert_show_nothing();
	}

	insert_empty_row();
	new_component_span<gui_label_t>(2, "Lineless convoys serving this stop");
	for (const convoihandle_t cnv : halt->get_registered_convoys()) {
		if (!cnv.is_bound()) {
			continue;
		}
		new_component<gui_convoi_button_t>(cnv);
		auto *label = new_component<gui_label_buf_t>(company_color(cnv->get_owner()));
		label->buf().append(cnv->get_name());
		label->update();
	}
	if (halt->get_registered_convoys().empty()) {
		insert_show_nothing();
	}

	// Directly reachable stations, by category and name
	insert_empty_row();
	new_component_span<gui_label_t>(2, "Direkt erreichbare Haltestellen");
	bool any = false;
	// The index is used both for the goods categories and for the station's links, so the smaller
	// count limits it: with 10 categories and 8 links, c runs from 0 to 7.
	const uint32 categories = std::min<uint32>(goods_manager_t::max_catg_index, halt->get_link_count());
	for (uint32 c = 0; c < categories; c++) {
		const vector_tpl<haltestelle_t::connection_t> &connections = halt->get_link(uint8(c)).connections;
		if (connections.empty()) {
			continue;
		}
		any = true;
		const goods_desc_t *info = goods_manager_t::get_info_catg_index(uint8(c));
		// Goods with catg 0 lend the heading their own name, others the name of their category.
		const char *catg_name = !info ? "" : info->catg != 0 ? info->get_catg_name() : info->get_name();
		auto *heading = new_component_span<gui_label_buf_t>(2, gui_theme_t::gui_color_text);
		heading->buf().printf(" \xB7%s:\n", translator::translate(catg_name));
		heading->update();

		// Sorted by name through binary insertion. With A, C, E present, D is compared with C,
		// which moves lo to 1, then with E, which moves hi to 2, and goes in at 2. Unbound
		// stations are skipped first, because the comparison reads their names.
		vector_tpl<haltestelle_t::connection_t> sorted;
		for (const haltestelle_t::connection_t &conn : connections) {
			if (!conn.halt.is_bound()) {
				continue;
			}
			sint32 lo = -1, hi = sint32(sorted.get_count());
			bool duplicate = false;
			while (hi - lo > 1) {
				const sint32 mid = (lo + hi) / 2;
				// While names are distinct, the search for a station already entered is bound to
				// probe its entry, so no separate pass for duplicates is needed.
				if (sorted[uint32(mid)].halt == conn.halt) {
					duplicate = true;
					break;
				}
				if (strcmp(conn.halt->get_name(), sorted[uint32(mid)].halt->get_name()) <= 0) {
					hi = mid;
				}
				else {
					lo = mid;
				}
			}
			if (!duplicate) {
				sorted.insert_at(uint32(hi), conn);
			}
		}
		for (const haltestelle_t::connection_t &conn : sorted) {
			position_button(*this, conn.halt->get_basis_pos());
			auto *label = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text);
			// Prints the low 15 bits only: a word of 0x8005 shows as 5.
			label->buf().printf("%s <%u>", conn.halt->get_name(), unsigned(conn.word & 0x7FFF));
			label->update();
		}
	}
	if (!any) {
		insert_show_nothing();
	}

	// Stored only after the rows are complete; from here on calls return early until one of the
	// three values changes.
	cached_reconnect_counter = haltestelle_t::reconnect_counter;
	cached_line_count = line_count;
	cached_convoy_count = convoy_count;
	set_size(get_min_size());
}
