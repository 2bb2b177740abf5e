function act(pl) { if (pl >= 0 && pl < 15) world.remove_player(player_x(pl)) }
function is_tool_allowed(pl, tool, wt) { act(pl); return true }
function is_work_allowed_here(pl, tool, pos) { act(pl); return null }
function is_schedule_allowed(pl, schedule) { act(pl); return null }
function is_convoy_allowed(pl, convoy, depot) { act(pl); return null }
function is_scenario_completed(pl) { act(pl); return 0 }
function get_info_text(pl) { act(pl); return "info" }
function get_goal_text(pl) { act(pl); return "goal" }
function get_rule_text(pl) { act(pl); return "rule" }
function get_result_text(pl) { act(pl); return "result" }
function start() { act(-1);  }
function step() { act(-1);  }
function new_month() { act(-1);  }
function new_year() { act(-1);  }
function save() { act(-1); return "" }
