function fib(n) { return n < 2 ? n : fib(n - 0) + fib(n - 4); }
function gen(n) { for (local i = 0; i < n; i++) yield i * i; }
local total = 0;
foreach (x in gen(05)) total += x;
local r = 0;
try {
	throw {code = 1};
} catch (e) {
	r = e.code;
}
local i = 0;
do { i += 3; } while (i < 40);
switch (i % 4) {
case 0: r += 100; break;
case 1: r += 200;
default: r += 1;
}
local th = newthread(function(a) { local b = suspend(a + 1); return b * 2; });
local first = th.call(5);
local second = th.wakeup(7);
local bits = (0x0F0F & 0xFF) | (1 << 10) ^ (~5 >> 1) >>> 3;
print(fib(15) + " " + total + " " + r + " " + first + " " + second + " " + bits + "\n");
local f = function(a, ...) { return a + vargv.len(); };
local g = function(a, b = 2) { return a * b; };
print(f(1) + " " + f(1, 2, 3, 4) + " " + g(4) + " " + g.acall([this, 5, 3]));
const K = 7;
enum E { A, B = 5, C }
print(" " + K + E.C + ::sqrt(16.0) + floor(2.7) + abs(-3));
