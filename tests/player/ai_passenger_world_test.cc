// The passenger computer player alone on a generated map of 512 x 512 whose first town pair has no road between
// them: bought in the company's first month, before any line had earned, an air connection took half its money
// and left too little for another bus line, so that it built nothing more.
#include <gtest/gtest.h>

#include "player/finance.h"
#include "player/velplayer.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

constexpr uint8 SLOT = 2;

/// The company's stops with an air stop.
int airports_of(const player_t *company)
{
	int n = 0;
	for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
		n += h->get_owner() == company && (h->get_station_type() & haltestelle_t::airstop);
	}
	return n;
}

} // namespace

ISOLATED_TEST(PassengerPlayerWorld, ItsFirstMonthBuysNoAirportAndItGoesOnBuilding)
{
	auto world = generated_world(512, 39, 8, 32);
	world->call_change_player_tool(1, SLOT, 3, false);
	const player_t *company = world->get_player(SLOT);
	ASSERT_NE(company, nullptr);
	const finance_t *f = company->get_finance();

	run_months(*world, 1);
	EXPECT_EQ(airports_of(company), 0) << "a company in its first month has no last month's money to fly with";
	// Months after the first in which the company built a way or a stop or bought a vehicle (row 1 is the month
	// that just ended).
	int building_months = 0;
	for (int month = 1; month < 8; month++) {
		run_months(*world, 1);
		building_months += f->get_history_veh_month(TT_ALL, 1, ATV_CONSTRUCTION_COST) < 0 ||
		    f->get_history_veh_month(TT_ALL, 1, ATV_NEW_VEHICLE) < 0;
	}
	EXPECT_GE(building_months, 3) << "it goes on building: money " << f->get_account_balance() / 100;
}
