// Checks a table of sound drivers or emulators as the options offer them: name, description, id and
// flags per row, then the closing row without a name.
#ifndef TEST_AUDIO_DRIVER_TABLE_CHECK_H
#define TEST_AUDIO_DRIVER_TABLE_CHECK_H

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

namespace AudioTest {

struct DriverRow {
	const char *name, *description;
	int id;
	uint32_t flags;
};

// The table holds exactly the rows expected, in order; its closing row has no texts, the id endId and
// no flags.
template <typename Entry, size_t N>
void expectDriverTable(const Entry *table, const DriverRow (&expected)[N], int endId) {
	const Entry *e = table;
	for (const DriverRow &x : expected) {
		ASSERT_NE(e->name, nullptr) << "the table ends before " << x.name;
		EXPECT_STREQ(e->name, x.name);
		EXPECT_STREQ(e->description, x.description);
		EXPECT_EQ((int)e->id, x.id) << x.name;
		EXPECT_EQ(e->flags, x.flags) << x.name;
		++e;
	}
	EXPECT_EQ(e->name, nullptr);
	EXPECT_EQ(e->description, nullptr);
	EXPECT_EQ((int)e->id, endId);
	EXPECT_EQ(e->flags, 0u);
}

} // namespace AudioTest

#endif
