// The way tools as network commands: what every machine executes gives the world that the click gives.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "network/memory_rw.h"
#include "network/network_cmd.h"
#include "network/network_packet.h"
#include "obj/wayobj.h"
#include "support/network_command_support.h"
#include "veltool_way.h"

using namespace testing;

namespace {

// Runs each two-click case twice in equally prepared worlds, once with the second click worked
// directly and once with it packed into a command, read back and executed, then compares the ways
// and the money spent. The other tests hand a tool what a receiver gets: a parameter string, or
// raw custom data whose start lies on no ground. prepare() replaces the world, so it must run
// before a snapshot by ways() or a balance is taken. Remembered defaults live in statics shared
// between tests, which is why the destructor clears them.
class WayCommand : public builder_test_t {
protected:
	WayCommand()
	{
		overhead = descs.way_obj("catenary", track_wt, 200);
		overhead->price = 300;
		descs.add_cursor(overhead, 8);
		wayobj_t::register_desc(overhead);
	}
	~WayCommand() override
	{
		// The world goes first, so its way objects are gone before the descriptor registry is
		// reset.
		world.reset();
		wayobj_t::reset();
		tool_build_wayobj_t::default_electric = nullptr;
		for (const way_desc_t *&entry : tool_build_way_t::defaults) {
			entry = nullptr;
		}
	}

	/// Every tile's ways, way objects and owners.
	std::vector<int> ways() const
	{
		// Two numbers per tile, so 12 by 8 tiles give 192 entries in a fixed order and two
		// snapshots compare with ==. Where a tile has several ways, the first alone is recorded.
		std::vector<int> all;
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 12; x++) {
				const grund_t *gr = surface(x, y);
				const weg_t *first = gr->hat_wege() ? static_cast<const weg_t *>(gr->obj_bei(0)) : nullptr;
				all.push_back(first ? first->get_waytype() * 100 + first->get_ribi_unmasked() : 0);
				all.push_back(gr->get_wayobj(track_wt) != nullptr);
			}
		}
		return all;
	}

	void prepare()
	{
		make_world(12, 8);
		// The end tiles connect inwards: x = 1 gets east, x = 9 gets west, and x = 5 gets both.
		for (sint16 x = 1; x <= 9; x++) {
			lay(x, 6, track, ribi_t::ribi((x > 1 ? ribi_t::west : 0) | (x < 9 ? ribi_t::east : 0)), company);
			lay(x, 4, road, ribi_t::ribi((x > 1 ? ribi_t::west : 0) | (x < 9 ? ribi_t::east : 0)), company);
		}
	}

	way_obj_desc_t *overhead = nullptr;
};

TEST_F(WayCommand, TheSecondClickTravelsAndBuildsWhatTheClickBuilds)
{
	const struct {
		uint16 id;
		const char *param;
		koord from, to;
		uint8 flags;
	} cases[] = {
	    {0x100E, "road", {2, 2}, {8, 2}, 0},
	    {0x100E, "2", {2, 1}, {2, 6}, 0},
	    {0x100E, "road", {2, 1}, {7, 3}, tool_t::WFL_CTRL},
	    {0x1011, "1", {3, 4}, {6, 4}, 0},
	    {0x1012, "catenary", {2, 6}, {8, 6}, 0},
	    {0x1024, nullptr, {1, 0}, {9, 0}, 0},
	};
	for (const auto &[id, param, from, to, flags] : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << id << " " << (param ? param : "-"));
		std::vector<int> results[2];
		sint64 spent[2];
		// Pass 0 works the second click directly, pass 1 sends it as a command; both begin with
		// the same local first click.
		for (int way = 0; way < 2; way++) {
			prepare();
			const sint64 before = money(company);
			std::unique_ptr<tool_t> tool(create_tool(id));
			tool->default_param = param;
			tool->flags = tool_t::WFL_LOCAL;
			ASSERT_TRUE(tool->init(company));
			bool suspended = false;
			// The first click only sets the start, on this machine alone.
			tool->flags = uint8(flags | tool_t::WFL_LOCAL);
			EXPECT_TRUE(tool->is_work_here_network_save(company, at(from.x, from.y)));
			tool->flags = flags;
			world->call_work(tool.get(), company, at(from.x, from.y), suspended);
			const koord3d end = at(to.x, to.y);
			if (way == 0) {
				tool->flags = flags;
				EXPECT_EQ(world->call_work(tool.get(), company, end, suspended), nullptr);
			}
			else {
				tool->flags = flags;
				EXPECT_FALSE(tool->is_work_here_network_save(company, end));
				// The command has to be packed before the init below, while the tool still holds
				// the start from the first click.
				nwc_tool_t cmd(company, tool.get(), end, world->get_sync_steps(), world->get_map_counter(), false);
				std::unique_ptr<network_command_t> received = as_received(cmd);
				ASSERT_NE(received, nullptr);
				tool->flags = tool_t::WFL_LOCAL;
				tool->init(company);
				tool->flags = 0;
				static_cast<nwc_tool_t *>(received.get())->do_command(world.get());
			}
			results[way] = ways();
			spent[way] = money(company) - before;
		}
		EXPECT_EQ(results[0], results[1]);
		EXPECT_EQ(spent[0], spent[1]);
		// Two refused builds would also compare equal, so the case must have cost something.
		EXPECT_NE(spent[0], 0);
	}
}

TEST_F(WayCommand, ACommandBuildsTheNamedWayWhateverTheReceiverRemembers)
{
	const way_desc_t *fast_track = kind("fast track", track_wt, 250);
	prepare();
	// The sender remembers the fast track for "2", the receiver the plain track.
	tool_build_way_t sender;
	sender.default_param = "2";
	tool_build_way_t::defaults[track_wt] = fast_track;
	const std::string sent = sender.get_default_param(company);
	EXPECT_EQ(sent, "fast track");
	// From here "2" would mean the plain track, so the fast track can be found only through the
	// name that was sent.
	tool_build_way_t::defaults[track_wt] = track;
	std::unique_ptr<tool_t> received(create_tool(0x100E));
	// The tool keeps a bare pointer into this string, so the string must outlive the tool's use of
	// it.
	received->default_param = sent.c_str();
	EXPECT_EQ(static_cast<tool_build_way_t *>(received.get())->get_desc(0, false), fast_track);
}

TEST_F(WayCommand, AStartFromACommandOffTheMapChangesNothing)
{
	const struct {
		uint16 id;
		const char *param;
		koord end;
	} tools[] = {
	    {0x100E, "road", {3, 2}},
	    {0x1011, "1", {3, 4}},
	    {0x1012, "catenary", {3, 6}},
	    {0x1001, nullptr, {3, 4}},
	    {0x1024, nullptr, {3, 2}},
	};
	// The six bytes of the two-click data: second click pending, then x, y and z of the start.
	const koord3d starts[] = {koord3d(-5, 2, 0), koord3d(200, 3, 0), koord3d(3, -30000, 0), koord3d(3, 4, 100)};
	for (const auto &[id, param, end] : tools) {
		for (const koord3d &start : starts) {
			SCOPED_TRACE(testing::Message() << std::hex << id << std::dec << " from " << start.get_str());
			prepare();
			const std::vector<int> before = ways();
			const sint64 money_before = money(company);
			std::unique_ptr<tool_t> tool(create_tool(id));
			tool->default_param = param;
			tool->init(company);
			// Coordinates go low byte first: x = -5 is 0xFFFB and travels as FB, FF. For the way
			// tool, the 1 after the start is the mode byte.
			uint8 data[16] = {0, uint8(start.x), uint8(start.x >> 8), uint8(start.y), uint8(start.y >> 8),
			    uint8(start.z), 1, 0, 0, 0};
			memory_rw_t in(data, sizeof(data), false);
			tool->rdwr_custom_data(&in);
			bool suspended = false;
			world->call_work(tool.get(), company, at(end.x, end.y), suspended);
			// For this tool the case asks no more than that the call returns.
			if (id != 0x1001) {
				EXPECT_EQ(ways(), before);
				EXPECT_EQ(money(company), money_before);
			}
		}
	}
}

} // namespace
