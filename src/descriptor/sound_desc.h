#pragma once

#include <array>

#include "descriptor/obj_desc.h"

constexpr sint16 NO_SOUND = -1;

/// A sound as a node names it. It becomes an id only when its object is registered, because the sound nodes
/// before it in the file may change the compatible slots.
struct stored_sound_t {
	sint8 number = NO_SOUND; ///< a compatible slot, or PAK_NAMED_SOUND
	std::string name;

	sint16 resolve(const char *who) const;
};

/// Names a sound file and the compatible slot that it fills.
class sound_desc_t : public obj_named_desc_t {
public:
	static constexpr obj_type TYPE = obj_sound;
	static constexpr size_t COMPATIBLE_SLOTS = 16;
	sound_desc_t() : obj_named_desc_t(TYPE) {}

	sint16 sound_id = NO_SOUND;
	sint16 nr = NO_SOUND;  ///< the compatible slot
	std::string nr_source; ///< when not empty, the sound whose id replaces nr

	/// The sounds that the game and old pak files know by number.
	static std::array<sint16, COMPATIBLE_SLOTS> compatible_sound_id;

	/// The id of a sample file; NO_SOUND when it is not loaded.
	static sint16 get_sound_id(const char *name);
	/// True when the sound fills a compatible slot.
	static bool register_desc(sound_desc_t *desc);
};
