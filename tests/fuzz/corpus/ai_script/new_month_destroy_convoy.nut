acted <- false
function act() {
	if (::acted) return
	::acted = true
	foreach (c in world.get_convoy_list()) { if (c.get_owner().nr == player_x.self().nr) { c.destroy(player_x.self()); break } }
}
function new_month() { act() }
