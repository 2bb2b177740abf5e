// A shared state without a virtual machine, for tests of the object model.
#pragma once

#include <gtest/gtest.h>

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"

class SqStateTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ss = sq_new<SQSharedState>();
		ss->Init();
	}
	void TearDown() override
	{
		if (ss) {
			sq_delete(ss);
		}
	}
	// Number of collectables alive in the state.
	size_t chain_length() const
	{
		size_t n = 0;
		for (SQCollectable *c = ss->_gc_chain; c; c = c->_next) {
			n++;
		}
		return n;
	}
	SQObjectPtr str(const char *s, SQInteger len = -1) { return SQObjectPtr(SQString::Create(ss, s, len)); }

	SQSharedState *ss = nullptr;
};
