// Reading the sections that only files of earlier versions hold, or hold in another form.
#include <cstring>
#include <string>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "player/velplayer.h"
#include "velcity.h"
#include "veldebug.h"
#include "vellinemgmt.h"
#include "velworld.h"
#include "velworld_rdwr_shared.h"

void karte_t::load_earlier_ground(loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	if (v <= 102001) {
		dbg->message("karte_t::load()", "loading grid for older versions");
		for (sint16 y = 0; y <= map_size.y; y++) {
			for (sint16 x = 0; x <= map_size.x; x++) {
				if (v <= 99004) {
					sint32 h = 0;
					file->rdwr(h);
					set_grid_hgt(koord(x, y), sint8(h / 16));
				}
				else {
					sint8 h = 0;
					file->rdwr(h);
					set_grid_hgt(koord(x, y), h);
				}
			}
		}
	}
	if (v <= 88008) {
		dbg->message("karte_t::load()", "loading slopes from older version");
		for (sint16 y = 0; y < map_size.y; y++) {
			for (sint16 x = 0; x < map_size.x; x++) {
				uint8 old = 0;
				file->rdwr(old);
				const slope_t::type slope = (old & 1) + 3 * ((old >> 1) & 1) + 9 * ((old >> 2) & 1) + 27 * ((old >> 3) & 1);
				if (grund_t *gr = lookup_surface(koord(x, y))) {
					gr->set_grund_hang(slope_t::type(slope * env_t::pak_height_conversion_factor));
				}
			}
		}
	}
	if (v <= 112006) {
		for (sint16 y = 0; y < map_size.y; y++) {
			for (sint16 x = 0; x < map_size.x; x++) {
				calc_climate(koord(x, y), false);
			}
		}
	}
}

void karte_t::init_earlier_height_to_climate()
{
	// Such files had their climates counted from the first climate border rather than the ground water.
	groundwater = sint8(settings.climate_borders[water_climate]);
	init_height_to_climate();
	groundwater = sint8(settings.groundwater);
}

uint8 karte_t::earlier_company_kind(uint8 slot, uint8 kind)
{
	// Such games hold eight companies; the empty ones were computer players.
	return slot >= 8 ? 0 : slot == 3 ? 3 : kind == 0 ? 2 : kind;
}

bool karte_t::load_earlier_line_management(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
	if (v >= 82004 && v < 88003) {
		dbg->message("karte_t::load()", "load linemanagement");
		players[0]->get_line_management().rdwr(file, players[0].get());
	}
	return !file->has_error();
}

void karte_t::load_earlier_convoy_list(loadsave_t *file, const std::function<void()> &add_loaded_convoy)
{
	// At most as many convoys as there are handles; a file that never ends the list is damaged.
	for (uint32 i = 0;; i++) {
		char id[64] = {};
		file->rd_obj_id(id, sizeof(id));
		if (file->has_error() || strcmp(id, "Ende Convois") == 0) {
			break;
		}
		if (strcmp(id, "Convoi") != 0 || i >= 0xFFFF) {
			file->report_corrupt("karte_t::load()", "'%s' in the list of convoys", id);
			break;
		}
		add_loaded_convoy();
	}
}

void karte_t::connect_earlier_worker_cities()
{
	// The file kept no worker cities: every city finds the factories in reach, each of which may take any number of
	// cities for this.
	const sint32 most_towns = settings.factory_worker_maximum_towns;
	settings.factory_worker_maximum_towns = sint32(cities.get_count()) + 1;
	for (stadt_t *city : cities) {
		city->verbinde_fabriken();
	}
	settings.factory_worker_maximum_towns = most_towns;
}

bool karte_t::load_earlier_company_forms(loadsave_t *file, bool &torn_down)
{
	// The builds of the version texts before 0.121.0.25 wrote the companies in several forms, which a file does
	// not name: one that does not read whole is read again in each older form, and it holds the first that does.
	bool loaded = false;
	const std::string name = file->get_filename(), first_error = file->get_error_text();
	for (uint8 form = loadsave_t::COMPANIES_AS_NOW + 1; !loaded && form <= loadsave_t::OLDEST_COMPANY_FORM; form++) {
		if (!file->rd_open(name.c_str())) {
			break;
		}
		dbg->message("karte_t::load()", "reading %s with the company records of form %i", name.c_str(), form);
		file->set_company_form(loadsave_t::company_form_t(form));
		file->set_buffered(true);
		loaded = load_sections(file, torn_down);
		file->set_buffered(false);
	}
	file->set_quiet(false);
	if (loaded) {
		dbg->warning("karte_t::load()", "%s: the companies were written by an earlier build (form %i)", name.c_str(),
		    int(file->get_company_form()));
	}
	else if (file->rd_open(name.c_str())) {
		// The refusal gives the reason of the present form.
		file->report_corrupt("karte_t::load()", "%s", first_error.c_str());
	}
	return loaded;
}
