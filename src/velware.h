#pragma once

#include <array>

#include "dataobj/koord.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class goods_desc_t;
class haltestelle_t;
class karte_t;
class loadsave_t;

typedef quickstone_tpl<haltestelle_t> halthandle_t;

/// A packet of goods, passengers or mail and where it is going. A plain value, copied freely.
class ware_t {
public:
	/// By goods index; empty for index 2 (no goods) and beyond the last kind.
	static inline std::array<const goods_desc_t *, 256> index_to_desc{};

	/// The largest amount of one packet.
	static constexpr uint32 MAX_AMOUNT = (1u << 23) - 1;

	ware_t() : index(0), amount(0), to_factory(0) {}
	explicit ware_t(const goods_desc_t *desc);
	/// Reads the record.
	explicit ware_t(loadsave_t *file);

	/// The station at which the packet leaves the network; none while no route is known.
	halthandle_t ziel;
	/// The next station at which it leaves its vehicle; ziel on the last leg.
	halthandle_t zwischenziel;
	/// The position it wants to reach: a factory's own position for a factory-bound packet.
	koord zielpos = koord::invalid;

	uint8 get_index() const { return index; }
	void set_index(uint8 i) { index = i; }
	/// The none-good for index 2 and for an index without kind.
	const goods_desc_t *get_desc() const;
	void set_desc(const goods_desc_t *desc);
	const char *get_name() const;
	const char *get_mass() const;
	/// 0 passengers, 1 mail, 2 and above the freight categories.
	uint8 get_catg() const;

	uint32 get_amount() const { return amount; }
	/// Cut to MAX_AMOUNT.
	void set_amount(uint32 n) { amount = std::min(n, MAX_AMOUNT); }
	/// Saturates at MAX_AMOUNT and returns what did not fit.
	uint32 add_goods(uint32 n);
	/// Stops at 0 and returns the shortfall.
	uint32 remove_goods(uint32 n);
	bool is_goods_amount_maxed() const { return amount == MAX_AMOUNT; }

	bool is_freight() const { return index > 2; }
	bool get_to_factory() const { return to_factory; }
	void set_to_factory(bool on) { to_factory = on; }

	/// Whether a station merges an arriving packet into this waiting one: same goods, same ziel, both or neither
	/// bound for a factory, and then for the same one.
	bool same_destination(const ware_t &other) const;
	/// Takes the amount of an arriving packet of the same destination, and its zwischenziel unless that is the
	/// merging station. Returns the amount that did not fit, for which the caller keeps a packet of its own.
	uint32 merge(const ware_t &arriving, halthandle_t station);

	void rdwr(loadsave_t *file);
	/// Once the world is loaded: old station references again, factory positions.
	void finish_rd(const karte_t *world);
	/// A factory-bound packet takes the position of the factory at zielpos.
	void update_factory_target();
	void rotate90(sint16 y_size);

	/// The revenue factor of a packet of the goods at a speed on a way type.
	static sint64 calc_revenue(const goods_desc_t *desc, waytype_t wt, sint32 speed_kmh);

	bool operator==(const ware_t &other) const
	{
		return index == other.index && amount == other.amount && to_factory == other.to_factory && ziel == other.ziel &&
		    zwischenziel == other.zwischenziel && zielpos == other.zielpos;
	}

private:
	uint32 index : 8;
	uint32 amount : 23;
	uint32 to_factory : 1;
};
