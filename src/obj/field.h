#pragma once

#include "descriptor/factory_desc.h"
#include "velobj.h"

class fabrik_t;

/// One field of a factory; the factory owns and saves it.
class field_t : public obj_t {
public:
	/// Stands at the highest corner of its tile, whatever height is given.
	field_t(koord3d pos, player_t *owner, const field_class_desc_t *desc, fabrik_t *fab);
	/// Tells the factory.
	~field_t() override;

	const char *get_name() const override { return "Field"; }
	typ get_typ() const override { return field; }
	image_id get_image() const override;
	void cleanup(player_t *player) override;
	const char *is_deletable(const player_t *player) override;
	void show_info() override;

	fabrik_t *get_factory() const { return fab; }

private:
	fabrik_t *fab;
	const field_class_desc_t *desc;
};
