// The one-shot decode of the JPEG benchmark: decodes the picture file named on the command line, as a
// game reads a picture once, through a fresh decoder in a process of its own. Exit status 0 when the
// decoder read the picture into its planes, 1 when it did not, 2 when the file cannot be opened.
#include <stdio.h>

#include "files/stdiostream.h"
#include "graphics/jpeg.h"

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: %s picture.jpg\n", argv[0]);
		return 2;
	}
	StdioStream *file = StdioStream::makeFromPath(argv[1], false);
	if (!file)
		return 2;
	Graphics::JPEG jpeg;
	const bool ok = jpeg.read(file) && jpeg.getComponent(1);
	delete file;
	return ok ? 0 : 1;
}
