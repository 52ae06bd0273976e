#include "controls/gif_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "controls/tests/gif_block_reader.h"
#include "platform/kernel/debug_sink.h"
#include "tools/skins/gif_test_writer.h"

namespace gif_decoder_test {

using namespace giftest;

namespace {

const Palette kFour = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030};

Pixels Ramp(int width, int height, int colours, int seed = 0) {
  Pixels p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + seed) % colours));
  return p;
}

Pixels Noise(int width, int height, int colours, unsigned seed) {
  std::mt19937 rnd(seed);
  Pixels p(static_cast<size_t>(width) * height);
  for (auto& v : p) v = static_cast<std::uint8_t>(rnd() % colours);
  return p;
}

Palette Colours(int count, unsigned seed) {
  std::mt19937 rnd(seed);
  Palette p(static_cast<size_t>(count));
  for (auto& c : p) c = rnd() & 0xFFFFFF;
  return p;
}

HGLOBAL Load(const Bytes& bytes) { return LoadGifFramesFromMemory(bytes.data(), bytes.size()); }

Block LoadBlock(const Bytes& bytes) { return ReadAndFreeBlock(Load(bytes)); }

// A hand-made image: descriptor, minimum code size and packed codes.
Bytes CodedImage(int width, int height, int minCodeSize, const std::vector<int>& codes) {
  Bytes out = GifWriter().Descriptor(0, 0, width, height).bytes;
  out += static_cast<char>(minCodeSize);
  out += SubBlocks(PackCodes(codes, minCodeSize));
  out += '\0';
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct QtFrames {
  std::vector<QImage> images;  // ARGB32, composed by Qt
  std::vector<int> delays;     // ms
};

QtFrames ReadWithQt(const Bytes& bytes) {
  QtFrames result;
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  for (;;) {
    QImage image = reader.read();
    if (image.isNull()) break;
    result.images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    result.delays.push_back(reader.nextImageDelay());  // after a read: that frame's delay
  }
  return result;
}

// Decodes bytes both ways and compares every frame pixel by pixel (pixels
// that Qt leaves fully transparent have no colour to compare) and the delays.
void ExpectSameAsQt(const Bytes& bytes, const std::string& name) {
  SCOPED_TRACE(name);
  QtFrames qt = ReadWithQt(bytes);
  ASSERT_FALSE(qt.images.empty()) << "Qt cannot read it";
  Block block = LoadBlock(bytes);
  ASSERT_EQ(block.frames.size(), qt.images.size());
  for (size_t f = 0; f < qt.images.size(); ++f) {
    const QImage& ref = qt.images[f];
    ASSERT_EQ(ref.width(), static_cast<int>(block.width));
    ASSERT_EQ(ref.height(), static_cast<int>(block.height));
    // Qt reports a missing or zero delay as its own default.
    if (block.frames[f].timeMs != 0) {
      EXPECT_EQ(static_cast<int>(block.frames[f].timeMs), qt.delays[f]) << "frame " << f;
    }
    QImage ours = block.ToImage(f);
    int mismatches = 0;
    for (int y = 0; y < ref.height() && mismatches < 5; ++y)
      for (int x = 0; x < ref.width() && mismatches < 5; ++x) {
        QRgb q = ref.pixel(x, y);
        if (qAlpha(q) == 0) continue;
        if ((q & 0xFFFFFF) != (ours.pixel(x, y) & 0xFFFFFF)) {
          ADD_FAILURE() << "frame " << f << " pixel (" << x << "," << y << "): Qt " << std::hex
                        << (q & 0xFFFFFF) << " ours " << (ours.pixel(x, y) & 0xFFFFFF);
          ++mismatches;
        }
      }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The block's byte layout.

TEST(GifBlockLayout, SingleFrameWithGlobalPalette) {
  // 3 x 2 pixels: stride 4, one padding byte a row.
  const Pixels pixels = {0, 1, 2, 3, 2, 1};
  Bytes gif = GifWriter().Header(3, 2, kFour).Image(0, 0, 3, 2, pixels).Trailer().bytes;
  HGLOBAL h = Load(gif);
  ASSERT_NE(h, nullptr);
  const size_t expectedSize = 20 + 28 + 1024 + 4 * 2;
  EXPECT_EQ(GlobalSize(h), expectedSize);
  Block b = ReadAndFreeBlock(h);
  const std::string& s = b.bytes;
  EXPECT_EQ(b.sizeField, expectedSize);
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(b.headerCount, 1);
  EXPECT_EQ(b.width, 3u);
  EXPECT_EQ(b.height, 2u);
  EXPECT_EQ(Le32(s, 20), 1u);  // frame number
  EXPECT_EQ(Le32(s, 24), 0u);  // no graphic control: display time 0
  EXPECT_EQ(Le32(s, 28), 3u);
  EXPECT_EQ(Le32(s, 32), 2u);
  EXPECT_EQ(Le16(s, 36), 8);
  EXPECT_EQ(Le16(s, 38), 0);   // no local palette
  EXPECT_EQ(Le32(s, 44), 20u + 28 + 1024);
  // Global palette at 20 + 28n: B, G, R, 0; entries past the table zero.
  EXPECT_EQ(Le32(s, 48 + 0), 0xFF0000u);
  EXPECT_EQ(Le32(s, 48 + 4), 0x00FF00u);
  EXPECT_EQ(Le32(s, 48 + 8), 0x0000FFu);
  EXPECT_EQ(Le32(s, 48 + 12), 0x102030u);
  EXPECT_EQ(static_cast<unsigned char>(s[48 + 12]), 0x30);  // blue byte first
  for (int k = 4; k < 256; ++k) EXPECT_EQ(Le32(s, 48 + 4 * k), 0u);
  // Rows bottom first, padding zero.
  const std::string rows = s.substr(20 + 28 + 1024);
  EXPECT_EQ(rows, std::string("\x03\x02\x01\x00\x00\x01\x02\x00", 8));
}

TEST(GifBlockLayout, LocalPalettesAndOffsets) {
  // No global table: nothing is reserved for one when every frame has its own.
  const Palette localA = {0x111111, 0x222222};
  const Palette localB = {0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD};
  Bytes gif = GifWriter()
                  .Header(5, 3, {})
                  .Image(0, 0, 5, 3, Ramp(5, 3, 2), localA)
                  .Image(0, 0, 5, 3, Ramp(5, 3, 4), localB)
                  .Trailer()
                  .bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 2u);
  const size_t picture = 8 * 3;
  const size_t first = 20 + 28 * 2;
  EXPECT_EQ(b.bytes.size(), first + 2 * (1024 + picture));
  EXPECT_EQ(b.sizeField, b.bytes.size());
  EXPECT_EQ(b.frames[0].localPalette, 1);
  EXPECT_EQ(b.frames[0].offset, first);
  EXPECT_EQ(b.frames[1].offset, first + 1024 + picture);
  EXPECT_EQ(b.frames[0].palette[1], 0x222222u);
  EXPECT_EQ(b.frames[1].palette[3], 0xDDDDDDu);
  EXPECT_EQ(b.frames[1].palette[4], 0u);
  EXPECT_EQ(b.frames[1].number, 2u);
}

TEST(GifBlockLayout, FramesWithoutAnyPaletteGetGreyscale) {
  // The file has no global table and the second frame no local one: the
  // block carries a fixed grey palette where the global one would be, so
  // that frame still has colours inside the block.
  Bytes gif = GifWriter()
                  .Header(4, 2, {})
                  .Image(0, 0, 4, 2, Ramp(4, 2, 2), {0x123456, 0x654321})
                  .Image(0, 0, 4, 2, {0, 1, 2, 3, 200, 201, 254, 255})
                  .Trailer()
                  .bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 2u);
  EXPECT_EQ(b.frames[0].offset, 20u + 56 + 1024);
  EXPECT_EQ(b.frames[1].localPalette, 0);
  for (int k : {0, 1, 128, 255}) EXPECT_EQ(b.frames[1].palette[k], static_cast<std::uint32_t>(k * 0x010101));
  EXPECT_EQ(b.Index(1, 2, 1), 254);
  EXPECT_EQ(b.frames[0].palette[0], 0x123456u);
}

TEST(GifBlockLayout, DelaysAndGraphicControlCarryOver) {
  // Before the first graphic control the delay is 0; a frame without its
  // own takes the last one's delay and transparency.
  Bytes gif = GifWriter()
                  .Header(2, 2, kFour)
                  .Image(0, 0, 2, 2, {0, 0, 0, 0})
                  .Control(10)
                  .Image(0, 0, 2, 2, {1, 1, 1, 1})
                  .Image(0, 0, 2, 2, {2, 2, 2, 2})
                  .Control(7, true, 3)
                  .Image(0, 0, 2, 2, {3, 3, 3, 3})
                  .Image(0, 0, 1, 1, {3})  // transparent index 3 still in force
                  .Trailer()
                  .bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 5u);
  const std::uint32_t times[] = {0, 100, 100, 70, 70};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(b.frames[i].timeMs, times[i]) << i;
    EXPECT_EQ(b.frames[i].number, i + 1);
  }
  // Frame 4 is full-screen but all transparent: frame 3 shows through.
  // Frame 5's one pixel is index 3, still transparent: frame 4 shows.
  EXPECT_EQ(b.Index(2, 0, 0), 2);
  EXPECT_EQ(b.Index(3, 0, 0), 2);
  EXPECT_EQ(b.Index(4, 0, 0), 2);
}

TEST(GifDecoderApi, PresentFlagClearedOtherValuesKept) {
  Bytes gif = GifWriter()
                  .Header(2, 1, kFour)
                  .Control(25, true, 2, 3)
                  .Image(0, 0, 2, 1, {0, 1})
                  .Image(0, 0, 2, 1, {1, 0})
                  .Trailer()
                  .bytes;
  GifDecoder decoder;
  ASSERT_TRUE(decoder.OpenMemory(gif.data(), gif.size()));
  EXPECT_EQ(decoder.frameCount(), 2u);
  GifFrame* f = decoder.NextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->control.present, 1);
  EXPECT_EQ(f->control.delay, 25u);
  EXPECT_EQ(f->control.disposal, 3);
  EXPECT_EQ(f->control.transparency, 1);
  EXPECT_EQ(f->control.transparentIndex, 2);
  f = decoder.NextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->control.present, 0);
  EXPECT_EQ(f->control.delay, 25u);
  EXPECT_EQ(f->control.disposal, 3);
  EXPECT_EQ(f->control.transparency, 1);
  EXPECT_EQ(f->control.transparentIndex, 2);
  EXPECT_EQ(f->pixels[0], 1);
  decoder.Close();
  decoder.Close();  // a second close does nothing
}

// ---------------------------------------------------------------------------
// LZW.

TEST(GifLzw, HandMadeCodeStreams) {
  // m = 2: clear 4, end 5, first free 6, codes of 3 bits up to entry 7.
  struct Case {
    const char* name;
    std::vector<int> codes;
    int width;
    int height;
    Pixels expected;  // empty: the file must fail
  };
  const Case cases[] = {
      {"plain codes", {4, 1, 2, 3, 5}, 3, 1, {1, 2, 3}},
      {"KwKwK: the code being defined", {4, 1, 6, 5}, 3, 1, {1, 1, 1}},
      {"entry reused", {4, 2, 3, 6, 6, 5}, 6, 1, {2, 3, 2, 3, 2, 3}},
      {"clears before, inside and twice", {4, 4, 1, 6, 4, 4, 2, 6, 5}, 6, 1, {1, 1, 1, 2, 2, 2}},
      {"data ends before the end code", {4, 1, 2}, 4, 1, {1, 2, 0, 0}},
      {"end code as first code", {4, 5}, 1, 1, {}},
      {"code above the end code first", {4, 6, 5}, 1, 1, {}},
      {"code beyond the next free entry", {4, 1, 7, 5}, 4, 1, {}},
      {"output past the pixel count", {4, 1, 2, 6, 5}, 3, 1, {}},
      {"KwKwK past the pixel count", {4, 1, 6, 5}, 2, 1, {}},
      {"end code right after a clear", {4, 1, 4, 5}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes gif = GifWriter().Header(c.width, c.height, kFour).Raw(CodedImage(c.width, c.height, 2, c.codes))
                    .Trailer().bytes;
    DebugCapture quiet;
    HGLOBAL h = Load(gif);
    if (c.expected.empty()) {
      EXPECT_EQ(h, nullptr);
      if (h) GlobalFree(h);
      continue;
    }
    Block b = ReadAndFreeBlock(h);
    ASSERT_EQ(b.frames.size(), 1u);
    for (int i = 0; i < c.width; ++i) EXPECT_EQ(b.Index(0, i, 0), c.expected[static_cast<size_t>(i)]) << i;
  }
}

TEST(GifLzw, WidthGrowsToTwelveBits) {
  // Noise of 256 colours fills the table; the writer sends a clear exactly
  // when it is full, which decodes.
  const int w = 120, h = 100;
  const Pixels pixels = Noise(w, h, 256, 7);
  std::vector<int> codes = EncodeLzw(pixels, 8);
  int clears = 0;
  for (int c : codes) clears += c == 256;
  ASSERT_GE(clears, 2) << "the fixture must fill the table";
  Bytes gif = GifWriter().Header(w, h, Colours(256, 1)).Image(0, 0, w, h, pixels).Trailer().bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 1u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(b.Index(0, x, y), pixels[static_cast<size_t>(y * w + x)]);
  ExpectSameAsQt(gif, "noise 120x100");
}

TEST(GifLzw, TableFullWithOrWithoutAClear) {
  // m = 8: after the first data code, 3,838 more add entries 258 to 4095 and
  // fill the table. A clear code right then starts a new table; without one
  // (the "deferred clear" many encoders write) the full table stays and the
  // 12-bit codes go on, including codes of entries near the table's end.
  auto fill = [](std::vector<int> tail) {
    std::vector<int> codes{256};
    for (int i = 0; i < 3839; ++i) codes.push_back(i % 256);
    codes.insert(codes.end(), tail.begin(), tail.end());
    return codes;
  };
  const int width = 3840;
  Bytes clearAtFull =
      GifWriter().Header(width, 1, Colours(256, 2)).Raw(CodedImage(width, 1, 8, fill({256, 9, 257}))).Trailer().bytes;
  // 4095 is the last entry: 3837 % 256 followed by the first byte of 3838 % 256.
  Bytes deferred = GifWriter()
                       .Header(width + 2, 1, Colours(256, 2))
                       .Raw(CodedImage(width + 2, 1, 8, fill({7, 4095, 257})))
                       .Trailer()
                       .bytes;

  Block b = LoadBlock(clearAtFull);
  ASSERT_EQ(b.frames.size(), 1u);
  EXPECT_EQ(b.Index(0, 300, 0), 300 % 256);
  EXPECT_EQ(b.Index(0, 3838, 0), 3838 % 256);
  EXPECT_EQ(b.Index(0, 3839, 0), 9);  // the first code after the clear
  ExpectSameAsQt(clearAtFull, "clear at full");

  Block d = LoadBlock(deferred);
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.Index(0, 3838, 0), 3838 % 256);
  EXPECT_EQ(d.Index(0, 3839, 0), 7);
  EXPECT_EQ(d.Index(0, 3840, 0), 3837 % 256);
  EXPECT_EQ(d.Index(0, 3841, 0), 3838 % 256);
  // A clear code after a full table still starts afresh.
  Bytes deferredThenClear = GifWriter()
                                .Header(width + 1, 1, Colours(256, 2))
                                .Raw(CodedImage(width + 1, 1, 8, fill({7, 256, 9, 257})))
                                .Trailer()
                                .bytes;
  Block c = LoadBlock(deferredThenClear);
  ASSERT_EQ(c.frames.size(), 1u);
  EXPECT_EQ(c.Index(0, 3839, 0), 7);
  EXPECT_EQ(c.Index(0, 3840, 0), 9);
}

TEST(GifLzw, MinimumCodeSizes) {
  struct Case {
    int minCodeSize;
    bool loads;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {5, true}, {8, true}, {9, false}, {11, false}, {12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minCodeSize);
    Pixels pixels = Ramp(7, 3, c.minCodeSize >= 1 && c.minCodeSize <= 8 ? 1 << c.minCodeSize : 2);
    Bytes image = GifWriter().Descriptor(0, 0, 7, 3).bytes;
    image += ImageData(pixels, c.minCodeSize > 0 ? c.minCodeSize : 1);
    image[10] = static_cast<char>(c.minCodeSize);  // the size byte after the 10-byte descriptor
    Bytes gif = GifWriter().Header(7, 3, Colours(256, 3)).Raw(image).Trailer().bytes;
    DebugCapture quiet;
    HGLOBAL h = Load(gif);
    EXPECT_EQ(h != nullptr, c.loads);
    if (!h) continue;
    Block b = ReadAndFreeBlock(h);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(b.Index(0, x, y), pixels[static_cast<size_t>(y * 7 + x)]);
    ExpectSameAsQt(gif, "minimum code size");
  }
}

TEST(GifLzw, SubBlocksAfterTheEndCodeAreSkipped) {
  // Padding sub-blocks after the end code, then a second frame: both load.
  Bytes first = GifWriter().Descriptor(0, 0, 3, 1).bytes;
  first += '\x02';
  first += SubBlocks(PackCodes({4, 1, 2, 3, 5}, 2));
  first += SubBlocks(Bytes("\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F", 10), 3);
  first += '\0';
  Bytes gif = GifWriter().Header(3, 1, kFour).Raw(first).Image(0, 0, 3, 1, {3, 3, 0}).Trailer().bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 2u);
  EXPECT_EQ(b.Index(0, 0, 0), 1);
  EXPECT_EQ(b.Index(0, 2, 0), 3);
  EXPECT_EQ(b.Index(1, 0, 0), 3);
  ExpectSameAsQt(gif, "padding after the end code");
}

TEST(GifLzw, OneByteSubBlocks) {
  // Sub-blocks of a single byte still feed the reader code by code.
  const Pixels pixels = Noise(31, 17, 16, 4);
  Bytes image = GifWriter().Descriptor(0, 0, 31, 17).bytes;
  image += '\x04';
  image += SubBlocks(PackCodes(EncodeLzw(pixels, 4), 4), 1);
  image += '\0';
  Bytes gif = GifWriter().Header(31, 17, Colours(16, 5)).Raw(image).Trailer().bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 1u);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_EQ(b.Index(0, x, y), pixels[static_cast<size_t>(y * 31 + x)]);
}

// ---------------------------------------------------------------------------
// Interlace and composition.

TEST(GifCompose, InterlacedImageInNaturalOrder) {
  for (int height : {1, 2, 3, 5, 8, 9, 17, 30}) {
    SCOPED_TRACE(height);
    const Pixels pixels = Ramp(6, height, 16, height);
    Bytes gif = GifWriter().Header(6, height, Colours(16, 6)).Image(0, 0, 6, height, pixels, {}, true).Trailer().bytes;
    Block b = LoadBlock(gif);
    ASSERT_EQ(b.frames.size(), 1u);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(b.Index(0, x, y), pixels[static_cast<size_t>(y * 6 + x)]);
    // Qt's reader misplaces the rows of interlaced images 3 and 4 rows high
    // (it runs past the passes that have no rows); compare the others.
    if (height != 3 && height != 4) ExpectSameAsQt(gif, "interlaced");
  }
}

TEST(GifCompose, SmallFramesDrawOverThePreviousOne) {
  // Frame 2 is smaller and has a transparent index: its transparent pixels
  // show frame 1; frame 3 has no transparency and overwrites its rectangle.
  const Pixels full = Ramp(8, 6, 4);
  Bytes gif = GifWriter()
                  .Header(8, 6, kFour)
                  .Image(0, 0, 8, 6, full)
                  .Control(0, true, 3)
                  .Image(2, 1, 3, 2, {3, 1, 3, 2, 3, 0})
                  .Control(0, false)
                  .Image(6, 4, 2, 2, {3, 3, 3, 3})
                  .Trailer()
                  .bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 3u);
  auto at = [&](int x, int y) { return full[static_cast<size_t>(y * 8 + x)]; };
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t expected = at(x, y);
      if (y == 1 && x == 3) expected = 1;
      if (y == 2 && x == 2) expected = 2;
      if (y == 2 && x == 4) expected = 0;
      EXPECT_EQ(b.Index(1, x, y), expected) << x << "," << y;
      if (x >= 6 && y >= 4) expected = 3;
      EXPECT_EQ(b.Index(2, x, y), expected) << x << "," << y;
    }
  ExpectSameAsQt(gif, "small frames over the previous one");
}

TEST(GifCompose, TransparentPixelsOfAFullScreenFrameShowThePreviousPicture) {
  // A full-screen frame hides what was before it only where it is opaque:
  // its transparent pixels keep the previous frame's, as the format says.
  Bytes gif = GifWriter()
                  .Header(2, 2, kFour)
                  .Image(0, 0, 2, 2, {2, 2, 2, 2})
                  .Control(0, true, 1)
                  .Image(0, 0, 2, 2, {1, 3, 3, 1})
                  .Trailer()
                  .bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 2u);
  EXPECT_EQ(b.Index(1, 0, 0), 2);
  EXPECT_EQ(b.Index(1, 1, 0), 3);
  EXPECT_EQ(b.Index(1, 0, 1), 3);
  EXPECT_EQ(b.Index(1, 1, 1), 2);
  ExpectSameAsQt(gif, "transparent full-screen frame");
}

TEST(GifCompose, FirstSmallFrameOnZeroScreen) {
  // The first frame has nothing below it: the rest of the screen is index 0
  // and its transparent pixels are written as they are.
  Bytes gif = GifWriter().Header(4, 3, kFour).Control(0, true, 2).Image(1, 1, 2, 1, {2, 3}).Trailer().bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 1u);
  EXPECT_EQ(b.Index(0, 0, 0), 0);
  EXPECT_EQ(b.Index(0, 1, 1), 2);
  EXPECT_EQ(b.Index(0, 2, 1), 3);
  EXPECT_EQ(b.Index(0, 3, 2), 0);
}

TEST(GifCompose, FramesOutsideTheScreenAreClipped) {
  struct Case {
    const char* name;
    int left, top, width, height;
  };
  const Case cases[] = {
      {"past the right edge", 3, 0, 4, 2},
      {"past the bottom edge", 0, 2, 2, 5},
      {"larger than the screen", 0, 0, 9, 9},
      {"entirely outside", 40, 40, 3, 3},
      {"far outside", 65000, 65000, 2, 2},
  };
  const int W = 5, H = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels first = Ramp(W, H, 4);
    const Pixels frame = Ramp(c.width, c.height, 4, 1);
    Bytes gif = GifWriter()
                    .Header(W, H, kFour)
                    .Image(0, 0, W, H, first)
                    .Image(c.left, c.top, c.width, c.height, frame)
                    .Trailer()
                    .bytes;
    Block b = LoadBlock(gif);
    ASSERT_EQ(b.frames.size(), 2u);
    const bool covers = c.left == 0 && c.top == 0 && c.left + c.width >= W && c.top + c.height >= H;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        std::uint8_t expected = covers ? 0 : first[static_cast<size_t>(y * W + x)];
        if (x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height)
          expected = frame[static_cast<size_t>((y - c.top) * c.width + (x - c.left))];
        EXPECT_EQ(b.Index(1, x, y), expected) << x << "," << y;
      }
  }
}

// ---------------------------------------------------------------------------
// Files that do not load, and files that do.

TEST(GifStructure, MalformedFilesFail) {
  const Bytes good = GifWriter().Header(3, 1, kFour).Image(0, 0, 3, 1, {1, 2, 3}).Trailer().bytes;
  const Bytes image = good.substr(13 + 12, good.size() - 13 - 12 - 1);
  const Bytes head = good.substr(0, 13 + 12);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"signature only", "GIF"},
      {"wrong signature", "GIT" + good.substr(3)},
      {"version 90a", "GIF90a" + good.substr(6)},
      {"version 8:a", "GIF8:a" + good.substr(6)},
      {"cut in the screen descriptor", good.substr(0, 9)},
      {"cut in the global table", good.substr(0, 20)},
      {"no frame", head + ";"},
      {"unknown extension label", head + Bytes("\x21\x02\x00", 3) + image + ";"},
      {"extension label 0", head + Bytes("\x21\x00\x00", 3) + image + ";"},
      {"stray byte between blocks", head + image + "\x01" + image + ";"},
      {"stray byte before the frame", head + "\x2B" + image + ";"},
      {"cut inside the image data", good.substr(0, good.size() - 4)},
      {"cut inside the descriptor", head + image.substr(0, 6)},
      {"cut inside the local table", head + GifWriter().Descriptor(0, 0, 3, 1, kFour).bytes.substr(0, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DebugCapture quiet;
    HGLOBAL h = Load(c.bytes);
    EXPECT_EQ(h, nullptr);
    if (h) GlobalFree(h);
  }
}

TEST(GifStructure, TolerantReadings) {
  const Bytes head = GifWriter().Header(3, 1, kFour).bytes;
  const Bytes image = GifWriter().Image(0, 0, 3, 1, {1, 2, 3}).bytes;
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"GIF87a", GifWriter().Header(3, 1, kFour, "87a").Image(0, 0, 3, 1, {1, 2, 3}).Trailer().bytes},
      {"no trailer", head + image},
      {"zero bytes between blocks", head + Bytes("\0\0", 2) + image + Bytes("\0", 1) + ";"},
      {"comment, plain text and application blocks",
       head + GifWriter().Comment("hello").bytes + Bytes("\x21\x01\x03" "abc\x00\x21\xFF\x02xy\x00", 13) + image + ";"},
      {"graphic control with odd sub-blocks", head + Bytes("\x21\xF9\x02\x01\x01\x00", 6) + image + ";"},
      {"garbage after the trailer", head + image + ";" + "garbage"},
      {"a broken extension after the last frame", head + image + Bytes("\x21\xFE\x09" "ab", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block b = LoadBlock(c.bytes);
    ASSERT_EQ(b.frames.size(), 1u);
    EXPECT_EQ(b.Index(0, 1, 0), 2);
  }
}

TEST(GifStructure, SizeLimitsFailCleanly) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // A screen of 65535 x 65535 would need 4 GiB a frame; a frame of that
  // size on a small screen would need as much for its pixel buffer.
  const Case cases[] = {
      {"huge screen", GifWriter().Header(65535, 65535, kFour).Image(0, 0, 1, 1, {1}).Trailer().bytes},
      {"huge frame",
       GifWriter().Header(4, 4, kFour).Descriptor(0, 0, 65535, 65535).Raw(ImageData({1}, 2)).Trailer().bytes},
      {"many frames of a large screen", [] {
         GifWriter w;
         w.Header(4000, 4000, kFour);
         for (int i = 0; i < 10; ++i) w.Image(0, 0, 1, 1, {1});
         return w.Trailer().bytes;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DebugCapture capture;
    EXPECT_EQ(Load(c.bytes), nullptr);
    EXPECT_FALSE(capture.Text().empty());
  }
  // Just under the limits loads: 4000 x 4000, 8 frames = 122 MiB.
  GifWriter w;
  w.Header(4000, 4000, kFour);
  for (int i = 0; i < 8; ++i) w.Image(i, i, 1, 1, {1});
  HGLOBAL h = Load(w.Trailer().bytes);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 20u + 28 * 8 + 1024 + 8 * 4000u * 4000u);
  GlobalFree(h);
}

TEST(GifFile, LoadsByUtf16PathWithBackslashes) {
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/gif_test_动画";
  std::filesystem::create_directories(folder);
  Bytes gif = GifWriter().Header(3, 1, kFour).Image(0, 0, 3, 1, {1, 2, 3}).Trailer().bytes;
  {
    std::ofstream out(folder + "/登录.gif", std::ios::binary);
    out << gif;
  }
  std::u16string path = u"" ORV_TEST_OUTPUT_DIR;
  path += u"\\gif_test_动画\\登录.gif";
  Block b = ReadAndFreeBlock(LoadGifFrames(path.c_str()));
  ASSERT_EQ(b.frames.size(), 1u);
  EXPECT_EQ(b.Index(0, 2, 0), 3);

  DebugCapture capture;
  EXPECT_EQ(LoadGifFrames(u"/no/such/folder/x.gif"), nullptr);
  EXPECT_EQ(LoadGifFrames(nullptr), nullptr);
  EXPECT_TRUE(capture.Contains("GifDecoder::Open"));
}

// ---------------------------------------------------------------------------
// Whole files compared with Qt's reader.

TEST(GifQtCompare, GeneratedAnimations) {
  // Full-screen frames, local tables, interlace, sub-frames with
  // transparency over a full first frame: cases where no disposal method
  // matters, so Qt's composition and this one agree.
  GifWriter w;
  w.Header(40, 30, Colours(64, 8));
  for (int f = 0; f < 5; ++f) {
    w.Control(f * 3);
    const bool local = f % 2 == 1;
    w.Image(0, 0, 40, 30, Ramp(40, 30, local ? 32 : 64, f), local ? Colours(32, 20 + f) : Palette{}, f == 2);
  }
  w.Control(5, true, 0).Image(7, 9, 13, 11, Noise(13, 11, 4, 3));
  w.Control(5, true, 2).Image(30, 20, 10, 10, Noise(10, 10, 8, 4), {}, true);
  ExpectSameAsQt(w.Trailer().bytes, "generated animation");
}

TEST(GifQtCompare, SmallFrameWithItsOwnPaletteRecoloursTheRest) {
  // The block composes palette indexes, not colours: a smaller frame with a
  // local palette carries the previous picture's indexes, which its own
  // palette then colours. Qt composes colours, so there the two differ.
  const Palette local = {0x0000AA, 0x00AA00, 0xAA0000, 0xAAAAAA};
  Bytes gif = GifWriter()
                  .Header(3, 2, kFour)
                  .Image(0, 0, 3, 2, {0, 1, 2, 3, 0, 1})
                  .Image(1, 0, 1, 1, {3}, local)
                  .Trailer()
                  .bytes;
  Block b = LoadBlock(gif);
  ASSERT_EQ(b.frames.size(), 2u);
  EXPECT_EQ(b.Index(1, 0, 0), 0);
  EXPECT_EQ(b.Index(1, 1, 0), 3);
  EXPECT_EQ(b.Index(1, 2, 1), 1);
  EXPECT_EQ(b.ToImage(1).pixel(0, 0) & 0xFFFFFF, 0x0000AAu);  // index 0 in the local palette
  QtFrames qt = ReadWithQt(gif);
  ASSERT_EQ(qt.images.size(), 2u);
  EXPECT_EQ(qt.images[1].pixel(0, 0) & 0xFFFFFF, 0xFF0000u);  // Qt: the first frame's colour
}

TEST(GifQtCompare, CommittedFixtures) {
  // Made by controls/tests/data/gif/make_gif_fixtures.py, an encoder of its own.
  for (const char* name :
       {"animated.gif", "interlaced.gif", "transparent_subframes.gif", "version87a.gif", "noise.gif"}) {
    const std::string bytes = ReadFile(std::string(ORV_SOURCE_DIR) + "/controls/tests/data/gif/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    ExpectSameAsQt(bytes, name);
  }
}

}  // namespace gif_decoder_test
