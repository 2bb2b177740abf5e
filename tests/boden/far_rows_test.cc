// The finishing pass's test of the rows behind a ground against the full test: where the heights and slopes
// behind let the pass pass over the test, the ground does not reach over them.
#include <gmock/gmock.h>

#include <vector>

#include "boden/far_rows.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/ground_fixture.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr sint16 MAP = 40;

class FarRowsTest : public display_test_t {
protected:
	FarRowsTest()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP;
		sets.groundwater = -2;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}

	const test_grounds_t grounds;
	std::unique_ptr<karte_t> world;
};

TEST_F(FarRowsTest, ThePassFindsWhatTheFullTestFindsInEveryView)
{
	const struct {
		uint8 mode;
		sint8 level;
	} views[] = {{grund_t::ugm_none, 0}, {grund_t::ugm_level, 0}, {grund_t::ugm_level, 1}, {grund_t::ugm_level, 2}};
	uint32 state = 4711;
	const auto next = [&state](uint32 bound) {
		state = state * 1103515245u + 12345u;
		return (state >> 8) % bound;
	};
	int reaching = 0, tested = 0;
	for (const auto &[mode, level] : views) {
		grund_t::set_underground_mode(mode, level);
		for (int round = 0; round < 10; round++) {
			// Level land with raised grounds of any slope among it, so that many grounds reach over those behind.
			for (sint16 y = 0; y < MAP; y++) {
				for (sint16 x = 0; x < MAP; x++) {
					grund_t *gr = world->lookup_surface(koord(x, y));
					const bool raised = next(3) == 0;
					gr->set_hoehe(sint8(raised ? next(4) : 0));
					gr->set_grund_hang(raised ? slope_t::type(next(slope_t::max_number + 1)) : slope_t::flat);
				}
			}
			// Twice, so that every test sees the final back images behind it.
			world->update_map();
			world->update_map();
			std::vector<bool> expected;
			for (sint16 y = 0; y < MAP; y++) {
				for (sint16 x = 0; x < MAP; x++) {
					expected.push_back(world->lookup_surface(koord(x, y))->get_flag(grund_t::draw_as_obj));
				}
			}
			far_rows_waiting_t waiting(MAP, karte_t::STRIPE_ROWS);
			far_rows_pass_t pass(*world, waiting);
			for (sint16 y = 0; y < MAP; y++) {
				// The rows whose tests wait for the first row of their stripe are the load's to test.
				if (waiting.waits(y)) {
					continue;
				}
				pass.start_row(y);
				for (sint16 x = 0; x < MAP; x++) {
					grund_t *gr = world->lookup_surface(koord(x, y));
					gr->calc_back_image(gr->get_disp_height(), gr->get_disp_slope());
					const bool found = gr->get_flag(grund_t::draw_as_obj);
					ASSERT_EQ(found, expected[size_t(y) * MAP + x])
					    << gr->get_pos().get_str() << " view " << int(mode) << " at " << int(level) << " round " << round;
					tested++;
					reaching += found && mode == grund_t::ugm_none;
				}
			}
			EXPECT_TRUE(waiting.of_stripe(0).empty());
		}
	}
	grund_t::set_underground_mode(grund_t::ugm_none, 0);
	EXPECT_GT(tested, 30000);
	EXPECT_GT(reaching, 200);
}

} // namespace
