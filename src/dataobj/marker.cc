/*
 * Keeps the set of grounds a search has visited, with bit_of() choosing for each ground between a
 * bit in the field and, when it gives -1, the pointer table. The two shared markers are emptied
 * whenever they are handed out, so an inner search must not ask for the one its outer search still
 * uses. set_bit() lists the bytes it turns from zero, and unmark_all() clears just those unless
 * touched_all is set.
 */
#include "dataobj/marker.h"

#include <cstring>

#include "boden/grund.h"

marker_t marker_t::the_instance;
marker_t marker_t::second_instance;

marker_t &marker_t::instance(int width, int height)
{
	the_instance.init(width, height);
	return the_instance;
}

marker_t &marker_t::instance_second(int width, int height)
{
	second_instance.init(width, height);
	return second_instance;
}

void marker_t::init(int width, int height)
{
	row_width = width;
	const sint64 tiles = width > 0 && height > 0 ? sint64(width) * height : 0;
	// Rounded up to whole bytes: 9 tiles take 2.
	const sint32 length = sint32((tiles + 7) / 8);
	if (length != byte_count) {
		surface_bits.reset(length > 0 ? new uint8[length] : nullptr);
		byte_count = length;
		// A new array holds indeterminate values, so all of it must be cleared below.
		touched_all = true;
	}
	unmark_all();
}

void marker_t::unmark_all()
{
	if (byte_count > 0 && touched_all) {
		memset(surface_bits.get(), 0, byte_count);
	}
	else {
		for (const uint32 i : touched) {
			surface_bits[i] = 0;
		}
	}
	touched.clear();
	touched_all = false;
	other_marks.clear();
}

void marker_t::note_touched(uint32 index)
{
	// A field under 32 bytes has a limit of 0 and is cleared whole after any mark.
	if (touched.get_count() < uint32(byte_count) / 32) {
		touched.append(index);
	}
	else {
		touched_all = true;
	}
}

sint64 marker_t::bit_of(const grund_t *gr) const
{
	return surface_bit(gr->ist_karten_boden(), gr->get_pos());
}

// Surface grounds outside the field (a map larger than the marker was set up for) are kept in the table, so that
// their marks hold too.
void marker_t::mark(const grund_t *gr)
{
	if (!gr) {
		return;
	}
	const sint64 bit = bit_of(gr);
	if (bit >= 0) {
		set_bit(bit);
	}
	else {
		other_marks.set(gr, true);
	}
}

void marker_t::unmark(const grund_t *gr)
{
	if (!gr) {
		return;
	}
	const sint64 bit = bit_of(gr);
	if (bit >= 0) {
		surface_bits[bit / 8] &= uint8(~(1u << (bit % 8)));
	}
	else {
		other_marks.remove(gr);
	}
}

bool marker_t::is_marked(const grund_t *gr) const
{
	if (!gr) {
		return false;
	}
	const sint64 bit = bit_of(gr);
	if (bit >= 0) {
		return surface_bits[bit / 8] & (1u << (bit % 8));
	}
	return other_marks.get(gr);
}

bool marker_t::test_and_mark(const grund_t *gr)
{
	if (!gr) {
		return false;
	}
	const sint64 bit = bit_of(gr);
	if (bit >= 0) {
		const bool was = surface_bits[bit / 8] & (1u << (bit % 8));
		set_bit(bit);
		return was;
	}
	return other_marks.set(gr, true);
}
