// The factory record of a saved game and the completion after loading.
#include <algorithm>

#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "velcity.h"
#include "velfab_internal.h"

using namespace velfab;

namespace {

/// Far more than any pak set gives one factory, and a bound on what a damaged file can make us allocate.
constexpr sint32 MAX_SLOTS = 255;
// Bounds the counts of consumers and of target cities; a larger count ends the load as corrupt.
constexpr sint32 MAX_LINKS = 65535;

/// Old files store storage and consumption as goods << 10.
void rdwr_old_amount(loadsave_t *file, sint64 &value)
{
	if (file->is_saving()) {
		// In memory the amount is goods << 18, so one whole goods, 262144, is stored as 1024 and
		// comes back as 1024 << 8. Loading takes the low 32 bits of the stored number as unsigned.
		sint64 stored = value >> 8;
		file->rdwr_longlong(stored);
	}
	else {
		sint64 stored = 0;
		file->rdwr_longlong(stored);
		value = sint64(uint64(uint32(stored)) << 8);
	}
}

} // namespace

bool ware_production_t::rdwr(loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	// Files before 110005 hold no statistics and those before 112001 lack a column; starting from
	// cleared values covers what is absent.
	if (file->is_loading()) {
		init_stats();
	}
	const int columns = v >= 112001 ? 4 : v >= 110005 ? 3 : 0;
	// In the file the columns form the outer loop, although the array is indexed by month first.
	// Swapping the loops would mix up the values of existing saved games.
	for (int c = 0; c < columns; c++) {
		for (int m = 0; m < MAX_MONTH; m++) {
			if (v <= 120000 && (c == GOODS_STAT_STORAGE || c == GOODS_STAT_CONSUMED)) {
				rdwr_old_amount(file, statistics[m][c]);
			}
			else {
				file->rdwr_longlong(statistics[m][c]);
			}
			if (!loadsave_t::is_possible_amount(statistics[m][c])) {
				file->report_corrupt("ware_production_t::rdwr()", "impossible goods statistics %lld",
				    static_cast<long long>(statistics[m][c]));
				return false;
			}
		}
	}
	if (columns) {
		file->rdwr_longlong(weighted_sum_storage);
	}
	if (file->is_loading()) {
		// The transit count of the current month starts at 0, whatever the file held.
		statistics[0][GOODS_STAT_TRANSIT] = 0;
	}
	return true;
}

void fabrik_t::arrival_statistics_t::rdwr(loadsave_t *file)
{
	if (file->get_version_number() < 110005) {
		if (file->is_loading()) {
			init();
		}
		return;
	}
	for (uint16 &slot : slots) {
		file->rdwr_short(slot);
	}
	file->rdwr_short(current_slot);
	file->rdwr_short(active_slots);
	if (file->is_loading()) {
		// current_slot has to be a valid index, whereas active_slots is a count and may equal
		// SLOT_COUNT. Anything beyond starts the statistics over.
		if (current_slot >= SLOT_COUNT || active_slots > SLOT_COUNT) {
			file->report_corrupt(
			    "fabrik_t::arrival_statistics_t::rdwr()", "arrival slot %u of %u", current_slot, active_slots);
			init();
			return;
		}
		// The sum is not in the file and is rebuilt from the slots, so that it agrees with them.
		// scaled_demand stays 0 until finish_rd sets the production.
		aggregate_arrival = 0;
		for (const uint16 slot : slots) {
			aggregate_arrival += slot;
		}
		scaled_demand = 0;
	}
}

// Reads the record and places the building; capacities, demands and the consumers' supplier
// entries wait for finish_rd. A null desc afterwards marks a factory that cannot be used, be it
// for an unreadable record, an unknown descriptor or a position off the map.
fabrik_t::fabrik_t(loadsave_t *file)
{
	pos = koord3d::invalid;
	origin_pos = koord3d(0, 0, 0);
	if (!rdwr(file)) {
		desc = nullptr;
		return;
	}
	// The whole record has been read by now even without a descriptor, so the file stands at
	// whatever follows it.
	if (!desc) {
		dbg->warning(
		    "fabrik_t::fabrik_t()", "No pak-file for factory at (%s) - will not be built!", origin_pos.get_str());
		return;
	}
	if (!karte_t::world->is_within_limits(origin_pos.get_2d())) {
		dbg->warning("fabrik_t::fabrik_t()", "%s is not a valid position! (Will not be built!)", origin_pos.get_str());
		desc = nullptr;
		return;
	}
	build(rotation, false, false);
	const koord size = desc->get_building()->get_size(rotation);
	for (sint16 x = 0; x < size.x; x++) {
		for (sint16 y = 0; y < size.y; y++) {
			const grund_t *gr = karte_t::world->lookup_surface(pos.get_2d() + koord(x, y));
			if (auto *gb = gr ? static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr) {
				gb->add_alter(10000);
				// The map's finish books the maintenance of every building on it, these tiles too: what building
				// them booked would count them twice.
				if (player_t *tile_owner = gb->get_fabrik() == this ? gb->get_owner() : nullptr) {
					const building_desc_t *building = gb->get_tile()->building;
					tile_owner->add_maintenance(
					    -building->get_maintenance(karte_t::world->get_settings()), building->get_finance_waytype());
				}
			}
		}
	}
	// From edition 29 on, rdwr has read these values and they must be kept; older files lack them.
	if (file->get_edition_number() < 29) {
		distribution_timer = production_since_smoke = production_remainder = 0;
		is_producing = 0;
	}
	total_input = total_transit = total_output = 0;
	// The transformer is not part of the record. Until one is set, the power getters answer 0.
	transformer = nullptr;
	status = 4;
	last_sound_time = karte_t::world->get_ticks();
}

namespace {

/// After a count difference or mismatch: slot i takes the first unused saved slot of the descriptor's goods.
template <class slot_desc_t>
void match_slots_by_goods(array_tpl<ware_production_t> &slots, uint32 count, const slot_desc_t *(*slot_desc)(uint32))
{
	// The loop overwrites slots, so it searches a copy. Saved slots coal, iron against a
	// descriptor with iron, coal give slot 0 the saved slot 1 and slot 1 the saved slot 0. The
	// list of used slots lets two slots of the same goods take two different saved ones. The array
	// must hold at least count slots on entry.
	const array_tpl<ware_production_t> copy = slots;
	vector_tpl<uint32> used;
	for (uint32 i = 0; i < count; i++) {
		const goods_desc_t *goods = slot_desc(i)->get_goods();
		bool found = false;
		for (uint32 k = 0; k < copy.get_count() && !found; k++) {
			if (copy[k].type == goods && !used.is_contained(k)) {
				slots[i] = copy[k];
				used.append(k);
				found = true;
			}
		}
		if (!found) {
			slots[i].type = goods;
		}
	}
}

// match_slots_by_goods takes a plain function pointer, which cannot carry a descriptor with it.
// This pointer has to be set before each call.
const factory_desc_t *matching_desc = nullptr;
const factory_supplier_desc_t *supplier_of(uint32 i)
{
	return matching_desc->get_supplier(uint16(i));
}
const factory_product_desc_t *product_of(uint32 i)
{
	return matching_desc->get_product(uint16(i));
}

} // namespace

// Reads or writes the input slots and, after loading, fits them to the descriptor. The order of
// the calls on file is the format of the record. False means that reading cannot go on.
bool fabrik_t::rdwr_inputs(loadsave_t *file, uint32 v)
{
	const uint8 mode = jit();
	sint32 count = sint32(input.get_count());
	file->rdwr_long(count);
	if (count < 0 || count > MAX_SLOTS) {
		file->report_corrupt("fabrik_t::rdwr()", "%i input slots", count);
		return false;
	}
	if (file->is_loading()) {
		input.resize(uint32(count));
	}
	bool mismatch = false;
	for (sint32 i = 0; i < count; i++) {
		ware_production_t &in = input[uint32(i)];
		const uint32 consumption = supplier_consumption(uint32(i));
		char goods_name[256] = {};
		if (file->is_saving()) {
			const char *n = in.type ? in.type->get_name() : "None";
			file->rdwr_str(n);
		}
		else {
			file->rdwr_str(goods_name, sizeof(goods_name));
		}
		sint32 stock = in.stock;
		// Up to 120000 the file holds the stock as goods << 10, independent of the consumption. At
		// consumption 512 a stock of 1024 is written as 2048, and 2048 * 256 / 512 gives 1024
		// again. When loading, the value computed here is replaced by the one read.
		if (v <= 120000) {
			stock = sint32((sint64(in.stock) * consumption) >> 8);
		}
		file->rdwr_long(stock);
		if (file->is_loading() && v <= 120000) {
			stock = sint32(sint64(stock) * 256 / consumption);
		}
		if (v <= 110004) {
			file->rdwr_long(in.capacity);
		}
		// Whether this value is in the file depends on the just-in-time setting. The settings must
		// therefore be in place before a factory is loaded and agree with those at saving, or the
		// rest of the record would be read out of step.
		if (mode >= 2 && v >= 120001) {
			file->rdwr_long(in.shared);
		}
		if (!in.rdwr(file)) {
			return false;
		}
		if (file->is_loading()) {
			in.type = goods_manager_t::get_info(goods_name);
			if (mode < 2) {
				in.shared = 0;
			}
			if (desc && uint32(i) < desc->supplier_count) {
				// Holds the stock between 0 and 15000 goods; at consumption 256 the upper end is
				// 15360000 units.
				const sint32 limit = goods_to_units(15000, consumption);
				in.stock = std::clamp(stock, 0, limit);
				const goods_desc_t *wanted = desc->get_supplier(uint16(i))->get_goods();
				if (wanted != in.type) {
					dbg->warning("fabrik_t::rdwr", "Factory at %s: producer[%d] mismatch in savegame=%s/%s, in pak=%s",
					    origin_pos.get_fullstr(), i, goods_name, in.type ? in.type->get_name() : "",
					    wanted ? wanted->get_name() : "");
					// Sorted out after the loop, once all saved slots are in memory.
					mismatch = true;
				}
			}
			else {
				if (desc) {
					dbg->warning("fabrik_t::rdwr", "Factory at %s requested producer for %s but has none!",
					    origin_pos.get_fullstr(), goods_name);
				}
				in.stock = 0;
			}
		}
	}
	if (file->is_loading() && desc && (uint32(count) != desc->supplier_count || mismatch)) {
		if (uint32(count) != desc->supplier_count) {
			dbg->warning("fabrik_t::rdwr", "Mismatch of input slot count for factory %s at %s: savegame = %d, pak = %d",
			    get_name(), origin_pos.get_fullstr(), count, desc->supplier_count);
		}
		// Takes the larger of both counts, so that no saved slot is lost before it is matched and
		// each slot of the descriptor has a place. The cut to the descriptor's count follows.
		input.resize(std::max<uint32>(desc->supplier_count, input.get_count()));
		matching_desc = desc;
		match_slots_by_goods(input, desc->supplier_count, &supplier_of);
		input.resize(desc->supplier_count);
	}
	return true;
}

bool fabrik_t::rdwr_outputs(loadsave_t *file, uint32 v)
{
	sint32 count = sint32(output.get_count());
	file->rdwr_long(count);
	if (count < 0 || count > MAX_SLOTS) {
		file->report_corrupt("fabrik_t::rdwr()", "%i output slots", count);
		return false;
	}
	if (file->is_loading()) {
		output.resize(uint32(count));
	}
	bool mismatch = false;
	for (sint32 i = 0; i < count; i++) {
		ware_production_t &out = output[uint32(i)];
		const uint32 factor = product_factor(uint32(i));
		char goods_name[256] = {};
		if (file->is_saving()) {
			const char *n = out.type ? out.type->get_name() : "None";
			file->rdwr_str(n);
		}
		else {
			file->rdwr_str(goods_name, sizeof(goods_name));
		}
		sint32 stock = out.stock;
		if (v <= 120000) {
			stock = sint32((sint64(out.stock) * factor) >> 8);
		}
		file->rdwr_long(stock);
		if (file->is_loading() && v <= 120000) {
			stock = sint32(sint64(stock) * 256 / factor);
		}
		if (v <= 110004) {
			file->rdwr_long(out.capacity);
			// Files this old repeat two months of received goods here. The locals keep the file in
			// step; what is read into them is not used.
			sint32 received_now = sint32(out.statistics[0][GOODS_STAT_RECEIVED]);
			sint32 received_before = sint32(out.statistics[1][GOODS_STAT_RECEIVED]);
			file->rdwr_long(received_now);
			file->rdwr_long(received_before);
		}
		if (!out.rdwr(file)) {
			return false;
		}
		if (file->is_loading()) {
			out.type = goods_manager_t::get_info(goods_name);
			if (desc && uint32(i) < desc->product_count) {
				// A negative stock becomes 0. The cut to the capacity waits for finish_rd, which
				// computes the capacities first and makes that cut in mode 2.
				out.stock = std::max(stock, 0);
				const goods_desc_t *wanted = desc->get_product(uint16(i))->get_goods();
				if (wanted != out.type) {
					dbg->warning("fabrik_t::rdwr", "Factory at %s: consumer[%d] mismatch in savegame=%s/%s, in pak=%s",
					    origin_pos.get_fullstr(), i, goods_name, out.type ? out.type->get_name() : "",
					    wanted ? wanted->get_name() : "");
					mismatch = true;
				}
			}
			else {
				if (desc) {
					dbg->warning("fabrik_t::rdwr", "Factory at %s requested consumer for %s but has none!",
					    origin_pos.get_fullstr(), goods_name);
				}
				out.stock = 0;
			}
		}
	}
	if (file->is_loading() && desc && (uint32(count) != desc->product_count || mismatch)) {
		if (uint32(count) != desc->product_count) {
			dbg->warning("fabrik_t::rdwr",
			    "Mismatch of output slot count for factory %s at %s: savegame = %d, pak = %d", get_name(),
			    origin_pos.get_fullstr(), count, desc->product_count);
		}
		output.resize(std::max<uint32>(desc->product_count, output.get_count()));
		matching_desc = desc;
		match_slots_by_goods(output, desc->product_count, &product_of);
		output.resize(desc->product_count);
	}
	return true;
}

void fabrik_t::rdwr_owner(loadsave_t *file)
{
	sint32 owner_n = owner ? sint32(owner->get_player_nr()) : sint32(player_t::PLAYER_UNOWNED);
	file->rdwr_long(owner_n);
	if (file->is_loading()) {
		// -1 stands for the public player. The modulo brings other numbers into the range of
		// players: with 16 of them, 18 becomes 2.
		owner = owner_n == -1 ? karte_t::world->get_public_player()
		                      : karte_t::world->get_player(uint8(uint32(owner_n) % player_t::MAX_PLAYER_COUNT));
	}
}

// Reading and writing share one sequence of calls, which is therefore the file format; the version
// tests decide which parts exist. A missing descriptor does not stop the reading, because what
// follows in the file has to stay in step.
bool fabrik_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "fabrik_t");
	const uint32 v = file->get_version_number();
	if (file->is_saving()) {
		const char *n = desc ? desc->get_name() : "";
		file->rdwr_str(n);
	}
	else {
		char desc_name[256] = {};
		file->rdwr_str(desc_name, sizeof(desc_name));
		dbg->message("fabrik_t::rdwr()", "loading factory '%s'", desc_name);
		desc = factory_builder_t::get_desc(desc_name);
		if (!desc) {
			desc = factory_builder_t::get_desc(translator::compatibility_name(desc_name));
		}
		if (!desc) {
			dbg->warning("fabrik_t::rdwr()", "Pak-file for factory '%s' missing!", desc_name);
			karte_t::add_missing_paks(desc_name, karte_t::MISSING_FACTORY);
		}
	}
	origin_pos.rdwr(file);
	file->rdwr_byte(rotation);
	if (!rdwr_inputs(file, v) || !rdwr_outputs(file, v)) {
		return false;
	}
	rdwr_owner(file);
	file->rdwr_long(base_production);
	if (v <= 110004) {
		file->rdwr_placeholder<sint32>(prodfactor_electric / 16 + 16);
	}
	if (v >= 99017 && v <= 120003) {
		file->rdwr_placeholder<sint32>(0);
		if (v >= 120001) {
			file->rdwr_placeholder<sint32>(0);
		}
	}
	// Production in files this old is multiplied by twice the building's area: 10 on an area of 4
	// becomes 80. Without a descriptor the area counts as 1.
	if (file->is_loading() && v <= 86000) {
		const sint32 area = desc ? desc->get_building()->get_area() : 1;
		base_production *= area * 2;
		dbg->message("fabrik_t::rdwr()", "correction of production by %i", area * 2);
	}

	sint32 count = sint32(lieferziele.get_count());
	file->rdwr_long(count);
	if (count < 0 || count > MAX_LINKS) {
		file->report_corrupt("fabrik_t::rdwr()", "%i consumers", count);
		return false;
	}
	if (file->is_loading()) {
		lieferziele.clear();
		for (sint32 i = 0; i < count; i++) {
			koord k;
			k.rdwr(file);
			// Appended in the saved order. In the loading constructor pos is still invalid at this
			// point, so insert_by_distance would have nothing to measure from.
			lieferziele.append(k);
		}
	}
	else {
		for (koord &k : lieferziele) {
			k.rdwr(file);
		}
	}
	if (v >= 112002) {
		file->rdwr_long(lieferziele_active);
	}
	// The list had to be read to get past it; finish_rd builds the links anew from all factories.
	if (file->is_loading() && settings().crossconnect_factories) {
		lieferziele.clear();
	}

	if (v >= 99010) {
		uint16 field_count = uint16(fields.get_count());
		file->rdwr_short(field_count);
		const field_group_desc_t *group = desc ? desc->get_field_group() : nullptr;
		if (file->is_loading()) {
			fields.clear();
		}
		for (uint16 i = 0; i < field_count; i++) {
			field_data_t f = file->is_saving() ? fields[i] : field_data_t();
			f.location.rdwr(file);
			if (v >= 102003) {
				file->rdwr_short(f.field_class_index);
			}
			// Without a field group the entries are read and dropped. A class index that the
			// descriptor does not have falls back to 0.
			if (file->is_loading() && group) {
				if (f.field_class_index >= group->field_classes) {
					f.field_class_index = 0;
				}
				fields.append(f);
			}
		}
	}

	if (v >= 99014) {
		sint32 city_count = sint32(target_cities.get_count());
		file->rdwr_long(city_count);
		const weighted_vector_tpl<stadt_t *> &cities = karte_t::world->get_cities();
		if (city_count < 0 || city_count > MAX_LINKS) {
			file->report_corrupt("fabrik_t::rdwr()", "%i target cities", city_count);
			return false;
		}
		if (file->is_loading()) {
			target_cities.clear();
		}
		for (sint32 i = 0; i < city_count; i++) {
			sint32 index = 0;
			if (file->is_saving()) {
				// Cities are stored by their index in the world's list, so that list has to be
				// filled, in the saved order, before a factory is loaded.
				index = sint32(cities.index_of(target_cities[uint32(i)]));
			}
			file->rdwr_long(index);
			if (file->is_loading()) {
				if (index < 0 || uint32(index) >= cities.get_count()) {
					file->report_corrupt("fabrik_t::rdwr()", "target city %i of %u cities", index, cities.get_count());
					return false;
				}
				target_cities.append(cities[uint32(index)]);
			}
		}
		if (v >= 110005) {
			file->rdwr_short(expansion_count);
			for (int c = 0; c < MAX_FAB_STAT; c++) {
				for (int m = 0; m < MAX_MONTH; m++) {
					file->rdwr_longlong(statistics[m][c]);
				}
			}
			file->rdwr_longlong(weighted_sum_production);
			file->rdwr_longlong(weighted_sum_boost_electric);
			file->rdwr_longlong(weighted_sum_boost_pax);
			file->rdwr_longlong(weighted_sum_boost_mail);
			file->rdwr_longlong(weighted_sum_power);
			file->rdwr_longlong(aggregate_weight);
			file->rdwr_long(arrival_timer);
		}
	}
	if (file->is_loading()) {
		if (v < 99014) {
			target_cities.clear();
		}
		if (v < 110005) {
			expansion_count = 0;
			init_stats();
			arrival_timer = 0;
		}
	}
	pax_arrivals.rdwr(file);
	mail_arrivals.rdwr(file);
	if (v >= 110007) {
		file->rdwr_byte(activity_count);
		if (file->is_saving()) {
			const char *n = !name.empty() ? name.c_str() : desc ? desc->get_name() : "";
			file->rdwr_str(n);
		}
		else {
			char loaded[256] = {};
			file->rdwr_str(loaded, sizeof(loaded));
			// An empty name stands for the descriptor's own, as the saving branch shows, so a
			// loaded name equal to it is not kept as a separate one.
			name = desc && strcmp(loaded, desc->get_name()) == 0 ? std::string() : std::string(loaded);
		}
	}
	else if (file->is_loading()) {
		activity_count = 0;
	}
	// What production and distribution carry from step to step, and the consumer each product goes to next: a
	// load that began them afresh would produce, deliver and grow on other steps than the saved game.
	if (file->get_edition_number() >= 29) {
		file->rdwr(distribution_timer, production_since_smoke, production_remainder, is_producing);
		for (ware_production_t &out : output) {
			file->rdwr(out.round_robin_offset);
		}
	}
	return !file->has_error();
}

// Completes a loaded factory. The other factories and the cities have to exist by now, since
// consumers are looked up by position and the cities are asked for their factory sets. The
// production comes first, as it sets the capacities against which the stocks are measured further
// down.
void fabrik_t::finish_rd()
{
	if (!desc) {
		return;
	}
	// The sum starts at 1. Fields yielding 20 and 30 give 51, so a base production of 40 rises to
	// 51, while 60 stays 60 and 0 stays 0.
	sint32 b = 1;
	if (const field_group_desc_t *group = desc->get_field_group()) {
		for (const field_data_t &f : fields) {
			if (const field_class_desc_t *c = group->get_field_class(f.field_class_index)) {
				b += c->production;
			}
		}
	}
	// The cities keep the demand split that was saved: it follows their sizes at the last month's change, and a
	// new split from today's sizes would make the loaded game differ from the saved one. Files without the cities'
	// factory sets get a new split.
	const bool demands_saved = std::all_of(target_cities.begin(), target_cities.end(), [this](stadt_t *city) {
		return city->get_factories_pax().get_entry(this) && city->get_factories_mail().get_entry(this);
	});
	// The fields raise a working factory's production to their own; a factory placed with production 0 stays
	// idle as it was saved.
	const sint32 production = base_production == 0 ? 0 : std::max(base_production, b);
	if (demands_saved) {
		set_base_production_keeping_city_demands(production);
	}
	else {
		set_base_production(production);
	}
	if (settings().crossconnect_factories) {
		for (fabrik_t *fab : karte_t::world->get_fab_list()) {
			if (fab != this && fab->desc) {
				for (const ware_production_t &out : output) {
					if (fab->input_vorrat_an(out.type) >= 0) {
						add_lieferziel(fab->pos.get_2d());
						// One goods in common makes the link, and add_lieferziel has entered the
						// other side as well.
						break;
					}
				}
			}
		}
	}
	else {
		for (uint32 i = 0; i < lieferziele.get_count();) {
			if (fabrik_t *consumer = get_fab(lieferziele[i])) {
				// add_lieferziel would return at once, since the target is already listed, so the
				// consumer's side is entered directly.
				consumer->add_supplier(pos.get_2d());
				// The lists compare by coordinates, so the entry takes the consumer's own pos, the
				// one add_supplier and add_all_suppliers pass on.
				lieferziele[i] = consumer->pos.get_2d();
				i++;
			}
			else {
				dbg->warning("fabrik_t::finish_rd()", "No factory at expected position %s!", lieferziele[i].get_str());
				// No step forward here, because the next entry moves into index i.
				lieferziele.remove_at(i);
			}
		}
	}
	if (jit() < 2) {
		for (ware_production_t &in : input) {
			// A limit of 0 is none, as in the step's distribution pass.
			in.wants_goods = in.stock < in.capacity &&
			    (in.get_transit_limit() == 0 || in.statistics[0][GOODS_STAT_TRANSIT] < in.get_transit_limit());
		}
	}
	else {
		const sint32 pct = settings().maximum_intransit_percentage;
		for (ware_production_t &in : input) {
			in.stock = std::min(in.stock, in.capacity);
			in.wants_goods = in.get_demand_buffer() > 0;
			if (pct != 0) {
				// The demand buffer may leave the range from 0 to the capacity by up to g. With
				// capacity 1000 and 20 percent, g is 200: -350 becomes -200 and 1150 stays, but
				// 1250 falls back to 1000, not to 1200.
				const sint32 g = sint32(sint64(pct) * in.capacity / 100);
				if (in.demand_buffer() < -g) {
					in.demand_buffer() = -g;
				}
				else if (in.demand_buffer() > in.capacity + g) {
					in.demand_buffer() = in.capacity;
				}
			}
		}
		for (ware_production_t &out : output) {
			out.stock = std::min(out.stock, out.capacity);
		}
		// Setting the production has rebuilt the cache already, but stocks and demand buffers may
		// have been cut since.
		rebuild_inactive_cache();
	}
	if (boost_type == BOOST_POWER) {
		// The boost is taken from the present power satisfaction; without a transformer it is 0.
		prodfactor_electric = get_jit2_power_boost();
	}
}
