acted <- false
function act() {
	if (::acted) return
	::acted = true
	foreach (l in player_x.self().get_line_list()) { l.destroy(player_x.self()); break }
}
function step() { act() }
