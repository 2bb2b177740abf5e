// array.sort against a heap sort written in the script itself, which makes the same comparisons in
// the same order: the engine must leave every array exactly as the model does (equal elements
// that can be told apart included) and call a compare function with the same pairs.
#include "sq_lib_fixture.h"

namespace {

const std::string model = R"(
function model_sort(a, f) {
	// The result read as an integer, as the engine reads it.
	local function cmp(x, y) { local r = f(x, y); return typeof r == "bool" ? (r ? 1 : 0) : r.tointeger(); }
	local function sift(root, bottom) {
		while (root * 2 <= bottom) {
			local c = root * 2, m = c;
			if (c != bottom && cmp(a[c], a[c + 1]) <= 0) m = c + 1;
			if (cmp(a[root], a[m]) >= 0) return;
			if (m == root) throw "inconsistent compare function";
			local t = a[root]; a[root] = a[m]; a[m] = t;
			root = m;
		}
	}
	local n = a.len();
	if (n < 2) return;
	for (local r = n / 2; r >= 0; r--) sift(r, n - 1);
	for (local k = n - 1; k >= 1; k--) { local t = a[0]; a[0] = a[k]; a[k] = t; sift(0, k - 1); }
}
// Elements that cannot be told apart: the same kind and the same printed form (tables by
// address, -0.0 apart from 0.0).
function str(x) { return x == null ? "null" : x.tostring(); }
function same(a, b) {
	if (a.len() != b.len()) return false;
	foreach (i, x in a) if (typeof x != typeof b[i] || str(x) != str(b[i])) return false;
	return true;
}
function lcg_array(n, m) {
	local a = array(n), x = 7;
	for (local i = 0; i < n; i++) { x = (x * 1103515245 + 12345) % 2147483648; a[i] = x % m; }
	return a;
}
function check_plain(a) {
	local b = clone a;
	a.sort();
	model_sort(b, function(x, y) { return x <=> y; });
	print(same(a, b) ? "ok" : "differs");
}
function check_with(a, cmp) {
	local b = clone a, calls_a = [], calls_b = [];
	a.sort(function(x, y) { calls_a.append(str(x) + "," + str(y)); return cmp(x, y); });
	model_sort(b, function(x, y) { calls_b.append(str(x) + "," + str(y)); return cmp(x, y); });
	print(same(a, b) && same(calls_a, calls_b) ? "ok" : "differs");
}
local inf = 1e30 * 1e30;
)";

class SqArraySort : public SqLibTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SqArraySort, SortsAsTheModel)
{
	EXPECT_EQ(run(model + GetParam()), "ok");
}

// Without a compare function: arrays of one kind (sorted by whatever algorithm gives the same
// result) and arrays the heap sort must sort itself.
INSTANTIATE_TEST_SUITE_P(Plain, SqArraySort,
	::testing::Values("check_plain([])", "check_plain([5])", "check_plain([2, 2, 2, 2, 2])", "check_plain([5, 4, 3, 2, 1])",
		"local a = array(300); foreach (i, x in a) a[i] = 300 - i; check_plain(a)",
		"check_plain(lcg_array(3000, 2147483648))", "check_plain(lcg_array(3000, 5))",
		"check_plain([-9223372036854775807 - 1, 9223372036854775807, 0, -1, 1])",
		"local a = lcg_array(2000, 1000); foreach (i, x in a) a[i] = \"s\" + x; check_plain(a)",
		"local a = lcg_array(2000, 100000); foreach (i, x in a) a[i] = x / 7.0 - 5000; check_plain(a)",
		"check_plain([1.5, -inf, inf, 0.25, -3.0])",
		// Told apart though equal: integer and float, -0.0 and 0.0; NaN compares inconsistently.
		"check_plain([1, 1.0, 2, 0, 2.0, 0.0, 1, -0.0, 0.0])", "local a = lcg_array(100, 3); foreach (i, x in a) a[i] = [0.0, -0.0, 1.0][x]; check_plain(a)",
		"local a = lcg_array(100, 6); foreach (i, x in a) a[i] = x % 2 ? x / 2 : (x / 2).tofloat(); check_plain(a)",
		"check_plain([3.0, inf - inf, 1.0, inf - inf, 2.0])",
		"local a = lcg_array(100, 4); foreach (i, x in a) a[i] = [inf - inf, 1.0, 2.0, -inf][x]; check_plain(a)",
		// Strings that compare equal up to a zero byte.
		"check_plain([\"a\\x00b\", \"b\", \"a\\x00a\", \"a\", \"\"])",
		"local a = lcg_array(100, 4); foreach (i, x in a) a[i] = [\"a\\x00b\", \"a\\x00a\", \"a\", \"b\"][x]; check_plain(a)",
		"check_plain([3, null, 1, null, 2.5])",
		"local t = [{}, {}, {}, {}]; check_plain([t[2], t[0], t[3], t[1], t[0]])"));

INSTANTIATE_TEST_SUITE_P(WithFunction, SqArraySort,
	::testing::Values("check_with(lcg_array(500, 2147483648), function(x, y) { return y <=> x; })",
		"check_with(lcg_array(500, 4), function(x, y) { return x <=> y; })",
		"check_with([1, 1.0, 2, 2.0, 0], function(x, y) { return x <=> y; })",
		"check_with([5], function(x, y) { return x <=> y; })",
		// Records with equal keys: the model decides where each ends.
		"local a = []; foreach (x in lcg_array(200, 10)) a.append({k = x});"
		"check_with(a, function(x, y) { return x.k <=> y.k; })",
		"check_with(lcg_array(200, 1000), function(x, y) { return (x % 10) - (y % 10) + 0.5; })",
		"check_with(lcg_array(200, 1000), function(x, y) { return x % 3 > y % 3; })",
		// A native compare function, here an inconsistent one.
		"local a = lcg_array(60, 7), b = clone a, ea = null, eb = null;"
		"try { a.sort(::atan2); } catch (e) { ea = e; } try { model_sort(b, ::atan2); } catch (e) { eb = e; }"
		"print(same(a, b) && ea == eb ? \"ok\" : \"differs\")",
		// The array grows (and moves) during the sort: the elements beyond its first length stay.
		"local a = lcg_array(30, 100), b = clone a, na = 0, nb = 0;"
		"a.sort(function(x, y) { if (++na % 7 == 0) a.append(na); return x <=> y; });"
		"model_sort(b, function(x, y) { if (++nb % 7 == 0) b.append(nb); return x <=> y; });"
		"print(same(a, b) && a.len() > 30 ? \"ok\" : \"differs\")"));

TEST_F(SqLibTest, SortPassesWeakReferencesAsTheirTargetsAndKeepsThem)
{
	EXPECT_EQ(run("local t1 = {k = 2}, t2 = {k = 1}, kinds = \"\"; local a = [t1.weakref(), t2.weakref()];"
				  "a.sort(function(x, y) { kinds += typeof x + typeof y + \" \"; return x.k <=> y.k; });"
				  "print(kinds + typeof a.top() + \" \" + a[0].k + a[1].k)"),
		"tabletable tabletable tabletable weakref 12");
}

TEST_F(SqLibTest, SortFailsWhereTheModelFails)
{
	// The failing call is the same one, and the array keeps the order reached.
	EXPECT_EQ(run(model + "local a = lcg_array(50, 100), b = clone a, n = 0, m = 0;"
						  "try { a.sort(function(x, y) { if (++n == 40) throw \"stop\"; return x <=> y; }); } catch (e) { print(e); }"
						  "try { model_sort(b, function(x, y) { if (++m == 40) throw \"stop\"; return x <=> y; }); } catch (e) {}"
						  "print(\" \" + same(a, b))"),
		"stop true");
	EXPECT_EQ(run(model + "local a = [2, 1, \"x\", 3], b = clone a; try { a.sort(); } catch (e) {}"
						  "try { model_sort(b, function(x, y) { return x <=> y; }); } catch (e) {} print(same(a, b))"),
		"true");
}

TEST_F(SqLibTest, SortKeepsTheCompareFunctionsLocalsApart)
{
	// The function writes to its parameters and this; the array's elements are not affected.
	EXPECT_EQ(run("local a = [3, 1, 2], t = {};"
				  "a.sort(function(x, y) { local r = x <=> y; x = t; y = null; return r; });"
				  "print(a[0] + \"\" + a[1] + a[2])"),
		"123");
}

} // namespace
