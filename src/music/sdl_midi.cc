/*
 * Keeps the loaded tracks in a list whose indices are the track numbers that callers pass back to
 * start one. The audio device has to be open before a file is loaded, and a failed load adds no
 * entry, so the numbers stay dense. The mixer plays one piece of music at a time, so a single
 * remembered index serves both stopping and the position.
 */
#include <SDL_mixer.h>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "music/music.h"
#include "sound/sdl_audio.h"
#include "veldebug.h"

namespace {

struct music_free_t {
	void operator()(Mix_Music *music) const { Mix_FreeMusic(music); }
};

std::vector<std::unique_ptr<Mix_Music, music_free_t>> tracks;
// Stays set after the music has ended or was stopped, which is why dr_midi_pos() also asks the
// mixer.
int now_playing = -1;

/// The General MIDI sound banks that Debian's packages install, best first.
const char *const sound_banks[] = {
	"/usr/share/sounds/sf2/default-GM.sf2",
	"/usr/share/sounds/sf2/FluidR3_GM.sf2",
	"/usr/share/sounds/sf2/TimGM6mb.sf2",
	"/usr/share/sounds/sf3/default-GM.sf3",
};

void choose_sound_bank()
{
	if (Mix_GetSoundFonts()) {
		return; // set by the user through SDL_SOUNDFONTS
	}
	for (const char *bank : sound_banks) {
		struct stat info;
		if (stat(bank, &info) == 0) {
			Mix_SetSoundFonts(bank);
			return;
		}
	}
	dbg->warning("dr_init_midi()", "no General MIDI sound bank found; music may stay silent");
}

} // namespace

bool dr_init_midi()
{
	if (!sdl_audio_open()) {
		return false;
	}
	choose_sound_bank();
	tracks.reserve(128);
	return true;
}

int dr_load_midi(const char *path)
{
	if (sdl_audio_is_open()) {
		if (Mix_Music *music = Mix_LoadMUS(path)) {
			tracks.emplace_back(music);
		}
		else {
			dbg->warning("dr_load_midi()", "cannot load '%s': %s", path, Mix_GetError());
		}
	}
	return int(tracks.size()) - 1;
}

void dr_play_midi(int track)
{
	if (track < 0 || size_t(track) >= tracks.size()) {
		return;
	}
	// Playing from the start also rewinds a track that has ended.
	Mix_PlayMusic(tracks[track].get(), 0);
	now_playing = track;
}

void dr_stop_midi()
{
	if (now_playing >= 0) {
		Mix_HaltMusic();
	}
}

long dr_midi_pos()
{
	return now_playing >= 0 && Mix_PlayingMusic() ? 0 : -1;
}

void dr_destroy_midi()
{
	dr_stop_midi();
}

// Values outside the range are clamped first; 127 then gives 127 * 128 / 255 = 63.
void dr_set_midi_volume(int volume)
{
	// The mixer's scale is 0 to 128.
	Mix_VolumeMusic(std::clamp(volume, 0, 255) * MIX_MAX_VOLUME / 255);
}
