// Frame pacing: keeps the world moving during long work, and formats world times.
#pragma once

class karte_t;
class main_view_t;

/// Milliseconds of one frame.
unsigned get_frame_time();
/// Below 11 gives 10 ms, above 250 gives 250 ms.
void set_frame_time(unsigned ms);
/// False when the frame time is at its minimum already.
bool reduce_frame_time();
/// False when the frame time is at its maximum already.
bool increase_frame_time();

void intr_set(karte_t *world, main_view_t *view);
/// The clock that the pacing reads, in milliseconds. A test may run one ahead so that every check steps.
extern unsigned (*intr_clock)();
void intr_set_last_time(unsigned time);
void intr_disable();
void intr_enable();
bool intr_is_enabled();

/// Keeps the pacing from stepping and drawing the world while it lives, whatever enables it meanwhile: while a map
/// is torn down, built or loaded, it is no world to step. Holds nest.
class intr_hold_t {
public:
	intr_hold_t();
	~intr_hold_t();
	intr_hold_t(const intr_hold_t &) = delete;
	intr_hold_t &operator=(const intr_hold_t &) = delete;
};

/// Runs one synchronous step when a frame's time has passed. Long computations call it now and then.
void interrupt_check(const char *caller = nullptr);

/// Draws the world view, the windows and the status bar and shows the frame.
void intr_refresh_display(bool dirty);

/// The date and time of a tick count, or its distance from now in the short form. Valid until the next call.
const char *tick_to_string(int ticks, bool full);
