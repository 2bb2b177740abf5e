/*
 * Invents station names and keeps all_names, the map from name to station, in step with them. A
 * name lives as text on the ground of the first tile; set_name() writes it there and enters it in
 * the map. create_name() only proposes a name and registers nothing, so until set_name() is called
 * the same name can be proposed again. Unless stations are to be numbered, it takes the first free
 * candidate from factories, notable buildings, streets and direction patterns, and falls back to
 * plain numbers.
 */
#include <cstring>
#include <string>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/gui_frame.h"
#include "gui/halt_info.h"
#include "gui/velwin.h"
#include "descriptor/building_desc.h"
#include "obj/gebaeude.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "velcity.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

// The 24 squares around the station in a block of five by five, nearer ones first, because the
// first free building name wins.
constexpr koord next_building[24] = {koord(0, -1), koord(1, 0), koord(0, 1), koord(-1, 0), koord(1, -1), koord(1, 1),
    koord(-1, 1), koord(-1, -1), koord(0, -2), koord(2, 0), koord(0, 2), koord(-2, 0), koord(1, -2), koord(2, -1),
    koord(2, 1), koord(1, 2), koord(-1, 2), koord(-2, 1), koord(-2, -1), koord(-1, -2), koord(2, -2), koord(2, 2),
    koord(-2, 2), koord(-2, -2)};
// Both lists run clockwise, so a quarter turn of the map is a shift of one in the index.
constexpr const char *direction_name[4] = {"nord", "ost", "sued", "west"};
constexpr const char *diagonal_name[4] = {"nordwest", "nordost", "suedost", "suedwest"};
// These are primes. One that does not divide the number of streets shares no factor with it, so
// the walk meets each street once. With 5 streets, step 19 and start 2 the order is 2, 1, 0, 4, 3.
constexpr uint32 street_steps[] = {
    19, 31, 109, 199, 409, 571, 631, 829, 1489, 1999, 2341, 2971, 3529, 4621, 4789, 7039, 7669, 8779, 9721};
constexpr int MAX_NUMBER = 65535;

/// Translations into the language of generated names, which a network game shares.
class name_language_t {
public:
	name_language_t()
	{
		const int id = karte_t::world ? karte_t::world->get_settings().get_name_language_id() : -1;
		// An invalid language becomes -1, which makes operator() translate without a language
		// number.
		number = id >= 0 && id < translator::get_language_count() ? id : -1;
	}
	const char *operator()(const char *key) const
	{
		return number >= 0 ? translator::translate(key, number) : translator::translate(key);
	}
	// A key that comes back unchanged counts as untranslated, and create_name() then skips that
	// optional pattern.
	bool has(const char *key) const { return strcmp((*this)(key), key) != 0; }
	const char *pattern(const char *key) const { return translator::name_pattern(key, number); }

private:
	int number;
};

bool is_free(const char *name)
{
	// An entry whose station no longer exists does not block the name.
	const halthandle_t *holder = haltestelle_t::all_names.access(name);
	return !holder || !holder->is_bound();
}

/// Conversions in a pattern, a '%' before any character but '%' counting one.
int count_conversions(const char *pattern)
{
	int count = 0;
	for (const char *p = pattern; *p; p++) {
		if (*p == '%') {
			if (p[1] == '%') {
				p++;
			}
			else if (p[1]) {
				count++;
			}
		}
	}
	return count;
}

// The arguments must match the pattern's conversions in number, order and type, as for printf.
template <class... args_t>
std::string fill(const char *pattern, args_t... args)
{
	cbuffer_t buf;
	buf.printf(pattern, args...);
	return std::string(buf.get_str());
}

/// The name of a monument, town hall or attraction on the foundation of the square, else empty.
std::string notable_building(const grund_t *gr, const name_language_t &lang)
{
	if (!gr || gr->get_typ() != grund_t::fundament) {
		return {};
	}
	const auto *gb = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	if (!gb) {
		return {};
	}
	if (gb->is_monument()) {
		return lang(gb->get_name());
	}
	const building_desc_t *desc = gb->get_tile() ? gb->get_tile()->building : nullptr;
	if (desc &&
	    (gb->is_townhall() || desc->type == building_desc_t::attraction_city ||
	        desc->type == building_desc_t::attraction_land)) {
		return make_single_line_string(lang(desc->get_name()), 2);
	}
	return {};
}

/// The key of a direction family: its first character replaced by '0' to '9', then 'A' to 'Z'.
std::string family_key(const char *family, int k)
{
	std::string key = family;
	// For "0center", k = 0 gives "0center", 10 gives "Acenter" and 35 gives "Zcenter".
	key[0] = char(k < 10 ? '0' + k : 'A' + k - 10);
	return key;
}

} // namespace

const char *haltestelle_t::get_name() const
{
	if (tiles.empty()) {
		return "Unnamed";
	}
	const grund_t *gr = karte_t::world ? karte_t::world->lookup(get_basis_pos3d()) : tiles.front().grund;
	const char *text = gr ? gr->get_text() : nullptr;
	// The result can point into the ground's own text, so copy it before a call that changes the
	// name.
	return text ? text : "Unknown";
}

void haltestelle_t::set_name(const char *new_name)
{
	grund_t *gr = tiles.empty() ? nullptr : tiles.front().grund;
	if (!gr) {
		return;
	}
	if (const char *old = gr->get_text()) {
		// A name that went over to another station stays that station's.
		const std::string old_name = old;
		const halthandle_t *holder = all_names.access(old_name.c_str());
		if (holder && *holder == self) {
			all_names.remove(old_name.c_str());
		}
		else {
			dbg->message("haltestelle_t::set_name()", "removing name %s already used!", old_name.c_str());
		}
	}
	if (gr->suche_obj(obj_t::label)) {
		return;
	}
	// new_name is read again below, so it must not point into the text that is replaced here.
	gr->set_text(new_name);
	if (auto *win = dynamic_cast<halt_info_t *>(win_get_magic(ptrdiff_t(halt_info_t::MAGIC_BASE + self.get_id())))) {
		win->set_title(get_name());
	}
	if (new_name) {
		// The name passes to this station even if another one holds it. The other keeps its text
		// but loses the map entry.
		const halthandle_t previous = all_names.set(new_name, self);
		if (previous.is_bound() && previous != self) {
			dbg->message("haltestelle_t::set_name()", "name %s already used!", new_name);
		}
	}
}

std::string haltestelle_t::create_name(koord pos, const char *typ_name) const
{
	const name_language_t lang;
	const std::string base = lang(typ_name);
	karte_t *world = karte_t::world;
	const stadt_t *city = world ? world->find_nearest_city(pos) : nullptr;

	auto numbered = [&](const char *pattern, const char *city_name) -> std::string {
		for (int n = 1; n <= MAX_NUMBER; n++) {
			const std::string candidate =
			    city_name ? fill(pattern, city_name, n, base.c_str()) : fill(pattern, n, base.c_str());
			if (is_free(candidate.c_str())) {
				return candidate;
			}
		}
		return "Unnamed";
	};

	if (!city) {
		return numbered(lang("land stop %i %s"), nullptr);
	}
	const char *name = city->get_name();
	// For a town from 10 to 20, x0 is 8 and x1 is 22. The strict comparisons make 9 to 21 inside,
	// and the suburb reaches from 3 to 27 around that.
	const sint32 x0 = city->get_linksoben().x - 2, y0 = city->get_linksoben().y - 2;
	const sint32 x1 = city->get_rechtsunten().x + 2, y1 = city->get_rechtsunten().y + 2;
	const bool inside = x0 < pos.x && pos.x < x1 && y0 < pos.y && pos.y < y1;
	const bool suburb =
	    !inside && x0 - 6 < pos.x && pos.x < x1 + 6 && y0 - 6 < pos.y && pos.y < y1 + 6;

	if (!world->get_settings().numbered_stations) {
		if (lang.has("%s factory %s %s")) {
			const char *pattern = lang("%s factory %s %s");
			slist_tpl<const fabrik_t *> nearest_first;
			uint32 nearest = 999;
			for (const fabrik_t *fab : fab_list) {
				const uint32 d = koord_distance(fab->get_pos().get_2d(), pos);
				// A new nearest factory goes to the front and the others to the end, so only the
				// first place is sorted: distances 7, 3, 5 give 3, 7, 5.
				if (d < nearest) {
					nearest = d;
					nearest_first.insert(fab);
				}
				else {
					nearest_first.append(fab);
				}
			}
			for (const fabrik_t *fab : nearest_first) {
				const std::string candidate = fill(pattern, name, fab->get_name(), base.c_str());
				if (is_free(candidate.c_str())) {
					return candidate;
				}
			}
		}

		if (lang.has("%s building %s %s")) {
			const char *pattern = lang("%s building %s %s");
			for (const koord offset : next_building) {
				const std::string building = notable_building(world->lookup_kartenboden(pos + offset), lang);
				if (building.empty()) {
					continue;
				}
				const std::string candidate = fill(pattern, name, building.c_str(), base.c_str());
				if (is_free(candidate.c_str())) {
					return candidate;
				}
			}
		}

		if (inside || suburb) {
			const vector_tpl<std::string> &streets = translator::street_name_list;
			const uint32 c = streets.get_count();
			if (c == 0) {
				// Keeps the random sequence in step with a game that has street names.
				velrand(5);
			}
			else {
				uint32 i = velrand(c);
				uint32 step = 1;
				for (const uint32 s : street_steps) {
					if (c % s != 0) {
						step = s;
						break;
					}
				}
				for (uint32 tries = 0; tries < c; tries++) {
					const char *street = streets[i].c_str();
					// A street name serves as the pattern itself, so one whose conversions do not
					// fit is passed over.
					if (cbuffer_t::check_format_strings("%s %s", street)) {
						const std::string candidate = fill(street, name, base.c_str());
						if (is_free(candidate.c_str())) {
							return candidate;
						}
					}
					i = (i + step) % c;
				}
			}
		}

		// The compass turns back against the map's rotation, so that names keep the directions of the map as
		// it was created.
		const int r = world->get_settings().rotation & 3;
		const char *word;
		// Inside, the town is cut into thirds; outside, its full height is the middle band. With
		// y0 = 8 and y1 = 38, inside rows up to 17 are the top, 18 to 28 the middle and the rest
		// the bottom. The top word is "nord" for r = 0 and "west" for r = 1.
		if (pos.y < y0 || (inside && 3 * pos.y < y1 + 2 * y0)) {
			word = pos.x < x0 ? diagonal_name[(4 - r) % 4] : pos.x <= x1 ? direction_name[(4 - r) % 4]
			                                                               : diagonal_name[(5 - r) % 4];
		}
		else if (pos.y <= y1 && (!inside || 3 * pos.y <= y0 + 2 * y1)) {
			// The middle band knows just two sides, measured from the town's own position; an
			// equal x counts with the lower side.
			word = city->get_pos().x < pos.x ? direction_name[(5 - r) % 4] : direction_name[(3 - r) % 4];
		}
		else {
			word = pos.x < x0 ? diagonal_name[(3 - r) % 4] : pos.x <= x1 ? direction_name[(6 - r) % 4]
			                                                               : diagonal_name[(6 - r) % 4];
		}
		const std::string direction = lang(word);

		vector_tpl<const char *> families;
		// The family that fits the place best comes first, and the second one is used when the
		// first has no free name.
		if (inside) {
			families.append("0center");
			families.append("0suburb");
		}
		else if (suburb) {
			families.append("0suburb");
			families.append("0extern");
		}
		else {
			families.append("0extern");
		}
		for (const char *family : families) {
			for (int k = 0; k < 36; k++) {
				const char *pattern = lang.pattern(family_key(family, k).c_str());
				if (!pattern) {
					continue;
				}
				std::string candidate;
				// Three conversions take the direction between town and station type, two leave it
				// out. A pattern that fits neither leaves the candidate empty and is skipped.
				if (count_conversions(pattern) == 3 && cbuffer_t::check_format_strings("%s %s %s", pattern)) {
					candidate = fill(pattern, name, direction.c_str(), base.c_str());
				}
				else if (cbuffer_t::check_format_strings("%s %s", pattern)) {
					candidate = fill(pattern, name, base.c_str());
				}
				if (!candidate.empty() && is_free(candidate.c_str())) {
					return candidate;
				}
			}
		}
	}

	// Reached at once when stations are numbered, otherwise when no candidate above was free.
	return numbered(lang(inside ? "%s city %d %s" : "%s land %d %s"), name);
}
