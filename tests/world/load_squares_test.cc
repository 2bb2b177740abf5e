// Reading the squares of a zstd game on several threads, from the notes that the save puts between the bands: the
// same world as the plain bytes give, whatever the threads; a note that lies about its squares is an error or is
// passed over; scenery of kinds the pak set lacks still gets its kinds.
#include <gmock/gmock.h>
#include <zstd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velintr.h"
#include "velversion.h"
#include "velworld.h"
#include "velworld_notes.h"

using namespace testing;

namespace {

constexpr uint32 NOTE_MAGIC = 0x184D2A56;

/// A generated world of several bands, with towns, roads, forests and water.
std::unique_ptr<karte_t> generated_world()
{
	settings_t sets = env_t::default_settings;
	sets.set_default_climates();
	sets.size_x = sets.size_y = 192;
	sets.map_number = 5;
	sets.city_count = 4;
	setvelrand(2024, KEEP_SEED);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

/// A zstd file taken apart: its frames of data, decoded, and its notes, in order.
struct piece_t {
	bool note;
	std::string bytes;
};

std::vector<piece_t> pieces_of(const std::string &file)
{
	std::vector<piece_t> pieces;
	EXPECT_TRUE(file.starts_with("ZD"));
	for (size_t at = 2; at < file.size();) {
		uint32 magic = 0, length = 0;
		memcpy(&magic, file.data() + at, sizeof(magic));
		if (magic == NOTE_MAGIC) {
			memcpy(&length, file.data() + at + 4, sizeof(length));
			pieces.push_back({true, file.substr(at + 8, length)});
			at += 8 + length;
			continue;
		}
		const size_t size = ZSTD_findFrameCompressedSize(file.data() + at, file.size() - at);
		EXPECT_FALSE(ZSTD_isError(size));
		if (ZSTD_isError(size)) {
			break;
		}
		std::string plain(ZSTD_getFrameContentSize(file.data() + at, size) == ZSTD_CONTENTSIZE_UNKNOWN ? 1 << 26
		                      : ZSTD_getFrameContentSize(file.data() + at, size),
		    '\0');
		plain.resize(ZSTD_decompress(plain.data(), plain.size(), file.data() + at, size));
		pieces.push_back({false, plain});
		at += size;
	}
	return pieces;
}

std::string file_of(const std::vector<piece_t> &pieces)
{
	std::string file = "ZD";
	for (const piece_t &piece : pieces) {
		if (piece.note) {
			const uint32 length = uint32(piece.bytes.size());
			file.append(reinterpret_cast<const char *>(&NOTE_MAGIC), 4);
			file.append(reinterpret_cast<const char *>(&length), 4);
			file += piece.bytes;
		}
		else {
			std::string packed(ZSTD_compressBound(piece.bytes.size()), '\0');
			packed.resize(ZSTD_compress(packed.data(), packed.size(), piece.bytes.data(), piece.bytes.size(), 1));
			file += packed;
		}
	}
	return file;
}

std::vector<square_band_note_t> notes_of(const std::vector<piece_t> &pieces)
{
	std::vector<square_band_note_t> notes;
	for (const piece_t &piece : pieces) {
		if (piece.note) {
			const auto note = square_notes::decode(piece.bytes);
			EXPECT_TRUE(note.has_value());
			notes.push_back(note.value_or(square_band_note_t{}));
		}
	}
	return notes;
}

std::string plain_bytes(const std::vector<piece_t> &pieces)
{
	std::string plain;
	for (const piece_t &piece : pieces) {
		if (!piece.note) {
			plain += piece.bytes;
		}
	}
	return plain;
}

/// The generated world with its zstd save, and the xml save of its binary save loaded.
struct noted_game_t {
	noted_game_t()
	{
		load_default_pakset_with_river();
		world = generated_world();
		zstd = save(*world, "game.sve", loadsave_t::zstd);
		// A load draws a seed of its own: the plain bytes are loaded in the same way.
		binary = save(*world, "game.bin", loadsave_t::binary);
		expected = load(binary, 1);
	}
	~noted_game_t()
	{
		world.reset();
		destroy_all_win(true);
	}

	std::string save(karte_t &of, const std::string &name, loadsave_t::mode_t mode, uint8 threads = 4)
	{
		env_t::num_threads = threads;
		const std::string path = dir.path(name);
		loadsave_t file;
		EXPECT_TRUE(file.wr_open(path.c_str(), mode, 1, "velpak64/", SAVEGAME_VERSION));
		of.save(&file, true);
		EXPECT_EQ(file.close(), nullptr);
		return read_file(path);
	}

	/// Loads the bytes as a file; the world's xml save after it, or empty when the load failed.
	std::string load(const std::string &bytes, uint8 threads = 4)
	{
		const std::string path = dir.path("loaded.sve");
		write_file(path, bytes);
		env_t::num_threads = threads;
		setvelrand(77, KEEP_SEED);
		if (!world->load(path.c_str())) {
			// A failed load leaves a whole world to go on with.
			EXPECT_NE(world->lookup_surface(world->get_size_max()), nullptr);
			return {};
		}
		return save(*world, "again.xml", loadsave_t::xml);
	}

	/// Each test's own: the tests of this file run side by side.
	temp_dir_t dir;
	std::unique_ptr<karte_t> world;
	std::string zstd, binary, expected;
};

ISOLATED_TEST(LoadSquares, ANotedGameIsItsPlainBytesAndLoadsTheSameOnAnyNumberOfThreads)
{
	noted_game_t game;
	auto &world = game.world;
	const std::string &zstd = game.zstd, &binary = game.binary, &expected = game.expected;
	const std::vector<piece_t> pieces = pieces_of(zstd);
	const std::vector<square_band_note_t> notes = notes_of(pieces);
	ASSERT_GE(notes.size(), 2u);
	uint64 apart = 0, squares = 0;
	for (const square_band_note_t &note : notes) {
		for (const square_run_t &run : note.runs) {
			squares += run.squares;
			apart += run.apart ? run.squares : 0;
		}
	}
	EXPECT_EQ(squares, 192u * 192u) << "every band has its note";
	EXPECT_GT(apart, squares / 2) << "most of a generated map is plain scenery";
	EXPECT_LT(apart, squares) << "the towns and roads are not";
	// Decoders pass over the notes: the frames hold the bytes of the binary form, and the file does not depend on
	// the threads that wrote it.
	EXPECT_TRUE(plain_bytes(pieces) == binary);
	const std::string on_four = game.save(*world, "four.sve", loadsave_t::zstd, 4);
	for (const uint8 threads : {1, 3, 12}) {
		EXPECT_TRUE(game.save(*world, "other.sve", loadsave_t::zstd, threads) == on_four) << int(threads);
	}
	for (const uint8 threads : {1, 2, 8}) {
		SCOPED_TRACE(int(threads));
		const std::string again = game.load(zstd, threads);
		EXPECT_TRUE(again == expected) << first_differences(again, expected);
	}
}

ISOLATED_TEST(LoadSquares, ANoteThatDoesNotFitItsSquaresIsAnErrorOrPassedOver)
{
	noted_game_t game;
	const std::string &expected = game.expected;
	const std::vector<piece_t> pieces = pieces_of(game.zstd);
	/// The first note with a run of scenery after another run.
	const auto first_mixed = [](const std::vector<piece_t> &of) {
		for (size_t i = 0; i < of.size(); i++) {
			const auto note = of[i].note ? square_notes::decode(of[i].bytes) : std::nullopt;
			if (note && note->runs.size() >= 2) {
				return i;
			}
		}
		return of.size();
	};
	const size_t mixed = first_mixed(pieces);
	ASSERT_LT(mixed, pieces.size());
	using note_edit_t = void (*)(square_band_note_t &);
	using text_edit_t = void (*)(std::string &);
	const struct {
		const char *what;
		note_edit_t edit_note;
		text_edit_t edit_text;
		bool loads;
	} cases[] = {
	    {"a byte moved from one run to the next",
	        [](square_band_note_t &note) {
		        note.runs[0].bytes++;
		        note.runs[1].bytes--;
	        },
	        nullptr, false},
	    {"every run called scenery",
	        [](square_band_note_t &note) {
		        for (square_run_t &run : note.runs) {
			        run.apart = true;
		        }
	        },
	        nullptr, false},
	    {"another first square", [](square_band_note_t &note) { note.first_square += 192; }, nullptr, true},
	    {"part of a row", [](square_band_note_t &note) { note.runs.back().squares--; }, nullptr, true},
	    {"a run longer than the memory allowed",
	        [](square_band_note_t &note) {
		        note.runs[0].apart = true;
		        note.runs[0].bytes = 1u << 30;
	        },
	        nullptr, true},
	    {"a run of no squares", [](square_band_note_t &note) { note.runs.push_back({0, 0, true}); }, nullptr, true},
	    {"another tag", nullptr, [](std::string &text) { text[0] = 'X'; }, true},
	    {"cut short", nullptr, [](std::string &text) { text.pop_back(); }, true},
	};
	for (const auto &[what, edit_note, edit_text, loads] : cases) {
		SCOPED_TRACE(what);
		std::vector<piece_t> edited = pieces;
		square_band_note_t note = *square_notes::decode(edited[mixed].bytes);
		if (edit_note) {
			edit_note(note);
		}
		edited[mixed].bytes = square_notes::encode(note);
		if (edit_text) {
			edit_text(edited[mixed].bytes);
		}
		const std::string again = game.load(file_of(edited));
		if (loads) {
			EXPECT_TRUE(again == expected) << first_differences(again, expected);
		}
		else {
			EXPECT_EQ(again, "");
		}
	}
}

/// Renames every stored name of the kind to one that no pak object has, keeping its length.
size_t rename_kind(std::vector<piece_t> &pieces, const std::string &name)
{
	std::string other = name;
	other.back() = other.back() == '~' ? '}' : '~';
	const uint16 length = uint16(name.size());
	const std::string stored = std::string(reinterpret_cast<const char *>(&length), 2) + name;
	size_t count = 0;
	for (piece_t &piece : pieces) {
		for (size_t at = piece.bytes.find(stored); !piece.note && at != std::string::npos;
		     at = piece.bytes.find(stored, at + stored.size())) {
			piece.bytes.replace(at + 2, name.size(), other);
			count++;
		}
	}
	return count;
}

/// How many trees and ground objects the map holds, and whether each has a kind of the pak set.
std::pair<size_t, size_t> scenery(karte_t &world, bool &all_known)
{
	size_t trees = 0, ground_objects = 0;
	all_known = true;
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			const grund_t *gr = world.lookup_surface(koord(x, y));
			for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
				if (const auto *tree = dynamic_cast<const baum_t *>(gr->obj_bei(i))) {
					trees++;
					all_known &= tree->has_kind();
				}
				else if (const auto *thing = dynamic_cast<const groundobj_t *>(gr->obj_bei(i))) {
					ground_objects++;
					all_known &= thing->get_desc() != nullptr;
				}
			}
		}
	}
	return {trees, ground_objects};
}

ISOLATED_TEST(LoadSquares, SceneryOfKindsThePakSetLacksGetsKindsAsOnOneThread)
{
	noted_game_t game;
	auto &world = game.world;
	std::vector<piece_t> pieces = pieces_of(game.zstd);
	size_t renamed = 0;
	for (const tree_desc_t *desc : baum_t::tree_list) {
		if (desc && renamed == 0) {
			renamed += rename_kind(pieces, desc->get_name());
		}
	}
	ASSERT_GT(renamed, 100u);
	size_t renamed_objects = 0;
	for (const groundobj_desc_t *desc : groundobj_t::groundobj_typen) {
		if (desc && renamed_objects == 0) {
			renamed_objects += rename_kind(pieces, desc->get_name());
		}
	}
	ASSERT_GT(renamed_objects, 0u);

	// The same bytes without notes are read on one thread.
	const std::string path = game.dir.path("plain.bin");
	write_file(path, plain_bytes(pieces));
	setvelrand(77, KEEP_SEED);
	ASSERT_TRUE(world->load(path.c_str()));
	bool known = false;
	const auto one_thread = scenery(*world, known);
	EXPECT_TRUE(known);

	const std::string noted = file_of(pieces);
	const std::string first = game.load(noted, 4);
	ASSERT_NE(first, "");
	EXPECT_EQ(scenery(*world, known), one_thread) << "what grows nowhere is gone, the rest has new kinds";
	EXPECT_TRUE(known);
	const std::string second = game.load(noted, 7);
	EXPECT_TRUE(first == second) << "the kinds are drawn in the file's order, whatever the threads";
}

} // namespace
