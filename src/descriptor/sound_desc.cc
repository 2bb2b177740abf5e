/*
 * Loads samples by file name and maps numbered slots to their ids. init() has to come first: it
 * sets the folder and switches loading on, and until then get_sound_id() returns NO_SOUND. Sound
 * nodes enter their slots through register_desc(), and stored_sound_t::resolve() turns the number
 * or name that a descriptor stored into an id. Names are looked up by get_sound_id(), whose table
 * saves loading a file twice; reset() empties that table and the slots.
 */
#include "descriptor/sound_desc.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "descriptor/ground_desc.h"
#include "descriptor/pak_format.h"
#include "sound/sound.h"
#include "tpl/plainstringhashtable_tpl.h"
#include "utils/velstring.h"
#include "veldebug.h"

namespace {

/// Sound nodes can fill the slots up to this one.
constexpr sint16 LAST_PAK_SLOT = 8;

/// Whether the platform plays sounds.
bool sound_on = false;
// Ends with a slash, as get_sound_id() appends the file name directly.
std::string sound_path;
/// The ids of the loaded samples by file name.
plainstringhashtable_tpl<sint16> name_sound;

// Zero is an id that get_sound_id() accepts, so empty slots are filled with NO_SOUND. Being
// constexpr, the function can initialise the constinit array below.
constexpr std::array<sint16, sound_desc_t::COMPATIBLE_SLOTS> no_sounds()
{
	std::array<sint16, sound_desc_t::COMPATIBLE_SLOTS> ids;
	ids.fill(NO_SOUND);
	return ids;
}

/// Whether a name that a pak file or sound.tab gives stays in the sound folder: not absolute, no "..".
bool inside_sound_folder(std::string_view name)
{
	if (name.starts_with('/') || name.starts_with('\\')) {
		return false;
	}
	size_t start = 0;
	while (start <= name.size()) {
		// Behind the last separator the search gives npos, which min() cuts to the length of the
		// name; start then passes the end and the loop stops. "a/../b" is refused at its second
		// part, while "..wav" passes.
		const size_t end = std::min(name.find_first_of("/\\", start), name.size());
		if (name.substr(start, end - start) == "..") {
			return false;
		}
		start = end + 1;
	}
	return true;
}

} // namespace

constinit std::array<sint16, sound_desc_t::COMPATIBLE_SLOTS> sound_desc_t::compatible_sound_id = no_sounds();

void sound_desc_t::init()
{
	const char *const who = "sound_desc_t::init()";
	sound_on = true;
	sound_path = std::string(env_t::program_dir) + env_t::objfilename + "sound/";
	tabfile_t file;
	// Without sound.tab the beach, forest and climate sounds are not loaded either, but sound
	// stays on for the pak set.
	if (!file.open((sound_path + "sound.tab").c_str())) {
		return;
	}
	dbg->message(who, "successfully opened sound/sound.tab");
	tabfileobj_t contents;
	file.read(contents);
	for (size_t i = 0; i < COMPATIBLE_SLOTS; i++) {
		const std::string key = "sound[" + std::to_string(i) + "]";
		const char *name = ltrim(contents.get(key.c_str()));
		// An empty name, or one that starts with a byte above 127, leaves the slot as it is.
		if (uint8(*name) >= 1 && uint8(*name) <= 127) {
			dbg->message(who, "reading sound %s", name);
			compatible_sound_id[i] = get_sound_id(name);
			dbg->message(who, "assigned system sound %d to sound %s (id=%i)", int(i), name, compatible_sound_id[i]);
		}
	}
	beach_sound = get_sound_id("beaches.wav");
	forest_sound = get_sound_id("forest.wav");
	for (uint8 c = 0; c < climate_sounds.size(); c++) {
		const std::string name = std::string(ground_desc_t::get_climate_name_from_bit(climate(c))) + ".wav";
		climate_sounds[c] = get_sound_id(name.c_str());
	}
}

// Loading stays switched on and the folder stays known, so a new pak set can load sounds without
// init(). The slots from sound.tab are emptied as well, and only init() reads that file.
void sound_desc_t::reset()
{
	name_sound.clear();
	compatible_sound_id = no_sounds();
	beach_sound = forest_sound = NO_SOUND;
	climate_sounds.fill(NO_SOUND);
}

sint16 sound_desc_t::get_sound_id(const char *name)
{
	const char *const who = "sound_desc_t::get_sound_id()";
	// Without the platform's sound nothing can load; the pak set's vehicles ask for their sounds all the same.
	if (!name || !*name || !sound_on) {
		return NO_SOUND;
	}
	if (!inside_sound_folder(name)) {
		dbg->warning(who, "sound \"%s\" is not in the sound folder and is not loaded", name);
		return NO_SOUND;
	}
	if (const sint16 *id = name_sound.access(name); id && *id != NO_SOUND) {
		dbg->message(who, "successfully retrieved sound %s internal id %i", name, *id);
		return *id;
	}
	const int sample = dr_load_sample((sound_path + name).c_str());
	// Ids are kept as sint16, so a larger sample number is refused instead of being cut.
	if (sample < 0 || sample > INT16_MAX) {
		// Nothing is recorded, so the next request tries again.
		dbg->warning(who, "sound \"%s\" not found", name);
		return NO_SOUND;
	}
	name_sound.set(name, sint16(sample));
	dbg->message(who, "successfully loaded sound %s internal id %i", name, sample);
	return sint16(sample);
}

bool sound_desc_t::register_desc(sound_desc_t *desc)
{
	const char *const who = "sound_desc_t::register_desc()";
	if (!sound_on) {
		return false;
	}
	desc->sound_id = get_sound_id(desc->get_name());
	// A failure leaves the slot alone. A sample that did load can still be found by name, even if
	// nr is outside 0 to 8.
	if (desc->sound_id == NO_SOUND || desc->nr < 0 || desc->nr > LAST_PAK_SLOT) {
		dbg->warning(who, "failed to register sound %s internal id %i", desc->get_name(), desc->sound_id);
		return false;
	}
	// The last sound with the same nr wins, also over one that sound.tab gave.
	compatible_sound_id[desc->nr] = desc->sound_id;
	dbg->message(who, "successfully registered sound %s internal id %i as compatible sound %i", desc->get_name(),
	    desc->sound_id, desc->nr);
	return true;
}

// A number that fits neither case comes back unchanged. The id is returned by value, so a sound
// registered later does not change what was resolved before.
sint16 stored_sound_t::resolve(const char *who) const
{
	constexpr sint8 slots = sound_desc_t::COMPATIBLE_SLOTS;
	sint16 id = number;
	if (number == PAK_NAMED_SOUND) {
		id = sound_desc_t::get_sound_id(name.c_str());
		dbg->message(who, "sound %s to %i", name.c_str(), id);
	}
	else if (number >= 0 && number <= slots) {
		// The range includes COMPATIBLE_SLOTS itself; the remainder maps that number to slot 0 and
		// keeps the index inside the array.
		id = sound_desc_t::compatible_sound_id[number % slots];
		dbg->message(who, "old sound %i to %i", number, id);
	}
	return id;
}
