#pragma once

#include "veltypes.h"

class karte_t;
class main_view_t;

// The frame pacing: long computations call interrupt_check() so the world keeps moving and the screen keeps being
// drawn; the world's loop keeps its adjustable frame time here.

/// Milliseconds.
uint32 get_frame_time();
/// Clamped to 10 to 250 ms.
void set_frame_time(uint32 ms);
/// By 1/16 ms; false at 10 ms already.
bool reduce_frame_time();
/// By 1/16 ms; false at 255 ms already.
bool increase_frame_time();

void intr_set(karte_t *world, main_view_t *view);
void intr_set_last_time(uint32 time);
void intr_disable();
void intr_enable();
bool intr_is_enabled();
/// Runs one sync step of the world when a frame's time has passed since the last.
void interrupt_check(const char *caller = "0");
/// Draws one frame and shows it.
void intr_refresh_display(bool dirty);
