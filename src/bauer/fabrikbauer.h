#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/factory_desc.h"
#include "finder/placefinder.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/weighted_vector_tpl.h"

class fabrik_t;
class karte_t;
class player_t;

/// Tests a site against a factory's placement: free land with the neighbours that the placement asks for at the
/// corners of a ring around it, or enough trees on it. Searches the whole map.
class factory_site_searcher_t : public placefinder_t {
public:
	factory_site_searcher_t(karte_t *world, factory_desc_t::site_t site) : placefinder_t(world, -1), site(site) {}

	bool is_area_ok(koord pos, sint16 w, sint16 h, climate_bits cl) const override;

	factory_desc_t::site_t site;
};

/// Keeps the factory descriptors and finds sites for factories. The spacing map marks the squares too close to a
/// factory; it belongs to the current world.
class factory_builder_t {
public:
	static bool register_desc(factory_desc_t *desc);
	/// Completes the factories and enters their checksums. Ends the program when one supplies itself.
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const factory_desc_t *get_desc(const char *name);
	static const stringhashtable_tpl<factory_desc_t *> &get_factory_table() { return desc_table; }

	/// Rebuilds the spacing map and the supplier distance from the current world.
	static void new_world();
	/// Marks the squares within the minimum spacing around the factory.
	static void add_factory_to_fab_map(const karte_t *world, const fabrik_t *fab);
	/// Whether the spacing map marks the square; squares off the map are not marked.
	static bool is_marked(koord k);
	/// The radius within which a factory's suppliers are placed.
	static sint32 get_distance() { return distance; }

	/// A factory without products, in one of the climates, a power plant or not, by chance; null when none.
	static const factory_desc_t *get_random_consumer(bool electric_only, climate_bits cl, uint16 time);
	/// Fills the list with the factories that make the goods at the time (0 for any), in name order and weighted by
	/// chance.
	static void find_producer(
	    weighted_vector_tpl<const factory_desc_t *> &list, const goods_desc_t *goods, uint16 time);
	/// The product slots of the goods over all factories with a chance available at the time.
	static int count_producers(const goods_desc_t *goods, uint16 time);

	/// Whether a building of the size may stand with its origin at pos for the placement.
	static bool check_construction_site(
	    koord pos, koord size, factory_desc_t::site_t site, bool is_factory, climate_bits cl);
	/// A site within the radius of pos found on a walk of one random number, the surface position; for water the
	/// building gets three squares of water on each side. koord3d::invalid when none was found.
	static koord3d find_random_construction_site(koord pos, sint32 radius, koord size, factory_desc_t::site_t site,
	    const building_desc_t *desc, bool ignore_climates, uint32 max_iterations);

	/// Whether the factory and every possible supplier below it can turn with the map.
	static bool can_factory_tree_rotate(const factory_desc_t *desc);
	/// Whether layout 1 shows images where layout 0 turned a quarter does.
	static bool can_rotate(const building_desc_t *desc);

	/// One factory with its buildings and fields, in the world and the spacing map, delivering to the factory at
	/// parent (none when null), with a public dock on water and its worker cities. An initial_prod_base of -1 lets
	/// the factory choose.
	static fabrik_t *build_factory(koord3d *parent, const factory_desc_t *info, sint32 initial_prod_base,
	    sint32 rotate, koord3d pos, player_t *owner);
	/// The factory and the chains below up to number_of_chains of its inputs; the number of factories built. A
	/// factory for a city chooses its own site near the city nearest to pos and leaves it in pos.
	static int build_link(koord3d *parent, const factory_desc_t *info, sint32 initial_prod_base, sint32 rotate,
	    koord3d *pos, player_t *owner, sint32 number_of_chains, bool ignore_climate);
	/// Finds or builds the suppliers of one input of our_fab; the number of factories built.
	static int build_chain_link(
	    const fabrik_t *our_fab, const factory_desc_t *info, sint32 supplier_nr, player_t *owner);
	/// Completes the newest end consumer or starts a new chain; the number of factories built. tell_me posts news.
	static int increase_industry_density(bool tell_me);

	/// Places up to max_number land attractions on a new map.
	static void distribute_attractions(sint32 max_number);

	/// Forgets every kind, for the next pak set.
	static void reset();

private:
	/// False for a factory with an input or output whose goods were not loaded.
	static bool check_goods(const factory_desc_t *desc);

	static inline stringhashtable_tpl<factory_desc_t *> desc_table;
	static inline sint32 distance = 40;
};
