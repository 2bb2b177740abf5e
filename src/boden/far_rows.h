// Whether the image of a surface ground reaches over the squares up to five rows behind it, so that the view
// draws the ground with the objects; and how the finishing pass of a load makes that test on its threads.
#pragma once

#include <vector>

#include "dataobj/koord.h"
#include "veltypes.h"

class grund_t;
class karte_t;
class planquadrat_t;

/// Whether the image of the surface ground at k, whose back corners south-west, north-west and north-east reach
/// up to the tops (pixels, unzoomed), reaches over the squares further back, up to five rows.
bool reaches_over_far_rows(const karte_t *w, koord k, const sint16 top[3]);

/// What a surface ground behind can lower the limits of reaches_over_far_rows() to at the least, whatever its back
/// image: through its front corner, through the corners of its north side and through those of its west side;
/// each before the 32 pixels of its row.
struct far_row_bounds_t {
	sint16 front, north, west;
};

/// The bounds of the surface grounds of a row of squares, for a missing ground limits that lower nothing. Reads
/// nothing that the finishing pass writes: the grounds' heights, slopes and kinds.
void far_row_bounds(const planquadrat_t *row, sint16 columns, far_row_bounds_t *bounds);

/// The tests of the finishing pass that wait for the first rows of their stripes: a list for each stripe, which
/// one thread fills and another reads after the first pass has ended.
class far_rows_waiting_t {
public:
	struct test_t {
		koord pos;
		sint16 top[3];
	};

	far_rows_waiting_t(sint16 rows, sint16 stripe_rows) : stripe_rows(stripe_rows), stripes(rows / stripe_rows + 1) {}

	/// Whether the test of a ground in this row has to wait: the rows 1 to 5 of a stripe look back into its first
	/// row, which is finished after them, and into the stripe before, which may be another thread's.
	bool waits(sint16 y) const
	{
		const sint16 in_stripe = sint16(y % stripe_rows);
		return in_stripe > 0 && in_stripe <= 5;
	}
	std::vector<test_t> &of_stripe(sint16 y) { return stripes[y / stripe_rows]; }

private:
	const sint16 stripe_rows;
	std::vector<std::vector<test_t>> stripes;
};

/// The finishing pass of a load on one band's thread, for as long as it lives: calc_back_image() leaves the test
/// of the far rows to it. The test is passed over where the heights and slopes behind decide it alone; made at
/// once where the back images behind are final; else it waits for the first row of the stripe.
class far_rows_pass_t {
public:
	far_rows_pass_t(const karte_t &world, far_rows_waiting_t &waiting);
	~far_rows_pass_t();
	far_rows_pass_t(const far_rows_pass_t &) = delete;
	far_rows_pass_t &operator=(const far_rows_pass_t &) = delete;

	/// The pass of this thread, if any.
	static far_rows_pass_t *current() { return running; }

	/// Before the grounds of row y are finished.
	void start_row(sint16 y);
	/// For calc_back_image(): true when the ground at k reaches over the rows behind; false also when its test
	/// waits.
	bool reaches_over(const grund_t *gr, koord k, const sint16 top[3]);
	/// After the first row of the stripe that starts at y: the tests of the stripe that waited for it.
	void finish_stripe(sint16 y);

private:
	/// What the three squares behind a base square can lower the limits of its south-west, north-west and
	/// north-east corners to at the least; a ground's test looks at the base squares of the five rows behind it.
	struct limits_t {
		sint16 sw, nw, ne;
	};

	/// Whether the heights and slopes behind keep the ground from reaching over, whatever their back images.
	bool surely_not(koord k, const sint16 top[3]) const;
	/// The limits of the base squares of a row, from four columns before its first one; none above the map.
	const limits_t *limits_at(int y) const;

	static inline thread_local far_rows_pass_t *running = nullptr;

	const karte_t &world;
	far_rows_waiting_t &waiting;
	const sint16 columns;
	/// The bounds of the last two rows, by the row's lowest bit, from one column before the first.
	std::vector<far_row_bounds_t> bounds[2];
	/// The limits of the last rows, eight of them by the row's lowest three bits; a row of none.
	std::vector<limits_t> limits, no_limits;
	sint16 started = -1;
	/// The last row in `limits`, after the four before it; none before the first.
	int filled = -100;
};
