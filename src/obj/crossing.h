#pragma once

#include <mutex>

#include "dataobj/crossing_logic.h"
#include "velobj.h"

/// A level crossing on a ground with two ways of different types. It shows its group's state.
class crossing_t : public obj_no_info_t {
public:
	/// north_south: the descriptor's second way runs north-south.
	crossing_t(player_t *owner, koord3d pos, const crossing_desc_t *desc, uint8 north_south);
	explicit crossing_t(loadsave_t *file);
	/// Leaves its group.
	~crossing_t() override;

	const char *get_name() const override { return "Kreuzung"; }
	typ get_typ() const override { return obj_t::crossing; }
	bool check_season(bool calc_only_season_change) override;
	void rotate90() override;
	image_id get_image() const override { return image; }
	image_id get_front_image() const override { return foreground_image; }
	void rdwr(loadsave_t *file) override;
	/// Takes the descriptor that fits the ways, lowers their speed limits and joins a group.
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	const char *is_deletable(const player_t *player) override;
	void calc_image() override;

	/// The group's state changed.
	void state_changed();

	crossing_logic_t *get_logic() const { return logic; }
	void set_logic(crossing_logic_t *l) { logic = l; }
	const crossing_desc_t *get_desc() const { return desc; }
	uint8 get_north_south() const { return north_south; }

	/// Guards the groups while grounds finish loading on several threads. Re-entrant: joining a group redraws its
	/// crossings, which read the state under the same lock.
	static inline std::recursive_mutex crossing_logic_mutex;

private:
	/// The timeline date of choosing a descriptor, 0 without timeline.
	static uint16 choice_date();

	image_id foreground_image = IMG_EMPTY;
	image_id image = IMG_EMPTY;
	uint8 north_south = 0;
	uint8 last_state = 0;
	crossing_logic_t *logic = nullptr;
	const crossing_desc_t *desc = nullptr;
};
