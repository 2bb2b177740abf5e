#pragma once

#include <mutex>

#include "dataobj/ribi.h"
#include "descriptor/way_desc.h"
#include "velobj.h"

class fabrik_t;
class grund_t;
class powernet_t;

/// The directions in which a power line on the ground may connect.
ribi_t::ribi get_powerline_ribi(const grund_t *gr);

/// A power line. Connected lines share one power net, which they split and join as they come and go.
class leitung_t : public obj_t {
public:
	leitung_t(koord3d pos, player_t *owner);
	explicit leitung_t(loadsave_t *file);
	/// Splits the net where the line leaves a gap; deletes a net without lines.
	~leitung_t() override;

	/// Charges the player half the price.
	void cleanup(player_t *player) override;
	const char *get_name() const override { return "Leitung"; }
	typ get_typ() const override { return leitung; }
	waytype_t get_waytype() const override { return powerline_wt; }
	void rotate90() override;
	image_id get_image() const override { return line_flags & 1 ? IMG_EMPTY : image; }
	image_id get_front_image() const override { return line_flags & 1 ? image : IMG_EMPTY; }
	void rdwr(loadsave_t *file) override;
	/// Joins the nets of the neighbours and sets the images; books the maintenance.
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	const char *is_deletable(const player_t *player) override;
	void calc_image() override;
	virtual void set_net(powernet_t *new_net) { net = new_net; }

	powernet_t *get_net() const { return net; }
	const way_desc_t *get_desc() const { return desc; }
	/// Books nothing: finish_rd() books the maintenance of the new kind.
	void set_desc(const way_desc_t *d) { desc = d; }
	/// The directions to neighbours of the same net.
	ribi_t::ribi get_ribi() const { return (line_flags >> 1) & 15; }

	/// The connectable neighbours north, south, east and west (null where none); their count.
	int gimme_neighbours(leitung_t *out[4]) const;
	void calc_neighbourhood();
	/// Moves the whole connected group into the net.
	void replace(powernet_t *new_net);
	void verbinde();

	static constexpr uint8 FRACTION_PRECISION = 16;

protected:
	void set_image_internal(image_id i) { image = i; }
	void clear_front_flag() { line_flags &= ~1; }
	/// Whether it snows on the tile.
	bool is_snowy() const;

	static inline std::recursive_mutex calc_image_mutex;

private:
	void set_ribi(ribi_t::ribi r) { line_flags = (line_flags & 1) | ((r & 15) << 1); }
	void add_ribi(ribi_t::ribi r) { set_ribi(get_ribi() | r); }

	static inline std::mutex verbinde_mutex;

	image_id image = IMG_EMPTY;
	uint8 line_flags = 0;
	powernet_t *net = nullptr;
	const way_desc_t *desc = nullptr;
};
