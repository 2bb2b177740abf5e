// Draws a train waiting at a station for its coupling partner, with its state box over it, and the coupled
// chain at the station; leaves the screenshots under test/world_view/couple_*.
#include <algorithm>

#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "utils/cbuffer_t.h"
#include "vehicle/rail_support.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
/// Pixel codes of the engine and the coach, which nothing else on the map has.
constexpr PIXVAL ENGINE = 0x7C1F, COACH = 0x03FF;

// Lets another test own the rail world as a plain member: the using lines make protected members
// public, and the empty TestBody() makes the class concrete, since gtest declares it pure virtual.
class couple_view_fixture_t : public rail_world_test_t {
public:
	void TestBody() override {}
	using rail_world_test_t::coach;
	using rail_world_test_t::engine;
	using rail_world_test_t::rail_stop;
	using rail_world_test_t::run;
	using rail_world_test_t::track_row;
	using rail_world_test_t::train_at;
	using rail_world_test_t::world;
};

class RailCoupleView : public display_test_t {
protected:
	// The settings are made before the rail world exists. The colours to count later are those
	// give_vehicle_block() returns, not the pixel codes passed in.
	RailCoupleView() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		env_t::show_vehicle_states = 2;
		f = std::make_unique<couple_view_fixture_t>();
		engine_colour = give_vehicle_block(f->engine, ENGINE, {12, 8}, {26, 28});
		coach_colour = give_vehicle_block(f->coach, COACH, {12, 8}, {26, 28});
		f->world->get_viewport()->metrics_updated();
		f->world->get_viewport()->change_world_position(koord3d(8, 5, 0));
		f->track_row(1, 14, 5);
		f->rail_stop({koord(8, 5), koord(9, 5)}, "Halt");
	}
	// The state box setting is static and would carry over to other tests, so it is put back. The
	// world goes while the display of the base class still exists.
	~RailCoupleView() override
	{
		env_t::show_vehicle_states = 1;
		f.reset();
	}

	// The mode is set on entry 0, the stop at x = 8, before start(), so the convoy already has it
	// on its first trip.
	convoi_t *train(sint16 x, uint8 mode, std::vector<const vehicle_desc_t *> kinds)
	{
		convoi_t *cnv = f->train_at(x, 5, {koord(8, 5), koord(13, 5)}, kinds);
		cnv->get_schedule()->access_entry(0).stop_flags = mode;
		cnv->start();
		return cnv;
	}

	static size_t count(const pixels_t &frame, PIXVAL colour)
	{
		return size_t(std::count(frame.begin(), frame.end(), colour));
	}

	/// The longest run of the state box colour in a row of the frame: the box's inside, 5 wider than its text.
	static scr_coord_val box_run(const pixels_t &frame)
	{
		const PIXVAL box = color_idx_to_rgb(171);
		scr_coord_val best = 0;
		for (scr_coord_val y = 0; y < HEIGHT; y++) {
			scr_coord_val run = 0;
			for (scr_coord_val x = 0; x < WIDTH; x++) {
				// Any other colour, such as a letter's, sets the run back to 0, so the full width
				// comes from a row that no letter crosses. Six pixels box, box, text, box, box,
				// box count 1, 2, 0, 1, 2, 3.
				run = frame[size_t(y) * WIDTH + size_t(x)] == box ? scr_coord_val(run + 1) : scr_coord_val(0);
				best = std::max(best, run);
			}
		}
		return best;
	}

	// Constructed before the constructor body makes the world, and destroyed after the world is
	// gone.
	const test_grounds_t grounds;
	std::unique_ptr<couple_view_fixture_t> f;
	PIXVAL engine_colour = 0, coach_colour = 0;
};

TEST_F(RailCoupleView, AWaitingTrainShowsItWaitsForCouplingAndTheChainStandsAtTheStation)
{
	convoi_t *waiting = train(6, schedule_entry_t::WAIT_FOR_COUPLING, {f->engine});
	f->run({waiting}, 3000, [&] { return waiting->get_state() == convoi_t::LOADING; });
	ASSERT_EQ(waiting->get_state(), convoi_t::LOADING);
	const pixels_t alone = world_frame(f->world.get(), WIDTH, HEIGHT);
	world_view_screenshot("couple_waiting", WIDTH, HEIGHT);
	// The pixel count of one engine is the measure for the chain picture, which has to show
	// exactly twice as many.
	const size_t one_engine = count(alone, engine_colour);
	ASSERT_GT(one_engine, 0u) << "the engine is drawn";
	const scr_coord_val waiting_text =
	    display_calc_proportional_string_len_width(translator::translate("Waiting for coupling!"));
	EXPECT_EQ(box_run(alone), waiting_text + 5) << "the box holds the waiting text";

	convoi_t *arriving = train(2, schedule_entry_t::TRY_COUPLING, {f->engine, f->coach});
	for (int frame = 0; frame < 4000 && !waiting->get_coupling_convoi().is_bound(); frame++) {
		waiting->sync_step(64);
		arriving->sync_step(64);
		// The partner is asked for again after the two sync_step() calls, so the world does not
		// step once more after coupling and the picture shows the moment of coupling.
		if (!waiting->get_coupling_convoi().is_bound()) {
			f->world->step();
		}
	}
	ASSERT_EQ(waiting->get_coupling_convoi().get_rep(), arriving);
	const pixels_t chain = world_frame(f->world.get(), WIDTH, HEIGHT);
	world_view_screenshot("couple_at_station", WIDTH, HEIGHT);
	EXPECT_EQ(count(chain, engine_colour), 2 * one_engine) << "both engines in view";
	EXPECT_GT(count(chain, coach_colour), 0u);
	// Coupled, the chain's last convoy no longer waits: the leader shows its loading instead.
	cbuffer_t loading;
	loading.printf(translator::translate("Loading (%i->%i%%)!"), int(waiting->get_loading_level()),
	    int(waiting->get_loading_limit()));
	const scr_coord_val loading_text = display_calc_proportional_string_len_width(loading.get_str());
	// With texts of equal width the box could not tell loading from waiting, and the last check
	// would prove nothing.
	ASSERT_NE(loading_text, waiting_text);
	EXPECT_EQ(box_run(chain), loading_text + 5);
}

} // namespace
