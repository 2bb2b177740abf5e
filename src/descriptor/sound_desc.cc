#include "descriptor/sound_desc.h"

#include "descriptor/pak_format.h"
#include "tpl/plainstringhashtable_tpl.h"
#include "veldebug.h"

namespace {

/// Sound nodes can fill the slots up to this one.
constexpr sint16 LAST_PAK_SLOT = 8;

/// Whether the platform plays sounds.
bool sound_on = false;
/// The ids of the loaded samples by file name.
plainstringhashtable_tpl<sint16> name_sound;

} // namespace

constinit std::array<sint16, sound_desc_t::COMPATIBLE_SLOTS> sound_desc_t::compatible_sound_id = [] {
	std::array<sint16, COMPATIBLE_SLOTS> ids;
	ids.fill(NO_SOUND);
	return ids;
}();

sint16 sound_desc_t::get_sound_id(const char *name)
{
	const char *const who = "sound_desc_t::get_sound_id()";
	if (!name || !*name) {
		return NO_SOUND;
	}
	if (const sint16 *id = name_sound.access(name)) {
		dbg->message(who, "successfully retrieved sound %s internal id %i", name, *id);
		return *id;
	}
	dbg->warning(who, "sound \"%s\" not found", name);
	return NO_SOUND;
}

bool sound_desc_t::register_desc(sound_desc_t *desc)
{
	const char *const who = "sound_desc_t::register_desc()";
	if (!sound_on) {
		return false;
	}
	desc->sound_id = get_sound_id(desc->get_name());
	if (desc->sound_id == NO_SOUND || desc->nr < 0 || desc->nr > LAST_PAK_SLOT) {
		dbg->warning(who, "failed to register sound %s internal id %i", desc->get_name(), desc->sound_id);
		return false;
	}
	compatible_sound_id[desc->nr] = desc->sound_id;
	dbg->message(who, "successfully registered sound %s internal id %i as compatible sound %i", desc->get_name(),
	    desc->sound_id, desc->nr);
	return true;
}

sint16 stored_sound_t::resolve(const char *who) const
{
	constexpr sint8 slots = sound_desc_t::COMPATIBLE_SLOTS;
	sint16 id = number;
	if (number == PAK_NAMED_SOUND) {
		id = sound_desc_t::get_sound_id(name.c_str());
		dbg->message(who, "sound %s to %i", name.c_str(), id);
	}
	else if (number >= 0 && number <= slots) {
		id = sound_desc_t::compatible_sound_id[number % slots];
		dbg->message(who, "old sound %i to %i", number, id);
	}
	return id;
}
