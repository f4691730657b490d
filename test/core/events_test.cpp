/*
 * Checks how events travel from sources, through an optional mapper, to observers ordered by
 * priority, and who deletes these objects. The helper classes record what happens to them:
 * observers write to a shared log, sources count their polls, and destructors raise counters that
 * belong to the test. A test registers helpers with a dispatcher, runs dispatch() or
 * dispatchEvent(), then compares the log and the counters. Logs, counters and unowned helpers have
 * to outlive the dispatcher that points at them, which is why they are mostly declared before it.
 * The last part puts a dispatcher to work inside a small event manager.
 */
#include "core/events.h"
#include "test/support/quiet_event_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Common::Event;
using Common::EventDispatcher;

Event makeKeyEvent(Common::KeyCode kc) {
	Event e;
	e.type = Common::EVENT_KEYDOWN;
	e.kbd = Common::KeyState(kc);
	return e;
}

// Every observer of one test writes "<name>:<keycode>" into the same log when it is offered an event.
class LoggingObserver : public Common::EventObserver {
public:
	// The log is kept by reference, so it must outlive the observer. destroyed may stay null, in
	// which case the destructor counts nothing.
	LoggingObserver(std::vector<std::string> &log, const std::string &name, bool consumes = false,
	                int *destroyed = nullptr)
	    : _log(log), _name(name), _consumes(consumes), _destroyed(destroyed) {}
	~LoggingObserver() override {
		if (_destroyed)
			++*_destroyed;
	}

	bool notifyEvent(const Event &event) override {
		// The key code is written as a decimal number, so observer "a" offered KEYCODE_a logs
		// "a:97".
		_log.push_back(_name + ":" + std::to_string(event.kbd.keycode));
		// True ends the event's way through the observers; false lets the next one see it.
		return _consumes;
	}

private:
	std::vector<std::string> &_log;
	std::string _name;
	bool _consumes;
	int *_destroyed;
};

// A source that hands out a fixed list of events once; counts its destruction and its polls.
class ListSource : public Common::EventSource {
public:
	ListSource(std::vector<Event> events, bool mappable = true, int *destroyed = nullptr)
	    : _events(std::move(events)), _mappable(mappable), _destroyed(destroyed) {}
	~ListSource() override {
		if (_destroyed)
			++*_destroyed;
	}

	// The failing poll is counted too, so draining a list of n events takes n + 1 polls. _next is
	// not set back, so a used-up source keeps answering false and leaves event as it was.
	bool pollEvent(Event &event) override {
		++polls;
		if (_next == _events.size())
			return false;
		event = _events[_next++];
		return true;
	}
	bool allowMapping() const override {
		++mappingQueries;
		return _mappable;
	}

	int polls = 0;
	// allowMapping() is const, so its counter has to be mutable.
	mutable int mappingQueries = 0;

private:
	std::vector<Event> _events;
	size_t _next = 0;
	bool _mappable;
	int *_destroyed;
};

// Takes every event whose key code is in _take and yields it as two events with key codes
// code*10+1 and code*10+2; declines all others.
class SplittingMapper : public Common::EventMapper {
public:
	SplittingMapper(std::vector<int> take, int *destroyed = nullptr)
	    : _take(std::move(take)), _destroyed(destroyed) {}
	~SplittingMapper() override {
		if (_destroyed)
			++*_destroyed;
	}

	// Every offer is recorded before the decision, so offered also lists declined codes. Code 4,
	// if taken, queues 41 and 42; true tells the dispatcher to drop the original and fetch the
	// replacements with pollEvent().
	bool notifyEvent(const Event &event) override {
		offered.push_back(event.kbd.keycode);
		for (int code : _take) {
			if (code == event.kbd.keycode) {
				_pending.push_back(makeKeyEvent((Common::KeyCode)(code * 10 + 1)));
				_pending.push_back(makeKeyEvent((Common::KeyCode)(code * 10 + 2)));
				return true;
			}
		}
		return false;
	}
	// Yields the queued events oldest first; false tells the caller that nothing is left for the
	// event just taken.
	bool pollEvent(Event &event) override {
		if (_pending.empty())
			return false;
		event = _pending.front();
		_pending.erase(_pending.begin());
		return true;
	}

	std::vector<int> offered;

private:
	std::vector<int> _take;
	std::vector<Event> _pending;
	int *_destroyed;
};

TEST(KeyStateTest, ConstructionFromKeyCode) {
	Common::KeyState empty;
	EXPECT_EQ(Common::KEYCODE_INVALID, empty.keycode);
	EXPECT_EQ(0, empty.ascii);
	EXPECT_EQ(0, empty.flags);

	Common::KeyState f5(Common::KEYCODE_F5);
	// 286 does not fit in eight bits, so this also shows that the character value is wider than a
	// byte.
	EXPECT_EQ(286, f5.keycode);
	EXPECT_EQ(286, f5.ascii);
	EXPECT_EQ(0, f5.flags);

	// The character value is the key code cut to 16 bits.
	Common::KeyState wide((Common::KeyCode)0x12345);
	EXPECT_EQ(0x2345, wide.ascii);
}

TEST(KeyStateTest, HasFlagsIgnoresLockStates) {
	struct Case {
		uint8 flags;
		uint8 asked;
		bool expected;
	};
	// The rows describe an exact match after the bits 0x38 are dropped from flags. 57 is 1 + 8 +
	// 16 + 32 and so matches 1, and 0xBF becomes 0x87. 7 does not match 3, because the extra bit 4
	// counts. Asking for 8 fails even when it is set, since it was dropped from flags but not from
	// the question.
	const Case cases[] = {
	    {1, 1, true},  {9, 1, true},       {17, 1, true},      {41, 1, true}, {57, 1, true},
	    {3, 1, false}, {5, 1, false},      {0, 0, true},       {56, 0, true}, {1, 0, false},
	    {6, 6, true},  {0x86, 0x86, true}, {0xBF, 0x87, true}, {7, 3, false}, {8, 8, false},
	};
	for (const Case &c : cases) {
		Common::KeyState ks(Common::KEYCODE_F5);
		ks.flags = c.flags;
		EXPECT_EQ(c.expected, ks.hasFlags(c.asked)) << "flags " << int(c.flags) << " asked " << int(c.asked);
	}
}

TEST(EventTest, DefaultIsEmpty) {
	Event e;
	EXPECT_EQ(Common::EVENT_INVALID, e.type);
	EXPECT_FALSE(e.synthetic);
	EXPECT_EQ(0, e.kbd.keycode);
	EXPECT_EQ(0, e.kbd.ascii);
	EXPECT_EQ(0, e.kbd.flags);
	EXPECT_EQ(0, e.mouse.x);
	EXPECT_EQ(0, e.mouse.y);
}

TEST(EventTest, TypeValues) {
	// Sizes and numbers are pinned, so an enumerator inserted in the middle of the list makes this
	// test fail.
	EXPECT_EQ(4u, sizeof(Common::EventType));
	EXPECT_EQ(4u, sizeof(Common::KeyCode));
	EXPECT_EQ(1, Common::EVENT_KEYDOWN);
	EXPECT_EQ(11, Common::EVENT_SCREEN_CHANGED);
	EXPECT_EQ(13, Common::EVENT_MBUTTONDOWN);
	EXPECT_EQ(17, Common::EVENT_MUTE);
	EXPECT_EQ(320, Common::KEYCODE_POWER);
	EXPECT_EQ(271, Common::KEYCODE_KP_ENTER);
	EXPECT_EQ(296, Common::KEYCODE_F15);
}

TEST(ArtificialEventSourceTest, OldestFirstThenFalse) {
	Common::ArtificialEventSource source;
	// Pushed events are kept away from the mapper; the mapper test further down depends on this.
	EXPECT_FALSE(source.allowMapping());

	source.addEvent(makeKeyEvent(Common::KEYCODE_a));
	source.addEvent(makeKeyEvent(Common::KEYCODE_b));
	Event e;
	ASSERT_TRUE(source.pollEvent(e));
	EXPECT_EQ(Common::KEYCODE_a, e.kbd.keycode);
	// Added while b is still waiting, so b must come out before c: polling and adding may
	// alternate without disturbing the order.
	source.addEvent(makeKeyEvent(Common::KEYCODE_c));
	ASSERT_TRUE(source.pollEvent(e));
	EXPECT_EQ(Common::KEYCODE_b, e.kbd.keycode);
	ASSERT_TRUE(source.pollEvent(e));
	EXPECT_EQ(Common::KEYCODE_c, e.kbd.keycode);

	// Empty: false, and the record keeps what it held.
	e.mouse = Common::Point(7, 9);
	EXPECT_FALSE(source.pollEvent(e));
	EXPECT_EQ(Common::KEYCODE_c, e.kbd.keycode);
	EXPECT_EQ(7, e.mouse.x);
}

TEST(EventDispatcherTest, ObserversAskedByDescendingPriorityThenRegistrationOrder) {
	std::vector<std::string> log;
	LoggingObserver p0(log, "p0"), p1a(log, "p1a"), p1b(log, "p1b"), p5(log, "p5"), top(log, "top");
	EventDispatcher d;
	// Registration runs from low to high priority, so a dispatcher that merely kept registration
	// order would fail. p1a and p1b share a priority to show that ties go to the earlier one.
	d.registerObserver(&p0, 0, false);
	d.registerObserver(&p1a, 1, false);
	d.registerObserver(&p1b, 1, false);
	d.registerObserver(&p5, 5, false);
	// Priorities compare unsigned: the largest value goes first.
	d.registerObserver(&top, 0xFFFFFFFFu, false);

	EXPECT_FALSE(d.dispatchEvent(makeKeyEvent(Common::KEYCODE_a)));
	EXPECT_EQ((std::vector<std::string>{"top:97", "p5:97", "p1a:97", "p1b:97", "p0:97"}), log);
}

TEST(EventDispatcherTest, ConsumingObserverHidesEventFromLowerPriorities) {
	std::vector<std::string> log;
	LoggingObserver high(log, "high"), eater(log, "eater", true), low(log, "low");
	EventDispatcher d;
	d.registerObserver(&low, 0, false);
	d.registerObserver(&eater, 1, false);
	d.registerObserver(&high, 2, false);

	// The result is true because eater consumed the event; low is registered first, yet it sees
	// nothing.
	EXPECT_TRUE(d.dispatchEvent(makeKeyEvent(Common::KEYCODE_x)));
	EXPECT_EQ((std::vector<std::string>{"high:120", "eater:120"}), log);
}

TEST(EventDispatcherTest, DispatchDrainsSourcesInRegistrationOrder) {
	std::vector<std::string> log;
	LoggingObserver obs(log, "o");
	ListSource first({makeKeyEvent(Common::KEYCODE_1), makeKeyEvent(Common::KEYCODE_2)});
	Common::ArtificialEventSource pushed;
	pushed.addEvent(makeKeyEvent(Common::KEYCODE_9));
	ListSource last({makeKeyEvent(Common::KEYCODE_3)});

	EventDispatcher d;
	d.registerSource(&first, false);
	d.registerSource(&pushed, false);
	d.registerSource(&last, false);
	d.registerObserver(&obs, 0, false);
	d.dispatch();

	// One source is emptied before the next is asked: both events of first (49, 50) come ahead of
	// the pushed 57.
	EXPECT_EQ((std::vector<std::string>{"o:49", "o:50", "o:57", "o:51"}), log);
	// Each source is asked once whether it may be mapped, and polled until it reports false.
	EXPECT_EQ(1, first.mappingQueries);
	// Two events and the final false make three polls; last has one event and needs two.
	EXPECT_EQ(3, first.polls);
	EXPECT_EQ(2, last.polls);
}

TEST(EventDispatcherTest, DispatchWithoutObserversDropsEverything) {
	ListSource source({makeKeyEvent(Common::KEYCODE_1), makeKeyEvent(Common::KEYCODE_2)});
	EventDispatcher d;
	d.registerSource(&source, false);
	d.dispatch();
	EXPECT_EQ(3, source.polls);

	// Nothing is kept back for a later pass.
	std::vector<std::string> log;
	LoggingObserver obs(log, "o");
	d.registerObserver(&obs, 0, false);
	// The source is already used up, so anything logged now could only have been held back by the
	// dispatcher.
	d.dispatch();
	EXPECT_TRUE(log.empty());
}

TEST(EventDispatcherTest, MapperTranslatesOnlyMappableSources) {
	std::vector<std::string> log;
	LoggingObserver obs(log, "o");
	ListSource backend({makeKeyEvent((Common::KeyCode)4), makeKeyEvent((Common::KeyCode)5)});
	Common::ArtificialEventSource pushed;
	pushed.addEvent(makeKeyEvent((Common::KeyCode)4));
	// registerMapper() takes no flag and makes the dispatcher the owner, so the test does not
	// delete the mapper and may use this pointer only while d exists.
	SplittingMapper *mapper = new SplittingMapper({4});

	EventDispatcher d;
	d.registerSource(&backend, false);
	d.registerSource(&pushed, false);
	d.registerObserver(&obs, 0, false);
	d.registerMapper(mapper);
	d.dispatch();

	// 4 from the backend is taken and yields 41 and 42 in that order, not 4 itself; the declined 5
	// passes unchanged; the pushed 4 never reaches the mapper.
	EXPECT_EQ((std::vector<std::string>{"o:41", "o:42", "o:5", "o:4"}), log);
	// The codes 41 and 42 are missing here: what a mapper yields is not offered to it again.
	EXPECT_EQ((std::vector<int>{4, 5}), mapper->offered);
}

TEST(EventDispatcherTest, MapperYieldingNothingSwallowsTheEvent) {
	std::vector<std::string> log;
	LoggingObserver obs(log, "o");
	ListSource backend({makeKeyEvent((Common::KeyCode)7), makeKeyEvent((Common::KeyCode)8)});

	// Takes 7 but yields nothing for it.
	class Swallower : public Common::EventMapper {
	public:
		// Returning true is enough to remove the original event, even though pollEvent() has no
		// replacement for it.
		bool notifyEvent(const Event &event) override { return event.kbd.keycode == 7; }
		bool pollEvent(Event &) override { return false; }
	};

	EventDispatcher d;
	d.registerSource(&backend, false);
	d.registerObserver(&obs, 0, false);
	d.registerMapper(new Swallower);
	d.dispatch();
	EXPECT_EQ((std::vector<std::string>{"o:8"}), log);
}

TEST(EventDispatcherTest, OwnershipFollowsAutoFree) {
	// The counters come first because keptSource and keptObserver still raise theirs when they are
	// destroyed at the end of the test.
	int ownedSources = 0, keptSources = 0, ownedObservers = 0, keptObservers = 0, mappers = 0;
	std::vector<std::string> log;
	ListSource keptSource({}, true, &keptSources);
	LoggingObserver keptObserver(log, "k", false, &keptObservers);
	{
		EventDispatcher d;
		d.registerSource(new ListSource({}, true, &ownedSources), true);
		d.registerSource(&keptSource, false);
		d.registerSource(nullptr, true); // deletes nothing
		d.registerObserver(new LoggingObserver(log, "a", false, &ownedObservers), 3, true);
		d.registerObserver(&keptObserver, 2, false);
		d.registerObserver(nullptr, 1, true);
		d.registerMapper(new SplittingMapper({}, &mappers));
		d.dispatch(); // null entries are skipped
	}
	// d is gone by now while the kept objects are still in scope, so a count of 1 can only come
	// from the dispatcher's own deletes.
	EXPECT_EQ(1, ownedSources);
	EXPECT_EQ(0, keptSources);
	EXPECT_EQ(1, ownedObservers);
	EXPECT_EQ(0, keptObservers);
	EXPECT_EQ(1, mappers);
}

TEST(EventDispatcherTest, UnregisterDeletesOnlyAutoFreeEntries) {
	int ownedDestroyed = 0, keptDestroyed = 0;
	std::vector<std::string> log;
	LoggingObserver kept(log, "kept", false, &keptDestroyed);
	ListSource keptSource({}, true, &keptDestroyed);
	EventDispatcher d;

	LoggingObserver *owned = new LoggingObserver(log, "owned", false, &ownedDestroyed);
	d.registerObserver(owned, 0, true);
	d.registerObserver(&kept, 0, false);
	// Removing an autoFree entry deletes the object at once, so owned dangles from here on.
	d.unregisterObserver(owned);
	EXPECT_EQ(1, ownedDestroyed);
	d.unregisterObserver(&kept);
	EXPECT_EQ(0, keptDestroyed);

	ListSource *ownedSource = new ListSource({}, true, &ownedDestroyed);
	d.registerSource(ownedSource, true);
	d.registerSource(&keptSource, false);
	d.unregisterSource(ownedSource);
	// The observer and the source share this counter, hence 1 + 1.
	EXPECT_EQ(2, ownedDestroyed);
	d.unregisterSource(&keptSource);
	EXPECT_EQ(0, keptDestroyed);

	// Not registered (any more): nothing happens.
	d.unregisterObserver(&kept);
	d.unregisterSource(&keptSource);
	// An observer still registered would write to the log here; kept was removed before the first
	// event, so the log must be empty.
	d.dispatchEvent(makeKeyEvent(Common::KEYCODE_a));
	EXPECT_TRUE(log.empty());
}

TEST(EventDispatcherTest, UnregisterRemovesOnlyTheFirstEntry) {
	std::vector<std::string> log;
	LoggingObserver twice(log, "t"), other(log, "o");
	EventDispatcher d;
	d.registerObserver(&twice, 5, false);
	d.registerObserver(&other, 3, false);
	d.registerObserver(&twice, 1, false);
	// Drops the entry with priority 5 and leaves the one with priority 1. That is why other, at 3,
	// now comes first; had the later entry gone, "t" would lead the log.
	d.unregisterObserver(&twice);
	d.dispatchEvent(makeKeyEvent(Common::KEYCODE_a));
	EXPECT_EQ((std::vector<std::string>{"o:97", "t:97"}), log);

	ListSource source({makeKeyEvent(Common::KEYCODE_b)});
	d.registerSource(&source, false);
	d.registerSource(&source, false);
	d.unregisterSource(&source);
	log.clear();
	d.dispatch();
	// One event and the final false. A second entry for the same source would have polled it once
	// more, making three.
	EXPECT_EQ(2, source.polls); // still registered once
	EXPECT_EQ((std::vector<std::string>{"o:98", "t:98"}), log);
}

TEST(EventDispatcherTest, RegisterMapperReplacesAndDeletesThePrevious) {
	int firstDestroyed = 0, secondDestroyed = 0;
	SplittingMapper *first = new SplittingMapper({1}, &firstDestroyed);
	SplittingMapper *second = new SplittingMapper({1}, &secondDestroyed);
	std::vector<std::string> log;
	LoggingObserver obs(log, "o");
	ListSource source({makeKeyEvent((Common::KeyCode)1), makeKeyEvent((Common::KeyCode)1)});

	EventDispatcher d;
	d.registerSource(&source, false);
	d.registerObserver(&obs, 0, false);
	d.registerMapper(first);
	// Deleting the old mapper without comparing pointers would free the very object being
	// registered.
	d.registerMapper(first); // the mapper in use stays alive and registered
	EXPECT_EQ(0, firstDestroyed);
	d.registerMapper(second);
	EXPECT_EQ(1, firstDestroyed);
	// Null takes the mapper out of use and deletes it. The events then pass unchanged as 1 and 1;
	// a mapper still in place would have turned each into 11 and 12.
	d.registerMapper(nullptr);
	EXPECT_EQ(1, secondDestroyed);

	d.dispatch();
	EXPECT_EQ((std::vector<std::string>{"o:1", "o:1"}), log);
}

TEST(EventDispatcherTest, RecordIsReusedWithinOnePass) {
	// A source that sets only the type of its second event: the other fields keep the first event's.
	class PartialSource : public Common::EventSource {
	public:
		bool pollEvent(Event &event) override {
			if (_n == 0)
				event = makeKeyEvent(Common::KEYCODE_q);
			else if (_n == 1)
				event.type = Common::EVENT_KEYUP;
			else
				return false;
			// Only reached when an event was handed out, so after two events the source stays at
			// false.
			++_n;
			return true;
		}
		int _n = 0;
	};
	class Recorder : public Common::EventObserver {
	public:
		bool notifyEvent(const Event &event) override {
			// Stores a copy, since the dispatcher fills the same record again for the next event.
			seen.push_back(event);
			return false;
		}
		std::vector<Event> seen;
	};

	PartialSource source;
	Recorder rec;
	EventDispatcher d;
	d.registerSource(&source, false);
	d.registerObserver(&rec, 0, false);
	d.dispatch();
	ASSERT_EQ(2u, rec.seen.size());
	EXPECT_EQ(Common::EVENT_KEYUP, rec.seen[1].type);
	EXPECT_EQ(Common::KEYCODE_q, rec.seen[1].kbd.keycode);
}

// The smallest event manager: enough to see that the base hands out its dispatcher and destroys it with
// what it owns.
class MinimalEventManager : public TestSupport::QuietEventManager {
public:
	// dispatch() moves all pushed events through the observers into _collected, then one is handed
	// out. With a and b pushed, the first call collects both and returns a; the second finds
	// nothing new and returns b from the queue.
	bool pollEvent(Event &event) override {
		_dispatcher.dispatch();
		if (_collected.empty())
			return false;
		event = _collected.pop();
		return true;
	}
	void pushEvent(const Event &event) override { _pushed.addEvent(event); }

	// Both registrations pass false because the source and the collector are members of this
	// object; a dispatcher that deleted them would free them a second time.
	MinimalEventManager() : _collector(_collected) {
		_dispatcher.registerSource(&_pushed, false);
		_dispatcher.registerObserver(&_collector, 0, false);
	}

private:
	class Collector : public Common::EventObserver {
	public:
		explicit Collector(Common::Queue<Event> &q) : _q(q) {}
		bool notifyEvent(const Event &event) override {
			_q.push(event);
			// Consumes the event. The collector sits at priority 0, so observers with a higher
			// priority see the event before it is queued.
			return true;
		}

	private:
		Common::Queue<Event> &_q;
	};

	// Declared ahead of _collector, which refers to it, so the queue is built before the collector
	// and destroyed after it.
	Common::Queue<Event> _collected;
	Common::ArtificialEventSource _pushed;
	Collector _collector;
};

TEST(EventManagerTest, DispatcherLivesAndDiesWithTheManager) {
	int destroyed = 0;
	std::vector<std::string> log;
	{
		MinimalEventManager manager;
		manager.init(); // the default does nothing
		Common::EventDispatcher *d = manager.getEventDispatcher();
		ASSERT_NE(nullptr, d);
		EXPECT_EQ(d, manager.getEventDispatcher());
		// Priority 1 puts this observer ahead of the collector, and since it consumes nothing the
		// events still reach the queue.
		d->registerObserver(new LoggingObserver(log, "hot", false, &destroyed), 1, true);

		manager.pushEvent(makeKeyEvent(Common::KEYCODE_a));
		manager.pushEvent(makeKeyEvent(Common::KEYCODE_b));
		Event e;
		ASSERT_TRUE(manager.pollEvent(e));
		EXPECT_EQ(Common::KEYCODE_a, e.kbd.keycode);
		ASSERT_TRUE(manager.pollEvent(e));
		EXPECT_EQ(Common::KEYCODE_b, e.kbd.keycode);
		EXPECT_FALSE(manager.pollEvent(e));
		// Three polls, yet one entry per event: events waiting in the queue are not dispatched
		// again.
		EXPECT_EQ((std::vector<std::string>{"hot:97", "hot:98"}), log);
	}
	EXPECT_EQ(1, destroyed);
}

} // namespace
