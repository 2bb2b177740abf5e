// The building rules of cities: reading "cityrules.tab", testing a rule around a tile, and the rules' record.
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/tabfile.h"
#include "obj/gebaeude.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// The pattern of one rule; false when it is malformed.
bool parse_rule(stadt_t::rule_t &rule, const char *text, int number, const char *kind)
{
	while (*text == ' ') {
		text++;
	}
	const size_t length = strlen(text);
	const char *space = strchr(text, ' ');
	const size_t n = space ? size_t(space - text) : length;
	if (n > 7 || n < 3 || n % 2 == 0 || length < n * (n + 1) - 1) {
		return false;
	}
	const size_t offset = (7 - n) / 2;
	for (size_t r = 0; r < n; r++) {
		for (size_t c = 0; c < n; c++) {
			const uint8 x = uint8(c + offset), y = uint8(r + offset);
			if (x == 3 && y == 3) {
				continue;
			}
			const char flag = text[r * (n + 1) + c];
			if (flag && strchr("SsnHhTtUu", flag)) {
				rule.rule.append({x, y, flag});
			}
			else if (flag != '.') {
				dbg->warning("stadt_t::cityrules_init()", "%s rule %d entry (%d,%d) is '%c' and will be ignored", kind,
				    number, x, y, flag);
			}
		}
	}
	return true;
}

/// The rules of one kind from "kind_1", "kind_2", ... up to the first gap.
bool read_rules(
    tabfileobj_t &contents, vector_tpl<std::unique_ptr<stadt_t::rule_t>> &rules, const char *kind, std::string &error)
{
	int count = 0;
	char key[64];
	for (;;) {
		snprintf(key, sizeof(key), "%s_%d", kind, count + 1);
		if (!contents.get_string(key, nullptr)) {
			break;
		}
		count++;
	}
	dbg->message("stadt_t::init()", "Read %d %s building rules", count, kind);
	vector_tpl<std::unique_ptr<stadt_t::rule_t>> read;
	for (int i = 1; i <= count; i++) {
		auto rule = std::make_unique<stadt_t::rule_t>();
		snprintf(key, sizeof(key), "%s_%d.chance", kind, i);
		rule->chance = sint16(contents.get_int(key, 0));
		snprintf(key, sizeof(key), "%s_%d", kind, i);
		if (!parse_rule(*rule, contents.get_string(key, ""), i, kind)) {
			error = std::string(kind) + " rule " + std::to_string(i) + " has bad format!";
			return false;
		}
		read.append(std::move(rule));
	}
	rules = std::move(read);
	return true;
}

/// The first object after the ways, or null.
obj_t *first_obj(const grund_t *gr)
{
	const uint8 index = gr->get_first_obj_index();
	return index < gr->get_objlist().get_top() ? gr->obj_bei(index) : nullptr;
}

bool condition_holds(const grund_t *gr, char flag)
{
	switch (flag) {
	// Most tiles around a growing city have no way at all, which the flags tell without a call.
	case 'S':
		return !gr->hat_wege() || !gr->hat_weg(road_wt);
	case 's':
		return gr->hat_wege() && gr->hat_weg(road_wt);
	case 'H':
		return gr->get_typ() != grund_t::fundament;
	case 'h':
		return gr->get_typ() == grund_t::fundament && as_building(first_obj(gr));
	case 'T':
		return !gr->is_halt();
	case 't':
		return gr->is_halt();
	case 'U':
		return slope_t::is_way(gr->get_grund_hang());
	case 'u':
		return !slope_t::is_way(gr->get_grund_hang());
	case 'n':
		return gr->ist_natur() && gr->kann_alle_obj_entfernen(nullptr) == nullptr;
	default:
		return true;
	}
}

} // namespace

bool stadt_t::cityrules_parse(const char *path, std::string &error)
{
	tabfile_t file;
	if (!file.open(path)) {
		error = "Can't read cityrules.tab";
		return false;
	}
	tabfileobj_t contents;
	file.read(contents);
	vector_tpl<std::unique_ptr<rule_t>> houses, roads;
	if (!read_rules(contents, houses, "house", error) || !read_rules(contents, roads, "road", error)) {
		return false;
	}
	cluster_factor = contents.get_int("cluster_factor", 10);
	renovation_percentage = contents.get_int("renovation_percentage", 25);
	min_building_density = contents.get_int("minimum_building_desity", 25);
	min_building_density = contents.get_int("minimum_building_density", min_building_density);
	ind_start_score = sint16(contents.get_int("ind_start_score", 0));
	ind_neighbour_score[0] = sint16(contents.get_int("ind_near_res", -8));
	ind_neighbour_score[1] = sint16(contents.get_int("ind_near_com", 0));
	ind_neighbour_score[2] = sint16(contents.get_int("ind_near_ind", 8));
	com_start_score = sint16(contents.get_int("com_start_score", -10));
	com_neighbour_score[0] = sint16(contents.get_int("com_near_res", 1));
	com_neighbour_score[1] = sint16(contents.get_int("com_near_com", 8));
	com_neighbour_score[2] = sint16(contents.get_int("com_near_ind", 1));
	res_start_score = sint16(contents.get_int("res_start_score", 0));
	res_neighbour_score[0] = sint16(contents.get_int("res_near_res", 8));
	res_neighbour_score[1] = sint16(contents.get_int("res_near_com", 0));
	res_neighbour_score[2] = sint16(contents.get_int("res_near_ind", -8));
	house_rules = std::move(houses);
	road_rules = std::move(roads);
	return true;
}

bool stadt_t::cityrules_init(const std::string &objfilename)
{
	const std::string user_rules = std::string(env_t::user_dir) + "cityrules.tab";
	std::string error;
	tabfile_t probe;
	const std::string path = probe.open(user_rules.c_str()) ? user_rules : objfilename + "config/cityrules.tab";
	probe.close();
	if (!cityrules_parse(path.c_str(), error)) {
		dbg->fatal("stadt_t::cityrules_init()", "%s", error.c_str());
	}
	return true;
}

void stadt_t::rule_t::rdwr(loadsave_t *file)
{
	file->rdwr_short(chance);
	uint32 count = rule.get_count();
	file->rdwr_long(count);
	if (file->is_loading()) {
		rule.clear();
		// Every entry takes three bytes; a count beyond the 7 x 7 frame is damage.
		if (count > 48) {
			file->report_corrupt("stadt_t::rule_t::rdwr()", "a city rule of %u entries", count);
			return;
		}
		for (uint32 i = 0; i < count; i++) {
			rule.append(rule_entry_t{});
		}
	}
	for (rule_entry_t &entry : rule) {
		file->rdwr(entry.x, entry.y);
		uint8 flag = uint8(entry.flag);
		file->rdwr_byte(flag);
		entry.flag = char(flag);
		if (file->is_loading() && (entry.x > 6 || entry.y > 6)) {
			file->report_corrupt("stadt_t::rule_t::rdwr()", "a city rule entry at (%u,%u)", entry.x, entry.y);
			entry = {};
		}
	}
}

void stadt_t::cityrules_rdwr(loadsave_t *file)
{
	if (file->get_version_number() >= 112008) {
		file->rdwr_long(cluster_factor);
	}
	file->rdwr(renovation_percentage, min_building_density);
	file->rdwr_short(ind_start_score);
	file->rdwr(ind_neighbour_score[0], ind_neighbour_score[1], ind_neighbour_score[2]);
	file->rdwr_short(com_start_score);
	file->rdwr(com_neighbour_score[0], com_neighbour_score[1], com_neighbour_score[2]);
	file->rdwr_short(res_start_score);
	file->rdwr(res_neighbour_score[0], res_neighbour_score[1], res_neighbour_score[2]);
	for (auto *rules : {&house_rules, &road_rules}) {
		uint32 count = rules->get_count();
		file->rdwr_long(count);
		if (file->is_loading()) {
			rules->clear();
			// A rule takes at least six bytes; more rules than the stream can hold are damage.
			if (count > 65535) {
				file->report_corrupt("stadt_t::cityrules_rdwr()", "%u city rules", count);
				return;
			}
			for (uint32 i = 0; i < count && !file->has_error(); i++) {
				rules->append(std::make_unique<rule_t>());
				(*rules)[i]->rdwr(file);
			}
		}
		else {
			for (auto &rule : *rules) {
				rule->rdwr(file);
			}
		}
	}
}

namespace {

/// Whether every entry holds with the offsets from the centre turned by the matrix: a turn by 90 takes (x, y) to
/// (y, -x), so xx = 0 and xy = 1; 180 to (-x, -y); 270 to (-y, x).
inline bool rule_holds(const karte_t &world, koord pos, const stadt_t::rule_t &regel, sint16 xx, sint16 xy)
{
	for (const stadt_t::rule_entry_t &r : regel.rule) {
		const sint16 x = sint16(r.x - 3), y = sint16(r.y - 3);
		const grund_t *gr =
		    world.lookup_surface(koord(sint16(pos.x + xx * x + xy * y), sint16(pos.y - xy * x + xx * y)));
		if (!gr || !condition_holds(gr, r.flag)) {
			return false;
		}
	}
	return true;
}

/// Whether the n entries are those of the copy, compared eight bytes at a time, the last eight ending with the
/// last entry.
inline bool same_entries(const stadt_t::rule_entry_t *a, const stadt_t::rule_entry_t *b, uint32 n)
{
	const size_t bytes = n * sizeof(stadt_t::rule_entry_t);
	const char *const p = reinterpret_cast<const char *>(a), *const q = reinterpret_cast<const char *>(b);
	if (bytes < 8) {
		// A rule without entries may have no storage at all, which memcmp() must not be given.
		return bytes == 0 || memcmp(p, q, bytes) == 0;
	}
	uint64 x, y;
	for (size_t at = 0; at + 8 < bytes; at += 8) {
		memcpy(&x, p + at, 8);
		memcpy(&y, q + at, 8);
		if (x != y) {
			return false;
		}
	}
	memcpy(&x, p + bytes - 8, 8);
	memcpy(&y, q + bytes - 8, 8);
	return x == y;
}

[[gnu::noinline]] void make_test_plan(const stadt_t::rule_t &regel, sint32 width)
{
	stadt_t::rule_t::test_plan_t &plan = regel.test_plan;
	plan.width = width;
	plan.entries = regel.rule;
	plan.tests.clear();
	// The entries that ask for a road, a house or a stop first, as nearly every site around a growing city lacks
	// them where the rule wants them, then the others as they stand; every order gives the same answer.
	vector_tpl<stadt_t::rule_entry_t> ordered;
	for (const bool wanted : {true, false}) {
		for (const stadt_t::rule_entry_t &r : regel.rule) {
			if ((r.flag == 's' || r.flag == 'h' || r.flag == 't') == wanted) {
				ordered.append(r);
			}
		}
	}
	// A turn by 90 takes (x, y) to (y, -x), 180 to (-x, -y), 270 to (-y, x), as in rule_holds().
	for (const auto &[xx, xy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{0, -1}}) {
		const sint32 along_x = xx - xy * width, along_y = xy + xx * width;
		for (const stadt_t::rule_entry_t &r : ordered) {
			plan.tests.append({(r.x - 3) * along_x + (r.y - 3) * along_y, r.flag});
		}
	}
}

/// The plan of the rule for the map's width, made again when it was made for another width or other entries.
inline const stadt_t::rule_t::test_plan_t &test_plan(const stadt_t::rule_t &regel, sint32 width)
{
	const stadt_t::rule_t::test_plan_t &plan = regel.test_plan;
	const uint32 n = regel.rule.get_count();
	if (plan.width != width || plan.entries.get_count() != n ||
	    !same_entries(plan.entries.begin(), regel.rule.begin(), n)) [[unlikely]] {
		make_test_plan(regel, width);
	}
	return plan;
}

/// Whether the test holds on its square around the centre.
inline bool test_holds(const planquadrat_t *centre, const stadt_t::rule_t::test_plan_t::test_t &test)
{
	const grund_t *gr = centre[test.offset].get_kartenboden();
	// Most often asked for a road.
	return gr && (test.flag == 's' ? gr->hat_wege() && gr->hat_weg(road_wt) : condition_holds(gr, test.flag));
}

/// Whether the rule of n entries holds in one of its turns at the centre, whose 7 x 7 square lies on the map.
inline bool plan_holds(const planquadrat_t *centre, const stadt_t::rule_t::test_plan_t &plan, uint32 n)
{
	if (n == 0) {
		return true;
	}
	// Nearly every turn fails at its first test.
	const stadt_t::rule_t::test_plan_t::test_t *const end = plan.tests.end();
	for (const stadt_t::rule_t::test_plan_t::test_t *turn = plan.tests.begin(); turn != end; turn += n) {
		if (!test_holds(centre, turn[0])) {
			continue;
		}
		uint32 i = 1;
		while (i < n && test_holds(centre, turn[i])) {
			i++;
		}
		if (i == n) {
			return true;
		}
	}
	return false;
}

/// The centre's square when the 7 x 7 square around pos lies on the map, else null.
inline const planquadrat_t *inner_centre(const karte_t &world, koord pos)
{
	const koord size = world.get_size();
	return pos.x >= 3 && pos.y >= 3 && pos.x + 3 < size.x && pos.y + 3 < size.y ? world.access_nocheck(pos) : nullptr;
}

[[gnu::noinline]] bool holds_near_edge(const karte_t &world, koord pos, const stadt_t::rule_t &regel)
{
	return rule_holds(world, pos, regel, 1, 0) || rule_holds(world, pos, regel, 0, 1) ||
	    rule_holds(world, pos, regel, -1, 0) || rule_holds(world, pos, regel, 0, -1);
}

} // namespace

bool stadt_t::bewerte_loc(koord pos, const rule_t &regel, int rotation)
{
	const karte_t *world = karte_t::world;
	if (!world) {
		return regel.rule.empty();
	}
	switch (rotation) {
	case 90:
		return rule_holds(*world, pos, regel, 0, 1);
	case 180:
		return rule_holds(*world, pos, regel, -1, 0);
	case 270:
		return rule_holds(*world, pos, regel, 0, -1);
	default:
		return rule_holds(*world, pos, regel, 1, 0);
	}
}

bool stadt_t::bewerte_pos(koord pos, const rule_t &regel)
{
	// The four turns in one call: a growing city asks millions of times, and nearly every turn fails at its first
	// or second entry.
	const karte_t *world = karte_t::world;
	if (!world) {
		return regel.rule.empty();
	}
	if (const planquadrat_t *centre = inner_centre(*world, pos)) {
		return plan_holds(centre, test_plan(regel, world->get_size().x), regel.rule.get_count());
	}
	return holds_near_edge(*world, pos, regel);
}

namespace {

void evaluate(koord pos, sint32 spare, const stadt_t::rule_t &regel, sint32 &best_value, koord &best_pos)
{
	if (regel.chance_bound.max != uint32(spare)) {
		regel.chance_bound = velrand_bound_t(uint32(spare));
	}
	if (velrand(regel.chance_bound) != 0) {
		return;
	}
	const sint32 match = stadt_t::bewerte_pos(pos, regel) ? 1 : 0;
	if (match > best_value) {
		best_value = match;
		best_pos = pos;
	}
}

/// The words of the chance tests straight from the generator.
struct generator_words_t {
	static uint32 next() { return velrand_plain(); }
	static void settle() {}
};

/// The words of the chance tests read in turn from the generator's state, which holds one for every rule of the
/// search, and its index set again before a rule is tried and at the end: the index is not read and written back
/// at every draw.
struct state_words_t {
	const uint32 *at;
	uint32 next() { return *at++; }
	void settle() const { velrandom_state::mersenne_twister_index = int(at - velrandom_state::tempered_words); }
};

/// Where a search tests its rules: the centre's square when the site's 7 x 7 square lies on the map, as it nearly
/// always does, with the map's width, found once for all the rules of a site; else bewerte_pos() asks the world.
struct site_t {
	koord pos;
	const planquadrat_t *centre;
	sint32 width;
};

site_t site_at(koord pos)
{
	const karte_t *world = karte_t::world;
	return {pos, world ? inner_centre(*world, pos) : nullptr, world ? world->get_size().x : 0};
}

/// bewerte_pos() at the site.
[[gnu::noinline]] bool holds_at(const site_t &site, const stadt_t::rule_t &regel)
{
	if (site.centre) {
		return plan_holds(site.centre, test_plan(regel, site.width), regel.rule.get_count());
	}
	return stadt_t::bewerte_pos(site.pos, regel);
}

/// The chance test of one rule, velrand(chance + 8) == 0, and then the rule itself. The test compares the word
/// times the bound's inverse, modulo 2^64, with the inverse itself (the inverse is 2^64 / max rounded up), one
/// multiplication fewer than the remainder; the inverse is made again when the chance changed, and a bound below 2
/// draws nothing. The caller has checked the random mode.
template <class words_t> inline bool rule_passes(const stadt_t::rule_t &regel, const site_t &site, words_t &words)
{
	if (regel.chance_of_inverse != regel.chance) [[unlikely]] {
		const uint32 spare = uint32(regel.chance + 8);
		if (spare < 2) {
			words.settle();
			return holds_at(site, regel);
		}
		regel.chance_inverse = velrand_bound_t(spare).inverse;
		regel.chance_of_inverse = regel.chance;
	}
	if (regel.chance_inverse * words.next() >= regel.chance_inverse) {
		return false;
	}
	words.settle();
	return holds_at(site, regel);
}

/// The bounds of velrand() for the counts of rules that a rules file holds, so that the first draw of a search
/// takes no division.
constexpr auto few_rules_bounds = [] {
	std::array<velrand_bound_t, 33> bounds;
	for (uint32 i = 0; i < bounds.size(); i++) {
		bounds[i] = velrand_bound_t(i);
	}
	return bounds;
}();

/// For as many rules as few_rules_bounds holds bounds: the index of the rule tried after each, the first after the
/// last.
constexpr auto few_rules_next = [] {
	std::array<std::array<uint8, few_rules_bounds.size() - 1>, few_rules_bounds.size()> next{};
	for (uint32 n = 1; n < next.size(); n++) {
		for (uint32 i = 0; i < n; i++) {
			next[n][i] = uint8(i + 1 == n ? 0 : i + 1);
		}
	}
	return next;
}();

/// search_rules() with its words: the draw of the first rule tried, then a draw for each rule tried from it to the
/// last and from the first up to it.
template <class words_t>
[[gnu::always_inline]] inline bool search_list(
    const vector_tpl<std::unique_ptr<stadt_t::rule_t>> &rules, const site_t &site, words_t &caller_words)
{
	// A copy of the caller's reader, which the calls of holds_at() cannot see, stays in a register.
	words_t words = caller_words;
	const uint32 count = rules.get_count();
	const std::unique_ptr<stadt_t::rule_t> *const first = rules.begin();
	bool found = false;
	// One loop of as many turns as rules, the next rule's index taken from a table: where the drawn rule lies
	// changes from search to search, so that a loop to the last and one from the first each missed their
	// predicted end.
	if (count < few_rules_bounds.size()) {
		size_t at = 0;
		if (count >= 2) {
			__extension__ using uint128 = unsigned __int128;
			at = uint32((uint128(few_rules_bounds[count].inverse * words.next()) * count) >> 64);
		}
		const uint8 *const next = few_rules_next[count].data();
		for (uint32 left = count; left != 0; left--) {
			if (rule_passes(*first[at], site, words)) {
				found = true;
				break;
			}
			at = next[at];
		}
	}
	else {
		uint32 at = words.next() % count;
		for (uint32 left = count; left != 0; left--) {
			if (rule_passes(*first[at], site, words)) {
				found = true;
				break;
			}
			at = at + 1 == count ? 0 : at + 1;
		}
	}
	caller_words = words;
	return found;
}

/// The search with the words read from the generator's state when it holds as many as the search can draw, else
/// drawn one by one.
template <class search_t> auto search_with_words(uint32 most_draws, search_t search)
{
	using namespace velrandom_state;
	// clang-format off
	assert((random_origin&INTERACTIVE_RANDOM) == 0);
	// clang-format on
	if (mersenne_twister_index + sint64(most_draws) <= TWISTER_WORDS) [[likely]] {
		state_words_t words{tempered_words + mersenne_twister_index};
		const auto found = search(words);
		words.settle();
		return found;
	}
	generator_words_t words;
	return search(words);
}

} // namespace

bool stadt_t::search_rules(const vector_tpl<std::unique_ptr<rule_t>> &rules, koord pos)
{
	const site_t site = site_at(pos);
	return search_with_words(rules.get_count() + 1, [&](auto &words) { return search_list(rules, site, words); });
}

int stadt_t::search_site_rules(koord pos)
{
	const site_t site = site_at(pos);
	return search_with_words(road_rules.get_count() + house_rules.get_count() + 2, [&](auto &words) {
		return search_list(road_rules, site, words) ? 1 : search_list(house_rules, site, words) ? 2 : 0;
	});
}

void stadt_t::bewerte_strasse(koord pos, sint32 spare, const rule_t &regel)
{
	evaluate(pos, spare, regel, best_strasse.value, best_strasse.pos);
}

void stadt_t::bewerte_haus(koord pos, sint32 spare, const rule_t &regel)
{
	evaluate(pos, spare, regel, best_haus.value, best_haus.pos);
}
