// The image table, and the rebuilding of zoomed and recoded copies on first use.
#include "display/velgraph16_images.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "descriptor/image.h"
#include "veldebug.h"

namespace {

/// Larger images are never zoomed: the work buffers would be out of all proportion.
constexpr scr_coord_val MAX_ZOOMABLE_SIZE = 4096;

/// Every image belongs to one slot; images of different slots can be rebuilt at the same time.
struct rebuild_slot_t {
	// rezoom_img() and recode_img() hold this while they fill the slot's buffers and replace an
	// image's copies.
	std::mutex mutex;
	zoom_buffers_t zoom_buffers;
	std::vector<PIXVAL> words;

	// `count` may not exceed words.size(). The copy gets just the memory it needs, while `words`
	// keeps its capacity for the next image.
	std::unique_ptr<PIXVAL[]> copy_words(size_t count) const
	{
		std::unique_ptr<PIXVAL[]> copy(new PIXVAL[count]);
		std::copy_n(words.data(), count, copy.get());
		return copy;
	}
};

rebuild_slot_t rebuild_slots[MAX_CLIP_RECORDS];

rebuild_slot_t &slot_of(image_id n)
{
	return rebuild_slots[n % std::size(rebuild_slots)];
}

bool is_player_code(PIXVAL code)
{
	// Translucent player shades alone do not count: such images are drawn for player 0.
	return code >= PLAYER_CODE_BASE && code < LIGHT_CODE_BASE;
}

// The walk cannot stop within a line, so `found` carries a hit through the line's remaining runs,
// and the outer loop then ends.
bool uses_player_colors(const image_t &image)
{
	bool found = false;
	const PIXVAL *line = image.data;
	for (int y = 0; y < image.h && !found; y++) {
		line = for_each_run(line, [&](int, const PIXVAL *codes, int count) {
			found = found || std::any_of(codes, codes + count, is_player_code);
		});
	}
	return found;
}

// Sets the stale bits along with freeing the copies, so that recode_img() builds a player's copy
// again before it is used. The box is left alone: a caller that changes what is shown has to set
// it too.
void drop_copies(image_record_t &image)
{
	image.stale_players.store(ALL_PLAYERS, std::memory_order_relaxed);
	image.zoom_data.reset();
	for (auto &copy : image.player_data) {
		copy.reset();
	}
}

void rebuild_at_level(image_record_t &image, int level, rebuild_slot_t &slot)
{
	// The players' copies were recoded from the old zoom, so they must go as well.
	drop_copies(image);
	image.box = image.base_box;
	// Zooming starts from the registered data, so rounding does not add up over several zoom
	// changes. Otherwise zoom_data stays null and current_data() falls back to base_data, which
	// matches base_box.
	if (level != ZOOM_NEUTRAL && std::max(image.box.w, image.box.h) <= MAX_ZOOMABLE_SIZE) {
		image.box = zoom_image(image.base_box, image.base_data, level, slot.zoom_buffers, slot.words);
		image.zoom_data = slot.copy_words(slot.words.size());
	}
	// Stored last, with release: a thread that reads false in rezoom_img() skips the mutex and
	// must then see the finished box and zoom_data.
	image.needs_rezoom.store(false, std::memory_order_release);
}

void report_box(const scr_rect &box, scr_coord_val *x, scr_coord_val *y, scr_coord_val *w, scr_coord_val *h)
{
	*x = box.x;
	*y = box.y;
	*w = box.w;
	*h = box.h;
}

} // namespace

bool register_image(image_t *image)
{
	// A refused image keeps this number, and anz_images does not advance.
	image->imageid = IMG_EMPTY;
	if (image->len == 0 || image->h == 0 || !image->data) {
		fprintf(stderr, "Warning: ignoring image %d because of missing data\n", int(anz_images));
		return false;
	}
	if (const char *fault = check_image_data(image->data, image->len, image->w, image->h)) {
		dbg->error("register_image", "Refusing damaged image %u (%d x %d): %s", anz_images, image->w, image->h, fault);
		return false;
	}
	if (anz_images == IMG_EMPTY) {
		dbg->fatal("register_image", "*** Out of images (more than %li!) ***", long(anz_images));
	}
	// True when the existing blocks are full: with one block and 512 images, 512 / 512 equals the
	// block count 1, so a second block is added.
	if (anz_images / IMAGES_PER_BLOCK == image_blocks.size()) {
		image_blocks.push_back(std::make_unique<image_record_t[]>(IMAGES_PER_BLOCK));
	}
	image->imageid = anz_images++;

	// find_image() knows the number only because anz_images has already been raised.
	image_record_t &record = *find_image(image->imageid);
	record.box = record.base_box = {sint16(image->x), sint16(image->y), image->w, image->h};
	record.base_data = image->data;
	record.has_player_colors = uses_player_colors(*image);
	record.zoomable = image->zoomable != 0;
	// The record may have served an image removed by display_free_all_images_above(), which leaves
	// this flag as it was.
	record.needs_rezoom = true;
	return true;
}

// Records in a block that is kept are not destroyed, so their copies are dropped one by one. The
// block count is rounded up: 512 images need one block, 513 need two.
void display_free_all_images_above(image_id first)
{
	for (; anz_images > first; anz_images--) {
		drop_copies(*find_image(anz_images - 1));
	}
	image_blocks.resize((anz_images + IMAGES_PER_BLOCK - 1) / IMAGES_PER_BLOCK);
}

// The number stays registered and find_image() still returns its record, now with an empty box.
void display_free_image(image_id n)
{
	// One empty line, for code that walks the lines of any image.
	static const PIXVAL no_lines[] = {0, 0, 0};
	if (image_record_t *image = find_image(n)) {
		drop_copies(*image);
		image->box = image->base_box = {0, 0, 0, 0};
		image->base_data = no_lines;
		image->has_player_colors = false;
		image->zoomable = false;
		image->needs_rezoom = true;
	}
}

image_id get_image_count()
{
	return anz_images;
}

// For a number that is not registered, the four results keep their old values.
void display_get_image_offset(image_id n, scr_coord_val *x, scr_coord_val *y, scr_coord_val *w, scr_coord_val *h)
{
	if (const image_record_t *image = find_image(n)) {
		report_box(image->box, x, y, w, h);
	}
}

void display_get_base_image_offset(image_id n, scr_coord_val *x, scr_coord_val *y, scr_coord_val *w, scr_coord_val *h)
{
	if (const image_record_t *image = find_image(n)) {
		report_box(image->base_box, x, y, w, h);
	}
}

bool display_img_covers(image_id n, scr_coord_val x, scr_coord_val y)
{
	const image_record_t *image = find_image(n);
	if (!image) {
		return false;
	}
	// Must come before the box and the data are read, since both depend on the zoom.
	rezoom_img(n);
	const scr_rect &box = image->box;
	if (box.h <= 0 || x < box.x || x >= box.get_right() || y < box.y || y >= box.get_bottom()) {
		return false;
	}
	const int column = x - box.x;
	bool covered = false;
	// Any pixel inside a run counts, whatever its code. With box.x = -3, x = 2 is column 5, which
	// a run of 3 pixels from column 4 covers.
	for_each_run(skip_image_lines(image->current_data(), y - box.y), [&](int first, const PIXVAL *, int count) {
		covered = covered || (column >= first && column < first + count);
	});
	return covered;
}

void display_mark_img_dirty(image_id n, scr_coord_val x, scr_coord_val y)
{
	if (const image_record_t *image = find_image(n)) {
		const scr_rect &box = image->box;
		// Both corners are inclusive, hence the - 1: a box 10 pixels wide that starts at 20 ends
		// at 29.
		mark_rect_dirty_wc(x + box.x, y + box.y, x + box.get_right() - 1, y + box.get_bottom() - 1);
	}
}

void invalidate_zoomed_images()
{
	for (image_id n = 0; n < anz_images; n++) {
		if (image_record_t &image = *find_image(n); image.zoomable) {
			image.needs_rezoom.store(true, std::memory_order_relaxed);
			// Keeps the rule that needs_rezoom implies stale copies for all players.
			image.stale_players.store(ALL_PLAYERS, std::memory_order_relaxed);
		}
	}
}

// Only the colours are out of date here, so box and zoom_data stay valid.
void invalidate_recoded_images()
{
	for (image_id n = 0; n < anz_images; n++) {
		find_image(n)->stale_players.store(ALL_PLAYERS, std::memory_order_relaxed);
	}
}

void rezoom_img(image_id n)
{
	image_record_t &image = *find_image(n);
	if (!image.needs_rezoom.load(std::memory_order_acquire)) {
		return;
	}
	rebuild_slot_t &slot = slot_of(n);
	const std::lock_guard lock(slot.mutex);
	// Another thread may have rebuilt the image while this one waited for the mutex. The lock
	// already orders the memory, so a relaxed load is enough.
	if (image.needs_rezoom.load(std::memory_order_relaxed)) {
		rebuild_at_level(image, image.zoomable ? get_zoom_factor() : ZOOM_NEUTRAL, slot);
	}
}

void recode_img(image_id n, int player)
{
	// Has to run before the lock is taken: it may lock the same mutex, which is not recursive.
	rezoom_img(n);
	image_record_t &image = *find_image(n);
	rebuild_slot_t &slot = slot_of(n);
	const std::lock_guard lock(slot.mutex);
	if (image.stale_players.load(std::memory_order_relaxed) >> player & 1) {
		// `words` only grows here and may hold leftovers of a longer image, so `count` and not its
		// size tells how much to copy.
		const size_t count = recode_lines(image.current_data(), image.box.h, player, true, true, slot.words);
		image.player_data[player] = slot.copy_words(count);
		// Clears only this player's bit, for player 3 the mask is ~8, and publishes the finished
		// copy to threads that load the bits with acquire.
		image.stale_players.fetch_and(~(1 << player), std::memory_order_release);
	}
}

void display_fit_img_to_width(image_id n, scr_coord_val width)
{
	image_record_t *image = find_image(n);
	if (!image || image->box.w == width) {
		return;
	}
	// The level is derived from the registered width, so earlier fits have no influence. At -1 the
	// image stays as it is.
	if (const int level = zoom_level_for_width(image->base_box.w, width); level >= 0) {
		rebuild_at_level(*image, level, slot_of(n));
	}
}
