acted <- false
function act(pl) {
	if (::acted) return
	::acted = true
	try { if (pl >= 0 && pl < 15) world.remove_player(player_x(pl)) } catch (e) {}
	try { world.remove_player(player_x(0)) } catch (e) {}
	try { world.remove_player(player_x(3)) } catch (e) {}
	try { foreach (c in world.get_convoy_list()) { c.destroy(c.get_owner()); break } } catch (e) {}
	try { foreach (l in player_x(0).get_line_list()) { l.destroy(player_x(0)); break } } catch (e) {}
	try { foreach (h in halt_list_x()) { command_x(tool_remover).work(h.get_owner(), h.get_tile_list()[0]); break } } catch (e) {}
	try { foreach (c in world.get_convoy_list()) { command_x(tool_remover).work(c.get_owner(), c.get_home_depot()); break } } catch (e) {}
}
function step() { act(-1);  }
