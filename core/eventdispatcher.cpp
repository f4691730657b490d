#include "core/events.h"

namespace Common {

namespace {

// Takes the first entry whose field holds the item out of the list, deleting an auto-free item; nothing
// when no entry holds it.
template <typename Entry, typename Item>
void removeEntry(List<Entry> &list, Item *Entry::*field, Item *item) {
	for (typename List<Entry>::iterator i = list.begin(); i != list.end(); ++i) {
		if ((*i).*field == item) {
			if (i->autoFree)
				delete item;
			list.erase(i);
			return;
		}
	}
}

} // End of anonymous namespace

EventSource::~EventSource() {}

EventObserver::~EventObserver() {}

ArtificialEventSource::~ArtificialEventSource() {}

void ArtificialEventSource::addEvent(const Event &event) {
	_artificialEventQueue.push(event);
}

bool ArtificialEventSource::pollEvent(Event &event) {
	if (_artificialEventQueue.empty())
		return false;
	event = _artificialEventQueue.pop();
	return true;
}

EventManager::~EventManager() {}

EventDispatcher::EventDispatcher() : _mapper(nullptr) {}

EventDispatcher::~EventDispatcher() {
	for (List<SourceEntry>::iterator i = _sources.begin(); i != _sources.end(); ++i) {
		if (i->autoFree)
			delete i->source;
	}
	for (List<ObserverEntry>::iterator i = _observers.begin(); i != _observers.end(); ++i) {
		if (i->autoFree)
			delete i->observer;
	}
	delete _mapper;
	_sources.clear();
	_observers.clear();
}

void EventDispatcher::dispatch() {
	// One record for the whole pass: a source that fills only some fields leaves the others as the
	// previous event of this pass had them.
	Event event;

	for (List<SourceEntry>::iterator i = _sources.begin(); i != _sources.end(); ++i) {
		EventSource *source = i->source;
		if (!source)
			continue;
		const bool allowMapping = source->allowMapping();

		while (source->pollEvent(event)) {
			if (_mapper && allowMapping && _mapper->notifyEvent(event)) {
				// The mapper took the event; what it yields replaces it.
				while (_mapper->pollEvent(event))
					dispatchEvent(event);
			} else {
				dispatchEvent(event);
			}
		}
	}
}

bool EventDispatcher::dispatchEvent(const Event &event) {
	for (List<ObserverEntry>::iterator i = _observers.begin(); i != _observers.end(); ++i) {
		if (i->observer && i->observer->notifyEvent(event))
			return true;
	}
	return false;
}

void EventDispatcher::registerMapper(EventMapper *mapper) {
	// Re-registering the mapper in use keeps it alive: deleting it would leave the dispatcher holding a
	// dangling pointer.
	if (mapper == _mapper)
		return;
	delete _mapper;
	_mapper = mapper;
}

void EventDispatcher::registerSource(EventSource *source, bool autoFree) {
	SourceEntry entry;
	entry.autoFree = autoFree;
	entry.source = source;
	_sources.push_back(entry);
}

void EventDispatcher::unregisterSource(EventSource *source) {
	removeEntry(_sources, &SourceEntry::source, source);
}

void EventDispatcher::registerObserver(EventObserver *observer, uint32 priority, bool autoFree) {
	ObserverEntry entry;
	entry.autoFree = autoFree;
	entry.priority = priority;
	entry.observer = observer;

	List<ObserverEntry>::iterator i = _observers.begin();
	while (i != _observers.end() && i->priority >= priority)
		++i;
	_observers.insert(i, entry);
}

void EventDispatcher::unregisterObserver(EventObserver *observer) {
	removeEntry(_observers, &ObserverEntry::observer, observer);
}

} // End of namespace Common
