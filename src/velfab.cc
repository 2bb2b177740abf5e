// A factory's life on the map: construction, its buildings, removal, the tiles and its name.
#include "velfab.h"

#include "bauer/hausbauer.h"
#include "boden/boden.h"
#include "boden/fundament.h"
#include "dataobj/translator.h"
#include "obj/field.h"
#include "obj/gebaeude.h"
#include "gui/fabrik_info.h"
#include "gui/velwin.h"
#include "obj/transformer.h"
#include "utils/velrandom.h"
#include "velfab_internal.h"
#include "velplan.h"

using namespace velfab;

const uint8 fabrik_t::status_to_color[5] = {0x83, 0x9B, 0x8C, 0xAB, 0xD7};

// The shift of 18 is the neutral month length. A shift of 20 multiplies v by 4, a shift of 16
// divides it by 4, and without a world v comes back unchanged.
sint64 fabrik_t::scale_by_month(sint64 v)
{
	const uint32 shift = karte_t::world ? karte_t::world->get_ticks_per_world_month_shift() : 18;
	return shift >= 18 ? v << (shift - 18) : v >> (18 - shift);
}

// Callers scale amounts by this factor in 1/256, so the fallback of 256 means exactly 1. A
// descriptor value of 0 is raised to 1, because converting goods to units divides by it.
uint32 fabrik_t::supplier_consumption(uint32 i) const
{
	const factory_supplier_desc_t *s = desc && i < desc->supplier_count ? desc->get_supplier(uint16(i)) : nullptr;
	return s ? std::max<uint32>(s->consumption, 1) : 256;
}

uint32 fabrik_t::product_factor(uint32 i) const
{
	const factory_product_desc_t *p = desc && i < desc->product_count ? desc->get_product(uint16(i)) : nullptr;
	return p ? std::max<uint32>(p->factor, 1) : 256;
}

// Without a descriptor there are no slots and the base production stays 0. Here only the members
// are filled; the buildings and the kind of work come with build().
fabrik_t::fabrik_t(koord3d k, player_t *owner, const factory_desc_t *desc, sint32 initial_prod_base)
    : owner(owner), desc(desc)
{
	// On the map the height comes from the terrain and k.z is ignored; k.z counts only without a
	// world or outside the map.
	const sint8 z =
	    karte_t::world && karte_t::world->is_within_limits(k.get_2d()) ? karte_t::world->max_hgt(k.get_2d()) : k.z;
	origin_pos = koord3d(k.get_2d(), z);
	pos = origin_pos;
	if (desc) {
		base_production =
		    initial_prod_base >= 0 ? initial_prod_base : desc->productivity + sint32(velrand(desc->range));
	}
	// The order matters: the slots must exist before they get capacities, and the starting stocks
	// below are taken from those capacities.
	init_slots();
	recalc_storage_capacities();
	if (jit() >= 2) {
		if (!input.empty()) {
			for (ware_production_t &in : input) {
				// A demand buffer at capacity marks an input as inactive, and no input has stock
				// yet. Both counters therefore start at the number of inputs. They must agree with
				// the slots, since liefere_an() adjusts them only when a slot crosses its limit.
				in.demand_buffer() = in.capacity;
			}
			empty_inputs = inactive_inputs = uint8(input.get_count());
		}
		else {
			for (ware_production_t &out : output) {
				// A producer without inputs starts with full stores. Each full output counts as
				// inactive until verteile_waren() takes something out of it.
				out.stock = out.capacity;
			}
			inactive_outputs = uint8(output.get_count());
		}
	}
	else if (input.empty()) {
		for (ware_production_t &out : output) {
			if (out.capacity > 0) {
				// One unit below full. The test above keeps an output without capacity from
				// starting at -1.
				out.stock = out.capacity - 1;
			}
		}
	}
	last_sound_time = karte_t::world ? karte_t::world->get_ticks() : 0;
	update_scaled_electric_demand();
	update_scaled_pax_demand();
	update_scaled_mail_demand();
}

// A null descriptor gives two empty arrays, so the loops that dereference it don't run.
void fabrik_t::init_slots()
{
	input.resize(desc ? desc->supplier_count : 0);
	output.resize(desc ? desc->product_count : 0);
	for (uint32 i = 0; i < input.get_count(); i++) {
		input[i].type = desc->get_supplier(uint16(i))->get_goods();
	}
	for (uint32 i = 0; i < output.get_count(); i++) {
		output[i].type = desc->get_product(uint16(i))->get_goods();
	}
}

// Derives the three selectors from the slots and the descriptor alone. It needs init_slots() to
// have run, and has to be called again if either changes.
void fabrik_t::set_selectors()
{
	const bool in = !input.empty(), out = !output.empty();
	if (jit() < 2) {
		boost_type = BOOST_CLASSIC;
		control_type = in ? (out ? CONTROL_FACTORY_CLASSIC : CONTROL_CONSUMER_CLASSIC)
		                  : (out ? CONTROL_PRODUCER_CLASSIC : CONTROL_POWER_PLANT_CLASSIC);
		demand_type = in ? DEMAND_CLASSIC : DEMAND_NONE;
		return;
	}
	const bool electric = desc && desc->is_electricity_producer();
	if (in) {
		control_type = out ? CONTROL_FACTORY_JIT : CONTROL_CONSUMER_JIT;
		demand_type = out ? DEMAND_PASS_ON : DEMAND_CONSUMER;
	}
	else {
		control_type = out ? CONTROL_PRODUCER_JIT : (electric ? CONTROL_POWER_PLANT_JIT : CONTROL_NONE);
		demand_type = DEMAND_NONE;
	}
	// Demand for power takes precedence over demand for passengers and mail: a factory with both
	// is boosted by power only. One that produces electricity is never boosted by it.
	if (desc && !electric && desc->get_electric_demand() != 0) {
		boost_type = BOOST_POWER;
	}
	else if (desc && (desc->get_pax_demand() != 0 || desc->get_mail_demand() != 0)) {
		boost_type = BOOST_PAX_MAIL;
	}
	else {
		boost_type = BOOST_NONE;
	}
}

// Needs a world and a descriptor, which are both used unchecked. Fields already listed are put
// back on the map as they are; new ones are drawn only when the list is empty and build_fields is
// set.
void fabrik_t::build(sint32 rot, bool build_fields, bool force_initial_prodbase)
{
	rotation = uint8(rot);
	across_layout = false;
	karte_t *world = karte_t::world;
	if (const grund_t *gr = world->lookup_surface(origin_pos.get_2d())) {
		origin_pos = gr->get_pos();
	}
	if (const gebaeude_t *gb = hausbauer_t::build(owner, origin_pos, rotation, desc->get_building(), this)) {
		pos = gb->get_pos();
		// The building may stand at another height than the ground that was looked up, so the
		// origin follows it.
		origin_pos.z = pos.z;
	}
	const field_group_desc_t *group = desc->get_field_group();
	if (group && !fields.empty()) {
		for (uint32 i = 0; i < fields.get_count();) {
			planquadrat_t *plan = world->access(fields[i].location);
			grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
			if (!gr || !gr->ist_natur()) {
				// Removal moves the next entry to index i, so i must not advance here. A field
				// whose tile is no longer natural ground is dropped from the list.
				fields.remove_at(i);
				continue;
			}
			auto *foundation = new fundament_t(gr->get_pos(), gr->get_grund_hang());
			plan->boden_ersetzen(gr, foundation);
			foundation->obj_add(
			    new field_t(foundation->get_pos(), owner, group->get_field_class(fields[i].field_class_index), this));
			foundation->calc_image();
			i++;
		}
	}
	else if (group && build_fields) {
		const sint32 b = base_production;
		const uint32 target = group->min_fields + velrand(uint32(std::max(0, group->start_fields - group->min_fields)));
		while (fields.get_count() < target && add_random_field(10000)) {
			// Beyond the minimum number of fields, growth ends early once the base production has
			// doubled.
			if (fields.get_count() > group->min_fields && base_production >= 2 * b) {
				break;
			}
		}
		if (force_initial_prodbase) {
			// Takes the base from before the fields off again, but never goes below it. With b =
			// 100, a base of 250 after the fields becomes 150, and one of 150 stays at 100, not
			// 50.
			set_base_production(std::max(base_production - b, b));
		}
	}
	else if (!group) {
		fields.clear();
	}
	set_selectors();
}

fabrik_t::~fabrik_t()
{
	// The window is registered under this object's address, the same key that set_name() looks up,
	// so it has to go before the address becomes stale.
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	// Worker cities would otherwise keep sending people to a factory that is gone.
	clear_target_cities();
	// The transformer outlives the factory, so its pointer back is cleared. With no transformer
	// both casts give null and nothing happens.
	if (auto *pump = dynamic_cast<pumpe_t *>(transformer)) {
		pump->set_factory(nullptr);
	}
	else if (auto *sink = dynamic_cast<senke_t *>(transformer)) {
		sink->set_factory(nullptr);
	}
	// A world being torn down takes the fields with its map.
	karte_t *world = karte_t::world && !karte_t::world->is_destroying() ? karte_t::world : nullptr;
	while (!fields.empty()) {
		const koord k = fields.back().location;
		planquadrat_t *plan = world ? world->access(k) : nullptr;
		grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
		field_t *field = gr ? static_cast<field_t *>(gr->suche_obj(obj_t::field)) : nullptr;
		// Tells after the removal whether the field's destructor took the entry off the list. If
		// it did not, or no field of this factory was found, the entry is popped below, so every
		// round shortens the list and the loop ends.
		const uint32 before = fields.get_count();
		if (field && field->get_factory() == this) {
			gr->obj_remove(field);
			delete field; // takes its entry off the list
			auto *plain = new boden_t(gr->get_pos(), slope_t::flat);
			plan->boden_ersetzen(gr, plain);
			plain->calc_image();
		}
		if (fields.get_count() == before) {
			fields.pop_back();
		}
	}
}

// Null without a world, without ground at k, without a building there, or when the building
// belongs to no factory.
fabrik_t *fabrik_t::get_fab(koord k)
{
	const grund_t *gr = karte_t::world ? karte_t::world->lookup_surface(k) : nullptr;
	const auto *building = gr ? static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
	return building ? building->get_fabrik() : nullptr;
}

// Both corners are included. The next call overwrites the result, so a caller must copy it before
// anything else calls this.
const vector_tpl<fabrik_t *> &fabrik_t::sind_da_welche(koord min_pos, koord max_pos)
{
	static vector_tpl<fabrik_t *> found;
	found.clear();
	// The counters are wider than the coordinates: a sint16 could not pass a max_pos of 32767 and
	// the loop would not end.
	for (sint32 y = min_pos.y; y <= max_pos.y; y++) {
		for (sint32 x = min_pos.x; x <= max_pos.x; x++) {
			if (fabrik_t *fab = get_fab(koord(sint16(x), sint16(y)))) {
				found.append_unique(fab);
			}
		}
	}
	return found;
}

void fabrik_t::get_tile_list(vector_tpl<koord> &list) const
{
	list.clear();
	if (!desc) {
		return;
	}
	const koord size = get_size();
	for (sint16 x = 0; x < size.x; x++) {
		for (sint16 y = 0; y < size.y; y++) {
			const koord k = pos.get_2d() + koord(x, y);
			// The rectangle can hold tiles without a building of this factory, so each one is
			// checked.
			if (get_fab(k) == this) {
				list.append(k);
			}
		}
	}
}

const char *fabrik_t::get_name() const
{
	if (!name.empty()) {
		return name.c_str();
	}
	return desc ? translated_name() : "";
}

// Needs a descriptor; both callers check for it first.
const char *fabrik_t::translated_name() const
{
	const int language = karte_t::world ? karte_t::world->get_settings().get_name_language_id() : -1;
	return translator::translate_in(desc->get_name(), language);
}

void fabrik_t::set_name(const char *new_name)
{
	// A name equal to the translated one is not stored, so the factory keeps following its
	// descriptor's name. Null resets it in the same way.
	if (!new_name || (desc && strcmp(new_name, translated_name()) == 0)) {
		name.clear();
	}
	else {
		name = new_name;
	}
	if (auto *win = dynamic_cast<fabrik_info_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)))) {
		win->update_info();
	}
}

koord fabrik_t::get_size() const
{
	if (!desc) {
		return koord(1, 1);
	}
	const koord size = desc->get_building()->get_size(rotation);
	return across_layout ? koord(size.y, size.x) : size;
}

// Turns the factory together with the map. The links to other factories are turned only as single
// tiles here, because the shift for a building's depth depends on the other factory's size;
// finish_rotate90() corrects them.
void fabrik_t::rotate90(sint16 y_size)
{
	if (!desc) {
		return;
	}
	const building_desc_t *building = desc->get_building();
	const uint8 layouts = std::max<uint8>(building->layouts, 1);
	// Read before the rotation changes, since both the test for the layout and the shift need the
	// old extent.
	const koord before = get_size();
	// One step back with four layouts, so 0 becomes 3 and 1 becomes 0. With two layouts it
	// alternates, and with one it stays 0.
	rotation = uint8((rotation + 3) % layouts);
	// A building without a layout for the turned map stands across its own until the next turn.
	across_layout = building->get_size(rotation) != koord(before.y, before.x);
	if (across_layout) {
		karte_t::world->set_unclean_rotation();
		karte_t::world->set_unsaveable();
	}
	// The tiles turn with the map whatever layouts there are: the north-west tile is the one that was the south-west
	// tile, as many columns left of the turned old one as the buildings were deep.
	const sint16 grow = sint16(1 - before.y);
	origin_pos.rotate90(y_size);
	origin_pos.x = sint16(origin_pos.x + grow);
	pos.rotate90(y_size);
	pos.x = sint16(pos.x + grow);
	const auto turn = [y_size](koord &k) {
		// A position with both coordinates negative is no place on the map and stays as it is.
		if (k.x >= 0 || k.y >= 0) {
			k = koord(sint16(y_size - k.y), k.x);
		}
	};
	for (koord &k : lieferziele) {
		turn(k);
	}
	for (koord &k : suppliers) {
		turn(k);
	}
	for (field_data_t &f : fields) {
		turn(f.location);
	}
}

// Must not run before all factories have turned, because it reads their new positions. A link
// whose tile carries no factory is kept unchanged.
void fabrik_t::finish_rotate90()
{
	for (vector_tpl<koord> *links : {&lieferziele, &suppliers}) {
		for (koord &k : *links) {
			if (const fabrik_t *fab = get_fab(k)) {
				k = fab->get_pos().get_2d();
			}
		}
	}
}

slist_tpl<const goods_desc_t *> *fabrik_t::get_produced_goods() const
{
	auto *goods = new slist_tpl<const goods_desc_t *>();
	for (const ware_production_t &out : output) {
		goods->append(out.type);
	}
	return goods;
}

sint32 fabrik_t::input_vorrat_an(const goods_desc_t *goods) const
{
	for (const ware_production_t &in : input) {
		if (in.type == goods) {
			// Drops the 10 fraction bits: a stock of 5120 gives 5.
			return in.stock >> 10;
		}
	}
	return -1;
}

sint32 fabrik_t::vorrat_an(const goods_desc_t *goods) const
{
	for (const ware_production_t &out : output) {
		if (out.type == goods) {
			return out.stock >> 10;
		}
	}
	return -1;
}

