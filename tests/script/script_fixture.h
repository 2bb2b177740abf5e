// Script hosts set up as a scenario's, on a small flat test world.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/velwin.h"
#include "script/api/api.h"
#include "script/api_param.h"
#include "script/export_objs.h"
#include "script/script.h"
#include "support/test_support.h"
#include "utils/plainstring.h"
#include "world/world_support.h"

/// The base script of the source tree, the one the program folder receives.
inline std::string base_script(const char *name)
{
	return std::string(VELU_SOURCE_DIR) + "/data/script/" + name;
}

/// A host with the base script and the registered interface, its log in a temporary folder.
class test_host_t {
public:
	explicit test_host_t(const temp_dir_t &dir, bool scenario = true)
	    : host(std::make_unique<script_vm_t>(dir.path().c_str(), dir.path("script-scenario.log").c_str()))
	{
		export_global_constants(host->get_vm());
		load_ok = host->call_script(base_script("script_base.nut").c_str()) == nullptr &&
		          (!scenario || host->call_script(base_script("scenario_base.nut").c_str()) == nullptr);
		register_export_function(host->get_vm(), scenario);
		host->set_my_player(scenario ? 15 : 0);
	}

	/// Runs the script code; false when it brought a new error (an earlier one is answered again by the host).
	bool define(const std::string &code)
	{
		const char *before = host->get_error();
		const std::string before_text = before ? before : "";
		const char *after = host->eval_string(code.c_str());
		return after == nullptr || (before && before_text == after && before_text != "Error compiling string buffer");
	}

	/// Calls a script function without arguments as a FORCE call; its result as text.
	const char *force(const char *function, plainstring &result)
	{
		return host->call_function(script_vm_t::FORCE, function, result);
	}

	/// The result of a script expression as text, or the error of its call prefixed with "error: ".
	std::string evaluate(const std::string &expression)
	{
		if (!define("function probe_expression() { return " + expression + " }")) {
			return "compile failure";
		}
		plainstring result;
		if (const char *err = force("probe_expression", result)) {
			const char *text = host->get_error();
			return std::string("error: ") + err + " " + (text ? text : "");
		}
		return result ? result.c_str() : "null";
	}

	std::unique_ptr<script_vm_t> host;
	bool load_ok = false;
};

/// A flat world with a scenario's host on it; windows opened by script errors are closed afterwards.
class script_world_test_t : public world_test_t {
protected:
	explicit script_world_test_t(sint16 w = 16, sint16 h = 16) : world_test_t(w, h) {}
	~script_world_test_t() override
	{
		host.reset();
		destroy_all_win(true);
	}

	void SetUp() override
	{
		host = std::make_unique<test_host_t>(dir);
		ASSERT_TRUE(host->load_ok);
	}

	std::string evaluate(const std::string &expression) { return host->evaluate(expression); }

	temp_dir_t dir;
	std::unique_ptr<test_host_t> host;
};
