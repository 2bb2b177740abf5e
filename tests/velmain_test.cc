// Runs the real executable, with a program folder and a user folder of its own.

#include <filesystem>
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velversion.h"

using namespace testing;

namespace {

class StartUp : public Test {
protected:
	StartUp()
	{
		for (const std::string folder : {"config", "text"}) {
			std::filesystem::copy(VELU_PROGRAM_DIR + folder, dir.path(folder));
		}
		write_minimal_pakset(dir.path("pak/"));
		// The world composes its ground images at start, which needs grounds of real tiles: the default set's.
		for (const auto &entry : std::filesystem::directory_iterator(VELU_PROGRAM_DIR "velpak64")) {
			if (entry.path().filename().string().starts_with("ground.")) {
				std::filesystem::copy_file(entry.path(), dir.path("pak/") + entry.path().filename().string(),
				    std::filesystem::copy_options::overwrite_existing);
			}
		}
	}

	/// The game ends at once: its first month has begun already.
	command_result_t run(const std::string &options) const
	{
		return run_command(
		    "cd " + dir.path() + " && '" VELU_PROGRAM_DIR "velu' -use_workdir -until 0 " + options + " 2>&1");
	}

	void expect_to_run(const std::string &options) const
	{
		const command_result_t result = run(options);
		EXPECT_EQ(result.status, 0) << result.output;
	}

	/// Checks what the last run has saved, without changing this process's preferences.
	void with_saved_settings(const std::function<void(const settings_t &)> &check) const
	{
		run_isolated([&] {
			ASSERT_TRUE(env_t::load_settings_file(settings_file.c_str()));
			check(env_t::default_settings);
		});
	}

	temp_dir_t dir;
	scoped_env_t data_home{"XDG_DATA_HOME", dir.path("home").c_str()};
	std::string user_folder = dir.path("home/velmardon/");
	std::string settings_file = user_folder + "settings.xml";
};

TEST_F(StartUp, FindsItsFoldersLogsAndSaysThatItHasNoPakSet)
{
	const command_result_t result = run_command("cd / && '" VELU_PROGRAM_DIR "velu' -log -debug 3 -objects none 2>&1");
	EXPECT_EQ(result.status, 0);
	EXPECT_THAT(result.output, HasSubstr("*** No pak set found ***"));
	EXPECT_THAT(read_file(user_folder + "velu.log"),
	    AllOf(StartsWith(VERSION_BANNER), HasSubstr(std::filesystem::canonical(VELU_PROGRAM_DIR).string())));
	for (const char *folder : {"maps", "save", "screenshot"}) {
		EXPECT_TRUE(std::filesystem::is_directory(user_folder + folder));
	}
}

TEST_F(StartUp, LaterConfigurationFilesOverrideEarlierOnes)
{
	dir.write("config/veluconf.tab", "max_hops=1\nmax_transfers=1\nbonus_basefactor=1\npassenger_factor=1\n");
	dir.write("pak/config/veluconf.tab",
	    "max_transfers=2\nbonus_basefactor=2\npassenger_factor=2\nheight_conversion_factor=2\n");
	write_file(user_folder + "addons/pak/config/veluconf.tab", "bonus_basefactor=3\npassenger_factor=3\n");
	write_file(user_folder + "veluconf.tab", "passenger_factor=4\npak_file_path=pak/\n");

	expect_to_run("");
	with_saved_settings([](const settings_t &settings) {
		EXPECT_EQ(settings.max_hops, 1);
		EXPECT_EQ(settings.max_transfers, 2);
		EXPECT_EQ(settings.bonus_basefactor, 3);
		EXPECT_EQ(settings.passenger_factor, 4);
		EXPECT_EQ(settings.way_height_clearance, 2);
	});

	expect_to_run("-objects pak -noaddons");
	with_saved_settings([](const settings_t &settings) { EXPECT_EQ(settings.bonus_basefactor, 2); });
}

TEST_F(StartUp, ADamagedSettingsFileIsReplacedByAGoodOne)
{
	expect_to_run("-objects pak");
	const std::string good = read_file(settings_file);
	write_file(settings_file, good.substr(0, good.size() / 2));

	const command_result_t result = run("-objects pak -debug 1");
	EXPECT_EQ(result.status, 0);
	EXPECT_THAT(result.output, HasSubstr("Ignoring " + settings_file));
	EXPECT_EQ(read_file(settings_file), good);
}

TEST_F(StartUp, ADamagedPakFileIsSkippedButMissingLanguagesAreFatal)
{
	dir.write("pak/broken.pak", read_file(dir.path("pak/ground.Outside.pak")).substr(0, 90));
	command_result_t result = run("-objects pak -debug 1");
	EXPECT_EQ(result.status, 0);
	EXPECT_THAT(result.output, HasSubstr("broken.pak"));

	std::filesystem::remove_all(dir.path("text"));
	result = run("-objects pak");
	EXPECT_EQ(result.status, 1);
	EXPECT_THAT(result.output, HasSubstr("Unable to load any language files"));
}

TEST_F(StartUp, TheDefaultWorldRunsUntilTheGivenMonth)
{
	// The default world starts in 1930 and is stepped into June: the loop ends at the start of its first pass.
	const command_result_t result = run_command(
	    "cd " + dir.path() + " && '" VELU_PROGRAM_DIR "velu' -use_workdir -objects pak -debug 3 -until 1930.6 2>&1");
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, HasSubstr("init with default map"));
	EXPECT_THAT(result.output, HasSubstr("reset_timer():\tcalled, mode=$2"));
	EXPECT_THAT(result.output, HasSubstr("destroying world"));
}

} // namespace
