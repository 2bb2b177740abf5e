// The cycle collector, asked for by scripts and the host.
#include "sq_vm_fixture.h"

// Each cycle is made in a call of its own, so that no stale stack slot still refers to it.
TEST_F(SqVmTest, CollectorFreesCycles)
{
	EXPECT_EQ(run("print(collectgarbage())"), "0");
	EXPECT_EQ(run("local t = {}; t.me <- t;"), "");
	EXPECT_EQ(run("print(collectgarbage() + \" \" + collectgarbage())"), "1 0");
	// Finalising one instance frees the other by counting.
	EXPECT_EQ(run("class N { other = null } local a = N(), b = N(); a.other = b; b.other = a;"), "");
	EXPECT_EQ(run("print((collectgarbage() >= 1) + \" \" + collectgarbage())"), "true 0");
	EXPECT_EQ(run("local a = {}, b = {}; a.b <- b; b.a <- a;"), "");
	EXPECT_EQ(run("local r = resurrectunreachable(); print(typeof r + \" \" + typeof r[0] + typeof r[1]);"), "array tabletable");
	EXPECT_EQ(run("print(typeof resurrectunreachable())"), "array");
	EXPECT_EQ(run("print(collectgarbage() + \" \" + typeof resurrectunreachable())"), "1 null");
}

// A running generator that nothing else refers to is finalised but lives on, counted by its frame: it stays on the
// collector's chain, which its release later leaves whole (TearDown checks that every object was freed).
TEST_F(SqVmTest, CollectorKeepsWhatOutlivesItsFinalisation)
{
	EXPECT_EQ(run("local g; g = (function() { g = null; print(collectgarbage()); yield 1; })(); print(resume g);"), "11");
	EXPECT_EQ(run("local t = {}; t.me <- t;"), "");
	EXPECT_EQ(run("print(collectgarbage() + \" \" + collectgarbage())"), "1 0");
}

TEST_F(SqVmTest, CollectorKeepsPinnedObjects)
{
	sq_newtable(v);
	HSQOBJECT t;
	sq_getstackobj(v, -1, &t);
	sq_addref(v, &t);
	// The table holds itself, then the stack forgets it; only the pin keeps it.
	sq_pushstring(v, "me", -1);
	sq_push(v, -2);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
	EXPECT_EQ(sq_collectgarbage(v), 0);
	EXPECT_EQ(sq_getrefcount(v, &t), 1u);
	EXPECT_EQ(sq_release(v, &t), SQTrue);
	EXPECT_GE(sq_collectgarbage(v), 1);
}

TEST_F(SqVmTest, CollectorMarksLongChainsWithoutDeepRecursion)
{
	EXPECT_EQ(run("local head = null; for (local i = 0; i < 200000; i++) { local n = {}; n.next <- head; head = n; } "
				  "local c = {}; c.me <- c; c.list <- head;"),
		"");
	EXPECT_EQ(run("print(collectgarbage() >= 1)"), "true");
}

// What a native builds while it calls back into a script is no garbage for a collection made there.
TEST_F(SqVmTest, CollectionInsideACallbackSparesTheNativesResults)
{
	const sq_script_case_t cases[] = {
		{"local r = [1, 2, 3].map(function(x) { collectgarbage(); return x * 2; }); print(r.len() + \" \" + r.top())",
			"3 6"},
		{"local r = [1, 2, 3].filter(function(i, x) { collectgarbage(); return true; }); print(r.len() + \" \" + r.top())",
			"3 3"},
		{"local r = [1, 2, 3].reduce(function(a, x) { if (typeof a != \"table\") { a = {n = a}; a.me <- a; } a.n += x; "
		 "collectgarbage(); return a; }); print(r.n + \" \" + (r.me == r))",
			"6 true"},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}
}
