#pragma once

#include "dataobj/koord3d.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"

class grund_t;
class haltestelle_t;
class player_t;

typedef quickstone_tpl<haltestelle_t> halthandle_t;

/// A station: its owner, its kinds and its tiles. What the map needs of it; goods, routes and loading come with
/// the stations.
class haltestelle_t {
public:
	enum stationtyp : uint16 {
		invalid = 0,
		loadingbay = 1,
		railstation = 2,
		dock = 4,
		busstop = 8,
		airstop = 16,
		monorailstop = 32,
		tramstop = 64,
		maglevstop = 128,
		narrowgaugestop = 256
	};

	static inline vector_tpl<halthandle_t> alle_haltestellen;
	/// 1 or 2 while the periodic update runs its phases; shown in the status bar in verbose debug mode.
	static inline uint8 status_step = 0;

	static halthandle_t create(player_t *owner, stationtyp type);
	/// Unbinds the station's grounds, then deletes it and frees its handle.
	static void destroy(halthandle_t halt);
	static void destroy_all();
	static void step_all();

	/// The station of the ground at exactly pos that the player may use; on water also a dock whose catchment
	/// covers it, the player's before the public one's.
	static halthandle_t get_halt(koord3d pos, const player_t *player);

	halthandle_t get_handle() const { return self; }
	/// The text of the base tile's ground.
	const char *get_name() const;
	player_t *get_owner() const { return owner; }
	stationtyp get_station_type() const { return station_type; }
	void add_grund(grund_t *gr);
	bool rem_grund(grund_t *gr);
	const vector_tpl<grund_t *> &get_tiles() const { return tiles; }
	/// The first tile, or invalid.
	koord3d get_basis_pos3d() const;
	koord get_basis_pos() const { return get_basis_pos3d().get_2d(); }
	/// The tile nearest to a position, a diagonal step counting 181/128 of a straight one; invalid without tiles.
	koord get_next_pos(koord start) const;
	void verbinde_fabriken() {}

private:
	haltestelle_t(player_t *owner, stationtyp type) : owner(owner), station_type(type) {}

	halthandle_t self;
	player_t *owner;
	stationtyp station_type;
	vector_tpl<grund_t *> tiles;
};
