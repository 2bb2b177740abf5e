/*
 * Checks the small things that stand on a tile beside buildings, namely smoke, labels and fields,
 * and the table of image offsets. Objects are made directly and then either added to a ground,
 * which the world later clears, or kept as locals flagged as not on the map. Smoke kinds, image
 * offsets, the tile width and the marker skin are global state, which the fixture's destructor
 * puts back after taking down the world.
 */
#include <gmock/gmock.h>

#include "boden/grund.h"
#include "display/velgraph16.h"
#include "obj/field.h"
#include "obj/label.h"
#include "obj/repositioning.h"
#include "obj/scenery_fixture.h"
#include "obj/wolke.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "velfab.h"
#include "velskin.h"

using namespace testing;

namespace {

class SmallObjectTest : public scenery_world_t {
protected:
	~SmallObjectTest() override
	{
		// Before the smoke kinds are cleared, as puffs still on the map take their images from
		// them.
		world.reset();
		wolke_t::reset();
		repositioning_t::clear();
		repositioning_t::default_offset = koord(0, 4);
		base_tile_raster_width = 16;
		skinverwaltung_t::belegtzeiger = nullptr;
	}

	// Makes a skin with one flat list of consecutive image ids, so the offset from base tells
	// which image was chosen.
	skin_desc_t *skin(const char *name, uint16 count, image_id base)
	{
		skin_desc_t *desc = named<skin_desc_t>(name);
		auto *list = keep(std::make_unique<image_list_t>());
		for (uint16 i = 0; i < count; i++) {
			auto *image = keep(std::make_unique<image_t>());
			image->imageid = base + i;
			list->children.push_back(image);
		}
		list->count = count;
		desc->children.push_back(list);
		return desc;
	}
};

TEST_F(SmallObjectTest, ImageOffsetsAreReadAndWrittenOnlyForLargeTiles)
{
	temp_dir_t dir;
	const std::string path = dir.path("reposition.tab");
	// A value without a comma and a line without an equal sign are both skipped, and neither turns
	// up in the file written later.
	write_file(path, "# corrections\ndefault_offset=2,6\nsteam engine=-4,3\nhalf=7\nno equal sign\n");
	repositioning_t::read_tabfile(path.c_str());
	EXPECT_EQ(repositioning_t::default_offset, koord(2, 6));
	EXPECT_EQ(repositioning_t::get_offset("steam engine"), koord(-4, 3));
	EXPECT_EQ(repositioning_t::get_offset("half"), koord(0, 0));
	EXPECT_EQ(repositioning_t::get_offset("other"), koord(0, 0));

	repositioning_t::set_offset("zero", koord(0, 0));
	// An entry of (0, 0) counts as nothing to cancel, yet it stays in the table and is written out
	// below.
	EXPECT_FALSE(repositioning_t::cancel_offset("zero"));
	base_tile_raster_width = 64;
	// Writes to the path remembered from reading. At a tile width of 64 nothing happens, so the
	// comment line survives; at 128 the file is replaced by the table alone.
	repositioning_t::write_tabfile();
	EXPECT_THAT(read_file(path), HasSubstr("# corrections"));
	base_tile_raster_width = 128;
	repositioning_t::write_tabfile();
	EXPECT_EQ(read_file(path), "default_offset=2,6\nsteam engine=-4,3\nzero=0,0\n");

	EXPECT_TRUE(repositioning_t::cancel_offset("steam engine"));
	EXPECT_FALSE(repositioning_t::cancel_offset("steam engine"));
	// A missing file empties nothing that matters here: the default offset keeps its last value.
	repositioning_t::read_tabfile(dir.path("missing.tab").c_str());
	EXPECT_EQ(repositioning_t::get_offset("zero"), koord(0, 0));
	EXPECT_EQ(repositioning_t::default_offset, koord(2, 6));
}

// Each of the five images lasts 500 ticks: age 499 shows the first, 500 the second and 2000 the
// last. The puff ends at 2300 + 199 = 2499, and the world's step deletes it, so afterwards only
// the ground and the list are asked.
TEST_F(SmallObjectTest, SmokeRisesRunsThroughItsImagesAndIsDeleted)
{
	const skin_desc_t *smoke = skin("smoke", 5, 100);
	wolke_t::register_desc(smoke);
	auto *puff = new wolke_t(surface(2, 2)->get_pos(), 3, 0, smoke);
	surface(2, 2)->obj_add(puff);
	world->sync_eyecandy_add(puff);
	EXPECT_EQ(puff->get_yoff(), -8);
	const std::pair<uint16, image_id> steps[] = {{499, 100}, {1, 101}, {1500, 104}, {300, 104}};
	for (const auto &[delta, image] : steps) {
		EXPECT_EQ(puff->sync_step(delta), sync_steppable::SYNC_OK);
		EXPECT_EQ(puff->get_image(), image) << puff->get_age();
	}
	EXPECT_EQ(puff->get_age(), 2300);
	EXPECT_EQ(puff->get_yoff(), -16);
	world->sync_step(199, true, false);
	EXPECT_EQ(surface(2, 2)->obj_count(), 0);
	EXPECT_EQ(world->get_sync_eyecandy().get_count(), 0u);

	// The usual start 8 above the given offset would be -133, which does not fit into a signed
	// byte, so it stops at -128.
	wolke_t high(koord3d::invalid, 0, -125, smoke);
	high.set_flag(obj_t::not_on_map);
	EXPECT_EQ(high.get_yoff(), -128);
	// A second kind of the same name takes the first one's place.
	const skin_desc_t *other = skin("smoke", 2, 300);
	wolke_t::register_desc(other);
	EXPECT_EQ(wolke_t::all_clouds.get_count(), 1u);
	// A puff finds its images through the registered kinds, so one that already exists changes
	// over to the new kind.
	EXPECT_EQ(high.get_image(), 300u);
}

TEST_F(SmallObjectTest, APuffClearedWithItsGroundLeavesTheSmokeList)
{
	// A bridge or way removed under a smoking vehicle clears the ground's objects, puffs included.
	const skin_desc_t *smoke = skin("smoke", 5, 100);
	wolke_t::register_desc(smoke);
	for (int i = 0; i < 3; i++) {
		auto *puff = new wolke_t(surface(2, 2)->get_pos(), sint8(i), 0, smoke);
		ASSERT_TRUE(surface(2, 2)->obj_add(puff));
		world->sync_eyecandy_add(puff);
	}
	auto *other = new wolke_t(surface(3, 2)->get_pos(), 0, 0, smoke);
	ASSERT_TRUE(surface(3, 2)->obj_add(other));
	world->sync_eyecandy_add(other);
	surface(2, 2)->obj_loesche_alle(nullptr);
	EXPECT_EQ(world->get_sync_eyecandy().get_count(), 1u);
	// The step would reach the deleted puffs if they had stayed in the list; the one on the next
	// tile must go on ageing.
	world->sync_step(100, true, false);
	EXPECT_EQ(other->get_age(), 100);
}

// The label list holds tiles, not objects. Two labels on one tile share an entry and a text, and
// only the lower one shows the marker. Deleting either takes both away, until finish_rd() enters
// the remaining label again with an empty text.
TEST_F(SmallObjectTest, LabelsKeepOneEntryPerTileAndClearTheirText)
{
	skinverwaltung_t::belegtzeiger = skin("marker", 1, 700);
	const koord k(3, 4);
	grund_t *gr = surface(k.x, k.y);
	auto *first = new label_t(gr->get_pos(), world->get_player(0), "first");
	gr->obj_add(first);
	auto *second = new label_t(gr->get_pos(), world->get_player(0), "second");
	gr->obj_add(second);
	EXPECT_EQ(world->get_label_list().get_count(), 1u);
	EXPECT_STREQ(gr->get_text(), "second");
	EXPECT_EQ(gr->obj_bei(0)->get_image() == 700u, true);
	EXPECT_EQ(gr->obj_bei(1)->get_image(), IMG_EMPTY);
	delete second;
	EXPECT_EQ(world->get_label_list().get_count(), 0u);
	EXPECT_EQ(gr->get_text(), nullptr);
	first->finish_rd();
	EXPECT_EQ(world->get_label_list().get_count(), 1u);
	EXPECT_STREQ(gr->get_text(), "");
	delete first;
}

// A field ignores the height it is given and takes the highest one of its tile. Null from
// is_deletable() means it may go, which needs more fields than the minimum: 1 is above 0, while 0
// is not.
TEST_F(SmallObjectTest, FieldsStandHighAndRefuseRemovalAtTheMinimum)
{
	fabrik_t factory(surface(1, 1)->get_pos(), nullptr, nullptr);
	field_class_desc_t field_class;
	field_t field(koord3d(5, 5, 0), nullptr, &field_class, &factory);
	field.set_flag(obj_t::not_on_map);
	EXPECT_EQ(field.get_pos().z, world->max_hgt(koord(5, 5)));
	// Without a field group the minimum is 0: one field may go, none may go from an empty list.
	factory.add_field_at(koord(5, 5));
	EXPECT_EQ(field.is_deletable(nullptr), nullptr);
	factory.remove_field_at(koord(5, 5));
	EXPECT_STREQ(field.is_deletable(nullptr), "Not enough fields would remain.");
}

TEST_F(SmallObjectTest, FieldImagesFollowTheYear)
{
	fabrik_t factory(surface(1, 1)->get_pos(), nullptr, nullptr);
	field_class_desc_t one;
	one.children.push_back(skin("one", 1, 500));
	field_t single(surface(5, 5)->get_pos(), nullptr, &one, &factory);
	single.set_flag(obj_t::not_on_map);
	EXPECT_EQ(single.get_image(), 500u);

	field_class_desc_t seasons;
	// Makes the last of the four images, 603, the one for snow and leaves three for the year.
	// Which of them shows depends on the world's date, so a range is tested.
	seasons.snow_image = 1;
	seasons.children.push_back(skin("four", 4, 600));
	field_t field(surface(6, 6)->get_pos(), nullptr, &seasons, &factory);
	field.set_flag(obj_t::not_on_map);
	// Below the snow line the snow image is never shown.
	EXPECT_THAT(field.get_image(), AllOf(Ge(600u), Le(602u)));
}

} // namespace
