// A program folder of its own with the base scripts and scenarios written by the test, on a small flat world.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "gui/velwin.h"
#include "script/api_param.h"
#include "script/script.h"
#include "support/test_support.h"
#include "world/world_support.h"

/// Points the program folder and the pak set at a temporary folder with the base scripts, and works in it.
class scenario_folder_t {
public:
	scenario_folder_t() : in_folder(folder.path())
	{
		strcpy(old_program_dir, env_t::program_dir);
		old_objfilename = env_t::objfilename;
		old_private_paks = env_t::default_settings.with_private_paks;
		snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", folder.path().c_str());
		env_t::objfilename = "pak/";
		env_t::default_settings.with_private_paks = false;
		for (const char *name : {"script_base.nut", "scenario_base.nut", "script_compat.nut"}) {
			folder.write(std::string("script/") + name, read_file(std::string(VELU_SOURCE_DIR "/data/script/") + name));
		}
	}
	~scenario_folder_t()
	{
		strcpy(env_t::program_dir, old_program_dir);
		env_t::objfilename = old_objfilename;
		env_t::default_settings.with_private_paks = old_private_paks;
	}
	scenario_folder_t(const scenario_folder_t &) = delete;

	/// The folder that holds the scenarios of the pak set.
	std::string scenario_base() const { return folder.path("pak/scenario/"); }

	/// Writes a scenario whose script is the code after a header attaching it to the current world.
	void write_scenario(const std::string &name, const std::string &code) const
	{
		folder.write("pak/scenario/" + name + "/scenario.nut",
		    "function get_map_file() { return \"<attach>\" }\nfunction get_api_version() { return \"*\" }\n" + code);
	}

	/// Starts the scenario on the world; null, or the error of init (the scenario is then deleted).
	const char *start(karte_t *world, const std::string &name, const std::string &code) const
	{
		write_scenario(name, code);
		auto *scenario = new scenario_t(world);
		const char *err = scenario->init(scenario_base().c_str(), name.c_str(), world);
		if (err) {
			delete scenario;
		}
		return err;
	}

	temp_dir_t folder;

private:
	/// The script log goes to the working folder.
	scoped_chdir_t in_folder;
	char old_program_dir[sizeof(env_t::program_dir)];
	std::string old_objfilename;
	bool old_private_paks;
};

/// Calls a function of the world's running scenario script without arguments.
template <class R>
R call_scenario(const karte_t *world, const char *function)
{
	R result{};
	EXPECT_EQ(world->get_scenario()->get_script()->call_function(script_vm_t::FORCE, function, result), nullptr)
	    << function;
	return result;
}

class scenario_test_t : public world_test_t {
protected:
	explicit scenario_test_t(sint16 w = 16, sint16 h = 16) : world_test_t(w, h) { win_set_world(world.get()); }
	~scenario_test_t() override
	{
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
	}

	/// A new world in place of the old one, with no window left over.
	void remake_world(sint16 w, sint16 h)
	{
		destroy_all_win(true);
		make_world(w, h);
		win_set_world(world.get());
	}

	std::string scenario_base() const { return programs.scenario_base(); }
	void write_scenario(const std::string &name, const std::string &code) const { programs.write_scenario(name, code); }
	const char *start(const std::string &name, const std::string &code)
	{
		return programs.start(world.get(), name, code);
	}
	scenario_t *scenario() const { return world->get_scenario(); }
	template <class R>
	R call(const char *function)
	{
		return call_scenario<R>(world.get(), function);
	}

	scenario_folder_t programs;
	temp_dir_t &folder = programs.folder;
};
