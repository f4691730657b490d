// The pointer-plus-flag holder: frees only with YES, hands its object over on move and release.
#include "core/disposable-ptr.h"
#include "core/types.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <utility>

namespace {

// The tally lives outside the object, so it can still be read after the object is gone; it has to
// outlive every Counted that points at it.
struct Counted {
	explicit Counted(int *deaths) : _deaths(deaths) {}
	~Counted() { ++*_deaths; }
	int *_deaths;
};

TEST(DisposablePtrTest, FlagDecidesWhetherDestructionFrees) {
	const struct {
		DisposeAfterUse::Flag flag;
		int deaths;
	} cases[] = {{DisposeAfterUse::YES, 1}, {DisposeAfterUse::NO, 0}};
	for (const auto &c : cases) {
		int deaths = 0;
		Counted *object = new Counted(&deaths);
		{
			Common::DisposablePtr<Counted> holder(object, c.flag);
			EXPECT_EQ(holder.get(), object);
			EXPECT_EQ(holder->_deaths, &deaths);
			EXPECT_TRUE(holder);
			EXPECT_EQ(holder.getDispose(), c.flag);
		}
		EXPECT_EQ(deaths, c.deaths);
		// A holder with NO leaves the object alive, so the test frees it here, after deaths was
		// compared; this delete raises the count once more.
		if (c.flag == DisposeAfterUse::NO)
			delete object;
	}
}

TEST(DisposablePtrTest, MoveAndReleaseHandTheObjectOver) {
	int deaths = 0;
	Common::DisposablePtr<Counted> first(new Counted(&deaths), DisposeAfterUse::YES);
	Common::DisposablePtr<Counted> second(std::move(first));
	EXPECT_FALSE(first);
	EXPECT_EQ(first.getDispose(), DisposeAfterUse::NO);
	EXPECT_EQ(deaths, 0);

	Common::DisposablePtr<Counted> third;
	third = std::move(second);
	EXPECT_EQ(deaths, 0);

	Counted *released = third.release();
	EXPECT_FALSE(third);
	EXPECT_EQ(deaths, 0);
	// release() gave up the object without freeing it, so this delete is the one that takes deaths
	// from 0 to 1.
	delete released;
	EXPECT_EQ(deaths, 1);
}

TEST(DisposablePtrTest, ResetFreesTheOwnedObjectOnly) {
	int deaths = 0;
	// kept is on the stack, so the holder may take it only with NO. Its own destructor raises
	// deaths at the end of the test, which works because deaths is declared first.
	Counted kept(&deaths);
	Common::DisposablePtr<Counted> holder(new Counted(&deaths), DisposeAfterUse::YES);
	holder.reset(&kept, DisposeAfterUse::NO);
	EXPECT_EQ(deaths, 1);
	holder.reset();
	EXPECT_EQ(deaths, 1);
	EXPECT_FALSE(holder);
}

TEST(DisposablePtrTest, FreeDisposerReleasesMallocBlocks) {
	// The sanitizer build reports a leak or a mismatched free here when the disposer is wrong.
	byte *block = (byte *)malloc(16);
	Common::DisposablePtr<const byte, Common::DisposeByFree> holder(block, DisposeAfterUse::YES);
	EXPECT_EQ(holder.get(), block);
}

} // namespace
