// Ownership of a stream or buffer handed from one object to another: the receiver deletes (or frees)
// it when it is destroyed only when the flag says YES.
#ifndef CORE_DISPOSE_H
#define CORE_DISPOSE_H

namespace DisposeAfterUse {

enum Flag {
	NO = 0, // the receiver leaves the object alone
	YES = 1 // the receiver deletes or frees the object when it is destroyed
};

} // End of namespace DisposeAfterUse

#endif
