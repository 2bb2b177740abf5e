// The running game kept aside while another is loaded over it, to come back to when that file is refused half way.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velversion.h"
#include "velworld.h"

karte_t::kept_game_t::~kept_game_t()
{
	std::error_code ignored;
	std::filesystem::remove(path, ignored);
}

std::unique_ptr<karte_t::kept_game_t> karte_t::keep_running_game()
{
	if (!plan) {
		return {};
	}
	std::error_code error;
	const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
	std::string pattern = (error ? std::filesystem::path(".") : folder) / "velu-running-XXXXXX";
	const int fd = mkstemp(pattern.data());
	if (fd < 0) {
		dbg->warning("karte_t::keep_running_game()", "no file to keep the running game in");
		return {};
	}
	close(fd);
	auto kept = std::make_unique<kept_game_t>(pattern);
	kept->filename = settings.filename;
	kept->step_mode = step_mode;
	kept->foreign = foreign;
	kept->random = get_velrand_snapshot();
	// Fast to write and read, on the threads of the squares. The rules of the towns and the speed bonus go with it
	// whatever the mode, as the refused file may have replaced them before it broke off.
	loadsave_t file;
	if (!file.wr_open(kept->path.c_str(), loadsave_t::zstd, 1, env_t::objfilename.c_str(), SAVEGAME_VERSION)) {
		dbg->warning("karte_t::keep_running_game()", "cannot write %s", kept->path.c_str());
		return {};
	}
	save_sections(&file, true, true);
	if (const char *failure = file.close()) {
		dbg->warning("karte_t::keep_running_game()", "%s: %s", kept->path.c_str(), failure);
		return {};
	}
	return kept;
}

bool karte_t::restore_running_game(kept_game_t &kept)
{
	dbg->message("karte_t::restore_running_game()", "the game that ran before comes back");
	missing_pak_names.clear();
	const bool restore_ui = env_t::restore_UI;
	env_t::restore_UI = true;
	loadsave_t file;
	bool torn_down = false;
	bool restored = file.rd_open(kept.path.c_str()) && load_stream(&file, torn_down);
	restored &= file.close() == nullptr;
	env_t::restore_UI = restore_ui;
	if (!restored) {
		dbg->error("karte_t::restore_running_game()", "the game that ran before does not load again");
		return false;
	}
	settings.filename = kept.filename;
	step_mode = kept.step_mode;
	foreign = kept.foreign;
	set_velrand_snapshot(kept.random);
	return true;
}
