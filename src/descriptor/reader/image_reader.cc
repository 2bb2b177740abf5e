// The readers of images, image lists and image arrays.
#include <algorithm>
#include <span>
#include <zlib.h>

#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "display/image_format.h"
#include "display/velgraph16.h"

namespace {

const char *const WHO = "image_reader_t::read_node()";

uint8 peek_version(node_data_t &data)
{
	data.skip(6);
	const uint8 version = data.get_uint8();
	data.rewind();
	return version;
}

/// Returns the number of data words.
size_t read_header(image_t &image, node_data_t &data, uint8 version)
{
	if (version == 0) {
		image.x = data.get_uint8();
		image.w = data.get_uint8();
		image.y = data.get_uint8();
		image.h = data.get_uint8();
		const uint32 words = data.get_uint32();
		data.skip(2);
		image.zoomable = data.get_uint8();
		data.skip(1);
		return words;
	}
	image.x = data.get_sint16();
	image.y = data.get_sint16();
	if (version < 3) {
		image.w = data.get_uint8();
		image.h = data.get_uint8();
		data.skip(1);
		const uint16 words = data.get_uint16();
		image.zoomable = data.get_uint8();
		return words;
	}
	image.w = data.get_sint16();
	data.skip(1);
	image.h = data.get_sint16();
	image.zoomable = data.get_uint8();
	return data.get_remaining() / 2;
}

void read_words(image_t &image, std::string_view bytes)
{
	image.alloc(bytes.size() / 2);
	const auto *in = reinterpret_cast<const uint8 *>(bytes.data());
	for (PIXVAL &word : std::span(image.data, image.len)) {
		word = in[0] | in[1] << 8;
		in += 2;
	}
}

void shift_player_colors(image_t &image)
{
	for (PIXVAL &word : std::span(image.data, image.len)) {
		word += word >= PLAYER_CODE_BASE && word < PLAYER_CODE_BASE + PLAYER_CODE_COUNT;
	}
}

/// The lines of old images start at the edge of the tile instead of the edge of their box.
void cut_left_margin(image_t &image)
{
	const auto for_each_line = [&](auto action) {
		PIXVAL *line = image.data;
		for (sint32 y = 0; y < image.h; y++) {
			action(*line);
			line += skip_image_lines(line, 1) - line;
		}
	};
	PIXVAL left = 255;
	for_each_line([&](PIXVAL first_clear_run) { left = std::min(left, first_clear_run); });
	if (left < image.x) {
		dbg->warning(WHO, "left(%i)<x(%i) (may be intended)", left, image.x);
	}
	for_each_line([&](PIXVAL &first_clear_run) { first_clear_run -= left; });
	// Cut by less than x, the rows reach further than the width counted from x; the box grows to hold them.
	const PIXVAL *line = image.data;
	for (sint32 y = 0; y < image.h; y++) {
		sint32 end = 0;
		line = for_each_run(line, [&](int column, const PIXVAL *, int count) { end = column + count; });
		image.w = std::max(image.w, end);
	}
}

} // namespace

void image_reader_t::read(image_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const uint8 version = peek_version(data);
	if (version > 3) {
		return reject_version(data, WHO, "illegal versions %d", version);
	}
	const size_t words = read_header(desc, data, version);
	if (desc.h <= 0 || words == 0) {
		// Nothing to draw. With neither lines nor data, no user of the image can look for one in the other.
		desc.h = 0;
		return;
	}
	read_words(desc, data.get_bytes(2 * words));
	if (version == 0) {
		shift_player_colors(desc);
	}
	if (version <= 1 && !check_image_data(desc.data, desc.len, RUN_LENGTH_MASK, desc.h)) {
		cut_left_margin(desc);
	}
	// Newer images whose rows are wider than their width are refused on purpose: their width is exact, so such rows
	// mean damage, and drawing them would pass the box that clipping and zooming rely on.
	data.set_fault(check_image_data(desc.data, desc.len, desc.w, desc.h));
}

image_t *image_reader_t::enter(image_t *desc)
{
	if (desc->len == 0) {
		return desc;
	}
	const uint32 checksum = adler32_z(1, reinterpret_cast<const Bytef *>(desc->data), desc->len * sizeof(PIXVAL));
	const auto [entry, is_new] = images_by_checksum.try_emplace(checksum, desc);
	if (!is_new && entry->second->has_same_content(*desc)) {
		return entry->second;
	}
	register_image(desc);
	return desc;
}

void imagelist_reader_t::read(image_list_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	desc.count = data.get_uint16();
}

bool imagelist_reader_t::has_parts(const image_list_t &desc) const
{
	return desc.count <= desc.children.size();
}

void imagelist2d_reader_t::read(image_array_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	desc.count = data.get_uint16();
}

bool imagelist2d_reader_t::has_parts(const image_array_t &desc) const
{
	return desc.count <= desc.children.size();
}
