// The window manager.
#pragma once

#include <cstddef>

#include "display/scr_coord.h"
#include "tpl/inthashtable_tpl.h"

class loadsave_t;

/// Window identifiers, or the first of a range of them.
enum magic_number_t : ptrdiff_t {
	magic_none = -1,
	magic_first_per_player = 29, ///< ranges of one identifier for each player slot follow
	magic_end_per_player = 205,
	magic_convoi_info = 211,  ///< plus the convoy's handle index
	magic_halt_info = 131283, ///< plus the stop's handle index
	magic_toolbar = 262355    ///< plus the toolbar's number
};

/// The first identifier of the range that this one lies in; itself when it lies in none.
ptrdiff_t fold_magic_number(ptrdiff_t magic);

/// The sizes that the user gave the windows, by folded identifier.
inthashtable_tpl<ptrdiff_t, scr_size> &remembered_window_sizes();

/// The remembered sizes, as a part of the preferences' record.
void rdwr_win_settings(loadsave_t *file);
