// The virtual keyboard's key queue: the display text of typed keys with pending modifiers, the caret
// moving between key presses, deletion, and the order in which submitted keys leave the queue.
#include "backend/vkeybd/virtual-keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Common::KeyState;
using Queue = Common::VirtualKeyboard::KeyPressQueue;

KeyState keyOf(int code, int ascii, uint8 flags = 0) {
	KeyState k;
	k.keycode = (Common::KeyCode)code;
	k.ascii = (uint16)ascii;
	k.flags = flags;
	return k;
}

std::string str(const Queue &q) {
	return q.getString().c_str();
}

TEST(KeyPressQueueTest, DisplayTextOfOneKeyWithPendingModifiers) {
	struct Case {
		uint8 pending;
		int code, ascii;
		uint8 keyFlags;
		const char *shown;
		int deliveredAscii;
		uint8 deliveredFlags;
	} cases[] = {
	    {0, 97, 97, 0, "[a]", 97, 0},
	    {Common::KBD_SHIFT, 98, 98, 0, "[B]", 66, Common::KBD_SHIFT},
	    {Common::KBD_SHIFT, 49, 49, 0, "[Shift+1]", 49, Common::KBD_SHIFT},
	    {Common::KBD_SHIFT, 300, 65, 0, "[A]", 65, Common::KBD_SHIFT},
	    {0, 282, 0, 0, "[F1]", 0, 0},
	    {Common::KBD_CTRL, 282, 0, 0, "[Ctrl+F1]", 0, Common::KBD_CTRL},
	    {0, 1, 0, 0, "[???]", 0, 0},
	    {Common::KBD_CTRL, 1, 0, 0, "[Ctrl+]", 0, Common::KBD_CTRL},
	    {0, 322, 0, 0, "[Undo]", 0, 0},
	    {0, 321, 0, 0, "[\x80]", 0, 0},
	    {0, 8, 8, 0, "[Backspace]", 8, 0},
	    {Common::KBD_SHIFT, 13, 13, 0, "[Shift+Return]", 13, Common::KBD_SHIFT},
	    {0, 263, 0, 0, "[7]", 0, 0},
	    {0, 400, 0, 0, "[???]", 0, 0},
	    // The key's own modifiers and the pending ones cancel each other out.
	    {Common::KBD_SHIFT, 97, 97, Common::KBD_SHIFT, "[a]", 97, 0},
	    {Common::KBD_CTRL | Common::KBD_ALT, 120, 120, 0, "[Ctrl+Alt+x]", 120,
	     Common::KBD_CTRL | Common::KBD_ALT},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.shown);
		Queue q;
		q.toggleFlags(c.pending);
		q.insertKey(keyOf(c.code, c.ascii, c.keyFlags));
		EXPECT_EQ(str(q), c.shown);
		EXPECT_EQ(q.getInsertIndex(), strlen(c.shown));
		const KeyState k = q.pop();
		EXPECT_EQ(k.keycode, c.code);
		EXPECT_EQ(k.ascii, c.deliveredAscii);
		EXPECT_EQ(k.flags, c.deliveredFlags);
		EXPECT_TRUE(q.empty());
		EXPECT_EQ(str(q), "");
	}
}

TEST(KeyPressQueueTest, CaretMovesBetweenKeysAndModifiersShowAtIt) {
	Queue q;
	EXPECT_FALSE(q.hasStringChanged());
	q.insertKey(keyOf(97, 97));
	q.toggleFlags(Common::KBD_SHIFT);
	EXPECT_EQ(str(q), "[a][Shift+");
	q.insertKey(keyOf(98, 98));
	EXPECT_EQ(str(q), "[a][B]");
	EXPECT_TRUE(q.hasStringChanged());
	EXPECT_FALSE(q.hasStringChanged());

	q.moveLeft();
	EXPECT_EQ(q.getInsertIndex(), 3u);
	q.insertKey(keyOf(99, 99));
	EXPECT_EQ(str(q), "[a][c][B]");
	EXPECT_EQ(q.getInsertIndex(), 6u);

	// Pending modifiers are shown at the caret, and the caret index counts them.
	q.toggleFlags(Common::KBD_CTRL | Common::KBD_ALT);
	EXPECT_EQ(str(q), "[a][c][Ctrl+Alt+[B]");
	EXPECT_EQ(q.getInsertIndex(), 16u);
	q.toggleFlags(Common::KBD_ALT);
	EXPECT_EQ(str(q), "[a][c][Ctrl+[B]");
	q.clearFlags();

	q.moveRight();
	q.moveRight(); // at the end: nothing
	EXPECT_EQ(q.getInsertIndex(), 9u);
	q.toggleFlags(Common::KBD_CTRL | Common::KBD_ALT);
	EXPECT_EQ(str(q), "[a][c][B][Ctrl+Alt+");
	EXPECT_EQ(q.getInsertIndex(), q.getString().size());
	q.clearFlags();

	q.moveLeft();
	q.moveLeft();
	q.deleteKey(); // removes [a]
	EXPECT_EQ(str(q), "[c][B]");
	EXPECT_EQ(q.getInsertIndex(), 0u);
	q.deleteKey(); // at the start: nothing
	q.moveLeft();
	EXPECT_EQ(str(q), "[c][B]");
	EXPECT_EQ(q.getInsertIndex(), 0u);

	q.clear();
	EXPECT_TRUE(q.empty());
	EXPECT_EQ(str(q), "");
	EXPECT_EQ(q.getInsertIndex(), 0u);
}

TEST(KeyPressQueueTest, PopTakesKeysInTypedOrderAndKeepsTheCaretOnItsKey) {
	Queue q;
	q.insertKey(keyOf(97, 97));
	q.insertKey(keyOf(98, 98));
	q.insertKey(keyOf(99, 99));
	q.moveLeft(); // before [c]
	q.toggleFlags(Common::KBD_SHIFT);

	EXPECT_EQ(q.pop().keycode, 97);
	EXPECT_EQ(str(q), "[b][Shift+[c]");
	EXPECT_EQ(q.getInsertIndex(), 10u);
	EXPECT_EQ(q.pop().keycode, 98);
	EXPECT_EQ(q.getInsertIndex(), 7u);
	// The caret was at [c]: it moves to the end with it gone; pending modifiers stay.
	EXPECT_EQ(q.pop().keycode, 99);
	EXPECT_TRUE(q.empty());
	EXPECT_EQ(str(q), "[Shift+");
	q.insertKey(keyOf(100, 100));
	EXPECT_EQ(str(q), "[D]");
}

} // namespace
