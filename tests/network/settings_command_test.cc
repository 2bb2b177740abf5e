// The command that changes a running network game's settings: what it carries, what a client does with the
// server's command, and the damaged and out-of-range commands that a client refuses or bounds.
#include "network/network_cmd_settings.h"

#include <gmock/gmock.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "network/network_packet.h"
#include "network/network_support.h"
#include "player/ai.h"
#include "support/network_command_support.h"
#include "support/test_support.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// The bytes of a command as they go out on the wire.
std::vector<char> wire_bytes(network_command_t &cmd)
{
	cmd.prepare_to_send();
	std::unique_ptr<packet_t> copy(cmd.copy_packet());
	int fd[2];
	if (!copy || socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) {
		return {};
	}
	copy->send(fd[0], true);
	close(fd[0]);
	std::vector<char> bytes;
	char buf[1024];
	for (ssize_t got; (got = read(fd[1], buf, sizeof(buf))) > 0;) {
		bytes.insert(bytes.end(), buf, buf + got);
	}
	close(fd[1]);
	return bytes;
}

/// Replaces the first run of `what` after the header by `with`, and corrects the size in the header.
bool patch(std::vector<char> &bytes, const std::string &what, const std::string &with)
{
	const auto at = std::search(bytes.begin() + packet_t::HEADER_SIZE, bytes.end(), what.begin(), what.end());
	if (at == bytes.end()) {
		return false;
	}
	const auto pos = at - bytes.begin();
	bytes.erase(at, at + std::ptrdiff_t(what.size()));
	bytes.insert(bytes.begin() + pos, with.begin(), with.end());
	const uint16 size = uint16(bytes.size());
	bytes[0] = char(size & 0xFF);
	bytes[1] = char(size >> 8);
	return true;
}

template <class T>
std::string le(T value)
{
	std::string bytes(sizeof(T), '\0');
	std::memcpy(bytes.data(), &value, sizeof(T));
	return bytes;
}

/// A client of a server that is only the test's end of a socket pair.
class SettingsCommandTest : public world_test_t {
protected:
	SettingsCommandTest() : world_test_t(8, 8)
	{
		old_folder = std::filesystem::current_path();
		std::filesystem::current_path(folder.path());
		env_t::networkmode = true;
		world->network_game_set_pause(false, 10);
	}
	~SettingsCommandTest() override
	{
		env_t::networkmode = false;
		std::filesystem::current_path(old_folder);
	}

	/// One pass of the client's main loop: the network, then the frame when the server's step allows it.
	void pass()
	{
		world->process_network_commands(&ms);
		if (env_t::networkmode && !world->is_paused() && world->get_sync_steps() < world->get_sync_steps_barrier()) {
			world->network_frame(ms);
		}
	}

	/// Lets the server's step come, so that a command for it runs.
	void run_to(uint32 step)
	{
		ASSERT_TRUE(nwc_step_t(step, world->get_map_counter()).send(server.peer));
		for (int i = 0; i < 500 && env_t::networkmode && world->get_sync_steps() < step; i++) {
			pass();
		}
		// The queue runs the commands of the step that the world has reached on its next pass.
		pass();
		ASSERT_EQ(world->get_sync_steps(), step);
	}

	/// The server's command for the next step, of the fields in which `edited` differs from the world's.
	std::unique_ptr<nwc_settings_t> server_change(const settings_t &edited)
	{
		std::unique_ptr<nwc_settings_t> cmd = nwc_settings_t::make(world->get_settings(), edited);
		if (cmd) {
			cmd->sync_step = world->get_sync_steps() + 1;
			cmd->map_counter = world->get_map_counter();
			cmd->exec = true;
		}
		return cmd;
	}

	quiet_server_connection_t server;
	temp_dir_t folder;
	std::filesystem::path old_folder;
	sint32 ms = 0;
};

} // namespace

TEST(SettingsCommand, CarriesOnlyTheChangedFieldsAndReadsBackWhole)
{
	settings_t opened;
	EXPECT_EQ(nwc_settings_t::make(opened, opened), nullptr) << "no change, no command";

	settings_t edited = opened;
	edited.bits_per_month = 22;
	edited.max_mountain_height = 321.5;
	edited.cost_found_city = -123'456'700;
	edited.city_roads.count = 2;
	edited.city_roads.entries[0] = {"cobbles", 1200, 0};
	edited.city_roads.entries[1] = {"asphalt", 0, 24000};
	std::strcpy(edited.name_language_iso, "de");
	edited.default_player_color[3] = {5, 9};
	std::unique_ptr<nwc_settings_t> cmd = nwc_settings_t::make(opened, edited);
	ASSERT_NE(cmd, nullptr);
	EXPECT_EQ(std::count(cmd->changed.begin(), cmd->changed.end(), true), 6);

	std::unique_ptr<network_command_t> back = as_received(*cmd);
	ASSERT_NE(back, nullptr);
	ASSERT_EQ(back->get_id(), network_command_t::NWC_SETTINGS);
	auto *settings = static_cast<nwc_settings_t *>(back.get());
	EXPECT_EQ(settings->changed, cmd->changed);
	EXPECT_EQ(settings->values.bits_per_month, 22);
	EXPECT_EQ(settings->values.max_mountain_height, 321.5);
	EXPECT_EQ(settings->values.cost_found_city, -123'456'700);
	EXPECT_EQ(settings->values.city_roads, edited.city_roads);
	EXPECT_STREQ(settings->values.name_language_iso, "de");
	EXPECT_EQ(settings->values.default_player_color[3], (settings_t::color_pair_t{5, 9}));
	// The sender of this packet is no client of a server's list: nothing is passed on.
	EXPECT_EQ(std::unique_ptr<network_broadcast_world_command_t>(settings->clone(nullptr)), nullptr);
}

TEST_F(SettingsCommandTest, TheServersChangeRunsAtItsStepAndLeavesTheOtherFields)
{
	settings_t edited = world->get_settings();
	edited.station_coverage = 5;
	edited.drive_left = !edited.drive_left;
	std::unique_ptr<nwc_settings_t> cmd = server_change(edited);
	ASSERT_NE(cmd, nullptr);
	// Meanwhile a tool changed another field; the command does not take it back.
	world->get_settings().citycar_level = 11;
	ASSERT_TRUE(cmd->send(server.peer));
	const uint32 step = cmd->sync_step;
	const sint16 coverage = world->get_settings().station_coverage;
	run_to(step - 1);
	EXPECT_EQ(world->get_settings().station_coverage, coverage) << "not before its step";
	run_to(step);
	EXPECT_EQ(world->get_settings().station_coverage, 5);
	EXPECT_EQ(world->get_settings().drive_left, edited.drive_left);
	EXPECT_EQ(world->get_settings().citycar_level, 11);
	EXPECT_TRUE(env_t::networkmode);
}

TEST_F(SettingsCommandTest, ValuesBeyondTheSettingsLimitsAreBroughtIntoThem)
{
	settings_t edited = world->get_settings();
	edited.bits_per_month = 40;
	edited.used_vehicle_reduction = 5000;
	edited.station_coverage = -3;
	edited.world_minimum_height = edited.world_maximum_height;
	log_capture_t capture;
	std::unique_ptr<nwc_settings_t> cmd = server_change(edited);
	ASSERT_NE(cmd, nullptr);
	ASSERT_TRUE(cmd->send(server.peer));
	run_to(cmd->sync_step);
	const settings_t &s = world->get_settings();
	EXPECT_EQ(s.bits_per_month, 24);
	EXPECT_EQ(s.used_vehicle_reduction, 1000);
	EXPECT_EQ(s.station_coverage, 0);
	EXPECT_EQ(s.world_minimum_height, s.world_maximum_height - 1);
	EXPECT_THAT(capture.text(), HasSubstr("bits_per_month of 40 is out of range, set to 24"));
	EXPECT_TRUE(env_t::networkmode);
}

TEST_F(SettingsCommandTest, ADamagedCommandIsRefusedAndChangesNothing)
{
	// Each case changes one field to a distinct value, then makes its bytes say what no game can hold.
	const double mountains = 321.5;
	const struct {
		const char *name;
		void (*change)(settings_t &);
		std::string what, with;
	} cases[] = {
	    {"impossible money", [](settings_t &s) { s.starting_money = 0x0123456789AB; },
	        le<sint64>(0x0123456789AB), le<sint64>(sint64(1) << 60)},
	    {"a price beyond every account", [](settings_t &s) { s.cost_found_city = -0x0123456789AB; },
	        le<sint64>(-0x0123456789AB), le<sint64>(INT64_MIN)},
	    {"not a number", [](settings_t &s) { s.max_mountain_height = 321.5; }, le(std::bit_cast<sint64>(mountains)),
	        le(std::bit_cast<sint64>(std::nan("")))},
	    {"eleven city roads", [](settings_t &s) { s.city_roads = {1, {settings_t::road_type_t{"zz", 7, 9}}}; },
	        le<uint16>(1) + le<uint16>(2) + "zz", le<uint16>(11) + le<uint16>(2) + "zz"},
	    {"a road name too long", [](settings_t &s) { s.city_roads = {1, {settings_t::road_type_t{"zz", 7, 9}}}; },
	        le<uint16>(2) + "zz", le<uint16>(64) + std::string(64, 'z')},
	    {"a language of five letters", [](settings_t &s) { std::strcpy(s.name_language_iso, "xy"); },
	        le<uint16>(2) + "xy", le<uint16>(5) + "abcde"},
	};
	const settings_t before = world->get_settings();
	uint32 step = world->get_sync_steps();
	for (const auto &[name, change, what, with] : cases) {
		SCOPED_TRACE(name);
		settings_t edited = world->get_settings();
		change(edited);
		std::unique_ptr<nwc_settings_t> cmd = server_change(edited);
		ASSERT_NE(cmd, nullptr);
		std::vector<char> bytes = wire_bytes(*cmd);
		ASSERT_TRUE(patch(bytes, what, with));
		log_capture_t capture;
		ASSERT_EQ(write(server.peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
		run_to(++step);
		EXPECT_THAT(capture.text(), HasSubstr("error while reading cmd from packet"));
		EXPECT_TRUE(world->get_settings() == before);
		ASSERT_TRUE(env_t::networkmode) << "the connection stays";
	}
	// The same bytes unchanged are taken: the cases failed only by what they were made to say.
	settings_t edited = world->get_settings();
	cases[0].change(edited);
	std::unique_ptr<nwc_settings_t> cmd = server_change(edited);
	const std::vector<char> bytes = wire_bytes(*cmd);
	ASSERT_EQ(write(server.peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
	run_to(++step);
	EXPECT_EQ(world->get_settings().starting_money, 0x0123456789AB);
}

TEST_F(SettingsCommandTest, AComputerPlayerFoundedLaterBuildsAtTheGamesPaceNotThisMachinesPreference)
{
	// This machine's preference differs from the server's; the game's setting is what every machine shares.
	const uint32 preference = env_t::default_ai_construction_speed;
	env_t::default_ai_construction_speed = 1234;
	settings_t edited = world->get_settings();
	edited.ai_construction_speed = 4096;
	std::unique_ptr<nwc_settings_t> change = server_change(edited);
	ASSERT_TRUE(change->send(server.peer));
	run_to(change->sync_step);
	ASSERT_EQ(world->get_player(2), nullptr);
	nwc_chg_player_t create(world->get_sync_steps() + 1, world->get_map_counter(), nwc_chg_player_t::CREATE, 2, 2);
	create.exec = true;
	ASSERT_TRUE(create.send(server.peer));
	run_to(create.sync_step);
	const auto *ai = dynamic_cast<const ai_t *>(world->get_player(2));
	env_t::default_ai_construction_speed = preference;
	ASSERT_NE(ai, nullptr);
	EXPECT_EQ(ai->get_construction_speed(), 4096);
}
