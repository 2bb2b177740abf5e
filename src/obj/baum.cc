#include "obj/baum.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/slope_corners.h"
#include "dataobj/translator.h"
#include "obj/groundobj.h"
#include "descriptor/desc_registry.h"
#include "player/velplayer.h"
#include "tpl/freelist.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "velplan.h"
#include "velworld.h"

namespace {

constexpr uint32 MAX_KINDS = 255;
constexpr uint32 AGE_LIMIT = 704;
constexpr uint32 SOWING_AGE = 512;

/// Kind, season set, growth stage.
image_id tree_id_to_image[256][5][5];

constexpr uint8 tree_age_index[12] = {0, 1, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4};

/// The season set of a kind with n seasons for the wanted season k (4 is snow).
uint8 season_set(uint8 n, uint8 k)
{
	if (n < 2) {
		return 0;
	}
	if (n < 4) {
		return k == 4 ? 1 : 0;
	}
	if (n == 4) {
		return k == 4 ? 2 : k;
	}
	return k;
}

/// The kinds that loading met, by the name bytes stored with each tree: a map holds millions of trees of a few
/// kinds. Bounded, so that a file full of invented names costs no more than one without the memo.
class stored_names_t {
public:
	static constexpr size_t MAX_NAMES = 2 * MAX_KINDS;

	/// The kind of these stored bytes, if they were met before.
	std::optional<uint8> find(std::string_view stored) const
	{
		const uint64 head = head_of(stored);
		for (size_t slot = slot_of(head, stored.size());; slot = (slot + 1) % SLOTS) {
			if (slots[slot] == 0) {
				return std::nullopt;
			}
			const entry_t &known = entries[slots[slot] - 1];
			if (known.head == head && known.name.size() == stored.size() &&
			    (stored.size() <= sizeof(head) || memcmp(known.name.data() + sizeof(head), stored.data() + sizeof(head),
			                                          stored.size() - sizeof(head)) == 0)) {
				return known.id;
			}
		}
	}

	void add(std::string_view stored, uint8 id)
	{
		if (entries.size() >= MAX_NAMES) {
			return;
		}
		const uint64 head = head_of(stored);
		size_t slot = slot_of(head, stored.size());
		while (slots[slot] != 0) {
			slot = (slot + 1) % SLOTS;
		}
		entries.push_back({head, std::string(stored), id});
		slots[slot] = static_cast<uint16>(entries.size());
	}

	void clear()
	{
		entries.clear();
		slots.fill(0);
	}

private:
	/// More than twice the names, so that a lookup rarely probes a second slot and always finds an empty one.
	static constexpr size_t SLOTS = 2048;
	static_assert(SLOTS > 2 * MAX_NAMES);

	struct entry_t {
		/// Made of the first eight bytes, and of all bytes of a shorter name: it tells most names apart in one
		/// comparison, and names of up to eight bytes alone.
		uint64 head;
		std::string name;
		uint8 id;
	};

	static uint64 head_of(std::string_view name)
	{
		// Loads of fixed sizes, overlapping for the shorter names: a copy of varying length goes byte by byte, and
		// reading its bytes back as one word waits for them. Names of one length give different words.
		const char *bytes = name.data();
		const size_t length = name.size();
		if (length >= 8) {
			uint64 head;
			memcpy(&head, bytes, sizeof(head));
			return head;
		}
		if (length >= 4) {
			uint32 low, high;
			memcpy(&low, bytes, sizeof(low));
			memcpy(&high, bytes + length - 4, sizeof(high));
			return low | uint64(high) << 32;
		}
		if (length == 0) {
			return 0;
		}
		const auto byte = [bytes](size_t i) { return uint64(static_cast<unsigned char>(bytes[i])); };
		return byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
	}

	static size_t slot_of(uint64 head, size_t length)
	{
		return static_cast<size_t>(((head ^ length) * 0x9E3779B97F4A7C15ull) >> 53) % SLOTS;
	}

	std::vector<entry_t> entries;
	/// Each entry's index plus one; 0 for an empty slot.
	std::array<uint16, SLOTS> slots{};
};
/// Changed with the kinds: each thread's memo of stored names holds the names of one generation of kinds. Squares
/// are read on several threads at once.
std::atomic<uint32> kinds_generation{0};

stored_names_t &stored_names()
{
	thread_local stored_names_t names;
	thread_local uint32 generation = 0;
	if (const uint32 now = kinds_generation.load(std::memory_order_relaxed); generation != now + 1) {
		names.clear();
		generation = now + 1;
	}
	return names;
}
/// The name of each kind in tree_list, with its length: the writer stores one with every tree. Made with the list,
/// so that the threads that write a map only read it.
std::vector<std::string_view> kind_names;

/// The kinds of a climate by the value of the draw that chooses among them, so that the millions of trees of a new
/// map look their kind up instead of searching the sums of the weights.
struct kind_draw_t {
	velrand_bound_t sum;
	uint32 kinds = 0;
	/// Empty where the weights add up to more than a table should hold.
	std::vector<uint8> kind_at;
};
constexpr uint32 LARGEST_DRAW_TABLE = 4096;
std::array<kind_draw_t, MAX_CLIMATES> kind_draws;

/// The table of the climate's kinds while it matches their list; null where the list's own draw is needed.
const kind_draw_t *kind_draw_of(climate cl)
{
	if (cl >= MAX_CLIMATES) {
		return nullptr;
	}
	const kind_draw_t &draw = kind_draws[cl];
	const weighted_vector_tpl<uint32> &list = baum_t::tree_list_per_climate[cl];
	return !draw.kind_at.empty() && draw.kinds == list.get_count() && draw.sum.max == list.get_sum_weight() ? &draw
	                                                                                                        : nullptr;
}

void make_kind_draws()
{
	for (uint8 c = 0; c < MAX_CLIMATES; c++) {
		const weighted_vector_tpl<uint32> &list = baum_t::tree_list_per_climate[c];
		kind_draw_t &draw = kind_draws[c];
		draw = {};
		const uint32 sum = list.get_sum_weight();
		if (list.empty() || sum == 0 || sum > LARGEST_DRAW_TABLE) {
			continue;
		}
		draw.sum = velrand_bound_t(sum);
		draw.kinds = list.get_count();
		for (uint32 weight = 0; weight < sum; weight++) {
			draw.kind_at.push_back(static_cast<uint8>(list.at_weight(weight)));
		}
	}
}

/// The height offset of a tree at the place (ix, iy), 0 to 31 each, on a ground of these corners.
uint8 height_offset(const corners_t &corners, sint32 ix, sint32 iy)
{
	const sint32 s = (ix & 1) ^ iy;
	const auto [sw, se, ne, nw] = corners;
	const sint32 step = env_t::pak_tile_height_step;
	sint32 hgt = ((sw * (32 - ix) + nw * ix) * (32 - s) + (se * (32 - ix) + ne * ix) * s) * step / 1024;
	if (hgt >= step) {
		hgt = (step - 1) & 15;
	}
	return static_cast<uint8>(hgt & 15);
}

climate climate_of(koord k)
{
	const planquadrat_t *plan = karte_t::world ? karte_t::world->access(k) : nullptr;
	return plan ? plan->get_climate() : water_climate;
}

/// The season set of the trees at height z on a square of climate cl.
uint8 season_at(sint16 z, climate cl)
{
	const karte_t *w = karte_t::world;
	if (z >= w->get_snowline() || cl == arctic_climate) {
		return 4;
	}
	const uint8 s = w->get_season();
	if (s == 0 && z == w->get_snowline() - 1) {
		return w->get_last_month() >= 6 ? 1 : 3;
	}
	return s;
}

/// Whether a tree may join a ground whose first object is this one.
bool tree_may_join(const obj_t *first)
{
	switch (static_cast<int>(first->get_typ())) {
		case obj_t::baum:
		case obj_t::zeiger:
		case 3:
		case obj_t::leitung:
		case obj_t::label:
		case obj_t::air_vehicle:
			return true;
		case obj_t::groundobj:
			return static_cast<const groundobj_t *>(first)->get_desc() &&
			       static_cast<const groundobj_t *>(first)->get_desc()->trees_on_top;
		default:
			return false;
	}
}

} // namespace

// Registry

bool baum_t::register_desc(const tree_desc_t *desc)
{
	register_by_name(desc_table, "tree", desc);
	return true;
}

bool baum_t::successfully_loaded()
{
	if (desc_table.empty()) {
		dbg->message("baum_t", "No trees found - feature disabled");
	}
	kinds_generation++;
	tree_list.clear();
	for (const auto &[name, desc] : desc_table) {
		tree_list.append(desc);
		if (tree_list.get_count() == MAX_KINDS) {
			dbg->error("baum_t::successfully_loaded()", "Maximum tree count exceeded! (max 255 instead of %i)",
			    desc_table.get_count());
			break;
		}
	}
	std::ranges::sort(tree_list, name_less_t());
	tree_list.append(nullptr);
	kind_names.clear();
	for (const tree_desc_t *desc : tree_list) {
		kind_names.push_back(desc ? desc->get_name() : "");
	}

	for (auto &list : tree_list_per_climate) {
		list.clear();
	}
	for (auto &kind : tree_id_to_image) {
		for (auto &set : kind) {
			for (image_id &image : set) {
				image = IMG_EMPTY;
			}
		}
	}
	for (uint32 i = 0; i + 1 < tree_list.get_count(); i++) {
		const tree_desc_t *desc = tree_list[i];
		for (uint8 c = 0; c < MAX_CLIMATES; c++) {
			if (desc->allowed_climates & (1 << c)) {
				tree_list_per_climate[c].append(i, desc->distribution_weight);
			}
		}
		const image_array_t &images = desc->get_images();
		const uint8 n = desc->seasons ? desc->seasons : images.get_count() / 5;
		for (uint8 k = 0; k < 5; k++) {
			const uint8 w = season_set(n, k);
			for (uint8 a = 0; a < 5; a++) {
				tree_id_to_image[i][k][a] =
				    desc->seasons ? images.get_image_id(a, w) : images.get_image_id(w * 5 + a, 0);
			}
		}
	}
	make_kind_draws();
	return true;
}

const tree_desc_t *baum_t::find_tree(const char *name)
{
	return tree_list.empty() ? nullptr : find_by_name(desc_table, name);
}

uint32 baum_t::get_count(climate cl)
{
	return cl < MAX_CLIMATES ? tree_list_per_climate[cl].get_count() : 0;
}

uint16 baum_t::random_tree_for_climate_intern(climate cl)
{
	if (get_count(cl) == 0 || tree_list_per_climate[cl].get_sum_weight() == 0) {
		return 0xFFFF;
	}
	if (const kind_draw_t *draw = kind_draw_of(cl)) {
		return draw->kind_at[velrand(draw->sum)];
	}
	return static_cast<uint16>(pick_any_weighted(tree_list_per_climate[cl]));
}

void baum_t::reset()
{
	kinds_generation++;
	desc_table.clear();
	tree_list.clear();
	kind_names.clear();
	for (auto &list : tree_list_per_climate) {
		list.clear();
	}
	make_kind_draws();
}

uint8 baum_t::get_age_index(uint32 age)
{
	return tree_age_index[std::min<uint32>(age / 64, 11)];
}

image_id baum_t::get_tree_image(uint8 id, uint8 season, uint8 stage)
{
	return tree_id_to_image[id][season % 5][stage % 5];
}

// Planting

uint8 baum_t::plant_tree_on_coordinate(koord pos, uint8 maximum_count, uint8 count)
{
	const planquadrat_t *plan = karte_t::world ? karte_t::world->access(pos) : nullptr;
	grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
	return gr ? plant_on_surface(gr, plan->get_climate(), maximum_count, count) : 0;
}

struct baum_t::site_t {
	site_t(const grund_t *gr, climate cl);

	koord3d pos;
	climate cl;
	const kind_draw_t *kinds;
	sint32 month;
	/// spread() without the objects on the tile, with the position's and slope's share of the offsets.
	uint32 base;
	corners_t corners;
	uint8 season;
	/// Whether the ground is flat, where every tree takes the height offset level_zoff.
	bool level;
	uint8 level_zoff;
};

baum_t::site_t::site_t(const grund_t *gr, climate cl) :
    pos(gr->get_pos()), cl(cl), kinds(kind_draw_of(cl)), month(karte_t::world->get_current_month()),
    base(static_cast<uint32>(pos.x) * 7u + static_cast<uint32>(pos.y) * 13u +
         static_cast<uint32>(pos.x + pos.y + pos.z + gr->get_grund_hang())),
    corners(corners_of(gr->get_grund_hang())), season(season_at(pos.z, cl)),
    level(corners.sw == 0 && corners.se == 0 && corners.ne == 0 && corners.nw == 0),
    level_zoff(height_offset(corners_t(), 0, 0))
{
}

uint8 baum_t::plant_on_surface(grund_t *gr, climate cl, uint8 maximum_count, uint8 count)
{
	if (get_count(cl) == 0 || !gr->ist_natur() || gr->obj_count() >= maximum_count) {
		return 0;
	}
	if (gr->obj_count() > 0 && !tree_may_join(gr->obj_bei(0))) {
		return 0;
	}
	const uint8 n = std::min<uint8>(maximum_count - gr->obj_count(), count);
	const site_t site(gr, cl);
	const uint32 standing = gr->obj_count();
	if (n == 1 && standing == 0) {
		// A tree alone on an empty ground, as every tree that fill_trees() plants: the list takes it in one step.
		auto *tree = new baum_t(site, 0);
		if (!gr->obj_add(tree)) {
			tree->set_flag(not_on_map);
			delete tree;
			return 0;
		}
		return 1;
	}
	// As obj_add() for each tree, which tells of every try.
	uint8 added = 0, tries = 0;
	{
		objlist_t::tree_batch_t batch(gr->get_objlist());
		while (added < n) {
			auto *tree = new baum_t(site, standing + added);
			tries++;
			if (!batch.add(tree)) {
				tree->set_flag(not_on_map);
				delete tree;
				break;
			}
			added++;
		}
	}
	for (uint8 i = 0; i < tries; i++) {
		gr->report_change();
	}
	return added;
}

bool baum_t::plant_tree_on_coordinate(koord pos, const tree_desc_t *desc, bool check_climate, bool random_age)
{
	karte_t *welt = karte_t::world;
	grund_t *gr = welt && tree_list.get_count() > 1 ? welt->lookup_kartenboden(pos) : nullptr;
	if (!gr || !desc || !gr->ist_natur() || gr->obj_count() >= welt->get_settings().max_no_of_trees_on_square) {
		return false;
	}
	if (check_climate && !(desc->allowed_climates & (1 << climate_of(pos)))) {
		return false;
	}
	if (gr->obj_count() > 0 && !tree_may_join(gr->obj_bei(0))) {
		return false;
	}
	auto *tree = new baum_t(gr->get_pos(), desc);
	if (random_age) {
		tree->planting_month = static_cast<uint16>(welt->get_current_month() - velrand(AGE_LIMIT - 1));
		tree->calc_off(gr->get_grund_hang());
		tree->calc_image();
	}
	if (!gr->obj_add(tree)) {
		tree->set_flag(not_on_map);
		delete tree;
		return false;
	}
	return true;
}

uint32 baum_t::create_forest(koord center, koord size)
{
	if (tree_list.get_count() <= 1 || size.x <= 0 || size.y <= 0 || !karte_t::world) {
		return 0;
	}
	const karte_t *const welt = karte_t::world;
	const uint8 max_trees = welt->get_settings().max_no_of_trees_on_square;
	const sint64 sx = size.x, sy = size.y;
	const sint64 area = 8 * (sx * sx + sy * sy);
	const sint32 hx = size.x / 2, hy = size.y / 2;
	// A tile of distance d takes q = area / (d + 1) and draws min((q - 37) / 2, max_trees) numbers, a tree for each
	// below q - 38 - 2t. It plants nothing where q < 38, which holds exactly when d >= area / 38, that is when the
	// value under the root reaches the square of area / 38: the tiles around the forest take no root. From
	// q >= 2 * max_trees + 46 on every draw plants, which holds while the value stays below the square of
	// area / (2 * max_trees + 46): the tiles of that core take no root either.
	const sint64 reach = area / 38;
	const sint64 saturated = 2 * sint64(max_trees) + 46;
	const sint64 core = area / saturated;
	// Likewise q >= v exactly while the value stays below the square of area / v: between the core and the reach,
	// where the value stays below the first of these squares and not below the last, q is the last v whose square
	// the value stays below. The tiles of a column are searched from the q of the tile before, which lies near.
	std::array<sint64, 2 * 255 + 46 - 38 + 1> below_square;
	for (sint64 v = 38; v <= saturated; v++) {
		below_square[v - 38] = (area / v) * (area / v);
	}
	sint64 q = 38;
	// The largest |dy| of a column whose value dy^2 sx^2 + c stays below bound^2; -1 for none.
	const auto rows_below = [sx](sint64 bound, sint64 c) -> sint64 {
		const sint64 room = bound * bound - c;
		return room <= 0 ? -1 : static_cast<sint64>(sqrt_i64(static_cast<uint64>((room - 1) / (sx * sx))));
	};
	uint32 planted = 0;
	for (sint32 i = 0; i < size.x; i++) {
		const sint64 dx = i - hx;
		const sint64 c = dx * dx * sy * sy;
		const sint64 in_reach = rows_below(reach, c);
		if (in_reach < 0) {
			continue;
		}
		const sint64 in_core = rows_below(core, c);
		const sint64 first = std::max<sint64>(0, hy - in_reach), last = std::min<sint64>(sy - 1, hy + in_reach);
		for (sint64 j = first; j <= last; j++) {
			const sint64 dy = j - hy;
			uint8 k = 0;
			if (dy >= -in_core && dy <= in_core) {
				// Each draw plants, so its value is not needed.
				velrand_skip(max_trees);
				k = max_trees;
			}
			else {
				const sint64 squared = dy * dy * sx * sx + c;
				while (squared >= below_square[q - 38]) {
					q--;
				}
				while (squared < below_square[q + 1 - 38]) {
					q++;
				}
				const sint64 n = std::min<sint64>((q - 37) / 2, max_trees);
				for (sint64 t = 0; t < n; t++) {
					if (velrand(10) + 2 * t + 38 < q) {
						k++;
					}
				}
			}
			// Planting none looks at the tile and draws nothing; the rest is plant_tree_on_coordinate().
			if (k == 0) {
				continue;
			}
			const planquadrat_t *plan =
			    welt->access(koord(static_cast<sint16>(center.x + dx), static_cast<sint16>(center.y + dy)));
			if (grund_t *gr = plan ? plan->get_kartenboden() : nullptr) {
				planted += plant_on_surface(gr, plan->get_climate(), max_trees, k);
			}
		}
	}
	return planted;
}

void baum_t::fill_trees(int dichte)
{
	karte_t *welt = karte_t::world;
	if (tree_list.get_count() <= 1 || !welt) {
		return;
	}
	dbg->message("verteile_baeume()", "distributing single trees");
	const settings_t &sets = welt->get_settings();
	for (sint16 y = 0; y < welt->get_size().y; y++) {
		for (sint16 x = 0; x < welt->get_size().x; x++) {
			const planquadrat_t *plan = welt->access_nocheck(koord(x, y));
			grund_t *gr = plan->get_kartenboden();
			const climate c = plan->get_climate();
			if (!gr || gr->obj_bei(0) || gr->get_typ() != grund_t::boden || (sets.no_tree_climates & (1 << c))) {
				continue;
			}
			if (sets.tree_climates & (1 << c)) {
				plant_on_surface(gr, c, 1, 1);
			}
			else if (velrand(static_cast<uint32>(sets.forest_inverse_spare_tree_density) * dichte) <= 99) {
				plant_on_surface(gr, c, 1, 1);
			}
		}
	}
}

void baum_t::distribute_trees(int dichte)
{
	karte_t *welt = karte_t::world;
	if (!welt) {
		return;
	}
	const settings_t &sets = welt->get_settings();
	const sint64 w = welt->get_size().x, h = welt->get_size().y;
	const uint8 forests = static_cast<uint8>(sqrt_i64(static_cast<uint64>(w * h)) / std::max<uint8>(sets.forest_count_divisor, 1));
	dbg->message("verteile_baeume()", "creating %i forest", forests);
	const sint32 max_size = static_cast<sint32>(sets.forest_base_size * static_cast<sint64>(std::pow(double(w * h), 0.25)) / 11 +
	                                            (w + h) / (2 * std::max<uint8>(sets.forest_map_size_divisor, 1)));
	for (uint8 i = 0; i < forests; i++) {
		const koord center = koord::koord_random(static_cast<uint16>(w), static_cast<uint16>(h));
		const koord r = koord::koord_random(static_cast<uint16>(max_size), static_cast<uint16>(max_size));
		create_forest(center, koord(static_cast<sint16>(r.x + max_size), static_cast<sint16>(r.y + max_size)));
	}
	fill_trees(dichte);
}

// The tree

static_assert(sizeof(baum_t) == 20 && freelist_t::fits<baum_t>, "a tree takes a node of 20 bytes");

void *baum_t::operator new(size_t size)
{
	return freelist_t::gimme_map_node(size);
}

void baum_t::operator delete(void *node, size_t size)
{
	freelist_t::putback_map_node(size, node);
}

baum_t::baum_t(koord3d pos) : obj_t(pos)
{
	const uint16 id = random_tree_for_climate_intern(climate_of(pos.get_2d()));
	tree_id = id == 0xFFFF ? 0 : static_cast<uint8>(id);
	const sint32 month = welt() ? welt()->get_current_month() : 0;
	planting_month = static_cast<uint16>(month - static_cast<sint32>(velrand(AGE_LIMIT - 1)));
	const grund_t *gr = welt() ? welt()->lookup(pos) : nullptr;
	calc_off(gr ? gr->get_grund_hang() : 0);
	calc_image();
}

baum_t::baum_t(const site_t &site, uint32 on_tile) : obj_t(site.pos)
{
	if (site.kinds) {
		tree_id = site.kinds->kind_at[velrand(site.kinds->sum)];
	}
	else {
		const uint16 id = random_tree_for_climate_intern(site.cl);
		tree_id = id == 0xFFFF ? 0 : static_cast<uint8>(id);
	}
	planting_month = static_cast<uint16>(site.month - static_cast<sint32>(velrand(AGE_LIMIT - 1)));
	// place() with the site's share, and the age that get_age() gives.
	const uint32 r = site.base + on_tile * 11u;
	const uint32 age = static_cast<uint16>(site.month - planting_month);
	const sint32 ix = static_cast<sint32>((r + tree_id) % 32), iy = static_cast<sint32>((r + age) % 32);
	set_offsets_at(ix, iy, site.level ? site.level_zoff : height_offset(site.corners, ix, iy));
	season = site.season;
}

baum_t::baum_t(koord3d pos, const tree_desc_t *desc) : obj_t(pos)
{
	const auto at = std::ranges::find(tree_list, desc);
	assert(at != tree_list.end() && desc);
	tree_id = static_cast<uint8>(at - tree_list.begin());
	planting_month = static_cast<uint16>(welt() ? welt()->get_current_month() : 0);
	const grund_t *gr = welt() ? welt()->lookup(pos) : nullptr;
	calc_off(gr ? gr->get_grund_hang() : 0);
	calc_image();
}

baum_t::baum_t(koord3d pos, uint8 id, sint32 age, uint8 slope) : obj_t(pos), tree_id(id)
{
	// Months wrap at 16 bits: a damaged file's age wraps with them instead of overflowing.
	const uint32 month = static_cast<uint32>(welt() ? welt()->get_current_month() : 0);
	planting_month = static_cast<uint16>(month - static_cast<uint32>(age));
	calc_off(slope);
	calc_image();
}

baum_t::baum_t(loadsave_t *file)
{
	planting_month = static_cast<uint16>(welt() ? welt()->get_current_month() : 0);
	rdwr(file);
}

const tree_desc_t *baum_t::get_desc() const
{
	if (tree_id >= tree_list.get_count()) {
		dbg->fatal("baum_t::get_desc()", "%s: index out of bounds: %i not in 0..%d", "baum_t", tree_id,
		    static_cast<int>(tree_list.get_count()) - 1);
	}
	return tree_list[tree_id];
}

uint32 baum_t::get_age() const
{
	const karte_t *w = karte_t::world;
	const sint32 month = w ? w->get_current_month() : 0;
	return static_cast<uint16>(month - planting_month);
}

uint32 baum_t::spread(uint32 on_tile) const
{
	const koord3d p = get_pos();
	return static_cast<uint32>(p.x) * 7u + static_cast<uint32>(p.y) * 13u + on_tile * 11u;
}

void baum_t::calc_off(uint8 slope, sint8 x, sint8 y)
{
	// Trees on one tile differ by the number of objects that stood there when they were placed.
	const grund_t *gr = welt() ? welt()->lookup(get_pos()) : nullptr;
	place(slope, gr ? gr->obj_count() : 0, x, y);
}

void baum_t::place(uint8 slope, uint32 on_tile, sint8 x, sint8 y)
{
	const koord3d p = get_pos();
	const uint32 r = spread(on_tile) + static_cast<uint32>(p.x + p.y + p.z + slope);
	sint32 ix = x, iy = y;
	if (x == -128) {
		ix = static_cast<sint32>((r + tree_id) % 32);
	}
	if (y == -128) {
		iy = static_cast<sint32>((r + get_age()) % 32);
	}
	set_offsets(corners_of(slope), ix, iy);
}

void baum_t::set_offsets(const corners_t &corners, sint32 ix, sint32 iy)
{
	set_offsets_at(ix, iy, height_offset(corners, ix, iy));
}

void baum_t::set_offsets_at(sint32 ix, sint32 iy, uint8 height)
{
	const sint32 s = (ix & 1) ^ iy;
	zoff = height & 15;
	set_xoff(static_cast<sint8>(ix + s - 32));
	set_yoff(static_cast<sint8>((s - ix) / 2 - zoff));
}

void baum_t::recalc_off()
{
	const sint32 a = get_xoff() + 32, b = 2 * (zoff + get_yoff());
	const grund_t *gr = welt() ? welt()->lookup(get_pos()) : nullptr;
	calc_off(gr ? gr->get_grund_hang() : 0, static_cast<sint8>((a - b) / 2), static_cast<sint8>((a + b) / 2));
}

void baum_t::rotate90()
{
	const sint32 t = zoff + get_yoff();
	const sint8 old_xoff = get_xoff();
	obj_t::rotate90();
	set_xoff(static_cast<sint8>(-2 * t));
	set_yoff(static_cast<sint8>(old_xoff / 2 - zoff));
}

void baum_t::calc_image()
{
	if (!welt()) {
		season = 0;
		return;
	}
	calc_season(climate_of(get_pos().get_2d()));
}

void baum_t::calc_season(climate cl)
{
	season = season_at(get_pos().z, cl);
}

image_id baum_t::get_image() const
{
	if (env_t::hide_trees) {
		return env_t::hide_with_transparency ? IMG_EMPTY : tree_id_to_image[tree_id][season][0];
	}
	return tree_id_to_image[tree_id][season][get_age_index(get_age())];
}

image_id baum_t::get_outline_image() const
{
	return tree_id_to_image[tree_id][season][get_age_index(get_age())];
}

bool baum_t::saee_baum()
{
	const sint16 dx = static_cast<sint16>(velrand(5));
	const sint16 dy = static_cast<sint16>(velrand(5));
	const koord k = get_pos().get_2d() + koord(dx - 2, dy - 2);
	return plant_tree_on_coordinate(k, get_desc(), true, false);
}

bool baum_t::check_season(bool)
{
	const uint32 age = get_age();
	if (age >= SOWING_AGE && age <= SOWING_AGE + 3) {
		const uint8 n = static_cast<uint8>(velrand(welt()->get_settings().max_no_of_trees_on_square) + 1);
		uint8 planted = 0, failed = 0;
		while (planted < n && failed < n) {
			if (saee_baum()) {
				planted++;
			}
			else {
				failed++;
			}
		}
		planting_month -= 4;
	}
	if (age >= AGE_LIMIT) {
		mark_image_dirty(get_image(), 0);
		return false;
	}
	const uint8 old_season = season;
	calc_image();
	if (season != old_season) {
		mark_image_dirty(get_image(), 0);
	}
	return true;
}

void baum_t::cleanup(player_t *player)
{
	player_t::book_construction_costs(player, welt()->get_settings().cost_remove_tree, get_pos().get_2d(), ignore_wt);
	mark_image_dirty(get_image(), 0);
}

void baum_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	const tree_desc_t *desc = get_desc();
	if (!desc) {
		return;
	}
	buf.append(translator::translate(desc->get_name()));
	buf.append("\n");
	const uint32 age = get_age();
	buf.printf(translator::translate("%i years %i months old."), static_cast<int>(age / 12), static_cast<int>(age % 12));
	if (*desc->get_author_text()) {
		buf.append("\n\n");
		buf.printf(translator::translate("Constructed by %s"), desc->get_author_text());
	}
}

void baum_t::show_info()
{
	if (env_t::tree_info) {
		obj_t::show_info();
	}
}

uint8 baum_t::id_of_stored_name(std::string_view stored)
{
	stored_names_t &names = stored_names();
	if (const std::optional<uint8> known = names.find(stored)) {
		return *known;
	}
	// The stored bytes are the key; the name ends at the first zero byte, if any.
	const std::string name(stored.substr(0, stored.find('\0')));
	const tree_desc_t *desc = find_by_name(desc_table, name.c_str());
	if (!desc) {
		desc = find_by_name(desc_table, translator::compatibility_name(name.c_str()));
	}
	const auto at = desc ? std::ranges::find(tree_list, desc) : tree_list.end();
	// An unknown kind takes the null entry at the end, which replace_missing_kind() resolves.
	const uint8 id = at != tree_list.end()  ? static_cast<uint8>(at - tree_list.begin())
	                 : tree_list.empty() ? 255
	                                     : static_cast<uint8>(tree_list.get_count() - 1);
	names.add(stored, id);
	return id;
}

bool baum_t::rd_in_one_piece(loadsave_t *file)
{
	// Offsets, owner, age, the length of the kind's name; then the name and the height offset.
	constexpr size_t HEAD = 9;
	const char *head = file->peek(HEAD);
	if (!head || file->get_version_number() < 111001) {
		return false;
	}
	uint16 length;
	memcpy(&length, head + 7, sizeof(length));
	// The longer names are refused by the reader of the other path.
	constexpr size_t LONGEST_NAME = 127;
	const char *record = length <= LONGEST_NAME ? file->peek(HEAD + length + 1) : nullptr;
	if (!record) {
		return false;
	}
	set_xoff(static_cast<sint8>(record[0]));
	set_yoff(static_cast<sint8>(record[1]));
	set_owner_nr(static_cast<uint8>(record[2]));
	sint32 age;
	memcpy(&age, record + 3, sizeof(age));
	const sint32 month = welt() ? welt()->get_current_month() : 0;
	planting_month = static_cast<uint16>(month - (age >> 18));
	const char *name = record + HEAD;
	tree_id = id_of_stored_name({name, length});
	zoff = static_cast<uint8>(record[HEAD + length]) & 15;
	file->skip(HEAD + length + 1);
	return true;
}

bool baum_t::wr_in_one_piece(loadsave_t *file) const
{
	// As rdwr() writes it: offsets, owner, age, the kind's name with its length, the height offset.
	constexpr size_t HEAD = 9, LONGEST_NAME = 127;
	if (tree_id >= kind_names.size() || file->get_version_number() < 111001) {
		return false;
	}
	// Empty for the missing kind, whose tree the other path handles.
	const std::string_view name = kind_names[tree_id];
	char *record = !name.empty() && name.size() <= LONGEST_NAME ? file->room(HEAD + name.size() + 1) : nullptr;
	if (!record) {
		return false;
	}
	record[0] = static_cast<char>(get_xoff());
	record[1] = static_cast<char>(get_yoff());
	record[2] = static_cast<char>(get_owner_nr());
	const karte_t *const world = karte_t::world;
	const sint32 month = world ? world->get_current_month() : 0;
	const sint32 age = static_cast<sint32>(static_cast<uint32>(month - planting_month) << 18);
	memcpy(record + 3, &age, sizeof(age));
	const uint16 length = static_cast<uint16>(name.size());
	memcpy(record + 7, &length, sizeof(length));
	memcpy(record + HEAD, name.data(), name.size());
	record[HEAD + name.size()] = static_cast<char>(zoff);
	file->skip(HEAD + name.size() + 1);
	return true;
}

void baum_t::rdwr(loadsave_t *file)
{
	if (file->is_loading() ? rd_in_one_piece(file) : wr_in_one_piece(file)) {
		return;
	}
	xml_tag_t tag(file, "baum_t");
	obj_t::rdwr(file);
	const karte_t *const world = welt();
	const sint32 month = world ? world->get_current_month() : 0;
	sint32 age = static_cast<sint32>(static_cast<uint32>(month - planting_month) << 18);
	file->rdwr_long(age);
	if (file->is_loading()) {
		planting_month = static_cast<uint16>(month - (age >> 18));
	}
	if (file->is_saving()) {
		const char *name = get_desc()->get_name();
		file->rdwr_str(name);
	}
	else {
		char name[128] = {};
		file->rdwr_str(name, sizeof(name));
		tree_id = id_of_stored_name(name);
	}
	if (file->get_version_number() >= 111001) {
		uint8 z = zoff;
		file->rdwr_byte(z);
		zoff = z & 15;
	}
	else if (file->is_loading()) {
		set_xoff(-128);
	}
}

bool baum_t::replace_missing_kind()
{
	if (has_kind()) {
		return true;
	}
	const uint16 id = random_tree_for_climate_intern(climate_of(get_pos().get_2d()));
	if (id == 0xFFFF) {
		return false;
	}
	tree_id = static_cast<uint8>(id);
	calc_image();
	return true;
}

void baum_t::finish_rd()
{
	if (get_xoff() == -128) {
		const grund_t *gr = welt() ? welt()->lookup(get_pos()) : nullptr;
		calc_off(gr ? gr->get_grund_hang() : 0);
	}
	// The image follows from the ground's calc_image(), which the finishing pass of the map calls right after.
}
