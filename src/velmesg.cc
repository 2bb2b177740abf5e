#include "velmesg.h"

#include "velticker.h"

message_t::message_t()
{
	ticker_flags = 65407;
	win_flags = 264;
	auto_win_flags = 640;
	ignore_flags = 0;
}

void message_t::add_message(const char *text, koord pos, uint16 what, uint32 color, uint32)
{
	const int kind = 1 << (what & 0xFF);
	if (!text || (ignore_flags & kind)) {
		return;
	}
	if (ticker_flags & kind) {
		ticker::add_msg(text, pos, color);
	}
}

void message_t::set_message_flags(int ticker, int window, int auto_window, int ignore)
{
	ticker_flags = ticker;
	win_flags = window;
	auto_win_flags = auto_window;
	ignore_flags = ignore;
}

void message_t::get_message_flags(int *ticker, int *window, int *auto_window, int *ignore) const
{
	*ticker = ticker_flags;
	*window = win_flags;
	*auto_window = auto_win_flags;
	*ignore = ignore_flags;
}

void message_t::clear()
{
	ticker::clear_messages();
}
