/*
 * Saves stations to a stream, destroys them, reads them back and compares the result with what was
 * there before. Most tests go through round_trip() or the save and load helpers and then look at
 * goods, statistics, names or departure slots. The version passed to a save picks the edition of
 * the file, and expectations differ by edition. Where a test calls finish_rd(), it does so after
 * the load, as the names and merged packets it checks are expected only from then on.
 */
#include <gmock/gmock.h>

#include "dataobj/loadsave.h"
#include "support/station_fixture.h"
#include "support/stream_fixture.h"

using namespace testing;

namespace {

/// The station world, reachable from a stream test.
class station_fixture_t : public station_world_test_t {
public:
	// The test base class leaves this pure virtual; an empty body lets the fixture be created as a
	// plain object, outside any test of its own.
	void TestBody() override {}
	using station_world_test_t::coal;
	using station_world_test_t::convoy;
	using station_world_test_t::owner;
	using station_world_test_t::packet;
	using station_world_test_t::passengers;
	using station_world_test_t::stop;
	using station_world_test_t::surface;
	using station_world_test_t::world;
};

/// What a record keeps of a station, to compare before and after.
struct station_image_t {
	std::vector<koord3d> tiles;
	std::vector<std::tuple<uint8, uint32, uint16, uint16, koord>> goods;
	// Flat list, kind by kind: month m of kind k is at k * MAX_MONTHS + m. The version test relies
	// on this order when it clears one kind.
	std::vector<sint64> history;
	std::vector<std::tuple<uint32, uint32, uint32, uint32, uint16>> slots;
	const player_t *owner;

	// Copies positions, numbers and amounts instead of keeping references, so the image stays
	// usable after the station itself has been destroyed.
	static station_image_t of(halthandle_t halt, int kinds)
	{
		station_image_t image{{}, {}, {}, {}, halt->get_owner()};
		for (const haltestelle_t::tile_t &t : halt->get_tiles()) {
			image.tiles.push_back(t.grund->get_pos());
		}
		for (uint8 c = 0; c < goods_manager_t::max_catg_index; c++) {
			// A category without a list adds nothing, and neither does one with an empty list: the
			// image cannot tell the two apart.
			if (const vector_tpl<ware_t> *list = halt->get_goods(c)) {
				for (const ware_t &w : *list) {
					image.goods.emplace_back(
					    w.get_index(), w.get_amount(), w.ziel.get_id(), w.zwischenziel.get_id(), w.zielpos);
				}
			}
		}
		for (int k = 0; k < kinds; k++) {
			for (int m = 0; m < haltestelle_t::MAX_MONTHS; m++) {
				image.history.push_back(halt->get_finance_history(m, k));
			}
		}
		return image;
	}
	// Compares member by member, and the vectors in order, so a packet that only changed its place
	// in the list makes two images differ.
	bool operator==(const station_image_t &) const = default;
};

class HaltRecord : public stream_test_t {
protected:
	HaltRecord()
	{
		f = std::make_unique<station_fixture_t>();
		halt = f->stop({{3, 3}, {4, 3}});
		other = f->stop({{9, 9}});
		halt->add_ware_to_halt(f->packet(f->coal, 40, other, other, koord(9, 9)));
		halt->add_ware_to_halt(f->packet(f->passengers, 7, other, other, koord(9, 9)));
		for (int k = 0; k < haltestelle_t::MAX_HALT_COST; k++) {
			// Each kind gets its own value, 100 for kind 0, 101 for kind 1 and so on, so that
			// kinds swapped in a record show up in the comparison.
			halt->book(100 + k, k);
		}
		halt->new_month();
		// Booked after the month has changed, so the last kind checked by edition has something in
		// the running month as well as from before.
		halt->book(5, haltestelle_t::HALT_STAT_WALKED);
	}
	// Takes the station world down first, while the handles above and the stream fixture's own
	// state still exist.
	~HaltRecord() override { f.reset(); }

	/// Saves the station, destroys it, reads it back. The name goes with the station and comes back with the
	/// grounds, which hold it in a saved world.
	halthandle_t round_trip(loadsave_t::mode_t mode, const char *version)
	{
		save([&](loadsave_t &file) { halt->rdwr(&file); }, mode, version);
		// The texts are copied into strings because destroying the station clears them on the
		// grounds, which the loop below the destruction checks before it puts them back.
		std::vector<std::pair<grund_t *, std::string>> names;
		for (const haltestelle_t::tile_t &t : halt->get_tiles()) {
			if (t.grund->get_text()) {
				names.emplace_back(t.grund, t.grund->get_text());
			}
		}
		haltestelle_t::destroy(halt);
		for (const auto &[gr, name] : names) {
			EXPECT_EQ(gr->get_text(), nullptr);
			gr->set_text(name.c_str());
		}
		halthandle_t back;
		load([&](loadsave_t &file) { back = haltestelle_t::create(&file); });
		return back;
	}

	std::unique_ptr<station_fixture_t> f;
	halthandle_t halt, other;
};

TEST_F(HaltRecord, ComesBackInEveryModeAndVersion)
{
	const struct {
		loadsave_t::mode_t mode;
		const char *version;
		bool same_handle;
		// How many kinds of statistics a file of that version carries. Up to 0.111.0 it is 7 here,
		// and the walked figures are missing.
		int kinds;
	} cases[] = {
	    {loadsave_t::binary, "0.121.0.24", true, 8},
	    {loadsave_t::xml, "0.121.0.24", true, 8},
	    {loadsave_t::zipped, "0.121.0.24", true, 8},
	    {loadsave_t::xml_bzip2, "0.121.0.24", true, 8},
	    {loadsave_t::zstd, "0.121.0.24", true, 8},
	    {loadsave_t::bzip2, "0.121.0.24", true, 8},
	    {loadsave_t::binary, "0.111.1", true, 8},
	    {loadsave_t::binary, "0.111.0", true, 7},
	    {loadsave_t::binary, "0.110.6", true, 7},
	    {loadsave_t::binary, "0.99.12", false, 7},
	    {loadsave_t::binary, "0.88.5", false, 7},
	};
	// The cases build on each other: each one saves the station that the one before has loaded, so
	// number and image are taken afresh at the start of every round.
	for (const auto &[mode, version, same_handle, kinds] : cases) {
		const uint16 id = halt.get_id();
		const station_image_t before = station_image_t::of(halt, haltestelle_t::MAX_HALT_COST);
		const halthandle_t back = round_trip(mode, version);
		ASSERT_TRUE(back.is_bound()) << version;
		station_image_t after = station_image_t::of(back, haltestelle_t::MAX_HALT_COST);
		station_image_t expected = before;
		// With 7 kinds in the file the walked figures come back as 0 in every month, while all
		// other kinds must be unchanged. The index follows the order in which of() fills the list.
		if (kinds < haltestelle_t::MAX_HALT_COST) {
			for (int m = 0; m < haltestelle_t::MAX_MONTHS; m++) {
				expected.history[haltestelle_t::HALT_STAT_WALKED * haltestelle_t::MAX_MONTHS + m] = 0;
			}
		}
		EXPECT_EQ(after, expected) << mode << " " << version;
		// The two oldest versions in the table must yield a different number, so a station that
		// keeps its number there fails the test too.
		EXPECT_EQ(back.get_id() == id, same_handle) << version;
		EXPECT_EQ(f->surface(3, 3)->get_halt(), back);
		halt = back;
	}
}

TEST_F(HaltRecord, SavingAgainGivesTheSameBytesAndKeepsTheSlots)
{
	const convoihandle_t cnv = f->convoy({{halt}, {other}}, f->coal);
	// The slot booked here is the probe: after a load, another booking with the same 1000 is
	// refused if the slot was saved, and accepted if it was not.
	ASSERT_TRUE(halt->book_departure(5, 1000, UINT32_MAX, cnv));
	const std::string first = save([&](loadsave_t &file) { halt->rdwr(&file); });
	haltestelle_t::destroy(halt);
	halthandle_t back;
	load([&](loadsave_t &file) { back = haltestelle_t::create(&file); });
	const std::string second = save([&](loadsave_t &file) { back->rdwr(&file); });
	EXPECT_EQ(first, second);
	EXPECT_FALSE(back->book_departure(6, 1000, UINT32_MAX, cnv)) << "the slot came back with its convoy";

	// Files of edition 23 carry no slots.
	save([&](loadsave_t &file) { back->rdwr(&file); }, loadsave_t::binary, "0.121.0.23");
	haltestelle_t::destroy(back);
	load([&](loadsave_t &file) { back = haltestelle_t::create(&file); });
	// The same booking that was refused above now succeeds, because the file just read had no slot
	// to bring back.
	EXPECT_TRUE(back->book_departure(6, 1000, UINT32_MAX, cnv));
}

TEST_F(HaltRecord, EqualPacketsMergeAfterLoading)
{
	// Differs from the 40 coal of the constructor only in its next stop, which keeps the two apart
	// in the list until the station is loaded again.
	halt->add_ware_to_halt(f->packet(f->coal, 2, other, halt, koord(9, 9)));
	halthandle_t back = round_trip(loadsave_t::binary, "0.121.0.24");
	back->finish_rd();
	const vector_tpl<ware_t> *coal = back->get_goods(f->coal->get_catg_index());
	ASSERT_NE(coal, nullptr);
	ASSERT_EQ(coal->get_count(), 2u) << "the merged packet keeps its slot";
	// 40 + 2 = 42 in the first place. The second stays in the list with amount 0, so code that
	// walks the list must expect packets of nothing.
	EXPECT_EQ((*coal)[0].get_amount(), 42u);
	EXPECT_EQ((*coal)[1].get_amount(), 0u);
	EXPECT_STREQ(back->get_name(), "S3,3");
}

TEST_F(HaltRecord, EqualPacketsKeptApartAreSavedAsALoadMergesThem)
{
	halt->add_ware_to_halt(f->packet(f->coal, 2, other, halt, koord(9, 9)));
	// Saved without a version, unlike the test before: here the merging happens on the way into
	// the file, so the list has one packet straight after the load, without finish_rd().
	const std::string first = save([&](loadsave_t &file) { halt->rdwr(&file); });
	haltestelle_t::destroy(halt);
	halthandle_t back;
	load([&](loadsave_t &file) { back = haltestelle_t::create(&file); });
	const vector_tpl<ware_t> *coal = back->get_goods(f->coal->get_catg_index());
	ASSERT_NE(coal, nullptr);
	ASSERT_EQ(coal->get_count(), 1u) << "the file holds them merged";
	EXPECT_EQ((*coal)[0].get_amount(), 42u);
	// A second save must give the same bytes, which would fail if merging while saving and merging
	// while loading led to different lists.
	EXPECT_EQ(save([&](loadsave_t &file) { back->rdwr(&file); }), first);
}

// New goods take the place of a packet that is gone, and convoys load in the list's order: a game whose routes the
// file keeps comes back with the places of its lists, the empty ones too; earlier editions close them.
TEST_F(HaltRecord, AFileThatKeepsItsRoutesKeepsTheEmptyPlacesOfTheLists)
{
	const halthandle_t third = f->stop({{12, 12}}), fourth = f->stop({{15, 15}});
	const struct {
		const char *version;
		// The places after 5 more coal has arrived. From 42, 0, 7 the earlier edition loads 42, 7
		// and the 5 goes to the end; the current one keeps the gap and the 5 fills it.
		std::vector<uint32> amounts;
	} cases[] = {{"0.121.0.29", {42, 7, 5}}, {SAVEGAME_VERSION, {42, 5, 7}}};
	sint16 y = 5;
	for (const auto &[version, amounts] : cases) {
		SCOPED_TRACE(version);
		// A fresh square for each case, (3,5) and then (3,6), so that no goods of the previous
		// round are waiting there.
		halt = f->stop({{3, y++}});
		// A load that routes again turns the list round, and 2 and 40 for the same station merge into the first,
		// which leaves the place of the 40 empty: 42, 0, 7.
		for (const auto &[amount, to] : {std::pair{7u, third}, std::pair{40u, other}, std::pair{2u, other}}) {
			halt->add_ware_to_halt(f->packet(f->coal, amount, to, to, to->get_basis_pos()));
		}
		halt = round_trip(loadsave_t::binary, "0.121.0.24");
		halt->finish_rd();
		// The flag is static and shared by all stations. It is set for this one round trip only:
		// the load before needs it off to turn the list round, and later tests must not find it
		// on.
		haltestelle_t::file_keeps_routes = true;
		halt = round_trip(loadsave_t::binary, version);
		haltestelle_t::file_keeps_routes = false;
		halt->finish_rd();
		halt->add_ware_to_halt(f->packet(f->coal, 5, fourth, fourth, fourth->get_basis_pos()));
		std::vector<uint32> loaded;
		for (const ware_t &w : *halt->get_goods(f->coal->get_catg_index())) {
			loaded.push_back(w.get_amount());
		}
		EXPECT_EQ(loaded, amounts);
	}
}

TEST_F(HaltRecord, ANewStationDoesNotTakeTheNameOfALoadedOne)
{
	// Takes the name the station would be given by itself, so a second request for a name could
	// come up with the same one unless the loaded name counts as used.
	const std::string name = halt->create_name(koord(3, 3), "H");
	halt->set_name(name.c_str());
	const halthandle_t back = round_trip(loadsave_t::binary, "0.121.0.24");
	back->finish_rd();
	ASSERT_EQ(std::string(back->get_name()), name);
	EXPECT_NE(other->create_name(koord(9, 9), "H"), name);
}

TEST_F(HaltRecord, ABadHandleIsAnErrorNotAnEnd)
{
	// Two numbers a record must not bring: 0, and one that a living station already holds.
	for (const uint16 bad : {uint16(0), other.get_id()}) {
		save([&](loadsave_t &file) {
			uint16 id = bad;
			file.rdwr_short(id);
			sint32 owner_n = 0;
			file.rdwr_long(owner_n);
			// The smallest record that reads through to its end: number, owner, an invalid
			// position where the tiles would stand, and a string in place of the goods.
			koord3d end = koord3d::invalid;
			end.rdwr(&file);
			const char *no_goods = "";
			file.rdwr_str(no_goods);
		});
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		const halthandle_t h = haltestelle_t::create(&file);
		EXPECT_TRUE(file.has_error()) << bad;
		// Even after the error a bound station comes back, so the caller has to destroy it. The
		// station whose number was asked for must survive both steps.
		EXPECT_TRUE(h.is_bound());
		EXPECT_TRUE(other.is_bound()) << "the station holding the slot keeps it";
		haltestelle_t::destroy(h);
		file.close();
	}
}

} // namespace

TEST_F(HaltRecord, AnEmptiedGoodsListIsAGroupOfNoPacketsAndComesBackAsOne)
{
	const uint8 c = f->coal->get_catg_index();
	// The coal is loaded: its list stays, with nothing in it.
	slist_tpl<ware_t> loaded;
	vector_tpl<halthandle_t> to_other;
	to_other.append(other);
	// The limit of 1000 is far above the 40 waiting, so all the coal is taken, in one packet.
	halt->fetch_goods(loaded, f->coal, 1000, to_other);
	ASSERT_EQ(loaded.get_count(), 1u);
	ASSERT_NE(halt->get_goods(c), nullptr);
	// Sums amounts instead of counting packets, since a list may hold packets of 0. The list must
	// exist; the assertions before each call see to that.
	const auto waiting = [&](halthandle_t h) {
		uint32 sum = 0;
		for (const ware_t &w : *h->get_goods(c)) {
			sum += w.get_amount();
		}
		return sum;
	};
	ASSERT_EQ(waiting(halt), 0u);

	const std::string xml = list_values(save([&](loadsave_t &file) { halt->rdwr(&file); }, loadsave_t::xml));
	// The group is written as its key and a count of 0, with no packet fields before the string
	// and the 64-bit value that follow.
	EXPECT_THAT(xml, HasSubstr("str y" + std::to_string(c) + " i32 0 str  i64")) << xml;

	const std::string first = save([&](loadsave_t &file) { halt->rdwr(&file); });
	haltestelle_t::destroy(halt);
	halthandle_t back;
	load([&](loadsave_t &file) { back = haltestelle_t::create(&file); });
	ASSERT_NE(back->get_goods(c), nullptr) << "the list exists";
	EXPECT_EQ(waiting(back), 0u);
	EXPECT_EQ(save([&](loadsave_t &file) { back->rdwr(&file); }), first);

	// Earlier editions had no empty groups, and their files still load.
	const std::string earlier = save([&](loadsave_t &file) { back->rdwr(&file); }, loadsave_t::xml, "0.121.0.31");
	// The space after the number keeps category 1 from matching a key such as y10.
	EXPECT_THAT(list_values(earlier), Not(HasSubstr("str y" + std::to_string(c) + " "))) << list_values(earlier);
	haltestelle_t::destroy(back);
	load([&](loadsave_t &file) { back = haltestelle_t::create(&file); });
	// No group in the file means no list after the load, where the current edition gives an empty
	// one. The passengers show that leaving a group out does not disturb its neighbours.
	EXPECT_EQ(back->get_goods(c), nullptr);
	ASSERT_NE(back->get_goods(f->passengers->get_catg_index()), nullptr);
	EXPECT_EQ(back->get_goods(f->passengers->get_catg_index())->get_count(), 1u);
}
