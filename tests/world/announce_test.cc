#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class AnnounceTest : public world_test_t {
protected:
	~AnnounceTest() override { env_t::server_name.clear(); }
};

TEST_F(AnnounceTest, TheTextEncodesNamesAndSaysWhetherTheServerStillServes)
{
	env_t::server_name = "My server #1 -._~";
	const std::string running = world->get_announcement(1);
	EXPECT_THAT(running, HasSubstr("&name=My%20server%20%231%20-._~&"));
	EXPECT_THAT(running, HasSubstr("&st=1&"));
	EXPECT_THAT(running, HasSubstr("&size=16,16&"));
	EXPECT_THAT(running, HasSubstr("&active=2&locked=0&"));
	EXPECT_THAT(running, StartsWith("&dns=&alt_dns=&port="));
	EXPECT_THAT(world->get_announcement(2), HasSubstr("&st=0&"));
	EXPECT_THAT(world->get_announcement(0), HasSubstr("&st=1&"));
}

} // namespace
