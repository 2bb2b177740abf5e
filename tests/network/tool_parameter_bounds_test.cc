// The numbers in a tool command from another machine: every one is bounded as the tool's own windows bound it,
// so that no command can overflow a value or keep a machine busy for long.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "network/memory_rw.h"
#include "network/network_cmd.h"
#include "network/network_packet.h"
#include "player/velplayer.h"
#include "support/network_command_support.h"
#include "velcity.h"
#include "veltool_bridge.h"
#include "veltool_factory_place.h"
#include "velworld.h"
#include "world/world_support.h"

namespace {

/// The command as the server's copy reaches every machine, read back from its bytes.
std::unique_ptr<nwc_tool_t> tool_as_received(nwc_tool_t &cmd)
{
	std::unique_ptr<network_command_t> back = as_received(cmd);
	if (!back || back->get_id() != network_command_t::NWC_TOOL) {
		return nullptr;
	}
	return std::unique_ptr<nwc_tool_t>(static_cast<nwc_tool_t *>(back.release()));
}

/// A command for the tool of that id with a parameter and own data of the sender's choosing.
std::unique_ptr<nwc_tool_t> command(uint16 id, const char *param, uint8 plnr, koord3d pos, bool init,
    const std::vector<uint8> &custom = {})
{
	tool_t sender(id);
	nwc_tool_t cmd(nullptr, &sender, pos, 0, 0, init);
	cmd.defpar = param;
	cmd.plnr = plnr;
	std::copy(custom.begin(), custom.end(), cmd.custom_data);
	cmd.custom_data_size = uint16(custom.size());
	return tool_as_received(cmd);
}

class ToolParameterBounds : public world_test_t {};

TEST_F(ToolParameterBounds, BridgeAndTunnelOptionsAreTakenAsTheWayToolTakesThem)
{
	const struct {
		sint8 mode;
		uint8 street;
		sint32 mode_taken;
		uint8 street_taken;
	} cases[] = {
	    {4, 3, 4, 3},
	    {-1, 1, -1, 1},
	    {5, 0xFF, 1, 3},
	    {-128, 0x84, 1, 0},
	    {127, 2, 1, 2},
	};
	for (const auto &[mode, street, mode_taken, street_taken] : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " street " << int(street));
		// The two-click data (first click, start x, y, z), then the bridge's directions and the options.
		const std::vector<uint8> bridge_data = {1, 0, 0, 0, 0, 0, 0x0F, uint8(mode), street};
		std::unique_ptr<nwc_tool_t> bridge_cmd = command(0x100F, "road bridge", 0, koord3d(1, 1, 0), false, bridge_data);
		ASSERT_NE(bridge_cmd, nullptr);
		auto *bridge = dynamic_cast<tool_build_bridge_t *>(bridge_cmd->init_tool());
		ASSERT_NE(bridge, nullptr);
		EXPECT_EQ(bridge->overtaking_mode, mode_taken);
		EXPECT_EQ(bridge->street_flags, street_taken);

		const std::vector<uint8> tunnel_data = {1, 0, 0, 0, 0, 0, uint8(mode), street};
		std::unique_ptr<nwc_tool_t> tunnel_cmd = command(0x1010, "road tunnel", 0, koord3d(1, 1, 0), false, tunnel_data);
		ASSERT_NE(tunnel_cmd, nullptr);
		auto *tunnel = dynamic_cast<tool_build_tunnel_t *>(tunnel_cmd->init_tool());
		ASSERT_NE(tunnel, nullptr);
		EXPECT_EQ(tunnel->overtaking_mode, mode_taken);
		EXPECT_EQ(tunnel->street_flags, street_taken);
	}
}

TEST_F(ToolParameterBounds, OneCitySizeCommandGrowsOrShrinksByAThousandAtMost)
{
	const struct {
		const char *param;
		sint32 change;
	} cases[] = {
	    {"10", 10},
	    {"65535", 1000},
	    {"2000000000", 1000},
	    {"-2000000000", -1000},
	    {"-10", -10},
	};
	for (const auto &[param, change] : cases) {
		SCOPED_TRACE(param);
		make_world(16, 16);
		auto *city = new stadt_t(world->get_public_player(), koord(8, 8), 0);
		world->add_city(city);
		city->change_size(2000, false);
		const sint32 before = city->get_population();
		ASSERT_GE(before, 2000);
		std::unique_ptr<nwc_tool_t> cmd = command(0x100A, param, 1, koord3d(8, 8, 0), false);
		ASSERT_NE(cmd, nullptr);
		cmd->do_command(world.get());
		EXPECT_EQ(city->get_population() - before, change);
	}
}

TEST_F(ToolParameterBounds, TheGameSpeedStaysInRange)
{
	const struct {
		const char *param;
		int repeats;
		sint32 multiplier;
	} cases[] = {
	    {"1", 1, 17},
	    {"2147483647", 2, 256},
	    {"-2147483647", 2, 1},
	    {"-2147483648", 1, 1},
	};
	for (const auto &[param, repeats, multiplier] : cases) {
		SCOPED_TRACE(param);
		make_world(8, 8);
		ASSERT_EQ(world->get_time_multiplier(), 16);
		for (int i = 0; i < repeats; i++) {
			// The speed tool acts when it is selected; the public service may change the speed.
			std::unique_ptr<nwc_tool_t> cmd = command(0x2007, param, 1, koord3d::invalid, true);
			ASSERT_NE(cmd, nullptr);
			cmd->do_command(world.get());
		}
		EXPECT_EQ(world->get_time_multiplier(), multiplier);
	}
}

TEST_F(ToolParameterBounds, AFactoryToolsProductionIsScaledAsGivenAndNeverOverflows)
{
	// A month of 2^20 ticks: a production given for 2^18 ticks is four times as large.
	ASSERT_EQ(world->get_ticks_per_world_month_shift(), 20u);
	const struct {
		const char *param;
		sint32 production;
	} cases[] = {
	    {"0#500,Brewery", 125},
	    {"0#9999,Brewery", 2499},
	    {"0020000,mine", 5000},
	    {"0#2147483647,Brewery", 536870911},
	    {"0#99999999999999999999,Brewery", 536870911},
	    {"0#-5,Brewery", 0},
	    {"0#,Brewery", 0},
	};
	for (const auto &[param, production] : cases) {
		SCOPED_TRACE(param);
		EXPECT_EQ(tool_factory_base_t::get_production(param), production);
	}
}

} // namespace
