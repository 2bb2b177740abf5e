#pragma once

#include "velobj.h"

/// A player's marker on a tile; its text is the text of the surface ground.
class label_t : public obj_t {
public:
	/// Charges the owner for the land when the square has a surface ground.
	label_t(koord3d pos, player_t *owner, const char *text);
	explicit label_t(loadsave_t *file);
	/// Clears the tile text unless it names the station based on this tile.
	~label_t() override;

	typ get_typ() const override { return label; }
	image_id get_image() const override;
	void finish_rd() override;
	void show_info() override;
};
