// Input events and their way from producers to consumers: every key, mouse, button and request event
// travels as one Common::Event value from event sources, optionally through an event mapper, to event
// observers ordered by priority. Engines and the GUI read events through the EventManager interface.
#ifndef CORE_EVENTS_H
#define CORE_EVENTS_H

#include "core/keyboard.h"
#include "core/list.h"
#include "core/noncopyable.h"
#include "core/queue.h"
#include "core/rect.h"
#include "core/types.h"

namespace Common {

// What an event reports. Value 12 has no name: only the handheld backend produces it (its L shoulder
// button held with button 12) and nothing in the host interprets it; engines may.
enum EventType : int32 {
	EVENT_INVALID = 0, // no event (a freshly constructed event)
	EVENT_KEYDOWN = 1, // kbd filled; also a key repeat made by the event manager (synthetic set)
	EVENT_KEYUP = 2,   // kbd filled
	EVENT_MOUSEMOVE = 3,
	EVENT_LBUTTONDOWN = 4,
	EVENT_LBUTTONUP = 5,
	EVENT_RBUTTONDOWN = 6,
	EVENT_RBUTTONUP = 7,
	EVENT_WHEELUP = 8,
	EVENT_WHEELDOWN = 9,
	EVENT_QUIT = 10,
	EVENT_SCREEN_CHANGED = 11, // graphics mode or screen size changed
	EVENT_MBUTTONDOWN = 13,
	EVENT_MBUTTONUP = 14,
	EVENT_MAINMENU = 15, // open the in-game main menu
	EVENT_RTL = 16,      // return to the launcher
	EVENT_MUTE = 17
};

// One input event, a small plain value copied at every step of its way.
struct Event {
	EventType type;
	bool synthetic; // true only for key repeats made by the event manager
	KeyState kbd;   // meaningful for EVENT_KEYDOWN and EVENT_KEYUP
	Point mouse;    // pointer position in screen coordinates, meaningful for the mouse events

	// The empty event: type EVENT_INVALID, not synthetic, empty key state, mouse at (0, 0).
	Event() : type(EVENT_INVALID), synthetic(false) {}
};

// A producer of events: the backend, the artificial source of pushed events, an event recorder.
class EventSource {
public:
	virtual ~EventSource();

	// Stores the next pending event in event and returns true; false when none is pending, leaving
	// event as it was.
	virtual bool pollEvent(Event &event) = 0;

	// Whether the dispatcher may pass this source's events through a registered mapper.
	virtual bool allowMapping() const { return true; }
};

// A source of injected events: events added here come out of pollEvent oldest first. They are never
// passed through a mapper.
class ArtificialEventSource : public EventSource {
public:
	~ArtificialEventSource() override;

	// Queues a copy of event behind the events already queued.
	void addEvent(const Event &event);

	// Takes the oldest queued event into event and returns true; false when the queue is empty.
	bool pollEvent(Event &event) override;

	// Always false: injected events are delivered as they were made.
	bool allowMapping() const override { return false; }

protected:
	Queue<Event> _artificialEventQueue;
};

// A consumer of events.
class EventObserver {
public:
	virtual ~EventObserver();

	// Offers event to the observer; true when the observer consumed it, so that observers of lower
	// priority do not see it.
	virtual bool notifyEvent(const Event &event) = 0;
};

// A translator of events: offered an event through notifyEvent, it may take it (returning true) and then
// yields zero or more translated events through pollEvent. The host registers none; engines may.
class EventMapper : public EventSource, public EventObserver {};

// Pumps events from the registered sources, through the mapper, to the registered observers. It owns its
// mapper and every source and observer registered with autoFree set, and deletes nothing else.
class EventDispatcher {
public:
	// A dispatcher without mapper, sources or observers.
	EventDispatcher();
	// Deletes the auto-free sources, then the auto-free observers, then the mapper.
	~EventDispatcher();

	EventDispatcher(const EventDispatcher &) = delete;
	EventDispatcher &operator=(const EventDispatcher &) = delete;

	// One pass: drains every source in registration order and hands each event to the observers (through
	// the mapper for sources that allow it). Events that no observer consumes are dropped.
	void dispatch();

	// Offers event to the observers by descending priority; true when one consumed it.
	bool dispatchEvent(const Event &event);

	// Makes mapper the dispatcher's mapper, which it then owns; the previous one is deleted (unless it is
	// mapper itself). Null removes the mapper.
	void registerMapper(EventMapper *mapper);

	// Appends source behind the sources already registered; with autoFree the dispatcher deletes it when
	// unregistering it or when destroyed. Registering twice gives two entries.
	void registerSource(EventSource *source, bool autoFree);

	// Removes the first entry of source, deleting the source when that entry has autoFree set. Does
	// nothing when source is not registered.
	void unregisterSource(EventSource *source);

	// Adds observer before the first observer of lower priority, so higher priorities are asked first
	// and equal priorities in registration order; autoFree as for sources.
	void registerObserver(EventObserver *observer, uint32 priority, bool autoFree);

	// Removes the first entry of observer, deleting it when that entry has autoFree set. Does nothing
	// when observer is not registered.
	void unregisterObserver(EventObserver *observer);

private:
	struct SourceEntry {
		bool autoFree;
		EventSource *source;
	};

	struct ObserverEntry {
		bool autoFree;
		uint32 priority;
		EventObserver *observer;
	};

	EventMapper *_mapper;
	List<SourceEntry> _sources;
	List<ObserverEntry> _observers; // descending priority, equal priorities in registration order
};

// The interface through which engines and the GUI read events and the state they leave behind. The one
// implementation is the backend's default event manager.
class EventManager : NonCopyable {
public:
	EventManager() {}
	// Destroys the dispatcher together with what it owns.
	virtual ~EventManager();

	// Called once by the host after the backend, the graphics and the GUI are set up and before the
	// first event is read. Does nothing by default.
	virtual void init() {}

	// Runs the dispatcher, then stores the next pending event in event and returns true; false when
	// none is pending.
	virtual bool pollEvent(Event &event) = 0;

	// Queues event so that a later pollEvent returns it after the events already pending.
	virtual void pushEvent(const Event &event) = 0;

	// The last mouse position seen in a mouse-move or button event.
	virtual Point getMousePos() const = 0;

	// Bit 1 while the left button is down, bit 2 while the right button is down.
	virtual int getButtonState() const = 0;

	// The KBD_* modifier bits of the last key event.
	virtual int getModifierState() const = 0;

	// Non-zero once a quit was accepted; engines then leave their loop.
	virtual int shouldQuit() const = 0;

	// Non-zero once a return to the launcher was accepted.
	virtual int shouldRTL() const = 0;

	// Clears the accepted return to the launcher (before the launcher is shown again).
	virtual void resetRTL() = 0;

	// Where sources, observers and a mapper are registered.
	EventDispatcher *getEventDispatcher() { return &_dispatcher; }

protected:
	EventDispatcher _dispatcher;
};

} // End of namespace Common

#endif
