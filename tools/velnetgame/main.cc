// velnetgame: plays a long network game on the loopback interface and checks that it stayed one game. A server
// with computer players and real clients, each a process of its own that plays its company through the game's
// tools; one client is killed mid-game and joins again. At the end no client may have left or been kicked for a
// checklist mismatch, every client's checklists must equal the server's, and the server's memory must stay flat.
//
//   velnetgame [--seconds S] [--clients N] [--seed N] [--folder DIR] [--computer-players N] [--map-size N]
//              [--kill-at S] [--actions-per-second N] [--max-rss-growth PERCENT] [--pakset DIR]
//
// Each process works in a folder of its own under DIR (server/, client0/, ...) and leaves its log there; the
// report goes to standard output and DIR/report.txt. The exit status is 0 when the game passed.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "play.h"
#include "support/loopback_port.h"
#include "velsys.h"

namespace {

// Settings of one run. The starting process fills them from its arguments and play() hands the
// relevant ones on as arguments, so a server or client process parses them again into a copy of
// its own.
struct options_t {
	int seconds = 900;
	int clients = 4;
	uint32_t seed = 1;
	std::string folder = "velnetgame";
	int computer_players = 2;
	int map_size = 128;
	// Seconds from the moment the server serves. At -1 the kill comes after two fifths of the
	// game, 360 s for 900; 0 means that no client is killed.
	int kill_at = -1;
	int actions_per_second = 8;
	// Percent by which the server's last memory sample may exceed the one from the middle of the
	// run.
	int max_rss_growth = 50;
	std::string pakset = VELNETGAME_PAKSET;
};

// Parses a whole decimal argument within low and high, both included. On false, out keeps its old
// value.
bool number(const char *text, long low, long high, long &out)
{
	char *end = nullptr;
	// strtol reports overflow only through errno and never clears it, so an older error would
	// otherwise refuse a good number.
	errno = 0;
	const long v = strtol(text, &end, 10);
	// An empty text leaves end at its start, and "12x" leaves it on the x; both are refused.
	if (errno || end == text || *end || v < low || v > high) {
		return false;
	}
	out = v;
	return true;
}

// A file that cannot be opened reads as empty text. The callers count on this: play() polls the
// server's status file before it need exist, and a client that died early may have left no files.
std::string read_text(const std::filesystem::path &path)
{
	std::ifstream in(path);
	std::stringstream all;
	all << in.rdbuf();
	return all.str();
}

// Counts occurrences that do not overlap. The searched text must not be empty, because the
// position would then never advance.
size_t count_of(const std::string &text, const std::string &what)
{
	size_t n = 0;
	for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) {
		n++;
	}
	return n;
}

/// A process of a role, started from this program's file in a fresh folder with its output in "log" there.
pid_t start_role(const std::string &self, const std::filesystem::path &folder, const std::vector<std::string> &args)
{
	// Records of an earlier run must go first: an old status file with "serving" in it would let
	// play() go on before the new server is ready.
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	const pid_t child = fork();
	if (child != 0) {
		return child;
	}
	if (chdir(folder.c_str()) != 0) {
		// _exit and not exit, so that the child neither flushes the parent's copied output buffers
		// nor runs its exit handlers. A child that fails before execv shows up as "exit 127".
		_exit(127);
	}
	// Opened after chdir, so the relative name lands in the role's own folder. Output and errors
	// share one descriptor and with it one file position, so they do not overwrite each other.
	const int log = open("log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) {
		_exit(127);
	}
	std::vector<char *> argv;
	argv.push_back(const_cast<char *>(self.c_str()));
	for (const std::string &a : args) {
		// The pointers lead into args and self, which stay unchanged until execv replaces the
		// process. The list has to end with a null pointer.
		argv.push_back(const_cast<char *>(a.c_str()));
	}
	argv.push_back(nullptr);
	execv(self.c_str(), argv.data());
	_exit(127);
}

/// Waits for the process at most the given time; its wait status, or -1 when it still runs.
int wait_for(pid_t pid, uint32_t ms)
{
	const uint32_t end = dr_time() + ms;
	for (;;) {
		int status = 0;
		if (waitpid(pid, &status, WNOHANG) == pid) {
			return status;
		}
		// The signed difference keeps the comparison right when the millisecond clock wraps
		// around. The other deadlines here are tested the same way.
		if (sint32(dr_time() - end) >= 0) {
			return -1;
		}
		dr_sleep(50);
	}
}

// Takes a status from waitpid or the -1 that stands for a running process. That value has to be
// tested first, as the wait macros would not recognise it. A status of 256 gives "exit 1".
std::string status_text(int status)
{
	if (status == -1) {
		return "still running";
	}
	if (WIFEXITED(status)) {
		return "exit " + std::to_string(WEXITSTATUS(status));
	}
	return WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status)) : "unknown";
}

/// One run of a client process.
struct client_run_t {
	int client = 0;
	std::filesystem::path folder;
	pid_t pid = 0;
	// As from waitpid; -1 until the process has been reaped. A run stopped at the final deadline
	// keeps -1 and is therefore reported as still running.
	int status = -1;
	// Set when play() killed the process on purpose, which excuses it from a clean exit and from
	// the check of its last step.
	bool killed = false;
};

// Reads "STEP CHECKLIST" lines into a map ordered by step. A line without a space is skipped, and
// a step written twice keeps its last text.
std::map<uint32_t, std::string> read_checks(const std::filesystem::path &file)
{
	std::map<uint32_t, std::string> checks;
	std::istringstream in(read_text(file));
	for (std::string line; std::getline(in, line);) {
		const size_t space = line.find(' ');
		if (space != std::string::npos) {
			checks[uint32_t(strtoul(line.c_str(), nullptr, 10))] = line.substr(space + 1);
		}
	}
	return checks;
}

/// The last number after the word in a status file; -1 when there is none.
long long last_value(const std::string &status, const std::string &word)
{
	long long value = -1;
	std::istringstream in(status);
	for (std::string line; std::getline(in, line);) {
		// The added space keeps a longer word with the same beginning from matching. From "done 57
		// step 1200" atoll takes 57 and stops at the next space.
		if (line.rfind(word + " ", 0) == 0) {
			value = atoll(line.c_str() + word.size() + 1);
		}
	}
	return value;
}

// Runs the whole game from the parent process: starts the server, waits until it serves, starts
// the clients, kills and replaces one, stops the server, then judges the run from the files and
// exit statuses. Returns 0 when nothing failed, otherwise 1.
int play(const options_t &o, const std::string &self)
{
	namespace fs = std::filesystem;
	const fs::path root = fs::absolute(o.folder);
	// The pak set and the tools live as long as the program, as in the game.
	setenv("LSAN_OPTIONS", "detect_leaks=0", 0);
	fs::create_directories(root);
	const int port = free_loopback_port();
	if (port == 0) {
		fprintf(stderr, "velnetgame: no free port\n");
		return 1;
	}
	const uint32_t start = dr_time();
	const auto elapsed_s = [&] { return int((dr_time() - start) / 1000); };
	const pid_t server = start_role(self, root / "server",
	    {"--server", std::to_string(port), "--seed", std::to_string(o.seed), "--clients", std::to_string(o.clients),
	        "--computer-players", std::to_string(o.computer_players), "--map-size", std::to_string(o.map_size),
	        "--pakset", o.pakset});
	// The world is generated before the server serves: under the sanitizers that takes a while.
	const uint32_t serving_by = dr_time() + 90000;
	while (read_text(root / "server" / STATUS_FILE).find("serving") == std::string::npos) {
		int status = 0;
		if (waitpid(server, &status, WNOHANG) == server || sint32(dr_time() - serving_by) >= 0) {
			fprintf(stderr, "velnetgame: the server did not start (%s), see %s\n",
			    status_text(waitpid(server, &status, WNOHANG) == server ? status : -1).c_str(),
			    (root / "server" / "log").c_str());
			kill(server, SIGKILL);
			waitpid(server, nullptr, 0);
			return 1;
		}
		dr_sleep(100);
	}
	// The game's time starts here, so generating the world takes nothing from it. The "s played"
	// of the report counts from start and includes the generation.
	const uint32_t game_start = dr_time();
	// Each client gets only what is left of the game, so late starters end with the others: in a
	// game of 900 s, one started after 362 s plays 538 s. At least 5 s are given.
	const auto remaining_s = [&] { return std::max(5, o.seconds - int((dr_time() - game_start) / 1000)); };
	std::vector<client_run_t> runs;
	const auto start_client = [&](int c, const std::string &name) {
		client_run_t run;
		run.client = c;
		run.folder = root / name;
		run.pid = start_role(self, run.folder,
		    {"--client", std::to_string(port), std::to_string(c), "--seed", std::to_string(o.seed), "--seconds",
		        std::to_string(remaining_s()), "--actions-per-second", std::to_string(o.actions_per_second),
		        "--pakset", o.pakset});
		runs.push_back(run);
	};
	for (int c = 0; c < o.clients; c++) {
		start_client(c, "client" + std::to_string(c));
		dr_sleep(1000);
	}
	const int kill_at = o.kill_at >= 0 ? o.kill_at : o.seconds * 2 / 5;
	// True from the outset when there is nobody to kill or no kill is wanted; this also keeps
	// runs.front() below from being called on an empty list.
	bool rejoined = kill_at == 0 || o.clients == 0;
	// The extra 45 s let clients finish their last work and exit before they are stopped by force.
	const uint32_t all_done_by = game_start + uint32_t(o.seconds + 45) * 1000;
	for (;;) {
		bool running = false;
		for (client_run_t &run : runs) {
			// A process can be reaped only once, so runs with a known status are not asked again.
			// The status goes back to -1 when waitpid returned nothing for this run.
			if (run.status == -1 && waitpid(run.pid, &run.status, WNOHANG) != run.pid) {
				run.status = -1;
				running = true;
			}
		}
		if (!rejoined && sint32(dr_time() - (game_start + uint32_t(kill_at) * 1000)) >= 0) {
			rejoined = true;
			client_run_t &victim = runs.front();
			// If the first client has already ended by itself it is not marked as killed, and its
			// exit is judged as usual; a second run is started all the same.
			if (victim.status == -1) {
				kill(victim.pid, SIGKILL);
				victim.status = wait_for(victim.pid, 10000);
				victim.killed = true;
			}
			dr_sleep(2000);
			// The new run needs a folder of its own, since start_role empties the folder and the
			// first run's records are still to be compared. start_client appends to runs, which
			// may move the elements, so victim must not be used after this call.
			start_client(victim.client, "client" + std::to_string(victim.client) + "-rejoined");
			// The loop above did not see the new process; without this the next test could end the
			// game right after starting it.
			running = true;
		}
		if (!running && rejoined) {
			break;
		}
		if (sint32(dr_time() - all_done_by) >= 0) {
			for (client_run_t &run : runs) {
				if (run.status == -1) {
					kill(run.pid, SIGKILL);
					waitpid(run.pid, nullptr, 0);
				}
			}
			break;
		}
		dr_sleep(200);
	}
	// The server stops only after the clients, so that none of them loses its game to the
	// shutdown. It has 30 s to end in order before it is killed.
	kill(server, SIGTERM);
	int server_status = wait_for(server, 30000);
	if (server_status == -1) {
		kill(server, SIGKILL);
		waitpid(server, nullptr, 0);
	}
	const int played = elapsed_s();

	// What the processes left behind.
	std::ostringstream report;
	bool passed = true;
	// Notes a reason and lets the evaluation go on, so one report shows all failures found.
	const auto fail = [&](const std::string &why) {
		report << "FAILED: " << why << "\n";
		passed = false;
	};
	const std::map<uint32_t, std::string> server_checks = read_checks(root / "server" / CHECKS_FILE);
	const std::string server_log = read_text(root / "server" / "log");
	report << "velnetgame: seed " << o.seed << ", " << o.clients << " clients, " << o.computer_players
	       << " computer players, map " << o.map_size << ", " << played << " s played\n";
	// The map is ordered, so its last key is the highest step. With 24 steps between checks, step
	// 2400 means 100 checks sent.
	const uint32_t last_step = server_checks.empty() ? 0 : server_checks.rbegin()->first;
	report << "server: " << status_text(server_status) << ", " << last_step << " sync steps, "
	       << last_step / STEPS_BETWEEN_CHECKS << " checks sent\n";
	if (server_status == -1 || !WIFEXITED(server_status) || WEXITSTATUS(server_status) != 0) {
		fail("the server ended with " + status_text(server_status));
	}
	// Adds one failure for each marker that occurs in the log, however often it occurs.
	const auto sanitizer_faults = [&](const std::string &who, const std::string &log) {
		for (const char *what : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "FATAL ERROR"}) {
			if (log.find(what) != std::string::npos) {
				fail(who + " logged \"" + what + "\"");
			}
		}
	};
	sanitizer_faults("the server", server_log);
	if (const size_t kicks = count_of(server_log, "checklist mismatch")) {
		fail("the server logged " + std::to_string(kicks) + " checklist mismatches");
	}
	long long commands = 0;
	size_t compared = 0, mismatches = 0;
	for (const client_run_t &run : runs) {
		const std::string name = run.folder.filename().string();
		const std::string status = read_text(run.folder / STATUS_FILE), log = read_text(run.folder / "log");
		// A killed client leaves no "done" line, so its last "sent" counts. Without either the
		// value is -1, which is counted as 0 commands.
		const long long sent = std::max(last_value(status, "sent"), last_value(status, "done"));
		commands += std::max(0ll, sent);
		const std::map<uint32_t, std::string> checks = read_checks(run.folder / CHECKS_FILE);
		size_t same = 0, differ = 0;
		uint32_t last_common = 0;
		bool last_same = false;
		for (const auto &[step, text] : checks) {
			const auto found = server_checks.find(step);
			// Only steps that both sides recorded can be compared. The rest count neither as same
			// nor as different.
			if (found == server_checks.end()) {
				continue;
			}
			(found->second == text ? same : differ)++;
			last_common = step;
			last_same = found->second == text;
			// The counter has already been raised for this step, so 1 marks the first difference.
			// Only that one is printed in full, as later ones usually follow from it.
			if (found->second != text && differ == 1) {
				report << "  " << name << " first differs at step " << step << ": " << text << " / server "
				       << found->second << "\n";
			}
		}
		compared += same + differ;
		mismatches += differ;
		report << name << ": " << (run.killed ? "killed" : status_text(run.status)) << ", " << std::max(0ll, sent)
		       << " commands, " << same + differ << " sync steps compared, " << differ << " differ, last common step "
		       << last_common << "\n";
		// This holds for a killed run too, so the kill must come late enough for the first client
		// to have joined and unlocked.
		if (status.find("unlocked") == std::string::npos) {
			fail(name + " never unlocked its company");
		}
		if (!run.killed && (run.status == -1 || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)) {
			fail(name + " ended with " + status_text(run.status) + (status.find("lost") != std::string::npos
			                                                             ? " (it lost the game)" : ""));
		}
		if (const size_t n = count_of(log, "checklist mismatch")) {
			fail(name + " logged " + std::to_string(n) + " checklist mismatches");
		}
		if (differ) {
			fail(name + " has " + std::to_string(differ) + " checklists that differ from the server's");
		}
		// Guards against a pass with nothing compared: a run without any step in common with the
		// server has same at 0 and no differences.
		if (!run.killed && (same == 0 || !last_same)) {
			fail(name + " does not match the server at its last check");
		}
		sanitizer_faults(name, log);
	}
	report << "commands sent " << commands << ", sync steps compared " << compared << ", desyncs " << mismatches << "\n";

	// The memory curve of the server, from the first sample after the clients joined.
	std::vector<std::pair<long, long>> rss;
	{
		std::istringstream in(read_text(root / "server" / RSS_FILE));
		long s = 0, kb = 0;
		while (in >> s >> kb) {
			rss.emplace_back(s, kb);
		}
	}
	if (rss.size() >= 4) {
		// The sample at a fraction of the list, held to the last index: of 20 samples, 0.1 picks
		// index 2 and 0.5 picks index 10.
		const auto at = [&](double part) { return rss[std::min(rss.size() - 1, size_t(double(rss.size()) * part))]; };
		const auto [s0, k0] = at(0.1);
		const auto [s1, k1] = at(0.5);
		const auto [s2, k2] = rss.back();
		long peak = 0;
		for (const auto &[s, kb] : rss) {
			peak = std::max(peak, kb);
		}
		report << "server memory (VmRSS): " << k0 / 1024 << " MB at " << s0 << " s, " << k1 / 1024 << " MB at " << s1
		       << " s, " << k2 / 1024 << " MB at " << s2 << " s, peak " << peak / 1024 << " MB; curve";
		// Thins the curve out for the report: 60 samples print every fifth, 12 in all, while fewer
		// than 24 are printed whole.
		for (size_t i = 0; i < rss.size(); i += std::max<size_t>(1, rss.size() / 12)) {
			report << " " << rss[i].first << "s:" << rss[i].second / 1024;
		}
		report << "\n";
		// Only the second half is judged, so growth while the game fills up does not count. With
		// 200000 KB in the middle and 50 percent allowed, the last sample may reach 300000 KB. The
		// first sample and the peak are only reported.
		if (k2 > k1 + k1 * o.max_rss_growth / 100) {
			fail("the server's memory grew by more than " + std::to_string(o.max_rss_growth) +
			     "% in the second half of the game");
		}
	}
	else {
		fail("the server recorded too few memory samples");
	}
	report << (passed ? "PASSED\n" : "");
	fputs(report.str().c_str(), stdout);
	std::ofstream(root / "report.txt") << report.str();
	return passed ? 0 : 1;
}

// Ends the program with status 2, which sets a wrong call apart from a failed game. Callers rely
// on it not returning.
[[noreturn]] void usage(const char *why)
{
	fprintf(stderr, "velnetgame: %s\n", why);
	fprintf(stderr, "usage: velnetgame [--seconds S] [--clients N] [--seed N] [--folder DIR] [--computer-players N]\n"
	                "                  [--map-size N] [--kill-at S] [--actions-per-second N] [--max-rss-growth P]\n"
	                "                  [--pakset DIR]\n");
	exit(2);
}

} // namespace

// One program serves three roles: with --server or --client it becomes that process, otherwise it
// runs play(), which starts this same file again with those arguments.
int main(int argc, char **argv)
{
	options_t o;
	// Port 0 means that the role was not asked for; the accepted ports start at 1.
	int server_port = 0, client_port = 0, client = -1;
	for (int i = 1; i < argc; i++) {
		const std::string arg = argv[i];
		// Takes the argument after the current one and moves i past it, so each call consumes one
		// more. The captured i is the loop's own counter.
		const auto value = [&](long low, long high) {
			long v = 0;
			if (i + 1 >= argc || !number(argv[i + 1], low, high, v)) {
				usage(("a number from " + std::to_string(low) + " to " + std::to_string(high) + " after " + arg).c_str());
			}
			i++;
			return v;
		};
		if (arg == "--seconds") {
			o.seconds = int(value(1, 86400));
		}
		else if (arg == "--clients") {
			// Client n plays the company in slot 4 + n, so 11 clients use slots 4 to 14.
			o.clients = int(value(0, 11));
		}
		else if (arg == "--seed") {
			o.seed = uint32_t(value(0, UINT32_MAX));
		}
		else if (arg == "--computer-players") {
			o.computer_players = int(value(0, 2));
		}
		else if (arg == "--map-size") {
			o.map_size = int(value(64, 1024));
		}
		else if (arg == "--kill-at") {
			o.kill_at = int(value(0, 86400));
		}
		else if (arg == "--actions-per-second") {
			o.actions_per_second = int(value(1, 50));
		}
		else if (arg == "--max-rss-growth") {
			o.max_rss_growth = int(value(0, 10000));
		}
		else if (arg == "--server") {
			server_port = int(value(1, 65535));
		}
		else if (arg == "--client") {
			client_port = int(value(1, 65535));
			// The second value of --client, read by a second call: "--client 5000 2" is port 5000
			// and client 2.
			client = int(value(0, 11));
		}
		else if ((arg == "--folder" || arg == "--pakset") && i + 1 < argc) {
			(arg == "--folder" ? o.folder : o.pakset) = argv[++i];
		}
		else {
			usage(("unknown argument " + arg).c_str());
		}
	}
	// The pak set folder is passed on with a closing slash. A started process gets it in that form
	// already and leaves it unchanged.
	if (!o.pakset.empty() && o.pakset.back() != '/') {
		o.pakset += '/';
	}
	if (server_port) {
		server_options_t s;
		s.pakset = o.pakset;
		s.port = server_port;
		s.seed = o.seed;
		s.map_size = o.map_size;
		s.clients = o.clients;
		s.computer_players = o.computer_players;
		return run_server(s);
	}
	if (client_port) {
		client_options_t c;
		c.pakset = o.pakset;
		c.port = client_port;
		c.client = client;
		c.seed = o.seed;
		c.seconds = o.seconds;
		c.actions_per_second = o.actions_per_second;
		return run_client(c);
	}
	char self[PATH_MAX] = {};
	// The link gives the full path of the program, which still holds after the child has changed
	// its folder, unlike a relative argv[0]. readlink writes no terminator, so the zeroed array
	// and the spare byte supply it.
	if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) {
		usage("cannot find its own program file");
	}
	return play(o, self);
}
