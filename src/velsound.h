// Sound effects and background music: volumes, mute and the music list of "music.tab".
#pragma once

#include "veltypes.h"

enum sound_type_t {
	TOOL_SOUND = 0,
	TRAFFIC_SOUND,
	AMBIENT_SOUND,
	FACTORY_SOUND,
	CROSSING_SOUND,
	CASH_SOUND,
	MAX_SOUND_TYPES
};

/// The sample number of "no sound".
constexpr uint16 NO_SOUND_SAMPLE = 65535;

void sound_set_global_volume(int volume);
int sound_get_global_volume();
void sound_set_specific_volume(int volume, sound_type_t type);
int sound_get_specific_volume(sound_type_t type);
void sound_set_mute(bool mute);
bool sound_get_mute();
void sound_set_shuffle_midi(bool shuffle);
bool sound_get_shuffle_midi();

/// Plays at (global volume x volume x the type's volume) >> 16; nothing while muted.
void sound_play(uint16 sample, uint8 volume, sound_type_t type);

/// Reads FOLDER "music/music.tab". True when a track was loaded; it is then the current one.
bool midi_init(const char *folder);
/// A negative track plays a random one; a track past the list is refused with a warning.
void midi_play(int track);
void midi_stop();
/// True when muted or when no music is loaded.
bool midi_get_mute();
void midi_set_mute(bool mute);
void sound_set_midi_volume(int volume);
int sound_get_midi_volume();
/// "Invalid MIDI index!" for a track outside the list.
const char *sound_get_midi_title(int track);
int get_current_midi();
/// Asks the next check_midi() for the next track.
void midi_next_track();
/// Asks the next check_midi() for the track before the current one.
void midi_last_track();
/// Starts the next track when one was asked for or the last one has ended. Once per pass of the outer loop.
void check_midi();
void close_midi();
