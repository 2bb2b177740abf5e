/*
 * Builds small registered building kinds in memory, places their tiles on a test world and checks
 * how they look, move, save, load and disappear. A test describes a kind with building(), which
 * also registers it, then either puts tiles on the map with place() or sends one through a
 * savegame record with reload(). Descriptor nodes belong to the fixture, while the registry, the
 * skins and the display settings are global state, so the destructor puts them back for the next
 * test. Tests that depend on the sorted building lists call register_only() first, because
 * building() alone does not finish the registry.
 */
#include <gmock/gmock.h>

#include <functional>
#include <utility>

#include "bauer/hausbauer.h"
#include "boden/fundament.h"
#include "boden/grund.h"
#include "player/velplayer.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/objlist.h"
#include "obj/gebaeude.h"
#include "obj/scenery_fixture.h"
#include "support/test_support.h"
#include "utils/log.h"
#include "utils/cbuffer_t.h"
#include "velcity.h"
#include "velfab.h"
#include "velskin.h"
#include "velversion.h"

using namespace testing;

namespace {

// Both ids lie above those the tests give to building tiles, so a building's own picture cannot be
// mistaken for a site or a placeholder.
constexpr image_id CONSTRUCTION = 9000, PLACEHOLDER = 9500;

// The descriptors live in the node list of the base class, which is destroyed after this class's
// destructor has run. Buildings can therefore still reach their tiles while the world is taken
// down.
class BuildingTest : public scenery_world_t {
protected:
	// The site skin gets three images because the hiding tests tell them apart: a hidden house
	// shows the first and a hidden town hall the third. The footpath skin needs just one.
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
		// The world goes first, so that its buildings are gone before the skins they draw from are
		// set to null and the registry is emptied.
		world.reset();
		skinverwaltung_t::construction_site = skinverwaltung_t::fussweg = nullptr;
		env_t::hide_buildings = env_t::NOT_HIDE;
		env_t::hide_with_transparency = false;
		hausbauer_t::reset();
	}

	// Appends one flat image list. The order of the ids is the order of the images, and the count
	// has to be set by hand because adding children does not update it.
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
		// Two text nodes are already children of the descriptor when named() returns, so the tiles
		// follow them in index order. With base 1000, tile 1, season set 0 and phase 2, the
		// background is 1102 and the foreground 1152. More than ten phases would run into the next
		// season set, and more than five season sets into the foreground ids.
		building_desc_t *desc = named<building_desc_t>(name);
		desc->type = type;
		desc->size = size;
		desc->layouts = layouts;
		desc->flags = flags;
		desc->level = level;
		// Ticks per animation frame; the animation test counts on this value.
		desc->animation_time = 100;
		for (size_t i = 0; i < desc->get_tile_count(); i++) {
			auto *tile = keep(std::make_unique<building_tile_desc_t>());
			tile->index = static_cast<uint16>(i);
			tile->phases = phases;
			tile->seasons = seasons;
			for (uint8 s = 0; s < seasons; s++) {
				// Each season set adds a background array and then a foreground array, so the
				// children of a tile alternate between the two.
				add_images(tile, 1, phases, static_cast<image_id>(base + 100 * i + 10 * s));
				add_images(tile, 1, phases, static_cast<image_id>(base + 100 * i + 10 * s + 50));
			}
			desc->children.push_back(tile);
		}
		hausbauer_t::register_desc(desc);
		return desc;
	}

	// Puts one tile of a building on the map, without an owner; a building of several tiles needs
	// one call for each. The offset counts within the given layout, so a 1 x 2 building in layout
	// 1 has a tile at (1, 0).
	gebaeude_t *place(const building_desc_t *desc, koord k, uint8 layout = 0, koord offset = koord(0, 0),
	    bool construction = false)
	{
		grund_t *gr = surface(k.x, k.y);
		auto *b = new gebaeude_t(gr->get_pos(), nullptr, desc->get_tile(layout, offset.x, offset.y));
		if (!construction) {
			// A new building starts as a construction site. Setting the same tile again with false
			// ends that state, so most tests see the finished building at once.
			b->set_tile(desc->get_tile(layout, offset.x, offset.y), false);
		}
		EXPECT_TRUE(gr->obj_add(b));
		return b;
	}

	/// Writes the tile's record as the ground's list does and reads it back into the list of the ground at k.
	gebaeude_t *reload(const building_tile_desc_t *tile, koord k, const std::function<void()> &between = {})
	{
		const std::string path = dir.path("building.sve");
		const koord3d pos = surface(k.x, k.y)->get_pos();
		{
			loadsave_t file;
			EXPECT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
			objlist_t list;
			list.add(new gebaeude_t(pos, nullptr, tile));
			list.rdwr(&file, pos);
			EXPECT_EQ(file.close(), nullptr);
		}
		// Runs after the file is closed and before it is opened for reading, so a test can change
		// the registry between the two and load a record whose kind is no longer known.
		if (between) {
			between();
		}
		loadsave_t file;
		EXPECT_TRUE(file.rd_open(path.c_str()));
		grund_t *gr = surface(k.x, k.y);
		gr->get_objlist().rdwr(&file, pos);
		file.close();
		// Null when the record was dropped on loading. Otherwise the building stands on the ground
		// at k, and a caller that wants the tile free again has to delete it.
		return static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	}

	/// The registry holds only these kinds, sorted into its lists.
	static void register_only(std::initializer_list<building_desc_t *> descs)
	{
		hausbauer_t::reset();
		for (building_desc_t *d : descs) {
			hausbauer_t::register_desc(d);
		}
		// Needed after the last registration: the choice by level and the list of monuments work
		// on the lists that this call sets up.
		hausbauer_t::successfully_loaded();
	}

	temp_dir_t dir;
	skin_desc_t *construction_site, *footpath;
};

// The limit is exclusive: after exactly 5000 ticks the site still shows, and one tick more ends
// it. A building with a single phase needs sync steps only for that, so it then leaves the sync
// list.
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
	// The starting frame is read and not assumed, and the expectations count on from it modulo the
	// three phases.
	const uint8 first = b->get_anim_frame();
	// A frame lasts until more than 100 ticks have gathered: 100 leave it as it is, and the next
	// single tick moves it on by one.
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
	// 250 ticks hold two full frames of 100, fewer than the three phases, so the animation cannot
	// have come round to the frame it started from.
	tile->sync_step(250);
	EXPECT_NE(tile->get_anim_frame(), standing);
	// The factory is a local object and the tile holds a pointer to it, so the tile has to go
	// before the factory does.
	surface(5, 5)->obj_loesche_alle(nullptr);
}

// Level 1 hides the house and level 2 the town hall as well, while the station and the
// headquarters stay visible at both. A hidden building shows a construction image, or the footpath
// when transparency is on.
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
		// The outline image is the building's own background and appears only with transparency,
		// whereas the outline colour is set at any hide level above 0.
		EXPECT_EQ(h->get_outline_image(), row.level && row.transparent ? 1000u : IMG_EMPTY);
		EXPECT_EQ(h->get_outline_colour() != 0, row.level != 0);
	}
}

// For a house in a city the passenger level follows the passenger factor: halving it from 16 to 8
// halves the result from 4 to 2. An attraction without a city counts its level once per tile, 10 *
// 2 * 2 = 40, even though the factor is still 8.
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
	// The city is a local object, but the house stays on the map until the fixture ends. Without
	// this it would keep a pointer to a city that is gone.
	h->set_stadt(nullptr);
}

// One turn takes the layout back by one modulo four, from 0 to 3, and the 2 x 3 extent becomes 3 x
// 2. The old y counted from the far end becomes the new x, and the old x the new y: (1, 2) gives
// (3 - 1 - 2, 1) = (0, 1).
TEST_F(BuildingTest, RotatingAFourLayoutBuildingMovesItsTiles)
{
	const building_desc_t *depot = building("hall", building_desc_t::attraction_city, koord(2, 3), 4, 1, 1);
	gebaeude_t *b = place(depot, koord(4, 5), 0, koord(1, 2));
	b->rotate90();
	EXPECT_EQ(b->get_tile()->get_layout(), 3);
	EXPECT_EQ(b->get_tile()->get_offset(), koord(0, 1));
	EXPECT_FALSE(world->is_unsaveable());
}

TEST_F(BuildingTest, TurningTheMapMovesTheTilesOfABuildingOfOneLayoutOnlyWhenItCanTurn)
{
	// A square building of one layout turns with the map; a long one cannot, so its tiles keep their offsets at
	// odd turns and trade ends at even ones.
	const struct {
		const char *name;
		koord size, at;
		bool turns;
	} cases[] = {{"square", koord(2, 2), koord(3, 3), true}, {"long", koord(2, 1), koord(8, 8), false}};
	for (const auto &[name, size, at, turns] : cases) {
		SCOPED_TRACE(name);
		const building_desc_t *desc = building(name, building_desc_t::attraction_city, size, 1, 1, 1);
		std::vector<std::pair<gebaeude_t *, koord>> parts;
		for (sint16 y = 0; y < size.y; y++) {
			for (sint16 x = 0; x < size.x; x++) {
				parts.emplace_back(place(desc, at + koord(x, y), 0, koord(x, y)), koord(x, y));
			}
		}
		for (int turn = 1; turn <= 4; turn++) {
			SCOPED_TRACE(turn);
			world->rotate90();
			// The turn moves the whole building across the map, so its upper left tile has to be
			// found anew each time before offsets can be compared with positions.
			koord corner(999, 999);
			for (const auto &[part, first] : parts) {
				corner = koord(std::min(corner.x, part->get_pos().x), std::min(corner.y, part->get_pos().y));
			}
			for (const auto &[part, first] : parts) {
				const koord offset = part->get_tile()->get_offset();
				if (turns) {
					EXPECT_EQ(part->get_pos().get_2d() - corner, offset) << "each tile stands where its offset says";
				}
				else {
					// Mirrored at the second turn, back at the fourth.
					const bool mirrored = turn == 2 || turn == 3;
					// For the long building of 2 x 1, the tile that began at (0, 0) keeps that
					// offset at turn 1, has (2 - 1 - 0, 1 - 1 - 0) = (1, 0) at turns 2 and 3, and
					// is back at (0, 0) at turn 4.
					EXPECT_EQ(offset, mirrored ? koord(size.x - 1 - first.x, size.y - 1 - first.y) : first)
					    << "from " << first.get_str();
				}
			}
		}
		for (const auto &[part, first] : parts) {
			EXPECT_EQ(part->get_tile()->get_offset(), first) << "four turns bring every tile back";
		}
	}
}

// Any tile has to lead to the one at offset (0, 0), whichever part the search starts from.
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
	// Of the same kind as the four parts but standing elsewhere, so sharing a descriptor is not
	// enough to be the same building.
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
		// The last of the four tiles is saved, so that a reader falling back to the first tile
		// would be noticed.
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

// The kind and level of the substitute come from the missing name, not from its descriptor, which
// is residential in every row. The number in the name counts from one: 12 asks for level 11, and 0
// asks for nothing. The two-tile shop has the same level as the small one but must not be chosen,
// because a record stands for a single tile.
TEST_F(BuildingTest, MissingCityBuildingsAreReplacedByOneOfTheSameKindAndLevel)
{
	using enum building_desc_t::btype;
	building_desc_t *home = building("home", residential, koord(1, 1), 1, 1, 1, 0, 11);
	building_desc_t *shop = building("shop", commercial, koord(1, 1), 1, 1, 1, 0, 2);
	building_desc_t *works = building("works", industrial, koord(1, 1), 1, 1, 1, 0, 4);
	building_desc_t *wide = building("wide shop", commercial, koord(2, 1), 1, 1, 1, 0, 2);
	struct row_t {
		const char *missing;
		const building_desc_t *replacement;
		const char *log;
	};
	const std::vector<row_t> rows = {
	    {"12xWOHNhaus", home, "with residence level 11 by home"},
	    {"Com_corner_3", shop, "with commercial level 2 by shop"},
	    {"05_FAB", works, "with industry level 4 by works"},
	    // a level without buildings takes the nearest lower one that passes
	    {"ind_mill_9", works, "with industry level 8 by works"},
	    {"3x_kiosk", shop, "with commercial level 2 by shop"},
	    {"Xyz_hut_3", nullptr, "not found (will be removed)"},
	    {"Res_hut_0", nullptr, "not found (will be removed)"},
	    {"hall", nullptr, "not found (will be removed)"},
	};
	for (const auto &[missing, replacement, text] : rows) {
		SCOPED_TRACE(missing);
		building_desc_t *old = building(missing, residential, koord(1, 1), 1, 1, 1);
		log_capture_t log;
		// The old kind is registered while its record is written and gone when it is read, which
		// is what makes the name a missing one.
		const gebaeude_t *b = reload(old->get_tile(0, 0, 0), koord(2, 2), [&] { register_only({home, shop, works, wide}); });
		EXPECT_THAT(log.text(), HasSubstr(text));
		if (replacement) {
			ASSERT_NE(b, nullptr);
			EXPECT_EQ(b->get_tile(), replacement->get_tile(0, 0, 0));
			// Clears the tile for the next row, whose reload() looks for a building on the same
			// ground.
			delete b;
		}
		else {
			EXPECT_EQ(b, nullptr);
		}
	}
}

// The choice starts at the wanted level and moves up over empty ones, then filters by climate,
// chance and size.
TEST_F(BuildingTest, CityBuildingsAreChosenByLevelClimateAndCluster)
{
	using enum building_desc_t::btype;
	building_desc_t *two_a = building("two a", residential, koord(1, 1), 1, 1, 1, 0, 2);
	building_desc_t *two_b = building("two b", residential, koord(1, 1), 1, 1, 1, 0, 2);
	building_desc_t *five = building("five", residential, koord(1, 1), 1, 1, 1, 0, 5);
	building_desc_t *nine = building("nine", residential, koord(1, 1), 1, 1, 1, 0, 9);
	building_desc_t *big = building("big", residential, koord(2, 3), 1, 1, 1, 0, 3);
	// The one kind bound to a climate, so a request for level 5 shows whether the climate is
	// looked at. MAX_CLIMATES stands for no particular climate and lets it through.
	five->allowed_climates = 1 << desert_climate;
	two_b->chance = 0;
	register_only({two_a, two_b, five, big});
	const koord one(1, 1);
	const auto pick = [&](sint32 level, climate cl, koord max = koord(1, 1)) {
		return hausbauer_t::get_residential(level, 0, cl, 0, one, max);
	};
	// the search moves up to the next level with buildings; a zero chance is never a candidate
	EXPECT_EQ(pick(0, temperate_climate), two_a);
	// five fails the climate: the lower building that passed is the fallback
	EXPECT_EQ(pick(5, temperate_climate), two_a);
	EXPECT_EQ(pick(5, desert_climate), five);
	EXPECT_EQ(pick(5, MAX_CLIMATES), five);
	// a size window that holds the turned building
	EXPECT_EQ(pick(3, temperate_climate, koord(3, 2)), big);
	register_only({nine});
	EXPECT_EQ(pick(1, temperate_climate), nullptr) << "more than six levels up ends the search";
	// From level 3 the building of level 9 is exactly six levels up and still found; from level 1
	// it would be eight.
	EXPECT_EQ(pick(3, temperate_climate), nine);
	EXPECT_EQ(hausbauer_t::get_commercial(0, 0, MAX_CLIMATES, 0, one, one), nullptr);
}

TEST_F(BuildingTest, TileIndicesBeyondTheBuildingFoldOntoIt)
{
	const building_desc_t *hall = building("hall", building_desc_t::attraction_city, koord(2, 2), 1, 1, 1);
	log_capture_t log;
	// The hall has four tiles, so index 5 becomes 5 % 4 = 1, the tile at offset (1, 0), and the
	// change is logged. A negative index is not folded but gives null, as does an unknown name.
	EXPECT_EQ(hausbauer_t::find_tile("hall", 5), hall->get_tile(0, 1, 0));
	EXPECT_THAT(log.text(), HasSubstr("hall using tile 1 instead of 5"));
	EXPECT_EQ(hausbauer_t::find_tile("hall", -1), nullptr);
	EXPECT_EQ(hausbauer_t::find_tile("shed", 0), nullptr);
}

// The cities are added before the attraction is loaded, because loading enters it into the lists
// of those that exist by then. Its weight in the world list is its level, 7.
TEST_F(BuildingTest, LoadedAttractionsJoinTheWorldAndItsCitiesUntilTheyGo)
{
	building_desc_t *sight = building("sight", building_desc_t::attraction_land, koord(1, 1), 1, 1, 1, 0, 7);
	building_desc_t *mill = building("mill", building_desc_t::monument, koord(1, 1), 1, 1, 1, 0, 1);
	register_only({sight, mill});
	auto *first = new stadt_t(nullptr, koord(1, 1), 100);
	auto *second = new stadt_t(nullptr, koord(6, 6), 100);
	world->add_city(first);
	world->add_city(second);
	gebaeude_t *b = reload(sight->get_tile(0, 0, 0), koord(4, 4));
	ASSERT_NE(b, nullptr);
	ASSERT_EQ(world->get_attractions().get_count(), 1u);
	EXPECT_EQ(world->get_attractions()[0], b);
	EXPECT_EQ(world->get_attractions().get_sum_weight(), 7u);
	for (stadt_t *city : {first, second}) {
		EXPECT_TRUE(city->get_target_attractions().is_contained(b));
	}
	delete b;
	EXPECT_TRUE(world->get_attractions().empty());
	for (stadt_t *city : {first, second}) {
		EXPECT_TRUE(city->get_target_attractions().empty());
	}

	// A monument that stands on the loaded map is no longer unbuilt.
	hausbauer_t::new_world();
	ASSERT_EQ(hausbauer_t::unbuilt_monuments.get_count(), 1u);
	delete reload(mill->get_tile(0, 0, 0), koord(2, 5));
	EXPECT_TRUE(hausbauer_t::unbuilt_monuments.empty());
}

// Both tiles of the house must stand on the map before finish_rd() runs on the western one, since
// that call collects the rest of the building from there.
TEST_F(BuildingTest, LoadedTownBuildingsJoinTheirCityAndLeaveItWhenRemoved)
{
	using enum building_desc_t::btype;
	const building_desc_t *row = building("row", residential, koord(2, 1), 1, 1, 1, 0, 3);
	const building_desc_t *shed_desc = building("shed", station, koord(1, 1), 1, 1, 1);
	auto *city = new stadt_t(nullptr, koord(2, 2), 100);
	world->add_city(city);
	gebaeude_t *west = place(row, koord(4, 3), 0, koord(0, 0));
	gebaeude_t *east = place(row, koord(5, 3), 0, koord(1, 0));
	gebaeude_t *shed = place(shed_desc, koord(3, 5));
	shed->set_stadt(city);
	// as the map-band pass finishes them: only the first tile joins, and brings the whole building
	east->finish_rd();
	EXPECT_TRUE(city->get_buildings().empty());
	west->finish_rd();
	shed->finish_rd();
	ASSERT_EQ(city->get_buildings().get_count(), 2u);
	EXPECT_EQ(city->get_buildings()[0], west);
	EXPECT_EQ(city->get_buildings()[1], east);
	// Two tiles of level 3 give 8 and not 6, so a tile counts for more than its bare level here.
	EXPECT_EQ(city->get_buildings().get_sum_weight(), 8u);
	EXPECT_EQ(west->get_stadt(), city);
	EXPECT_EQ(east->get_stadt(), city);
	EXPECT_EQ(shed->get_stadt(), nullptr) << "a station forgets its city";

	delete east;
	ASSERT_EQ(city->get_buildings().get_count(), 1u);
	EXPECT_EQ(city->get_buildings()[0], west);
	// The area follows the tiles that are left, with its margin of two tiles.
	EXPECT_EQ(city->get_linksoben(), koord(0, 0));
	EXPECT_EQ(city->get_rechtsunten(), koord(7, 6));
	// A city that goes takes its houses with it.
	EXPECT_TRUE(world->remove_city(city));
	// Looked up through the ground, because the pointer to the western tile is dead once the city
	// has taken it along.
	EXPECT_EQ(surface(4, 3)->suche_obj(obj_t::gebaeude), nullptr);
	EXPECT_EQ(shed->get_stadt(), nullptr);
}

TEST_F(BuildingTest, TheInformationTellsTheBuildingYearsAndLayout)
{
	building_desc_t *hall = building("hall", building_desc_t::attraction_city, koord(1, 2), 4, 1, 1, 0, 3);
	// Dates count months, so dividing by 12 gives the year 1950 and the four extra months do not
	// show.
	hall->intro_date = 1950 * 12 + 4;
	gebaeude_t *b = place(hall, koord(4, 4), 1, koord(1, 0));
	cbuffer_t buf;
	b->info(buf);
	EXPECT_THAT(buf.get_str(), HasSubstr("hall\n\n"));
	EXPECT_THAT(buf.get_str(), HasSubstr("Passagierrate: "));
	EXPECT_THAT(buf.get_str(), HasSubstr("\nBauzeit von1950\n"));
	EXPECT_THAT(buf.get_str(), Not(HasSubstr("Bauzeit bis")));
	EXPECT_THAT(buf.get_str(), HasSubstr("Wert: 4000$"));
	EXPECT_THAT(buf.get_str(), Not(HasSubstr("rotation"))) << "the layout line is for debugging only";
	// No road near the hall and smaller than the extent of 3 x 3: no layout fits.
	const uint8 level = std::exchange(env_t::verbose_debug, uint8(log_t::LEVEL_DEBUG));
	buf.clear();
	b->info(buf);
	env_t::verbose_debug = level;
	EXPECT_THAT(buf.get_str(), EndsWith("\n\nrotation 1 best layout -1\n"));
	hall->retire_date = 1960 * 12;
	buf.clear();
	b->info(buf);
	EXPECT_THAT(buf.get_str(), HasSubstr("\nBauzeit von1950\nBauzeit bis1960\n"));
}

// Removal starts from any tile, looks for the others by kind and offset, and puts a monument back
// on the list of unbuilt ones.
TEST_F(BuildingTest, RemovingABuildingTakesAllItsTilesAndGivesTheLandBack)
{
	building_desc_t *statue = building("statue", building_desc_t::monument, koord(2, 1), 1, 1, 1);
	building_desc_t *office = building("office", building_desc_t::headquarter, koord(1, 1), 1, 1, 1);
	register_only({statue, office});
	hausbauer_t::new_world();
	// Marks the statue as built, so that its return to the list can be seen.
	hausbauer_t::unbuilt_monuments.remove(statue);
	// The statue's western tile stands on a foundation; a stranger stands where its eastern tile would be.
	planquadrat_t *plan = world->access(koord(3, 3));
	plan->kartenboden_setzen(new fundament_t(plan->get_kartenboden()->get_pos(), slope_t::flat));
	gebaeude_t *west = place(statue, koord(3, 3), 0, koord(0, 0));
	gebaeude_t *stranger = place(office, koord(4, 3));
	hausbauer_t::remove(nullptr, west);
	EXPECT_EQ(surface(3, 3)->get_typ(), grund_t::boden) << "the foundation went with the building";
	EXPECT_EQ(surface(3, 3)->suche_obj(obj_t::gebaeude), nullptr);
	EXPECT_EQ(surface(4, 3)->suche_obj(obj_t::gebaeude), stranger) << "another building is left alone";
	ASSERT_EQ(hausbauer_t::unbuilt_monuments.get_count(), 1u);
	hausbauer_t::remove(nullptr, place(statue, koord(6, 6)));
	EXPECT_EQ(hausbauer_t::unbuilt_monuments.get_count(), 1u) << "listed once only";

	player_t *owner = world->get_player(0);
	delete stranger;
	// Made by hand because place() gives a building no owner, and the headquarters entry to be
	// cleared belongs to a player.
	auto *headquarters = new gebaeude_t(surface(4, 3)->get_pos(), owner, office->get_tile(0, 0, 0));
	surface(4, 3)->obj_add(headquarters);
	owner->set_headquarter(1, koord(4, 3));
	hausbauer_t::remove(owner, headquarters);
	EXPECT_EQ(owner->get_headquarter_level(), 0);
	EXPECT_EQ(owner->get_headquarter_pos(), koord::invalid);
	EXPECT_EQ(surface(4, 3)->suche_obj(obj_t::gebaeude), nullptr);
}

// Even layouts run north to south and odd ones west to east. Adding 2 or 4 marks an open end, so
// beside a removed tile of layout 1 the western neighbour goes from 1 to 3 and the eastern one
// from 1 to 5.
TEST_F(BuildingTest, RemovingAStationTileShowsTheEndsOfItsNeighbours)
{
	using enum building_desc_t::btype;
	const building_desc_t *platform = building("platform", station, koord(1, 1), 8, 1, 1);
	const building_desc_t *house = building("house", residential, koord(1, 1), 8, 1, 1);
	struct row_t {
		const building_desc_t *removed;
		uint8 layout;
		// Both lists name the same tiles in the same order, since they are compared by index.
		std::vector<std::pair<koord, uint8>> before, after;
	};
	const std::vector<row_t> rows = {
	    // north to south: the next tile south shows its end 4, the one north its end 2
	    {platform, 0, {{koord(3, 2), 0}, {koord(3, 4), 0}, {koord(2, 3), 0}}, {{koord(3, 2), 2}, {koord(3, 4), 4}, {koord(2, 3), 0}}},
	    // west to east
	    {platform, 1, {{koord(2, 3), 1}, {koord(4, 3), 1}, {koord(3, 4), 1}}, {{koord(2, 3), 3}, {koord(4, 3), 5}, {koord(3, 4), 1}}},
	    // a neighbour across the axis keeps its layout
	    {platform, 0, {{koord(3, 2), 1}}, {{koord(3, 2), 1}}},
	    // city buildings leave their neighbours alone
	    {house, 0, {{koord(3, 2), 0}}, {{koord(3, 2), 0}}},
	};
	for (const auto &[removed, layout, before, after] : rows) {
		std::vector<gebaeude_t *> neighbours;
		for (const auto &[k, l] : before) {
			neighbours.push_back(place(platform, k, l));
		}
		gebaeude_t *middle = place(removed, koord(3, 3), layout);
		// This call changes the neighbours, so it has to come before the delete.
		middle->cleanup(nullptr);
		delete middle;
		for (size_t i = 0; i < after.size(); i++) {
			EXPECT_EQ(neighbours[i]->get_tile()->get_layout(), after[i].second) << after[i].first.x << "," << after[i].first.y;
			// Leaves the tiles empty for the next row, which uses the same places.
			delete neighbours[i];
		}
	}
}

} // namespace
