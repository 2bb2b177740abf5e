#pragma once

#include <functional>

#include "dataobj/ribi.h"
#include "descriptor/groundobj_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "velobj.h"

/// Static scenery on a tile. The class keeps the kinds of static scenery.
class groundobj_t : public obj_t {
public:
	static inline stringhashtable_tpl<groundobj_desc_t *> desc_table;
	/// After loading: the kinds in name order, or a single null entry.
	static inline vector_tpl<const groundobj_desc_t *> groundobj_typen;

	static bool register_desc(groundobj_desc_t *desc);
	static bool successfully_loaded();
	/// A kind by weight among those of the climates with an image for the slope, or null.
	static const groundobj_desc_t *random_groundobj_for_climate(climate_bits climates, slope_t::type slope);
	/// One of the kinds that accepts takes, drawn by distribution weight with one synchronous random number; null
	/// when none is taken. Moving scenery draws its kinds the same way.
	static const groundobj_desc_t *pick_by_weight(const vector_tpl<const groundobj_desc_t *> &kinds,
	    const std::function<bool(const groundobj_desc_t *)> &accepts);
	/// The information text of scenery of the kind: name, author and the cost of removal.
	static void info_text(const groundobj_desc_t *desc, cbuffer_t &buf);

	/// Forgets every kind, for the next pak set.
	static void reset();

	groundobj_t(koord3d pos, const groundobj_desc_t *desc);
	explicit groundobj_t(loadsave_t *file);

	static void *operator new(size_t size);
	static void operator delete(void *node, size_t size);

	const char *get_name() const override { return "Groundobj"; }
	typ get_typ() const override { return groundobj; }
	void cleanup(player_t *player) override;
	bool check_season(bool) override;
	image_id get_image() const override { return image; }
	void rdwr(loadsave_t *file) override;
	void info(cbuffer_t &buf) const override;
	void show_info() override;
	void calc_image() override;

	/// Null for the entry of an empty registry.
	const groundobj_desc_t *get_desc() const;
	/// Scenery read with a kind the pak set lacks takes a random kind; false when there is none. Squares read
	/// apart leave this to the main thread, as the draw comes in the file's order.
	bool replace_missing_kind();

private:
	uint16 groundobjtype = 0;
	image_id image = IMG_EMPTY;
};

/// The order of the registry: true when a's name sorts before b's.
bool compare_groundobj_desc(const groundobj_desc_t *a, const groundobj_desc_t *b);
