/*
 * Checks that each pak object's checksum covers the expected values and that the whole set's
 * checksum follows from the objects alone. The expected digests are computed here from written-out
 * values and compared with those pakset_info_t holds after loading. Its table is shared by the
 * whole process, so the tests that fill it run isolated.
 */
#include "network/pakset_info.h"

#include "descriptor/pak_fixtures.h"

namespace {

/// The digest of values given as "width=number" and of plain words.
std::string digest_of(const std::string &values)
{
	checksum_t checksum;
	std::istringstream words(values);
	for (std::string word; words >> word;) {
		// A word that starts with a digit is turned into a number's bytes by layout(); any other,
		// such as Post, goes in letter by letter, with no separator or terminator.
		for (const char byte : isdigit(word[0]) ? layout("0:" + word) : word) {
			checksum.input(static_cast<uint8>(byte));
		}
	}
	checksum.finish();
	return checksum.get_str();
}

std::string general_checksum()
{
	// The general checksum has to be calculated anew after objects were added, before it is read.
	pakset_info_t::calculate_checksum();
	return pakset_info_t::general.get_str();
}

void append(const std::string &name, obj_type type, uint8 value)
{
	auto checksum = std::make_unique<checksum_t>();
	checksum->input(value);
	pakset_info_t::append(name.c_str(), type, std::move(checksum));
}

} // namespace

ISOLATED_TEST(PaksetInfo, EveryKindFeedsItsValues)
{
	const std::string dates = "2=23000 2=24000 ";
	const std::string transport = dates + "4=30 4=3000 1=2 4=90 ";
	// The values shared by the house and the factory's building; the factory's own values come
	// before them. Order matters, since a digest changes when the same values are fed in another
	// sequence.
	const auto building = [&](const std::string &type, const std::string &size, const std::string &layouts) {
		return dates + type + " 2=250 4=99 " + size + " 2=3 " + layouts +
		    " 1=0 1=50 1=0x7E 4=0x7FFFFFFF 4=0x7FFFFFFF 2=96 1=0 ";
	};
	const std::pair<const char *, std::string> cases[] = {
	    {"VHCEngine",
	        dates +
	            "4=0 4=5000 1=2 4=120 2=0 2=40 2=1000 4=30000 4=700 2=55 4=0 2=80 1=9 1=1 1=2 1=2 Post NULL any Gone"},
	    {"WAYTram", "2=23160 2=23520 4=10 4=100 1=2 4=60 2=9999 4=40 1=7 1=0"},
	    {"WYOWire", transport + "2=0 1=4"},
	    {"BRDBridge", transport + "2=22 1=3 1=1 1=12 1=5"},
	    {"TUNTunnel", transport + "2=22"},
	    {"SIGSignal", dates + "4=0 4=3000 1=2 4=0 2=0 2=8 2=384"},
	    {"CRSGate", "4=1 4=2 4=600 4=500 4=80 4=160 " + dates},
	    {"BUIHouse", building("1=37", "2=1 2=2 1=9", "1=2") + "2=0 2=1 2=1 2=2"},
	    {"FACMine",
	        "1=2 2=20 2=5 2=7 1=33 2=1 2=1 1=1 2=9 1=0 2=0 2=0 2=0 2=0 2=256 2=0 2=0 2=65535 2=65535 2=65535 "
	        "2=300 2=2 2=128 Post 2=400 2=256 Coal 2=253 2=30 2=10 2=1 2=16 2=17 2=18 " +
	            building("1=4", "2=2 2=1 1=1", "1=1") + "2=0 2=1"},
	    {"GOOCoal", "2=210 1=2 2=5 2=1000"},
	    {"GOBDuck", "1=0x7E 2=6 1=2 4=128 1=1 1=3 4=900"},
	    {"TREOak", "1=0x7E 1=6"},
	    {"CCACar", dates + "2=6 2=640"},
	    {"PASWalker", "2=6"},
	};
	load_with_pakset(every_kind_of_object());
	for (const auto &[key, values] : cases) {
		ASSERT_TRUE(pakset_info_t::info.get(key)) << key;
		const std::string digest = pakset_info_t::info.get(key)->get_str();
		EXPECT_EQ(digest, digest_of(values)) << key;
	}
	// Besides: the farm, the rock, the road and three goods.
	EXPECT_EQ(pakset_info_t::info.get_count(), std::size(cases) + 6);
}

ISOLATED_TEST(PaksetInfo, SumsUpTheObjectsInKeyOrder)
{
	// With the prefix WAY the two long keys differ only in their 255th character. They count as
	// one object, and the later value 4 replaces the 9.
	const std::string long_name(251, 'x');
	append(long_name + "1", obj_way, 9);
	append(long_name + "2", obj_way, 4);
	append("\xC3\x96l", obj_good, 3);
	append("b", obj_good, 2);
	append("az", obj_good, 1);
	checksum_t expected;
	// The key order is az, b, the name starting with byte C3, then the way, though they were
	// appended the other way round. Byte C3 sorts after b only when bytes are compared as
	// unsigned.
	for (const uint8 value : {1, 2, 3, 4}) {
		checksum_t object;
		object.input(value);
		object.finish();
		object.calc_checksum(&expected);
	}
	expected.finish();
	const std::string general = general_checksum();
	EXPECT_EQ(general, expected.get_str());

	const log_capture_t log;
	pakset_info_t::debug();
	// The log shows the first 30 characters of the key: WAY and 27 of the name.
	EXPECT_THAT(log.text(), testing::HasSubstr("\tWAY" + long_name.substr(0, 27) + " -> sha1 = " + digest_of("1=4")));
}

TEST(PaksetInfo, DoesNotDependOnTheOrderOfFiles)
{
	const temp_dir_t folder;
	std::vector<pak_node_t> objects = every_kind_of_object();
	for (const char *order : {"forward", "backward"}) {
		run_isolated([&] {
			for (const pak_node_t &object : objects) {
				EXPECT_TRUE(read_objects({object}));
			}
			load_with_pakset({});
			// The result goes through a file so that it can be compared after the isolated run has
			// ended.
			folder.write(order, general_checksum());
		});
		// The second pass reads the same objects last to first.
		std::ranges::reverse(objects);
	}
	EXPECT_EQ(read_file(folder.path("forward")), read_file(folder.path("backward")));
}
