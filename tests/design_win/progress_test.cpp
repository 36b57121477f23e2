/*
 * Checks the progress box that progress_open puts into the selected drawing window, together with
 * the shared g_progress state it keeps: the box handle, the cancel button handle and the cancelled
 * flag. The suite creates one popup parent and selects it for drawing before any test runs. Each
 * test then opens a box, drives it with progress_update and clicks on the cancel button, and reads
 * back return codes, geometry and painted pixels. TearDown closes any box still open and resets
 * the UI seams, so every test starts with no box and uncancelled.
 */
#include "framework/progress_win.h"

#include <gtest/gtest.h>

#include "framework/gfx_win.h"
#include "framework/ui_seam.h"

namespace {

// Pure blue as GetPixel reports it; the tests tell the bar from the box background by comparing
// pixels against this value.
constexpr COLORREF BAR_BLUE = RGB(0, 0, 255);

// The parent only hosts the box, so default handling of every message is enough.
LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// A visible top-level window stands in for the drawing window the box
// belongs to; the box class is registered as the framework does.
class ProgressTest : public ::testing::Test {
 protected:
  // Runs once before the first test. The results of RegisterClassA are not checked; SetUp asserts
  // only that the parent window exists.
  static void SetUpTestSuite() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA parent_class = {};
    parent_class.lpfnWndProc = plain_proc;
    parent_class.hInstance = instance;
    parent_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    parent_class.lpszClassName = "PROGRESS_TEST";
    RegisterClassA(&parent_class);
    WNDCLASSA status_class = {};
    status_class.style = CS_NOCLOSE;
    status_class.lpfnWndProc = win_status_proc;
    status_class.hInstance = instance;
    status_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    status_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The first test reads this class name back from the box, so it must be the name progress_open
    // creates its box with.
    status_class.lpszClassName = "ZKT_STATUS";
    RegisterClassA(&status_class);
    // A 400 by 300 popup at the screen origin; the first test derives the box's expected position
    // from these sizes.
    window_.window = CreateWindowExA(0, "PROGRESS_TEST", "progress", WS_POPUP | WS_VISIBLE, 0, 0,
                                     400, 300, nullptr, nullptr, instance, nullptr);
    // Stock objects are taken before the window is selected for drawing, and teardown undoes the
    // selection before the DC is released.
    gfx_take_stock_objects();
    gfx_select_window(&window_);
  }
  static void TearDownTestSuite() {
    // gfx forgets the window before its DC is released and the window destroyed; window_ is then
    // zeroed.
    gfx_forget_window(&window_);
    ReleaseDC(window_.window, window_.dc);
    DestroyWindow(window_.window);
    window_ = {};
  }
  void SetUp() override { ASSERT_TRUE(window_.window); }
  void TearDown() override {
    // progress_close returns 0 when no box is open, so this is harmless after tests that closed
    // their own box; ui_reset_seams undoes progress_install_seams.
    progress_close();
    ui_reset_seams();
  }
  // Pixel of the box's client area, after pending painting is done.
  COLORREF box_pixel(int x, int y) {
    HDC dc = GetDC(g_progress.box);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(g_progress.box, dc);
    return c;
  }
  // BM_CLICK sent rather than posted runs the click before this returns, so the cancelled flag can
  // be checked right after.
  void click_cancel() { SendMessageA(g_progress.cancel, BM_CLICK, 0, 0); }

  static DrawWindow window_;
};

DrawWindow ProgressTest::window_ = {};

TEST_F(ProgressTest, OpensOneBoxWithItsButtonInsideTheDrawingWindow) {
  ASSERT_EQ(progress_open("Berechnungsstatus :", "0 %", "Abbrechen"), 1);
  ASSERT_TRUE(g_progress.box);
  EXPECT_EQ(GetParent(g_progress.box), window_.window);
  EXPECT_EQ(GetDlgCtrlID(g_progress.box), PROGRESS_BOX_ID);
  char class_name[32] = "";
  GetClassNameA(g_progress.box, class_name, sizeof class_name);
  EXPECT_STREQ(class_name, "ZKT_STATUS");
  RECT r;
  GetWindowRect(g_progress.box, &r);
  EXPECT_EQ(r.right - r.left, 160);
  EXPECT_EQ(r.bottom - r.top, 100);
  // Parent has no frame and sits at 0,0, so screen and parent coordinates agree: left 200 - 80 =
  // 120 centres the 160 wide box, while top 150 - 40 = 110 is 40 above the middle rather than half
  // of the 100 height.
  EXPECT_EQ(r.left, 400 / 2 - 80);
  EXPECT_EQ(r.top, 300 / 2 - 40);
  ASSERT_TRUE(g_progress.cancel);
  EXPECT_EQ(GetDlgCtrlID(g_progress.cancel), PROGRESS_CANCEL_ID);
  char text[32] = "";
  GetWindowTextA(g_progress.cancel, text, sizeof text);
  EXPECT_STREQ(text, "Abbrechen");

  HWND first = g_progress.box;
  // While a box is open, a second open returns 0 and keeps the first box; close returns 1 and
  // destroys it, and a further close returns 0.
  EXPECT_EQ(progress_open("Zweite", "0 %", nullptr), 0);
  EXPECT_EQ(g_progress.box, first);
  EXPECT_EQ(progress_close(), 1);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(progress_close(), 0);
}

TEST_F(ProgressTest, CancelButtonSetsTheFlagUntilClosed) {
  ASSERT_EQ(progress_open("Suchmodus :", "0 %", "Abbrechen"), 1);
  // Update returns 0 while not cancelled and 1 after the click, even for percentage 0 with no
  // text.
  EXPECT_EQ(progress_update(10, "10 %"), 0);
  click_cancel();
  EXPECT_EQ(g_progress.cancelled, 1);
  EXPECT_EQ(progress_update(20, "20 %"), 1);
  EXPECT_EQ(progress_update(0, nullptr), 1);
  // A second open attempt fails and must not undo the cancel.
  EXPECT_EQ(progress_open("Andere", "0 %", "Abbrechen"), 0);
  EXPECT_EQ(progress_update(30, "30 %"), 1);
  EXPECT_EQ(progress_close(), 1);
  // Closing clears the flag; with no box, update returns 0; a new box starts uncancelled.
  EXPECT_EQ(g_progress.cancelled, 0);
  EXPECT_EQ(progress_update(40, "40 %"), 0);  // no box: nothing to cancel
  ASSERT_EQ(progress_open("Neu", "0 %", "Abbrechen"), 1);
  EXPECT_EQ(progress_update(5, "5 %"), 0);
}

TEST_F(ProgressTest, BarGrowsWithThePercentageAndStopsAtTheFrame) {
  ASSERT_EQ(progress_open("Drucke Fenster...", "0 %", nullptr), 1);
  EXPECT_FALSE(g_progress.cancel);
  progress_update(0, nullptr);
  EXPECT_NE(box_pixel(12, 30), BAR_BLUE);  // 0 only polls
  progress_update(50, "50 %");
  // The bar starts at x 10 in the box's client area and is 140 pixels at 100 %, so 50 % fills 70
  // pixels.
  EXPECT_EQ(box_pixel(10, 30), BAR_BLUE);
  // Filled without an outline, the bar ends one pixel short of 10 + 70.
  EXPECT_EQ(box_pixel(78, 30), BAR_BLUE);
  EXPECT_NE(box_pixel(79, 30), BAR_BLUE);
  // 150 % is cut to the frame: 10 + 140 reaches x 150, where the frame's edge is drawn instead.
  progress_update(150, "150 %");
  EXPECT_EQ(box_pixel(148, 30), BAR_BLUE);
  EXPECT_NE(box_pixel(150, 30), BAR_BLUE);  // the frame's right edge
  // y 42 lies below the bar's height.
  EXPECT_NE(box_pixel(10, 42), BAR_BLUE);
}

TEST_F(ProgressTest, UpdatingDispatchesPendingMessagesButKeepsQuit) {
  ASSERT_EQ(progress_open("Status", "0 %", "Abbrechen"), 1);
  // Both messages are queued before the update: the update's message pump delivers the cancel to
  // the box's procedure, but WM_QUIT with exit code 3 must still be in the queue afterwards for
  // the caller's loop.
  PostMessageA(g_progress.box, WM_COMMAND, PROGRESS_CANCEL_ID, 0);
  PostQuitMessage(3);
  EXPECT_EQ(progress_update(1, nullptr), 1);  // the posted cancel was dispatched
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(ProgressTest, PortableSeamsDriveTheBox) {
  // Routes the ui_progress calls to this box; TearDown's ui_reset_seams removes the routing.
  progress_install_seams();
  ui_progress_open("Reflexionsberechnung");
  ASSERT_TRUE(g_progress.box);
  ASSERT_TRUE(g_progress.cancel);
  EXPECT_EQ(ui_progress_update(25), 0);
  // 25 % gives 35 pixels from x 10, so x 20 is inside the bar.
  EXPECT_EQ(box_pixel(20, 30), BAR_BLUE);
  click_cancel();
  EXPECT_NE(ui_progress_update(26), 0);
  ui_progress_close();
  // ui_progress_close destroys the box and clears g_progress.box.
  EXPECT_FALSE(g_progress.box);
}

}  // namespace
