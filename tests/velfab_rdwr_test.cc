// The factory record: saved and loaded in every stream mode to the same bytes, old versions' units, and damage.
#include <gmock/gmock.h>

#include <cstring>

#include "dataobj/loadsave.h"
#include "obj/gebaeude.h"
#include "support/factory_fixture.h"
#include "support/test_support.h"
#include "velversion.h"

using namespace testing;

namespace {

// Round trips of one factory through a single file. The usual order is save(), remove(), load():
// the loaded factory stands on the same tiles as the old one, so the old one has to leave first. A
// later save() overwrites the file.
class FactoryRecord : public factory_test_t {
protected:
	/// Writes the factory alone and returns the file's bytes.
	std::string save(fabrik_t *fab, loadsave_t::mode_t mode, const char *version = SAVEGAME_VERSION)
	{
		// The version picks the layout that is written, so a test can produce an old record. The
		// stream is closed before the bytes are read back, as the file is complete only then.
		loadsave_t file;
		EXPECT_TRUE(file.wr_open(path.c_str(), mode, 1, "pak/", version));
		fab->rdwr(&file);
		EXPECT_STREQ(file.close(), nullptr);
		return read_file(path);
	}

	/// Takes the factory and its buildings off the map, as the building remover does.
	void remove(fabrik_t *fab)
	{
		// Any building of the factory leads the remover to the whole of it; the one on its own
		// position is taken here. Callers replace their pointer with the result of load() or stop
		// using it.
		const grund_t *gr = world->lookup(fab->get_pos());
		hausbauer_t::remove(nullptr, static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)));
	}

	/// Reads the file back into a new factory of the world; null when the stream broke.
	fabrik_t *load(bool expect_ok = true)
	{
		// The constructor reads the record, close() reports whether the stream held, and a factory
		// without a descriptor is thrown away before the world knows it. A good one joins the
		// world first and gets its buildings and links from finish_rd() after that. A file that
		// cannot be opened gives null too.
		loadsave_t file;
		if (!file.rd_open(path.c_str())) {
			return nullptr;
		}
		auto *fab = new fabrik_t(&file);
		// The factory is the file's sole content here, so nobody else reads the closing root tag
		// of an XML stream.
		if (file.is_xml()) {
			file.end_tag(loadsave_t::ROOT_TAG);
		}
		const bool ok = file.close() == nullptr;
		EXPECT_EQ(ok, expect_ok);
		if (!fab->get_desc()) {
			delete fab;
			return nullptr;
		}
		world->add_fab(fab);
		fab->finish_rd();
		return fab;
	}

	// Has to stay above path, whose initialiser uses it: members are initialised in the order of
	// declaration.
	temp_dir_t dir;
	const std::string path = dir.path("factory.sve");
};

TEST_F(FactoryRecord, SavesAndLoadsInEveryModeToTheSameBytes)
{
	world->get_settings().just_in_time = 1;
	const factory_desc_t *works_kind = kind("works", {coal, steel}, {tools});
	fabrik_t *store = place(kind("store", {tools}, {}), koord(30, 30));
	fabrik_t *works = place(works_kind, koord(10, 10));
	works->add_lieferziel(store->get_pos().get_2d());
	// The 7 units are less than one good, so a record that rounded to whole goods would show.
	works->get_input()[0].stock = 123 * GOOD + 7;
	works->get_input()[1].stock = 5 * GOOD;
	works->get_output()[0].stock = 77 * GOOD;
	works->get_input()[0].book_stat(4242, GOODS_STAT_RECEIVED);
	works->book_stat(99, FAB_STAT_PAX_GENERATED);
	works->set_name("Smithy");
	for (int i = 0; i < 7; i++) {
		works->step(1500);
	}
	// Moves the booked figures from month 0 to month 1, where the checks below read them.
	works->new_month();
	const loadsave_t::mode_t modes[] = {loadsave_t::binary, loadsave_t::zipped, loadsave_t::bzip2, loadsave_t::zstd,
	    loadsave_t::xml, loadsave_t::xml_zipped, loadsave_t::xml_bzip2, loadsave_t::xml_zstd};
	for (const loadsave_t::mode_t mode : modes) {
		// Copied out first, because the factory they come from is removed before the comparison.
		const sint32 stock = works->get_input()[0].stock, base = works->get_base_production();
		const sint64 received = works->get_input()[0].get_stat(1, GOODS_STAT_RECEIVED);
		const std::string first = save(works, mode);
		remove(works);
		ASSERT_EQ(fabrik_t::get_fab(koord(10, 10)), nullptr);
		works = load();
		ASSERT_NE(works, nullptr) << mode;
		EXPECT_EQ(fabrik_t::get_fab(koord(11, 11)), works) << "its buildings stand again";
		EXPECT_STREQ(works->get_name(), "Smithy");
		EXPECT_EQ(works->is_needed(coal), 1) << "orders without an in-transit limit";
		EXPECT_EQ(works->get_input()[0].stock, stock);
		EXPECT_EQ(works->get_base_production(), base);
		EXPECT_EQ(works->get_input()[0].get_stat(1, GOODS_STAT_RECEIVED), received);
		EXPECT_EQ(works->get_stat(1, FAB_STAT_PAX_GENERATED), 99);
		ASSERT_EQ(works->get_lieferziele().get_count(), 1u);
		// The store stays on the map through the whole loop, so its list must name the works once
		// and not once for each round.
		EXPECT_EQ(store->get_suppliers().get_count(), 1u);
		// Catches a field that the checks above do not compare. The loaded factory is also the
		// source for the next mode, so a small loss would carry on through the loop.
		EXPECT_EQ(save(works, mode), first) << "mode " << mode << " saves again to the same bytes";
	}
}

TEST_F(FactoryRecord, OldVersionsStoreWholeGoodsShiftedByTen)
{
	factory_desc_t *desc = kind("works", {coal}, {steel});
	// Twice the normal factor of 256, so a good takes 512 units instead of 1024. It is set before
	// placing, so the slot is built with it.
	const_cast<factory_supplier_desc_t *>(desc->get_supplier(0))->consumption = 512;
	fabrik_t *works = place(desc, koord(10, 10));
	works->get_input()[0].stock = 51200; // 100 goods at consumption 512
	save(works, loadsave_t::binary, "0.120.0");
	const std::string bytes = read_file(path);
	// 51200 units / 512 = 100 goods, and 100 << 10 = 102400. The current unit and the old one
	// differ at this factor, so a missing conversion in either direction is noticed.
	const sint32 stored = 102400;
	// Looks for the four raw bytes anywhere in the file, which works because binary mode does not
	// compress.
	EXPECT_NE(bytes.find(std::string(reinterpret_cast<const char *>(&stored), 4)), std::string::npos);
	remove(works);
	works = load();
	ASSERT_NE(works, nullptr);
	EXPECT_EQ(works->get_input()[0].stock, 51200);
	EXPECT_EQ(works->get_activity_count(), 0);
}

TEST_F(FactoryRecord, ATooLargeStockIsCutToTheLimit)
{
	fabrik_t *works = place(kind("works", {coal}, {steel}), koord(10, 10));
	// Written straight into the slot, past the limit that a delivery would keep.
	works->get_input()[0].stock = 20000 * GOOD;
	save(works, loadsave_t::binary);
	remove(works);
	works = load();
	ASSERT_NE(works, nullptr);
	EXPECT_EQ(works->get_input()[0].stock, 15000 * GOOD);
}

TEST_F(FactoryRecord, ATruncatedRecordBuildsNothing)
{
	fabrik_t *works = place(kind("works", {coal}, {steel}), koord(10, 10));
	works->set_name("Smithy");
	const std::string bytes = save(works, loadsave_t::binary);
	remove(works);
	// Starts with one byte missing and goes on in steps of 7. The min() ends the loop at 0: from a
	// cut of 5 it takes 5, where a plain 7 would wrap the unsigned size round.
	for (size_t cut = bytes.size() - 1; cut > 0; cut -= std::min<size_t>(cut, 7)) {
		write_file(path, bytes.substr(0, cut));
		loadsave_t file;
		if (!file.rd_open(path.c_str())) {
			// Too little is left even for the file's head, so there is no record to try.
			continue;
		}
		// Owned here because a broken factory does not join the world. It must have no descriptor
		// and leave nothing on the map.
		auto fab = std::make_unique<fabrik_t>(&file);
		EXPECT_NE(file.close(), nullptr) << "cut at " << cut;
		EXPECT_EQ(fab->get_desc(), nullptr) << "cut at " << cut;
		EXPECT_EQ(fabrik_t::get_fab(koord(10, 10)), nullptr) << "cut at " << cut;
	}
}

TEST_F(FactoryRecord, AWorldWithFactoriesReadsBackAndSavesToTheSameBytes)
{
	fabrik_t *mine = place(kind("mine", {}, {coal}), koord(5, 5));
	fabrik_t *works = place(kind("works", {coal}, {steel}), koord(20, 20));
	mine->add_lieferziel(works->get_pos().get_2d());
	for (int i = 0; i < 5; i++) {
		world->step_month(1);
		// Runs after the month change, so the current month has figures of its own when the world
		// is saved.
		mine->step(3000);
	}
	for (const loadsave_t::mode_t mode : {loadsave_t::binary, loadsave_t::xml_zstd}) {
		loadsave_t out;
		ASSERT_TRUE(out.wr_open(path.c_str(), mode, 1, "pak/", SAVEGAME_VERSION));
		world->save(&out, true);
		ASSERT_STREQ(out.close(), nullptr);
		const std::string first = read_file(path);
		// The second world takes over the global pointer, and the static lookups below then find
		// the copy's factories. The fixture still owns the first world.
		karte_t::world = nullptr;
		auto copy = std::make_unique<karte_t>();
		loadsave_t in;
		ASSERT_TRUE(in.rd_open(path.c_str()));
		EXPECT_TRUE(copy->load(&in));
		in.close();
		ASSERT_EQ(copy->get_fab_list().get_count(), 2u);
		const fabrik_t *loaded_mine = fabrik_t::get_fab(koord(5, 5));
		const fabrik_t *loaded_works = fabrik_t::get_fab(koord(20, 20));
		ASSERT_NE(loaded_mine, nullptr);
		ASSERT_NE(loaded_works, nullptr);
		// The works was placed last and so leads the list; loading has to keep that order for the
		// second save to match.
		EXPECT_EQ(copy->get_fab_list().front(), loaded_works) << "the newest stays first";
		EXPECT_TRUE(loaded_works->get_suppliers().is_contained(koord(5, 5)));
		EXPECT_EQ(loaded_mine->get_output()[0].stock, mine->get_output()[0].stock);
		loadsave_t again;
		ASSERT_TRUE(again.wr_open(path.c_str(), mode, 1, "pak/", SAVEGAME_VERSION));
		copy->save(&again, true);
		ASSERT_STREQ(again.close(), nullptr);
		EXPECT_EQ(read_file(path), first) << "mode " << mode;
		// The copy goes while it is still the current world. After that the fixture's world is put
		// back and the builder is told, so the next round and the teardown work on the right one.
		copy.reset();
		karte_t::world = world.get();
		factory_builder_t::new_world();
	}
}

TEST_F(FactoryRecord, AWorldLoadedWithoutAFactoryKindSkipsItsFactoriesAndSaysSo)
{
	factory_desc_t *works_kind = kind("works", {coal}, {steel});
	fabrik_t *mine = place(kind("mine", {}, {coal}), koord(5, 5));
	fabrik_t *works = place(works_kind, koord(20, 20));
	mine->add_lieferziel(works->get_pos().get_2d());
	loadsave_t out;
	ASSERT_TRUE(out.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
	world->save(&out, true);
	ASSERT_STREQ(out.close(), nullptr);
	// Forgets the registered kinds after the save; with the works alone registered again, the file
	// names a mine that can no longer be found.
	factory_builder_t::reset();
	ASSERT_TRUE(factory_builder_t::register_desc(works_kind));

	karte_t::world = nullptr;
	auto copy = std::make_unique<karte_t>();
	log_capture_t log;
	loadsave_t in;
	ASSERT_TRUE(in.rd_open(path.c_str()));
	// A missing kind is no load error. Its record still has to be read to the end, or whatever
	// follows it in the stream would be misread.
	EXPECT_TRUE(copy->load(&in));
	in.close();
	EXPECT_THAT(log.text(), HasSubstr("Pak-file for factory 'mine' missing!"));
	EXPECT_THAT(log.text(), HasSubstr("Unknown factory skipped!"));
	ASSERT_EQ(copy->get_fab_list().get_count(), 1u);
	EXPECT_EQ(fabrik_t::get_fab(koord(5, 5)), nullptr);
	EXPECT_NE(fabrik_t::get_fab(koord(20, 20)), nullptr);
	EXPECT_EQ(karte_t::get_missing_paks().get("mine"), karte_t::MISSING_FACTORY);
	copy.reset();
	karte_t::world = world.get();
	factory_builder_t::new_world();
}

TEST_F(FactoryRecord, AnImpossibleSlotCountIsRefusedWithAMessage)
{
	fabrik_t *works = place(kind("works", {coal}, {steel}), koord(10, 10));
	std::string bytes = save(works, loadsave_t::binary);
	remove(works);
	// The input count follows the name, the position (x, y: 16 bits, z: 8) and the rotation (8).
	const size_t name = bytes.find("works");
	ASSERT_NE(name, std::string::npos);
	// Name 5 bytes, position 2 + 2 + 1 and rotation 1: the count starts 11 bytes after the name.
	// The check below stops the test if the layout changes, before other bytes are patched by
	// mistake.
	const size_t count_at = name + 5 + 5 + 1;
	sint32 count = 0;
	memcpy(&count, bytes.data() + count_at, 4);
	ASSERT_EQ(count, 1) << "the layout typed here";
	count = 100000;
	memcpy(bytes.data() + count_at, &count, 4);
	write_file(path, bytes);
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	auto fab = std::make_unique<fabrik_t>(&file);
	const char *error = file.close();
	// Stops the test here on null, since the next line builds a string from the pointer.
	ASSERT_NE(error, nullptr);
	EXPECT_NE(std::string(error).find("100000 input slots"), std::string::npos) << error;
	EXPECT_EQ(fab->get_desc(), nullptr);
	EXPECT_EQ(fabrik_t::get_fab(koord(10, 10)), nullptr);
}

} // namespace
