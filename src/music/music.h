// The MIDI back end of the platform layer, on SDL2_mixer with FluidSynth.
#pragma once

bool dr_init_midi();
/// Loads a MIDI file. The highest index of the loaded tracks afterwards (-1 while none are loaded).
int dr_load_midi(const char *path);
void dr_play_midi(int track);
void dr_stop_midi();
/// -1 when no track was started or the started one no longer plays, else 0.
long dr_midi_pos();
void dr_destroy_midi();
/// 0 to 255; the music's part of the mix, which the sound effects do not share.
void dr_set_midi_volume(int volume);
