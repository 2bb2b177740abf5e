// One passenger and one freight computer player on a generated hilly map with towns and industry, started as the
// player list starts them: after two game years both have stations, vehicles and revenue and are still there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "display/viewport.h"
#include "player/ai_fixture.h"
#include "player/ai_goods.h"
#include "player/ai_passenger.h"
#include "player/finance.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"
#include <filesystem>
#include <string>

namespace {

// Runs the simulation headlessly, frame by frame, and judges the computer players by what the
// world holds afterwards: stations, convoys, finance history and account balance. Both tests build
// a seeded map, put players into fixed slots and alternate sync_step and step. count() sums up one
// owner's stations and convoys. The first test also draws the map around a station and compares
// pixels, so draw_around has to run before differing, which reads the screen through the same
// viewport.
constexpr uint8 PAX_SLOT = 2, GOODS_SLOT = 3;
constexpr sint16 MAP_SIZE = 192;
constexpr int MONTHS = 24;

// The helpers are static because the test body is a lambda without captures and so has no fixture
// object to call them on.
class ComputerPlayersOnHills : public display_test_t {
public:
	ComputerPlayersOnHills() : display_test_t({640, 480}) {}

protected:
	/// The square of tiles of the given radius around centre, drawn in the default zoom with centre in the middle of
	/// the screen, and written as folder/screenshot/velscr00.bmp.
	static void draw_around(karte_t *world, koord centre, sint16 radius, const std::string &folder)
	{
		// Visits the square row by row with rising y and skips tiles beyond the map's edge, so the
		// passes below may use the looked-up ground without a null check.
		const auto each = [&](auto &&f) {
			for (sint16 y = sint16(centre.y - radius); y <= centre.y + radius; y++) {
				for (sint16 x = sint16(centre.x - radius); x <= centre.x + radius; x++) {
					if (world->is_within_limits(koord(x, y))) {
						f(koord(x, y));
					}
				}
			}
		};
		each([&](koord k) { world->lookup_kartenboden(k)->calc_image(); });
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(world->lookup_kartenboden(centre)->get_pos());
		fill_screen(0);
		// All ground is drawn before any object; in a single pass the ground of a later tile could
		// paint over an object standing on an earlier one.
		each([&](koord k) {
			const scr_coord at = world->get_viewport()->get_screen_coord(world->lookup_kartenboden(k)->get_pos());
			world->lookup_kartenboden(k)->display_if_visible(at.x, at.y, 64, 0, false);
		});
		each([&](koord k) {
			const scr_coord at = world->get_viewport()->get_screen_coord(world->lookup_kartenboden(k)->get_pos());
			world->access(k)->display_obj(at.x, at.y, 64, true, -128, 127, 0);
		});
		// The path is joined without a separator, so folder must end in a slash. Old pictures are
		// removed first, so that a file found there comes from this run.
		std::filesystem::remove_all(folder + "screenshot");
		std::filesystem::create_directories(folder + "screenshot");
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
	}

	/// Pixels of the screen where the tile diamond of a differs from that of b.
	static int differing(const karte_t *world, koord a, koord b)
	{
		const scr_coord pa = world->get_viewport()->get_screen_coord(world->lookup_kartenboden(a)->get_pos());
		const scr_coord pb = world->get_viewport()->get_screen_coord(world->lookup_kartenboden(b)->get_pos());
		int count = 0;
		for (int dy = 0; dy < 32; dy++) {
			// Half the width of the diamond's row, in the lower 32 rows of a 64 pixel tile: 0 at
			// dy 0, 2 at dy 1, 30 at dy 15 and 16, and 0 again at dy 31. That makes 960 pixels
			// compared in all.
			const int half = dy < 16 ? 2 * dy : 2 * (31 - dy);
			for (int dx = 32 - half; dx < 32 + half; dx++) {
				count += pixel(pa.x + dx, pa.y + 32 + dy) != pixel(pb.x + dx, pb.y + 32 + dy);
			}
		}
		return count;
	}
};

// first_station stays unbound while stations is 0, so check it before use.
struct company_t {
	int stations = 0, convoys = 0;
	halthandle_t first_station;
};

company_t count(const karte_t &world, const player_t *player)
{
	company_t c;
	for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
		if (h->get_owner() == player) {
			// The old count decides: at 0 the station is stored, from 1 on the stored one is kept.
			c.first_station = c.stations++ ? c.first_station : h;
		}
	}
	for (const convoihandle_t &cnv : world.convoys()) {
		c.convoys += cnv->get_owner() == player;
	}
	return c;
}

TEST_F(ComputerPlayersOnHills, BothCompaniesBuildRunAndEarnForTwoYears)
{
	run_isolated([] {
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		sets.city_count = 6;
		sets.factory_count = 16;
		sets.tourist_attractions = 2;
		sets.use_timeline = 0;
		sets.bits_per_month = 18;
		// Seeded before init, so that map generation draws from a fixed random sequence.
		setvelrand(4324, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);

		// The default generator's hills: the land spans several heights and many of its tiles are slopes.
		sint32 slopes = 0, land = 0, lowest = 127, highest = -128;
		for (sint16 y = 0; y < MAP_SIZE; y++) {
			for (sint16 x = 0; x < MAP_SIZE; x++) {
				const grund_t *gr = world->lookup_kartenboden(koord(x, y));
				// Water is left out, or a large flat lake would thin out the share of slopes and
				// could set the lowest height.
				if (gr->is_water()) {
					continue;
				}
				land++;
				slopes += gr->get_grund_hang() != slope_t::flat;
				lowest = std::min<sint32>(lowest, gr->get_hoehe());
				highest = std::max<sint32>(highest, gr->get_hoehe());
			}
		}
		ASSERT_GT(land, 0);
		EXPECT_GE(highest - lowest, 4) << "hilly land";
		// Multiplied instead of divided to avoid rounding: 1000 land tiles need at least 101
		// slopes.
		EXPECT_GT(slopes * 10, land) << "more than a tenth of the land is sloped";

		world->call_change_player_tool(1, PAX_SLOT, 3, false);
		world->call_change_player_tool(1, GOODS_SLOT, 2, false);
		ASSERT_NE(world->get_player(PAX_SLOT), nullptr);
		ASSERT_NE(world->get_player(GOODS_SLOT), nullptr);
		// A month of 2^18 = 262144 ticks takes 4096 frames of 64 ticks.
		const uint32 frames = world->get_ticks_per_world_month() / 64;
		for (int m = 0; m < MONTHS; m++) {
			for (uint32 i = 0; i < frames; i++) {
				world->sync_step(64, true, false);
				world->step();
			}
		}

		for (const auto &[slot, what] : {std::pair{PAX_SLOT, "passenger player"}, {GOODS_SLOT, "freight player"}}) {
			const player_t *player = world->get_player(slot);
			ASSERT_NE(player, nullptr) << "the " << what << " is not bankrupt";
			const company_t c = count(*world, player);
			EXPECT_GT(c.stations, 0) << what;
			EXPECT_GT(c.convoys, 0) << what;
			const finance_t *f = player->get_finance();
			// This year and last year are added, because just after a new year begins the current
			// one holds hardly any revenue.
			EXPECT_GT(
			    f->get_history_veh_year(TT_ALL, 0, ATV_REVENUE) + f->get_history_veh_year(TT_ALL, 1, ATV_REVENUE), 0)
			    << what << " earns";
			EXPECT_GT(f->get_netwealth(), 0) << what;
		}

		// The freight player's first station on the map, against the bare ground of the open land nearest to it.
		const company_t freight = count(*world, world->get_player(GOODS_SLOT));
		ASSERT_TRUE(freight.first_station.is_bound());
		const koord at = freight.first_station->get_basis_pos();
		koord bare = koord::invalid;
		// Searches outwards along the four axes only. The test on bare inside the inner loop keeps
		// the first match of a ring, and r ends at 11, within the radius of 12 drawn below.
		for (sint16 r = 1; r < 12 && bare == koord::invalid; r++) {
			for (const koord d : {koord(0, r), koord(r, 0), koord(0, sint16(-r)), koord(sint16(-r), 0)}) {
				const grund_t *gr = world->lookup_kartenboden(at + d);
				if (bare == koord::invalid && gr && gr->ist_natur() && !gr->is_water() && gr->obj_count() == 0) {
					bare = at + d;
				}
			}
		}
		// Drawn before bare is checked, so the picture is written even when no open tile was
		// found.
		draw_around(world.get(), at, 12, VELU_PROGRAM_DIR "../test/ai_hilly_world/");
		ASSERT_NE(bare, koord::invalid);
		EXPECT_GT(differing(world.get(), at, bare), 40) << "the station shows on the map";
	});
}

TEST(FreightPlayerShortOfMoney, OnHillsItSpendsNothingOnPlansItCannotPay)
{
	run_isolated([] {
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		sets.city_count = 6;
		sets.factory_count = 16;
		sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.bits_per_month = 18;
		// Less than a truck costs once the reserve for the monthly bills is put aside: no plan can be paid.
		sets.starting_money = 900000;
		setvelrand(4322, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		world->call_change_player_tool(1, GOODS_SLOT, 2, false);
		// The cast relies on type 2, passed in the call above, creating a freight player; a null
		// pointer stays null and is caught by the next line.
		auto *ai = static_cast<ai_goods_t *>(world->get_player(GOODS_SLOT));
		ASSERT_NE(ai, nullptr);
		const sint64 money = ai->get_finance()->get_account_balance();
		int rail_plans = 0;
		const uint32 frames = world->get_ticks_per_world_month() / 64;
		for (uint32 i = 0; i < 6 * frames && world->get_player(GOODS_SLOT); i++) {
			const sint32 before = ai->get_state();
			world->sync_step(64, true, false);
			world->step();
			// Counts entries into the state, not frames spent in it: three frames in a row in the
			// rail state add 1. Without at least one entry, an unchanged balance would prove
			// nothing.
			rail_plans +=
			    before != ai_goods_t::NR_BUILD_RAIL_ROUTE && ai->get_state() == ai_goods_t::NR_BUILD_RAIL_ROUTE;
		}
		// The loop also ends when the slot becomes empty, and the checks below read through ai, so
		// the player must still be there.
		ASSERT_NE(world->get_player(GOODS_SLOT), nullptr);
		EXPECT_GT(rail_plans, 0) << "it planned trains";
		EXPECT_EQ(ai->get_finance()->get_account_balance(), money) << "and spent nothing on them";
		EXPECT_EQ(count(*world, ai).stations, 0);
	});
}

} // namespace
