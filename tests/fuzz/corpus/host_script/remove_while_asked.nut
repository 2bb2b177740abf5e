map.file = "<attach>"
function is_scenario_completed(pl) { world.remove_player(player_x(pl)); return world.get_player(pl).is_valid() ? 50 : 0 }
function get_info_text(pl) { world.remove_player(player_x(0)); return "info " + pl }
function start() { foreach (c in world.get_convoy_list()) c.destroy(c.get_owner()) }
function step() { foreach (l in player_x(0).get_line_list()) l.destroy(player_x(0)); world.remove_player(player_x(1)) }
function new_month() { world.remove_player(player_x(0)) }
function is_work_allowed_here(pl, tool_id, pos) { world.remove_player(player_x(pl)); return null }
