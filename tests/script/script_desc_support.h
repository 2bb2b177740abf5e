// Script hosts on a world of hand-made heights with the way builder's descriptors.
#pragma once

#include <memory>

#include "bauer/wegbauer_support.h"
#include "gui/velwin.h"
#include "script/api_class.h"
#include "script/script_fixture.h"

/// A flat 12 x 8 world with a scenario's host. The descriptor classes of ways and bridges are made here when the
/// machine has none of its own, so that arguments of those classes can be passed.
class script_builder_test_t : public builder_test_t {
protected:
	~script_builder_test_t() override
	{
		host.reset();
		destroy_all_win(true);
	}

	void SetUp() override
	{
		make_world(12, 8);
		start_host(true);
	}

	void start_host(bool scenario)
	{
		host.reset();
		host = std::make_unique<test_host_t>(dir, scenario);
		ASSERT_TRUE(host->load_ok);
		ensure_desc_class("way_desc_x", [](const char *name) -> const void * { return way_builder_t::get_desc(name); });
		ensure_desc_class(
		    "bridge_desc_x", [](const char *name) -> const void * { return bridge_builder_t::get_desc(name); });
	}

	void ensure_desc_class(const char *name, script_api::desc_lookup_t lookup)
	{
		HSQUIRRELVM vm = host->host->get_vm();
		const SQInteger top = sq_gettop(vm);
		sq_pushroottable(vm);
		sq_pushstring(vm, name, -1);
		const bool found = SQ_SUCCEEDED(sq_get(vm, -2));
		sq_settop(vm, top);
		if (!found) {
			sq_pushroottable(vm);
			script_api::begin_desc_class(vm, name, nullptr, lookup);
			script_api::end_class(vm);
			sq_settop(vm, top);
		}
	}

	std::string evaluate(const std::string &expression) { return host->evaluate(expression); }

	temp_dir_t dir;
	std::unique_ptr<test_host_t> host;
};
