/*
 * Exercises the GDI drawing layer against a real window and reads results back with GetPixel. All
 * drawing goes into the off-screen memory DC that print_offscreen(1) makes current. SetUp builds
 * the palette, stock objects and pattern brushes, selects the shared window with right and bottom
 * of 64 and 48, switches to the off-screen DC and clears it white. TearDown leaves off-screen mode
 * before deleting objects and forgetting the window. The tests cover colours, inclusive rectangle
 * edges, dotted and XOR pens, and pattern bitmaps read from resource text files. They also check
 * which pen and brush handles g_device owns and deletes.
 */
#include "framework/gfx_win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Used as the window's right and bottom; count and snapshot loop to them inclusively, so a full
// check covers 65 x 49 pixels, as OutOfRangeNumbersAreRefused expects.
constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);

// Default handling only; the window exists just to provide a DC.
LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// One visible window as the drawing target, drawn off-screen into a memory
// bitmap of its client size that the tests read back.
class GfxTest : public ::testing::Test {
 protected:
  // Showing a window under Wine takes a moment: one window for all tests.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = plain_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GFX_TEST";
    RegisterClassA(&wc);
    // A 200 x 150 popup, larger than the area the tests use; every SetUp asserts that the handle
    // is valid.
    window_.window = CreateWindowExA(0, "GFX_TEST", "gfx", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  static void TearDownTestSuite() {
    // The DC stored in window_ by gfx_select_window is released once for the whole suite.
    if (window_.dc) ReleaseDC(window_.window, window_.dc);
    DestroyWindow(window_.window);
    // Resets the static so no stale handles remain after the suite.
    window_ = {};
  }
  void SetUp() override {
    ASSERT_TRUE(window_.window);
    // Palette, stock objects, window selection, then pattern brushes; each test starts from this
    // same sequence.
    gfx_init_palette();
    gfx_take_stock_objects();
    window_.right = WIDTH;
    window_.bottom = HEIGHT;
    gfx_select_window(&window_);
    ASSERT_EQ(gfx_current_dc(), window_.dc);
    gfx_create_pattern_brushes();
    // Returns 1 on success and makes the memory DC current, which the inequality below confirms;
    // every pixel read uses dc_.
    ASSERT_EQ(print_offscreen(1), 1);
    dc_ = gfx_current_dc();
    ASSERT_NE(dc_, window_.dc);
    clear(WHITE);
  }
  void TearDown() override {
    // Only leaves off-screen mode if still in it, since several tests already called
    // print_offscreen(0).
    if (g_device.offscreen_dc) print_offscreen(0);
    gfx_delete_objects();
    gfx_forget_window(&window_);
  }
  void clear(COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    // One past WIDTH and HEIGHT because FillRect excludes the right and bottom edges, so every
    // pixel the read loops visit is covered.
    RECT r = {0, 0, WIDTH + 1, HEIGHT + 1};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  COLORREF pixel(int x, int y) { return GetPixel(dc_, x, y); }
  int count(COLORREF colour) {
    int n = 0;
    for (int y = 0; y <= HEIGHT; ++y)
      for (int x = 0; x <= WIDTH; ++x) n += pixel(x, y) == colour;
    return n;
  }
  std::vector<COLORREF> snapshot() {
    std::vector<COLORREF> all;
    for (int y = 0; y <= HEIGHT; ++y)
      for (int x = 0; x <= WIDTH; ++x) all.push_back(pixel(x, y));
    return all;
  }
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  bool is_deleted(HGDIOBJ object) { return GetObjectType(object) == 0; }

  static DrawWindow window_;
  HDC dc_ = nullptr;
};

DrawWindow GfxTest::window_ = {};

// The 8 x 8 rows of a level pattern as kept in the readable source.
std::vector<std::string> read_pattern(int index) {
  // Files are found under ORV_SOURCE_DIR, or the current directory when it is unset.
  const char* root = std::getenv("ORV_SOURCE_DIR");
  char path[512];
  std::snprintf(path, sizeof path, "%s/resources/art/LEV_%02d.txt", root ? root : ".", index);
  std::ifstream in(path);
  std::vector<std::string> rows;
  std::string line;
  bool in_pixels = false;
  // Every line after the one reading "pixels" becomes a row; a missing file yields no rows, which
  // the size check of 8 catches.
  while (std::getline(in, line)) {
    // Strips a CR so files with Windows line ends compare the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_pixels) rows.push_back(line);
    if (line == "pixels") in_pixels = true;
  }
  return rows;
}

TEST_F(GfxTest, PixelsAndSolidFillsShowThePaletteColours) {
  // Entry 0 is checked separately against black after the loop; each colour gets its own column x
  // = i.
  for (int i = 1; i < PALETTE_SIZE; ++i) {
    SCOPED_TRACE(i);
    gfx_set_pen(i);
    gfx_set_pixel(i, 2);
    EXPECT_EQ(pixel(i, 2), g_palette.colour[i]);
    gfx_set_brush(i);
    // The rectangle spans x from i to i+1 and rows 10 to 14, so (i, 12) lies inside it.
    gfx_fill_rect(i, 10, i + 1, 14);
    EXPECT_EQ(pixel(i, 12), g_palette.colour[i]);
  }
  gfx_set_pen(0);
  gfx_set_pixel(0, 2);
  EXPECT_EQ(pixel(0, 2), BLACK);
  // A changed palette entry must take effect for the next brush of that number.
  gfx_set_palette_entry(3, RGB(1, 2, 3));
  gfx_set_brush(3);
  gfx_fill_rect(0, 20, 4, 24);
  EXPECT_EQ(pixel(1, 21), RGB(1, 2, 3));
}

TEST_F(GfxTest, SolidAndDottedLines) {
  gfx_set_pen(21);
  gfx_draw_line(0, 5, 30, 5);
  EXPECT_EQ(count(g_palette.colour[21]), 30);  // the end point is not drawn
  clear(RGB(0, 0, 0));
  gfx_set_pen(32 + 9);  // dotted: 3 on, 3 off on an opaque white background
  gfx_draw_line(0, 5, 30, 5);
  // At 3 on and 3 off, 30 pixels give 15 in pen colour 41 (32 + 9) and 15 white; the black clear
  // shows any gap left undrawn.
  EXPECT_EQ(count(g_palette.colour[41]), 15);
  EXPECT_EQ(count(WHITE), 15);
}

TEST_F(GfxTest, XorDrawnTwiceErases) {
  gfx_set_brush(12);
  gfx_fill_rect(0, 0, WIDTH + 1, HEIGHT + 1);
  std::vector<COLORREF> before = snapshot();
  gfx_set_pen(25);
  gfx_set_raster_op(ROP_XOR);
  // Reads back as 7, the GDI R2_XORPEN code.
  EXPECT_EQ(gfx_get_raster_op(), 7);
  // Five slots for four corners: the outline routine writes a closing point into the fifth, as
  // OutlinePolygonIsClosedThroughAnExtraPoint shows.
  POINT box[5] = {{5, 5}, {40, 5}, {40, 30}, {5, 30}};
  gfx_draw_polygon(box, 4, 0);
  gfx_draw_line(0, 0, WIDTH, HEIGHT);
  // Over a solid fill, XOR leaves fill ^ pen colour; drawing the same shapes again must restore
  // the snapshot exactly.
  EXPECT_EQ(pixel(20, 5), g_palette.colour[12] ^ g_palette.colour[25]);
  gfx_draw_polygon(box, 4, 0);
  gfx_draw_line(0, 0, WIDTH, HEIGHT);
  EXPECT_EQ(snapshot(), before);
  gfx_set_raster_op(ROP_COPY);
}

TEST_F(GfxTest, PatternFillsRepeatTheLevelBitmaps) {
  for (int slot = 0; slot < PATTERN_SLOTS; ++slot) {
    SCOPED_TRACE(slot);
    // Slots beyond PATTERN_COUNT reuse the bitmaps cyclically.
    std::vector<std::string> rows = read_pattern(slot % PATTERN_COUNT);
    ASSERT_EQ(rows.size(), 8u);
    gfx_set_brush(slot);
    gfx_fill_rect_pattern(0, 0, 16, 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        wrong += pixel(x, y) != (rows[y % 8][x % 8] == '#' ? BLACK : WHITE);
    EXPECT_EQ(wrong, 0);
    POINT triangle[3] = {{20, 0}, {40, 0}, {20, 20}};
    // A green background, so an unfilled pixel matches neither black nor white.
    clear(RGB(0, 255, 0));
    gfx_fill_polygon_pattern(triangle, 3);
    // (21, 1) lies inside the triangle; with the tile anchored at the origin, row 1 and column 21
    // % 8 = 5 decide its colour.
    EXPECT_EQ(pixel(21, 1), rows[1][21 % 8] == '#' ? BLACK : WHITE);
    clear(WHITE);
  }
}

TEST_F(GfxTest, RectanglesIncludeTheirRightAndBottomEdges) {
  gfx_set_pen(21);
  gfx_set_brush(21);
  RECT r = {10, 10, 20, 20};
  gfx_draw_rect(&r, 1);
  // From 10 to 20 inclusive on both axes is 11 x 11 = 121 pixels.
  EXPECT_EQ(count(g_palette.colour[21]), 11 * 11);
  clear(WHITE);
  gfx_draw_rect(&r, 0);
  // The outline of an 11 x 11 square covers 4 * 11 - 4 = 40 pixels.
  EXPECT_EQ(count(g_palette.colour[21]), 40);
  EXPECT_EQ(pixel(15, 15), WHITE);  // an outline leaves the inside alone
}

TEST_F(GfxTest, OutlinePolygonIsClosedThroughAnExtraPoint) {
  gfx_set_pen(19);
  POINT p[5] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {-1, -1}};
  gfx_draw_polygon(p, 4, 0);
  // The fifth point, preset to -1, now repeats the first vertex.
  EXPECT_EQ(p[4].x, 2);
  EXPECT_EQ(p[4].y, 2);
  // The square from 2 to 12 is also 11 pixels a side, so the outline is 40 pixels.
  EXPECT_EQ(count(g_palette.colour[19]), 40);
}

TEST_F(GfxTest, LineKeepsTheCurrentPosition) {
  gfx_move_to(7, 8);
  gfx_draw_line(1, 1, 30, 30);
  // gfx_draw_line leaves the position set by gfx_move_to; gfx_move_by is relative to it: 7 + 3 and
  // 8 - 2.
  EXPECT_EQ(gfx_current_x(), 7);
  EXPECT_EQ(gfx_current_y(), 8);
  gfx_move_by(3, -2);
  EXPECT_EQ(gfx_current_x(), 10);
  EXPECT_EQ(gfx_current_y(), 6);
}

TEST_F(GfxTest, DottedPenRestoresBackgroundAfterwards) {
  gfx_set_pen(3);
  // The background set before any dotted pen is what must come back.
  SetBkColor(dc_, RGB(10, 20, 30));
  SetBkMode(dc_, TRANSPARENT);
  gfx_set_pen(32);
  // A dotted pen forces an opaque white background so its gaps draw white.
  EXPECT_EQ(GetBkColor(dc_), WHITE);
  EXPECT_EQ(GetBkMode(dc_), OPAQUE);
  gfx_set_pen(40);  // dotted to dotted keeps the colour saved first
  gfx_set_pen(5);
  // A solid pen restores the values saved first, not the white of the dotted state.
  EXPECT_EQ(GetBkColor(dc_), RGB(10, 20, 30));
  EXPECT_EQ(GetBkMode(dc_), TRANSPARENT);
}

TEST_F(GfxTest, BackAndTextColoursOnlyFromTheFirst31) {
  gfx_set_back_colour(21);
  EXPECT_EQ(GetBkColor(dc_), g_palette.colour[21]);
  // Both 31 and -1 are refused, leaving the background at entry 21; likewise 45 leaves the text
  // colour at entry 9.
  gfx_set_back_colour(31);
  gfx_set_back_colour(-1);
  EXPECT_EQ(GetBkColor(dc_), g_palette.colour[21]);
  gfx_set_text_colour(9);
  gfx_set_text_colour(45);
  EXPECT_EQ(GetTextColor(dc_), g_palette.colour[9]);
}

// Every pen the device replaced is gone, the one it records is alive and is
// the one in the DC, through solid, dotted and stock pens.
TEST_F(GfxTest, PenOwnershipStaysConsistent) {
  std::vector<HPEN> replaced;
  // Each replaced pen other than the stock pen is collected and must stay deleted through every
  // later switch.
  for (int index : {5, 40, 6, 0, 33, 34, 7}) {
    SCOPED_TRACE(index);
    HPEN before = g_device.created_pen;
    gfx_set_pen(index);
    EXPECT_EQ(gfx_get_pen(), index);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), g_device.created_pen);
    EXPECT_EQ(GetObjectType(g_device.created_pen), static_cast<DWORD>(OBJ_PEN));
    if (before != g_device.stock_pen) replaced.push_back(before);
    for (HPEN old : replaced) EXPECT_TRUE(is_deleted(old));
  }
  HPEN last = g_device.created_pen;
  // Leaves off-screen mode before deleting, in the same order as TearDown.
  print_offscreen(0);
  gfx_delete_objects();
  EXPECT_TRUE(is_deleted(last));
  // After deletion the device records the stock pen again, and that pen is still alive.
  EXPECT_EQ(g_device.created_pen, g_device.stock_pen);
  EXPECT_EQ(GetObjectType(g_device.stock_pen), static_cast<DWORD>(OBJ_PEN));
}

TEST_F(GfxTest, StockWhiteBrushIsNeverDeleted) {
  gfx_set_brush(30);
  // Brush 30 maps to the stock brush, so nothing is created for it.
  EXPECT_EQ(g_device.created_brush, g_device.stock_brush);
  gfx_set_brush(4);
  HBRUSH solid = g_device.created_brush;
  gfx_set_brush(30);
  // Replacing a created brush deletes it, while the stock white brush survives and still fills
  // white.
  EXPECT_TRUE(is_deleted(solid));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
  gfx_fill_rect(0, 0, 5, 5);
  EXPECT_EQ(pixel(2, 2), WHITE);
}

// After the objects are rebuilt (as a print job does) the same pen and brush
// numbers must give fresh objects, not the deleted ones.
TEST_F(GfxTest, RebuiltObjectsForgetTheRememberedNumbers) {
  gfx_set_pen(21);
  gfx_set_brush(19);
  // After the objects are rebuilt, setting 21 and 19 again must not be skipped as unchanged, or
  // the deleted handles would remain recorded.
  gfx_delete_objects();
  gfx_create_pattern_brushes();
  gfx_set_pen(21);
  gfx_set_brush(19);
  EXPECT_EQ(GetObjectType(g_device.created_pen), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectType(g_device.created_brush), static_cast<DWORD>(OBJ_BRUSH));
  gfx_set_pixel(1, 1);
  gfx_draw_line(0, 5, 10, 5);
  gfx_fill_rect(0, 10, 10, 20);
  EXPECT_EQ(pixel(1, 1), g_palette.colour[21]);
  EXPECT_EQ(pixel(3, 5), g_palette.colour[21]);
  EXPECT_EQ(pixel(3, 15), g_palette.colour[19]);
}

TEST_F(GfxTest, OutOfRangeNumbersAreRefused) {
  gfx_set_pen(5);
  gfx_set_brush(6);
  HPEN pen = g_device.created_pen;
  HBRUSH brush = g_device.created_brush;
  // Negative, far negative and too-large values; none may change the pen, brush or palette.
  for (int bad : {-1, -32768, 64, 1000}) {
    gfx_set_pen(bad);
    gfx_set_brush(bad);
    gfx_set_palette_entry(bad, RGB(1, 1, 1));
  }
  EXPECT_EQ(gfx_get_pen(), 5);
  EXPECT_EQ(gfx_get_brush(), 6);
  EXPECT_EQ(g_device.created_pen, pen);
  EXPECT_EQ(g_device.created_brush, brush);
  // Colour brushes beyond the pattern table draw no pattern.
  gfx_set_brush(40);
  gfx_fill_rect_pattern(0, 0, 20, 20);
  POINT p[3] = {{0, 0}, {20, 0}, {0, 20}};
  gfx_fill_polygon_pattern(p, 3);
  EXPECT_EQ(count(WHITE), (WIDTH + 1) * (HEIGHT + 1));
}

TEST_F(GfxTest, NullPenHidesOutlinesAndComesBack) {
  gfx_set_pen(21);
  gfx_set_brush(19);
  // With the null pen the filled rectangle gets no outline, so no pixel in pen colour 21 appears.
  gfx_select_null_pen(1);
  RECT r = {10, 10, 20, 20};
  gfx_draw_rect(&r, 1);
  EXPECT_EQ(count(g_palette.colour[21]), 0);
  gfx_select_null_pen(0);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), g_device.created_pen);
  // A pen chosen while the outline is off is the one that comes back.
  gfx_select_null_pen(1);
  // Chosen while the null pen is active; turning the outline back on must select this new pen.
  gfx_set_pen(22);
  gfx_select_null_pen(0);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), g_device.created_pen);
  EXPECT_EQ(GetObjectType(g_device.created_pen), static_cast<DWORD>(OBJ_PEN));
}

TEST_F(GfxTest, OffscreenBufferIsCopiedToTheWindow) {
  gfx_set_brush(21);
  gfx_fill_rect(0, 0, WIDTH + 1, HEIGHT + 1);
  // Mode 2 copies the buffer to the window DC, including the corner at (64, 48).
  ASSERT_EQ(print_offscreen(2), 1);
  EXPECT_EQ(GetPixel(window_.dc, 5, 5), g_palette.colour[21]);
  EXPECT_EQ(GetPixel(window_.dc, WIDTH, HEIGHT), g_palette.colour[21]);
  // Leaving off-screen mode returns drawing to the window DC with brush 30 current.
  ASSERT_EQ(print_offscreen(0), 1);
  EXPECT_EQ(gfx_current_dc(), window_.dc);
  EXPECT_EQ(gfx_get_brush(), 30);
}

TEST_F(GfxTest, OffscreenBufferNeedsARealClientArea) {
  print_offscreen(0);
  // With a zero right edge there is no client width, so the buffer is refused and the window DC
  // stays current.
  window_.right = 0;
  EXPECT_EQ(print_offscreen(1), 0);
  EXPECT_EQ(gfx_current_dc(), window_.dc);
}

// The created objects follow the drawing target; the window left behind
// holds only stock objects, so deleting them later is safe.
TEST_F(GfxTest, SwitchingWindowsMovesTheCreatedObjects) {
  // Leaves the buffer first so the switch is between two window DCs.
  print_offscreen(0);
  gfx_set_pen(9);
  gfx_set_brush(10);
  DrawWindow other = {};
  other.window = CreateWindowExA(0, "GFX_TEST", "other", WS_POPUP | WS_VISIBLE, 220, 0, 100, 100,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(other.window);
  // Returns the previous window; the created pen and brush move to the new DC and the old DC gets
  // the stock objects back.
  EXPECT_EQ(gfx_select_window(&other), &window_);
  EXPECT_EQ(gfx_current_dc(), other.dc);
  EXPECT_EQ(GetCurrentObject(other.dc, OBJ_PEN), g_device.created_pen);
  EXPECT_EQ(GetCurrentObject(other.dc, OBJ_BRUSH), g_device.created_brush);
  EXPECT_EQ(GetCurrentObject(window_.dc, OBJ_PEN), g_device.stock_pen);
  EXPECT_EQ(GetCurrentObject(window_.dc, OBJ_BRUSH), g_device.stock_brush);
  EXPECT_EQ(gfx_select_window(&window_), &other);
  EXPECT_EQ(gfx_select_window(&window_), &window_);  // already current: nothing changes
  // The DC stored in other by gfx_select_window is released here, since TearDown handles only
  // window_.
  ReleaseDC(other.window, other.dc);
  DestroyWindow(other.window);
}

TEST_F(GfxTest, TextStyleDefaultsAndFontText) {
  // The reset gives Arial at 8 by 16 with an opaque background.
  gfx_reset_text_style();
  EXPECT_STREQ(g_text_style.face, "Arial");
  EXPECT_EQ(g_text_style.width, 8);
  EXPECT_EQ(g_text_style.height, 16);
  EXPECT_EQ(g_text_style.back_mode, OPAQUE);
  // The fifth argument is a palette index, stored as its colour; 900 is stored as the escapement.
  gfx_set_text_style("Arial", 20, 0, 900, 21, 30, TRANSPARENT);
  EXPECT_EQ(g_text_style.text_colour, g_palette.colour[21]);
  EXPECT_EQ(g_text_style.escapement, 900);
  SetTextColor(dc_, RGB(7, 7, 7));
  EXPECT_GT(gfx_draw_text(0, 0, WIDTH, HEIGHT, "Höhe", DT_LEFT), 0);
  EXPECT_EQ(GetTextColor(dc_), RGB(7, 7, 7));  // the DC's colours come back
  // Returns the length of the formatted text: "12 m" is 4 characters.
  EXPECT_EQ(gfx_printf("%d m", 12), 4);
}

}  // namespace
