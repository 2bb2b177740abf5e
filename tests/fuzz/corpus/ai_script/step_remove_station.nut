acted <- false
function act() {
	if (::acted) return
	::acted = true
	foreach (h in halt_list_x()) { if (h.get_owner().nr == player_x.self().nr) { command_x(tool_remover).work(player_x.self(), h.get_tile_list()[0]); break } }
}
function step() { act() }
