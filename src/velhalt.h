#pragma once

#include "dataobj/koord3d.h"
#include "tpl/slist_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/vector_tpl.h"
#include "velobj.h"
#include "veltypes.h"
#include "velware.h"

class convoi_t;
class goods_desc_t;
class grund_t;
class haltestelle_t;
class player_t;

typedef quickstone_tpl<haltestelle_t> halthandle_t;
typedef quickstone_tpl<convoi_t> convoihandle_t;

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

public:
	// What the convoys ask of a station.

	/// Queues a convoy at the stop for its loading.
	void request_loading(convoihandle_t cnv);
	void book(sint64 amount, int cost_type);
	/// A vehicle unloads a packet here; the amount taken.
	uint32 liefere_an(ware_t ware);
	/// Gives a loading vehicle up to `amount` units for the next stops.
	void fetch_goods(slist_tpl<ware_t> &load, const goods_desc_t *good_category, uint32 amount,
	    const vector_tpl<halthandle_t> &destination_halts);
	void recalc_status();
	bool book_departure(uint32 arrival_time, uint32 departure_time, uint32 latest_departure, convoihandle_t cnv);
	bool find_free_position(waytype_t wt, convoihandle_t cnv, obj_t::typ typ);
	uint8 get_empty_lane(const grund_t *gr, convoihandle_t cnv);
	bool reserve_position(grund_t *gr, convoihandle_t cnv);
	bool unreserve_position(grund_t *gr, convoihandle_t cnv);
	bool is_reservable(const grund_t *gr, convoihandle_t cnv);
	bool get_pax_enabled() const;
	bool get_mail_enabled() const;
	bool get_ware_enabled() const;
	/// Convoys without a line whose schedule calls here.
	vector_tpl<convoihandle_t> &get_registered_convoys() { return registered_convoys; }

private:
	vector_tpl<convoihandle_t> registered_convoys;
};
