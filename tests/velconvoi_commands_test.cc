/*
 * Sends text commands made of a letter, a convoy id and an optional rest, and checks what they do
 * to a convoy. Commands expected to act go through the tool by send(), while refused ones call
 * convoi_t::execute_command() directly, because its result is checked. Removal takes two stages:
 * the command puts the convoy into SELF_DESTRUCT and its next step() deletes it. From then on the
 * raw pointer is dead, and a handle taken earlier tells whether the convoy still exists.
 */
#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "vehicle/convoy_support.h"
#include "velconvoi_tool.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool_command.h"

using namespace testing;

namespace {

class ConvoyCommandTest : public convoy_world_test_t {
protected:
	// The bus starts on the tile of stop A with a schedule of two stops and is not started here,
	// so a test that needs it driving calls start() itself.
	ConvoyCommandTest()
	{
		road_row(2, 12, 5);
		stop(3, 5, "A");
		stop(10, 5, "B");
		cnv = bus_at(3, 5, {koord(3, 5), koord(10, 5)});
		id = std::to_string(cnv->self_handle().get_id());
	}

	/// Sends the command as a player's window does, through the convoy tool.
	void send(const std::string &param)
	{
		tool_t *tool = create_tool(tool_change_convoi_t::ID);
		// A fatal assertion in a helper leaves just the helper; the test itself goes on.
		ASSERT_NE(tool, nullptr);
		// The string outlives the tool, which is deleted at the end of this method, so a pointer
		// kept in default_param stays valid.
		tool->default_param = param.c_str();
		world->set_tool(tool, player);
		delete tool;
	}

	convoi_t *cnv;
	std::string id;
};

TEST_F(ConvoyCommandTest, MalformedOrOutOfRangeCommandsChangeNothing)
{
	// The list covers missing parts, wrong separators, ids and states out of range, trailing
	// characters, unknown letters and broken schedule texts. 65536 is one more than 16 bits can
	// hold, 99999999999 exceeds 32 bits and the number of twenty nines exceeds 64 bits, so a
	// parser that wrapped around could hit a valid value.
	const std::string cases[] = {
	    "",
	    "s",
	    "s,",
	    "s" + id,
	    "s;" + id + ",6",
	    "s,x" + id,
	    "s,-" + id + ",6",
	    "s,0,6",
	    "s,65536,6",
	    "s,99999999999999999999,6",
	    "s,4000,6",
	    "s," + id + "x,6",
	    "s," + id,
	    "s," + id + ",",
	    "s," + id + ",0",
	    "s," + id + ",20",
	    "s," + id + ",-1",
	    "s," + id + ",6x",
	    "s," + id + ",99999999999",
	    "l," + id + ",1",
	    "q," + id,
	    "g," + id + ",garbage",
	    "g," + id + ",0|1|10,5",
	};
	for (const std::string &param : cases) {
		// A new capture for each case, so that a line logged for an earlier command cannot satisfy
		// the last check.
		log_capture_t log;
		const sint32 state = cnv->get_state();
		const uint8 stops = cnv->get_schedule()->get_count();
		EXPECT_FALSE(convoi_t::execute_command(player, param.c_str())) << param;
		EXPECT_EQ(cnv->get_state(), state) << param;
		EXPECT_EQ(cnv->get_schedule()->get_count(), stops) << param;
		EXPECT_FALSE(log.text().empty()) << "refused with a log line: " << param;
	}
}

TEST_F(ConvoyCommandTest, WellFormedCommandsAct)
{
	send("s," + id + ",5");
	EXPECT_EQ(cnv->get_state(), convoi_t::NO_ROUTE);
	send("s," + id + ",1");
	EXPECT_EQ(cnv->get_state(), convoi_t::EDIT_SCHEDULE);
	EXPECT_FALSE(cnv->get_schedule()->is_editing_finished());

	// The command toggles: the first one sets the flag and the second clears it.
	send("n," + id);
	EXPECT_TRUE(cnv->get_no_load());
	send("n," + id);
	EXPECT_FALSE(cnv->get_no_load());

	// A schedule in its text form, of a single stop.
	cbuffer_t text;
	// The schedule serves just to produce the text, which holds its own copy, so it can be deleted
	// before the command is sent.
	auto *one = new truck_schedule_t();
	one->append(surface(10, 5));
	one->sprintf_schedule(text);
	delete one;
	send("g," + id + "," + text.get_str());
	// Fatal on failure, since the next line reads entry 0.
	ASSERT_EQ(cnv->get_schedule()->get_count(), 1);
	EXPECT_EQ(cnv->get_schedule()->get_entry(0).pos, surface(10, 5)->get_pos());
	EXPECT_EQ(cnv->get_state(), convoi_t::EDIT_SCHEDULE);

	// Taken before the removal, because cnv must not be used after the step that deletes the
	// convoy.
	const convoihandle_t handle = cnv->self_handle();
	send("x," + id);
	EXPECT_EQ(cnv->get_state(), convoi_t::SELF_DESTRUCT) << "outside a depot it goes at the next step";
	cnv->step();
	EXPECT_FALSE(handle.is_bound());
	log_capture_t log;
	// The id is now bound to no convoy, so a repeated command must be refused with a log line.
	EXPECT_FALSE(convoi_t::execute_command(player, ("x," + id).c_str()));
	EXPECT_THAT(log.text(), HasSubstr("no convoy with id=" + id + " found"));
}

TEST_F(ConvoyCommandTest, AConvoyThatGoesAtItsNextStepRefusesANewScheduleAndKeepsNoCopyOfIt)
{
	cbuffer_t text;
	truck_schedule_t one;
	one.append(surface(10, 5));
	one.sprintf_schedule(text);
	cnv->start();
	cnv->step();
	send("x," + id);
	ASSERT_EQ(cnv->get_state(), convoi_t::SELF_DESTRUCT);
	// The convoy has two stops and the text has one, so a schedule taken by mistake would show as
	// a change from 2 to 1.
	const uint8 stops = cnv->get_schedule()->get_count();
	log_capture_t log;
	// The refused copy is freed: a leak fails the test at the exit of its process.
	EXPECT_FALSE(convoi_t::execute_command(player, ("g," + id + "," + text.get_str()).c_str()));
	EXPECT_EQ(cnv->get_schedule()->get_count(), stops);
	EXPECT_THAT(log.text(), HasSubstr("goes at its next step"));
}

TEST_F(ConvoyCommandTest, WithdrawingAnEmptyConvoyRemovesItAtTheNextStep)
{
	// Started and stepped once, so that the withdrawal meets a convoy in operation and not one
	// still waiting for its start.
	cnv->start();
	cnv->step();
	const convoihandle_t handle = cnv->self_handle();
	send("w," + id);
	EXPECT_EQ(cnv->get_state(), convoi_t::SELF_DESTRUCT);
	EXPECT_TRUE(cnv->get_no_load());
	cnv->step();
	EXPECT_FALSE(handle.is_bound());
	EXPECT_EQ(surface(3, 5)->get_objlist().get_convoi_vehicle(), nullptr) << "no vehicle is left on the road";
}

TEST_F(ConvoyCommandTest, WithdrawingAConvoyWhoseLineChangedRemovesItAtTheNextStep)
{
	// The line gets both stops and its editing is finished before the convoy is assigned to it.
	const linehandle_t line = player->get_line_management().create_line(velline_t::truckline, player);
	line->get_schedule()->append(surface(3, 5));
	line->get_schedule()->append(surface(10, 5));
	line->get_schedule()->finish_editing();
	send("l," + id + "," + std::to_string(line.get_id()));
	ASSERT_EQ(cnv->get_line(), line);
	cnv->start();
	run(cnv, 60, [] { return false; });
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	// The line now calls only at A: its convoys take the change at their next step.
	tool_t *tool = create_tool(tool_change_line_t::ID);
	ASSERT_NE(tool, nullptr);
	const std::string param =
	    "g," + std::to_string(line.get_id()) + ",0|1|" + surface(3, 5)->get_pos().get_str() + ",0,0,0,1,0,0|";
	tool->default_param = param.c_str();
	world->set_tool(tool, player);
	delete tool;
	// Makes sure that the new schedule was accepted; otherwise there would be no change for the
	// convoy to take and the rest would prove nothing.
	ASSERT_EQ(line->get_schedule()->get_count(), 1);

	const convoihandle_t handle = cnv->self_handle();
	// No step lies between the line's change and the withdrawal, so the next step() finds both
	// pending. The removal has to win over taking the new schedule.
	send("w," + id);
	EXPECT_EQ(cnv->get_state(), convoi_t::SELF_DESTRUCT);
	cnv->step();
	EXPECT_FALSE(handle.is_bound()) << "the line's change does not bring it back";
}

TEST_F(ConvoyCommandTest, ANewSchedulePutsADrivingConvoyBackToItsDecision)
{
	cnv->start();
	run(cnv, 60, [] { return false; });
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	// Handed over to the convoy by set_schedule(); the test does not delete it.
	auto *back_to_a = new truck_schedule_t();
	back_to_a->append(surface(3, 5));
	back_to_a->finish_editing();
	EXPECT_TRUE(cnv->set_schedule(back_to_a));
	EXPECT_EQ(cnv->get_state(), convoi_t::EDIT_SCHEDULE);
	// With no wait left, the convoy can take its decision at its next step.
	EXPECT_EQ(cnv->get_wait_lock(), 0);
	// The position alone would accept a bus still driving over x 3, and the state alone would
	// accept one that left these two states elsewhere on the road, so both are asked for.
	const int frames = run(cnv, 5000, [&] {
		return cnv->get_state() != convoi_t::DRIVING && cnv->get_state() != convoi_t::EDIT_SCHEDULE &&
		    cnv->front()->get_pos().x == 3;
	});
	EXPECT_GE(frames, 0) << "drives back to A";
}

} // namespace
