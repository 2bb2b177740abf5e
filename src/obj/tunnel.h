#pragma once

#include <mutex>

#include "descriptor/tunnel_desc.h"
#include "velobj.h"

/// The tunnel object of every tunnel ground. On the portal tile it draws the tunnel mouth; portals of one kind side
/// by side on one slope combine into broad portals. It sets the speed limit of the way inside and takes over its
/// maintenance.
class tunnel_t : public obj_no_info_t {
public:
	tunnel_t(koord3d pos, player_t *owner, const tunnel_desc_t *desc);
	explicit tunnel_t(loadsave_t *file);

	/// Gives the way back its speed and maintenance; charges the player the price.
	void cleanup(player_t *player) override;
	const char *get_name() const override { return "Tunnelmuendung"; }
	typ get_typ() const override { return tunnel; }
	waytype_t get_waytype() const override { return desc ? desc->get_waytype() : invalid_wt; }
	bool check_season(bool calc_only_season_change) override;
	image_id get_image() const override { return image; }
	image_id get_front_image() const override { return after_image; }
	void rdwr(loadsave_t *file) override;
	/// Chooses a descriptor when the saved one is missing; takes over the way's speed and maintenance.
	void finish_rd() override;
	const char *is_deletable(const player_t *player) override;
	void calc_image() override;

	void set_image(image_id i);
	void set_foreground_image(image_id i);
	const tunnel_desc_t *get_desc() const { return desc; }
	/// For an upgrade; the owner and the maintenance stay with the caller.
	void set_desc(const tunnel_desc_t *d) { desc = d; }
	/// 1: a portal of the same kind on one side, 2: on the other.
	uint8 get_broad_type() const { return broad_type; }

private:
	static inline std::recursive_mutex tunnel_calc_image_mutex;

	const tunnel_desc_t *desc = nullptr;
	image_id image = IMG_EMPTY;
	image_id after_image = IMG_EMPTY;
	uint8 broad_type = 0;
};
