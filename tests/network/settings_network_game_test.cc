// The game settings window of a network server changes the settings of every machine at one sync step, and a
// client cannot change them: a server and a client, each a process of its own, over the loopback interface.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dataobj/translator.h"
#include "gui/climates_gui.h"
#include "gui/settings_frame.h"
#include "gui/settings_windows_fixture.h"
#include "network/network_cmd_settings.h"
#include "network/network_support.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "veltool.h"

using namespace testing;

namespace {

// Both processes print with the same label "c", so equal checklists give equal text and can be
// compared as strings.
std::string checklist_text(const checklist_t &c)
{
	char buf[128] = {};
	c.print(buf, sizeof(buf), "c");
	return buf;
}

// Matches only at the start of a line and returns the rest: with the prefix "setting ", the line
// "setting 12 21" yields "12 21".
std::vector<std::string> lines_with(const std::string &report, const std::string &prefix)
{
	std::vector<std::string> found;
	std::istringstream in(report);
	for (std::string line; std::getline(in, line);) {
		if (line.rfind(prefix, 0) == 0) {
			found.push_back(line.substr(prefix.size()));
		}
	}
	return found;
}

// The test process acts as the server and forks the client. The two share no memory afterwards:
// the client sends its observations back as text through a pipe, while the server collects its own
// in the two members at the end, and the tests compare both.
class SettingsNetworkGame : public settings_windows_test_t {
protected:
	/// What the client does besides playing.
	enum class client_kind { plays, forges_a_change };

	/// The pixels of a component as the screen shows it.
	static std::vector<PIXVAL> picture(const settings_frame_t *frame, const gui_component_t *c)
	{
		// Draws the windows first, since the pixels are read straight from the screen buffer and
		// would otherwise show an earlier state.
		display_all_win();
		const scr_coord at = screen_pos(frame, c);
		std::vector<PIXVAL> pixels;
		for (scr_coord_val y = at.y; y < at.y + c->get_size().h; y++) {
			for (scr_coord_val x = at.x; x < at.x + c->get_size().w; x++) {
				pixels.push_back(*pixel_address(x, y));
			}
		}
		return pixels;
	}

	/// The server's player opens the settings with the toolbar's tool, steps "bits_per_month" up with a click on
	/// the field's arrow and closes the window.
	void edit_in_window()
	{
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 27));
		tool->flags = tool_t::WFL_LOCAL;
		tool->init(world->get_active_player());
		auto *frame = dynamic_cast<settings_frame_t *>(win_get_magic(magic_settings_frame_t));
		ASSERT_NE(frame, nullptr) << "the server opens its settings";
		win_set_pos(frame, 0, env_t::iconsize.h);
		frame->get_tabs().set_active_tab_index(settings_frame_t::GENERAL_TAB);
		gui_numberinput_t *bits = field(frame->get_general(), "bits_per_month");
		ASSERT_NE(bits, nullptr);
		const std::vector<PIXVAL> before = picture(frame, bits);
		// Taken after the window was moved and the tab chosen, as both decide where the field lies
		// on the screen.
		const scr_coord p = screen_pos(frame, bits);
		// Three pixels inside the right edge at half height hits the arrow that counts up, so 20
		// becomes 21.
		click_at(p + scr_coord(bits->get_size().w - 3, bits->get_size().h / 2));
		EXPECT_EQ(bits->get_value(), 21);
		screenshot("settings_network_game");
		EXPECT_NE(picture(frame, bits), before) << "the field shows the new number";
		destroy_win(frame);
		route(event_t());
	}

	/// The client's side, in the forked process; never returns.
	[[noreturn]] void run_client(int out, const std::string &address, client_kind kind)
	{
		std::string report;
		// The fork copied the server's open sockets into this process, so its network state is
		// shut down before it joins as a client.
		network_core_shutdown();
		const int code = client_steps(address, kind, report);
		report += "exit " + std::to_string(code) + "\n";
		const ssize_t written = write(out, report.data(), report.size());
		// _exit skips the exit handlers and stdio buffers inherited from the test process. Code 99
		// marks a report that could not be written whole.
		_exit(written == ssize_t(report.size()) ? code : 99);
	}

	// Returns the join's own code if that fails, 0 if still in the network game at the end, and 2
	// after a disconnection. The report gets "setting" and "check" lines, each with the step
	// first.
	int client_steps(const std::string &address, client_kind kind, std::string &report)
	{
		log_capture_t capture;
		if (const int code = join_as_client(world.get(), address, report)) {
			return code;
		}
		sint16 bits = world->get_settings().bits_per_month;
		// The value received on joining is always the first "setting" line, so a run without
		// changes leaves exactly one.
		report += "setting " + std::to_string(world->get_sync_steps()) + " " + std::to_string(bits) + "\n";
		sint32 ms = 0;
		uint32 start = 0;
		const uint32 deadline = dr_time() + 30000;
		while (dr_time() < deadline) {
			world->process_network_commands(&ms);
			if (!env_t::networkmode) {
				report += "disconnected\n";
				break;
			}
			// Looked at after the commands and before the next frame, in the same order as on the
			// server, so both note the same step for the same change.
			if (world->get_settings().bits_per_month != bits) {
				bits = world->get_settings().bits_per_month;
				report += "setting " + std::to_string(world->get_sync_steps()) + " " + std::to_string(bits) + "\n";
			}
			// A client may not run past the step the server has released; it keeps processing
			// commands until the barrier moves.
			if (world->is_paused() || world->get_sync_steps() >= world->get_sync_steps_barrier()) {
				continue;
			}
			world->network_frame(ms);
			const uint32 now = world->get_sync_steps();
			report += "check " + std::to_string(now) + " " + checklist_text(world->get_checklist_at(now)) + "\n";
			start = start ? start : now;
			// Equality makes this happen at one step only: with a first frame at step 7, the
			// command is sent at 17 and the run ends at 67.
			if (kind == client_kind::forges_a_change && now == start + 10) {
				// What the server's window would send, from a machine that may not.
				settings_t edited = world->get_settings();
				edited.bits_per_month = 17;
				std::unique_ptr<nwc_settings_t> change = nwc_settings_t::make(world->get_settings(), edited);
				nwc_settings_t::request(world.get(), std::move(change));
			}
			if (now >= start + 60) {
				break;
			}
		}
		if (capture.text().find("checklist mismatch") != std::string::npos) {
			report += "check mismatch\n";
		}
		return env_t::networkmode ? 0 : 2;
	}

	/// Serves until the client has exited; the client's report.
	std::string serve(client_kind kind)
	{
		loopback_server_t server;
		nwc_auth_player_t::init_player_lock_server(world.get());
		world->network_game_set_pause(false, 0);
		int pipe_fd[2];
		EXPECT_EQ(pipe(pipe_fd), 0);
		// Unflushed output would be copied by the fork and could appear twice.
		fflush(nullptr);
		const pid_t child = fork();
		if (child == 0) {
			close(pipe_fd[0]);
			run_client(pipe_fd[1], server.address, kind);
		}
		// With the parent's copy of the write end closed, reading can reach the end of the file
		// once the client exits.
		close(pipe_fd[1]);
		// The server's loop must keep running while the client has written nothing yet.
		fcntl(pipe_fd[0], F_SETFL, O_NONBLOCK);
		sint32 ms = 0;
		uint32 joined = 0;
		sint16 bits = world->get_settings().bits_per_month;
		std::string report;
		const uint32 deadline = dr_time() + 40000;
		int status = -1;
		while (dr_time() < deadline) {
			world->process_network_commands(&ms);
			if (world->get_settings().bits_per_month != bits) {
				bits = world->get_settings().bits_per_month;
				server_changes.push_back(std::to_string(world->get_sync_steps()) + " " + std::to_string(bits));
			}
			// The signed difference survives a wrap of the millisecond clock: now 5 and due
			// 0xFFFFFFFB gives 10, so the frame is due.
			if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
				world->network_frame(ms);
				const uint32 now = world->get_sync_steps();
				server_checks[now] = checklist_text(world->get_checklist_at(now));
				if (joined == 0 && socket_list_t::get_playing_clients() > 0) {
					joined = now;
				}
				// Ten steps after the server first counts a playing client, so the edit falls
				// within the 60 steps the client plays.
				if (kind == client_kind::plays && joined != 0 && now == joined + 10) {
					edit_in_window();
					// Nothing changes at once, on this machine either.
					EXPECT_EQ(world->get_settings().bits_per_month, bits);
				}
			}
			read_client_report(pipe_fd[0], report);
			if (waitpid(child, &status, WNOHANG) == child) {
				break;
			}
			// Still running: -1 stands for an exit status not collected yet.
			status = -1;
		}
		end_unfinished_client(child, status);
		// The client may have written between the last read and its exit, so the pipe is drained
		// once more.
		read_client_report(pipe_fd[0], report);
		close(pipe_fd[0]);
		// Gives the server a bounded number of passes to notice that the client's connection is
		// gone.
		for (int i = 0; i < 20 && socket_list_t::get_playing_clients() > 0; i++) {
			world->process_network_commands(&ms);
		}
		return report;
	}

	/// "step value" of each change of "bits_per_month" on the server.
	std::vector<std::string> server_changes;
	std::map<uint32, std::string> server_checks;
};

TEST_F(SettingsNetworkGame, TheServersWindowChangesASettingOnEveryMachineAtTheSameStep)
{
	run_isolated([this] {
		set_up();
		world->get_settings().frames_per_second = 100;
		ASSERT_EQ(world->get_settings().bits_per_month, 20);
		log_capture_t capture;
		const std::string report = serve(client_kind::plays);
		ASSERT_THAT(report, HasSubstr("exit 0")) << report;
		ASSERT_EQ(server_changes.size(), 1u);
		EXPECT_THAT(server_changes[0], EndsWith(" 21"));
		// The client started from the server's game and took the change at the step the server did.
		const std::vector<std::string> client_changes = lines_with(report, "setting ");
		ASSERT_EQ(client_changes.size(), 2u) << report;
		EXPECT_THAT(client_changes[0], EndsWith(" 20"));
		// The strings hold step and value, so a correct value at a different step fails too.
		EXPECT_EQ(client_changes[1], server_changes[0]);
		// And both stay in step.
		int compared = 0;
		for (const std::string &line : lines_with(report, "check ")) {
			// stoul stops at the blank, so a line starting "57 " looks up step 57.
			const auto server = server_checks.find(uint32(std::stoul(line)));
			if (server != server_checks.end()) {
				EXPECT_EQ(line.substr(line.find(' ') + 1), server->second) << "step " << line;
				compared++;
			}
		}
		// Steps the server has no checklist for are skipped above; this minimum keeps the test
		// from passing with hardly anything compared.
		EXPECT_GE(compared, 40);
		EXPECT_THAT(report, Not(HasSubstr("check mismatch")));
		EXPECT_THAT(capture.text(), Not(HasSubstr("checklist mismatch")));
	});
}

// The client asks for 17 through the same request path. The value must stay 20 on both sides, and
// the server must log the refusal and end the connection.
TEST_F(SettingsNetworkGame, AClientsSettingsChangeIsRefusedAndTheClientDropped)
{
	run_isolated([this] {
		set_up();
		world->get_settings().frames_per_second = 100;
		log_capture_t capture;
		const std::string report = serve(client_kind::forges_a_change);
		EXPECT_THAT(report, HasSubstr("disconnected")) << report;
		EXPECT_THAT(capture.text(), HasSubstr("nwc_settings_t not allowed in state"));
		EXPECT_EQ(world->get_settings().bits_per_month, 20);
		EXPECT_THAT(server_changes, IsEmpty());
		EXPECT_THAT(lines_with(report, "setting "), ElementsAre(EndsWith(" 20"))) << "nor on the client itself";
	});
}

// Needs no second process: a server without clients also has to send its change as a command and
// wait for the step.
TEST_F(SettingsNetworkGame, TheServersClimateWindowSendsEachChangeForTheNextStep)
{
	run_isolated([this] {
		set_up();
		world->get_settings().frames_per_second = 100;
		loopback_server_t server;
		world->network_game_set_pause(false, 0);
		// A client's command for the window does not open it on the server's screen; the server's own does.
		for (const bool local : {false, true}) {
			const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 26));
			tool->flags = local ? tool_t::WFL_LOCAL : 0;
			tool->init(world->get_active_player());
			EXPECT_EQ(win_get_magic(magic_climate) != nullptr, local);
		}
		auto *frame = dynamic_cast<climate_gui_t *>(win_get_magic(magic_climate));
		ASSERT_NE(frame, nullptr);
		win_set_pos(frame, 0, env_t::iconsize.h);
		std::vector<gui_numberinput_t *> fields;
		collect(frame, fields);
		// Water level, mountain height, roughness, then the winter snowline.
		ASSERT_GE(fields.size(), 4u);
		gui_numberinput_t *snowline = fields[3];
		const sint16 before = world->get_settings().winter_snowline;
		// The click needs room to count up; at the upper limit it would change nothing.
		ASSERT_TRUE(snowline->check_value(before + 1));
		const uint32 clicked = world->get_sync_steps();
		const scr_coord p = screen_pos(frame, snowline);
		click_at(p + scr_coord(snowline->get_size().w - 3, snowline->get_size().h / 2));
		EXPECT_EQ(world->get_settings().winter_snowline, before) << "not at once";
		sint32 ms = 0;
		uint32 changed_at = 0;
		const uint32 deadline = dr_time() + 10000;
		while (dr_time() < deadline && changed_at == 0) {
			world->process_network_commands(&ms);
			// No frame runs in the pass that sees the change, so the step noted is the one at
			// which the command took effect.
			if (world->get_settings().winter_snowline != before) {
				changed_at = world->get_sync_steps();
			}
			else if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
				world->network_frame(ms);
			}
		}
		// A click at step 5 has to take effect at step 6, neither at once nor later.
		EXPECT_EQ(changed_at, clicked + 1);
		EXPECT_EQ(world->get_settings().winter_snowline, before + 1);
		destroy_win(frame);
		route(event_t());
	});
}

} // namespace
