// Moving scenery: animals, birds and boats that wander over the map on their own.
#pragma once

#include "descriptor/groundobj_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "vehicle/velvehicle.h"
#include "velsync.h"

class grund_t;

/// A wandering scenery object, stepped in the world's sync list; the class keeps the kinds of moving scenery.
class movingobj_t : public vehicle_base_t, public sync_steppable {
public:
	static inline stringhashtable_tpl<groundobj_desc_t *> desc_table;
	/// After loading: the kinds in name order, or a single null entry.
	static inline vector_tpl<const groundobj_desc_t *> movingobj_typen;

	static bool register_desc(groundobj_desc_t *desc);
	static bool successfully_loaded();
	/// A kind by weight among those that live in the climate, or null.
	static const groundobj_desc_t *random_movingobj_for_climate(climate cl);

	/// Forgets every kind, for the next pak set.
	static void reset();

	/// The caller adds the object to the ground's object list.
	movingobj_t(koord3d pos, const groundobj_desc_t *desc);
	/// Joins the sync list only when its kind is known; the object list drops it otherwise.
	explicit movingobj_t(loadsave_t *file);
	~movingobj_t() override;

	static void *operator new(size_t size);
	static void operator delete(void *node, size_t size);

	/// Null for the entry of an empty registry.
	const groundobj_desc_t *get_desc() const;

	void cleanup(player_t *player) override;
	const char *get_name() const override { return "Movingobj"; }
	typ get_typ() const override { return movingobj; }
	waytype_t get_waytype() const override;
	bool check_season(bool) override;
	void rdwr(loadsave_t *file) override;
	void info(cbuffer_t &buf) const override;
	void show_info() override;
	void calc_image() override;
	void rotate90() override;
	grund_t *hop_check() override;
	void hop(grund_t *gr) override;
	bool is_flying() const override { return get_waytype() == air_wt; }
	sync_result sync_step(uint32 delta_t) override;

	/// Whether the object may enter the ground: its climate and, by the way type, its kind of ground.
	bool check_next_tile(const grund_t *gr) const;
	bool ist_weg_frei() const { return true; }

	uint16 get_hops_until_turn() const { return hops_until_turn; }
	koord3d get_pos_after_next() const { return pos_after_next; }

private:
	uint32 weg_next = 0;
	uint16 hops_until_turn = 0;
	uint8 type_index = 0;
	koord3d pos_after_next = koord3d::invalid;
};
