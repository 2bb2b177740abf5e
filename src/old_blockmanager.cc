/*
 * Carries the signals of old saved games from the block list to the map. Reading first empties one
 * file-wide list and then fills it, every signal being kept off the map. The conversion takes them
 * out one by one, looks for the partner on the neighbouring tile and puts one new signal on the
 * way for both. It looks up grounds and ways, so it must run after the map is there.
 */
#include "old_blockmanager.h"

#include <cassert>
#include <cstdio>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "obj/signal.h"
#include "tpl/slist_tpl.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velworld.h"

namespace {

/// The signals read, newest first; whatever is left at the end of the program goes with it.
struct old_signal_list_t {
	slist_tpl<oldsignal_t *> signals;

	~old_signal_list_t() { clear(); }

	// The caller must have taken the signal out of the list first, since the pointer dangles
	// afterwards. The flag and the invalid position mark a signal that stands in no object list
	// before it is deleted.
	static void discard(oldsignal_t *sig)
	{
		sig->set_flag(obj_t::not_on_map);
		sig->set_pos(koord3d::invalid);
		delete sig;
	}

	void clear()
	{
		while (!signals.empty()) {
			oldsignal_t *sig = signals.front();
			signals.erase(signals.begin());
			discard(sig);
		}
	}

	/// Takes the first signal at pos out of the list; null without one.
	oldsignal_t *take(koord3d pos)
	{
		for (auto it = signals.begin(); it != signals.end(); ++it) {
			if ((*it)->get_pos() == pos) {
				// The pointer is copied before erase makes the iterator useless. Ownership goes to
				// the caller, who ends it with discard.
				oldsignal_t *sig = *it;
				signals.erase(it);
				return sig;
			}
		}
		return nullptr;
	}
};

// One list for the whole program, not one for each world: leftovers of an earlier load would
// otherwise mix with the next.
old_signal_list_t old_signals;

/// A straight piece or a bend of way wt: the new signal can stand there.
bool can_hold_signal(const grund_t *gr, waytype_t wt)
{
	// The null test matters because an old signal without a neighbour tile passes null as its
	// second ground.
	return gr && gr->hat_weg(wt) && ribi_t::is_twoway(gr->get_weg_ribi_unmasked(wt));
}

/// The old files' type numbers of pre-signals and choose signals.
constexpr sint16 OLD_PRESIGNAL = 96, OLD_CHOOSE_SIGNAL = 95;

uint16 sign_flags_of(obj_t::typ type)
{
	if (type == OLD_PRESIGNAL) {
		return roadsign_desc_t::PRE_SIGNAL;
	}
	if (type == OLD_CHOOSE_SIGNAL) {
		return roadsign_desc_t::SIGNAL | roadsign_desc_t::CHOOSE_SIGN;
	}
	return roadsign_desc_t::SIGNAL;
}

void report_failure(karte_t *welt, koord pos)
{
	char buf[256];
	snprintf(buf, sizeof(buf), translator::translate("Error restoring old signal near (%i,%i)!"), pos.x, pos.y);
	welt->get_message()->add_message(buf, pos, message_t::problems, gui_theme_t::gui_color_text, IMG_EMPTY);
}

/// Turns s1 and its partner s2 (may be null) into one signal; false when that failed.
bool convert_pair(oldsignal_t *s1, oldsignal_t *s2, grund_t *g1, grund_t *g2, waytype_t wt)
{
	grund_t *primary = g1, *secondary = g2;
	obj_t::typ kind = s1->get_typ();
	ribi_t::ribi dir = ribi_t::none;
	int count = 0;
	// An active s2 (not a blockend) leads: it supplies the kind and the first direction, and its
	// tile becomes the primary one. count holds how many of the two signals are active.
	if (s2 && !s2->is_blockend()) {
		primary = g2;
		secondary = g1;
		kind = s2->get_typ();
		dir = s2->get_dir();
		count = 1;
	}
	if (!s1->is_blockend()) {
		dir |= s1->get_dir();
		count++;
	}
	const uint16 flags = sign_flags_of(kind);

	grund_t *chosen = can_hold_signal(primary, wt) ? primary : nullptr;
	// With s1 a blockend, the secondary tile is only the fallback for a primary that cannot hold a
	// signal. With both active, the secondary tile is g1, which then wins over g2 if it can hold
	// one.
	if ((!s1->is_blockend() || !chosen) && can_hold_signal(secondary, wt)) {
		chosen = secondary;
	}
	// Two active signals work both ways, so the new one takes the directions of the way itself.
	// Joining the two old directions would not fit a bend: east and west together are wrong where
	// the way runs north and east.
	if (chosen && count == 2) {
		dir = chosen->get_weg_ribi_unmasked(wt);
	}
	// Two blockends, or a lone blockend, leave dir at none.
	if (dir == ribi_t::none || !chosen) {
		dbg->warning("old_blockmanager_t::finish_rd()", "could not restore old signal near (%i,%i), dir=%i",
		    primary->get_pos().x, primary->get_pos().y, dir);
		return false;
	}
	const roadsign_desc_t *desc = roadsign_t::roadsign_search(roadsign_desc_t::types(flags), wt, 0);
	if (!desc) {
		dbg->error("old_blockmanager_t::finish_rd()", "no roadsign for way %x with type %d found!", flags, wt);
		return false;
	}
	auto *sig = new signal_t(chosen->get_weg(wt)->get_owner(), chosen->get_pos(), dir, desc, false);
	sig->set_state(0);
	chosen->obj_add(sig);
	return true;
}

} // namespace

oldsignal_t::oldsignal_t(loadsave_t *file, obj_t::typ type) : type(type)
{
	rdwr(file);
}

void oldsignal_t::rdwr(loadsave_t *file)
{
	if (file->is_saving()) {
		dbg->fatal("oldsignal_t::rdwr()", "cannot be saved!");
	}
	obj_t::rdwr(file);
	file->rdwr_byte(blockend);
	file->rdwr_byte(state);
	// The direction is read as a plain byte and cut to the valid direction bits, so stray bits in
	// the file cannot get into dir.
	uint8 d = 0;
	file->rdwr_byte(d);
	dir = d & ribi_t::all;
}

uint32 old_blockmanager_t::get_count()
{
	return old_signals.signals.get_count();
}

void old_blockmanager_t::rdwr_block(karte_t *, loadsave_t *file)
{
	sint32 count = 0;
	file->rdwr_long(count);
	for (sint32 i = 0; i < count && !file->has_error(); i++) {
		const obj_t::typ type = obj_t::typ(file->rd_obj_id());
		auto *sig = new oldsignal_t(file, type);
		sig->set_flag(obj_t::not_on_map);
		// A record cut short by a read error is dropped here and never reaches the conversion.
		if (file->has_error()) {
			old_signal_list_t::discard(sig);
			break;
		}
		dbg->message("oldsignal_t()", "on %i,%i with dir=%i blockend=%i", sig->get_pos().x, sig->get_pos().y,
		    sig->get_dir(), sig->is_blockend());
		old_signals.signals.insert(sig);
	}
	// The block's trailing fields are skipped, 2 bytes after version 88005 and 8 bytes up to it.
	// Skipping the wrong amount would shift every block that follows.
	if (file->get_version_number() > 88005) {
		file->rdwr_placeholder<uint16>();
	}
	else {
		file->rdwr_placeholder<uint32>();
		file->rdwr_placeholder<uint32>();
	}
}

void old_blockmanager_t::rdwr(karte_t *welt, loadsave_t *file)
{
	// Done for newer files too, before the early return, so that finish_rd finds nothing from an
	// earlier load.
	old_signals.clear();
	if (file->get_version_number() > 88999) {
		return;
	}
	assert(file->is_loading() && "file->is_loading()");
	sint32 count = 0;
	file->rdwr_long(count);
	for (sint32 i = 0; i < count && !file->has_error(); i++) {
		rdwr_block(welt, file);
	}
	dbg->message("old_blockmanager::rdwr", "%d old signals loaded", count);
}

void old_blockmanager_t::finish_rd(karte_t *welt)
{
	dbg->message("old_blockmanager_t::finish_rd()", "convert old to new signals");
	int failed = 0;
	while (!old_signals.signals.empty()) {
		oldsignal_t *s1 = old_signals.signals.front();
		// s1 leaves the list before the search for its partner, so take cannot return s1 itself.
		old_signals.signals.erase(old_signals.signals.begin());
		const koord k1 = s1->get_pos().get_2d();
		grund_t *g1 = welt->lookup(s1->get_pos());
		if (!g1) {
			// Without its ground the signal has nothing to stand on.
			dbg->warning("old_blockmanager_t::finish_rd()", "could not restore old signal near (%i,%i), dir=%i",
			    k1.x, k1.y, s1->get_dir());
			report_failure(welt, k1);
			failed++;
			old_signal_list_t::discard(s1);
			continue;
		}
		const waytype_t wt = g1->hat_weg(track_wt) ? track_wt : monorail_wt;
		grund_t *g2 = nullptr;
		oldsignal_t *s2 = nullptr;
		// Only a single direction names one neighbour. When the neighbour exists but holds no old
		// signal, g2 stays set, and convert_pair may still use that tile for the unpaired signal.
		if (ribi_t::is_single(s1->get_dir()) && g1->get_neighbour(g2, wt, s1->get_dir())) {
			s2 = old_signals.take(g2->get_pos());
		}
		else {
			g2 = nullptr;
		}
		if (!s2) {
			dbg->error("old_blockmanager_t::finish_rd()", "old signal near (%i,%i) is unpaired!", k1.x, k1.y);
			welt->get_message()->add_message(translator::translate("Orphan signal during loading!"), k1,
			    message_t::problems, gui_theme_t::gui_color_text, IMG_EMPTY);
		}
		if (!convert_pair(s1, s2, g1, g2, wt)) {
			report_failure(welt, k1);
			failed++;
		}
		// Both signals are out of the list by now, so they are freed here whether or not the
		// conversion worked.
		old_signal_list_t::discard(s1);
		if (s2) {
			old_signal_list_t::discard(s2);
		}
	}
	if (failed) {
		dbg->warning("old_blockmanager_t::finish_rd()", "failed on %d signal pairs.", failed);
	}
}
