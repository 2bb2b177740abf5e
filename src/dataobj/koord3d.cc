#include "dataobj/koord3d.h"

#include <cstdio>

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
