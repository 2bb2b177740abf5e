// What the writer and the reader of whole worlds share.
#pragma once

#include <optional>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "tpl/vector_tpl.h"
#include "tpl/weighted_vector_tpl.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "velloadingscreen.h"
#include "velworld.h"

class stadt_t;

namespace world_rdwr {

/// The longest message of the day a file holds.
constexpr size_t MOTD_SIZE = 32760;

/// Where each handle table searches for its next free entry, and its size: a game that creates a line, station or
/// convoy after a load numbers it as the running game would.
struct handle_tables_t {
	uint16 next[3] = {}, size[3] = {};

	static handle_tables_t current()
	{
		return {{convoihandle_t::get_next_index(), halthandle_t::get_next_index(), linehandle_t::get_next_index()},
		    {convoihandle_t::get_size(), halthandle_t::get_size(), linehandle_t::get_size()}};
	}

	void rdwr(loadsave_t *file)
	{
		xml_tag_t tag(file, "handle_tables");
		for (int i = 0; i < 3; i++) {
			file->rdwr(next[i], size[i]);
		}
	}

	bool restore() const
	{
		return convoihandle_t::restore_next_index(next[0], size[0]) &&
		       halthandle_t::restore_next_index(next[1], size[1]) && linehandle_t::restore_next_index(next[2], size[2]);
	}
};

vector_tpl<std::pair<halthandle_t, sint64>> waiting_counts();
void keep_waiting_counts(const vector_tpl<std::pair<halthandle_t, sint64>> &waiting);
void route_all_stations(const vector_tpl<std::pair<halthandle_t, sint64>> &waiting);
void drop_tool_marks(const karte_t &world);
void rdwr_city_weights(loadsave_t *file, const weighted_vector_tpl<stadt_t *> &cities, std::vector<uint32> &loaded);

/// A square's stations in the order of the saved game, by their places in the file's list of stations.
struct halt_order_t {
	uint32 square;
	std::vector<uint16> places;
};

} // namespace world_rdwr

/// What the load carries from one record of the file to the next.
struct karte_t::load_context_t {
	load_context_t(loadsave_t *file, bool &torn_down) : file(file), torn_down(torn_down) {}
	loadsave_t *const file;
	/// Set once the running world is gone.
	bool &torn_down;
	/// The settings as the file holds them, checked before the running world goes.
	settings_t loaded = env_t::default_settings;
	/// The squares fill the first half of the bar, finishing them and the lists the second.
	unsigned rows = 0;
	std::optional<loadingscreen_t> screen;
	/// The stations by their places in the file's list.
	std::vector<halthandle_t> loaded_halts;
	std::vector<world_rdwr::halt_order_t> halt_orders;
	/// The convoys and lines whose freight the next steps check; empty for a file without them.
	haltestelle_t::stale_freight_t stale_freight;
	/// Empty for a file without them.
	std::vector<uint32> city_weights;
	/// Where the running game numbers its next convoy, station and line: set once everything has its handle.
	std::optional<world_rdwr::handle_tables_t> handle_tables;
};

