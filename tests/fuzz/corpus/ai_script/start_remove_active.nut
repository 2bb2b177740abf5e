acted <- false
function act() {
	if (::acted) return
	::acted = true
	world.remove_player(player_x(0))
}
function start(nr) { act() }
