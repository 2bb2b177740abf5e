/*
 * Lets one convoy at a time reserve a track tile, and reads and writes the records of tracks,
 * runways and canals. Loading keeps a fixed order: the base record brings the speed, the name
 * picks the descriptor, and the speed is then put back over the one the descriptor set. Monorail,
 * maglev and narrow gauge go through the rail record first and then check that the descriptor fits
 * their way type. Runways and canals have records of their own.
 */
#include "boden/wege/schiene.h"

#include "bauer/wegbauer.h"
#include "boden/wege/kanal.h"
#include "boden/wege/maglev.h"
#include "boden/wege/monorail.h"
#include "boden/wege/narrowgauge.h"
#include "boden/wege/runway.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

constexpr uint16 SWITCH_IMAGES = 16;

/// Reads or writes the descriptor's name; on loading, finds the descriptor by the rule of the kind.
const way_desc_t *rdwr_desc_name(loadsave_t *file, const way_desc_t *current, const way_desc_t *fallback,
    const char *warning, const char *reporter, uint16 saved_speed)
{
	if (file->is_saving()) {
		const char *name = current ? current->get_name() : "";
		file->rdwr_str(name);
		return current;
	}
	char name[128] = {};
	file->rdwr_str(name, sizeof(name));
	// The exact name goes first, then its compatibility name. Only when both fail is the name
	// reported as missing and the fallback used, which may itself be null.
	if (const way_desc_t *d = way_builder_t::get_desc(name)) {
		return d;
	}
	const way_desc_t *d = way_builder_t::get_desc(translator::compatibility_name(name));
	if (!d) {
		d = fallback;
		karte_t::add_missing_paks(name, karte_t::MISSING_WAY);
	}
	dbg->warning(reporter, warning, name, d ? d->get_name() : "nothing", saved_speed);
	return d;
}

} // namespace

schiene_t::schiene_t()
{
	set_desc(default_schiene);
}

schiene_t::schiene_t(loadsave_t *file)
{
	rdwr(file);
}

void schiene_t::cleanup(player_t *)
{
	if (has_reservation()) {
		// Without directions the convoy finds no way on; it plans a new route at once.
		set_ribi_unmasked(ribi_t::none);
		reserved->suche_neue_route();
	}
}

bool schiene_t::reserve(convoihandle_t cnv, ribi_t::ribi dir)
{
	// The holder may reserve again, and a handle whose convoy no longer exists does not block the
	// tile.
	if (reserved != cnv && reserved.is_bound()) {
		return false;
	}
	reserved = cnv;
	const way_desc_t *d = get_desc();
	// One list with more than 16 images, back or front, is enough for a switch image. The old
	// images are marked dirty before set_images() replaces them, since afterwards their ids are
	// gone. North-east and south-west bends take the second set, the other two bends the first.
	if (d && ribi_t::is_threeway(get_ribi_unmasked()) && ribi_t::is_curve(dir) &&
	    (d->get_images(way_images_t::flat, false, false).get_count() > SWITCH_IMAGES ||
	        d->get_images(way_images_t::flat, false, true).get_count() > SWITCH_IMAGES)) {
		mark_image_dirty(get_image(), 0);
		mark_image_dirty(get_front_image(), 0);
		set_images(image_switch, get_ribi_unmasked(), is_snow(), dir == ribi_t::northeast || dir == ribi_t::southwest);
		set_flag(obj_t::dirty);
	}
	if (show_reservations) {
		set_flag(obj_t::dirty);
	}
	return true;
}

bool schiene_t::unreserve(convoihandle_t cnv)
{
	// An empty handle would equal the empty one of a free tile, so without the first test a free
	// tile would answer true. The switch image that reserve() chose is left standing.
	if (!cnv.is_bound() || reserved != cnv) {
		return false;
	}
	reserved = convoihandle_t();
	if (show_reservations) {
		set_flag(obj_t::dirty);
	}
	return true;
}

FLAGGED_PIXVAL schiene_t::get_outline_colour() const
{
	return show_reservations && has_reservation() ? color_idx_to_rgb(131) | 0x680000 : 0;
}

void schiene_t::info(cbuffer_t &buf) const
{
	weg_t::info(buf);
	if (has_reservation()) {
		const char *text = translator::translate("\nis reserved by:");
		buf.append(*text == '\n' ? text + 1 : text);
		buf.printf("%s\n", reserved->get_name());
	}
}

void schiene_t::rdwr_track(loadsave_t *file)
{
	rdwr_base(file);
	const uint32 v = file->get_version_number();
	// The obsolete field has no use, but it must still be read so that the following fields are
	// found at their place.
	if (v <= 99007) {
		sint32 dummy = 0;
		file->rdwr_long(dummy);
	}
	if (v <= 88999) {
		uint8 electrified = is_electrified();
		file->rdwr_byte(electrified);
		set_electrify(electrified != 0);
	}
	// Taken before set_desc(), which overwrites the speed with the descriptor's top speed. A saved
	// 0 leaves the descriptor's speed in force.
	const uint16 saved_speed = get_max_speed();
	const way_desc_t *d = rdwr_desc_name(file, get_desc(), default_schiene,
	    "Unknown rail %s replaced by %s (old_max_speed %i)", "schiene_t::rdwr()", saved_speed);
	if (file->is_loading()) {
		set_desc(d);
		if (saved_speed) {
			set_max_speed(saved_speed);
		}
	}
}

void schiene_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "schiene_t");
	rdwr_track(file);
}

void schiene_t::repair_desc(loadsave_t *file, waytype_t own, const char *kind_name, const char *reporter)
{
	const way_desc_t *d = get_desc();
	// An unknown name has already become default_schiene in rdwr_track(), so a monorail with a
	// lost descriptor shows up here as a track of the wrong way type.
	if (!d || d->get_waytype() == own) {
		return;
	}
	const uint16 saved_speed = get_max_speed();
	// The search keeps an elevated way elevated and asks for the old speed, or for 120 when there
	// is none.
	const way_desc_t *found = way_builder_t::weg_search(own, saved_speed ? saved_speed : 120, 0,
	    d->get_styp() == type_elevated ? type_elevated : type_flat);
	if (!found) {
		// The game cannot be played without it: the load is refused, the track keeps what it read.
		file->report_corrupt(reporter, "No %s way available", kind_name);
		return;
	}
	dbg->warning(reporter, "Unknown way replaced by %s %s (old_max_speed %i)",
	    own == narrowgauge_wt ? "narrow gauge" : kind_name, found->get_name(), saved_speed);
	set_desc(found);
	if (saved_speed) {
		set_max_speed(saved_speed);
	}
}

void monorail_t::rdwr(loadsave_t *file)
{
	schiene_t::rdwr(file);
	if (file->is_loading()) {
		repair_desc(file, monorail_wt, "monorail", "monorail_t::rwdr()");
	}
}

void maglev_t::rdwr(loadsave_t *file)
{
	schiene_t::rdwr(file);
	if (file->is_loading()) {
		repair_desc(file, maglev_wt, "maglev", "maglev_t::rwdr()");
	}
}

void narrowgauge_t::rdwr(loadsave_t *file)
{
	schiene_t::rdwr(file);
	if (file->is_loading()) {
		repair_desc(file, narrowgauge_wt, "narrowgauge", "narrowgauge_t::rwdr()");
	}
}

// Runways

void runway_t::add_waiting(convoihandle_t cnv)
{
	if (!waiting_convoys.is_contained(cnv)) {
		waiting_convoys.append(cnv);
	}
}

bool runway_t::unreserve(convoihandle_t cnv)
{
	// The convoy leaves the waiting list even if it did not hold the tile; the result tells only
	// about the reservation.
	waiting_convoys.remove(cnv);
	return schiene_t::unreserve(cnv);
}

void runway_t::info(cbuffer_t &buf) const
{
	schiene_t::info(buf);
	if (get_desc() && get_desc()->get_styp() == type_runway) {
		buf.printf("%s %i\n", translator::translate("waiting"), static_cast<int>(waiting_convoys.get_count()));
	}
}

void runway_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "runway_t");
	// Calls the base record directly, because a runway's record has neither the obsolete rail
	// fields nor the rail tag.
	rdwr_base(file);
	const uint16 saved_speed = get_max_speed();
	if (file->is_saving()) {
		const char *name = get_desc() ? get_desc()->get_name() : "";
		file->rdwr_str(name);
		return;
	}
	char name[128] = {};
	file->rdwr_str(name, sizeof(name));
	const way_desc_t *d = way_builder_t::get_desc(name);
	if (!d) {
		// An unknown name is replaced by speed: 300 looks for a runway, 100 for a flat way, and a
		// missing speed for a flat way at 20. The default and the missing list come in only if the
		// search finds nothing.
		d = way_builder_t::weg_search(air_wt, saved_speed ? saved_speed : 20, 0,
		    saved_speed > 250 ? type_runway : type_flat);
		if (!d) {
			d = default_runway;
			karte_t::add_missing_paks(name, karte_t::MISSING_WAY);
		}
		dbg->warning("runway_t::rdwr()", "Unknown runway %s replaced by %s (old_max_speed %i)", name,
		    d ? d->get_name() : "nothing", saved_speed);
	}
	set_desc(d);
	if (saved_speed) {
		set_max_speed(saved_speed);
	}
}

// Canals

void kanal_t::rdwr(loadsave_t *file)
{
	rdwr_base(file);
	// Records up to this version hold no name, so reading one here would consume the data of the
	// next object.
	if (file->get_version_number() <= 87000) {
		if (file->is_loading()) {
			set_desc(default_kanal);
		}
		return;
	}
	const uint16 saved_speed = get_max_speed();
	const way_desc_t *d = rdwr_desc_name(file, get_desc(), default_kanal,
	    "Unknown channel %s replaced by %s (old_max_speed %i)", "kanal_t::rdwr()", saved_speed);
	if (file->is_loading()) {
		set_desc(d);
		if (saved_speed) {
			set_max_speed(saved_speed);
		}
	}
}
