acted <- false
function act() {
	if (::acted) return
	::acted = true
	world.remove_player(player_x.self())
}
function resume_game(nr) { act() }
