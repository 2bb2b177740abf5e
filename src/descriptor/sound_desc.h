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

/// Names a sound file and the compatible slot that it fills. The class also turns sample file names of the pak set's
/// "sound" folder into the platform's sample numbers, loading each file once.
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
	// The ambient sounds.
	static inline sint16 beach_sound = NO_SOUND, forest_sound = NO_SOUND;
	static inline std::array<sint16, 8> climate_sounds = {
	    NO_SOUND, NO_SOUND, NO_SOUND, NO_SOUND, NO_SOUND, NO_SOUND, NO_SOUND, NO_SOUND};

	/// Reads "sound.tab" of the pak set and the ambient sounds. Only after the platform's sound has started.
	static void init();
	/// The id of a sample file of the pak set's "sound" folder, loaded on the first request; NO_SOUND for none and
	/// while sound is off.
	static sint16 get_sound_id(const char *name);
	/// True when the sound fills a compatible slot. Gives no id while sound is off.
	static bool register_desc(sound_desc_t *desc);

	/// Forgets the sample names and every slot, for the next pak set. Sound stays on or off.
	static void reset();
};
