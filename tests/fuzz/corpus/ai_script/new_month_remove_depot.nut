acted <- false
function act() {
	if (::acted) return
	::acted = true
	local size = world.get_size(); for (local x = 0; x < size.x; x++) { for (local y = 0; y < size.y; y++) { local t = square_x(x, y).get_ground_tile(); local d = t.find_object(mo_depot_road); if (d != null && d.get_owner().nr == player_x.self().nr) { command_x(tool_remover).work(player_x.self(), t) } } }
}
function new_month() { act() }
