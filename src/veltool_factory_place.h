// The map editor's tools that place houses, factories and whole supply chains, and link factories.
#pragma once

#include "veltool.h"

class building_desc_t;

/// Places attractions, monuments and city buildings, one a click or over a Ctrl rectangle. Its parameter: a
/// climate switch, a rotation character ("A" automatic, "#" random, else a digit) and the building's name.
class tool_build_house_t : public two_click_kartenboden_tool_t {
public:
	tool_build_house_t();

	void rdwr_custom_data(memory_rw_t *packet) override;
	bool is_init_network_save() const override { return true; }
	bool is_move_network_save(const player_t *) const override { return true; }
	bool is_work_network_save() const override { return false; }
	const char *get_tooltip(const player_t *) const override;
	bool init(player_t *player) override;
	bool exit(player_t *player) override { return init(player); }
	waytype_t get_waytype() const override { return invalid_wt; }

	/// One building at the square: null, or why not.
	const char *work(player_t *player, koord pos);
	using two_click_kartenboden_tool_t::work;
	/// The buildings to draw from instead of the one the parameter names.
	void set_buildings(const vector_tpl<const building_desc_t *> &list);
	const vector_tpl<const building_desc_t *> &get_buildings() const { return building_list; }

protected:
	void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) override;
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;

private:
	vector_tpl<const building_desc_t *> building_list;
};

/// What the three factory tools share: the parameter (climate switch, rotation character, production and the
/// factory's name after a comma) and the cursor.
class tool_factory_base_t : public kartenboden_tool_t {
public:
	using kartenboden_tool_t::kartenboden_tool_t;
	bool is_init_network_save() const override { return true; }
	bool is_move_network_save(const player_t *) const override { return true; }
	bool is_work_network_save() const override { return false; }
	bool is_work_here_network_save(player_t *, koord3d) override { return false; }
	bool init(player_t *player) override;
	bool exit(player_t *) override { return true; }
	waytype_t get_waytype() const override { return invalid_wt; }

	/// The production the parameter asks for, for the world's month length; -1 without a parameter.
	static sint32 get_production(const char *param);
	/// The named factory, or null.
	static const class factory_desc_t *get_desc(const char *param);
};

/// A land consumer with its whole supply chain.
class tool_build_land_chain_t : public tool_factory_base_t {
public:
	tool_build_land_chain_t() : tool_factory_base_t(GENERAL_TOOL | 23) {}
	const char *get_tooltip(const player_t *) const override;
	const char *work(player_t *player, koord3d pos) override;
};

/// A factory that belongs in a city, near the city nearest to the click, with its supply chain.
class tool_city_chain_t : public tool_factory_base_t {
public:
	tool_city_chain_t() : tool_factory_base_t(GENERAL_TOOL | 24) {}
	const char *get_tooltip(const player_t *) const override;
	const char *work(player_t *player, koord3d pos) override;
};

/// One factory, without suppliers.
class tool_build_factory_t : public tool_factory_base_t {
public:
	tool_build_factory_t() : tool_factory_base_t(GENERAL_TOOL | 25) {}
	const char *get_tooltip(const player_t *) const override;
	const char *work(player_t *player, koord3d pos) override;
};

/// Links two factories as supplier and consumer; with Ctrl it removes their links.
class tool_link_factory_t : public two_click_tool_t {
public:
	tool_link_factory_t() : two_click_tool_t(GENERAL_TOOL | 26) {}
	bool is_init_network_save() const override { return true; }
	bool is_move_network_save(const player_t *) const override { return true; }
	bool is_work_network_save() const override { return false; }
	const char *get_tooltip(const player_t *) const override;
	waytype_t get_waytype() const override { return invalid_wt; }

protected:
	void mark_tiles(player_t *, const koord3d &, const koord3d &) override {}
	const char *do_work(player_t *player, const koord3d &start, const koord3d &end) override;
	uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) override;
	image_id get_marker_image() const override { return cursor; }
};
