#pragma once

#include <mutex>

#include "dataobj/ribi.h"
#include "descriptor/way_desc.h"
#include "velobj.h"

class cbuffer_t;
class grund_t;

enum way_statistics { way_stat_goods = 0, way_stat_convoys = 1, MAX_WAY_STATISTICS = 2 };
enum { WAY_STAT_THIS_MONTH = 0, WAY_STAT_LAST_MONTH = 1, MAX_WAY_STAT_MONTHS = 2 };

/// What every way on a ground shares: its descriptor and speed limit, its directions and the mask that signs put
/// on them, the images chosen by slope, direction and snow, and two months of traffic counts.
class weg_t : public obj_no_info_t {
public:
	enum flag_values : uint8 {
		HAS_SIDEWALK = 0x01,
		IS_ELECTRIFIED = 0x02,
		HAS_SIGN = 0x04,
		HAS_SIGNAL = 0x08,
		HAS_WAYOBJ = 0x10,
		HAS_CROSSING = 0x20,
		IS_DIAGONAL = 0x40,
		IS_SNOW = 0x80
	};

	enum image_type { image_flat, image_slope, image_diagonal, image_switch };

	/// A new way of the class for the way type, with the kind's default descriptor.
	static weg_t *alloc(waytype_t wt);
	static const char *waytype_to_string(waytype_t wt);

	/// Every way in existence, in no particular order.
	static const std::vector<weg_t *> &get_alle_wege() { return alle_wege; }

	/// For the bridge, whose image calculation shares the ways' lock.
	static void lock_mutex() { weg_calc_image_mutex.lock(); }
	static void unlock_mutex() { weg_calc_image_mutex.unlock(); }

	weg_t();
	/// Takes the way out of the list of all ways and its maintenance off its owner.
	~weg_t() override;

	void cleanup(player_t *) override {}
	const char *get_name() const override { return desc ? desc->get_name() : "weg"; }
	typ get_typ() const override { return obj_t::weg; }
	waytype_t get_waytype() const override = 0;
	bool check_season(bool calc_only_season_change) override;
	void rotate90() override;
	image_id get_image() const override { return image; }
	image_id get_front_image() const override { return foreground_image; }
	void rdwr(loadsave_t *file) override;
	/// Books the maintenance of a loaded way.
	void finish_rd() override;
	void info(cbuffer_t &buf) const override;
	/// Any player may remove a public way.
	const char *is_deletable(const player_t *player) override;
	void calc_image() override;

	virtual void init_statistics();
	/// The built directions less those closed by signs.
	virtual ribi_t::ribi get_ribi() const { return ribi & ~ribi_mask; }
	virtual void new_month();

	/// Sets the speed limit too; a road with a sidewalk is held to 50 km/h.
	void set_desc(const way_desc_t *d);
	const way_desc_t *get_desc() const { return desc; }

	uint16 get_max_speed() const { return max_speed; }
	void set_max_speed(uint16 s) { max_speed = s; }

	ribi_t::ribi get_ribi_unmasked() const { return ribi; }
	ribi_t::ribi get_ribi_mask() const { return ribi_mask; }
	void set_ribi_mask(ribi_t::ribi m) { ribi_mask = m & 15; }
	void set_ribi_unmasked(ribi_t::ribi r) { ribi = r & 15; }
	void add_ribi(ribi_t::ribi r) { ribi |= r & 15; }
	void remove_ribi(ribi_t::ribi r) { ribi &= ~r & 15; }

	void book(int amount, way_statistics kind) { statistics[WAY_STAT_THIS_MONTH][kind] += amount; }
	sint16 get_statistics(int month, way_statistics kind) const { return statistics[month][kind]; }

	/// Rebuilds the sign, signal and crossing flags and applies a crossing's speed limit.
	void count_sign();
	/// For a sign that leaves the way; it is still in the list while it goes.
	void clear_sign_flags() { flags &= ~(HAS_SIGN | HAS_SIGNAL); }
	void check_diagonal();
	void set_images(image_type kind, uint8 value, bool snow, bool second_switch_set = false);
	/// For a bridge, which draws its deck through the way.
	void set_bridge_images(image_id background) { image = background, foreground_image = IMG_EMPTY; }

	bool hat_gehweg() const { return flags & HAS_SIDEWALK; }
	bool is_electrified() const { return flags & IS_ELECTRIFIED; }
	bool has_sign() const { return flags & HAS_SIGN; }
	bool has_signal() const { return flags & HAS_SIGNAL; }
	bool has_wayobj() const { return flags & HAS_WAYOBJ; }
	bool is_crossing() const { return flags & HAS_CROSSING; }
	bool is_diagonal() const { return flags & IS_DIAGONAL; }
	bool is_snow() const { return flags & IS_SNOW; }
	void set_electrify(bool on) { on ? flags |= IS_ELECTRIFIED : flags &= ~IS_ELECTRIFIED; }
	void set_has_wayobj(bool on) { on ? flags |= HAS_WAYOBJ : flags &= ~HAS_WAYOBJ; }
	uint8 get_flags() const { return flags; }

	/// The images of a way descriptor, by list, snow and front; IMG_EMPTY where there is none.
	static image_id flat_image(const way_desc_t *d, ribi_t::ribi r, bool snow, bool front);
	static image_id slope_image(const way_desc_t *d, slope_t::type slope, bool snow, bool front);
	static image_id diagonal_image(const way_desc_t *d, ribi_t::ribi r, bool snow, bool front);
	/// Of the first or second set; the plain flat image for a list without switch images.
	static image_id switch_image(const way_desc_t *d, ribi_t::ribi r, bool snow, bool front, bool second_set);
	static bool has_switch_images(const way_desc_t *d);

protected:
	/// The record of the kinds' save records that all share.
	void rdwr_base(loadsave_t *file);
	void set_flag_bits(uint8 bits, bool on) { on ? flags |= bits : flags &= ~bits; }
	/// The own ground, or null.
	grund_t *get_ground() const;
	/// Looks up a saved descriptor name by the rule of every way kind; null when neither name is known.
	static const way_desc_t *find_saved_desc(const char *name);

private:
	bool decide_snow(const grund_t *gr) const;

	static inline std::vector<weg_t *> alle_wege;
	static inline std::recursive_mutex weg_calc_image_mutex;

	sint16 statistics[MAX_WAY_STAT_MONTHS][MAX_WAY_STATISTICS];
	const way_desc_t *desc = nullptr;
	uint8 ribi : 4 = 0;
	uint8 ribi_mask : 4 = 0;
	uint8 flags = 0;
	uint16 max_speed = 450;
	image_id image = IMG_EMPTY;
	image_id foreground_image = IMG_EMPTY;
	/// Where the way stands in alle_wege, so that removal is not a search.
	size_t list_index = 0;
};
