/*
 * Keeps a player's marker in step with the world's label list and the text of the surface ground.
 * Building enters the square in the list and charges the owner, finish_rd() enters it again after
 * loading, and the destructor takes it out.
 */
#include "obj/label.h"

#include <mutex>

#include "boden/grund.h"
#include "gui/label_info.h"
#include "gui/obj_info.h"
#include "player/velplayer.h"
#include "velhalt.h"
#include "velskin.h"
#include "velworld.h"

namespace {

std::mutex add_label_mutex;

} // namespace

label_t::label_t(koord3d pos, player_t *owner, const char *text) : obj_t(pos)
{
	set_owner(owner);
	karte_t *w = welt();
	w->add_label(pos.get_2d());
	if (grund_t *gr = w->lookup_kartenboden(pos.get_2d())) {
		if (text) {
			gr->set_text(text);
		}
		player_t::book_construction_costs(owner, w->get_settings().cost_buy_land, pos.get_2d(), ignore_wt);
	}
}

label_t::label_t(loadsave_t *file)
{
	rdwr(file);
}

label_t::~label_t()
{
	karte_t *w = welt();
	// A world being torn down must not have its label list or grounds touched any more.
	if (!w || w->is_destroying()) {
		return;
	}
	const koord k = get_pos().get_2d();
	w->remove_label(k);
	grund_t *gr = w->lookup_kartenboden(k);
	if (!gr) {
		return;
	}
	if (gr->is_halt()) {
		const halthandle_t halt = gr->get_halt();
		if (halt.is_bound() && halt->get_basis_pos3d() == gr->get_pos()) {
			return;
		}
	}
	gr->set_text(nullptr);
}

image_id label_t::get_image() const
{
	const grund_t *gr = welt() ? welt()->lookup(get_pos()) : nullptr;
	const skin_desc_t *marker = skinverwaltung_t::belegtzeiger;
	// Only the first object of the tile shows the marker, so anything placed before it hides it.
	if (gr && marker && gr->obj_bei(0) == this) {
		return marker->get_image_id(0);
	}
	return IMG_EMPTY;
}

void label_t::finish_rd()
{
	// Guards the shared label list when objects finish loading on several threads.
	std::lock_guard lock(add_label_mutex);
	const koord k = get_pos().get_2d();
	welt()->add_label(k);
	grund_t *gr = welt()->lookup_kartenboden(k);
	if (gr && !gr->get_flag(grund_t::has_text)) {
		gr->set_text("");
	}
}

void label_t::show_info()
{
	obj_infowin_t::open_once(this, [this] { return new label_info_t(this); });
}
