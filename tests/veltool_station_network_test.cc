// The building tools of stations, depots and headquarters as network commands: every machine builds what the
// click built.
#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "network/network_cmd.h"
#include "network/network_packet.h"
#include "support/network_command_support.h"
#include "support/test_support.h"
#include "veltool_headquarter.h"
#include "veltool_station_support.h"

namespace {

using enum building_desc_t::btype;

class StationToolNetwork : public station_tool_test_t {};

// Each case is built twice on equal new maps, first by a direct click and then by a command that
// went through as_received(). Money spent, stop tiles, depot and headquarters level must agree.
TEST_F(StationToolNetwork, ACommandBuildsWhatTheClickBuilds)
{
	enum tool_kind_t { stop, depot_tool, headquarters };
	const struct {
		const char *what;
		tool_kind_t kind;
		bool area; ///< a Ctrl click at (3, 4) starts a rectangle, on this machine alone
	} cases[] = {
	    {"one stop", stop, false},
	    {"a rectangle of stops", stop, true},
	    {"a depot", depot_tool, false},
	    {"headquarters", headquarters, false},
	};
	for (const auto &[what, tool_kind, area] : cases) {
		SCOPED_TRACE(what);
		struct result_t {
			sint64 spent;
			int stop_tiles;
			bool depot;
			sint32 hq_level;
			bool operator==(const result_t &) const = default;
		} results[2];
		for (int way = 0; way < 2; way++) {
			// The kinds are registered again under the same names in both rounds, so the registry
			// is emptied along with the map.
			hausbauer_t::reset();
			fresh();
			for (sint16 x = 3; x <= 6; x++) {
				road_at(x, 4, ribi_t::eastwest);
			}
			road_at(9, 9, ribi_t::north);
			const building_desc_t *bus_stop = kind("bus stop", station, road_wt, 2);
			const building_desc_t *shed = kind("shed", building_desc_t::depot, road_wt, 4);
			kind("hq", headquarter, 0, 1, 0, koord(1, 1));
			tool_headquarter_t hq;
			tool_t &tool = tool_kind == stop ? tool_of(bus_stop) : tool_kind == depot_tool ? tool_of(shed) : hq;
			const koord3d target = tool_kind == stop ? at(6, 4) : tool_kind == depot_tool ? at(9, 9) : at(12, 2);
			const uint8 flags = area ? tool_t::WFL_CTRL : 0;
			const sint64 before = money(company);
			if (area) {
				// With WFL_LOCAL set the tool asks for no command. Both rounds therefore set the
				// first corner by a click, and differ only in how the second corner arrives.
				tool.flags = uint8(flags | tool_t::WFL_LOCAL);
				EXPECT_TRUE(tool.is_work_here_network_save(company, at(3, 4)));
				ASSERT_EQ(click(tool, at(3, 4), company, flags), nullptr);
			}
			if (way == 0) {
				EXPECT_EQ(click(tool, target, company, flags), nullptr);
			}
			else {
				tool.flags = flags;
				EXPECT_FALSE(tool.is_work_here_network_save(company, target));
				// The command is made while the tool still holds the flags of the click. They are
				// cleared before do_command(), so the tool object itself no longer says Ctrl when
				// the command runs.
				nwc_tool_t cmd(company, &tool, target, world->get_sync_steps(), world->get_map_counter(), false);
				std::unique_ptr<network_command_t> back = as_received(cmd);
				ASSERT_NE(back, nullptr);
				tool.flags = tool_t::WFL_LOCAL;
				tool.init(company);
				tool.flags = 0;
				static_cast<nwc_tool_t *>(back.get())->do_command(world.get());
			}
			int tiles = 0;
			for (sint16 x = 3; x <= 6; x++) {
				tiles += halt_at(x, 4).is_bound();
			}
			results[way] = {before - money(company), tiles, surface(9, 9)->get_depot() != nullptr,
			    company->get_headquarter_level()};
		}
		EXPECT_EQ(results[0], results[1]);
		// Two failed rounds would also be equal, so the click must have cost something.
		EXPECT_NE(results[0].spent, 0);
		// The rectangle from (3, 4) to (6, 4) covers four road tiles; a single click gives one
		// stop.
		EXPECT_EQ(results[0].stop_tiles, tool_kind != stop ? 0 : area ? 4 : 1);
	}
}

TEST_F(StationToolNetwork, AStopCommandWithoutACompanyBesideAnotherCompanysStop)
{
	// A stop without an owner's money to book: the server's own command with no company, as a scenario may send.
	for (sint16 x = 3; x <= 6; x++) {
		// The road belongs to the public player, so the company can build on it at (5, 4) and the
		// command without a company at (6, 4).
		road_at(x, 4, ribi_t::eastwest, public_player);
	}
	const building_desc_t *bus_stop = kind("bus stop", station, road_wt, 2);
	tool_t &tool = tool_of(bus_stop);
	ASSERT_EQ(click(tool, at(5, 4), company), nullptr);
	ASSERT_TRUE(halt_at(5, 4).is_bound());
	const sint64 before = money(company);
	tool.flags = tool_t::WFL_NO_CHK;
	nwc_tool_t cmd(nullptr, &tool, at(6, 4), world->get_sync_steps(), world->get_map_counter(), false);
	std::unique_ptr<network_command_t> back = as_received(cmd);
	ASSERT_NE(back, nullptr);
	// A null player travels as number 255.
	ASSERT_EQ(static_cast<nwc_tool_t *>(back.get())->plnr, 255);
	log_capture_t capture;
	static_cast<nwc_tool_t *>(back.get())->do_command(world.get());
	// The new tile joins the stop beside it, and nobody pays.
	EXPECT_EQ(halt_at(6, 4), halt_at(5, 4)) << capture.text();
	EXPECT_EQ(money(company), before);
}

} // namespace
