#pragma once

#include "dataobj/koord.h"
#include "veltypes.h"

/// The world's news store. Each message kind can go to the ticker, to a window, to a window that closes by itself,
/// or be ignored; the four masks hold one bit per kind.
class message_t {
public:
	enum msg_typ : uint16 {
		general = 0,
		ai = 1,
		city = 2,
		problems = 3,
		industry = 4,
		chat = 5,
		new_vehicle = 6,
		full = 7,
		warnings = 8,
		traffic_jams = 9,
		scenario = 10,
		MAX_MESSAGE_TYPE,
		EXPAND_MESSAGE = 0x4000,
		/// A local message, which a server does not save.
		local_flag = 0x8000
	};

	message_t();

	void add_message(const char *text, koord pos, uint16 what, uint32 color = 0x800000, uint32 image = 0xFFFFFFFF);
	void set_message_flags(int ticker, int window, int auto_window, int ignore);
	void get_message_flags(int *ticker, int *window, int *auto_window, int *ignore) const;
	void clear();

private:
	int ticker_flags, win_flags, auto_win_flags, ignore_flags;
};
