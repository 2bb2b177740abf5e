// A factory's fields, smoke and sound, and the texts of its window.
#include "boden/fundament.h"
#include "dataobj/translator.h"
#include "obj/field.h"
#include "obj/leitung.h"
#include "obj/wolke.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "velfab_internal.h"
#include "velhalt.h"
#include "velplan.h"
#include "velsound.h"

using namespace velfab;

namespace {

/// Plain, flat, natural land of an allowed climate whose objects all may go, or that carries a power line.
bool is_field_site(const karte_t &world, koord k, climate_bits climates)
{
	const planquadrat_t *plan = world.access(k);
	const grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
	if (!gr || gr->get_typ() != grund_t::boden || gr->get_grund_hang() != slope_t::flat || !gr->ist_natur() ||
	    !(climates & (1u << plan->get_climate()))) {
		return false;
	}
	// A power line settles the matter before the objects are looked at, because add_random_field
	// lifts the line off the tile and sets it on the new foundation.
	if (gr->suche_obj(obj_t::leitung)) {
		return true;
	}
	for (uint8 i = gr->get_first_obj_index(); i < gr->get_objlist().get_top(); i++) {
		// is_deletable answers nullptr for an object that may go; anything else rules the tile
		// out.
		if (gr->obj_bei(i)->is_deletable(nullptr) != nullptr) {
			return false;
		}
	}
	return true;
}

} // namespace

// Grows the factory by one field: picks a site near it, swaps the ground for a foundation and
// raises the base production by the yield of the field's class. The probability counts in
// ten-thousandths, so 2500 is one chance in four. False means that no field was added.
bool fabrik_t::add_random_field(uint16 probability)
{
	const field_group_desc_t *group = desc ? desc->get_field_group() : nullptr;
	// The draw comes last, so a factory without a field group or with its full number of fields
	// uses up no random number.
	if (!group || fields.get_count() >= group->max_fields || velrand(10000) >= probability) {
		return false;
	}
	karte_t &world = *karte_t::world;
	const building_desc_t *building = desc->get_building();
	const koord size = building->get_size(0);
	vector_tpl<koord> candidates;
	// The search widens ring by ring and ends with the nearest ring that has a site. For a 2x2
	// building, round 1 tests x and y from -1 to 2 and round 2 the edge of -2 to 3. Later rounds
	// skip the inner tiles, which the earlier ones have refused.
	for (sint16 i = 1; i < 10 && candidates.empty(); i++) {
		for (sint16 x = sint16(-i); x <= size.x + i - 1; x++) {
			for (sint16 y = sint16(-i); y <= size.y + i - 1; y++) {
				const bool border = x == -i || y == -i || x == size.x + i - 1 || y == size.y + i - 1;
				const koord k = pos.get_2d() + koord(x, y);
				if ((border || i == 1) && is_field_site(world, k, building->allowed_climates)) {
					candidates.append(k);
				}
			}
		}
	}
	if (candidates.empty()) {
		return false;
	}
	const koord k = candidates[velrand(candidates.get_count())];
	planquadrat_t *plan = world.access(k);
	grund_t *gr = plan->get_kartenboden();
	obj_t *line = gr->suche_obj(obj_t::leitung);
	if (line) {
		// The line has to leave the tile before obj_loesche_alle deletes what stands there.
		gr->obj_remove(line);
	}
	gr->obj_loesche_alle(nullptr);
	const uint16 class_index = group->field_class_indices.empty()
	    ? 0
	    : group->field_class_indices.at_weight(velrand(group->field_class_indices.get_sum_weight()));
	// The field is entered before set_base_production runs, because recalc_storage_capacities sums
	// the storage of the listed fields and must count this one.
	fields.append(field_data_t{k, class_index});
	auto *foundation = new fundament_t(gr->get_pos(), gr->get_grund_hang());
	plan->boden_ersetzen(gr, foundation);
	const field_class_desc_t *field_class = group->get_field_class(class_index);
	foundation->obj_add(new field_t(foundation->get_pos(), owner, field_class, this));
	set_base_production(base_production + (field_class ? field_class->production : 0));
	if (line) {
		foundation->obj_add(line);
	}
	foundation->calc_image();
	return true;
}

void fabrik_t::remove_field_at(koord k)
{
	for (uint32 i = 0; i < fields.get_count(); i++) {
		if (fields[i].location == k) {
			const field_group_desc_t *group = desc ? desc->get_field_group() : nullptr;
			// The class is looked up before remove_at, after which index i no longer names this
			// field. The removal in turn precedes set_base_production, so that the storage is
			// summed without it.
			const field_class_desc_t *c = group ? group->get_field_class(fields[i].field_class_index) : nullptr;
			fields.remove_at(i);
			set_base_production(base_production - (c ? c->production : 0));
			return;
		}
	}
}

void fabrik_t::add_field_at(koord k)
{
	if (!fields.is_contained(field_data_t{k, 0})) {
		fields.append(field_data_t{k, 0});
	}
}

void fabrik_t::smoke() const
{
	karte_t &world = *karte_t::world;
	// A factory without smoke still carries a smoke node, one without images.
	if (const factory_smoke_desc_t *rada = desc->get_smoke(); rada && rada->get_images()) {
		const building_desc_t *building = desc->get_building();
		const koord size = building->get_size(0);
		const uint8 layouts = std::max<uint8>(building->layouts, 1);
		// Turns the rotation into one of the cases below; at least one layout keeps the modulo
		// from dividing by zero. With 4 layouts, rotation 1 gives (4 - 1 + 16) % 4 = 3 and
		// rotation 3 gives 1.
		const uint8 b = uint8(std::min((4 - rotation + 4 * layouts) % layouts, 3));
		const koord p = rada->pos_off, o = rada->xy_off;
		koord tile, pixel;
		// Turns the smoke's tile within the footprint. For size 2x3 and tile (1, 0), case 1 gives
		// (2, 1), case 2 gives (0, 2) and case 3 gives (0, 0).
		switch (b) {
		case 1:
			tile = koord(sint16(size.y - 1 - p.y), p.x);
			pixel = koord(0, sint16(o.x / 2 + o.y));
			break;
		case 2:
			tile = koord(sint16(size.x - 1 - p.x), sint16(size.y - 1 - p.y));
			pixel = koord(sint16(-o.x), o.y);
			break;
		case 3:
			tile = koord(p.y, sint16(size.x - 1 - p.x));
			pixel = koord(0, sint16(o.y - o.x / 2));
			break;
		default:
			tile = p;
			pixel = o;
			break;
		}
		const sint16 r1 = sint16(vel_async_rand(7)), r2 = sint16(vel_async_rand(7));
		if (grund_t *gr = world.lookup_surface(origin_pos.get_2d() + tile)) {
			auto *cloud =
			    new wolke_t(gr->get_pos(), sint8(pixel.x + r1 - 3), sint8(pixel.y + r2 - 3), rada->get_images());
			if (gr->obj_add(cloud)) {
				world.sync_eyecandy_add(cloud);
			}
			else {
				// A refused cloud stands on no tile, and the flag has to say so before the
				// destructor runs.
				cloud->set_flag(obj_t::not_on_map);
				delete cloud;
			}
		}
	}
	if (desc->sound_id != NO_SOUND && world.get_ticks() > last_sound_time + desc->sound_interval) {
		world.play_sound_area_clipped(pos.get_2d(), uint16(desc->sound_id), FACTORY_SOUND);
	}
}

double fabrik_t::get_production_per_second() const
{
	// The boosts count in 256ths on top of a basic 256. A base of 256 with boosts of 128 in sum
	// gives 256 * 384 / 65536 = 1.5 units a second.
	return double(base_production) * double(256 + prodfactor_electric + prodfactor_pax + prodfactor_mail) / 65536.0;
}

void fabrik_t::info_prod(cbuffer_t &buf) const
{
	buf.clear();
	const sint64 monthly =
	    scale_by_month((sint64(base_production) * (256 + prodfactor_electric + prodfactor_pax + prodfactor_mail)) >> 8);
	buf.printf("%s: %lld%s\n", translator::translate("Durchsatz"), static_cast<long long>(monthly),
	    translator::translate("units/day"));
	buf.printf(translator::translate("Produces: %.1f units/minute"), get_production_per_second() * 60.0);
	const uint8 mode = jit();
	if (!output.empty()) {
		buf.append("\n\n");
		buf.append(translator::translate("Produktion"));
		for (uint32 i = 0; i < output.get_count(); i++) {
			const ware_production_t &out = output[i];
			const uint32 f = product_factor(i);
			const char *goods = out.type ? translator::translate(out.type->get_name()) : "";
			const char *unit = out.type ? translator::translate(out.type->get_mass_unit()) : "";
			buf.append("\n - ");
			if (mode < 2) {
				buf.printf("%s %u/%u%s", goods, units_to_goods(out.stock, f), units_to_goods(out.capacity, f), unit);
				if (out.type && out.type->catg != 0) {
					buf.printf(", %s", translator::translate(out.type->get_catg_name()));
				}
				// The factor as a rounded percentage, 256 being 100: 171 gives (17100 + 128) >> 8
				// = 67.
				buf.printf(", %u%%", uint32((f * 100 + 128) >> 8));
			}
			else {
				// 262144 is 1 << 18, the scale of units_to_goods, here without its rounding to
				// whole goods: a stock of 1024 at factor 256 shows as 1.
				buf.printf(translator::translate("%s %.0f%% : %.0f/%.0f @ %.1f%%"), goods, f * 100.0 / 256.0,
				    double(out.stock) * f / 262144.0, double(out.capacity) * f / 262144.0,
				    out.calculate_output_production_rate() * 100.0 / 65536.0);
			}
		}
	}
	if (!input.empty()) {
		buf.append("\n\n");
		buf.append(translator::translate("Verbrauch"));
		for (uint32 j = 0; j < input.get_count(); j++) {
			const ware_production_t &in = input[j];
			const uint32 c = supplier_consumption(j);
			const char *goods = in.type ? translator::translate(in.type->get_name()) : "";
			const char *unit = in.type ? translator::translate(in.type->get_mass_unit()) : "";
			// Transit is counted in whole goods, so it is printed without the conversion that
			// stock and capacity need.
			const sint32 transit = sint32(in.statistics[0][GOODS_STAT_TRANSIT]);
			buf.append("\n - ");
			if (mode < 2) {
				if (settings().maximum_intransit_percentage != 0) {
					buf.printf("%s %u/%i(%i)/%u%s, %u%%", goods, units_to_goods(in.stock, c), transit,
					    in.get_transit_limit(), units_to_goods(in.capacity, c), unit, uint32((c * 100 + 128) >> 8));
				}
				else {
					buf.printf("%s %u/%i/%u%s, %u%%", goods, units_to_goods(in.stock, c), transit,
					    units_to_goods(in.capacity, c), unit, uint32((c * 100 + 128) >> 8));
				}
			}
			else {
				buf.printf(translator::translate("%s %.0f%% : %.0f+%u/%.0f @ %.1f%%"), goods, c * 100.0 / 256.0,
				    double(in.stock) * c / 262144.0, uint32(transit), double(in.capacity) * c / 262144.0,
				    in.calculate_demand_production_rate() * 100.0 / 65536.0);
			}
		}
	}
}

void fabrik_t::info_conn(cbuffer_t &buf) const
{
	buf.clear();
	const planquadrat_t *plan = karte_t::world->access(pos.get_2d());
	// The stations come from the list of the tile at pos, which link_halt and unlink_halt change.
	// Handles that are not bound are left out.
	if (plan && plan->get_halt_list_count() > 0) {
		buf.append(translator::translate("Connected stops"));
		for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
			if (plan->get_halt_list()[i].is_bound()) {
				buf.printf("\n - %s", plan->get_halt_list()[i]->get_name());
			}
		}
	}
}
