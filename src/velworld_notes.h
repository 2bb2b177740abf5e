// The note a save puts before each band of square records of a zstd file: the runs of squares it holds, and which
// of them hold only plain grounds with trees, which a load reads on several threads.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltypes.h"

struct square_run_t {
	uint32 squares;
	uint32 bytes;
	/// Only single plain or water grounds without text or ways, holding nothing but trees.
	bool apart;
};

struct square_band_note_t {
	/// The index of the band's first square, row by row.
	uint32 first_square = 0;
	std::vector<square_run_t> runs;
};

namespace square_notes {

constexpr std::string_view TAG = "SQRS";
constexpr size_t RUN_SIZE = 2 * sizeof(uint32) + 1;

inline std::string encode(const square_band_note_t &note)
{
	std::string text(TAG);
	const auto put = [&text](uint32 value) { text.append(reinterpret_cast<const char *>(&value), sizeof(value)); };
	put(note.first_square);
	put(static_cast<uint32>(note.runs.size()));
	for (const square_run_t &run : note.runs) {
		put(run.squares);
		put(run.bytes);
		text += run.apart ? '\1' : '\0';
	}
	return text;
}

/// Null for a text that is not a whole note of this form.
inline std::optional<square_band_note_t> decode(std::string_view text)
{
	if (!text.starts_with(TAG) || text.size() < TAG.size() + 2 * sizeof(uint32)) {
		return std::nullopt;
	}
	const char *at = text.data() + TAG.size();
	const auto take = [&at] {
		uint32 value;
		memcpy(&value, at, sizeof(value));
		at += sizeof(value);
		return value;
	};
	square_band_note_t note;
	note.first_square = take();
	const uint32 count = take();
	if ((text.size() - TAG.size() - 2 * sizeof(uint32)) / RUN_SIZE != count ||
	    (text.size() - TAG.size() - 2 * sizeof(uint32)) % RUN_SIZE != 0) {
		return std::nullopt;
	}
	note.runs.reserve(count);
	for (uint32 i = 0; i < count; i++) {
		const uint32 squares = take(), bytes = take();
		const char apart = *at++;
		if (apart != 0 && apart != 1) {
			return std::nullopt;
		}
		note.runs.push_back({squares, bytes, apart == 1});
	}
	return note;
}

} // namespace square_notes
