// The memory picture panels paint into: its size rules, the copy to the
// window, and the font it is drawn with going back before it is freed.
#include "controls/memory_picture.h"

#include "controls/tests/panels_test_util.h"
#include "controls/tests/resource_fixture.h"
#include "foundation/draw_helpers.h"

namespace memory_picture_test {

namespace {

using panels::Recorder;

class MemoryPictureTest : public ::testing::Test {
 protected:
  TestDesktop desk;
  Recorder window;
  void SetUp() override { ASSERT_TRUE(window.Make(0, 0, 300, 200)); }
};

TEST_F(MemoryPictureTest, APictureIsMadeOnlyForAPositiveSize) {
  struct Row {
    const char* name;
    int width, height;
    bool made;
  };
  const Row rows[] = {
      {"client size", 200, 120, true}, {"one pixel", 1, 1, true},     {"no width", 0, 50, false},
      {"no height", 50, 0, false},     {"negative", -5, 10, false},
  };
  MemoryPicture picture;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    picture.Rebuild(window.m_hWnd, 30, 20);  // an older picture is always replaced
    picture.Rebuild(window.m_hWnd, row.width, row.height);
    EXPECT_EQ(picture.Made(), row.made);
    if (!row.made) {
      EXPECT_EQ(picture.Dc(), nullptr);
      EXPECT_EQ(picture.Width(), 0);
      continue;
    }
    EXPECT_EQ(picture.Width(), row.width);
    EXPECT_EQ(picture.Height(), row.height);
    EXPECT_EQ(GetBkMode(picture.Dc()), TRANSPARENT);
    BITMAP bm{};
    GetObjectW(GetCurrentObject(picture.Dc(), OBJ_BITMAP), sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, row.width);
    EXPECT_EQ(bm.bmHeight, row.height);
  }
}

TEST_F(MemoryPictureTest, CopyToPutsThePictureAtTheTopLeft) {
  MemoryPicture picture, target;
  picture.Rebuild(window.m_hWnd, 40, 30);
  target.Rebuild(window.m_hWnd, 60, 50);
  const RECT all{0, 0, 60, 50};
  FillRectColor(target.Dc(), &all, 0x0000FF);  // 0xRRGGBB
  const RECT part{0, 0, 40, 30};
  FillRectColor(picture.Dc(), &part, 0xFA140A);
  picture.CopyTo(target.Dc());
  EXPECT_EQ(GetPixel(target.Dc(), 0, 0), RGB(250, 20, 10));
  EXPECT_EQ(GetPixel(target.Dc(), 39, 29), RGB(250, 20, 10));
  EXPECT_EQ(GetPixel(target.Dc(), 40, 29), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(target.Dc(), 39, 30), RGB(0, 0, 255));

  MemoryPicture none;  // nothing made: nothing copied, no fault
  none.CopyTo(target.Dc());
  EXPECT_EQ(GetPixel(target.Dc(), 0, 0), RGB(250, 20, 10));
}

TEST_F(MemoryPictureTest, TheFontGoesBackSoTheOwnerCanDeleteIt) {
  const int fontsBefore = GdiObjectCountForTesting(OBJ_FONT);
  const int bitmapsBefore = GdiObjectCountForTesting(OBJ_BITMAP);
  HFONT first = CreateUiFont(GetUiFontFace(), 14);
  HFONT second = CreateUiFont(GetUiFontFace(), 16);
  {
    MemoryPicture picture;
    picture.UseFont(first);  // no picture yet: ignored
    picture.Rebuild(window.m_hWnd, 50, 40);
    HGDIOBJ own = GetCurrentObject(picture.Dc(), OBJ_FONT);
    picture.UseFont(first);
    EXPECT_EQ(GetCurrentObject(picture.Dc(), OBJ_FONT), first);
    picture.UseFont(second);
    EXPECT_EQ(GetCurrentObject(picture.Dc(), OBJ_FONT), second);
    picture.Rebuild(window.m_hWnd, 60, 40);  // a new picture starts with its own font
    EXPECT_NE(GetCurrentObject(picture.Dc(), OBJ_FONT), second);
    EXPECT_EQ(GetCurrentObject(picture.Dc(), OBJ_FONT), own);
    picture.UseFont(second);
  }
  // Freed with the picture: both fonts are unselected, so deleting them
  // frees them now.
  EXPECT_TRUE(DeleteObject(first));
  EXPECT_TRUE(DeleteObject(second));
  EXPECT_EQ(GdiObjectCountForTesting(OBJ_FONT), fontsBefore);
  EXPECT_EQ(GdiObjectCountForTesting(OBJ_BITMAP), bitmapsBefore);
}

// Sizing makes no pixels: a window laid out but never drawn holds no
// bitmap. The first use makes a black picture with the font asked for
// before it, as one made at once would be.
TEST_F(MemoryPictureTest, PixelsAreMadeAtTheFirstUse) {
  const int bitmapsBefore = GdiObjectCountForTesting(OBJ_BITMAP);
  HFONT font = CreateUiFont(GetUiFontFace(), 14);
  {
    MemoryPicture picture;
    picture.Rebuild(window.m_hWnd, 1600, 900);
    picture.UseFont(font);
    picture.Rebuild(window.m_hWnd, 1920, 1000);  // a resize before any drawing
    picture.UseFont(font);
    EXPECT_TRUE(picture.Made());
    EXPECT_FALSE(picture.Drawn());
    EXPECT_EQ(picture.Width(), 1920);
    EXPECT_EQ(GdiObjectCountForTesting(OBJ_BITMAP), bitmapsBefore);

    HDC dc = picture.Dc();
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(picture.Drawn());
    EXPECT_EQ(picture.Dc(), dc);
    EXPECT_GT(GdiObjectCountForTesting(OBJ_BITMAP), bitmapsBefore);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1919, 999), RGB(0, 0, 0));

    // Copied before anything was drawn: black, as a picture made at once.
    MemoryPicture target, fresh;
    target.Rebuild(window.m_hWnd, 20, 20);
    const RECT all{0, 0, 20, 20};
    FillRectColor(target.Dc(), &all, 0x0000FF);
    fresh.Rebuild(window.m_hWnd, 10, 10);
    fresh.CopyTo(target.Dc());
    EXPECT_EQ(GetPixel(target.Dc(), 9, 9), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target.Dc(), 10, 10), RGB(0, 0, 255));

    picture.Free();
    EXPECT_FALSE(picture.Drawn());
  }
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(GdiObjectCountForTesting(OBJ_BITMAP), bitmapsBefore);
}

}  // namespace

}  // namespace memory_picture_test
