// The factory list.
#include "gui/factorylist_frame_t.h"

#include <algorithm>
#include <cassert>
#include <strings.h>

#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "descriptor/skin_desc.h"
#include "gui/gui_theme.h"
#include "velevent.h"
#include "velfab.h"
#include "velskin.h"
#include "velworld.h"

// Indexed by sort_mode, so the order must match the cases in factorylist_stats_t::compare(), where
// 0 is the name.
const char *const factorylist_frame_t::sort_text[6] = {"Fabrikname", "Input", "Output", "Produktion", "Rating", "Power"};

namespace {

/// Half transparent towards the colour that follows, here palette index 240.
constexpr FLAGGED_PIXVAL TINT_FLAGS = 0x480000;

// Looks up the pointer itself and reads nothing from the factory, so it can be asked about one
// that has since been removed. The cast is there only because the list holds non-const pointers.
bool in_factory_list(const fabrik_t *fab)
{
	return fab && karte_t::world && karte_t::world->get_fab_list().is_contained(const_cast<fabrik_t *>(fab));
}

// The production factor in 1/256: without boosts it is 256, and an electric boost of 128 makes it
// 384, one and a half times the base.
sint32 boost_sum(const fabrik_t *fab)
{
	return 256 + fab->get_prodfactor_electric() + fab->get_prodfactor_pax() + fab->get_prodfactor_mail();
}

} // namespace

// One row of six cells: position button, status, three boost icons and the text. The factory must
// not be null, since it is read at once.
factorylist_stats_t::factorylist_stats_t(fabrik_t *factory) : gui_aligned_container_t(6, 1), listed_factory(factory)
{
	auto *pos_button = new_component<button_t>();
	pos_button->init(button_t::posbutton_automatic, nullptr);
	pos_button->set_targetpos(factory->get_pos().get_2d());
	status_box.set_max_size(gui_theme_t::gui_indicator_size);
	add_component(&status_box);
	const factory_desc_t *desc = factory->get_desc();
	const struct {
		const skin_desc_t *skin;
		bool allowed;
	} icons[3] = {{skinverwaltung_t::electricity, desc && desc->get_electric_boost() != 0},
	    {skinverwaltung_t::passengers, desc && desc->get_pax_boost() != 0},
	    {skinverwaltung_t::mail, desc && desc->get_mail_boost() != 0}};
	for (int i = 0; i < 3; i++) {
		if (icons[i].allowed) {
			boost_icons[i].set_image(icons[i].skin ? icons[i].skin->get_image_id(0) : IMG_EMPTY, true);
			boost_icons[i].set_alignment(align_center_h | align_center_v);
			add_component(&boost_icons[i]);
		}
		else {
			// An empty cell in place of the icon keeps the text in the sixth column, so the rows
			// line up.
			new_component<gui_empty_t>();
		}
	}
	row_text.init(gui_theme_t::gui_color_text, gui_label_t::left);
	add_component(&row_text);
	update_label();
}

sint32 factorylist_stats_t::monthly_production(const fabrik_t *fab)
{
	// A base of 100 with a factor of 384 gives 150. The product is formed in 64 bits, as it could
	// outgrow 32 before the shift.
	const sint64 p = (sint64(fab->get_base_production()) * boost_sum(fab)) >> 8;
	const uint32 shift = karte_t::world ? karte_t::world->get_ticks_per_world_month_shift() : 18;
	// Scales to the length of the month: with a shift of 20 those 150 become 600. Without a world
	// the shift counts as 18 and changes nothing.
	return sint32(shift >= 18 ? p << (shift - 18) : p >> (18 - shift));
}

// Writes the name and then, in brackets, stock plus goods in transit, output stock and monthly
// production. A dash marks a factory that has no inputs or no outputs, as distinct from one whose
// stock is zero.
void factorylist_stats_t::update_label()
{
	const fabrik_t *fab = listed_factory;
	cbuffer_t &b = row_text.buf();
	b.append(fab->get_name());
	b.append(" (");
	if (fab->get_input().get_count() > 0) {
		b.printf("%i+%i", int(fab->get_total_input()), int(fab->get_total_transit()));
	}
	else {
		b.append("-");
	}
	b.append(", ");
	if (fab->get_output().get_count() > 0) {
		b.append(double(fab->get_total_output()), 0);
	}
	else {
		b.append("-");
	}
	b.append(", ");
	b.append(double(monthly_production(fab)), 0);
	b.append(") ");
	row_text.update();
}

void factorylist_stats_t::set_size(scr_size size)
{
	gui_aligned_container_t::set_size(size);
	// The text takes the rest of the row to the right of its own position.
	row_text.set_size(scr_size(size.w - row_text.get_pos().x, row_text.get_size().h));
}

void factorylist_stats_t::draw(scr_coord offset)
{
	// The row can outlast its factory until the list is filled again; then it keeps its last text
	// and colours instead of reading the factory.
	if (is_valid()) {
		update_label();
		const fabrik_t *fab = listed_factory;
		const sint32 boosts[3] = {fab->get_prodfactor_electric(), fab->get_prodfactor_pax(), fab->get_prodfactor_mail()};
		for (int i = 0; i < 3; i++) {
			// A boost that is not working at present tints its icon.
			boost_icons[i].set_color_index(boosts[i] > 0 ? 0 : TINT_FLAGS | color_idx_to_rgb(240));
		}
		// Statuses above 4 share the last colour, which keeps the index within the table.
		status_box.set_color(color_idx_to_rgb(fabrik_t::status_to_color[std::min<uint8>(fab->get_status(), 4)]));
	}
	gui_aligned_container_t::draw(offset);
}

bool factorylist_stats_t::infowin_event(const event_t *ev)
{
	// The children come first, so a click on the position button does not also open the factory's
	// window.
	if (gui_aligned_container_t::infowin_event(ev)) {
		return true;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == 1 && is_valid()) {
		listed_factory->open_info_window();
		return true;
	}
	return false;
}

bool factorylist_stats_t::is_valid() const
{
	return in_factory_list(listed_factory);
}

const char *factorylist_stats_t::get_text() const
{
	return listed_factory->get_name();
}

bool factorylist_stats_t::compare(
    const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b)
{
	auto *ra = dynamic_cast<const factorylist_stats_t *>(a);
	auto *rb = dynamic_cast<const factorylist_stats_t *>(b);
	assert(ra != nullptr && rb != nullptr);
	const fabrik_t *fa = ra->listed_factory, *fb = rb->listed_factory;
	const auto input = [](const fabrik_t *f) {
		// A factory without inputs counts as -1 and so sorts below one whose stock is zero;
		// outputs work the same way.
		return f->get_input().get_count() ? sint32(f->get_total_input() + f->get_total_transit()) : -1;
	};
	const auto output = [](const fabrik_t *f) {
		return f->get_output().get_count() ? sint32(f->get_total_output()) : -1;
	};
	sint32 d = 0;
	switch (sort_mode) {
	case 1:
		d = input(fa) - input(fb);
		break;
	case 2:
		d = output(fa) - output(fb);
		break;
	case 3:
		// Leaves out the division by 256 and the month shift, which are the same for both rows.
		d = sint32(boost_sum(fa) * fa->get_base_production() - boost_sum(fb) * fb->get_base_production());
		break;
	case 4:
		d = sint32(fa->get_status()) - sint32(fb->get_status());
		break;
	case 5:
		d = fa->get_prodfactor_electric() - fb->get_prodfactor_electric();
		break;
	default:
		break;
	}
	// Equal values, and sort mode 0, fall back to the name without regard to case.
	if (d == 0) {
		d = strcasecmp(fa->get_name(), fb->get_name());
	}
	// Both directions use a strict comparison, so two equal rows yield false either way, as a sort
	// needs. Reversing turns the order of the names too.
	return reverse ? d > 0 : d < 0;
}

// ---------------------------------------------------------------------------------------------------------------

factorylist_frame_t::factorylist_frame_t()
    : gui_frame_t(translator::translate("fl_title")), row_list(gui_scrolled_list_t::windowskin, factorylist_stats_t::compare)
{
	set_table_layout(1, 0);
	sort_title.set_text("hl_txt_sort");
	add_component(&sort_title);
	add_table(2, 1);
	// Sort key and direction are static, so a new window opens with the order chosen last.
	sort_key_button.init(button_t::round_box, sort_text[factorylist_stats_t::sort_mode % 6]);
	sort_key_button.add_listener(this);
	add_component(&sort_key_button);
	sort_order_button.init(button_t::round_box, factorylist_stats_t::reverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	sort_order_button.add_listener(this);
	add_component(&sort_order_button);
	end_table();
	row_list.set_list_marginless(true);
	add_component(&row_list);
	fill_list();
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize() + scr_size(0, 120));
}

void factorylist_frame_t::fill_list()
{
	row_list.clear_elements();
	if (karte_t::world) {
		for (fabrik_t *fab : karte_t::world->get_fab_list()) {
			row_list.new_component<factorylist_stats_t>(fab);
		}
	}
	row_list.sort(0);
	row_list.set_size(row_list.get_size());
}

void factorylist_frame_t::draw(scr_coord pos, scr_size size)
{
	// Runs before the base class draws, so new factories appear and rows of removed ones go in the
	// same frame. Only the number of factories is compared.
	if (karte_t::world && karte_t::world->get_fab_list().get_count() != uint32(row_list.get_count())) {
		fill_list();
	}
	gui_frame_t::draw(pos, size);
}

bool factorylist_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &sort_key_button) {
		// Each click moves on to the next key and returns to the name after the last.
		factorylist_stats_t::sort_mode = (factorylist_stats_t::sort_mode + 1) % factorylist_stats_t::SORT_KEYS;
		sort_key_button.set_text(sort_text[factorylist_stats_t::sort_mode]);
	}
	else if (comp == &sort_order_button) {
		factorylist_stats_t::reverse = !factorylist_stats_t::reverse;
		sort_order_button.set_text(factorylist_stats_t::reverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	}
	else {
		return false;
	}
	// Reached by both buttons; the rows stay the same and are only put in order again.
	row_list.sort(0);
	return true;
}
