// Savegame thumbnails: a small 565 picture of the game screen (or of a palettized picture an engine
// supplies), 160 pixels wide, stored in a save stream as a tagged "THMB" block that readers can test
// for and skip, so an engine reads the rest of its save whether or not a thumbnail is present.
#ifndef GRAPHICS_THUMBNAIL_H
#define GRAPHICS_THUMBNAIL_H

#include "core/types.h"

namespace Common {
class SeekableReadStream;
class WriteStream;
} // End of namespace Common

namespace Graphics {
struct Surface;
} // End of namespace Graphics

// Thumbnail sizes; the theme publishes the same values to GUI layouts.
enum {
	kThumbnailWidth = 160,  // width of every thumbnail made here
	kThumbnailHeight = 100, // height when the reduced picture's height is not a multiple of 240
	kThumbnailHeight2 = 120 // height when it is a multiple of 240
};

// Makes the thumbnail of the current game screen into surf (its old buffer is released); false when the
// screen cannot be locked or the picture cannot be allocated.
bool createThumbnailFromScreen(Graphics::Surface *surf);

// Makes the thumbnail of a w x h picture of 8-bit palette indices (rows exactly w bytes) drawn with
// palette (3 bytes per entry: red, green, blue) into surf; false for a picture without pixels, sizes
// beyond 65535 or a picture that cannot be allocated.
bool createThumbnail(Graphics::Surface *surf, const uint8 *pixels, int w, int h, const uint8 *palette);

namespace Graphics {

using ::kThumbnailHeight;
using ::kThumbnailHeight2;
using ::kThumbnailWidth;

// Whether a valid thumbnail header follows in the stream; the position is unchanged afterwards.
bool checkThumbnailHeader(Common::SeekableReadStream &in);

// Skips a whole thumbnail block and returns true when one follows; otherwise false, position unchanged.
bool skipThumbnailHeader(Common::SeekableReadStream &in);

// Reads a thumbnail block into to (releasing its old buffer), converted to the overlay's pixel format.
// False, with a warning and to untouched, for a bad header, a depth other than 2 bytes, or a picture
// larger than the rest of the stream or than memory allows.
bool loadThumbnail(Common::SeekableReadStream &in, Graphics::Surface &to);

// Makes the thumbnail of the current screen and writes it as a block; false when the screen could not
// be captured (nothing written).
bool saveThumbnail(Common::WriteStream &out);

// Writes thumb (565, 2 bytes per pixel) as a block; false when it does not have 2 bytes per pixel
// (nothing written). Write errors are left to the stream's err().
bool saveThumbnail(Common::WriteStream &out, const Graphics::Surface &thumb);

} // End of namespace Graphics

#endif
