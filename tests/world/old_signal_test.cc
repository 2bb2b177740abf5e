/*
 * Writes saves in the 0.88.10 layout field by field, loads them into the world and checks which
 * signals end up on the track. The fixture registers three signal kinds; write_old_game() puts the
 * block list right after the date, and load_old_game() reads the same path back. A test gives its
 * blocks as nested braces, then looks at the ground, the log and the messages. The last two tests
 * call old_blockmanager_t directly and watch its static count of records still waiting to be
 * placed.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "dataobj/loadsave.h"
#include "obj/signal.h"
#include "old_blockmanager.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "velmesg.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

/// An old signal as a block list holds it.
struct old_record_t {
	koord3d pos;
	// Valid records name one direction. The test of unplaceable signals writes northsouth to get a
	// value that is not allowed.
	ribi_t::ribi dir;
	// A record with 1 here adds no direction to the signal made from its pair.
	uint8 blockend;
	// Records written with three values keep this default. The pair test also uses 95 and 96 and
	// expects 96 to lead to a pre-signal.
	sint16 type = obj_t::signal;
};

class OldSignalTest : public way_world_test_t {
protected:
	OldSignalTest()
	{
		// Both block and choose carry the SIGNAL flag, so the loader has two candidates for a
		// plain signal. The tests compare addresses to see that block is the one taken.
		block = descs.sign("block", track_wt, roadsign_desc_t::SIGNAL, 24);
		pre = descs.sign("pre", track_wt, roadsign_desc_t::PRE_SIGNAL, 24);
		choose = descs.sign("choose", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::CHOOSE_SIGN, 24);
		for (roadsign_desc_t *d : {block, pre, choose}) {
			roadsign_t::register_desc(d);
		}
	}
	~OldSignalTest() override
	{
		// The world goes before the register of kinds, so no placed signal outlives the register
		// it was chosen from.
		world.reset();
		roadsign_t::reset();
	}

	// The layout is the number of blocks, then for each block its number of signals, the records
	// and a 16 bit placeholder.
	static void write_block_list(loadsave_t &file, const std::vector<std::vector<old_record_t>> &blocks)
	{
		sint32 count = sint32(blocks.size());
		file.rdwr_long(count);
		for (const auto &signals : blocks) {
			sint32 n = sint32(signals.size());
			file.rdwr_long(n);
			for (const old_record_t &r : signals) {
				file.wr_obj_id(r.type);
				// The rdwr calls serve reading as well as writing and work on variables, hence the
				// copies of the const record's values.
				koord3d pos = r.pos;
				pos.rdwr(&file);
				sint8 xoff = 0, yoff = 0;
				// State 1 and owner 15 are not meant to survive: the pair test expects state 0 and
				// the owner of the way.
				uint8 owner = 15, blockend = r.blockend, state = 1, dir = r.dir;
				file.rdwr(xoff, yoff, owner, blockend, state, dir);
			}
			// Follows even a block without signals. Without it everything behind the block would
			// be read two bytes out of place.
			file.rdwr_placeholder<uint16>();
		}
	}

	/// The world as a game of 0.88.10 keeps it, with the blocks between the cities and the squares.
	void write_old_game(const std::vector<std::vector<old_record_t>> &blocks)
	{
		loadsave_t file;
		// A failed ASSERT leaves only this helper; the calling test still goes on to
		// load_old_game().
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", "0.88.10"));
		// The version text decides the layout: 0.88.10 becomes 88 * 1000 + 10 = 88010.
		ASSERT_EQ(file.get_version_number(), 88010u);
		settings_t sets = world->get_settings();
		// No city is written below, so the saved settings must not announce one. The settings are
		// a copy, and the world keeps its own count.
		sets.city_count = 0;
		sets.rdwr(&file);
		uint32 ticks = world->get_ticks();
		sint32 month = 0, year = 1930;
		file.rdwr(ticks, month, year);
		write_block_list(file, blocks);
		for (sint16 y = 0; y < world->get_size_y(); y++) {
			for (sint16 x = 0; x < world->get_size_x(); x++) {
				world->access(koord(x, y))->rdwr(&file, koord(x, y));
			}
		}
		// Heights belong to the corners of the squares, so there is one more row and column than
		// squares: 8 by 8 squares have 9 by 9 corners. Each height is written times 16, so 2 goes
		// out as 32.
		for (sint16 y = 0; y <= world->get_size_y(); y++) {
			for (sint16 x = 0; x <= world->get_size_x(); x++) {
				sint32 h = world->get_grid_hgt(koord(x, y)) * 16;
				file.rdwr(h);
			}
		}
		file.rdwr_placeholder<sint32>(0);
		// No convoy is written before this end mark, so the list it closes is empty.
		file.wr_obj_id("Ende Convois");
		// Eight player records are written whether or not the slots are taken. An empty slot gets
		// the record of a temporary player with its number, so the following values keep their
		// place.
		for (uint8 i = 0; i < 8; i++) {
			if (player_t *p = world->get_player(i)) {
				p->rdwr(&file);
			}
			else {
				player_t temporary{i};
				temporary.rdwr(&file);
			}
		}
		sint32 view_x = 0, view_y = 0;
		file.rdwr(view_x, view_y);
		ASSERT_STREQ(file.close(), nullptr);
	}

	void load_old_game()
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		EXPECT_TRUE(world->load(&file));
		// Any value written but not read by the loader would show up here, so the order and number
		// of fields in write_old_game() are checked too.
		EXPECT_TRUE(file.is_eof());
		EXPECT_STREQ(file.close(), nullptr);
	}

	// Returns null for a tile without a signal, which several tests expect. The tile itself must
	// have a surface.
	const signal_t *signal_at(sint16 x, sint16 y) const
	{
		return static_cast<const signal_t *>(surface(x, y)->suche_obj(obj_t::signal));
	}

	std::vector<std::string> news() const
	{
		std::vector<std::string> texts;
		for (const message_t::node *n : world->get_message()->get_list()) {
			texts.push_back(n->msg);
		}
		return texts;
	}

	koord3d at(sint16 x, sint16 y) const { return surface(x, y)->get_pos(); }

	// Must stay declared before path: members are initialised in this order, and path is built
	// from dir.
	temp_dir_t dir;
	const std::string path = dir.path("old.sve");
	roadsign_desc_t *block, *pre, *choose;
};

TEST_F(OldSignalTest, PairsBecomeOneSignalOnTheWay)
{
	// A straight line north to south at x = 3, a junction at (1, 3) with a straight piece east of it.
	for (sint16 y = 1; y <= 5; y++) {
		build(3, y, track, ribi_t::northsouth);
	}
	build(1, 3, track, ribi_t::northsouth | ribi_t::east);
	build(2, 3, track, ribi_t::eastwest);
	build(6, 6, track, ribi_t::eastwest);
	build(6, 1, track, ribi_t::eastwest);
	build(7, 1, track, ribi_t::eastwest);
	// The list is read newest first: the second signal of each pair is taken first.
	write_old_game({
	    {{at(3, 2), ribi_t::south, 0, 96}, {at(3, 3), ribi_t::north, 0}},
	    {{at(2, 3), ribi_t::west, 1}, {at(1, 3), ribi_t::east, 0}},
	    {{at(7, 1), ribi_t::west, 0}, {at(6, 1), ribi_t::east, 1, 95}},
	});
	log_capture_t log;
	load_old_game();
	// Loading has to use up the waiting records, or they would still be in the static list at the
	// next load.
	EXPECT_EQ(old_blockmanager_t::get_count(), 0u);

	struct expected_t {
		sint16 x, y;
		const roadsign_desc_t *desc;
		ribi_t::ribi dir;
	};
	const std::vector<expected_t> expected = {
	    // both ends count: on the tile taken first, for both directions, of the kind of its partner
	    {3, 3, pre, ribi_t::northsouth},
	    // a junction cannot hold it: the straight neighbour takes it, facing the junction's way
	    {2, 3, block, ribi_t::east},
	    // a block end gives no direction; the kind and the tile come from the signal that counts
	    {7, 1, block, ribi_t::west},
	};
	for (const auto &[x, y, desc, dir] : expected) {
		SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
		const signal_t *s = signal_at(x, y);
		ASSERT_NE(s, nullptr);
		EXPECT_EQ(s->get_desc(), desc);
		EXPECT_EQ(s->get_dir(), dir);
		EXPECT_EQ(s->get_state(), 0);
		EXPECT_EQ(s->get_owner_nr(), surface(x, y)->get_weg(track_wt)->get_owner_nr()) << "the way's owner";
		EXPECT_TRUE(surface(x, y)->get_weg(track_wt)->has_signal());
	}
	// These are the other tile of each pair and (3, 4) beside the first pair: six records give
	// three signals and no more.
	for (const auto &[x, y] : std::vector<std::pair<sint16, sint16>>{{3, 2}, {1, 3}, {6, 1}, {3, 4}}) {
		EXPECT_EQ(signal_at(x, y), nullptr) << x << "," << y;
	}
	EXPECT_THAT(log.text(), HasSubstr("3 old signals loaded"));
	EXPECT_THAT(log.text(), Not(HasSubstr("unpaired")));
	EXPECT_THAT(news(), Not(Contains(HasSubstr("signal"))));
}

// Every block holds a single record, so none finds a partner. Three lie on existing ground and
// each bring an orphan message; the fourth has no ground at its height and only counts as a
// failure, which makes 4 failures but 3 orphans.
TEST_F(OldSignalTest, UnpairedAndUnplaceableSignalsAreReportedAndDropped)
{
	build(5, 5, track, ribi_t::eastwest);
	build(2, 6, track, ribi_t::northsouth | ribi_t::east | ribi_t::west);
	write_old_game({
	    // a lone block end: no direction
	    {{at(5, 5), ribi_t::east, 1}},
	    // a lone signal on a junction: no ground can hold it
	    {{at(2, 6), ribi_t::north, 0}},
	    // on bare land, facing nowhere the file allows
	    {{at(0, 0), ribi_t::northsouth, 0}},
	    // no ground at this height
	    {{koord3d(4, 4, 9), ribi_t::north, 0}},
	});
	log_capture_t log;
	load_old_game();
	for (const koord k : {koord(5, 5), koord(2, 6), koord(0, 0)}) {
		EXPECT_EQ(signal_at(k.x, k.y), nullptr);
		EXPECT_THAT(log.text(), HasSubstr("old signal near (" + std::to_string(k.x) + "," + std::to_string(k.y) +
		                                  ") is unpaired!"));
		EXPECT_THAT(news(), Contains("Error restoring old signal near (" + std::to_string(k.x) + "," +
		                             std::to_string(k.y) + ")!"));
	}
	// The block end contributes no direction, so its east is lost and 0 is left. The lone signal
	// at (2, 6) keeps its north, which is 1.
	EXPECT_THAT(log.text(), HasSubstr("could not restore old signal near (5,5), dir=0"));
	EXPECT_THAT(log.text(), HasSubstr("could not restore old signal near (2,6), dir=1"));
	EXPECT_THAT(log.text(), HasSubstr("failed on 4 signal pairs."));
	EXPECT_EQ(std::ranges::count(news(), std::string("Orphan signal during loading!")), 3);
	EXPECT_THAT(news(), Contains("Error restoring old signal near (4,4)!"));
}

TEST_F(OldSignalTest, AMissingSignalKindFailsThePair)
{
	build(4, 2, track, ribi_t::northsouth);
	build(4, 3, track, ribi_t::northsouth);
	// Drops the kinds the fixture registered, so the pair itself is in order and only the lookup
	// of its kind can fail.
	roadsign_t::reset();
	write_old_game({{{at(4, 2), ribi_t::south, 0}, {at(4, 3), ribi_t::north, 0}}});
	log_capture_t log;
	load_old_game();
	// The second record is taken first, so this is the tile where the signal would have stood and
	// the one the message names.
	EXPECT_EQ(signal_at(4, 3), nullptr);
	EXPECT_THAT(log.text(), HasSubstr("no roadsign for way 8 with type 2 found!"));
	EXPECT_THAT(news(), Contains("Error restoring old signal near (4,3)!"));
}

TEST_F(OldSignalTest, NewerFilesHaveNoBlockList)
{
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", "0.88.10"));
		write_block_list(file, {{{at(1, 1), ribi_t::north, 0}, {at(1, 2), ribi_t::south, 0}}});
		ASSERT_STREQ(file.close(), nullptr);
		ASSERT_TRUE(file.rd_open(path.c_str()));
		// Without finish_rd() both records stay in the list, which gives the newer file below
		// something to clear.
		old_blockmanager_t::rdwr(world.get(), &file);
		EXPECT_TRUE(file.is_eof());
		EXPECT_EQ(old_blockmanager_t::get_count(), 2u);
		file.close();
	}
	// A file of a later version reads nothing and leaves the list empty.
	loadsave_t file;
	ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", "0.89.0"));
	// If the block list were read from this file as well, it would swallow the marker and 1234
	// would not come back.
	sint32 marker = 1234;
	file.rdwr_long(marker);
	ASSERT_STREQ(file.close(), nullptr);
	ASSERT_TRUE(file.rd_open(path.c_str()));
	old_blockmanager_t::rdwr(world.get(), &file);
	EXPECT_EQ(old_blockmanager_t::get_count(), 0u);
	marker = 0;
	file.rdwr_long(marker);
	EXPECT_EQ(marker, 1234);
	file.close();
	// Must place nothing, in particular not the pair left waiting by the first file.
	old_blockmanager_t::finish_rd(world.get());
	EXPECT_EQ(signal_at(1, 1), nullptr);
}

TEST_F(OldSignalTest, ABrokenBlockListFailsTheLoad)
{
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", "0.88.10"));
		// One block announces a million signals, but the file ends right behind the count. The
		// reader has to report an error and keep no record.
		sint32 blocks = 1, signals = 1000000;
		file.rdwr(blocks, signals);
		ASSERT_STREQ(file.close(), nullptr);
	}
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	old_blockmanager_t::rdwr(world.get(), &file);
	EXPECT_TRUE(file.has_error());
	EXPECT_EQ(old_blockmanager_t::get_count(), 0u);
	file.close();
}

} // namespace
