// Indeo 3 films of random codes, decoded by us and by ffmpeg (an independent decoder, reading them from an
// AVI file): every cell mode the decoder knows (0, 1, 3, 4, 10 and 11), intra and on motion vectors into
// the previous frame, over every codebook, with pair, quad and copy codes; the Y, U and V planes of every
// frame must be the same. The same films check the conversion of the planes to palette indices.
#include "graphics/video/indeo3.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/util.h"
#include "graphics/video/indeo3_tables.h"
#include "test/graphics/video/avi_builder.h"
#include "test/graphics/video/indeo3_builder.h"
#include "test/support/temp_dir.h"

namespace {

using namespace Indeo3Test;

const int kWidth = 160, kHeight = 64;
const int kMaxDepth = 5;
const int kChromaWidth = ((kWidth / 4) + 3) & ~3, kChromaHeight = ((kHeight / 4) + 3) & ~3;

// A cell as the writer coded it, to say which cell a wrong pixel lies in.
struct Leaf {
	int x, y, w, h;
	int mode; // -1 for a copy
	int dy, dx;
	bool motion;
	int books[2];
};

// Codes a plane as a random cell tree that the decoder and ffmpeg both take: splits before and after
// the choice of a motion vector, leaves that copy from their motion source or are vector-quantised in
// a mode their size and motion allow, and blocks of random pair, quad and copy codes.
class PlaneWriter {
public:
	PlaneWriter(std::mt19937 &rng, int width, int height, bool inter, int cbOffset, const Bytes &pairTable)
	    : _rng(rng), _width(width), _height(height), _cbOffset(cbOffset), _inter(inter),
	      _pairTable(pairTable) {
		if (inter) {
			for (int i = 0; i < 8; ++i)
				_plane.vectors.push_back(std::make_pair(rnd(9) - 4, rnd(9) - 4));
		}
		int w = MIN(width, width == kWidth ? 160 : 40);
		while (w < width)
			w *= 2;
		cell(0, 0, w, height, false, -1, 0);
	}

	const Plane &plane() const { return _plane; }
	const std::vector<Leaf> &leaves() const { return _leaves; }

private:
	int rnd(int n) { return (int)(_rng() % (uint32)n); }
	static int firstPart(int side) { return side <= 8 ? 4 : ((side + 8) >> 4) << 3; }

	// A motion vector whose source for the cell lies inside the plane, or -1.
	int vectorFor(int x, int y, int w, int h) {
		for (int tries = 0; tries < 8; ++tries) {
			const int k = rnd((int)_plane.vectors.size());
			const int dy = _plane.vectors[k].first, dx = _plane.vectors[k].second;
			if (y + dy >= 0 && y + dy + h <= _height && x + dx >= 0 && x + dx + w <= _width)
				return k;
		}
		return -1;
	}

	void cell(int x, int y, int w, int h, bool chosen, int mv, int depth) {
		const bool splittable = w >= 8 || (_inter && h >= 8);
		const bool split = depth < kMaxDepth && rnd(chosen ? 3 : 4) == 0 && splittable;
		if (!split && !chosen) {
			mv = _plane.vectors.empty() || rnd(4) == 0 ? -1 : vectorFor(x, y, w, h);
			if (mv < 0)
				_plane.codes.c(2);
			else
				_plane.codes.c(3).b({mv});
			chosen = true;
		}
		if (split || (chosen && depth < kMaxDepth && rnd(3) == 0 && splittable)) {
			const bool down = _inter && (w < 8 || (h >= 8 && rnd(2) == 0));
			_plane.codes.c(down ? 0 : 1);
			if (down) {
				const int top = firstPart(h);
				cell(x, y, w, top, chosen, mv, depth + 1);
				cell(x, y + top, w, h - top, chosen, mv, depth + 1);
			} else {
				const int left = firstPart(w);
				cell(x, y, left, h, chosen, mv, depth + 1);
				cell(x + left, y, w - left, h, chosen, mv, depth + 1);
			}
			return;
		}
		leaf(x, y, w, h, mv);
	}

	void leaf(int x, int y, int w, int h, int mv) {
		Leaf l = {x, y, w, h, -1, 0, 0, mv >= 0, {0, 0}};
		if (mv >= 0) {
			l.dy = _plane.vectors[mv].first;
			l.dx = _plane.vectors[mv].second;
		}
		if (mv >= 0 && rnd(6) == 0) {
			_plane.codes.c(2).c(0); // a copy from the motion source
			_leaves.push_back(l);
			return;
		}
		std::vector<int> modes = {0, 1};
		if (h % 8 == 0) {
			if (mv < 0) {
				modes.push_back(3);
				modes.push_back(4);
			} else {
				modes.push_back(11);
			}
			if (w % 8 == 0)
				modes.push_back(10);
		}
		const int mode = modes[rnd((int)modes.size())];
		// ffmpeg requantises a cell's prediction row for more codebooks and modes than codebooks 8 to 15
		// in modes 0, 3 and 10; away from the plane's guard row (which stays mid-grey) cells of modes
		// other than 11 keep to the codebooks that requantise nothing.
		// (Intra frames split their planes into columns only, so that every cell lies on the guard row,
		// and inter frames take codebook offsets below 8.)
		int books = MIN(16, Graphics::kIndeo3Codebooks - _cbOffset);
		if (!(y == 0 && mv < 0) && mode != 11)
			books = MIN(books, 8 - _cbOffset);
		const int j = rnd(books);
		_plane.codes.c(3).b({mode << 4 | j});
		l.mode = mode;
		l.books[0] = l.books[1] = _cbOffset + j;
		if (mode == 1 || mode == 4) {
			l.books[0] = _cbOffset + (_pairTable[j] & 0x0F);
			l.books[1] = _cbOffset + (_pairTable[j] >> 4);
		}
		_leaves.push_back(l);
		const int bandRows = mode < 3 ? 4 : 8, columnWidth = mode == 10 ? 8 : 4;
		for (int band = 0; band < h; band += bandRows)
			for (int col = 0; col < w; col += columnWidth)
				block(mode, l.books);
	}

	// One block's code rows: pairs, quads and the copies of the rest of the block (codes 253 to 255).
	void block(int mode, const int books[2]) {
		int lp = 0;
		while (lp < 4) {
			const int typeBook = mode < 3 ? books[0] : books[lp & 1], corrBook = books[lp & 1];
			const int pairs =
			    MIN(Graphics::_corrector_type_0[typeBook], Graphics::_corrector_type_0[corrBook]);
			const int quads =
			    MAX(Graphics::_corrector_type_0[typeBook], Graphics::_corrector_type_0[corrBook]);
			const int r = rnd(16);
			if (r < 7) {
				_plane.codes.b({rnd(pairs), rnd(Graphics::_corrector_type_0[corrBook])});
				++lp;
			} else if (r < 13) {
				_plane.codes.b({quads + rnd(Graphics::kIndeo3PairCodeLimit - quads)});
				++lp;
			} else if (r == 13 && lp == 0) {
				_plane.codes.b({255}); // rows 0 to 3 copied
				lp = 2;
			} else if (r == 14 && lp < 2) {
				_plane.codes.b({254}); // the rows up to 5 copied
				lp = 3;
			} else if (r >= 13) {
				_plane.codes.b({253}); // the rest copied
				lp = 4;
			}
		}
	}

	std::mt19937 &_rng;
	int _width, _height, _cbOffset;
	bool _inter;
	const Bytes &_pairTable;
	Plane _plane;
	std::vector<Leaf> _leaves;
};

struct Film {
	std::vector<Bytes> frames;
	std::vector<std::vector<Leaf>> leaves[3]; // per plane (Y, V, U) and frame
	std::set<int> modes[2];                   // modes used intra, and on motion vectors
	std::set<int> books;
};

Film makeFilm(uint32 seed, int frames) {
	std::mt19937 rng(seed);
	Film film;
	for (int n = 0; n < frames; ++n) {
		const bool inter = n > 0;
		const int cbOffset = (int)(rng() % (inter ? 8 : Graphics::kIndeo3Codebooks));
		Bytes pairTable(16);
		for (byte &b : pairTable) {
			const int limit = MIN(16, Graphics::kIndeo3Codebooks - cbOffset);
			b = (byte)(rng() % limit | (rng() % limit) << 4);
		}
		PlaneWriter y(rng, kWidth, kHeight, inter, cbOffset, pairTable);
		PlaneWriter v(rng, kChromaWidth, kChromaHeight, inter, cbOffset, pairTable);
		PlaneWriter u(rng, kChromaWidth, kChromaHeight, inter, cbOffset, pairTable);
		film.frames.push_back(buildFrame(kWidth, kHeight, (n & 1) ? 0x200 : 0, (byte)cbOffset, y.plane(),
		                                 v.plane(), u.plane(), pairTable, (uint32)n));
		const PlaneWriter *planes[3] = {&y, &v, &u};
		for (int p = 0; p < 3; ++p) {
			film.leaves[p].push_back(planes[p]->leaves());
			for (const Leaf &l : planes[p]->leaves()) {
				if (l.mode < 0)
					continue;
				film.modes[l.motion ? 1 : 0].insert(l.mode);
				film.books.insert(l.books[0]);
				film.books.insert(l.books[1]);
			}
		}
	}
	return film;
}

std::string describe(const std::vector<Leaf> &leaves, int x, int y) {
	std::ostringstream s;
	for (const Leaf &l : leaves) {
		if (x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h)
			s << "cell " << l.x << "," << l.y << " " << l.w << "x" << l.h << " mode " << l.mode << " books "
			  << l.books[0] << "/" << l.books[1] << (l.motion ? " motion " : " intra ") << l.dy << ","
			  << l.dx;
	}
	return s.str();
}

class Indeo3FfmpegTest : public ::testing::Test {
protected:
	void SetUp() override {
		if (!VideoTest::haveFfmpeg())
			GTEST_SKIP() << "ffmpeg is not available";
	}

	// ffmpeg's Y, U and V planes of every frame, one after another.
	Bytes ffmpegPlanes(const Film &film) {
		VideoTest::AviSpec spec;
		spec.width = kWidth;
		spec.height = kHeight;
		spec.bitCount = 24;
		spec.handler = "IV32";
		spec.compression = "IV32";
		spec.frames = film.frames;
		const std::string path = _tree.path("film.avi");
		VideoTest::writeFile(path, VideoTest::buildAvi(spec));
		const std::string out = TestSupport::runTool(
		    "ffmpeg -v error -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt yuv410p -");
		return Bytes(out.begin(), out.end());
	}

	void expectSameAsFfmpeg(const Film &film) {
		const Bytes theirs = ffmpegPlanes(film);
		const size_t lumaBytes = kWidth * kHeight, chromaBytes = kChromaWidth * kChromaHeight;
		const size_t frameBytes = lumaBytes + 2 * chromaBytes;
		ASSERT_EQ(film.frames.size() * frameBytes, theirs.size()) << "ffmpeg did not decode every frame";

		Graphics::PaletteLUT lut(5, Graphics::PaletteLUT::kPaletteYUV);
		Graphics::Indeo3 dec(kWidth, kHeight, &lut);
		dec.setDither(Graphics::Indeo3::kDitherNone);
		std::vector<byte> out(lumaBytes);
		for (size_t n = 0; n < film.frames.size(); ++n) {
			Bytes f = film.frames[n];
			ASSERT_TRUE(dec.decompressFrame(f.data(), (uint32)f.size(), out.data(), kWidth, kHeight));
			// ffmpeg writes Y, U and V; U is the plane whose data offset the header holds at 40.
			struct {
				const char *name;
				const byte *ours;
				size_t at;
				int width, height, leaves;
			} planes[3] = {{"Y", dec.getPlane(0), 0, kWidth, kHeight, 0},
			               {"U", dec.getPlane(1), lumaBytes, kChromaWidth, kChromaHeight, 2},
			               {"V", dec.getPlane(2), lumaBytes + chromaBytes, kChromaWidth, kChromaHeight, 1}};
			for (const auto &p : planes) {
				const byte *ref = theirs.data() + n * frameBytes + p.at;
				for (int i = 0; i < p.width * p.height; ++i) {
					if (p.ours[i] != ref[i]) {
						const int x = i % p.width, y = i / p.width;
						ADD_FAILURE() << "frame " << n << " plane " << p.name << " differs first at " << x
						              << "," << y << ": ours " << (int)p.ours[i] << ", ffmpeg's "
						              << (int)ref[i] << "; " << describe(film.leaves[p.leaves][n], x, y);
						return;
					}
				}
			}
		}
	}

	TestSupport::TempDir _tree;
};

TEST_F(Indeo3FfmpegTest, RandomFilmsDecodeToFfmpegsPlanes) {
	const uint32 seeds[] = {1, 2, 3, 4, 5, 6};
	std::set<int> modes[2], books;
	for (uint32 seed : seeds) {
		const Film film = makeFilm(seed, 8);
		for (int m = 0; m < 2; ++m)
			modes[m].insert(film.modes[m].begin(), film.modes[m].end());
		books.insert(film.books.begin(), film.books.end());
		SCOPED_TRACE("seed " + std::to_string(seed));
		expectSameAsFfmpeg(film);
	}
	// The films reach what they are meant to cover.
	EXPECT_EQ((std::set<int>{0, 1, 3, 4, 10}), modes[0]);
	EXPECT_EQ((std::set<int>{0, 1, 10, 11}), modes[1]);
	EXPECT_EQ((size_t)Graphics::kIndeo3Codebooks, books.size());
}

// Without dithering every pixel takes the lookup's entry for its luma and its 4x4 cell's chroma, also
// when the decoder is twice the frame's size and doubles it.
TEST_F(Indeo3FfmpegTest, RandomFilmsConvertThroughTheLookup) {
	std::mt19937 rng(11);
	byte pal[768];
	for (byte &b : pal)
		b = (byte)(rng() % 256);
	for (const byte depth : {5, 6}) {
		Graphics::PaletteLUT lut(depth, Graphics::PaletteLUT::kPaletteYUV);
		lut.setPalette(pal, Graphics::PaletteLUT::kPaletteYUV, 8, -1);
		for (const int scale : {1, 2}) {
			const Film film = makeFilm(depth + scale, 4);
			Graphics::Indeo3 dec(kWidth * scale, kHeight * scale, &lut);
			dec.setDither(Graphics::Indeo3::kDitherNone);
			std::vector<byte> out((size_t)kWidth * kHeight * scale * scale);
			for (size_t n = 0; n < film.frames.size(); ++n) {
				Bytes f = film.frames[n];
				ASSERT_TRUE(dec.decompressFrame(f.data(), (uint32)f.size(), out.data(), kWidth, kHeight));
				const byte *y = dec.getPlane(0), *u = dec.getPlane(1), *v = dec.getPlane(2);
				for (int i = 0; i < (int)out.size(); ++i) {
					const int ox = i % (kWidth * scale), oy = i / (kWidth * scale);
					const int x = ox / scale, row = oy / scale, cell = (row / 4) * kChromaWidth + x / 4;
					byte c1, c2, c3;
					const byte expected = lut.findNearest(y[row * kWidth + x], u[cell], v[cell], c1, c2, c3);
					ASSERT_EQ(expected, out[i]) << "depth " << (int)depth << " scale " << scale << " frame "
					                            << n << " at " << ox << "," << oy;
				}
			}
		}
	}
}

} // namespace
