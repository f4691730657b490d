/*
 * An FSNode forwards its queries to a shared backend node and gives false, an empty string or null
 * when it has none. Backend nodes arrive as raw pointers, from a path, a child, a parent or a
 * listing, and belong to the shared pointer once wrapped. The stream functions check what kind of
 * entry they have before the backend opens it.
 */
#include "files/fs.h"

#include "core/system.h"
#include "core/textconsole.h"
#include "files/abstract-fs.h"

namespace Common {

FSNode::FSNode() {}

FSNode::FSNode(AbstractFSNode *realNode) : _realNode(realNode) {}

FSNode::FSNode(const String &path) {
	// Without a system object or a factory there is nobody to make a node: the node stays invalid.
	if (!g_system)
		return;
	FilesystemFactory *factory = g_system->getFilesystemFactory();
	if (!factory)
		return;

	AbstractFSNode *node;
	if (path.empty() || path == ".")
		node = factory->makeCurrentDirectoryFileNode();
	else
		node = factory->makeFileNodePath(path);
	if (node)
		_realNode = SharedPtr<AbstractFSNode>(node);
}

FSNode::~FSNode() {}

bool FSNode::operator<(const FSNode &node) const {
	// A directory "zoo" sorts before a file "abc"; names are compared only within the same kind.
	// "A.TXT" and "a.txt" of one kind rank as equal, neither before the other.
	if (isDirectory() != node.isDirectory())
		return isDirectory();
	return getDisplayName().compareToIgnoreCase(node.getDisplayName()) < 0;
}

FSNode FSNode::getChild(const String &n) const {
	if (!_realNode || !_realNode->isDirectory())
		return FSNode();
	return FSNode(_realNode->getChild(n));
}

bool FSNode::getChildren(FSList &list, ListMode mode, bool hidden) const {
	if (!_realNode || !_realNode->isDirectory())
		return false;

	// The backend fills a temporary list, so the caller's list stays as it was if the listing
	// fails.
	AbstractFSList tmp;
	if (!_realNode->getChildren(tmp, mode, hidden)) {
		// A backend may have made some nodes before it failed; they are nobody else's.
		for (uint i = 0; i < tmp.size(); ++i)
			delete tmp[i];
		return false;
	}

	list.clear();
	list.reserve(tmp.size());
	// Each raw pointer now passes to the FSNode made from it, so tmp's entries must not be deleted
	// on this path.
	for (uint i = 0; i < tmp.size(); ++i)
		list.push_back(FSNode(tmp[i]));
	return true;
}

FSNode FSNode::getParent() const {
	if (!_realNode)
		return *this;
	AbstractFSNode *node = _realNode->getParent();
	// The fallback is this node, not an invalid one, so a loop climbing towards the root needs
	// another way to end than waiting for an invalid node.
	if (!node)
		return *this;
	return FSNode(node);
}

String FSNode::getPath() const {
	return _realNode ? _realNode->getPath() : String();
}

String FSNode::getName() const {
	return _realNode ? _realNode->getName() : String();
}

String FSNode::getDisplayName() const {
	return _realNode ? _realNode->getDisplayName() : String();
}

bool FSNode::exists() const {
	return _realNode && _realNode->exists();
}

bool FSNode::isDirectory() const {
	return _realNode && _realNode->isDirectory();
}

bool FSNode::isReadable() const {
	return _realNode && _realNode->isReadable();
}

bool FSNode::isWritable() const {
	return _realNode && _realNode->isWritable();
}

bool FSNode::getIdentity(FSNodeIdentity &id) const {
	return _realNode && _realNode->getIdentity(id);
}

SeekableReadStream *FSNode::createReadStream() const {
	if (!_realNode)
		return nullptr;

	if (!_realNode->exists()) {
		warning("FSNode::createReadStream: FSNode does not exist");
		return nullptr;
	} else if (_realNode->isDirectory()) {
		warning("FSNode::createReadStream: FSNode is a directory");
		return nullptr;
	}

	return _realNode->createReadStream();
}

WriteStream *FSNode::createWriteStream() const {
	if (!_realNode)
		return nullptr;

	// Unlike createReadStream(), this does not refuse a missing entry, since writing may create
	// it.
	if (_realNode->isDirectory()) {
		warning("FSNode::createWriteStream: FSNode is a directory");
		return nullptr;
	}

	return _realNode->createWriteStream();
}

} // End of namespace Common
