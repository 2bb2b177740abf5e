/*
 * Tests which messages reach the log file and standard error, and how the file is opened, limited
 * and closed. A log reads its level through a pointer at each call, so changing the variable
 * affects a log already open. Several tests end the log's scope before they look at the results,
 * since its destructor may still write a closing line. Capturing standard error has to start
 * before the log is created, or the first lines would be missed.
 */
#include "utils/log.h"

#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "support/test_support.h"

using namespace testing;

namespace {

TEST(Log, WritesTheLinesUpToItsLevel)
{
	const char *lines[] = {"ERROR: who:\te 1\n", "Warning: who:\tw 2\n", "Message: who:\tm 3\n", "Debug: who:\td 4\n"};
	// Level 0 lets none of the four through, and each level adds one kind: at 2 the error and the
	// warning appear.
	for (uint8 level = 0; level <= 4; level++) {
		log_capture_t log(level);
		dbg->error("who", "e %d", 1);
		dbg->warning("who", "w %d", 2);
		dbg->message("who", "m %d", 3);
		dbg->debug("who", "d %d", 4);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(log.text().find(lines[i]) != std::string::npos, i < level) << lines[i] << int(level);
		}
	}
}

TEST(Log, EchoesAFileToStandardErrorAndHoldsBackDebugLines)
{
	const log_capture_t highest_level;
	const temp_dir_t dir;
	internal::CaptureStderr();
	{
		log_t log(dir.path("velu.log").c_str(), true, false, true, "hello %s\n", nullptr, &env_t::verbose_debug);
		log.debug("who", "not allowed");
		log.warning("who", "%s", std::string(300, 'x').c_str());
		// The file is read while the log is still open, so the lines must already have been
		// flushed. The greeting keeps its %s because it is not treated as a format.
		EXPECT_EQ(read_file(dir.path("velu.log")), "hello %s\nWarning: who:\t" + std::string(300, 'x') + "\n");
	}
	EXPECT_THAT(read_file(dir.path("velu.log")), EndsWith("log_t::~log_t:\tstop logging, closing log file\n"));
	EXPECT_EQ(internal::GetCapturedStderr(), read_file(dir.path("velu.log")));
}

TEST(Log, AFileBeyondItsLimitGoesOnInANewOneAndEachSaysSo)
{
	const log_capture_t highest_level;
	const temp_dir_t dir;
	const std::string name = dir.path("velu.log");
	{
		log_t log(name.c_str(), true, false, false, nullptr, nullptr, &env_t::verbose_debug);
		log.set_file_limit(2000);
		// 50 bytes a line, 10,000 in all.
		for (int i = 0; i < 200; i++) {
			log.warning("who", "line %03d %s", i, std::string(24, 'x').c_str());
		}
	}
	const std::string now = read_file(name), before = read_file(name + ".old");
	for (const std::string *file : {&now, &before}) {
		// The spare 200 bytes leave room for the line that crosses the limit and for the notes
		// about the change.
		EXPECT_LE(file->size(), 2000u + 200u);
	}
	EXPECT_THAT(before, HasSubstr("the log reached"));
	EXPECT_THAT(before, EndsWith("this file becomes " + name + ".old\n"));
	EXPECT_THAT(now, StartsWith("Message: log_t:\tthe lines before these are in " + name + ".old\n"));
	EXPECT_THAT(now, HasSubstr("line 199 "));
	EXPECT_THAT(before, Not(HasSubstr("line 000 "))) << "only one earlier file is kept";
}

TEST(Log, FallsBackToStandardErrorWhenItsFileCannotBeCreated)
{
	const log_capture_t highest_level;
	internal::CaptureStderr();
	// The temporary log is destroyed at the end of this statement, before the captured text is
	// read.
	log_t("/no/such/folder/log", true, true, true, nullptr, nullptr, &env_t::verbose_debug)
	    .warning("who", "still here");
	EXPECT_EQ(internal::GetCapturedStderr(),
	    "log_t::log_t: can't open file '/no/such/folder/log' for writing\nWarning: who:\tstill here\n");
}

TEST(Log, FiltersByTheLevelItIsGivenAndWithoutOneOnlyFatalErrors)
{
	const temp_dir_t dir;
	uint8 level = log_t::LEVEL_ERROR;
	{
		log_t log(dir.path("given").c_str(), true, true, false, nullptr, nullptr, &level);
		// With a null level pointer even errors are dropped, and the file stays empty.
		log_t none(dir.path("none").c_str(), true, true, false, nullptr, nullptr, nullptr);
		log.warning("who", "hidden");
		none.error("who", "dropped");
		level = log_t::LEVEL_WARNING;
		log.warning("who", "shown");
		none.error("who", "dropped");
	}
	EXPECT_EQ(read_file(dir.path("given")), "Warning: who:\tshown\n");
	EXPECT_EQ(read_file(dir.path("none")), "");
}

TEST(Log, CollectsDoubledObjectsAtEveryLevel)
{
	log_capture_t log(0);
	// At level 0 the pair is only collected. After the level is raised to 2 the next pair is
	// logged as well, so the list holds both and the log one.
	dbg->doubled("way", "road");
	env_t::verbose_debug = 2;
	dbg->doubled("tree", "oak");
	EXPECT_EQ(dbg->get_doubled_list(), "way::road<br/>tree::oak<br/>");
	EXPECT_EQ(log.text(), "Warning: object tree::oak is overlaid!\n");
}

TEST(LogDeathTest, FatalAlwaysReachesStandardErrorAndTheLogFile)
{
	// The first argument is a name, not a format, so its "%s" must appear unchanged.
	EXPECT_FATAL(dbg->fatal("100%s", "lost %d", 7), "100%s - lost 7\nAborting program execution");

	const log_capture_t log(0);
	// The pattern needs the end of the 20000 characters followed by the closing line, so a long
	// message must not be cut off.
	EXPECT_FATAL(dbg->fatal("who", "%s", std::string(20000, 'x').c_str()), "xxx\nAborting");
	EXPECT_THAT(log.text(), StartsWith("FATAL ERROR: who - xxx"));
}

} // namespace
