#pragma once

#include "dataobj/koord3d.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"

class factory_desc_t;
class goods_desc_t;
class player_t;
class haltestelle_t;
class stadt_t;
class ware_t;

/// A factory: where it stands, what it makes, whom it supplies and which cities send it workers. What the world
/// needs of it; production and delivery come with the factories.
class fabrik_t {
public:
	fabrik_t(koord3d pos, player_t *owner, const factory_desc_t *desc);

	/// The factory whose building stands on the surface ground at pos, or null.
	static fabrik_t *get_fab(koord pos);

	koord3d get_pos() const { return pos; }
	const char *get_name() const;
	const factory_desc_t *get_desc() const { return desc; }

	void step(uint32 delta_t);
	void new_month();
	/// The caller owns the list.
	slist_tpl<const goods_desc_t *> *get_produced_goods() const;

	void add_lieferziel(koord k) { consumers.append_unique(k); }
	void rem_lieferziel(koord k) { consumers.remove(k); }
	const vector_tpl<koord> &get_lieferziele() const { return consumers; }
	void add_supplier(koord k) { suppliers.append_unique(k); }
	void rem_supplier(koord k) { suppliers.remove(k); }
	const vector_tpl<koord> &get_suppliers() const { return suppliers; }
	void add_target_city(stadt_t *city) { target_cities.append_unique(city); }
	void remove_target_city(stadt_t *city) { target_cities.remove(city); }
	void clear_target_cities() { target_cities.clear(); }
	const vector_tpl<stadt_t *> &get_target_cities() const { return target_cities; }
	/// Its buildings animate only while it produces.
	bool is_currently_producing() const { return currently_producing; }
	/// The positions of the factory's fields.
	const vector_tpl<koord> &get_fields() const { return fields; }
	void add_field_at(koord k) { fields.append_unique(k); }
	/// Called by a field that goes away.
	void remove_field_at(koord k) { fields.remove(k); }
	void set_currently_producing(bool on) { currently_producing = on; }
	/// The layout of its building: odd ones swap the building's sides.
	uint8 get_rotate() const { return rotate; }
	void set_rotate(uint8 r) { rotate = r; }

	// Used by the stations.
	void link_halt(quickstone_tpl<haltestelle_t> halt);
	void unlink_halt(quickstone_tpl<haltestelle_t> halt);
	/// The factories with a tile in the rectangle, each once, in the order found.
	static vector_tpl<fabrik_t *> sind_da_welche(koord min_pos, koord max_pos);
	void liefere_an(const goods_desc_t *goods, sint32 amount);
	/// Adds or withdraws a freight packet's amount to or from its target factory's goods in transit.
	static void update_transit(const ware_t &packet, bool add);

private:
	koord3d pos;
	player_t *owner;
	const factory_desc_t *desc;
	vector_tpl<koord> consumers, suppliers;
	vector_tpl<stadt_t *> target_cities;
	bool currently_producing = false;
	uint8 rotate = 0;
	vector_tpl<koord> fields;
};
