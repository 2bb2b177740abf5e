/*
 * Opens SDL's audio and the mixer device once for the code that shares them, remembers the outcome
 * so that a failed attempt is not repeated, and stops playback when the program's static objects
 * are destroyed.
 */
#include "sound/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "veldebug.h"

namespace {

struct audio_device_t {
	bool tried = false;
	bool open = false;

	~audio_device_t()
	{
		if (open) {
			Mix_HaltChannel(-1);
			Mix_HaltMusic();
		}
	}
};

audio_device_t device;

} // namespace

bool sdl_audio_open()
{
	if (device.tried) {
		return device.open;
	}
	device.tried = true;
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		dbg->warning("sdl_audio_open()", "no audio: %s", SDL_GetError());
		return false;
	}
	if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
		dbg->warning("sdl_audio_open()", "cannot open the audio device: %s", Mix_GetError());
		// Balances the SDL_InitSubSystem above, since SDL counts those calls.
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		return false;
	}
	Mix_AllocateChannels(16);
	device.open = true;
	return true;
}

bool sdl_audio_is_open()
{
	return device.open;
}
