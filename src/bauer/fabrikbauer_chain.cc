// Building factories and their supply chains, and the growth of a map's industry.
#include <algorithm>

#include "bauer/fabrikbauer.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velfab.h"
#include "velhalt.h"
#include "velintr.h"
#include "velmesg.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// A producer already on the map is shared only from farther away than this, and while it has fewer consumers.
constexpr sint32 MIN_REUSE_DISTANCE = 6;
constexpr uint32 MAX_REUSE_CONSUMERS = 10;

// Gives 0 when the lowest bit of use_timeline is clear. The producer searches take 0 as no limit
// on dates, so with the timeline off the introduction date of a factory does not matter.
uint16 timeline_date(const karte_t *world)
{
	return world->get_settings().use_timeline & 1 ? uint16(world->get_current_month()) : 0;
}

sint32 manhattan(koord a, koord b)
{
	return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

/// The output slot of the factory for the goods, or null.
const ware_production_t *output_of(const fabrik_t *fab, const goods_desc_t *goods)
{
	for (const ware_production_t &out : fab->get_output()) {
		if (out.type == goods) {
			return &out;
		}
	}
	return nullptr;
}

/// The factor or consumption of a descriptor slot for the goods; 0 for none.
uint32 product_factor(const fabrik_t *fab, const goods_desc_t *goods)
{
	const factory_desc_t *desc = fab->get_desc();
	for (uint16 i = 0; desc && i < desc->product_count; i++) {
		if (desc->get_product(i)->get_goods() == goods) {
			return desc->get_product(i)->factor;
		}
	}
	return 0;
}

uint32 supplier_consumption(const fabrik_t *fab, const goods_desc_t *goods)
{
	const factory_desc_t *desc = fab->get_desc();
	for (uint16 i = 0; desc && i < desc->supplier_count; i++) {
		if (desc->get_supplier(i)->get_goods() == goods) {
			return desc->get_supplier(i)->consumption;
		}
	}
	return 0;
}

// The translated format has to take its arguments in the order factory, place, count, with the
// types %s, %s and %i; a translation that swaps them would read the wrong arguments. Text beyond
// 511 characters is cut off. A building without a tile at the origin gets the empty image.
void post_news(
    const char *format, const char *factory, const char *place, int count, koord pos, const factory_desc_t *desc)
{
	char text[512];
	snprintf(text, sizeof(text), translator::translate(format), factory, place, count);
	const building_tile_desc_t *tile = desc->get_building()->get_tile(0, 0, 0);
	const image_id image = tile ? tile->get_background(0, 0, 0) : IMG_EMPTY;
	karte_t::world->get_message()->add_message(text, pos, 4, color_idx_to_rgb(209), image);
}

/// A map whose buildings cannot all turn may be unsaveable in every rotation; the chain is built all the same.
void report_unsaveable(const karte_t *world)
{
	if (world->is_unsaveable()) {
		dbg->error("factory_builder_t::build_link()", "the map can be saved in no rotation");
	}
}

/// Turns the world, and the position with it when one is given, back to the rotation it had before it was turned
/// for building.
void turn_back(karte_t *world, uint8 rotation, bool turned, koord3d *pos)
{
	// Four quarter turns make a full circle, so the limit of four ends the loop even if the wanted
	// rotation is never met. A world that was turned once needs three more turns to get back.
	if (!turned) {
		return;
	}
	for (int i = 0; i < 4 && world->get_settings().rotation != rotation; i++) {
		// The position goes first, because the argument comes from the map's size before this
		// turn.
		if (pos) {
			pos->rotate90(sint16(world->get_size().y - 1));
		}
		world->rotate90();
	}
	world->update_map();
}

} // namespace

fabrik_t *factory_builder_t::build_factory(
    koord3d *parent, const factory_desc_t *info, sint32 initial_prod_base, sint32 rotate, koord3d pos, player_t *owner)
{
	karte_t *world = karte_t::world;
	auto *fab = new fabrik_t(pos, owner, info, initial_prod_base);
	fab->build(rotate, true, initial_prod_base != -1);
	world->add_fab(fab);
	// The spacing is marked at once, so that the suppliers which build_link() places next already
	// keep their distance from this factory.
	add_factory_to_fab_map(world, fab);
	if (parent) {
		fab->add_lieferziel(parent->get_2d());
	}
	const koord size = info->get_building()->get_size(uint8(rotate));
	const koord origin = fab->get_pos().get_2d();
	if (info->placement == factory_desc_t::water) {
		// A station may not come into being here; the factory then stands without a dock, and
		// nothing else is undone.
		const halthandle_t halt = haltestelle_t::create(origin, world->get_public_player());
		if (halt.is_bound()) {
			for (sint16 x = 0; x < size.x; x++) {
				for (sint16 y = 0; y < size.y; y++) {
					grund_t *gr = world->lookup_surface(origin + koord(x, y));
					// Only water squares that really carry a part of the building join the dock.
					// Squares of the footprint without a building, or with a way on them, stay out
					// of it.
					if (gr && gr->is_water() && !gr->hat_wege() && gr->suche_obj(obj_t::gebaeude)) {
						halt->add_grund(gr, true);
					}
				}
			}
			halt->set_name(fab->get_name());
			halt->recalc_station_type();
		}
	}
	else {
		for (sint16 x = 0; x < size.x; x++) {
			for (sint16 y = 0; y < size.y; y++) {
				// Stations whose list already covers a square of the new building were there
				// before the factory, so they have to be told to connect to it now. A station that
				// covers several of the squares is told several times.
				const planquadrat_t *plan = world->access(origin + koord(x, y));
				for (uint8 i = 0; plan && i < plan->get_halt_list_count(); i++) {
					if (plan->get_halt_list()[i].is_bound()) {
						plan->get_halt_list()[i]->verbinde_fabriken();
					}
				}
			}
		}
	}
	if (info->level != 0) {
		const settings_t &s = world->get_settings();
		// The cities are sorted in a list of their own, which leaves the order of the world's list
		// as it is.
		vector_tpl<stadt_t *> by_distance;
		for (stadt_t *city : world->get_cities()) {
			by_distance.append(city);
		}
		std::stable_sort(by_distance.begin(), by_distance.end(), [&](const stadt_t *a, const stadt_t *b) {
			return manhattan(origin, a->get_pos()) < manhattan(origin, b->get_pos());
		});
		for (stadt_t *city : by_distance) {
			// The nearest cities join regardless of distance until the minimum is reached; after
			// that only cities inside the radius join, up to the maximum. With a minimum of 1, a
			// maximum of 4 and a radius of 80, cities at 90 and 100 squares give one worker city,
			// the one at 90. Negative settings count as 0, since the cast to unsigned would
			// otherwise make them huge.
			if (fab->get_target_cities().get_count() >= uint32(std::max(s.factory_worker_maximum_towns, 0))) {
				break;
			}
			if (fab->get_target_cities().get_count() < uint32(std::max(s.factory_worker_minimum_towns, 0)) ||
			    manhattan(origin, city->get_pos()) < s.factory_worker_radius) {
				fab->add_target_city(city);
			}
		}
	}
	return fab;
}

// Works in turn with build_chain_link(): this method places one factory and asks for its inputs,
// and that one calls back here for each supplier it has to build, with the consumer as parent. The
// recursion ends at factories without inputs. A null parent marks the outermost call, the only one
// that may turn the world.
int factory_builder_t::build_link(koord3d *parent, const factory_desc_t *info, sint32 initial_prod_base, sint32 rotate,
    koord3d *pos, player_t *owner, sint32 number_of_chains, bool ignore_climate)
{
	karte_t *world = karte_t::world;
	if (!info || (info->placement == factory_desc_t::city && world->get_cities().empty())) {
		return 0;
	}
	// A chain that cannot turn is built in a rotation in which the world can be saved, or saving would turn
	// it and break it.
	const uint8 rotation_before = world->get_settings().rotation;
	bool turned = false;
	// Turning is left to the outermost call, because further down the positions of the consumers
	// are already held in coordinates of the current rotation.
	if (!parent && world->is_unsaveable() && !can_factory_tree_rotate(info)) {
		const sint16 extent = info->get_building()->get_size(uint8(rotate)).y;
		// Three turns reach all the other rotations; if none of them can be saved, the chain is
		// built in the last one.
		for (int i = 0; i < 3 && world->is_unsaveable(); i++) {
			pos->rotate90(sint16(world->get_size().y - extent));
			world->rotate90();
			turned = true;
		}
		report_unsaveable(world);
	}
	if (info->placement == factory_desc_t::city) {
		const building_desc_t *building = info->get_building();
		const stadt_t *city = world->find_nearest_city(pos->get_2d());
		if (!city) {
			return 0;
		}
		// The full mask lets the search accept all climates.
		const climate_bits cl = ignore_climate ? climate_bits(255) : building->allowed_climates;
		const bool square = building->size.x == building->size.y;
		const bool may_turn = building->layouts >= 2 && !square && can_rotate(building);
		factory_site_searcher_t searcher(world, factory_desc_t::city);
		const koord size = building->get_size(0);
		const koord k = searcher.find_place(city->get_pos(), size.x, size.y, cl);
		koord k_turned = koord::invalid;
		// The turned footprint is tried when the upright one found no place, and otherwise in half
		// of the cases, so that both directions turn up in cities.
		if (may_turn && (k == koord::invalid || velrand(256) < 128)) {
			k_turned = searcher.find_place(city->get_pos(), size.y, size.x, cl);
		}
		// The rotation passed in is dropped for a city factory. Odd layouts lie across and even
		// ones upright, so the lowest bit must match the footprint that was found: with four
		// layouts a draw of 2 becomes 3 on a turned site, and a draw of 3 becomes 2 on an upright
		// one. A square building keeps its draw.
		rotate = sint32(velrand(building->layouts));
		koord site = k;
		if (k_turned != koord::invalid) {
			rotate |= 1;
			site = k_turned;
		}
		else if (!square) {
			rotate &= 2;
		}
		if (!can_rotate(building)) {
			rotate = 0;
		}
		// Without a site nothing has been built yet, so it is enough to turn the world back and
		// report 0.
		const grund_t *gr = site != koord::invalid ? world->lookup_surface(site) : nullptr;
		if (!gr) {
			turn_back(world, rotation_before, turned, pos);
			return 0;
		}
		*pos = gr->get_pos();
	}
	dbg->message("factory_builder_t::build_link()", "Construction of %s at (%i,%i).", info->get_name(), pos->x, pos->y);
	fabrik_t *fab = build_factory(parent, info, initial_prod_base, rotate, *pos, owner);
	int n = 1;
	// The smaller of the two limits counts: a caller that passes 1 gets the first input only,
	// while 10000 in practice means all inputs.
	for (sint32 i = 0; i < number_of_chains && i < info->supplier_count; i++) {
		n += build_chain_link(fab, info, i, owner);
		interrupt_check("factory_builder_t::build_link");
	}
	// Turning back waits until the whole chain stands, since the coordinates handed down to the
	// suppliers hold only for the turned map.
	if (!parent) {
		dbg->message("factory_builder_t::build_link()", "update map");
		turn_back(world, rotation_before, turned, pos);
	}
	return n;
}

// Works in three steps: producers on the map with something to spare are linked first, then new
// ones are built for the remaining need, and last the links of the exhausted producers are shared
// out. The result counts new factories only, so 0 may also mean that existing producers were
// enough.
int factory_builder_t::build_chain_link(
    const fabrik_t *our_fab, const factory_desc_t *info, sint32 supplier_nr, player_t *owner)
{
	const char *const who = "factory_builder_t::build_chain_link()";
	karte_t *world = karte_t::world;
	const factory_supplier_desc_t *slot = info->get_supplier(uint16(supplier_nr));
	const goods_desc_t *goods = slot->get_goods();
	const uint16 time = timeline_date(world);
	if (count_producers(goods, time) == 0) {
		dbg->error(who, "No producer for %s found, chain incomplete!", goods->get_name());
		return 0;
	}
	const koord our_pos = our_fab->get_pos().get_2d();
	// Need and supply are both a slot's factor times the base production, which makes them
	// comparable. A consumption of 100 at a base production of 50 needs 5000.
	sint64 need = sint64(slot->consumption) * our_fab->get_base_production();
	const uint32 lcount = slot->supplier_count;
	uint32 count = 0;
	dbg->message(who, "supplier_count %i, lcount %i (need %lli of %s)", info->supplier_count, lcount,
	    static_cast<long long>(need), goods->get_name());

	vector_tpl<fabrik_t *> crossconnected;
	vector_tpl<std::pair<koord, sint32>> shared_consumers;
	for (fabrik_t *p : world->get_fab_list()) {
		// A supplier_count of 0 sets no fixed number: suppliers are added until the need is met.
		// Otherwise the count decides here, even when the need is already covered.
		if (!(count < lcount || (lcount == 0 && need > 0))) {
			break;
		}
		// A negative stock is taken to mean that the factory does not handle the goods. A consumer
		// may stock them too, so the output slots are asked as well.
		if (p->vorrat_an(goods) < 0 || manhattan(p->get_pos().get_2d(), our_pos) <= MIN_REUSE_DISTANCE ||
		    !output_of(p, goods) || p->get_lieferziele().get_count() >= MAX_REUSE_CONSUMERS) {
			continue;
		}
		// What the producer has left is its output less the full demand of its present consumers.
		// An output of 20000 with two consumers of 8000 each leaves 4000 for this factory.
		sint64 supply = sint64(product_factor(p, goods)) * p->get_base_production();
		for (const koord c : p->get_lieferziele()) {
			if (supply < 1) {
				break;
			}
			if (const fabrik_t *consumer = fabrik_t::get_fab(c)) {
				supply -= sint64(supplier_consumption(consumer, goods)) * consumer->get_base_production();
			}
		}
		if (supply >= 1) {
			p->add_lieferziel(our_pos);
			dbg->message(who, "supplier %s can supply approx %lli of %s to us", p->get_name(),
			    static_cast<long long>(supply), goods->get_name());
			need -= supply;
			count++;
		}
		else if (sint32(velrand(100)) < world->get_settings().crossconnect_factories_percentage) {
			crossconnected.append(p);
			for (const koord c : p->get_lieferziele()) {
				auto found = std::ranges::find_if(shared_consumers, [c](const auto &e) { return e.first == c; });
				if (found != shared_consumers.end()) {
					found->second++;
				}
				else {
					shared_consumers.append({c, 1});
				}
			}
			count++;
		}
	}

	int total = 0;
	vector_tpl<fabrik_t *> built;
	// The walk over the factory list is finished by now, which matters because build_link() adds
	// factories to that list.
	if ((count < lcount || lcount == 0) && need > 0) {
		weighted_vector_tpl<const factory_desc_t *> producers;
		find_producer(producers, goods, time);
		if (producers.empty()) {
			dbg->error(who, "no producer for %s!", goods->get_name());
		}
		// Counts down only when a site was found but no factory stands there afterwards. A
		// producer without a site is taken off the list instead.
		int retry = 25;
		bool relaxed = false;
		while (!producers.empty() && producers.get_sum_weight() > 0) {
			const factory_desc_t *d = pick_any_weighted(producers);
			const building_desc_t *building = d->get_building();
			const uint8 r = uint8(velrand(uint32(std::max<sint32>(building->layouts - 1, 0))));
			const koord size = building->get_size(r);
			koord3d site =
			    find_random_construction_site(our_pos, get_distance(), size, d->placement, building, relaxed, 20000);
			// The list shrinks by one producer for each failed search. When it runs empty it is
			// filled again and climates are ignored from then on; when it runs empty a second time
			// the search gives up.
			if (site == koord3d::invalid) {
				producers.remove(d);
				if (producers.empty()) {
					if (relaxed) {
						break;
					}
					relaxed = true;
					find_producer(producers, goods, time);
				}
				continue;
			}
			dbg->message(who, "Try to built supplier %s at (%i,%i) r=%i for %s.", d->get_name(), site.x, site.y, r,
			    info->get_name());
			koord3d parent = our_fab->get_pos();
			total += build_link(&parent, d, -1, r, &site, owner, 10000, relaxed);
			count++;
			// For a city factory build_link() chooses another site and writes it back, so the new
			// supplier is looked up at the position left in site, not at the one found above.
			fabrik_t *p = fabrik_t::get_fab(site.get_2d());
			if (!p) {
				dbg->message(who, "Failed to build at %s", site.get_str());
				retry--;
			}
			else {
				built.append(p);
				const sint64 supply = sint64(product_factor(p, goods)) * p->get_base_production();
				dbg->message(who, "new supplier %s can supply approx %lli of %s to us", p->get_name(),
				    static_cast<long long>(supply), goods->get_name());
				need -= supply;
			}
			interrupt_check("factory_builder_t::build_chain_link");
			// With a supplier_count of 0 and a need of 5000, suppliers of 3000 each bring the need
			// to 2000 and then to -1000, which ends the loop after two.
			if (retry < 1 || (lcount != 0 && count >= lcount) || need < 1) {
				break;
			}
		}
	}
	for (fabrik_t *p : crossconnected) {
		p->add_lieferziel(our_pos);
	}
	// The new suppliers also deliver to the consumers of the exhausted producers, to make up for
	// the goods that this factory now draws from them.
	for (fabrik_t *p : built) {
		for (uint32 i = 0; i < shared_consumers.get_count();) {
			shared_consumers[i].second--;
			p->add_lieferziel(shared_consumers[i].first);
			if (shared_consumers[i].second < 0) {
				shared_consumers.remove_at(i);
			}
			else {
				i++;
			}
		}
	}
	return total;
}

int factory_builder_t::increase_industry_density(bool tell_me)
{
	const char *const who = "factory_builder_t::increase_industry_density()";
	karte_t *world = karte_t::world;
	const uint16 time = timeline_date(world);
	fabrik_t *end_consumer = nullptr;
	// Only the first factory in the list without an output is looked at. If it needs nothing more,
	// or nothing can be linked to it, a new chain is started below.
	for (fabrik_t *fab : world->get_fab_list()) {
		if (fab->get_output().empty() && fab->get_desc()) {
			end_consumer = fab;
			break;
		}
	}
	if (end_consumer) {
		const factory_desc_t *desc = end_consumer->get_desc();
		// Ends up one past the last input that has a supplier. Of three inputs with only the first
		// one supplied, m is 1, and the search goes on with the second.
		uint32 m = 0;
		for (uint16 i = 0; i < desc->supplier_count; i++) {
			const goods_desc_t *goods = desc->get_supplier(i)->get_goods();
			for (const koord s : end_consumer->get_suppliers()) {
				const fabrik_t *supplier = fabrik_t::get_fab(s);
				if (supplier && supplier->vorrat_an(goods) >= 0) {
					m = i + 1u;
					break;
				}
			}
		}
		if (m < desc->supplier_count) {
			const uint8 rotation_before = world->get_settings().rotation;
			bool turned = false;
			if (world->is_unsaveable() && !can_factory_tree_rotate(desc)) {
				for (int i = 0; i < 3 && world->is_unsaveable(); i++) {
					world->rotate90();
					turned = true;
				}
				report_unsaveable(world);
			}
			const uint32 before = end_consumer->get_suppliers().get_count();
			int built = 0;
			// Stops at the first input that gains a supplier, so one call extends the chain by one
			// input. The list of suppliers is compared, not the number built, because linking an
			// existing producer builds nothing.
			for (uint32 i = m; i < desc->supplier_count && end_consumer->get_suppliers().get_count() == before; i++) {
				built += build_chain_link(end_consumer, desc, sint32(i), world->get_public_player());
			}
			turn_back(world, rotation_before, turned, nullptr);
			if (end_consumer->get_suppliers().get_count() > before) {
				dbg->message(who, "added ware %i to factory %s", m + 1, end_consumer->get_name());
				if (tell_me) {
					const stadt_t *city = world->find_nearest_city(end_consumer->get_pos().get_2d());
					post_news("Factory chain extended\nfor %s near\n%s built with\n%i factories.",
					    translator::translate(end_consumer->get_name()),
					    city ? city->get_name() : translator::translate("nowhere"), built,
					    end_consumer->get_pos().get_2d(), desc);
				}
				return built;
			}
		}
	}

	// The total starts at 1 to keep the division below from failing on a map without demand. Power
	// plants are left out of it: 50 electric against 250 other gives 50000 / 251 = 199 per mille.
	sint64 electric = 0, total = 1;
	for (const fabrik_t *fab : world->get_fab_list()) {
		const sint64 demand = fab->get_scaled_electric_demand() >> 10;
		if (fab->get_desc() && fab->get_desc()->is_electricity_producer()) {
			electric += demand;
		}
		else {
			total += demand;
		}
	}
	const sint64 promille = electric * 1000 / total;
	dbg->message(who, "production of electricity/total production is %lli/%lli (%lli o/oo)",
	    static_cast<long long>(electric), static_cast<long long>(total), static_cast<long long>(promille));
	const koord map = world->get_size();
	// Stage 1 draws power plants only and is skipped when their share is above the setting. If it
	// places nothing, stage 2 draws the other consumers.
	for (int stage = world->get_settings().electric_promille < promille ? 2 : 1; stage <= 2; stage++) {
		int tries = 20;
		bool relaxed = false;
		while (tries > 0) {
			const factory_desc_t *c = get_random_consumer(stage == 1, ALL_CLIMATES, time);
			if (!c || (c->placement == factory_desc_t::city && world->get_cities().empty())) {
				tries--;
				continue;
			}
			const building_desc_t *building = c->get_building();
			const sint32 r = sint32(velrand(building->layouts));
			const koord size = building->get_size(uint8(r));
			koord centre;
			sint32 radius;
			uint32 max_tries;
			if (c->placement == factory_desc_t::city) {
				const stadt_t *city = pick_any_weighted(world->get_cities());
				const koord lo = city->get_linksoben(), ur = city->get_rechtsunten();
				centre = koord(sint16(lo.x / 2 + ur.x / 2), sint16(lo.y / 2 + ur.y / 2));
				radius = std::max(ur.x - lo.x, ur.y - lo.y) / 2;
				max_tries = 1000;
			}
			else {
				// The square around the centre covers the whole map and may reach beyond it: a map
				// of 256 by 128 gives the centre (128, 64) and the radius 128. Positions outside
				// fail the site check.
				centre = koord(sint16(map.x / 2), sint16(map.y / 2));
				radius = std::max(map.x, map.y) / 2;
				max_tries = 10000;
			}
			koord3d site =
			    find_random_construction_site(centre, radius, size, c->placement, building, relaxed, max_tries);
			if (world->is_within_limits(site.get_2d()) && world->lookup(site)) {
				// Only the first input is supplied now; later calls find this consumer unfinished
				// and add the others one at a time.
				const int built = build_link(nullptr, c, -1, r, &site, world->get_public_player(), 1, relaxed);
				if (built > 0) {
					if (tell_me) {
						const fabrik_t *fab = fabrik_t::get_fab(site.get_2d());
						const char *place = fab && !fab->get_target_cities().empty()
						    ? fab->get_target_cities()[0]->get_name()
						    : translator::translate("nowhere");
						post_news("New factory chain\nfor %s near\n%s built with\n%i factories.",
						    translator::translate(fab ? fab->get_name() : c->get_name()), place, built, site.get_2d(),
						    c);
					}
					return built;
				}
				tries--;
			}
			else if (tries == 1 && !relaxed) {
				relaxed = true;
				tries = 19;
			}
			else {
				tries--;
			}
		}
	}
	dbg->warning(who, "No suitable city industry found => pak missing something?");
	return 0;
}
