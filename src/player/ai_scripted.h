#pragma once

#include <memory>
#include <string>

#include "player/ai.h"
#include "utils/plainstring.h"

class script_vm_t;

/// The computer player whose decisions come from a script: a folder holding "ai.nut", run in a machine of its own
/// that acts in this player's name. It has no script machine until a script is loaded.
class ai_scripted_t : public ai_t {
public:
	explicit ai_scripted_t(uint8 player_nr);
	~ai_scripted_t() override;

	uint8 get_ai_id() const override { return 4; }

	/// Starts the script of the folder base + name: null, or the text for the player. Fails without a change when
	/// a script is already loaded; a failure of "start" itself is no failure here.
	const char *init(const char *base, const char *name);
	/// Builds the machine with the base scripts and the interface and runs the file. A failure leaves the half-built
	/// machine in place for the caller to dispose of.
	bool load_script(const char *filename);
	/// Loads the script again and hands it the data its old machine saved; on failure the old machine stays.
	const char *reload_script();

	void step() override;
	bool new_month() override;
	void new_year() override;
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;

	bool has_script() const { return script != nullptr; }
	script_vm_t *get_script() const { return script.get(); }
	const char *get_ai_name() const { return ai_name ? ai_name.c_str() : ""; }
	const std::string &get_ai_path() const { return ai_path; }
	/// A script name from a saved game: one folder name that stays inside the script folders.
	static bool is_safe_script_name(const char *name);

private:
	/// Calls the script function with the player number or nothing.
	void call_script_function(const char *function, bool with_player_nr);
	/// The script's "save" text, empty without a machine or when it fails.
	plainstring fetch_persistent_data();

	plainstring ai_name;
	/// Ends with "/".
	std::string ai_path;
	std::unique_ptr<script_vm_t> script;
};
