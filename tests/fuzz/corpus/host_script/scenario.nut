map.file = "<attach>"
scenario.short_description = "fuzz"
function get_info_text(pl) { return "info " + pl + " " + world.get_size().x }
function get_goal_text(pl) { return regexp("a+").search("xaa").begin }
function is_scenario_completed(pl) { return world.get_player(pl).is_valid() ? 50 : 0 }
function start() { local t = tile_x(1, 1, 0); print(t.is_valid()); settings.set_industry_increase_every(0) }
function step() { foreach (c in city_list_x()) print(c.get_name()) }
function is_work_allowed_here(pl, tool_id, pos) { return null }
