// The audio device that samples and music share.
#pragma once

/// Opens the device on the first call; later calls answer whether that worked.
bool sdl_audio_open();
bool sdl_audio_is_open();
