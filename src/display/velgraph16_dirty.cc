// Which 16 x 16 tiles of the back buffer have to be copied to the window.
#include <algorithm>
#include <atomic>
#include <bit>
#include <vector>

#include "display/velgraph16_internal.h"

namespace {

constexpr int TILE_SHIFT = 4;
constexpr int TILE_SIZE = 1 << TILE_SHIFT;
constexpr int WORD_BITS = 32;
constexpr uint32 ALL_BITS = ~0u;

int tiles_per_line = 0;
int tile_lines = 0;
int words_per_line = 0;

// One bit per tile; every row of tiles starts a new word.

/// The marks of the frame being drawn. Neighbouring drawing threads share words.
std::vector<std::atomic<uint32>> tile_dirty;
std::vector<uint32> tile_dirty_old;
/// What the running flush has still to copy.
std::vector<uint32> tile_pending;

/// The tiles `first` to `last` of a row.
class tile_run_t {
public:
	tile_run_t(unsigned first, unsigned last) : first(first), last(last) {}

	int first_word() const { return first / WORD_BITS; }
	int last_word() const { return last / WORD_BITS; }

	uint32 mask(int word) const
	{
		return (word == first_word() ? ALL_BITS << first % WORD_BITS : ALL_BITS) &
		    (word == last_word() ? ALL_BITS >> (WORD_BITS - 1 - last % WORD_BITS) : ALL_BITS);
	}

	/// Clears the run in a row of tile_pending, provided all of it is set there.
	bool take(int row) const
	{
		uint32 *words = &tile_pending[row * words_per_line];
		for (int word = first_word(); word <= last_word(); word++) {
			if (~words[word] & mask(word)) {
				return false;
			}
		}
		for (int word = first_word(); word <= last_word(); word++) {
			words[word] &= ~mask(word);
		}
		return true;
	}

private:
	unsigned first, last;
};

/// The number of pending tiles from (x, y) to the right.
int pending_run_length(int x, int y)
{
	const uint32 *words = &tile_pending[y * words_per_line];
	int end = x;
	while (end < words_per_line * WORD_BITS) {
		const int set = std::countr_one(words[end / WORD_BITS] >> end % WORD_BITS);
		if (set == 0) {
			break;
		}
		end += set;
	}
	return end - x;
}

void mark_inside(const clip_dimension &bounds, scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2)
{
	x1 = std::max(x1, bounds.x);
	y1 = std::max(y1, bounds.y);
	x2 = std::min(x2, bounds.xx - 1);
	y2 = std::min(y2, bounds.yy - 1);
	if (x1 <= x2 && y1 <= y2) {
		mark_rect_dirty_nc(x1, y1, x2, y2);
	}
}

} // namespace

void reset_dirty_tiles()
{
	const clip_dimension screen = screen_bounds();
	tiles_per_line = (screen.w + TILE_SIZE - 1) / TILE_SIZE;
	tile_lines = (screen.h + TILE_SIZE - 1) / TILE_SIZE;
	words_per_line = (tiles_per_line + WORD_BITS - 1) / WORD_BITS;
	const size_t length = tile_lines * words_per_line;
	tile_dirty = std::vector<std::atomic<uint32>>(length);
	tile_dirty_old = std::vector<uint32>(length);
	tile_pending = std::vector<uint32>(length);
	mark_screen_dirty();
}

void mark_rect_dirty_nc(scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2)
{
	const tile_run_t run(x1 >> TILE_SHIFT, x2 >> TILE_SHIFT);
	for (int word = run.first_word(); word <= run.last_word(); word++) {
		const uint32 mask = run.mask(word);
		for (int row = y1 >> TILE_SHIFT; row <= y2 >> TILE_SHIFT; row++) {
			std::atomic<uint32> &marks = tile_dirty[row * words_per_line + word];
			// Most tiles are marked already, and a read leaves the cache line to all threads.
			if (~marks.load(std::memory_order_relaxed) & mask) {
				marks.fetch_or(mask, std::memory_order_relaxed);
			}
		}
	}
}

void mark_rect_dirty_wc(scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2)
{
	mark_inside(screen_bounds(), x1, y1, x2, y2);
}

void mark_rect_dirty_clip(scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2, sint8 clip_num)
{
	mark_inside(clips[clip_num].rect, x1, y1, x2, y2);
}

void mark_screen_dirty()
{
	for (std::atomic<uint32> &marks : tile_dirty) {
		marks.store(ALL_BITS, std::memory_order_relaxed);
	}
}

void flush_dirty_tiles(const std::function<void(int x, int y, int w, int h)> &copy_rect)
{
	for (size_t i = 0; i < tile_dirty.size(); i++) {
		const uint32 marks = tile_dirty[i].exchange(0, std::memory_order_relaxed);
		tile_pending[i] = marks | tile_dirty_old[i];
		tile_dirty_old[i] = marks;
	}
	for (int x = 0; x < tiles_per_line; x++) {
		for (int y = 0; y < tile_lines;) {
			if (!(tile_pending[y * words_per_line + x / WORD_BITS] >> x % WORD_BITS & 1)) {
				y++;
				continue;
			}
			const int width = pending_run_length(x, y);
			const tile_run_t run(x, x + width - 1);
			const int top = y;
			while (y < tile_lines && run.take(y)) {
				y++;
			}
			copy_rect(x * TILE_SIZE, top * TILE_SIZE, width * TILE_SIZE, (y - top) * TILE_SIZE);
		}
	}
}
