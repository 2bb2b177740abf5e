acted <- false
function act() {
	if (::acted) return
	::acted = true
	try { foreach (c in world.get_convoy_list()) { if (c.get_owner().nr == player_x.self().nr) { c.destroy(player_x.self()); break } } } catch (e) {}
	try { foreach (l in player_x.self().get_line_list()) { l.destroy(player_x.self()); break } } catch (e) {}
	try { foreach (h in halt_list_x()) { if (h.get_owner().nr == player_x.self().nr) { command_x(tool_remover).work(player_x.self(), h.get_tile_list()[0]); break } } } catch (e) {}
	try { local size = world.get_size(); for (local x = 0; x < size.x; x++) { for (local y = 0; y < size.y; y++) { local t = square_x(x, y).get_ground_tile(); local d = t.find_object(mo_depot_road); if (d != null && d.get_owner().nr == player_x.self().nr) { command_x(tool_remover).work(player_x.self(), t) } } } } catch (e) {}
	try { world.remove_player(player_x(3)) } catch (e) {}
	try { world.remove_player(player_x(0)) } catch (e) {}
	try { world.remove_player(player_x.self()) } catch (e) {}
}
function resume_game(nr) { act() }
