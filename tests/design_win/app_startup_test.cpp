/*
 * Tests of the design program's start, its input wait and its New and Exit commands. Each test but
 * the last hands its steps to harness::run, which runs them against app_main after clearing
 * g_modified and returns the program's exit code. The steps copy what they see into locals, and
 * the checks run on those locals after the program ends. The last test calls app_main directly,
 * with a recorded message box and a table allocator that fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_harness.h"
#include "cad/drawing_window_win.h"
#include "cad/input_wait_win.h"
#include "cad/obj_store.h"
#include "design/app_window_win.h"
#include "framework/child_windows_win.h"
#include "framework/command_ids.h"
#include "shell/model_tables.h"

namespace {

HWND drawing() { return win_drawing_window(); }

TEST(AppStartup, MainWindowTitleClassesAndDrawingWindowLayout) {
  std::string title;
  BOOL maximised = FALSE;
  RECT client = {}, child = {};
  LONG_PTR child_style = 0;
  int child_id = 0;
  WNDCLASSA main_class = {}, status_class = {};
  int code = harness::run({[&] {
    HWND main = win_main_window();
    title = harness::window_text(main);
    maximised = IsZoomed(main);
    GetClientRect(main, &client);
    GetWindowRect(drawing(), &child);
    // Maps the child's screen rectangle into the main window's client coordinates, so child.left
    // and child.top are margins in client pixels: 32 at the sides and 24 at top and bottom.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&child), 2);
    child_style = GetWindowLongPtrA(drawing(), GWL_STYLE);
    child_id = GetDlgCtrlID(drawing());
    GetClassInfoA(win_instance(), "ZKT_MAINWIN", &main_class);
    GetClassInfoA(win_instance(), "ZKT_STATUS", &status_class);
  }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(title, "Orvante Planning Engine 2.90 > PROJEKT1.OPR");
  EXPECT_TRUE(maximised);
  EXPECT_EQ(child_id, 10000);
  EXPECT_TRUE(child_style & WS_HSCROLL);
  EXPECT_TRUE(child_style & WS_VSCROLL);
  EXPECT_EQ(child.left, 32);
  EXPECT_EQ(child.top, 24);
  EXPECT_EQ(client.right - child.right, 32);
  EXPECT_EQ(client.bottom - child.bottom, 24);
  EXPECT_EQ(main_class.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
  EXPECT_EQ(status_class.style, static_cast<UINT>(CS_NOCLOSE));
}

// A command is simulated by marking one as running around the wait.
struct WaitResult {
  // The three input flags as the wait left them, read before input_clear_flags resets them.
  int finish, abort, click;
  // Starts as {9, 9, 9}, so an unchanged value shows that the message set no point.
  WorldPoint accepted;
};

// Marks a command as running and posts WM_NULL ahead of the real message, so the wait has to pass
// over an unrelated message before it returns on the one under test.
WaitResult wait_after(UINT message, WPARAM wparam, HWND target) {
  g_running_command = CMD_DRAW_LINES;
  g_accepted_point = {9, 9, 9};
  PostMessageA(target, WM_NULL, 0, 0);  // unrelated messages keep the wait going
  PostMessageA(target, message, wparam, 0);
  input_wait_event();
  WaitResult r = {g_finish_flag, g_abort_flag, g_click_flag, g_accepted_point};
  // The result is copied first, then the simulated command ends and the flags are cleared, so each
  // call starts from zero flags.
  g_running_command = 0;
  input_clear_flags();
  return r;
}

TEST(AppStartup, WaitForInputReturnsOnOkStopClicksAndButtons) {
  WaitResult ok{}, stop{}, left{}, right{}, other{};
  WorldPoint last{};
  // The left click is the last wait, so g_last_point, read right after it, is the point that click
  // produced.
  int code = harness::run({[&] {
    HWND main = win_main_window();
    ok = wait_after(WM_COMMAND, CAD_ID_OK, main);
    stop = wait_after(WM_COMMAND, CAD_ID_STOP, main);
    right = wait_after(WM_RBUTTONDOWN, 0, drawing());
    other = wait_after(WM_COMMAND, CAD_ID_FIRST_BUTTON + 500, main);
    left = wait_after(WM_LBUTTONDOWN, 0, drawing());
    last = g_last_point;
  }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ok.finish, 1);
  EXPECT_EQ(ok.abort, 0);
  EXPECT_FLOAT_EQ(ok.accepted.x, 9);  // OK leaves the accepted point alone
  EXPECT_EQ(stop.abort, 1);
  EXPECT_EQ(right.finish, 1);
  EXPECT_EQ(right.abort, 0);
  EXPECT_EQ(other.click, 1);
  EXPECT_EQ(other.finish, 0);
  EXPECT_EQ(left.finish, 0);
  EXPECT_EQ(left.abort, 0);
  EXPECT_EQ(left.click, 1);
  EXPECT_FLOAT_EQ(left.accepted.x, last.x);
  EXPECT_FLOAT_EQ(left.accepted.y, last.y);
}

// One face with nodes 1 and 2 set, node 0 as obj_create leaves it, and start, material, line and
// close elements, appended so that the drawing is not empty.
DrawObject* add_face() {
  DrawObject* o = obj_create(0, 3, 4);
  o->kind = OBJ_KIND_FACE;
  o->nodes[1] = {1, 0, 0};
  o->nodes[2] = {0, 1, 0};
  o->elements[0] = {EL_START, 0};
  o->elements[1] = {EL_MATERIAL, 0};
  o->elements[2] = {EL_LINE, 1};
  o->elements[3] = {EL_CLOSE, 2};
  obj_append(o);
  return o;
}

// Each New is sent with SendMessageA, which returns only after the command has run, so the box
// count and the object list read right after it show its effect. g_answers gives the reply to the
// discard question.
TEST(AppStartup, NewAsksOnlyForModifiedDrawingsAndCancelKeepsEverything) {
  size_t boxes_on_empty = 99, boxes_after_cancel = 99;
  bool kept_after_cancel = false, emptied_after_ok = false;
  int16_t modified_after_new = 0;
  int code = harness::run({
      [&] {
        SendMessageA(win_main_window(), WM_COMMAND, CMD_FILE_NEW, 0);  // empty: nothing asked
        boxes_on_empty = harness::g_boxes.size();
      },
      [&] {
        add_face();
        g_modified = 1;
        harness::g_answers = {UI_IDCANCEL};
        SendMessageA(win_main_window(), WM_COMMAND, CMD_FILE_NEW, 0);
        boxes_after_cancel = harness::g_boxes.size();
        kept_after_cancel = g_obj_head != nullptr && g_abort_flag == 0;
      },
      [&] {
        harness::g_answers = {UI_IDOK};
        SendMessageA(win_main_window(), WM_COMMAND, CMD_FILE_NEW, 0);
        emptied_after_ok = g_obj_head == nullptr;
        modified_after_new = g_modified;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(boxes_on_empty, 0u);
  EXPECT_EQ(boxes_after_cancel, 1u);
  ASSERT_FALSE(harness::g_boxes.empty());
  EXPECT_EQ(harness::g_boxes[0].text, "Daten sind noch nicht gesichert");
  EXPECT_EQ(harness::g_boxes[0].caption, "WARNUNG");
  EXPECT_TRUE(kept_after_cancel);
  EXPECT_TRUE(emptied_after_ok);
  EXPECT_EQ(modified_after_new, 1);  // New leaves the modified flag alone
}

TEST(AppStartup, ExitCancelledInTheDiscardQuestionKeepsTheProgramRunning) {
  bool still_running = false;
  int code = harness::run({
      [&] {
        add_face();
        g_modified = 1;
        harness::g_answers = {UI_IDCANCEL};
        SendMessageA(win_main_window(), WM_COMMAND, CMD_FILE_EXIT, 0);
        still_running = IsWindow(win_main_window()) && g_obj_head != nullptr;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(still_running);
}

TEST(AppStartup, ExitFromTheMenuEndsTheProgramCleanly) {
  int code = harness::run({[] { PostMessageA(win_main_window(), WM_COMMAND, CMD_FILE_EXIT, 0); }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(win_main_window(), nullptr);
}

// The counter is static and lasts for the whole test process: calls 1 and 2 get memory, call 3
// gets nullptr, and later calls get memory again.
void* fail_at_third(size_t bytes) {
  static int calls = 0;
  return ++calls == 3 ? nullptr : std::malloc(bytes);
}

TEST(AppStartup, StartupStopsWithExitCodeOneWhenATableCannotBeAllocated) {
  harness::g_boxes.clear();
  // Without the harness, message boxes are routed to record_box here. The allocator and the seams
  // are reset before any check, so a failing check leaves neither set for later tests.
  ui_seams().message_box = harness::record_box;
  app_set_table_allocator(fail_at_third);
  int code = app_main(GetModuleHandleA(nullptr));
  app_set_table_allocator(nullptr);
  ui_reset_seams();
  EXPECT_EQ(code, 1);
  ASSERT_EQ(harness::g_boxes.size(), 1u);
  EXPECT_EQ(harness::g_boxes[0].text, "Nicht genügend Speicher zum Start");
  EXPECT_EQ(win_main_window(), nullptr);
}

}  // namespace
