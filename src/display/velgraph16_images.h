// The renderer's image records and the data derived from them.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "display/image_format.h"
#include "display/velgraph16_internal.h"

constexpr int PLAYER_SLOTS = 16;
constexpr uint16 ALL_PLAYERS = 0xFFFF;

struct image_record_t {
	scr_rect box; ///< at the current zoom; h is 0 when there is nothing to draw
	bool has_player_colors = false;
	bool zoomable = false;
	/// box and zoom_data must be rebuilt. Implies that every player's copy is stale.
	std::atomic<bool> needs_rezoom = true;
	/// Bit p: player_data[p] must be rebuilt.
	std::atomic<uint16> stale_players = ALL_PLAYERS;
	/// Recoded copies, see recode_lines(). Slot 0 also serves images without player colours.
	std::unique_ptr<PIXVAL[]> player_data[PLAYER_SLOTS];
	std::unique_ptr<PIXVAL[]> zoom_data; ///< null when the image is shown as it was registered
	scr_rect base_box;
	const PIXVAL *base_data = nullptr; ///< owned by the descriptor

	const PIXVAL *current_data() const { return zoom_data ? zoom_data.get() : base_data; }
};

/// The records lie in blocks, so that they never move.
constexpr image_id IMAGES_PER_BLOCK = 512;
inline std::vector<std::unique_ptr<image_record_t[]>> image_blocks;
inline image_id anz_images = 0;

/// Null for a number that is not registered.
inline image_record_t *find_image(image_id n)
{
	return n < anz_images ? &image_blocks[n / IMAGES_PER_BLOCK][n % IMAGES_PER_BLOCK] : nullptr;
}

/// Brings box and zoom_data of a registered image up to date. Any drawing thread may call it.
void rezoom_img(image_id n);
/// Brings a player's copy of a registered image up to date, zoom included. Any drawing thread may call it.
void recode_img(image_id n, int player);

void invalidate_zoomed_images();
void invalidate_recoded_images();

/// The opacity that hides the background.
constexpr PIXVAL OPAQUE = 32;

constexpr int RECODED_HEADER_WORDS = 3;
constexpr int RECODED_RUN_WORDS = 3;

/// Where the runs and the pixels of recoded lines start.
struct recoded_lines_t {
	const PIXVAL *runs = nullptr;
	const PIXVAL *pixels = nullptr;
	bool special = false; ///< whether any run is special
	/// The line of the recoded lines that is drawn first.
	int first_line = 0;

	explicit recoded_lines_t(const PIXVAL *words, int first_line = 0)
	    : runs(words + RECODED_HEADER_WORDS), pixels(words + (words[0] | size_t(words[1]) << 16)), special(words[2]),
	      first_line(first_line)
	{
	}
	recoded_lines_t() = default;
};

/// Runs that take the same branches in the routines that paint them share a key.
constexpr int paint_order_key(PIXVAL run)
{
	const int count = run & RUN_LENGTH_MASK;
	if (run & SPECIAL_RUN) {
		return 1024 + (count >= 8 ? 2 + (count - 1) / 8 : count >= 4);
	}
	return count < 4 ? 0 : count < 8 ? 1 : count < 16 ? 2 : count <= 32 ? 3 : 4 + (count - 17) / 16;
}

/// Translates lines of image data into screen colours, for a player by day or at the current darkness, and returns
/// the number of words written to the start of `target`, which grows as needed. Recoded lines are made for drawing
/// by runs, which never overlap: all runs of all lines in one sequence, by line or, for copies that are drawn
/// often, ordered by paint_order_key() and then by line, so that painting them mispredicts few branches, and apart from
/// their pixels, so that finding the next run never waits for the pixels of the last one. They are RECODED_HEADER_WORDS
/// words (the position of the first pixel in two, then 1 if any run is special), then RECODED_RUN_WORDS words for each
/// run that is not empty: its run word, its first column and its line; then the run word 0. The pixels of the runs
/// follow in the same order. A run is special exactly when it holds alpha codes, and then its n colours are followed by
/// n opacities (1 to OPAQUE).
size_t recode_lines(
    const PIXVAL *source, int lines, int player, bool daynight, bool in_paint_order, std::vector<PIXVAL> &target);

/// The current darkness; 0 is full day.
inline int night_shift = 0;

/// Buffers that zooming reuses from image to image.
struct zoom_buffers_t {
	std::vector<uint64> grid;
	std::vector<uint64> column_sums;
	std::vector<int> sample_columns;
	std::vector<PIXVAL> pixels;
};

/// Builds the run-length data of an image at a zoom level and returns its new box, whose h is 0 when it vanishes.
scr_rect zoom_image(
    const scr_rect &box, const PIXVAL *data, int level, zoom_buffers_t &buffers, std::vector<PIXVAL> &target);
/// The largest zoom level at which `base_width` shrinks or grows to at most `width`, or -1.
int zoom_level_for_width(scr_coord_val base_width, scr_coord_val width);
