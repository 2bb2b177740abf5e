#pragma once

#include "descriptor/bridge_desc.h"
#include "velobj.h"

/// One tile of a bridge: span, start or ramp. Its deck is drawn through the way; it sets the way's speed limit and
/// takes over its maintenance.
class bruecke_t : public obj_no_info_t {
public:
	/// Charges the owner the price.
	bruecke_t(koord3d pos, player_t *owner, const bridge_desc_t *desc, bridge_desc_t::img_t img);
	explicit bruecke_t(loadsave_t *file);

	/// Gives the way back its speed and maintenance; charges the player the price.
	void cleanup(player_t *player) override;
	const char *get_name() const override { return "Bruecke"; }
	typ get_typ() const override { return bruecke; }
	waytype_t get_waytype() const override { return desc ? desc->get_waytype() : invalid_wt; }
	bool check_season(bool calc_only_season_change) override;
	void rotate90() override;
	image_id get_image() const override { return IMG_EMPTY; }
	image_id get_front_image() const override;
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	const char *is_deletable(const player_t *player) override;
	void calc_image() override;

	/// The background image of a kind, as the way shows it.
	image_id get_background(bridge_desc_t::img_t kind, bool snow) const { return get_layer_image(kind, snow, false); }
	image_id get_foreground(bridge_desc_t::img_t kind, bool snow) const { return get_layer_image(kind, snow, true); }
	const bridge_desc_t *get_desc() const { return desc; }
	bridge_desc_t::img_t get_img() const { return img; }

	static const uint8 single_img[24];
	static const uint8 rotate90_img[24];

private:
	/// The kind's image of the front or back layer, in snow where the bridge has seasons.
	image_id get_layer_image(bridge_desc_t::img_t kind, bool snow, bool front) const;
	bool is_snowy() const;

	const bridge_desc_t *desc = nullptr;
	bridge_desc_t::img_t img = bridge_desc_t::img_t(0);
};

/// A pillar under a bridge.
class pillar_t : public obj_t {
public:
	pillar_t(koord3d pos, player_t *owner, const bridge_desc_t *desc, bridge_desc_t::img_t img, int height);
	explicit pillar_t(loadsave_t *file);

	const char *get_name() const override { return "Pillar"; }
	typ get_typ() const override { return pillar; }
	void rotate90() override;
	image_id get_image() const override { return asymmetric ? IMG_EMPTY : image; }
	image_id get_front_image() const override { return asymmetric ? image : IMG_EMPTY; }
	void rdwr(loadsave_t *file) override;
	void show_info() override {}
	void calc_image() override;

	const bridge_desc_t *get_desc() const { return desc; }
	uint8 get_dir() const { return dir; }

private:
	const bridge_desc_t *desc = nullptr;
	uint8 dir = 0;
	bool asymmetric = false;
	image_id image = IMG_EMPTY;
};
