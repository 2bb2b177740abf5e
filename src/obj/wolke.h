#pragma once

#include "descriptor/skin_desc.h"
#include "tpl/vector_tpl.h"
#include "velobj.h"
#include "velworld.h"

/// A puff of smoke that rises and runs through the images of its kind, then vanishes. The class keeps the kinds.
class wolke_t : public obj_no_info_t, public sync_steppable {
public:
	static constexpr uint16 LIFETIME = 2499;

	static inline vector_tpl<const skin_desc_t *> all_clouds;

	/// A kind with a known name takes the place of the earlier one.
	static bool register_desc(const skin_desc_t *desc);

	/// Forgets every kind, for the next pak set.
	static void reset();

	/// The creator adds the puff to the ground and to the world's smoke list.
	wolke_t(koord3d pos, sint8 x_off, sint8 y_off, const skin_desc_t *desc);
	/// Reads an old record, which is dropped.
	explicit wolke_t(loadsave_t *file);
	~wolke_t() override;

	const char *get_name() const override { return "Wolke"; }
	typ get_typ() const override { return wolke; }
	void rotate90() override;
	image_id get_image() const override;
	void rdwr(loadsave_t *file) override;
	sync_result sync_step(uint32 delta_t) override;

	uint16 get_age() const { return age; }

private:
	uint16 age = 0;
	sint8 base_y_off = 0;
	uint8 cloud_nr = 0;
};

/// The record of an old cloud, read and dropped.
class async_wolke_t : public obj_t {
public:
	explicit async_wolke_t(loadsave_t *file);
	typ get_typ() const override { return async_wolke; }
	image_id get_image() const override { return IMG_EMPTY; }
};

/// The record of an old smoke source, read and dropped.
class raucher_t : public obj_t {
public:
	explicit raucher_t(loadsave_t *file);
	typ get_typ() const override { return raucher; }
	image_id get_image() const override { return IMG_EMPTY; }
};
