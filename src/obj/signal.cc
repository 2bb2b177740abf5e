#include "obj/signal.h"

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "utils/cbuffer_t.h"

signal_t::signal_t(loadsave_t *file) : roadsign_t(file)
{
	if (!desc) {
		desc = default_signal;
	}
	state = 0;
}

void signal_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	buf.printf("%s\n%s%u", translator::translate(desc ? desc->get_name() : "Signal"),
	    translator::translate("\ndirection:"), unsigned(dir));
	if (desc && desc->get_author_text()[0]) {
		buf.append("\n\n");
		buf.printf(translator::translate("Constructed by %s"), desc->get_author_text());
	}
}

void signal_t::calc_image()
{
	foreground_image = IMG_EMPTY;
	foreground_xoffset = foreground_yoffset = 0;
	const grund_t *gr = karte_t::world ? welt()->lookup(get_pos()) : nullptr;
	const weg_t *way = gr ? find_way() : nullptr;
	if (!way) {
		image = IMG_EMPTY;
		set_xoff(0);
		set_yoff(0);
		return;
	}
	set_flag(dirty);
	const bool left = welt()->get_settings().signals_on_left && desc->offset_left != 0;
	const image_list_t &images = desc->get_images();
	uint32 base = 0;
	if (way->is_electrified() && images.get_count() >= 16) {
		// The electrified group follows all aspects of the kind, so that no aspect shares an entry with another:
		// two for plain signals, three for pre- and priority signals, four for long-block and choose signals.
		const uint32 aspects = desc->is_longblock_signal() || desc->is_choose_sign()     ? 4
		                       : desc->is_pre_signal() || desc->is_priority_signal() ? 3
		                                                                             : 2;
		base = 4 * aspects;
	}
	auto entry = [&](uint32 k) {
		const uint32 index = base + 4 * state + k;
		// A list too short for the electrified image shows the plain one.
		return images.get_image_id(index < images.get_count() ? index : 4 * state + k);
	};
	const image_id entries[4] = {entry(0), entry(1), entry(2), entry(3)};
	const ribi_t::ribi r = way->get_ribi_unmasked();
	const ribi_t::ribi dirs = ribi_t::is_single(dir) ? r & ~dir : r;
	place_by_directions(gr, cut_at_portal(gr, dirs), left, entries, false);
}
