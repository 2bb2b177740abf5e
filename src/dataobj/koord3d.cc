/*
 * Carries positions with heights to and from saved games of several versions, prints them, and
 * works out which way a list of positions runs at one element.
 */
#include "dataobj/koord3d.h"

#include <cstdio>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"

namespace {

const char *print(char (&text)[32], const char *format, koord3d pos)
{
	if (pos == koord3d::invalid) {
		return "koord3d invalid";
	}
	snprintf(text, sizeof(text), format, pos.x, pos.y, pos.z);
	return text;
}

} // namespace

void koord3d::rdwr(loadsave_t *file)
{
	const xml_tag_t tag(file, "koord3d");
	file->rdwr(x, y);
	if (file->get_version_number() > 99004) {
		file->rdwr_byte(z);
	}
	else {
		constexpr int PIXELS_PER_LEVEL = 16;
		sint16 height = z * PIXELS_PER_LEVEL;
		file->rdwr_short(height);
		// Division rounds toward zero, so a stored -1 would become 0; -16 gives -1 by itself.
		z = height == -1 ? -1 : height / PIXELS_PER_LEVEL;
	}
	// Heights from these files still need the pak set's factor. A position with -1 in x or y is
	// skipped, so koord3d::invalid survives.
	if (file->is_loading() && file->get_version_number() <= 112006 && x != -1 && y != -1) {
		z *= env_t::pak_height_conversion_factor;
	}
}

const char *koord3d::get_str() const
{
	static char text[32];
	return print(text, "%i,%i,%i", *this);
}

const char *koord3d::get_fullstr() const
{
	static char text[32];
	return print(text, "(%i,%i,%i)", *this);
}

ribi_t::ribi koord3d_vector_t::ribi_within(uint32 index, uint32 max_distance) const
{
	const koord here = (*this)[index].get_2d();
	ribi_t::ribi directions = ribi_t::none;
	// For index 0, index - 1 wraps to UINT32_MAX and fails the count test.
	for (const uint32 neighbour : {index - 1, index + 1}) {
		if (neighbour < get_count()) {
			const koord there = (*this)[neighbour].get_2d();
			if (koord_distance(here, there) <= max_distance) {
				directions |= ribi_type(there - here);
			}
		}
	}
	return directions;
}

void koord3d_vector_t::rotate90(sint16 y_max)
{
	for (koord3d &pos : *this) {
		pos.rotate90(y_max);
	}
}
