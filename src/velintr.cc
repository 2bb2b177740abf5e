/*
 * Long-running code calls interrupt_check() now and then; once a frame's worth of clock time has
 * passed since last_time, it runs one sync_step() of the world given to intr_set(). Stepping needs
 * the enabled flag, no live hold and a world, and the flag is cleared during a step so that checks
 * do not nest. Apart from the pacing, intr_refresh_display() draws a frame and tick_to_string()
 * turns ticks into text in one shared buffer.
 */
#include "velintr.h"

#include <cstdio>

#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "display/velview.h"
#include "gui/velwin.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "velsys.h"
#include "velworld.h"

namespace {

/// In sixteenths of a millisecond.
unsigned frame_time = 576;
// Sixteenths as well, so 10 ms and 255 ms; set_frame_time() stops at 250 ms, and only
// increase_frame_time() gets past that.
constexpr unsigned MIN_FRAME_TIME = 160, MAX_FRAME_TIME = 4080;

karte_t *welt_modell = nullptr;
main_view_t *welt_ansicht = nullptr;
bool enabled = false;
/// The holds that live.
int holds = 0;
unsigned last_time = 0;
// World ticks at the end of the last check that got past the frame time test, not a clock reading.
unsigned last_ms = 0;

constexpr int tage_per_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char *const seasons[] = {"q2", "q3", "q4", "q1"};

char time_text[64];

} // namespace

unsigned (*intr_clock)() = dr_time;

unsigned get_frame_time()
{
	return frame_time / 16;
}

void set_frame_time(unsigned ms)
{
	frame_time = ms < 11 ? MIN_FRAME_TIME : (ms < 250 ? ms : 250) * 16;
}

bool reduce_frame_time()
{
	if (frame_time <= MIN_FRAME_TIME) {
		frame_time = MIN_FRAME_TIME;
		return false;
	}
	// Above 2401, about 150 ms, the frame time shrinks nine times as fast; the single steps below
	// that keep it from jumping past the minimum.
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

void intr_set(karte_t *world, main_view_t *view)
{
	welt_modell = world;
	welt_ansicht = view;
	last_time = intr_clock();
	enabled = true;
}

void intr_set_last_time(unsigned time)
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

intr_hold_t::intr_hold_t()
{
	holds++;
}

intr_hold_t::~intr_hold_t()
{
	holds--;
}

void interrupt_check(const char *)
{
	if (!enabled || holds > 0 || !welt_modell) {
		return;
	}
	// In fast forward, ticks that stand where the last check left them mean that the world has not
	// moved on, so no further step is due.
	if (welt_modell->is_fast_forward() && welt_modell->get_ticks() == last_ms) {
		return;
	}
	const unsigned now = intr_clock();
	const unsigned elapsed = now - last_time;
	if (elapsed * 16 < frame_time) {
		return;
	}
	// The multiplier counts in sixteenths: 36 ms at 16 gives a step of 36, at 32 one of 72. Below
	// a scaled 16 last_time stays put, so the elapsed time goes on adding up.
	const long scaled = long(elapsed) * welt_modell->get_time_multiplier();
	if (scaled >= 16) {
		enabled = false;
		last_time = now;
		welt_modell->sync_step(uint32(scaled / 16), !welt_modell->is_fast_forward(), true);
		enabled = true;
	}
	last_ms = welt_modell->get_ticks();
}

void intr_refresh_display(bool dirty)
{
	wasser_t::prepare_for_refresh();
	dr_prepare_flush();
	if (welt_ansicht) {
		welt_ansicht->display(dirty);
	}
	double money = 0.0;
	if (const karte_t *world = karte_t::world; world && world->get_active_player()) {
		const finance_t *finance = world->get_active_player()->get_finance();
		money =
		    double(env_t::player_finance_display_account ? finance->get_account_balance() : finance->get_netwealth()) /
		    100.0;
	}
	win_display_flush(money);
	dr_flush();
}

const char *tick_to_string(int ticks, bool full)
{
	time_text[0] = '\0';
	const karte_t *world = karte_t::world;
	if (!world) {
		return time_text;
	}
	const uint32 shift = world->get_ticks_per_world_month_shift();
	const uint32 per_month = world->get_ticks_per_world_month();
	const uint32 rest = uint32(ticks) % per_month;

	sint32 month = world->get_last_month();
	sint32 year = world->get_last_year();
	// A month outside 0 to 11 carries into the year: 12 gives month 0 of the next year, -1 gives
	// month 11 of the year before.
	year += month >= 0 ? month / 12 : (month - 11) / 12;
	month = ((month % 12) + 12) % 12;
	const int days = tage_per_month[month];

	uint32 hours, minutes, day;
	if (env_t::show_month < 2) {
		hours = uint32((uint64(rest) * 24) >> shift);
		minutes = uint32((uint64(rest) * 1440) >> shift) % 60;
		day = 0;
	}
	else {
		const uint64 d = uint64(days) * rest;
		day = uint32(d >> shift) + 1;
		// f holds 8192 units to the hour, since 3 * 65536 = 24 * 8192. One and a half days into
		// the month make 98304 * 3 = 294912, thus 36 hours, shown as 12:00 on day 2.
		const uint64 f = (shift >= 16 ? d >> (shift - 16) : d << (16 - shift)) * 3;
		minutes = uint32(((f & 0x1FFF) * 60) >> 13);
		hours = uint32(f >> 13) % 24;
	}

	if (env_t::show_month == 0 || full) {
		const char *date = translator::get_date(
		    uint16(year), uint16(month), uint16(day), translator::translate(seasons[world->get_season() & 3]));
		switch (env_t::show_month) {
		case 0:
			snprintf(time_text, sizeof(time_text), "%s", date);
			break;
		case 3:
		case 6:
			snprintf(time_text, sizeof(time_text), "%s %2d:%02d%s", date, int((hours + 11) % 12 + 1), int(minutes),
			    hours < 12 ? "am" : "pm");
			break;
		default:
			snprintf(time_text, sizeof(time_text), "%s %2d:%02dh", date, int(hours), int(minutes));
			break;
		}
		return time_text;
	}

	if (ticks == 0) {
		snprintf(time_text, sizeof(time_text), "%s", translator::translate("now"));
		return time_text;
	}
	const uint32 n = env_t::show_month == 1 ? 3 : uint32(days);
	const sint64 its_day = (sint64(ticks) * n) >> shift;
	const sint64 this_day = (sint64(world->get_ticks() % per_month) * n) >> shift;
	char prefix[16] = "";
	if (its_day != this_day) {
		snprintf(prefix, sizeof(prefix), "%+i ", int(its_day - this_day));
	}

	const uint32 e = shift + (env_t::show_month == 1 ? 3 : 0);
	if (e <= 19) {
		hours += minutes >= 30 ? 1 : 0;
		minutes = 0;
		if (e <= 17) {
			hours = (hours + 3) & ~3u;
		}
		else if (e == 18) {
			hours = (hours + 1) & ~1u;
		}
	}
	else if (e == 20) {
		minutes = (minutes + 15) / 30 * 30;
	}
	else if (e == 21) {
		minutes = (minutes + 7) / 15 * 15;
	}
	else if (e == 22) {
		minutes = (minutes + 2) / 5 * 5;
	}
	// Rounding can reach a full hour: 23:50 in half hours becomes 60 minutes, which carry over to
	// 24 and wrap to 0:00.
	if (minutes >= 60) {
		minutes -= 60;
		hours++;
	}
	hours %= 24;

	switch (env_t::show_month) {
	case 3:
	case 6:
		snprintf(time_text, sizeof(time_text), "%s%2d:%02d%s", prefix, int((hours + 11) % 12 + 1), int(minutes),
		    hours < 12 ? "am" : "pm");
		break;
	case 1:
	case 2:
	case 4:
	case 5:
	case 7:
		snprintf(time_text, sizeof(time_text), "%s%2d:%02dh", prefix, int(hours), int(minutes));
		break;
	default:
		break;
	}
	return time_text;
}
