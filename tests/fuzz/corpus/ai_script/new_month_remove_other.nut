acted <- false
function act() {
	if (::acted) return
	::acted = true
	world.remove_player(player_x(3))
}
function new_month() { act() }
