#include "velintr.h"

#include "boden/wasser.h"
#include "display/velgraph16.h"
#include "velsys.h"
#include "velworld.h"

namespace {

constexpr uint32 MIN_FRAME_TIME = 160, MAX_FRAME_TIME = 4080;

uint32 frame_time = 576;
karte_t *welt_modell = nullptr;
bool enabled = false;
uint32 last_time = 0;
uint32 last_ms = 0;

} // namespace

uint32 get_frame_time()
{
	return frame_time / 16;
}

void set_frame_time(uint32 ms)
{
	frame_time = ms < 11 ? MIN_FRAME_TIME : std::min<uint32>(ms, 250) * 16;
}

bool reduce_frame_time()
{
	if (frame_time <= MIN_FRAME_TIME) {
		frame_time = MIN_FRAME_TIME;
		return false;
	}
	frame_time -= frame_time > 2401 ? 9 : 1;
	return true;
}

bool increase_frame_time()
{
	if (frame_time >= MAX_FRAME_TIME) {
		return false;
	}
	frame_time++;
	return true;
}

void intr_set(karte_t *world, main_view_t *)
{
	welt_modell = world;
	last_time = dr_time();
	enabled = true;
}

void intr_set_last_time(uint32 time)
{
	last_time = time;
}

void intr_disable()
{
	enabled = false;
}

void intr_enable()
{
	enabled = true;
}

bool intr_is_enabled()
{
	return enabled;
}

void interrupt_check(const char *)
{
	karte_t *const world = welt_modell ? welt_modell : karte_t::world;
	if (!enabled || !world) {
		return;
	}
	if (world->is_fast_forward() && world->get_ticks() == last_ms) {
		last_ms = world->get_ticks();
		return;
	}
	const uint32 now = dr_time();
	const uint32 elapsed = now - last_time;
	if (elapsed * 16 < frame_time) {
		return;
	}
	const uint32 scaled = elapsed * world->get_time_multiplier();
	if (scaled >= 16) {
		enabled = false;
		last_time = now;
		world->sync_step(scaled / 16, !world->is_fast_forward(), true);
		enabled = true;
	}
	last_ms = world->get_ticks();
}

void intr_refresh_display(bool dirty)
{
	wasser_t::prepare_for_refresh();
	if (!is_display_init()) {
		return;
	}
	// The world view and the window layer draw here once they exist.
	(void)dirty;
	dr_prepare_flush();
	dr_flush();
}
