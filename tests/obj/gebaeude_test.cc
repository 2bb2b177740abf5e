#include <gmock/gmock.h>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/objlist.h"
#include "obj/gebaeude.h"
#include "obj/scenery_fixture.h"
#include "support/test_support.h"
#include "velcity.h"
#include "velfab.h"
#include "velskin.h"
#include "velversion.h"

using namespace testing;

namespace {

constexpr image_id CONSTRUCTION = 9000, PLACEHOLDER = 9500;

class BuildingTest : public scenery_world_t {
protected:
	BuildingTest()
	{
		construction_site = named<skin_desc_t>("Baustelle");
		add_list(construction_site, {CONSTRUCTION, CONSTRUCTION + 1, CONSTRUCTION + 2});
		footpath = named<skin_desc_t>("Fussweg");
		add_list(footpath, {PLACEHOLDER});
		skinverwaltung_t::construction_site = construction_site;
		skinverwaltung_t::fussweg = footpath;
	}
	~BuildingTest() override
	{
		world.reset();
		skinverwaltung_t::construction_site = skinverwaltung_t::fussweg = nullptr;
		env_t::hide_buildings = env_t::NOT_HIDE;
		env_t::hide_with_transparency = false;
		hausbauer_t::reset();
	}

	void add_list(obj_desc_t *desc, std::initializer_list<image_id> ids)
	{
		auto *list = keep(std::make_unique<image_list_t>());
		for (const image_id id : ids) {
			auto *image = keep(std::make_unique<image_t>());
			image->imageid = id;
			list->children.push_back(image);
		}
		list->count = static_cast<uint16>(ids.size());
		desc->children.push_back(list);
	}

	/// Tile images: background base + 100 * tile + 10 * season set + phase, foreground 50 above.
	building_desc_t *building(const char *name, building_desc_t::btype type, koord size, uint8 layouts, uint8 phases,
	    uint8 seasons, uint32 flags = 0, uint16 level = 0, image_id base = 1000)
	{
		building_desc_t *desc = named<building_desc_t>(name);
		desc->type = type;
		desc->size = size;
		desc->layouts = layouts;
		desc->flags = flags;
		desc->level = level;
		desc->animation_time = 100;
		for (size_t i = 0; i < desc->get_tile_count(); i++) {
			auto *tile = keep(std::make_unique<building_tile_desc_t>());
			tile->index = static_cast<uint16>(i);
			tile->phases = phases;
			tile->seasons = seasons;
			for (uint8 s = 0; s < seasons; s++) {
				add_images(tile, 1, phases, static_cast<image_id>(base + 100 * i + 10 * s));
				add_images(tile, 1, phases, static_cast<image_id>(base + 100 * i + 10 * s + 50));
			}
			desc->children.push_back(tile);
		}
		hausbauer_t::register_desc(desc);
		return desc;
	}

	gebaeude_t *place(const building_desc_t *desc, koord k, uint8 layout = 0, koord offset = koord(0, 0),
	    bool construction = false)
	{
		grund_t *gr = surface(k.x, k.y);
		auto *b = new gebaeude_t(gr->get_pos(), nullptr, desc->get_tile(layout, offset.x, offset.y));
		if (!construction) {
			b->set_tile(desc->get_tile(layout, offset.x, offset.y), false);
		}
		EXPECT_TRUE(gr->obj_add(b));
		return b;
	}

	skin_desc_t *construction_site, *footpath;
};

TEST_F(BuildingTest, AConstructionSiteShowsForMoreThanFiveThousandTicks)
{
	const building_desc_t *house = building("house", building_desc_t::residential, koord(1, 1), 1, 1, 1);
	world->sync_step(10, true, false);
	gebaeude_t *b = place(house, koord(3, 3), 0, koord(0, 0), true);
	ASSERT_TRUE(b->is_under_construction());
	EXPECT_TRUE(b->is_in_sync_list());
	EXPECT_EQ(world->get_sync_buildings().get_count(), 1u);
	EXPECT_EQ(b->get_image(), CONSTRUCTION);
	world->sync_step(5000, true, false);
	EXPECT_TRUE(b->is_under_construction());
	world->sync_step(1, true, false);
	EXPECT_FALSE(b->is_under_construction());
	EXPECT_FALSE(b->is_in_sync_list());
	EXPECT_EQ(world->get_sync_buildings().get_count(), 0u);
	EXPECT_EQ(b->get_image(), 1000u);
	EXPECT_EQ(b->get_front_image(), 1050u);

	building_desc_t *no_pit = building("no pit", building_desc_t::residential, koord(1, 1), 1, 1, 1,
	    building_desc_t::FLAG_NO_PIT, 0, 3000);
	EXPECT_FALSE(place(no_pit, koord(4, 4), 0, koord(0, 0), true)->is_under_construction());
}

TEST_F(BuildingTest, AnimatedTilesStepTheirFramesAndFactoryTilesOnlyWhileProducing)
{
	const building_desc_t *mill = building("mill", building_desc_t::attraction_land, koord(1, 1), 1, 3, 1);
	gebaeude_t *b = place(mill, koord(2, 2));
	ASSERT_TRUE(b->is_in_sync_list());
	const uint8 first = b->get_anim_frame();
	b->sync_step(100);
	EXPECT_EQ(b->get_anim_frame(), first);
	b->sync_step(1);
	EXPECT_EQ(b->get_anim_frame(), (first + 1) % 3);
	EXPECT_EQ(b->get_image(), 1000u + (first + 1) % 3);

	fabrik_t factory(surface(5, 5)->get_pos(), nullptr, nullptr);
	gebaeude_t *tile = place(mill, koord(5, 5));
	tile->set_fab(&factory);
	const uint8 standing = tile->get_anim_frame();
	tile->sync_step(250);
	EXPECT_EQ(tile->get_anim_frame(), standing);
	factory.set_currently_producing(true);
	tile->sync_step(250);
	EXPECT_NE(tile->get_anim_frame(), standing);
	surface(5, 5)->obj_loesche_alle(nullptr);
}

TEST_F(BuildingTest, HideLevelsHideCityBuildingsThenTheSpecialOnes)
{
	const building_desc_t *house = building("house", building_desc_t::residential, koord(1, 1), 1, 1, 1, 0, 0, 1000);
	const building_desc_t *station = building("stop", building_desc_t::station, koord(1, 1), 1, 1, 1, 0, 0, 2000);
	const building_desc_t *hall = building("hall", building_desc_t::townhall, koord(1, 1), 1, 1, 1, 0, 0, 3000);
	const building_desc_t *hq = building("hq", building_desc_t::headquarter, koord(1, 1), 1, 1, 1, 0, 0, 4000);
	gebaeude_t *h = place(house, koord(1, 1)), *s = place(station, koord(2, 1)), *t = place(hall, koord(3, 1)),
	           *q = place(hq, koord(4, 1));
	struct row_t {
		uint8 level;
		bool transparent;
		image_id house, station, hall, hq;
	} rows[] = {
	    {0, false, 1000, 2000, 3000, 4000},
	    {1, false, CONSTRUCTION, 2000, 3000, 4000},
	    {1, true, PLACEHOLDER, 2000, 3000, 4000},
	    {2, false, CONSTRUCTION, 2000, CONSTRUCTION + 2, 4000},
	    {2, true, PLACEHOLDER, 2000, PLACEHOLDER, 4000},
	};
	for (const row_t &row : rows) {
		SCOPED_TRACE(testing::Message() << int(row.level) << " " << row.transparent);
		env_t::hide_buildings = row.level;
		env_t::hide_with_transparency = row.transparent;
		EXPECT_EQ(h->get_image(), row.house);
		EXPECT_EQ(s->get_image(), row.station);
		EXPECT_EQ(t->get_image(), row.hall);
		EXPECT_EQ(q->get_image(), row.hq);
		EXPECT_EQ(h->get_front_image(), row.level ? IMG_EMPTY : 1050u);
		EXPECT_EQ(s->get_front_image(), 2050u);
		EXPECT_EQ(h->get_outline_image(), row.level && row.transparent ? 1000u : IMG_EMPTY);
		EXPECT_EQ(h->get_outline_colour() != 0, row.level != 0);
	}
}

TEST_F(BuildingTest, PassengerAndMailLevelsWithAndWithoutCity)
{
	const building_desc_t *house = building("house", building_desc_t::residential, koord(1, 1), 1, 1, 1, 0, 10);
	const building_desc_t *sight = building("sight", building_desc_t::attraction_land, koord(2, 2), 1, 1, 1, 0, 10);
	stadt_t city(nullptr, koord(3, 3), 100);
	gebaeude_t *h = place(house, koord(3, 3));
	h->set_stadt(&city);
	world->get_settings().passenger_factor = 16;
	EXPECT_EQ(h->get_passagier_level(), 4);
	world->get_settings().passenger_factor = 8;
	EXPECT_EQ(h->get_passagier_level(), 2);
	gebaeude_t *a = place(sight, koord(6, 6));
	EXPECT_EQ(a->get_passagier_level(), 40);
	EXPECT_EQ(a->get_mail_level(), sight->get_mail_level() * 4);
	h->set_stadt(nullptr);
}

TEST_F(BuildingTest, RotatingAFourLayoutBuildingMovesItsTiles)
{
	const building_desc_t *depot = building("hall", building_desc_t::attraction_city, koord(2, 3), 4, 1, 1);
	gebaeude_t *b = place(depot, koord(4, 5), 0, koord(1, 2));
	b->rotate90();
	EXPECT_EQ(b->get_tile()->get_layout(), 3);
	EXPECT_EQ(b->get_tile()->get_offset(), koord(0, 1));
	EXPECT_FALSE(world->is_unsaveable());
}

TEST_F(BuildingTest, TilesOfOneBuildingFindTheirFirstTile)
{
	const building_desc_t *hall = building("hall", building_desc_t::attraction_city, koord(2, 2), 1, 1, 1);
	gebaeude_t *parts[4];
	for (sint16 i = 0; i < 4; i++) {
		parts[i] = place(hall, koord(6 + i % 2, 6 + i / 2), 0, koord(i % 2, i / 2));
	}
	for (gebaeude_t *part : parts) {
		EXPECT_EQ(part->get_first_tile(), parts[0]);
		EXPECT_TRUE(part->is_same_building(parts[3]));
	}
	gebaeude_t *other = place(hall, koord(2, 2));
	EXPECT_FALSE(other->is_same_building(parts[0]));
	EXPECT_FALSE(other->is_same_building(nullptr));
}

TEST_F(BuildingTest, RecordsKeepTheTileAndUnknownNamesAreDropped)
{
	const building_desc_t *hall = building("hall", building_desc_t::attraction_city, koord(2, 2), 1, 1, 1);
	temp_dir_t dir;
	const std::string path = dir.path("building.sve");
	const koord3d pos = surface(2, 2)->get_pos();
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		objlist_t list;
		auto *b = new gebaeude_t(pos, nullptr, hall->get_tile(0, 1, 1));
		list.add(b);
		list.rdwr(&file, pos);
		ASSERT_EQ(file.close(), nullptr);
	}
	for (const bool known : {true, false}) {
		SCOPED_TRACE(known);
		if (!known) {
			hausbauer_t::reset();
		}
		log_capture_t log;
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		objlist_t list;
		list.rdwr(&file, pos);
		file.close();
		if (known) {
			ASSERT_EQ(list.get_top(), 1);
			const auto *b = static_cast<const gebaeude_t *>(list.bei(0));
			EXPECT_EQ(b->get_tile(), hall->get_tile(0, 1, 1));
		}
		else {
			EXPECT_EQ(list.get_top(), 0);
			EXPECT_THAT(log.text(), HasSubstr("description hall for building at"));
		}
	}
}

} // namespace
