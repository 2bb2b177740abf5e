#include "gui/velwin.h"

#include "dataobj/loadsave.h"
#include "dataobj/settings.h"

ptrdiff_t fold_magic_number(ptrdiff_t magic)
{
	if (magic >= magic_first_per_player && magic < magic_end_per_player) {
		return magic - (magic - magic_first_per_player) % settings_t::PLAYER_SLOTS;
	}
	if (magic >= magic_convoi_info && magic < magic_toolbar) {
		return magic < magic_halt_info ? magic_convoi_info : magic_halt_info;
	}
	return magic;
}

inthashtable_tpl<ptrdiff_t, scr_size> &remembered_window_sizes()
{
	static inthashtable_tpl<ptrdiff_t, scr_size> sizes;
	return sizes;
}

void rdwr_win_settings(loadsave_t *file)
{
	auto &sizes = remembered_window_sizes();
	if (file->is_saving()) {
		for (auto &[magic, size] : sizes) {
			file->rdwr_as<sint64>(magic);
			file->rdwr(size.w, size.h);
		}
		file->rdwr_placeholder<sint64>(magic_none);
		return;
	}

	sizes.clear();
	while (true) {
		sint64 magic = magic_none;
		file->rdwr(magic);
		if (magic == magic_none) {
			return;
		}
		scr_size size;
		file->rdwr(size.w, size.h);
		if (file->has_error()) {
			return;
		}
		if (fold_magic_number(magic) == magic) {
			sizes.put(magic, size);
		}
	}
}
