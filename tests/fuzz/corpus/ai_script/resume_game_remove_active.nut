acted <- false
function act() {
	if (::acted) return
	::acted = true
	world.remove_player(player_x(0))
}
function resume_game(nr) { act() }
