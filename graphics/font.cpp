#include "graphics/font.h"

namespace Graphics {

namespace {

// White space as the C locale has it (blank, tab, newline, vertical tab, form feed, carriage return),
// whatever locale the process runs in.
inline bool isBlank(byte c) {
	return c == ' ' || (c >= '\t' && c <= '\r');
}

} // End of anonymous namespace

int Font::getStringWidth(const Common::String &str) const {
	int space = 0;
	for (uint32 i = 0; i < str.size(); ++i)
		space += getCharWidth((byte)str[i]);
	return space;
}

void Font::drawString(Surface *dst, const Common::String &sOld, int x, int y, int w, uint32 color,
                      TextAlign align, int deltax, bool useEllipsis) const {
	const int leftX = x;
	const int rightX = x + w;
	Common::String s = sOld;
	int width = getStringWidth(s);

	// A text that already ends in an ellipsis gets a fresh one in its middle rather than two.
	if (useEllipsis && width > w && s.hasSuffix("...")) {
		s.deleteLastChar();
		s.deleteLastChar();
		s.deleteLastChar();
		width = getStringWidth(s);
	}

	if (useEllipsis && width > w) {
		// Keep the head up to half of the room beside the dots, then drop just enough characters after
		// it that head, dots and tail fit into w.
		const int ellipsisWidth = getStringWidth("...");
		const int halfWidth = (w - ellipsisWidth) / 2;
		Common::String str;
		int headWidth = 0;
		uint32 i = 0;
		for (; i < s.size(); ++i) {
			const int cw = getCharWidth((byte)s[i]);
			if (headWidth + cw > halfWidth)
				break;
			str += s[i];
			headWidth += cw;
		}
		str += "...";

		int skip = width + ellipsisWidth - w;
		for (; i < s.size() && skip > 0; ++i)
			skip -= getCharWidth((byte)s[i]);
		for (; i < s.size(); ++i)
			str += s[i];

		s = str;
		width = getStringWidth(s);
	}

	if (align == kHAlignCentre)
		x = x + (w - width) / 2;
	else if (align == kHAlignRight)
		x = x + w - width;
	x += deltax;

	for (uint32 i = 0; i < s.size(); ++i) {
		const byte c = (byte)s[i];
		const int cw = getCharWidth(c);
		if (x + cw > rightX)
			break;
		if (x >= leftX)
			drawChar(dst, c, x, y, color);
		x += cw;
	}
}

void WordWrapper::add(Common::String &line, int &w) {
	if (_actualMaxLineWidth < w)
		_actualMaxLineWidth = w;
	_lines.push_back(line);
	line.clear();
	w = 0;
}

int Font::wordWrapText(const Common::String &str, int maxWidth, Common::Array<Common::String> &lines) const {
	WordWrapper wrapper(lines);
	Common::String line;
	Common::String tmpStr;
	int lineWidth = 0;
	int tmpWidth = 0;

	// tmpStr holds the text since the last break point; the white space that ended the previous word
	// travels at its front, so that it can be dropped when the word has to start a new line.
	for (uint32 i = 0; i < str.size(); ++i) {
		const byte c = (byte)str[i];
		const int w = getCharWidth(c);
		const bool wouldExceedWidth = (lineWidth + tmpWidth + w > maxWidth);

		if (isBlank(c)) {
			line += tmpStr;
			lineWidth += tmpWidth;
			tmpStr.clear();
			tmpWidth = 0;

			// A newline always ends the line; a blank that would overflow it ends it too. Either is
			// dropped.
			if (c == '\n' || wouldExceedWidth) {
				wrapper.add(line, lineWidth);
				continue;
			}
		} else if (wouldExceedWidth) {
			if (lineWidth > 0) {
				wrapper.add(line, lineWidth);
				while (!tmpStr.empty() && isBlank((byte)tmpStr[0])) {
					tmpWidth -= getCharWidth((byte)tmpStr[0]);
					tmpStr.deleteChar(0);
				}
			} else {
				// The word alone fills the line: cut it here.
				wrapper.add(tmpStr, tmpWidth);
			}
		}

		tmpWidth += w;
		tmpStr += (char)c;
	}

	line += tmpStr;
	lineWidth += tmpWidth;
	if (lineWidth > 0)
		wrapper.add(line, lineWidth);
	return wrapper._actualMaxLineWidth;
}

} // End of namespace Graphics
