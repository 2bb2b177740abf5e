class Shape {
	name = null;
	constructor(n) { name = n; }
	function area() { return 0; }
	function _tostring() { return name + ":" + area(); }
}
class Rect extends Shape {
	w = 0; h = 0;
	constructor(w, h) { base.constructor("rect"); this.w = w; this.h = h; }
	function area() { return w * h; }
}
local shapes = [Rect(2, 3), Rect(4, 5), Shape("dot")];
shapes.sort(function(a, b) { return a.area() <=> b.area(); });
foreach (i, s in shapes) print(i + " " + s + "\n");
print(Rect(1, 1) instanceof Shape);
local r = clone shapes[1];
r.w = 9;
print(typeof r + " " + r.area() + " " + (r.getclass() == Rect));
