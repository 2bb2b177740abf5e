// The sample back end of the platform layer, on SDL2_mixer.
#pragma once

/// Opens the audio device. False when there is none; the start-up then mutes sound.
bool dr_init_sound();
/// Loads a WAV file. The sample's index, or -1 when the file cannot be read.
int dr_load_sample(const char *path);
/// Plays a loaded sample at volume 0 to 255; unknown indices are ignored.
void dr_play_sample(int sample, int volume);
