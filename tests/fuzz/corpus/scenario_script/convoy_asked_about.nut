function is_convoy_allowed(pl, convoy, depot) { convoy.destroy(player_x(pl)); return null }
function is_schedule_allowed(pl, schedule) { foreach (c in world.get_convoy_list()) c.destroy(c.get_owner()); foreach (l in player_x(pl).get_line_list()) l.destroy(player_x(pl)); return null }
