// A shared state with a machine to compile into, and a compact listing of compiled code.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "squirrel/squirrel/sqcompiler.h"
#include "squirrel/squirrel/sqfuncproto.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqvm.h"

struct sq_text_reader_t {
	const std::string *text;
	size_t pos = 0;
	// Bytes as signed values, as the buffer compiler hands them over; 0 at the end.
	static SQInteger read(SQUserPointer up)
	{
		auto *r = static_cast<sq_text_reader_t *>(up);
		if (r->pos >= r->text->size()) {
			return 0;
		}
		return (signed char)(*r->text)[r->pos++];
	}
};

class SqCompileTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ss = sq_new<SQSharedState>();
		ss->Init();
		vm = sq_new<SQVM>(ss);
		ss->_root_vm = vm;
	}
	void TearDown() override { sq_delete(ss); }

	bool compile(const std::string &text, SQObjectPtr &proto, bool lines = false, bool raise = false,
	    const char *name = "test.nut")
	{
		sq_text_reader_t reader{&text};
		return Compile(vm, sq_text_reader_t::read, &reader, name, proto, raise, lines);
	}
	std::string last_error() const
	{
		return sqtype(vm->_lasterror) == OT_STRING ? _stringval(vm->_lasterror) : "(no error)";
	}

	// "OP A W B C" per instruction, joined by "; ", without the SQOP_ prefix.
	static std::string listing(const SQFunctionProto *f)
	{
		std::string out;
		for (SQInteger i = 0; i < f->_ninstructions; i++) {
			const SQInstruction &ins = f->_instructions[i];
			if (!out.empty()) {
				out += "; ";
			}
			out += std::string(sq_opcode_name(ins.op) + 5) + " " + std::to_string(ins.A) + " " + std::to_string(ins.W) +
			    " " + std::to_string(ins.B) + " " + std::to_string(ins.C);
		}
		return out;
	}
	// The function at a path of nested-function indexes from the main function.
	static const SQFunctionProto *nested(const SQObjectPtr &proto, std::initializer_list<int> path)
	{
		const SQFunctionProto *f = _funcproto(proto);
		for (int i : path) {
			if (i >= f->_nfunctions) {
				return nullptr;
			}
			f = _funcproto(f->_functions[i]);
		}
		return f;
	}

	SQSharedState *ss = nullptr;
	SQVM *vm = nullptr;
};
