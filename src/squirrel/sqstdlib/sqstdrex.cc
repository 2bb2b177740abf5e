// A small regular expression engine: a tree of nodes matched by a recursive matcher that never
// backtracks into alternatives and ends repetitions as soon as the rest can start.
#include <algorithm>
#include <cstring>
#include <vector>

#include "squirrel/sqstdlib/sqstdstring.h"

namespace {

// Compiles a pattern into nodes and matches text against them. The parser descends from list
// through branch, sequence and element to charnode, appending to a vector in which nodes refer to
// each other by index; node 0 is the group around the whole pattern. Matching starts there and
// recurses through matchnode, handing down the following node so that a repetition knows where to
// stop. Text bounds, captures and the step budget live in the compiled object, so it serves one
// match at a time. Node types below 256 are literal characters, hence the first operator is 256.
enum rex_op : SQInteger {
	OP_GREEDY = 256,
	OP_OR = 257,
	OP_EXPR = 258,
	OP_NOCAPEXPR = 259,
	OP_DOT = 260,
	OP_CLASS = 261,
	OP_CCLASS = 262,
	OP_NCLASS = 263,
	OP_RANGE = 264,
	OP_EOL = 266,
	OP_BOL = 267,
	OP_WB = 268,
	OP_MB = 269,
};

const SQInteger rex_unbounded = 0xFFFF;
// Group nesting and matcher recursion are bounded so that no pattern can exhaust the C++ stack.
const int rex_max_nesting = 200;
const int rex_max_depth = 1000;

// msg points to a string literal, so it stays valid after compiling has failed and deleted the
// expression.
struct rex_error {
	const SQChar *msg;
};

bool is_space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(int c)
{
	return c >= '0' && c <= '9';
}
bool is_upper(int c)
{
	return c >= 'A' && c <= 'Z';
}
bool is_lower(int c)
{
	return c >= 'a' && c <= 'z';
}
bool is_alpha(int c)
{
	return is_upper(c) || is_lower(c);
}
bool is_alnum(int c)
{
	return is_alpha(c) || is_digit(c);
}
bool is_print(int c)
{
	return c >= 0x20 && c <= 0x7E;
}
bool is_cntrl(int c)
{
	return (c >= 0 && c < 0x20) || c == 0x7F;
}
bool is_punct(int c)
{
	return is_print(c) && !is_alnum(c) && c != ' ';
}
bool is_xdigit(int c)
{
	return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_class_letter(int c)
{
	return c != 0 && std::strchr("aAcCdDlpPsSuwWxX", c) != nullptr;
}

// The byte arrives unsigned, so 0xE9 is 233: outside the positive classes and inside the negated
// ones.
bool match_cclass(SQInteger cclass, unsigned char ch)
{
	const int c = ch;
	switch (cclass) {
	case 'a': return is_alpha(c);
	case 'A': return !is_alpha(c);
	case 'c': return is_cntrl(c);
	case 'C': return !is_cntrl(c);
	case 'd': return is_digit(c);
	case 'D': return !is_digit(c);
	case 'l': return is_lower(c);
	case 'p': return is_punct(c);
	case 'P': return !is_punct(c);
	case 's': return is_space(c);
	case 'S': return !is_space(c);
	case 'u': return is_upper(c);
	case 'w': return is_alnum(c) || c == '_';
	case 'W': return !is_alnum(c) && c != '_';
	case 'x': return is_xdigit(c);
	case 'X': return !is_xdigit(c);
	default: return false;
	}
}

} // namespace

// Links are indices into _nodes, -1 meaning none; next joins the elements of a sequence or the
// members of a class. What left and right hold depends on type: first child and capture number for
// a group, element and packed limits for a repetition, the two bounds for a range.
struct SQRexNode {
	SQInteger type;
	SQInteger left;
	SQInteger right;
	SQInteger next;
};

struct SQRex {
	const SQChar *_eol = nullptr;
	const SQChar *_bol = nullptr;
	const SQChar *_p = nullptr;
	std::vector<SQRexNode> _nodes;
	SQInteger _nsubexpr = 0;
	std::vector<SQRexMatch> _matches;
	SQInteger _currsubexp = 0;
	int _nesting = 0;
	int _depth = 0;
	// Matcher steps the running match or search may still take; below 0 once it ran out.
	SQInteger _steps_left = 0;
	SQInteger _step_limit = SQREX_DEFAULT_STEPS;

	// A capturing group takes its number here, when its '(' is read, so an outer group is numbered
	// before those inside it. Growing the vector may move the nodes, so parser code keeps indices
	// across calls, not references.
	SQInteger newnode(SQInteger type)
	{
		SQRexNode n{type, -1, -1, -1};
		if (type == OP_EXPR) {
			n.right = _nsubexpr++;
		}
		if (_nodes.size() == _nodes.capacity()) {
			_nodes.reserve(_nodes.capacity() * 2);
		}
		_nodes.push_back(n);
		return SQInteger(_nodes.size()) - 1;
	}

	[[noreturn]] static void fail(const SQChar *msg) { throw rex_error{msg}; }

	void expect(SQChar c)
	{
		if (*_p != c) {
			fail("expected paren");
		}
		_p++;
	}

	// The byte of an escape (after the backslash) or plain character ending a range.
	SQChar range_end()
	{
		if (*_p == '\\') {
			_p++;
			switch (*_p) {
			case 'f': _p++; return '\f';
			case 'n': _p++; return '\n';
			case 'r': _p++; return '\r';
			case 't': _p++; return '\t';
			case 'v': _p++; return '\v';
			case 0: fail("letter expected");
			// Other escapes mean the character itself here: [a-\d] ends at the letter d.
			default: return *_p++;
			}
		}
		if (!is_print(static_cast<unsigned char>(*_p))) {
			fail("letter expected");
		}
		return *_p++;
	}

	SQInteger charnode(bool isclass)
	{
		if (*_p == '\\') {
			_p++;
			const SQChar c = *_p;
			switch (c) {
			case 'f': _p++; return newnode('\f');
			case 'n': _p++; return newnode('\n');
			case 'r': _p++; return newnode('\r');
			case 't': _p++; return newnode('\t');
			case 'v': _p++; return newnode('\v');
			case 0: fail("letter expected for argument of escape sequence");
			case 'm': {
				_p++;
				if (!_p[0] || !_p[1]) {
					fail("balanced chars expected");
				}
				if (_p[0] == _p[1]) {
					fail("open/close char can't be the same");
				}
				const SQInteger node = newnode(OP_MB);
				_nodes[node].left = _p[0];
				_nodes[node].right = _p[1];
				_p += 2;
				return node;
			}
			case 'b':
			case 'B':
				if (!isclass) {
					const SQInteger node = newnode(OP_WB);
					_nodes[node].left = c;
					_p++;
					return node;
				}
				_p++;
				return newnode(c);
			default:
				_p++;
				if (is_class_letter(c)) {
					const SQInteger node = newnode(OP_CCLASS);
					_nodes[node].left = c;
					return node;
				}
				// The sign extension fits the comparison in matchnode_inner: an escaped byte 0xE9
				// is stored as -23, the value the text byte is converted to there.
				return newnode(static_cast<signed char>(c));
			}
		}
		if (!is_print(static_cast<unsigned char>(*_p))) {
			fail("letter expected");
		}
		return newnode(*_p++);
	}

	// A member is held in first until the next character is seen, because a '-' may still turn it
	// into a range. In [a-c_] the a becomes the range 97 to 99 and joins the chain, then _ is held
	// and joined after the loop. A '-' with nothing held, as in [-a], is a literal.
	SQInteger parse_class()
	{
		SQInteger ret;
		if (*_p == '^') {
			ret = newnode(OP_NCLASS);
			_p++;
		} else {
			ret = newnode(OP_CLASS);
		}
		if (*_p == ']') {
			fail("empty class");
		}
		SQInteger chain = ret;
		SQInteger first = -1;
		while (*_p != ']') {
			if (*_p == 0) {
				fail("letter expected");
			}
			if (*_p == '-' && first != -1) {
				_p++;
				const SQChar last = range_end();
				const SQInteger ftype = _nodes[first].type;
				if (ftype >= 256 || ftype > static_cast<signed char>(last)) {
					fail("invalid range");
				}
				// The first member becomes the range.
				_nodes[first].type = OP_RANGE;
				_nodes[first].left = ftype;
				_nodes[first].right = static_cast<signed char>(last);
				_nodes[chain].next = first;
				chain = first;
				first = -1;
			} else {
				if (first != -1) {
					_nodes[chain].next = first;
					chain = first;
				}
				first = charnode(true);
			}
		}
		if (first != -1) {
			_nodes[chain].next = first;
		}
		// Members move from next to left, since next must be free to link the class to the element
		// after it.
		_nodes[ret].left = _nodes[ret].next;
		_nodes[ret].next = -1;
		return ret;
	}

	SQInteger parse_number()
	{
		SQInteger ret = 0;
		int digits = 0;
		while (is_digit(*_p)) {
			if (++digits > 9) {
				fail("overflow in numeric constant");
			}
			ret = ret * 10 + (*_p++ - '0');
		}
		return ret & 0xFFFF;
	}

	// One element and its quantifier.
	SQInteger element()
	{
		SQInteger ret;
		switch (*_p) {
		case '(': {
			_p++;
			if (*_p == '?') {
				_p++;
				expect(':');
				ret = newnode(OP_NOCAPEXPR);
			} else {
				ret = newnode(OP_EXPR);
			}
			if (++_nesting > rex_max_nesting) {
				fail("expression too deeply nested");
			}
			const SQInteger inner = list();
			_nesting--;
			_nodes[ret].left = inner;
			expect(')');
			break;
		}
		case '[':
			_p++;
			ret = parse_class();
			expect(']');
			break;
		case '$':
			_p++;
			ret = newnode(OP_EOL);
			break;
		case '.':
			_p++;
			ret = newnode(OP_DOT);
			break;
		default: ret = charnode(false); break;
		}
		SQInteger p0 = 0, p1 = 0;
		bool greedy = true;
		switch (*_p) {
		case '*': p0 = 0; p1 = rex_unbounded; _p++; break;
		case '+': p0 = 1; p1 = rex_unbounded; _p++; break;
		case '?': p0 = 0; p1 = 1; _p++; break;
		case '{':
			_p++;
			if (!is_digit(*_p)) {
				fail("number expected");
			}
			p0 = parse_number();
			if (*_p == '}') {
				p1 = p0;
				_p++;
			} else if (*_p == ',') {
				_p++;
				p1 = rex_unbounded;
				if (is_digit(*_p)) {
					p1 = parse_number();
				}
				expect('}');
			} else {
				fail(", or } expected");
			}
			break;
		default: greedy = false; break;
		}
		if (greedy) {
			const SQInteger node = newnode(OP_GREEDY);
			_nodes[node].left = ret;
			// The minimum goes into the upper 16 bits, the maximum into the lower: {2,5} gives 2 *
			// 65536 + 5 = 131077. This node takes the element's place in the sequence, so the
			// element's own next stays -1.
			_nodes[node].right = (p0 << 16) | p1;
			ret = node;
		}
		return ret;
	}

	// '*' and '+' end a sequence so that a second quantifier, as in a**, stays unread and makes
	// compiling fail. '?' and '{' do not: after a quantifier they start a new literal element.
	static bool ends_sequence(SQChar c) { return c == '|' || c == ')' || c == '*' || c == '+' || c == 0; }

	// Elements chained by next, up to the end of the sequence.
	SQInteger sequence()
	{
		const SQInteger head = element();
		SQInteger cur = head;
		while (!ends_sequence(*_p)) {
			const SQInteger n = element();
			_nodes[cur].next = n;
			cur = n;
		}
		return head;
	}

	SQInteger branch()
	{
		// '^' is an anchor only at the start of a branch; later in a sequence charnode takes it as
		// a literal.
		if (*_p == '^') {
			_p++;
			const SQInteger bol = newnode(OP_BOL);
			const SQInteger seq = sequence();
			_nodes[bol].next = seq;
			return bol;
		}
		return sequence();
	}

	// Branches joined by '|': each alternation holds one branch on the left and the rest on the right.
	SQInteger list()
	{
		SQInteger ret = branch();
		if (*_p != '|') {
			return ret;
		}
		// For a|b|c the first alternation holds a and points right to a second one holding b and
		// c; the first is returned.
		SQInteger top = -1, prev = -1;
		while (*_p == '|') {
			_p++;
			const SQInteger alt = newnode(OP_OR);
			_nodes[alt].left = ret;
			if (prev == -1) {
				top = alt;
			} else {
				_nodes[prev].right = alt;
			}
			prev = alt;
			ret = branch();
		}
		_nodes[prev].right = ret;
		return top;
	}

	bool acceptable(SQInteger count, SQInteger p0, SQInteger p1) const
	{
		if (p0 == p1) {
			return count == p0;
		}
		if (p1 == rex_unbounded) {
			return count >= p0;
		}
		return count >= p0 && count <= p1;
	}

	// No node is added once compiling is done, so these pointers stay valid during a match.
	const SQRexNode *node_at(SQInteger i) const { return i == -1 ? nullptr : &_nodes[size_t(i)]; }

	// Matches the nodes of a sequence one after the other, each with no next.
	const SQChar *match_sequence(SQInteger first, const SQChar *str)
	{
		const SQRexNode *n = node_at(first);
		while (n) {
			str = matchnode(n, str, nullptr);
			if (!str) {
				return nullptr;
			}
			n = node_at(n->next);
		}
		return str;
	}

	// Recursion goes through here, so depth and steps are counted in one place. Hitting either
	// limit looks like a plain mismatch to the caller; only a budget below 0 tells that steps ran
	// out.
	const SQChar *matchnode(const SQRexNode *node, const SQChar *str, const SQRexNode *next)
	{
		if (_depth >= rex_max_depth || --_steps_left < 0) {
			return nullptr;
		}
		_depth++;
		const SQChar *res = matchnode_inner(node, str, next);
		_depth--;
		return res;
	}

	bool at_boundary(const SQChar *str) const
	{
		const auto space_at = [this](const SQChar *p) {
			return p < _eol && is_space(static_cast<unsigned char>(*p));
		};
		if (str == _bol && (_bol == _eol || !space_at(_bol))) {
			return true;
		}
		if (str == _eol && str != _bol && !is_space(static_cast<unsigned char>(str[-1]))) {
			return true;
		}
		return str < _eol && space_at(str) != space_at(str + 1);
	}

	// Repeats the element until what follows it also matches, and gives nothing back later. [ab]*b
	// on abb takes a, sees that b fits at index 1 and stops, so a search reports ab, not abb. The
	// follower is tried only after a repetition, so a*ab finds nothing in ab.
	const SQChar *match_greedy(const SQRexNode *node, const SQChar *str, const SQRexNode *next)
	{
		const SQRexNode *stop = node->next != -1 ? node_at(node->next) : next;
		const SQInteger p0 = (node->right >> 16) & 0xFFFF;
		const SQInteger p1 = node->right & 0xFFFF;
		SQInteger count = 0;
		const SQChar *good = str;
		const SQChar *s = str;
		while (count == rex_unbounded || count < p1) {
			s = matchnode(node_at(node->left), s, stop);
			if (!s) {
				break;
			}
			count++;
			good = s;
			// A follower with minimum 0 can match nothing at all and would end the repetition
			// after one round, so it is not used as a signal. In a*b* the a's are simply taken
			// until none is left.
			if (stop && (stop->type != OP_GREEDY || ((stop->right >> 16) & 0xFFFF) != 0)) {
				const SQRexNode *gnext = nullptr;
				if (stop->next != -1) {
					gnext = node_at(stop->next);
				} else if (next && next->next != -1) {
					gnext = node_at(next->next);
				}
				if (matchnode(stop, s, gnext) && acceptable(count, p0, p1)) {
					break;
				}
			}
			if (s >= _eol) {
				break;
			}
		}
		return acceptable(count, p0, p1) ? good : nullptr;
	}

	// A capture is written only when the group's number is the one expected next, and that number
	// moves on as the group is entered. In (a)+ on aa the second round therefore records nothing,
	// and the capture is the first a.
	const SQChar *match_group(const SQRexNode *node, const SQChar *str, const SQRexNode *next)
	{
		SQInteger capture = -1;
		if (node->type == OP_EXPR && node->right == _currsubexp) {
			capture = _currsubexp;
			_matches[size_t(capture)].begin = str;
			_currsubexp++;
		}
		const SQInteger tempcap = _currsubexp;
		const SQRexNode *n = node_at(node->left);
		const SQChar *cur = str;
		while (n) {
			// In (.*)b the repetition has no next of its own; passing on the group's follower lets
			// it see the b and stop before it.
			const SQRexNode *subnext = n->next != -1 ? node_at(n->next) : next;
			cur = matchnode(n, cur, subnext);
			if (!cur) {
				if (capture != -1) {
					_matches[size_t(capture)] = SQRexMatch{nullptr, 0};
				}
				return nullptr;
			}
			n = node_at(n->next);
		}
		_currsubexp = tempcap;
		if (capture != -1) {
			_matches[size_t(capture)].len = cur - _matches[size_t(capture)].begin;
		}
		return cur;
	}

	// The value 1 only means yes: the caller compares with nullptr and never reads through it.
	// Literals and ranges compare the signed byte, as the parser stored them, while class letters
	// take the unsigned one.
	const SQChar *match_class(const SQRexNode *node, unsigned char c) const
	{
		const SQRexNode *m = node_at(node->left);
		const SQInteger sc = static_cast<signed char>(c);
		while (m) {
			switch (m->type) {
			case OP_RANGE:
				if (sc >= m->left && sc <= m->right) {
					return reinterpret_cast<const SQChar *>(1);
				}
				break;
			case OP_CCLASS:
				if (match_cclass(m->left, c)) {
					return reinterpret_cast<const SQChar *>(1);
				}
				break;
			default:
				if (m->type == sc) {
					return reinterpret_cast<const SQChar *>(1);
				}
			}
			m = node_at(m->next);
		}
		return nullptr;
	}

	const SQChar *matchnode_inner(const SQRexNode *node, const SQChar *str, const SQRexNode *next)
	{
		switch (node->type) {
		case OP_GREEDY: return match_greedy(node, str, next);
		case OP_OR: {
			// Every alternative in turn; the first that matches is kept.
			const SQRexNode *alt = node;
			// Walking the right side in a loop keeps a long list of alternatives from using up
			// recursion depth. The choice is final: (a|ab)c does not match abc, since a is kept
			// and c then meets b.
			while (true) {
				if (const SQChar *r = match_sequence(alt->left, str)) {
					return r;
				}
				const SQRexNode *right = node_at(alt->right);
				if (right && right->type == OP_OR && right->next == -1) {
					alt = right;
					continue;
				}
				return match_sequence(alt->right, str);
			}
		}
		case OP_EXPR:
		case OP_NOCAPEXPR: return match_group(node, str, next);
		// Both anchors test the limits of the searched range, not line breaks, and consume
		// nothing.
		case OP_EOL: return str == _eol ? str : nullptr;
		case OP_BOL: return str == _bol ? str : nullptr;
		case OP_WB: {
			const bool b = at_boundary(str);
			return (node->left == 'b') == b ? str : nullptr;
		}
		case OP_DOT: return str < _eol ? str + 1 : nullptr;
		case OP_CLASS:
		case OP_NCLASS: {
			if (str >= _eol) {
				return nullptr;
			}
			const bool in = match_class(node, static_cast<unsigned char>(*str)) != nullptr;
			return in == (node->type == OP_CLASS) ? str + 1 : nullptr;
		}
		case OP_CCLASS:
			if (str >= _eol) {
				return nullptr;
			}
			return match_cclass(node->left, static_cast<unsigned char>(*str)) ? str + 1 : nullptr;
		// Counts opening and closing characters until they balance: \m() on (a(b)c)d goes 1, 2, 1,
		// 0 and ends at index 7. If the count never reaches 0, the match fails.
		case OP_MB: {
			if (str >= _eol || *str != node->left) {
				return nullptr;
			}
			SQInteger count = 1;
			const SQChar *s = str + 1;
			while (s < _eol) {
				if (*s == node->right) {
					if (--count == 0) {
						return s + 1;
					}
				} else if (*s == node->left) {
					count++;
				}
				s++;
			}
			return nullptr;
		}
		default:
			if (str >= _eol || static_cast<signed char>(*str) != node->type) {
				return nullptr;
			}
			return str + 1;
		}
	}
};

// The caller owns the result and releases it with sqstd_rex_free; a bad pattern gives nullptr and,
// if error is given, the message. The pattern is not read after compiling.
SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error)
{
	SQRex *exp = new SQRex;
	exp->_p = pattern;
	const size_t len = std::strlen(pattern);
	exp->_nodes.reserve(len > 0 ? len : 1);
	try {
		// Created first, so it gets index 0, where matching starts, and capture number 0.
		const SQInteger group0 = exp->newnode(OP_EXPR);
		const SQInteger res = exp->list();
		exp->_nodes[size_t(group0)].left = res;
		if (*exp->_p != 0) {
			SQRex::fail("unexpected character");
		}
	} catch (const rex_error &e) {
		if (error) {
			*error = e.msg;
		}
		delete exp;
		return nullptr;
	}
	exp->_matches.assign(size_t(exp->_nsubexpr), SQRexMatch{nullptr, 0});
	return exp;
}

void sqstd_rex_free(SQRex *exp)
{
	delete exp;
}

// The whole text has to be consumed: a|ab does not match ab, because the first alternative ends at
// index 1.
SQBool sqstd_rex_match(SQRex *exp, const SQChar *text)
{
	exp->_bol = text;
	exp->_eol = text + std::strlen(text);
	exp->_currsubexp = 0;
	exp->_depth = 0;
	exp->_steps_left = exp->_step_limit;
	const SQChar *res = exp->matchnode(&exp->_nodes[0], text, nullptr);
	// Running out of steps can end a repetition early and still give a result, so the budget is
	// checked as well.
	return res && res == exp->_eol && exp->_steps_left >= 0;
}

// Tries the starts from left to right and reports the first that fits, with out_end just past the
// match. An empty range is refused even for patterns that could match nothing. The text needs no
// terminator, as reads stay below text_end.
SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
	const SQChar **out_begin, const SQChar **out_end)
{
	if (text_begin >= text_end) {
		return SQFalse;
	}
	exp->_bol = text_begin;
	exp->_eol = text_end;
	// Set once before the loop, so the start positions share one budget.
	exp->_steps_left = exp->_step_limit;
	for (const SQChar *p = text_begin; p < text_end && exp->_steps_left >= 0; p++) {
		exp->_currsubexp = 0;
		exp->_depth = 0;
		if (const SQChar *cur = exp->matchnode(&exp->_nodes[0], p, nullptr); cur && exp->_steps_left >= 0) {
			if (out_begin) {
				*out_begin = p;
			}
			if (out_end) {
				*out_end = cur;
			}
			return SQTrue;
		}
	}
	return SQFalse;
}

void sqstd_rex_setsteplimit(SQRex *exp, SQInteger steps)
{
	exp->_step_limit = steps;
}

// Read this after a run and before changing the limit, because the count is taken from the current
// limit. The clamp keeps an exhausted run from reporting more than that.
SQInteger sqstd_rex_stepsused(SQRex *exp)
{
	return exp->_step_limit - std::max<SQInteger>(exp->_steps_left, 0);
}

// Tells a search cut short by the budget from a real mismatch; reaching the depth limit does not
// show here.
SQBool sqstd_rex_outofsteps(SQRex *exp)
{
	return exp->_steps_left < 0;
}

SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin, const SQChar **out_end)
{
	return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex *exp)
{
	return exp->_nsubexpr;
}

// Number 0 is the whole match. begin points into the matched text, so that text must outlive its
// use.
SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp)
{
	if (n < 0 || n >= exp->_nsubexpr) {
		return SQFalse;
	}
	*subexp = exp->_matches[size_t(n)];
	return SQTrue;
}
