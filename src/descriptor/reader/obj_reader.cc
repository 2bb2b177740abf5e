/*
 * Loads pak files from a folder or a list file and links the objects in them. Both ways end in
 * read_file(), where a local pak_file_t builds and checks one file and registers its descriptors
 * if that succeeds. Targets and open references gather meanwhile in loaded and unresolved, which
 * hold raw pointers to descriptors. finish_loading() has to come after the last file: it adds the
 * vehicle "any", fills the open slots and then runs the readers' checks.
 */
#include "descriptor/reader/obj_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "descriptor/reader/pak_file.h"
#include "descriptor/reader/readers.h"
#include "display/velgraph16.h"
#include "tpl/inthashtable_tpl.h"
#include "utils/searchfolder.h"
#include "velio.h"
#include "velloadingscreen.h"
#include "velsys.h"

namespace {

/// The order of this table is the order of the checks after loading.
using reader_table_t = inthashtable_tpl<uint32, std::unique_ptr<obj_reader_t>>;

// The fold over the comma operator runs from left to right, so the readers are put into the table
// in the order of the template arguments. Each is made without arguments and therefore needs a
// default constructor.
template <class... readers_t>
const reader_table_t *create_readers()
{
	auto *table = new reader_table_t;
	const auto register_reader = [&](std::unique_ptr<obj_reader_t> reader) {
		const obj_type type = reader->get_type();
		table->put(type, std::move(reader));
	};
	(register_reader(std::make_unique<readers_t>()), ...);
	return table;
}

const reader_table_t &get_readers()
{
	static const reader_table_t *const table = create_readers<text_reader_t, image_reader_t, imagelist_reader_t,
	    imagelist2d_reader_t, root_reader_t, xref_reader_t, sound_reader_t, menuskin_reader_t, cursorskin_reader_t,
	    symbolskin_reader_t, miscimages_reader_t, goods_reader_t, ground_reader_t, groundobj_reader_t, way_reader_t,
	    way_obj_reader_t, crossing_reader_t, bridge_reader_t, tunnel_reader_t, smoke_reader_t, fieldskin_reader_t,
	    building_reader_t, tile_reader_t, factory_reader_t, factory_supplier_reader_t, factory_product_reader_t,
	    factory_smoke_reader_t, factory_field_group_reader_t, factory_field_class_reader_t, vehicle_reader_t,
	    roadsign_reader_t, citycar_reader_t, pedestrian_reader_t, tree_reader_t>();
	return *table;
}

} // namespace

/// The owner of all loaded descriptors. Never destroyed, so that they outlive every static that refers to them.
std::vector<std::unique_ptr<obj_desc_t>> &get_store()
{
	static auto *const store = new std::vector<std::unique_ptr<obj_desc_t>>;
	return *store;
}

namespace {

/// The names belong to descriptors in the store.
using xref_key_t = std::pair<obj_type, std::string_view>;

// A reference that waits for its target. The memory that the slot lies in must neither move nor be
// freed before resolve_xrefs() writes to it.
struct open_xref_t {
	xref_key_t key;
	obj_desc_t **slot;
	bool fatal;
};

std::map<xref_key_t, obj_desc_t *> loaded;
std::vector<open_xref_t> unresolved;
std::vector<std::string> refused_files;

/// The logo and the tile size are needed before everything else; the outside ground names the pak set's authors.
void read_first_files(const std::string &folder, loadingscreen_t *screen)
{
	const char *const who = "obj_reader_t::load()";
	if (!ground_desc_t::outside) {
		obj_reader_t::read_file((folder + "ground.Outside.pak").c_str());
	}
	if (!ground_desc_t::outside) {
		dbg->warning(who, "ground.Outside.pak not found, cannot guess tile size! (driving on left will not work!)");
	}
	else if (const char *authors = ground_desc_t::outside->get_author_text(); *authors) {
		screen->set_detail(authors);
	}
}

// True when the folder holds pak files, even if each of them is refused.
bool load_folder(const std::string &folder, const char *message)
{
	searchfolder_t search;
	search.search(folder, "pak");
	std::vector<std::string> files(search.begin(), search.end());
	const uint32 count = uint32(files.size());
	// The bar moves about 64 times at most, however many files there are.
	uint32 bits = 0;
	while ((uint64(1) << bits) < count) {
		bits++;
	}
	// For 1000 files bits is 10 and the mask 15, so the bar moves at each 16th file, 63 times. Up
	// to 128 files the mask is 1, which means each second file.
	const uint32 step_mask = (1u << (std::max<uint32>(bits, 7) - 7 + 1)) - 1;
	if (is_display_init() && !skinverwaltung_t::biglogosymbol) {
		display_fillbox_wh_rgb(0, 0, display_get_width(), display_get_height(), color_idx_to_rgb(COL_BLACK), true);
		obj_reader_t::read_file((folder + "symbol.BigLogo.pak").c_str());
		dbg->message("obj_reader_t::load()", "big logo %p", static_cast<const void *>(skinverwaltung_t::biglogosymbol));
	}
	loadingscreen_t screen(message ? message : "", count, true, false);
	read_first_files(folder, &screen);
	dbg->message("obj_reader_t::load()", "reading from '%s'", folder.c_str());
	// Of two objects with the same type and name the later one becomes the target of references,
	// so the result must not depend on the order in which the search finds the files.
	std::ranges::sort(files);
	for (uint32 i = 0; i < count; i++) {
		obj_reader_t::read_file(files[i].c_str());
		if (is_display_init() && (i & step_mask) == 0) {
			screen.set_progress(i);
		}
	}
	screen.set_progress(count);
	return count > 0;
}

// True once the list is open, whatever becomes of the files it names. They are read in the order
// of the lines, without sorting.
bool load_list(const std::string &path)
{
	const unique_file_t list(dr_fopen(path.c_str(), "r"));
	if (!list) {
		return false;
	}
	char buffer[256];
	while (read_line(buffer, sizeof(buffer), list.get())) {
		std::string line = buffer;
		// Strips line ends and other control characters but keeps trailing spaces. Without the
		// cast, bytes from 128 up could count as negative and be cut off the end of a name.
		while (!line.empty() && static_cast<uint8>(line.back()) < ' ') {
			line.pop_back();
		}
		if (line.empty()) {
			continue;
		}
		searchfolder_t search;
		search.search(line, "pak");
		for (const std::string &file : search) {
			obj_reader_t::read_file(file.c_str());
		}
	}
	return true;
}

std::unique_ptr<vehicle_desc_t> create_any_vehicle()
{
	auto any = std::make_unique<vehicle_desc_t>();
	any->intro_date = any->retire_date = 0;
	any->topspeed = 1;
	any->weight = 1;
	any->power = 1;
	any->gear = 16384;
	any->engine_type = vehicle_desc_t::unknown;
	return any;
}

} // namespace

obj_reader_t *obj_reader_t::find_reader(obj_type type)
{
	return get_readers().get(type).get();
}

bool obj_reader_t::load(const char *path, const char *message)
{
	const std::string name = searchfolder_t::complete(path, "dat");
	return name.ends_with('/') ? load_folder(name, message) : load_list(name);
}

bool obj_reader_t::read_file(const char *path)
{
	pak_file_t file;
	if (!file.read(path)) {
		// The first files of a folder are read twice, and told once.
		const std::string refused = std::string(path) + " (" + file.get_refusal() + ")";
		// An empty refusal means that the file could not be opened or read; this is logged but not
		// listed for the player.
		if (!file.get_refusal().empty() && std::ranges::find(refused_files, refused) == refused_files.end()) {
			refused_files.push_back(refused);
		}
		return false;
	}
	file.register_objects(get_store());
	return true;
}

std::vector<std::string> obj_reader_t::take_refused_files()
{
	return std::exchange(refused_files, {});
}

void obj_reader_t::obj_for_xref(obj_type type, const char *name, obj_desc_t *desc)
{
	// Assigning to an existing key replaces the target but keeps the old key, which still views
	// the name given first. That text must therefore live until the map is cleared.
	loaded[{type, name}] = desc;
}

void obj_reader_t::xref_to_resolve(obj_type type, const char *name, obj_desc_t **slot, bool fatal)
{
	unresolved.push_back({{type, name}, slot, fatal});
}

void obj_reader_t::forget_loaded()
{
	loaded.clear();
	unresolved.clear();
	for (const auto &[type, reader] : get_readers()) {
		reader->forget();
	}
}

void obj_reader_t::resolve_xrefs()
{
	for (const auto &[key, slot, fatal] : unresolved) {
		// An empty name has no target: its slot becomes null, or the program ends if the reference
		// is fatal.
		const auto target = key.second.empty() ? loaded.end() : loaded.find(key);
		if (target == loaded.end() && fatal) {
			dbg->fatal("obj_reader_t::resolve_xrefs", "cannot resolve '%4.4s-%s'", get_type_letters(key.first).c_str(),
			    std::string(key.second).c_str());
		}
		*slot = target == loaded.end() ? nullptr : target->second;
	}
	loaded.clear();
	unresolved.clear();
}

bool obj_reader_t::finish_loading()
{
	const char *const who = "obj_reader_t::finish_loading()";
	auto any = create_any_vehicle();
	vehicle_desc_t::any_vehicle = any.get();
	// Must come before resolve_xrefs() to serve as a target, and takes the place of a vehicle
	// registered under that name before. The key views a string literal, which stays valid.
	obj_for_xref(obj_vehicle, "any", any.get());
	get_store().push_back(std::move(any));

	resolve_xrefs();

	for (const auto &[type, reader] : get_readers()) {
		dbg->message(who, "Checking %s objects...", reader->get_type_name());
		// The first failure ends the loop, so the types after it are not checked.
		if (!reader->successfully_loaded()) {
			dbg->warning(who, "... failed!");
			return false;
		}
	}
	return true;
}
