// A loaded game steps exactly as the game that was saved: saved, loaded and stepped from the same random state, the
// copy and the running world stay one frame after the other, and what a load would otherwise begin afresh comes
// back as the running game had it.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dataobj/records.h"
#include "gui/velwin.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "player/velplayer.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velobj.h"
#include "world/step_identity.h"

using namespace testing;
using namespace step_identity;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../step_identity/";

/// Each object that the frames step, in their order: its type and place, or "convoy" and its handle.
std::vector<std::string> frame_order(karte_t &world)
{
	std::vector<std::string> order;
	for (const sync_steppable *s : world.get_sync_list().get_objects()) {
		if (const auto *cnv = dynamic_cast<const convoi_t *>(s)) {
			order.push_back("convoy " + std::to_string(cnv->self_handle().get_id()));
		}
		else if (const auto *obj = dynamic_cast<const obj_t *>(s)) {
			order.push_back(std::to_string(obj->get_typ()) + " at " + obj->get_pos().get_str());
		}
	}
	return order;
}

/// Each line's convoys and each station's convoys without a line, in their lists' order, by their handles.
std::vector<std::vector<uint16>> convoy_lists(const karte_t &world)
{
	std::vector<std::vector<uint16>> all;
	for (int p = 0; p < karte_t::MAX_PLAYER_COUNT; p++) {
		if (player_t *player = world.get_player(uint8(p))) {
			for (const linehandle_t &line : player->get_line_management().get_line_list()) {
				all.emplace_back();
				for (const convoihandle_t &cnv : line->get_convoys()) {
					all.back().push_back(cnv.get_id());
				}
			}
		}
	}
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		all.emplace_back();
		for (const convoihandle_t &cnv : halt->get_registered_convoys()) {
			all.back().push_back(cnv.get_id());
		}
	}
	return all;
}

} // namespace

// The repro game: a train that has just left its depot, city cars and pedestrians, played on in rounds of 500
// steps, each from a save and load of the last.
ISOLATED_TEST(StepIdentity, ATrainThatHasJustLeftItsDepotDrivesOnAsSaved)
{
	load_default_game_once();
	auto world = std::make_unique<karte_t>();
	win_set_world(world.get());
	ASSERT_TRUE(world->load(VELU_SOURCE_DIR "/tests/world/train-leaving-depot.sve")) << world->get_load_error();
	for (uint32 round = 0; round < 6; round++) {
		if (!expect_steps_as_saved(world, FOLDER, "depot" + std::to_string(round), 500, 7 + round)) {
			break;
		}
	}
	destroy_all_win(true);
	win_set_world(nullptr);
}

// A world that grew in play, not from a load: its moving objects and convoys step in the order of their coming, and
// its lines and stations list their convoys as they came. The load gives them back in that order.
ISOLATED_TEST(StepIdentity, ALoadKeepsTheOrderOfTheFramesAndOfTheConvoyLists)
{
	auto world = world_with_computer_players(128, 5, 6);
	run_months(*world, 2);
	const std::vector<std::string> stepped = frame_order(*world);
	const auto convoys = convoy_lists(*world);
	ASSERT_GT(stepped.size(), 10u);
	ASSERT_TRUE(std::any_of(convoys.begin(), convoys.end(), [](auto &list) { return !list.empty(); }));
	save_xml(*world, FOLDER + "order.xml");
	ASSERT_TRUE(world->load((FOLDER + "order.xml").c_str())) << world->get_load_error();
	EXPECT_EQ(frame_order(*world), stepped);
	EXPECT_EQ(convoy_lists(*world), convoys) << "the lines and stations list their convoys in the saved order";
	destroy_all_win(true);
	win_set_world(nullptr);
}

// Convoys, stations and lines made after a load are numbered where the running game would number them: the search
// for a free handle starts where it stood, in a table of the size it had. A file's position outside its table size
// is refused.
ISOLATED_TEST(StepIdentity, ALoadKeepsWhereNewHandlesAreNumbered)
{
	auto world = world_with_computer_players(128, 5, 6);
	run_months(*world, 2);
	const auto tables = [] {
		return std::vector<uint16>{convoihandle_t::get_next_index(), convoihandle_t::get_size(),
		    halthandle_t::get_next_index(), halthandle_t::get_size(), linehandle_t::get_next_index(),
		    linehandle_t::get_size()};
	};
	const std::vector<uint16> saved = tables();
	ASSERT_GT(saved[0], 1u);
	ASSERT_GT(saved[4], 1u) << "the computer players made lines";
	save_xml(*world, FOLDER + "handles.xml");
	ASSERT_TRUE(world->load((FOLDER + "handles.xml").c_str())) << world->get_load_error();
	EXPECT_EQ(tables(), saved);

	std::string text = read_file(FOLDER + "handles.xml");
	const size_t at = text.find("<handle_tables>");
	ASSERT_NE(at, std::string::npos);
	const size_t first = text.find("<i16>", at) + 5;
	text.replace(first, text.find("</i16>", first) - first, "0");
	write_file(FOLDER + "damaged-handles.xml", text);
	EXPECT_FALSE(world->load((FOLDER + "damaged-handles.xml").c_str()));
	destroy_all_win(true);
	win_set_world(nullptr);
}

// Saved at the first tick of a month, before the step that changes it: the loaded game changes the month at the same
// step, and the speed record that a convoy holds is still a candidate that the next month announces.
ISOLATED_TEST(StepIdentity, ALoadKeepsTheMonthsChangeAndTheSpeedRecords)
{
	auto world = generated_world(64, 3, 2);
	win_set_world(world.get());
	// Frames of 64 ticks end exactly on the month's end.
	run_months(*world, 1);
	ASSERT_EQ(world->get_ticks() % world->get_ticks_per_world_month(), 0u);
	const sint32 month = world->get_current_month();
	world->notify_record(convoihandle_t(), road_wt, 300, koord(3, 4));
	save_xml(*world, FOLDER + "month.xml");
	ASSERT_TRUE(world->load((FOLDER + "month.xml").c_str())) << world->get_load_error();
	EXPECT_EQ(world->get_record_speed(road_wt), 299);
	EXPECT_EQ(world->get_current_month(), month);
	world->sync_step(64, true, false);
	world->step();
	EXPECT_EQ(world->get_current_month(), month + 1);
	destroy_all_win(true);
	win_set_world(nullptr);
}
