#pragma once

#include "obj/gebaeude.h"
#include "tpl/slist_tpl.h"
#include "velconvoi.h"
#include "veltool.h"

class loadsave_t;
class vehicle_desc_t;
class vehicle_t;

/// A building where a player keeps, buys and assembles vehicles of one line type and starts them as convoys.
/// Every change the player makes arrives as a depot command (tool_change_depot_t), so that all machines of a
/// network game apply it at the same step.
class depot_t : public gebaeude_t {
public:
	depot_t(koord3d pos, player_t *owner, const building_tile_desc_t *tile);
	explicit depot_t(loadsave_t *file);
	/// Takes over a depot read under another kind, with its vehicles; `loaded` is left empty, to be deleted.
	explicit depot_t(depot_t *loaded);
	~depot_t() override;

	/// Line types as the lines count them.
	enum line_type_t : uint8 {
		all_lines,
		truck_line,
		train_line,
		ship_line,
		air_line,
		monorail_line,
		tram_line,
		maglev_line,
		narrowgauge_line
	};

	virtual line_type_t get_line_type() const = 0;
	virtual const char *get_electrics_name() const { return "Electrics_tab"; }
	virtual const char *get_passenger_name() const { return "Pas_tab"; }
	virtual const char *get_zieher_name() const { return "Lokomotive_tab"; }
	virtual const char *get_haenger_name() const { return "Waggon_tab"; }
	virtual int get_x_grid() const = 0;
	virtual int get_y_grid() const = 0;
	virtual int get_x_placement() const = 0;
	virtual int get_y_placement() const = 0;
	/// The setting of the running game; at most 255.
	virtual unsigned get_max_convoi_length() const = 0;

	void rdwr(loadsave_t *file) override;
	void show_info() override;
	const char *is_deletable(const player_t *player) override;

	/// The next (forward) or previous depot of the type and owner in the order y * 8192 + x, then height.
	static depot_t *find_depot(koord3d start, obj_t::typ type, const player_t *owner, bool forward);
	static const slist_tpl<depot_t *> &get_depot_list() { return all_depots; }
	const slist_tpl<const vehicle_desc_t *> &get_vehicle_type(uint8 sortkey) const;

	// Stock and convoys
	vehicle_t *buy_vehicle(const vehicle_desc_t *desc);
	void sell_vehicle(vehicle_t *v);
	convoihandle_t add_convoi(bool local_execution);
	void append_vehicle(convoihandle_t &cnv, vehicle_t *v, bool infront, bool local_execution);
	void remove_vehicle(convoihandle_t cnv, int position);
	void remove_vehicles_to_end(convoihandle_t cnv, int position);
	vehicle_t *find_oldest_newest(const vehicle_desc_t *desc, bool newest);
	vehicle_t *get_oldest_vehicle(const vehicle_desc_t *desc) { return find_oldest_newest(desc, false); }
	bool check_obsolete_inventory(convoihandle_t cnv);
	convoihandle_t copy_convoi(convoihandle_t old, bool local_execution);
	/// False only for an unbound handle.
	bool disassemble_convoi(convoihandle_t cnv, bool sell);
	void remove_convoi(convoihandle_t cnv);
	/// True when the convoy left the depot.
	bool start_convoi(convoihandle_t cnv, bool local_execution);
	/// True when no convoy is left afterwards.
	bool start_all_convoys();
	void convoi_arrived(convoihandle_t cnv, bool schedule_adjust);

	const slist_tpl<vehicle_t *> &get_vehicle_list() const { return vehicles; }
	const slist_tpl<convoihandle_t> &get_convoy_list() const { return convois; }
	bool is_contained(convoihandle_t cnv) const { return convois.is_contained(cnv); }
	convoihandle_t get_replacement_seed() const { return replacement_seed; }
	void set_replacement_seed(convoihandle_t cnv) { replacement_seed = cnv; }

	// Commands, windows and persistence
	/// Sends a depot command for the depot's owner through the world.
	void call_depot_tool(char command, convoihandle_t cnv, const char *extra);
	/// Rebuilds the lists of this depot's open window.
	void update_win();
	static void update_all_win();
	static void new_month() { update_all_win(); }
	void rdwr_vehikel(slist_tpl<vehicle_t *> &list, loadsave_t *file);

	sint32 selected_filter = 1;
	sint32 selected_sort_by = 0;
	/// The line the depot window offers as a shortcut; not saved.
	linehandle_t last_selected_line;
	bool command_pending = false;

protected:
	slist_tpl<vehicle_t *> vehicles;
	slist_tpl<convoihandle_t> convois;
	convoihandle_t replacement_seed;

private:
	static inline slist_tpl<depot_t *> all_depots;
	friend void replace_cars(convoihandle_t cnv, depot_t *depot);
};

/// Gives an arriving convoy the vehicle sequence of the depot's replacement seed.
void replace_cars(convoihandle_t cnv, depot_t *depot);

#define VELU_DEPOT_KIND(NAME, BASE, TYPE, LABEL, LINE, GRID_X, GRID_Y, PLACE_X, PLACE_Y)                               \
	class NAME : public BASE {                                                                                         \
	public:                                                                                                            \
		using BASE::BASE;                                                                                              \
		typ get_typ() const override { return TYPE; }                                                                  \
		const char *get_name() const override { return LABEL; }                                                        \
		line_type_t get_line_type() const override { return LINE; }                                                    \
		int get_x_grid() const override { return GRID_X; }                                                             \
		int get_y_grid() const override { return GRID_Y; }                                                             \
		int get_x_placement() const override { return PLACE_X; }                                                       \
		int get_y_placement() const override { return PLACE_Y; }                                                       \
		unsigned get_max_convoi_length() const override;                                                               \
		NAME##_TABS                                                                                                    \
	};

#define bahndepot_t_TABS
#define tramdepot_t_TABS
#define monoraildepot_t_TABS
#define maglevdepot_t_TABS
#define narrowgaugedepot_t_TABS
#define strassendepot_t_TABS                                                                                           \
	const char *get_electrics_name() const override                                                                    \
	{                                                                                                                  \
		return "TrolleyBus_tab";                                                                                       \
	}                                                                                                                  \
	const char *get_passenger_name() const override                                                                    \
	{                                                                                                                  \
		return "Bus_tab";                                                                                              \
	}                                                                                                                  \
	const char *get_zieher_name() const override                                                                       \
	{                                                                                                                  \
		return "LKW_tab";                                                                                              \
	}                                                                                                                  \
	const char *get_haenger_name() const override                                                                      \
	{                                                                                                                  \
		return "Anhaenger_tab";                                                                                        \
	}
#define schiffdepot_t_TABS                                                                                             \
	const char *get_passenger_name() const override                                                                    \
	{                                                                                                                  \
		return "Ferry_tab";                                                                                            \
	}                                                                                                                  \
	const char *get_zieher_name() const override                                                                       \
	{                                                                                                                  \
		return "Schiff_tab";                                                                                           \
	}                                                                                                                  \
	const char *get_haenger_name() const override                                                                      \
	{                                                                                                                  \
		return "Schleppkahn_tab";                                                                                      \
	}
#define airdepot_t_TABS                                                                                                \
	const char *get_passenger_name() const override                                                                    \
	{                                                                                                                  \
		return "Flug_tab";                                                                                             \
	}                                                                                                                  \
	const char *get_zieher_name() const override                                                                       \
	{                                                                                                                  \
		return "aircraft_tab";                                                                                         \
	}

VELU_DEPOT_KIND(bahndepot_t, depot_t, bahndepot, "Bahndepot", train_line, 24, 24, -25, -28)
VELU_DEPOT_KIND(strassendepot_t, depot_t, strassendepot, "Strassendepot", truck_line, 24, 24, -20, -25)
VELU_DEPOT_KIND(schiffdepot_t, depot_t, schiffdepot, "Schiffdepot", ship_line, 60, 46, -1, -11)
VELU_DEPOT_KIND(airdepot_t, depot_t, airdepot, "Hangar", air_line, 36, 36, -10, -23)
VELU_DEPOT_KIND(monoraildepot_t, bahndepot_t, monoraildepot, "Monoraildepot", monorail_line, 24, 24, -25, -28)
VELU_DEPOT_KIND(tramdepot_t, bahndepot_t, tramdepot, "Tramdepot", tram_line, 24, 24, -25, -28)
VELU_DEPOT_KIND(maglevdepot_t, bahndepot_t, maglevdepot, "Maglevdepot", maglev_line, 24, 24, -25, -28)
VELU_DEPOT_KIND(
    narrowgaugedepot_t, bahndepot_t, narrowgaugedepot, "Narrowgaugedepot", narrowgauge_line, 24, 24, -25, -28)

/// The depot command tool: "%c,%hi,%hi,%hi,%hi" (letter, x, y, z, convoy handle) and, after the fifth comma, the
/// argument of the letter. A command that is malformed or names what does not exist is refused with a log line.
class tool_change_depot_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2000 | 26;
	tool_change_depot_t() : tool_t(ID) {}
	/// Always false: the command runs at once.
	bool init(player_t *player) override;
};
