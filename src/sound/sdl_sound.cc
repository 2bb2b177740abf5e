/*
 * Keeps loaded WAV samples in a list whose positions are the handles given to callers; nothing is
 * removed while the program runs, so an index stays valid.
 */
#include <SDL_mixer.h>
#include <cstdio>
#include <memory>
#include <vector>

#include "sound/sdl_audio.h"
#include "sound/sound.h"

namespace {

struct chunk_free_t {
	void operator()(Mix_Chunk *chunk) const { Mix_FreeChunk(chunk); }
};

std::vector<std::unique_ptr<Mix_Chunk, chunk_free_t>> samples;

} // namespace

bool dr_init_sound()
{
	puts("Sound system Initialise");
	if (!sdl_audio_open()) {
		return false;
	}
	puts("Wave File database");
	samples.reserve(128);
	puts("Sound system Initialisation complete");
	return true;
}

int dr_load_sample(const char *path)
{
	Mix_Chunk *chunk = sdl_audio_is_open() ? Mix_LoadWAV(path) : nullptr;
	if (!chunk) {
		printf("** Warning, unable to open wav file %s\n", path);
		return -1;
	}
	samples.emplace_back(chunk);
	const int index = int(samples.size()) - 1;
	printf("Load WAV (%d): %s\n", index, path);
	return index;
}

void dr_play_sample(int sample, int volume)
{
	if (sample < 0 || size_t(sample) >= samples.size()) {
		return;
	}
	// The volume belongs to the chunk, so it also changes for copies of the sample still playing;
	// 128 becomes 128 * 128 / 255 = 64.
	Mix_Chunk *chunk = samples[sample].get();
	// The mixer's scale is 0 to 128.
	Mix_VolumeChunk(chunk, (volume < 0 ? 0 : volume > 255 ? 255 : volume) * MIX_MAX_VOLUME / 255);
	// Plays once on the first free channel; when none is free, the sample is not heard.
	Mix_PlayChannel(-1, chunk, 0);
}
