/*
 * Sums unit steps into lookup tables from direction sets and slopes to offsets, filled at compile
 * time, and gives positions their random draw, their record in a saved game and their text.
 */
#include "dataobj/koord.h"

#include <cstdio>

#include "dataobj/loadsave.h"
#include "dataobj/ribi.h"
#include "utils/velrandom.h"

namespace {

// Opposite directions cancel: north and south together give (0,0), while north and east give
// (1,-1).
constexpr koord offset_of(ribi_t::ribi directions)
{
	koord sum;
	for (int i = 0; i < 4; i++) {
		if (directions & ribi_t::nsew[i]) {
			sum += koord::nsew[i];
		}
	}
	return sum;
}

const char *print(char (&text)[32], const char *format, koord pos)
{
	// The literal leaves the caller's buffer as it was.
	if (pos == koord::invalid) {
		return "koord invalid";
	}
	snprintf(text, sizeof(text), format, pos.x, pos.y);
	return text;
}

} // namespace

constinit const std::array<koord, 16> koord::from_ribi = make_table<16>(offset_of);
constinit const std::array<koord, 81> koord::from_hang =
    make_table<81>([](slope_t::type slope) { return offset_of(ribi_type(slope)); });

koord koord::koord_random(uint16 w, uint16 h)
{
	// Two statements: the order of the draws is part of the game's state.
	const uint32 x = velrand(w);
	return koord(x, velrand(h));
}

void koord::rdwr(loadsave_t *file)
{
	const xml_tag_t tag(file, "koord");
	file->rdwr(x, y);
}

const char *koord::get_str() const
{
	static char text[32];
	return print(text, "%i,%i", *this);
}

const char *koord::get_fullstr() const
{
	static char text[32];
	return print(text, "(%i,%i)", *this);
}
