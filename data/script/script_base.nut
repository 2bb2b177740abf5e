// The script classes of the game, declared for scenarios and computer players alike. The game adds its native
// methods to them when a machine is set up, so only constructors and plain members live here.

// The base of the classes that stand for game objects. It adds nothing: a metamethod "_get" here would run for
// every name a method of such a class looks up in vain, globals included.
class extend_get {
}

// Something standing on the map.
class ingame_object extends extend_get {
}

// A position on the map in the scripts' fixed orientation, which the game keeps when the map is turned.
class coord {
	x = -1
	y = -1

	constructor(x_, y_)
	{
		x = x_
		y = y_
	}

	function _add(other) { return coord(x + other.x, y + other.y) }
	function _sub(other) { return coord(x - other.x, y - other.y) }
	function _mul(factor) { return coord(x * factor, y * factor) }
	function _tostring() { return x + "," + y }
	function href(text) { return "<a href='(" + x + "," + y + ")'>" + text + "</a>" }
}

// A position with height; the height is never turned.
class coord3d extends coord {
	z = -1

	constructor(x_, y_, z_)
	{
		base.constructor(x_, y_)
		z = z_
	}

	function _add(other) { return coord3d(x + other.x, y + other.y, z + ("z" in other ? other.z : 0)) }
	function _sub(other) { return coord3d(x - other.x, y - other.y, z - ("z" in other ? other.z : 0)) }
	function _tostring() { return x + "," + y + "," + z }
}

// Direction masks.
class dir {
	static none = 0
	static north = 1
	static east = 2
	static northeast = 3
	static south = 4
	static northsouth = 5
	static southeast = 6
	static northsoutheast = 7
	static west = 8
	static northwest = 9
	static eastwest = 10
	static northeastwest = 11
	static southwest = 12
	static northsouthwest = 13
	static southeastwest = 14
	static all = 15
}

// Tile slopes: the height steps of the four corners in base 3.
class slope {
	static flat = 0
	static north = 36
	static west = 28
	static east = 12
	static south = 4
}

// One ground of a square: the surface, a bridge deck, a tunnel floor or an elevated way at its own height.
class tile_x extends coord3d {
	function get_objects() { return tile_object_list_x(x, y, z) }
}

// The objects on one ground, for indexing and iterating.
class tile_object_list_x extends coord3d {
}

// One map square with all its grounds.
class square_x extends coord {
}

// Any map object; the game derives the classes of trees, buildings, depots, ways, markers and signs from it.
class map_object_x extends coord3d {
}

// The one world; its methods can be called on the class itself.
class world extends extend_get {
}

// A company by its slot; 16 stands for none.
class player_x extends extend_get {
	nr = 0

	constructor(n)
	{
		nr = n
	}
}

// A city by a position inside it.
class city_x extends coord {
}

// A station by its handle.
class halt_x extends extend_get {
	id = 0

	constructor(i)
	{
		id = i
	}
}

// A convoy by its handle.
class convoy_x extends extend_get {
	id = 0

	constructor(i)
	{
		id = i
	}
}

// A factory by a position on one of its tiles, with tables of its inputs and outputs by goods name.
class factory_x extends coord {
	input = null
	output = null
}

// One stop of a schedule.
class schedule_entry_x {
	x = -1
	y = -1
	z = -1
	load = 0
	wait = 0

	constructor(pos, load_, wait_)
	{
		x = pos.x
		y = pos.y
		z = pos.z
		load = load_
		wait = wait_
	}
}

// A list of convoys; with use_world it lists every convoy of the world.
class convoy_list_x {
	use_world = false
	halt_id = -1
	line_id = -1
}

// Every city of the world, in the world's order.
class city_list_x extends extend_get {
}

// Every factory of the world, in the world's order.
class factory_list_x extends extend_get {
}

// One input or output of a factory; index counts the inputs first, then the outputs.
class factory_production_x extends extend_get {
	x = -1
	y = -1
	good = ""
	index = -1
	max_storage = 0
	scaling = 0

	constructor(x_, y_, good_, index_)
	{
		x = x_
		y = y_
		good = good_
		index = index_
	}
}

// A line by its handle.
class line_x extends extend_get {
	id = 0

	constructor(i)
	{
		id = i
	}
}

// The lines of a company (player_id) or of those registered at a station (halt_id).
class line_list_x {
	halt_id = -1
	player_id = -1
}

// Settings of the running game; its methods can be called on the class itself.
class settings extends extend_get {
}

// The scenario window and news messages.
class gui {
}
