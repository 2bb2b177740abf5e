// A program folder of the test's own with the base scripts and computer-player scripts written by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dataobj/environment.h"
#include "gui/velwin.h"
#include "player/ai_scripted.h"
#include "script/api_param.h"
#include "script/script.h"
#include "support/test_support.h"
#include "velworld.h"
#include "world/world_support.h"

/// Points the program folder at a temporary folder with the base scripts, and works in it: the add-on scripts
/// and the script logs are found there too.
class ai_script_folder_t {
public:
	ai_script_folder_t() : in_folder(folder.path())
	{
		strcpy(old_program_dir, env_t::program_dir);
		snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", program().c_str());
		for (const char *name : {"script_base.nut", "ai_base.nut"}) {
			folder.write(
			    std::string("program/script/") + name, read_file(std::string(VELU_SOURCE_DIR "/data/script/") + name));
		}
	}
	~ai_script_folder_t() { strcpy(env_t::program_dir, old_program_dir); }
	ai_script_folder_t(const ai_script_folder_t &) = delete;

	std::string program() const { return folder.path("program/"); }
	/// The program's folder of computer-player scripts.
	std::string program_ai() const { return program() + "ai/"; }

	/// Writes the script "ai.nut" of the program's or, with add_on, the user's script folder name.
	void write_ai(const std::string &name, const std::string &code, bool add_on = false) const
	{
		folder.write((add_on ? "addons/ai/" : "program/ai/") + name + "/ai.nut", code);
	}

	temp_dir_t folder;

private:
	scoped_chdir_t in_folder;
	char old_program_dir[sizeof(env_t::program_dir)];
};

/// Creates a scripted company in the slot as the player list does; null when the world refused.
inline ai_scripted_t *new_scripted_player(karte_t *world, uint8 slot)
{
	world->call_change_player_tool(1, slot, 4, false);
	return dynamic_cast<ai_scripted_t *>(world->get_player(slot));
}

/// Calls a script function of the player's machine without arguments, at once.
template <class R>
R call_ai(const ai_scripted_t *ai, const char *function)
{
	R result{};
	EXPECT_NE(ai->get_script(), nullptr);
	if (ai->get_script()) {
		EXPECT_EQ(ai->get_script()->call_function(script_vm_t::FORCE, function, result), nullptr) << function;
	}
	return result;
}

/// A world with its windows, where a test starts scripted companies from the programs it writes.
class scripted_world_test_t : public world_test_t {
protected:
	explicit scripted_world_test_t(uint8 slot) : slot(slot) { win_set_world(world.get()); }
	~scripted_world_test_t() override
	{
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
	}

	/// A new company in the slot with the program's script of that name.
	ai_scripted_t *start(const std::string &name, const std::string &code)
	{
		programs.write_ai(name, code);
		ai_scripted_t *ai = new_scripted_player(world.get(), slot);
		EXPECT_NE(ai, nullptr);
		if (ai) {
			EXPECT_EQ(ai->init(programs.program_ai().c_str(), name.c_str()), nullptr);
		}
		return ai;
	}

	const uint8 slot;
	ai_script_folder_t programs;
};
