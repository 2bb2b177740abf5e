/*
 * Lists one company's stations, hides the rows that the shared filter rejects and sorts the rest.
 * Filter bits, name text, goods selections and sort order are statics, so all station lists share
 * them and they outlive a window. The sort and filter switches change a static and run
 * sort_list(), which tests each valid row with passes_filter() and then orders the rows with
 * compare(). fill_list() builds the rows anew, and draw() calls it when the number of stations in
 * the world has changed.
 */
#include "gui/halt_list_frame.h"

#include <cstring>

#include "bauer/goods_manager.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "display/velcolor.h"
#include "gui/halt_list_filter_frame.h"
#include "gui/halt_list_stats.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "velevent.h"
#include "velfab.h"
#include "velhalt.h"

// Indexed by sortby, so the entries have to follow the order of sort_mode_t.
const char *const halt_list_frame_t::sort_text[SORT_MODES] = {
    "hl_btn_sort_name", "hl_btn_sort_waiting", "hl_btn_sort_type"};

namespace {

constexpr ptrdiff_t FILTER_MAGIC = 262612;

/// A station passes a goods filter when it takes passengers or mail of the selection, or a linked factory
/// makes (delivery) or uses (acceptance) a selected goods.
bool passes_goods(const haltestelle_t &halt, const slist_tpl<const goods_desc_t *> &selection, bool delivery)
{
	// The loop runs over the registry, not the selection, so a selected goods that the registry
	// lacks has no effect. One match is enough, and an empty selection lets no station pass.
	for (const goods_desc_t *goods : goods_manager_t::goods) {
		if (!selection.is_contained(goods) || goods == goods_manager_t::none) {
			continue;
		}
		if (goods == goods_manager_t::passengers) {
			if (halt.get_pax_enabled()) {
				return true;
			}
			continue;
		}
		if (goods == goods_manager_t::mail) {
			if (halt.get_mail_enabled()) {
				return true;
			}
			continue;
		}
		for (const fabrik_t *fab : halt.get_fab_list()) {
			const factory_desc_t *desc = fab->get_desc();
			// A factory without a descriptor counts as having no entries, which keeps the loop
			// from using a null desc.
			const uint16 count = desc ? (delivery ? desc->product_count : desc->supplier_count) : 0;
			for (uint16 i = 0; i < count; i++) {
				const goods_desc_t *g =
				    delivery ? desc->get_product(i)->get_goods() : desc->get_supplier(i)->get_goods();
				if (g == goods) {
					return true;
				}
			}
		}
	}
	return false;
}

// The groups are joined by AND, while within the kinds of stop and within the special states one
// hit is enough. With filter_flags at 133, that is 1 + 4 + 128, just the stations with the
// railstation bit pass; with 132 the master bit is off and every station passes.
bool passes_filter(const haltestelle_t &halt)
{
	using f = halt_list_frame_t;
	if (!f::get_filter(f::any_filter)) {
		return true;
	}
	if (f::get_filter(f::name_filter) && !strstr(halt.get_name(), f::name_filter_value)) {
		return false;
	}
	if (f::get_filter(f::typ_filter)) {
		static constexpr struct {
			int flag;
			uint16 type;
		} types[] = {
		    {f::frachthof_filter, haltestelle_t::loadingbay},
		    {f::bahnhof_filter, haltestelle_t::railstation},
		    {f::bushalt_filter, haltestelle_t::busstop},
		    {f::dock_filter, haltestelle_t::dock},
		    {f::airport_filter, haltestelle_t::airstop},
		    {f::monorailstop_filter, haltestelle_t::monorailstop},
		    {f::maglevstop_filter, haltestelle_t::maglevstop},
		    {f::narrowgaugestop_filter, haltestelle_t::narrowgaugestop},
		    {f::tramstop_filter, haltestelle_t::tramstop},
		};
		bool any = false;
		// The station type is a bit mask, so a station with both rail and bus stops passes if
		// either kind is ticked. With the group on but no kind ticked, any stays false and the
		// station is rejected.
		for (const auto &t : types) {
			any |= f::get_filter(f::filter_flag_t(t.flag)) && (halt.get_station_type() & t.type);
		}
		if (!any) {
			return false;
		}
	}
	if (f::get_filter(f::spezial_filter)) {
		const PIXVAL color = halt.get_status_color();
		bool passed =
		    f::get_filter(f::ueberfuellt_filter) && (color == color_idx_to_rgb(131) || color == color_idx_to_rgb(155));
		if (!passed && f::get_filter(f::ohneverb_filter)) {
			passed = true;
			// The smaller of the two counts keeps c valid for both. A station with no links skips
			// the loop and counts as unconnected.
			const uint32 categories = std::min<uint32>(goods_manager_t::max_catg_index, halt.get_link_count());
			for (uint32 c = 0; c < categories; c++) {
				if (!halt.get_link(uint8(c)).connections.empty()) {
					passed = false;
					break;
				}
			}
		}
		if (!passed) {
			return false;
		}
	}
	if (f::get_filter(f::ware_ab_filter) && !passes_goods(halt, f::waren_filter_ab, true)) {
		return false;
	}
	if (f::get_filter(f::ware_an_filter) && !passes_goods(halt, f::waren_filter_an, false)) {
		return false;
	}
	return true;
}

void set_ware_filter(slist_tpl<const goods_desc_t *> &selection, const goods_desc_t *ware, int mode)
{
	if (!ware || ware == goods_manager_t::none) {
		return;
	}
	const bool selected = selection.is_contained(ware);
	// In mode 1 a goods that is already selected must enter this branch too, or the else branch
	// would remove it. The inner test keeps the list free of duplicates.
	if (mode == 1 || (mode == -1 && !selected)) {
		if (!selected) {
			selection.append(ware);
		}
	}
	else if (selected) {
		selection.remove(ware);
	}
}

void set_alle_ware_filter(slist_tpl<const goods_desc_t *> &selection, int mode)
{
	if (mode == 0) {
		selection.clear();
		return;
	}
	for (const goods_desc_t *goods : goods_manager_t::goods) {
		set_ware_filter(selection, goods, mode);
	}
}

} // namespace

// The list

void gui_scrolled_halt_list_t::sort()
{
	for (int i = 0; i < get_count(); i++) {
		auto *row = dynamic_cast<halt_list_stats_t *>(get_element(i));
		// Rejected rows are hidden, not deleted, so a looser filter can show them again without
		// fill_list(). Rows whose station is gone are skipped, as there is nothing left to test.
		if (row && row->is_valid()) {
			row->set_visible(passes_filter(*row->get_halt().get_rep()));
		}
	}
	// The qualified name is needed because sort() of this class hides the one of the base class.
	gui_scrolled_list_t::sort(0);
}

bool gui_scrolled_halt_list_t::compare(const scrollitem_t *a, const scrollitem_t *b)
{
	const auto *ra = dynamic_cast<const halt_list_stats_t *>(a);
	const auto *rb = dynamic_cast<const halt_list_stats_t *>(b);
	if (!ra || !rb || !ra->is_valid() || !rb->is_valid()) {
		return false;
	}
	const haltestelle_t &s = *ra->get_halt().get_rep();
	const haltestelle_t &t = *rb->get_halt().get_rep();
	const bool reverse = halt_list_frame_t::sortreverse;
	// The keys are 32-bit; their difference is taken in 64 bits so that the order stays consistent for any two.
	sint64 d = 0;
	if (halt_list_frame_t::sortby == halt_list_frame_t::nach_wartend) {
		d = sint64(sint32(s.get_finance_history(0, haltestelle_t::HALT_STAT_WAITING))) -
		    sint64(sint32(t.get_finance_history(0, haltestelle_t::HALT_STAT_WAITING)));
	}
	else if (halt_list_frame_t::sortby == halt_list_frame_t::nach_typ) {
		d = sint64(s.get_station_type()) - sint64(t.get_station_type());
	}
	// Sorting by name arrives here with d still 0; for the other two keys the name breaks ties.
	if (d == 0) {
		d = strcmp(s.get_name(), t.get_name());
	}
	// Equal rows give false in both directions, as a sort predicate must. Waiting 5 against 9
	// gives d = -4: true ascending, false in reverse.
	return reverse ? d > 0 : d < 0;
}

// The window

halt_list_frame_t::halt_list_frame_t(player_t *player)
    : gui_frame_t(translator::translate("hl_title"), player), player(player)
{
	set_table_layout(1, 0);
	add_table(4, 2);
	new_component_span<gui_label_t>(2, "hl_txt_sort");
	new_component_span<gui_label_t>(2, "hl_txt_filter");
	sortedby.init(button_t::round_box, sort_text[sortby % SORT_MODES]);
	sorteddir.init(button_t::round_box, sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	filter_on.init(button_t::round_box, get_filter(any_filter) ? "hl_btn_filter_enable" : "hl_btn_filter_disable");
	filter_details.init(button_t::round_box, "hl_btn_filter_settings");
	for (button_t *b : {&sortedby, &sorteddir, &filter_on, &filter_details}) {
		b->add_listener(this);
		add_component(b);
	}
	end_table();

	scrolly = new_component<gui_scrolled_halt_list_t>();
	scrolly->set_list_marginless(true);
	fill_list();

	set_resizemode(diagonal_resize);
	reset_min_windowsize();
}

halt_list_frame_t::~halt_list_frame_t()
{
	// The member is cleared and the filter window told before destroy_win(), so that its end does
	// not reach back into this half destroyed frame.
	if (filter_frame) {
		halt_list_filter_frame_t *open = filter_frame;
		filter_frame = nullptr;
		open->forget_main_frame();
		destroy_win(open);
	}
}

void halt_list_frame_t::set_sort_texts()
{
	sortedby.set_text(sort_text[sortby % SORT_MODES]);
	sorteddir.set_text(sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
}

void halt_list_frame_t::fill_list()
{
	last_world_stops = haltestelle_t::alle_haltestellen.get_count();
	scrolly->clear_elements();
	for (const halthandle_t halt : haltestelle_t::alle_haltestellen) {
		if (halt.is_bound() && halt->get_owner() == player) {
			scrolly->new_component<halt_list_stats_t>(halt);
		}
	}
	scrolly->sort();
	set_sort_texts();
}

void halt_list_frame_t::sort_list()
{
	scrolly->sort();
	set_sort_texts();
}

bool halt_list_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &filter_on) {
		// Flips just the master switch; the single settings keep their bits for when it is turned
		// on again.
		filter_flags ^= any_filter;
		filter_on.set_text(get_filter(any_filter) ? "hl_btn_filter_enable" : "hl_btn_filter_disable");
	}
	else if (comp == &sortedby) {
		sortby = (sortby + 1) % SORT_MODES;
	}
	else if (comp == &sorteddir) {
		sortreverse = !sortreverse;
	}
	else if (comp == &filter_details) {
		if (filter_frame) {
			destroy_win(filter_frame);
		}
		else {
			// While another station list holds the filter window, create_win() raises that one and deletes
			// this frame, whose destructor clears filter_frame again.
			filter_frame = new halt_list_filter_frame_t(player, this);
			// The member has to be set before this call: an assignment afterwards would write to a
			// frame that create_win() may already have deleted.
			create_win(filter_frame, w_info, FILTER_MAGIC);
		}
		return true;
	}
	else {
		return true;
	}
	sort_list();
	return true;
}

bool halt_list_frame_t::infowin_event(const event_t *ev)
{
	// The filter window gets the close event first, while both windows still exist; then the event
	// takes its normal way through the base class.
	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE && filter_frame) {
		filter_frame->infowin_event(ev);
	}
	return gui_frame_t::infowin_event(ev);
}

void halt_list_frame_t::draw(scr_coord pos, scr_size size)
{
	filter_details.pressed = filter_frame != nullptr;
	// The count covers the stations of all companies, so a new station of another company also
	// rebuilds the rows. This happens before drawing, so the new rows appear in the same frame.
	if (haltestelle_t::alle_haltestellen.get_count() != last_world_stops) {
		fill_list();
	}
	gui_frame_t::draw(pos, size);
}

// Changes the shared selection and nothing else; an open list keeps its rows until sort_list()
// runs.
void halt_list_frame_t::set_ware_filter_ab(const goods_desc_t *ware, int mode)
{
	set_ware_filter(waren_filter_ab, ware, mode);
}

void halt_list_frame_t::set_ware_filter_an(const goods_desc_t *ware, int mode)
{
	set_ware_filter(waren_filter_an, ware, mode);
}

void halt_list_frame_t::set_alle_ware_filter_ab(int mode)
{
	set_alle_ware_filter(waren_filter_ab, mode);
}

void halt_list_frame_t::set_alle_ware_filter_an(int mode)
{
	set_alle_ware_filter(waren_filter_an, mode);
}
