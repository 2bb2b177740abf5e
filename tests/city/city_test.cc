// Cities of the default pak set: founded, grown from a fixed seed, saved and loaded, and changed by the city
// tools. The screenshot goes under test/world_view/city_grown.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/gebaeude.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velmesg.h"
#include "veltool_city.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

// Builds small flat worlds from fixed seeds, lets cities grow in them by direct calls to their
// steps or size changes, and compares what came out. Most tests share two helpers, one that makes
// a seeded map and one that founds a city on it; a third turns a city into text, so that two
// cities can be compared as strings. Saved files are compared as raw bytes, drawn frames pixel by
// pixel against an empty map, and road links by a walk over the road directions. Each test body
// runs isolated and loads the pak set first, because descriptors are looked up by name.
constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;

void load_pakset()
{
	load_default_pakset_with_cityrules();
}

/// A flat temperate map without cities, industry or attractions of its own, with a city road.
std::unique_ptr<karte_t> flat_map(sint16 size, uint32 seed)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	world->set_city_road(way_builder_t::get_desc("city_road"));
	// Seeding comes after init, so the numbers a city draws do not depend on how many init has
	// used. The tests where init itself founds the cities seed before it instead.
	setvelrand(seed, 0);
	return world;
}

// The order matters: the city joins the world before finish_rd completes it. The world keeps the
// city, so callers use the pointer only while that world lives and do not delete it.
stadt_t *found(karte_t *world, koord pos, sint32 citizens)
{
	auto *city = new stadt_t(world->get_public_player(), pos, citizens);
	world->add_city(city);
	city->finish_rd();
	return city;
}

/// What a city built: its counters, each building tile by position and every road tile.
std::string describe(const karte_t *world, const stadt_t *city)
{
	std::string out = std::string(city->get_name()) + " at " + city->get_pos().get_str() + " population " +
	    std::to_string(city->get_population()) + " jobs " + std::to_string(city->get_jobs()) + " homes " +
	    std::to_string(city->get_homes()) + " citizens " + std::to_string(city->get_einwohner()) + "\n";
	// Keyed by row and then column, the tiles come out in map order whatever the order of the
	// city's building list. A building of several tiles appears once for each tile.
	std::map<std::pair<sint16, sint16>, std::string> tiles;
	for (const gebaeude_t *gb : city->get_buildings()) {
		tiles[{gb->get_pos().y, gb->get_pos().x}] = gb->get_tile()->building->get_name();
	}
	for (const auto &[k, name] : tiles) {
		out += std::to_string(k.second) + "," + std::to_string(k.first) + " " + name + "\n";
	}
	out += "roads";
	for (sint16 y = 0; y < world->get_size_y(); y++) {
		for (sint16 x = 0; x < world->get_size_x(); x++) {
			if (const weg_t *road = world->lookup_surface(koord(x, y))->get_weg(road_wt)) {
				// The direction bits are part of the text, so two cities with the same road tiles
				// but other junctions differ. Each road tile also adds one colon, which the growth
				// test counts.
				out += std::string(" ") + koord(x, y).get_str() + ":" + std::to_string(road->get_ribi_unmasked());
			}
		}
	}
	return out;
}

// Counts tiles and not buildings: the building list holds an entry for each tile, so one town hall
// of 2 x 2 tiles gives 4.
uint32 count_kind(const stadt_t *city, building_desc_t::btype kind)
{
	uint32 n = 0;
	for (const gebaeude_t *gb : city->get_buildings()) {
		n += gb->get_tile()->building->get_type() == kind;
	}
	return n;
}

class CityTest : public display_test_t {
protected:
	CityTest() : display_test_t({WIDTH, HEIGHT}) {}
};

TEST_F(CityTest, TheSameSeedGrowsTheSameCityOfRoadsHousesAndATownHall)
{
	run_isolated([] {
		load_pakset();
		std::string first;
		// Both runs share one process state, so anything the first world leaves behind that
		// influences growth would show as a difference in the second text.
		for (int run = 0; run < 2; run++) {
			auto world = flat_map(40, 4711);
			stadt_t *city = found(world.get(), koord(18, 18), 1200);
			ASSERT_TRUE(city->has_townhall());
			EXPECT_EQ(city->get_population(), 1200);
			// A few months of growth steps on top of the founding.
			for (int i = 0; i < 300; i++) {
				city->step(1000);
			}
			const std::string now = describe(world.get(), city);
			if (run == 0) {
				first = now;
				// Past 1000 inhabitants the small town hall gave way to the city hall of 2 x 2 tiles.
				EXPECT_EQ(count_kind(city, building_desc_t::townhall), 4u);
				EXPECT_THAT(now, HasSubstr("city_hall"));
				EXPECT_THAT(now, Not(HasSubstr("town_hall")));
				EXPECT_GE(count_kind(city, building_desc_t::residential), 5u) << now;
				EXPECT_GE(
				    count_kind(city, building_desc_t::commercial) + count_kind(city, building_desc_t::industrial), 1u)
				    << now;
				EXPECT_GT(city->get_homes(), 0);
				EXPECT_GE(std::count(now.begin(), now.end(), ':'), 3) << "a road before the city hall: " << now;
				const grund_t *hall = world->lookup_surface(city->get_pos());
				// Asserted rather than expected, since the next line dereferences the result.
				ASSERT_NE(hall->suche_obj(obj_t::gebaeude), nullptr);
				EXPECT_TRUE(static_cast<const gebaeude_t *>(hall->suche_obj(obj_t::gebaeude))->is_townhall());
				EXPECT_STREQ(hall->get_text(), city->get_name()) << "the town hall carries the name";
				EXPECT_GE(city->get_finance_history_month(0, stadt_t::COL_PAX_GENERATED), 1) << "its people travel";
				const koord lo = city->get_linksoben(), hi = city->get_rechtsunten();
				for (const gebaeude_t *gb : city->get_buildings()) {
					const koord k = gb->get_pos().get_2d();
					// The north-west corner is inclusive and the south-east one exclusive: with
					// corners 5 and 9, a building may stand at 5 to 8.
					EXPECT_TRUE(lo.x <= k.x && k.x < hi.x && lo.y <= k.y && k.y < hi.y) << k.get_str();
					EXPECT_EQ(gb->get_stadt(), city);
				}
			}
			else {
				EXPECT_EQ(now, first) << "a network game grows alike on every machine";
			}
		}
	});
}

TEST_F(CityTest, AGrownCityShowsItsRoadsHousesAndTownHall)
{
	run_isolated([] {
		load_pakset();
		// The reference frame comes from a map of the same size and seed, viewed from the same
		// position, so that what differs later is due to the city. This world is destroyed before
		// the next is made.
		auto empty = flat_map(24, 99);
		empty->get_viewport()->metrics_updated();
		empty->get_viewport()->change_world_position(koord3d(12, 12, 0));
		const pixels_t before = world_frame(empty.get(), WIDTH, HEIGHT);
		empty.reset();

		auto world = flat_map(24, 99);
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(12, 12, 0));
		stadt_t *city = found(world.get(), koord(10, 10), 250);
		for (int i = 0; i < 200; i++) {
			city->step(1000);
		}
		ASSERT_TRUE(city->has_townhall());
		// The construction sites finish.
		for (int frame = 0; frame < 150; frame++) {
			world->sync_step(64, true, false);
			world->step();
		}
		const pixels_t after = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("city_grown", WIDTH, HEIGHT);
		// The screen coordinate is the corner of the tile's square image, whose ground diamond
		// fills the lower half; the middle of the ground is therefore three quarters down. With a
		// raster of 64 the point lies 32 to the right and 48 below.
		const auto centre = [&](koord k) {
			const grund_t *gr = world->lookup_surface(k);
			const scr_coord p = world->get_viewport()->get_screen_coord(gr->get_pos());
			return scr_coord(p.x + tile_raster_width / 2, p.y + tile_raster_width * 3 / 4);
		};
		EXPECT_GT(differing_around(before, after, centre(city->get_pos()), WIDTH, HEIGHT), 200) << "the town hall";
		const koord road = city->get_townhall_road();
		ASSERT_NE(world->lookup_surface(road)->get_weg(road_wt), nullptr) << "a road runs before the town hall";
		EXPECT_GT(differing_around(before, after, centre(road), WIDTH, HEIGHT), 40) << "and shows";
		int houses_shown = 0;
		for (const gebaeude_t *gb : city->get_buildings()) {
			if (gb->get_tile()->building->get_type() == building_desc_t::residential) {
				// The comparison adds 0 or 1 for each residential tile. A house may be hidden
				// behind a taller neighbour, so only three need to show.
				houses_shown += differing_around(before, after, centre(gb->get_pos().get_2d()), WIDTH, HEIGHT) > 100;
			}
		}
		EXPECT_GE(houses_shown, 3);
	});
}

TEST_F(CityTest, RenovationsMoveTheHomesAndJobsByWhatEachCoveredTileHeldAndWhatItNowHolds)
{
	// A growth that renovates and builds nothing moves the counts exactly as the levels of the city's tiles move;
	// a renovation that took its own level off for each tile it covers would make them drift.
	run_isolated([] {
		load_pakset();
		// A terrace of two tiles, which a renovation may put over a cottage and a neighbour of another level.
		std::vector<std::unique_ptr<obj_desc_t>> kept;
		// The vector owns the descriptors while the tree links them by plain pointers. Growing the
		// vector moves only the owning pointers, so the plain ones stay valid, and it is declared
		// outside the loop to outlive every world that uses the terrace.
		auto *terrace = static_cast<building_desc_t *>(kept.emplace_back(std::make_unique<building_desc_t>()).get());
		auto *name = static_cast<text_desc_t *>(kept.emplace_back(std::make_unique<text_desc_t>()).get());
		name->text = "terrace";
		terrace->children = {name, kept.emplace_back(std::make_unique<text_desc_t>()).get()};
		terrace->type = building_desc_t::residential;
		terrace->size = koord(2, 1);
		terrace->layouts = 2;
		terrace->level = 2;
		// Two tiles for each of two layouts make 4 tile descriptors, with indices 0 to 3, which
		// follow the two text children.
		for (uint16 i = 0; i < 4; i++) {
			auto *tile =
			    static_cast<building_tile_desc_t *>(kept.emplace_back(std::make_unique<building_tile_desc_t>()).get());
			tile->index = i;
			terrace->children.push_back(tile);
		}
		// Registration has to come before successfully_loaded, which completes the set of
		// buildings that the cities then choose from.
		ASSERT_TRUE(hausbauer_t::register_desc(terrace));
		ASSERT_TRUE(hausbauer_t::successfully_loaded());
		for (const auto &[seed, citizens] : {std::pair{4711u, 1200}, {17u, 3000}, {99u, 600}}) {
			SCOPED_TRACE(seed);
			auto world = flat_map(48, seed);
			stadt_t *city = found(world.get(), koord(22, 22), citizens);
			using tiles_t = std::map<const gebaeude_t *, const building_desc_t *>;
			// Snapshots which descriptor each building object shows. A renovation is recognised by
			// the same objects showing other descriptors, while new construction changes the set
			// of objects.
			const auto tiles = [&] {
				tiles_t now;
				for (const gebaeude_t *gb : city->get_buildings()) {
					now[gb] = gb->get_tile()->building;
				}
				return now;
			};
			// What remains of the counters once each tile's own share is taken off: 10 homes a
			// level for residential tiles, 20 jobs a level for commercial and industrial ones. If
			// a terrace of level 2 replaces two tiles of levels 1 and 3, 40 homes go and 2 x 20
			// come, and the remainder stays put. Taking off level 1 twice instead would leave it
			// 20 too high.
			const auto surplus = [&] {
				sint64 homes = city->get_homes(), jobs = city->get_jobs();
				for (const gebaeude_t *gb : city->get_buildings()) {
					const building_desc_t *d = gb->get_tile()->building;
					const building_desc_t::btype kind = d->get_type();
					homes -= kind == building_desc_t::residential ? 10 * d->level : 0;
					jobs -= kind == building_desc_t::commercial || kind == building_desc_t::industrial ? 20 * d->level : 0;
				}
				return std::pair{homes, jobs};
			};
			int renovations = 0, wider = 0, other_level = 0;
			tiles_t held = tiles();
			for (int i = 0; i < 1500; i++) {
				const auto before = surplus();
				// As the city-size tool grows it: each call builds or renovates until homes and jobs suffice.
				city->change_size(8, false);
				const tiles_t now = tiles();
				bool same_tiles = now.size() == held.size(), renovated = false;
				// Both maps are ordered by pointer and have equal sizes here, so walking them in
				// step pairs the same objects. Keys of the older snapshot are only compared, not
				// followed, as their buildings may be gone; the descriptors behind the values are
				// still alive.
				for (auto a = now.cbegin(), b = held.cbegin(); same_tiles && a != now.cend(); ++a, ++b) {
					same_tiles = a->first == b->first;
					if (same_tiles && a->second != b->second) {
						renovated = true;
						wider += a->second->size.x * a->second->size.y > 1;
						other_level += a->second->level != b->second->level;
					}
				}
				// Growth that added or removed a tile is left out, so the assertion covers pure
				// renovations only.
				if (same_tiles && renovated) {
					renovations++;
					ASSERT_EQ(surplus(), before) << "homes and jobs beyond the tiles' levels after growth " << i;
				}
				held = now;
			}
			// Without these minimums the test could pass with no renovation seen, or with none of
			// the wide or level-changing kind that it is about.
			EXPECT_GT(renovations, 10);
			EXPECT_GT(wider, 0) << "buildings of several tiles";
			EXPECT_GT(other_level, 0);
		}
	});
}

class CityRecordTest : public CityTest {};

TEST_F(CityRecordTest, CitiesReadBackInEveryModeAndSaveToTheSameBytes)
{
	run_isolated([] {
		load_pakset();
		temp_dir_t dir;
		const std::string path = dir.path("city.sve");
		auto world = flat_map(32, 17);
		stadt_t *a = found(world.get(), koord(8, 8), 200);
		stadt_t *b = found(world.get(), koord(22, 20), 120);
		// Values that differ between the two cities and from a fresh city, so that a field skipped
		// on saving or swapped on loading would show.
		a->set_name("Aberley");
		a->set_citygrowth(false);
		b->set_chart_curves(0x41);
		for (int i = 0; i < 50; i++) {
			a->step(1000);
			b->step(1000);
		}
		// Rolls the month, so the histories compared below have more than the current row filled.
		world->step_month(1);
		const std::string expected = describe(world.get(), a) + describe(world.get(), b);
		for (const auto mode : {loadsave_t::binary, loadsave_t::zipped, loadsave_t::bzip2, loadsave_t::zstd,
		         loadsave_t::xml, loadsave_t::xml_zipped, loadsave_t::xml_bzip2, loadsave_t::xml_zstd}) {
			SCOPED_TRACE(int(mode));
			// Returns the bytes and not the path, because the copy is later saved over the same
			// file that it was loaded from.
			const auto save = [&](karte_t *w) {
				loadsave_t file;
				EXPECT_TRUE(file.wr_open(path.c_str(), mode, 1, "velpak64/", SAVEGAME_VERSION));
				w->save(&file, true);
				EXPECT_STREQ(file.close(), nullptr);
				return read_file(path);
			};
			const std::string first = save(world.get());
			// The static world pointer is cleared before a second world is made while the first
			// still lives. It is set back only after the copy is destroyed, so the copy's teardown
			// cannot disturb it before the next mode saves.
			karte_t::world = nullptr;
			auto copy = std::make_unique<karte_t>();
			{
				loadsave_t file;
				ASSERT_TRUE(file.rd_open(path.c_str()));
				ASSERT_TRUE(copy->load(&file));
				EXPECT_STREQ(file.close(), nullptr);
			}
			ASSERT_EQ(copy->get_cities().get_count(), 2u);
			const stadt_t *ca = copy->get_cities()[0], *cb = copy->get_cities()[1];
			EXPECT_EQ(describe(copy.get(), ca) + describe(copy.get(), cb), expected);
			EXPECT_FALSE(ca->get_citygrowth());
			EXPECT_EQ(cb->get_chart_curves(), 0x41u);
			EXPECT_EQ(ca->get_history_month(), a->get_history_month());
			EXPECT_EQ(cb->get_history_year(), b->get_history_year());
			EXPECT_EQ(ca->get_townhall_road(), a->get_townhall_road());
			// Saving the loaded copy again catches fields that the text and the getters above do
			// not cover.
			EXPECT_EQ(save(copy.get()), first);
			copy.reset();
			karte_t::world = world.get();
		}
	});
}

TEST_F(CityRecordTest, ADamagedRecordGivesAClearMessage)
{
	run_isolated([] {
		load_pakset();
		temp_dir_t dir;
		const std::string path = dir.path("city.sve");
		auto world = flat_map(24, 5);
		stadt_t *city = found(world.get(), koord(9, 9), 80);
		{
			loadsave_t file;
			ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "velpak64/", SAVEGAME_VERSION));
			city->rdwr(&file);
			EXPECT_STREQ(file.close(), nullptr);
		}
		const std::string whole = read_file(path);
		// The town hall position, as its two 16-bit halves, moved far off the map.
		const sint16 x = city->get_pos().x, y = city->get_pos().y;
		const std::string pos(reinterpret_cast<const char *>(&x), 2);
		std::string bytes = whole;
		// Works only because the binary mode stores the two halves side by side and uncompressed,
		// in the machine's byte order. The first match is taken for the position; the expected
		// message confirms that it was.
		const size_t at = bytes.find(pos + std::string(reinterpret_cast<const char *>(&y), 2));
		ASSERT_NE(at, std::string::npos);
		const sint16 far = 30000;
		// Only x is overwritten, with 30000 on a map 24 tiles wide, so the record keeps its length
		// and everything after it still lines up.
		bytes.replace(at, 2, std::string(reinterpret_cast<const char *>(&far), 2));
		write_file(path, bytes);
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		// The loading constructor does not throw on bad data: the error is kept in the file
		// object, where has_error and then close report it.
		stadt_t loaded(&file);
		EXPECT_TRUE(file.has_error());
		const char *error = file.close();
		ASSERT_NE(error, nullptr);
		EXPECT_THAT(error, HasSubstr("off the map"));

		// Cut short, the record reads as damage too.
		write_file(path, whole.substr(0, whole.size() / 2));
		loadsave_t cut;
		ASSERT_TRUE(cut.rd_open(path.c_str()));
		stadt_t partial(&cut);
		EXPECT_TRUE(cut.has_error());
	});
}

TEST_F(CityRecordTest, FourQuarterTurnsGiveBackTheSameCity)
{
	run_isolated([] {
		load_pakset();
		temp_dir_t dir;
		const std::string path = dir.path("city.sve");
		// Not square, so that a turn that mixed up the sides would show.
		settings_t sets = env_t::default_settings;
		sets.size_x = 30;
		sets.size_y = 22;
		sets.city_count = 0;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		setvelrand(8, 0);
		stadt_t *city = found(world.get(), koord(9, 7), 150);
		for (int i = 0; i < 80; i++) {
			city->step(1000);
		}
		// Writes the city alone and not its world, so the comparison is limited to the city's own
		// data.
		const auto record = [&] {
			loadsave_t file;
			EXPECT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "velpak64/", SAVEGAME_VERSION));
			city->rdwr(&file);
			EXPECT_STREQ(file.close(), nullptr);
			return read_file(path);
		};
		const std::string before = record();
		const koord pos = city->get_pos(), lo = city->get_linksoben(), hi = city->get_rechtsunten();
		world->rotate90();
		// The map is now 22 wide, as high as it was before. A city at 9, 7 would move to 22 - 1 -
		// 7 = 14, 9.
		EXPECT_EQ(city->get_pos(), koord(sint16(world->get_size_x() - 1 - pos.y), pos.x)) << "turned with the map";
		const koord tl = city->get_linksoben(), br = city->get_rechtsunten();
		EXPECT_TRUE(tl.x <= br.x && tl.y <= br.y) << "the corners stay north-west and south-east";
		// A quarter turn swaps the extents: an area 6 wide and 4 high becomes 4 wide and 6 high.
		EXPECT_EQ(br - tl, koord(sint16(hi.y - lo.y), sint16(hi.x - lo.x)));
		// Three more turns complete the circle, after which the record must match byte for byte.
		for (int turn = 1; turn < 4; turn++) {
			world->rotate90();
		}
		EXPECT_EQ(record(), before);
	});
}

class CityToolTest : public CityTest {};

TEST_F(CityToolTest, FoundingResizingAndBuyingHousesThroughTheCommandLayer)
{
	run_isolated([] {
		load_pakset();
		auto world = flat_map(40, 3);
		player_t *player = world->get_player(0);
		player->get_finance()->set_account_balance(1'000'000'000);
		bool suspended = false;

		tool_add_city_t add;
		const sint64 cost = world->get_settings().cost_found_city;
		const sint64 before = player->get_finance()->get_account_balance();
		// A null result means that the tool did its work. Any text is a refusal, and an empty one
		// refuses without a message.
		ASSERT_EQ(world->call_work(&add, player, world->lookup_surface(koord(12, 12))->get_pos(), suspended), nullptr);
		ASSERT_EQ(world->get_cities().get_count(), 1u);
		stadt_t *city = world->get_cities()[0];
		EXPECT_EQ(city->get_population(), 144) << "nine tenths of the median, a tenth of it";
		// The cost setting is a negative amount, so it is added to the balance.
		EXPECT_EQ(player->get_finance()->get_account_balance(), before + cost);
		EXPECT_STREQ(world->call_work(&add, player, world->lookup_surface(city->get_pos())->get_pos(), suspended),
		    "No suitable ground!")
		    << "a town hall stands on a foundation";
		const koord road = city->get_townhall_road();
		EXPECT_STREQ(
		    world->call_work(&add, player, world->lookup_surface(road)->get_pos(), suspended), "No suitable ground!");
		// The tile at 30, 30 is free ground, so money is the only thing left to refuse for. The
		// count of cities afterwards shows that nothing was founded before the check.
		player->get_finance()->set_account_balance(-1'000'000'000'000);
		EXPECT_STREQ(world->call_work(&add, player, world->lookup_surface(koord(30, 30))->get_pos(), suspended),
		    "Insufficient funds!");
		EXPECT_EQ(world->get_cities().get_count(), 1u);
		player->get_finance()->set_account_balance(1'000'000'000);

		tool_change_city_size_t grow, shrink;
		// The parameter text holds the signed change: 144 + 100 gives 244, and -1000 from there
		// would be negative and is held at 1.
		grow.default_param = "100";
		shrink.default_param = "-1000";
		ASSERT_EQ(world->call_work(&grow, player, koord3d(0, 0, 0), suspended), nullptr);
		EXPECT_EQ(city->get_population(), 244);
		// Taken between the two changes, while the city has 244 inhabitants, to be compared with
		// the weight at 1.
		const uint32 weight = city->get_target_cities().get_sum_weight();
		ASSERT_EQ(world->call_work(&shrink, player, koord3d(0, 0, 0), suspended), nullptr);
		EXPECT_EQ(city->get_population(), 1) << "a city never shrinks below one";
		EXPECT_LT(city->get_target_cities().get_sum_weight(), weight) << "its weight as a destination follows";

		tool_buy_house_t buy;
		const gebaeude_t *house = nullptr;
		for (const gebaeude_t *gb : city->get_buildings()) {
			if (gb->is_city_building() && !house) {
				house = gb;
			}
		}
		ASSERT_NE(house, nullptr);
		// The public player is tried first, while the house is still unsold, so the refusal is due
		// to the buyer and not to an earlier sale.
		EXPECT_STREQ(world->call_work(&buy, world->get_public_player(), house->get_pos(), suspended), "");
		// Read just before the purchase, so the difference is this house's upkeep alone: the
		// setting times the level of the building.
		const sint64 maintenance = player->get_finance()->get_maintenance(TT_ALL);
		ASSERT_EQ(world->call_work(&buy, player, house->get_pos(), suspended), nullptr);
		EXPECT_EQ(house->get_owner(), player);
		EXPECT_EQ(player->get_finance()->get_maintenance(TT_ALL) - maintenance,
		    sint64(world->get_settings().maintenance_building) * house->get_tile()->building->level);
		EXPECT_STREQ(world->call_work(&buy, player, house->get_pos(), suspended), "") << "already the player's";
		EXPECT_STREQ(world->call_work(&buy, world->get_player(2) ? world->get_player(2) : player,
		                 world->lookup_surface(city->get_pos())->get_pos(), suspended),
		    "Das Feld gehoert\neinem anderen Spieler\n")
		    << "a town hall is no house";
	});
}

} // namespace

namespace {

/// The road tiles reachable from a tile over connected road directions.
std::set<std::pair<sint16, sint16>> road_network(const karte_t *world, koord start)
{
	// A depth-first walk with its own stack. A tile is expanded only when its insertion into the
	// set is new, which ends the walk on loops. A start without a road gives an empty set, so the
	// callers' checks then fail for the first city too.
	std::set<std::pair<sint16, sint16>> seen;
	std::vector<koord> open = {start};
	while (!open.empty()) {
		const koord k = open.back();
		open.pop_back();
		const grund_t *gr = world->lookup_surface(k);
		// Neighbours are pushed without a check of the map's edge; a position without ground is
		// dropped here.
		const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
		if (!road || !seen.insert({k.x, k.y}).second) {
			continue;
		}
		for (int i = 0; i < 4; i++) {
			// The same index must mean the same direction in both tables. Only the bits of the
			// tile being left are consulted, so two roads lying side by side without a link do not
			// count as joined.
			if (road->get_ribi_unmasked() & ribi_t::nsew[i]) {
				open.push_back(k + koord::nsew[i]);
			}
		}
	}
	return seen;
}

class CityPlacementTest : public CityTest {};

TEST_F(CityPlacementTest, ANewMapHasTheSettingsCitiesJoinedByRoads)
{
	run_isolated([] {
		load_pakset();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 64;
		sets.city_count = 3;
		sets.mean_citizen_count = 40;
		sets.minimum_city_distance = 16;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		// Here init founds the cities and joins them, so the seed has to be set before it.
		setvelrand(21, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		const auto &cities = world->get_cities();
		ASSERT_EQ(cities.get_count(), 3u);
		EXPECT_EQ(world->get_settings().city_count, 3);
		for (uint32 i = 0; i < cities.get_count(); i++) {
			ASSERT_TRUE(cities[i]->has_townhall());
			for (uint32 j = 0; j < i; j++) {
				EXPECT_GE(koord_distance(cities[i]->get_pos(), cities[j]->get_pos()), 10u) << "spread over the map";
			}
		}
		// The walk starts from the road before the town hall, as the hall's own tile carries no
		// road.
		const auto network = road_network(world.get(), cities[0]->get_townhall_road());
		for (const stadt_t *city : cities) {
			const koord k = city->get_townhall_road();
			EXPECT_TRUE(network.count({k.x, k.y})) << city->get_pos().get_str() << " is joined to the first city";
		}
	});
}

TEST_F(CityPlacementTest, EveryCityOfALargerMapJoinsOneNetworkAndTheStatisticsCountThem)
{
	run_isolated([] {
		load_pakset();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 128;
		sets.city_count = 8;
		sets.mean_citizen_count = 60;
		sets.minimum_city_distance = 24;
		sets.factory_count = sets.tourist_attractions = 0;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		// A static setting, so it has to be in place before init lays the roads between the
		// cities.
		env_t::intercity_road_length = 200;
		setvelrand(7, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		const auto &cities = world->get_cities();
		// Fewer cities than the 8 asked for may find a place, so the statistics are compared with
		// the actual count.
		ASSERT_GE(cities.get_count(), 6u);
		EXPECT_EQ(world->get_finance_history_month(0, karte_t::WORLD_TOWNS), sint64(cities.get_count()));
		EXPECT_EQ(world->get_finance_history_year(0, karte_t::WORLD_TOWNS), sint64(cities.get_count()));
		const auto network = road_network(world.get(), cities[0]->get_townhall_road());
		for (const stadt_t *city : cities) {
			const koord k = city->get_townhall_road();
			EXPECT_TRUE(network.count({k.x, k.y})) << city->get_pos().get_str() << " is joined to the first city";
		}
		EXPECT_TRUE(world->get_message()->get_list().empty()) << "growth news is cleared";
	});
}

} // namespace

namespace {

TEST_F(CityPlacementTest, TheMinimumCityDistanceIsUsedAsSetDownToOneTile)
{
	// A distance of 0 acts like 1: two cities still cannot share a tile.
	const struct {
		sint32 distance;
		uint32 apart;
	} cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
	for (const auto &[distance, apart] : cases) {
		SCOPED_TRACE(distance);
		// The init captures copy the values, because a lambda cannot portably capture structured
		// bindings by name in C++17.
		run_isolated([distance = distance, apart = apart] {
			load_pakset();
			// The free 5 x 5 areas of an 8 x 8 map start on the nine tiles (0..2, 0..2).
			auto world = flat_map(8, 5);
			world->get_settings().minimum_city_distance = distance;
			const auto places = stadt_t::random_place(9, 0, 0);
			// At one tile apart all nine places fit together. For wider spacings the number
			// depends on the random order, so only the distances are checked: at 2, places 0, 0
			// and 2, 0 may both be chosen, but 0, 0 and 1, 0 may not.
			if (apart == 1) {
				EXPECT_EQ(places->get_count(), 9u) << "cities may stand one tile apart";
			}
			for (uint32 i = 0; i < places->get_count(); i++) {
				for (uint32 j = 0; j < i; j++) {
					EXPECT_GE(koord_distance((*places)[i], (*places)[j]), apart);
				}
			}
		});
	}
}

} // namespace
