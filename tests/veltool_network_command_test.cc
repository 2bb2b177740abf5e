// The bridge, sign and transformer tools as network commands: every machine builds what the click builds here.
#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "bauer/wegbauer_support.h"
#include "descriptor/factory_desc.h"
#include "network/network_cmd.h"
#include "network/network_packet.h"
#include "obj/gebaeude.h"
#include "obj/roadsign.h"
#include "support/network_command_support.h"
#include "velfab.h"
#include "veltool_roadsign.h"

namespace {

/// A flat map with a canal at x = 5 and the company's track north to south at x = 8; a factory at (2, 2).
class ToolCommand : public builder_test_t {
protected:
	ToolCommand()
	{
		signal = descs.sign("signal", track_wt, roadsign_desc_t::SIGNAL, 16);
		roadsign_t::register_desc(signal);
	}
	~ToolCommand() override
	{
		world.reset();
		roadsign_t::reset();
	}

	void make_map()
	{
		world.reset();
		fab.reset();
		make_world(12, 12);
		for (sint16 y = 0; y < 12; y++) {
			lay(5, y, canal, ribi_t::northsouth);
			lay(8, y, track, y == 0 ? ribi_t::south : y == 11 ? ribi_t::north : ribi_t::northsouth, company);
		}
		fab = std::make_unique<fabrik_t>(at(2, 2), nullptr, &factory);
		auto *building = new gebaeude_t(at(2, 2), nullptr, nullptr);
		building->set_fab(fab.get());
		surface(2, 2)->obj_add(building);
	}

	/// What a tool may have changed: the kinds of objects on every surface tile and one level up.
	std::vector<int> objects() const
	{
		std::vector<int> kinds;
		for (sint16 y = 0; y < 12; y++) {
			for (sint16 x = 0; x < 12; x++) {
				for (sint8 z = 0; z <= 1; z++) {
					const grund_t *gr = world->lookup(koord3d(x, y, z));
					kinds.push_back(gr ? 1000 + gr->get_typ() * 100 + gr->obj_count() : 0);
					for (uint8 i = 0; gr && i < gr->get_objlist().get_top(); i++) {
						kinds.push_back(gr->obj_bei(i)->get_typ());
					}
				}
			}
		}
		return kinds;
	}

	/// The tool's last click here, or as the command that every machine runs.
	void finish(tool_t *tool, koord3d pos, bool as_command)
	{
		bool suspended = false;
		if (!as_command) {
			EXPECT_EQ(world->call_work(tool, company, pos, suspended), nullptr);
			return;
		}
		tool->flags = 0;
		EXPECT_FALSE(tool->is_work_here_network_save(company, pos));
		nwc_tool_t cmd(company, tool, pos, world->get_sync_steps(), world->get_map_counter(), false);
		std::unique_ptr<network_command_t> received = as_received(cmd);
		ASSERT_NE(received, nullptr);
		tool->flags = tool_t::WFL_LOCAL;
		tool->init(company);
		tool->flags = 0;
		static_cast<nwc_tool_t *>(received.get())->do_command(world.get());
	}

	roadsign_desc_t *signal;
	factory_desc_t factory;
	std::unique_ptr<fabrik_t> fab;
};

TEST_F(ToolCommand, EveryMachineBuildsWhatTheClickBuildsHere)
{
	const struct {
		const char *what;
		uint16 id;
		const char *param;
		koord first;
		koord last;
	} cases[] = {
	    {"a bridge between two clicks", 0x100F, "road bridge", koord(4, 4), koord(6, 4)},
	    {"signals along a drag", 0x1014, "signal", koord(8, 1), koord(8, 10)},
	    {"a transformer beside a factory", 0x1008, nullptr, koord(-1, -1), koord(3, 2)},
	};
	for (const auto &[what, id, param, first, last] : cases) {
		SCOPED_TRACE(what);
		std::vector<int> results[2];
		sint64 spent[2];
		for (const bool as_command : {false, true}) {
			make_map();
			std::unique_ptr<tool_t> made(create_tool(id));
			tool_t *tool = made.get();
			ASSERT_NE(tool, nullptr);
			tool->default_param = param;
			if (auto *signs = dynamic_cast<tool_build_roadsign_t *>(tool)) {
				signs->set_values(company, 3, true, true);
			}
			tool->flags = tool_t::WFL_LOCAL;
			ASSERT_TRUE(tool->init(company));
			const sint64 before = money(company);
			if (first.x >= 0) {
				// The first click stays on this machine.
				tool->flags = uint8(tool_t::WFL_CTRL | tool_t::WFL_LOCAL);
				EXPECT_TRUE(tool->is_work_here_network_save(company, at(first.x, first.y)));
				bool suspended = false;
				ASSERT_EQ(world->call_work(tool, company, at(first.x, first.y), suspended), nullptr);
				tool->flags = tool_t::WFL_CTRL;
			}
			finish(tool, at(last.x, last.y), as_command);
			results[as_command] = objects();
			spent[as_command] = before - money(company);
		}
		EXPECT_EQ(results[0], results[1]);
		EXPECT_EQ(spent[0], spent[1]);
		EXPECT_GT(spent[0], 0);
	}
}

} // namespace
