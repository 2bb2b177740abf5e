/*
 * Parses a small configuration from a temporary directory and checks that filled-in service
 * addresses replace the global ones while an empty value leaves the existing one alone.
 */
#include <gtest/gtest.h>

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "dataobj/tabfile.h"
#include "support/test_support.h"

namespace {

TEST(ServiceSettings, TheServiceEndpointsComeFromTheConfigurationAndAnEmptyValueKeepsThem)
{
	temp_dir_t dir;
	// The built-in IPv4 address is expected to survive, so it serves as the reference; the other
	// three are overwritten and put back at the end.
	const std::string before = env_t::address_service_ipv4;
	const std::string saved[] = {env_t::server_list_address, env_t::announce_address, env_t::address_service};
	tabfile_t file;
	ASSERT_TRUE(file.open(dir.write("veluconf.tab", "server_list_address=list.example:8080\n"
	                                                 "announce_address= [2001:db8::5]:80\n"
	                                                 "address_service=ip.example:80\n"
	                                                 "address_service_ipv4=\n")
	                          .c_str()));
	settings_t settings;
	sint16 width = 0, height = 0, fullscreen = 0;
	std::string pak_path;
	settings.parse_veluconf(file, width, height, fullscreen, pak_path);
	EXPECT_EQ(env_t::server_list_address, "list.example:8080");
	// The blank after the equals sign is not part of the value, and the colons inside the brackets
	// survive parsing.
	EXPECT_EQ(env_t::announce_address, "[2001:db8::5]:80");
	EXPECT_EQ(env_t::address_service, "ip.example:80");
	EXPECT_EQ(env_t::address_service_ipv4, before);
	// Without this, an empty default would let the comparison above pass even if the empty entry
	// had overwritten it.
	EXPECT_FALSE(before.empty());
	env_t::server_list_address = saved[0];
	env_t::announce_address = saved[1];
	env_t::address_service = saved[2];
}

} // namespace
