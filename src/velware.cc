/*
 * Keeps a packet of goods as a value, with the arithmetic to fill, empty and merge it. The kind is
 * an index into a shared table, from which the getters look up the descriptor on each call.
 * Loading branches on the file version, as older files name stations by position instead of
 * handle. The target of a factory-bound packet is set to the factory's own position after loading
 * and after a rotation, so that same_destination() can compare positions.
 */
#include "velware.h"

#include "bauer/goods_manager.h"
#include "dataobj/loadsave.h"
#include "velfab.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// The station of a square, by which files before station handles name one.
halthandle_t halt_at(koord k)
{
	if (haltestelle_t::all_koords) {
		return haltestelle_t::get_halt_koord_index(k);
	}
	const planquadrat_t *plan = karte_t::world ? karte_t::world->access(k) : nullptr;
	return plan ? plan->get_halt(nullptr) : halthandle_t();
}

void rdwr_halt_position(loadsave_t *file, halthandle_t &halt)
{
	koord k = halt.is_bound() ? halt->get_basis_pos() : koord::invalid;
	k.rdwr(file);
	if (file->is_loading()) {
		halt = k == koord::invalid ? halthandle_t() : halt_at(k);
	}
}

void rdwr_halt_handle(loadsave_t *file, halthandle_t &halt)
{
	uint16 id = halt.is_bound() ? halt.get_id() : 0;
	file->rdwr_short(id);
	if (file->is_loading()) {
		halt.set_id(id);
	}
}

} // namespace

ware_t::ware_t(const goods_desc_t *desc) : ware_t()
{
	set_desc(desc);
}

ware_t::ware_t(loadsave_t *file) : ware_t()
{
	zielpos = koord(0, 0);
	rdwr(file);
}

const goods_desc_t *ware_t::get_desc() const
{
	const goods_desc_t *desc = index_to_desc[index];
	return desc ? desc : goods_manager_t::none;
}

void ware_t::set_desc(const goods_desc_t *desc)
{
	index = desc ? desc->goods_index : uint8(goods_manager_t::INDEX_NONE);
}

const char *ware_t::get_name() const
{
	const goods_desc_t *desc = get_desc();
	return desc ? desc->get_name() : "None";
}

const char *ware_t::get_mass() const
{
	const goods_desc_t *desc = get_desc();
	return desc ? desc->get_mass_unit() : "";
}

uint8 ware_t::get_catg() const
{
	const goods_desc_t *desc = get_desc();
	return desc ? desc->get_catg_index() : uint8(goods_manager_t::INDEX_NONE);
}

uint32 ware_t::add_goods(uint32 n)
{
	// The sum is taken in 64 bits so that it cannot wrap before the cut. With 8388600 held, adding
	// 10 fills the packet to 8388607 and returns 3.
	const uint64 sum = uint64(amount) + n;
	amount = uint32(std::min<uint64>(sum, MAX_AMOUNT));
	return uint32(sum - amount);
}

uint32 ware_t::remove_goods(uint32 n)
{
	if (n > amount) {
		const uint32 shortfall = n - amount;
		amount = 0;
		return shortfall;
	}
	amount -= n;
	return 0;
}

// zwischenziel is not compared, nor is zielpos for packets without a factory; after a merge the
// waiting packet's zielpos stands for both.
bool ware_t::same_destination(const ware_t &other) const
{
	return index == other.index && ziel == other.ziel && to_factory == other.to_factory &&
	    (!to_factory || zielpos == other.zielpos);
}

uint32 ware_t::merge(const ware_t &arriving, halthandle_t station)
{
	if (arriving.zwischenziel.is_bound() && arriving.zwischenziel != station) {
		zwischenziel = arriving.zwischenziel;
	}
	return add_goods(arriving.amount);
}

void ware_t::rdwr(loadsave_t *file)
{
	const uint32 version = file->get_version_number();
	uint32 stored_amount = amount;
	file->rdwr_long(stored_amount);
	if (file->is_loading()) {
		// amount has only 23 bits, so a larger stored number would lose its high bits without this
		// cut.
		amount = std::min(stored_amount, MAX_AMOUNT);
	}
	if (version <= 99007) {
		file->rdwr_placeholder<sint32>();
	}
	if (version >= 110005) {
		uint8 factory = to_factory;
		file->rdwr_byte(factory);
		to_factory = factory != 0;
	}
	else if (file->is_loading()) {
		to_factory = 0;
	}
	if (version >= 88005) {
		file->rdwr_placeholder<uint8>(0);
	}
	if (file->is_saving()) {
		const char *name = get_desc() ? get_desc()->get_name() : "None";
		file->rdwr_str(name);
	}
	else {
		char name[256];
		file->rdwr_str(name, sizeof(name));
		set_desc(goods_manager_t::get_info(name));
	}
	if (version >= 110006) {
		rdwr_halt_handle(file, ziel);
		rdwr_halt_handle(file, zwischenziel);
	}
	else {
		rdwr_halt_position(file, ziel);
		rdwr_halt_position(file, zwischenziel);
	}
	zielpos.rdwr(file);
	// Files up to 110004 carry no factory flag, so it is derived from the position just read; this
	// has to follow zielpos.rdwr().
	if (file->is_loading() && version <= 110004) {
		to_factory = fabrik_t::get_fab(zielpos) != nullptr;
	}
}

void ware_t::finish_rd(const karte_t *)
{
	update_factory_target();
}

void ware_t::update_factory_target()
{
	if (!to_factory) {
		return;
	}
	if (const fabrik_t *fab = fabrik_t::get_fab(zielpos)) {
		zielpos = fab->get_pos().get_2d();
	}
}

void ware_t::rotate90(sint16 y_size)
{
	if (zielpos != koord::invalid) {
		// y_size is the largest y, not the height: with 63, (10, 20) becomes (43, 10). The factory
		// lookup afterwards needs factories that have already turned.
		zielpos = koord(y_size - zielpos.y, zielpos.x);
	}
	update_factory_target();
}

sint64 ware_t::calc_revenue(const goods_desc_t *desc, waytype_t wt, sint32 speed_kmh)
{
	// By the general formula air would give (16 - 1) & 7 = 7, the same as narrow gauge, so it gets
	// 3.
	const uint8 speed_index = wt == air_wt ? 3 : uint8((wt - 1) & 7);
	const karte_t *world = karte_t::world;
	const sint32 reference = world ? world->get_average_speed(speed_index) : 0;
	// Without a reference speed there is no bonus, only the base factor.
	sint64 factor = reference > 0 ? (sint64(speed_kmh) * 100 / reference - 100) * desc->speed_bonus + 1000 : 1000;
	const sint32 base = world ? world->get_settings().bonus_basefactor : 125;
	// At 120 km/h against a reference of 100, a speed_bonus of 10 gives 20 * 10 + 1000 = 1200. A
	// slow vehicle can push the factor below zero, hence this floor.
	factor = std::max<sint64>(factor, base);
	return factor * desc->scaled_value;
}
