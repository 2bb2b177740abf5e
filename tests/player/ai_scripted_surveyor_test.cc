// The program's own computer-player script on two towns of the default pak set: it surveys the land between them,
// reports as news and in its log without a script error, and goes on after saving and loading.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "boden/grund.h"
#include "display/viewport.h"
#include "player/ai_fixture.h"
#include "player/ai_scripted_fixture.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velmesg.h"
#include "velversion.h"

namespace {

constexpr uint8 SURVEYOR = 3;

class RoadSurveyor : public display_test_t {};

/// The text of the newest news message that starts with the prefix, or empty.
std::string news_starting(const karte_t *world, const std::string &prefix)
{
	for (const message_t::node *n : world->get_message()->get_list()) {
		if (strncmp(n->msg, prefix.c_str(), prefix.size()) == 0) {
			return n->msg;
		}
	}
	return "";
}

/// Runs frames until such a message appears; empty when it never comes within the bound.
std::string run_until_news(const two_towns_t &f, const std::string &prefix, int bound)
{
	for (int i = 0; i < bound && news_starting(f.world.get(), prefix).empty(); i++) {
		f.run(1);
	}
	return news_starting(f.world.get(), prefix);
}

} // namespace

TEST_F(RoadSurveyor, SurveysTheLandBetweenTheTownsAndGoesOnAfterLoading)
{
	run_isolated([] {
		two_towns_t f;
		// The passenger player would build roads while the survey runs.
		f.ai()->set_active(false);
		temp_dir_t work;
		const scoped_chdir_t in(work.path());
		snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", VELU_PROGRAM_DIR);
		// Script lines reach a script log from the first debug level on.
		env_t::verbose_debug = 1;
		f.world->call_change_player_tool(1, SURVEYOR, 4, false);
		auto *ai = dynamic_cast<ai_scripted_t *>(f.world->get_player(SURVEYOR));
		ASSERT_NE(ai, nullptr);
		ASSERT_EQ(ai->init(VELU_PROGRAM_DIR "ai/", "road_surveyor"), nullptr);

		const std::string news = run_until_news(f, "Road survey 1:", 100);
		ASSERT_FALSE(news.empty()) << "no report within the bound";
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
		EXPECT_FALSE(ai->is_paused());

		// The same count over the same tiles: along x from the western town, then along y.
		const koord a = f.west->get_pos(), b = f.east->get_pos();
		int road = 0, open = 0, water = 0, built = 0, length = 0;
		const auto count = [&](koord k) {
			const grund_t *gr = f.world->lookup_kartenboden(k);
			length++;
			if (gr->is_water()) {
				water++;
			}
			else if (gr->hat_weg(road_wt)) {
				road++;
			}
			else if (gr->ist_natur()) {
				open++;
			}
			else {
				built++;
			}
		};
		const sint16 sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
		for (sint16 x = a.x;; x = sint16(x + sx)) {
			count(koord(x, a.y));
			if (x == b.x) {
				break;
			}
		}
		for (sint16 y = a.y; y != b.y;) {
			y = sint16(y + sy);
			count(koord(b.x, y));
		}
		char expected[256];
		snprintf(expected, sizeof(expected),
		    "Road survey 1: %d tiles from %d,%d to %d,%d, %d with road, %d open land, %d water, %d built on", length,
		    a.x, a.y, b.x, b.y, road, open, water, built);
		EXPECT_EQ(news, expected);
		EXPECT_GT(open, 0);
		const std::string log = read_file(work.path("script-ai-3.log"));
		EXPECT_NE(log.find("Road surveyor started for company 3"), std::string::npos) << log;
		EXPECT_NE(log.find(expected), std::string::npos);

		const std::string path = work.path("surveyed.sve");
		ASSERT_TRUE(f.world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		ASSERT_TRUE(f.world->load(path.c_str()));
		ai = dynamic_cast<ai_scripted_t *>(f.world->get_player(SURVEYOR));
		ASSERT_NE(ai, nullptr);
		ASSERT_TRUE(ai->has_script());
		EXPECT_EQ(ai->get_ai_path(), VELU_PROGRAM_DIR "ai/road_surveyor/");
		const std::string data = call_ai<plainstring>(ai, "save").c_str();
		EXPECT_NE(data.find("[\"surveys\"] = 1,"), std::string::npos) << data;
		EXPECT_NE(
		    read_file(work.path("script-ai-3.log")).find("Road surveyor goes on in phase done"), std::string::npos);

		// A new year starts the next survey, which counts on from the saved one.
		f.world->get_message()->clear();
		ai->new_year();
		EXPECT_FALSE(run_until_news(f, "Road survey 2:", 100).empty());
		EXPECT_EQ(ai->get_script()->get_error(), nullptr);
	});
}
