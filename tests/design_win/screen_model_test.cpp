// What the drawing window shows after the commands that redraw the whole
// picture, in the running design program: undo and redo put the drawing on
// the screen at once, a selection window works in the rotated view as in the
// plan, and exactly one crosshair is on the screen after start, a drawn
// rectangle, zoom all and a ray calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_harness.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/projection.h"
#include "cad/undo.h"
#include "cad/view.h"
#include "framework/child_windows_win.h"
#include "framework/command_ids.h"
#include "framework/palette.h"
#include "framework/win_frame_win.h"
#include "project/project_file.h"
#include "results/etc_window_win.h"
#include "tests/design_win/posted_input.h"
#include "tests/design_win/refl_steps.h"
#include "tests/native/cad_fixtures.h"
#include "tests/win_harness/dialog_script.h"
#include "tests/win_harness/own_dialog.h"
#include "tests/win_harness/window_bitmap.h"

namespace {

using posted_input::click;
using posted_input::move_to;

constexpr COLORREF WHITE = RGB(255, 255, 255);

void command(int id) { PostMessageA(win_main_window(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

WindowPixels shot(const std::string& name) {
  WindowPixels pixels = capture_window(win_drawing_window());
  if (const char* dir = std::getenv("ORV_GENERATED")) save_window_bitmap(pixels, std::string(dir) + "/" + name + ".bmp");
  return pixels;
}

// The crosshair's colour on white, as the first look found it.
COLORREF g_crosshair = CLR_INVALID;

// Columns or rows of the drawing window drawn along nearly their whole
// length, mostly in the crosshair's colour: the two lines of each crosshair
// on the screen (a drawn line crossing it changes a few of its pixels).
int full_lines(const WindowPixels& p, bool columns) {
  int count = 0;
  int n = columns ? p.width : p.height, m = columns ? p.height : p.width;
  for (int i = 0; i < n; ++i) {
    int drawn = 0, in_colour = 0;
    for (int j = 0; j < m; ++j) {
      COLORREF c = columns ? p.at(i, j) : p.at(j, i);
      if (c != WHITE) ++drawn;
      if (c == g_crosshair || g_crosshair == CLR_INVALID) ++in_colour;
    }
    if (drawn > m * 9 / 10 && in_colour > m / 2) ++count;
  }
  return count;
}

struct Crosshairs {
  int columns = -1, rows = -1;
};
Crosshairs crosshairs(const std::string& name) {
  WindowPixels p = shot(name);
  return {full_lines(p, true), full_lines(p, false)};
}

// Plan view, 20 pixels per metre around the origin, no snapping.
void plan_view() {
  view_set_xy();
  g_view.scale = 20;
  g_view.centre_x = g_view.centre_y = 0;
  g_view.coord_snap = 0;
  g_view.point_snap = 0;
  g_cursor_point = {0, 0, 0};
  view_relayout();
}

bool drawn_at(const WindowPixels& p, float x, float y) {
  return p.differs_near(view_world_to_screen(x, 1), view_world_to_screen(y, 0), 1, WHITE);
}

void draw_rectangle(float x0, float y0, float x1, float y1) {
  command(CMD_DRAW_RECTANGLE);
  click(x0, y0);
  click(x1, y1);
}

std::vector<char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string in_start_folder(const char* name) { return std::string(win_start_directory()) + "\\" + name; }

// The crosshair's colour: the pixel of its vertical line in a row where the
// drawing is white.
COLORREF crosshair_colour(const WindowPixels& p) { return p.at(g_drawn_cursor_x, 2); }

// Pixels of that colour in the main window outside the drawing window: the
// panel strip at the top, the margins and the prompt line.
int outside_drawing_window(COLORREF colour) {
  WindowPixels main = capture_window(win_main_window());
  RECT r;
  GetWindowRect(win_drawing_window(), &r);
  MapWindowPoints(nullptr, win_main_window(), reinterpret_cast<POINT*>(&r), 2);
  int count = 0;
  for (int y = 0; y < main.height; ++y)
    for (int x = 0; x < main.width; ++x)
      if ((x < r.left || x >= r.right || y < r.top || y >= r.bottom) && main.at(x, y) == colour) ++count;
  return count;
}

void move_to_pixel(int x, int y) { PostMessageA(win_drawing_window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

// After each of these exactly one crosshair is on the screen, and none of it
// outside the drawing window. First in the program's life: its first command
// clears the start-up picture from the drawing window.
TEST(ScreenFollowsModel, OneCrosshairAfterStartRectangleZoomAllAndRays) {
  std::vector<std::pair<std::string, Crosshairs>> seen;
  std::vector<std::pair<std::string, int>> outside;
  g_crosshair = CLR_INVALID;
  bool zoomed_on_point = false;
  auto look = [&](const char* name) {
    if (g_crosshair == CLR_INVALID) g_crosshair = crosshair_colour(shot("crosshair_colour"));
    seen.push_back({name, crosshairs(std::string("crosshair_") + name)});
    outside.push_back({name, outside_drawing_window(g_crosshair)});
  };
  int code = harness::run({
      [&] { move_to_pixel(g_view.window_width / 2, g_view.window_height / 2); },
      [&] {
        look("start");
        plan_view();
        draw_rectangle(-2, -1, 3, 2);
      },
      [&] { move_to(1, 0.5f); },
      [&] {
        look("rectangle");
        posted_input::key(VK_F7);
      },
      [&] {
        look("zoom_all");
        WindowPixels p = shot("crosshair_zoom_all");
        zoomed_on_point = p.at(view_world_to_screen(g_cursor_point.x, 1), 2) == g_crosshair &&
                          p.at(2, view_world_to_screen(g_cursor_point.y, 0)) == g_crosshair;
        ASSERT_EQ(proj_load(in_start_folder("BEISPIEL.OPR").c_str()), 1);
        view_set_xy();
        view_zoom_all();
        refl_steps::run_command({dialog_script::when(
            [] { return etc_window() && !etc_is_echogram(); },
            [] { PostMessageA(win_main_window(), WM_COMMAND, ETC_ID_LEAVE, 0); })});
      },
      [&] { move_to_pixel(g_view.window_width / 3, g_view.window_height / 3); },
      [&] { look("rays"); },
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(seen.size(), 4u);
  for (auto& [name, cross] : seen) {
    EXPECT_EQ(cross.columns, 1) << name;
    EXPECT_EQ(cross.rows, 1) << name;
  }
  for (auto& [name, pixels] : outside) EXPECT_EQ(pixels, 0) << name;
  EXPECT_TRUE(zoomed_on_point);  // the crosshair moved with its point, not left at the old pixel
}

// The start-up picture in the middle of the drawing window keeps no piece of
// the crosshair that stood on it at start, once the pointer has moved off:
// away from the crosshair's two lines, its box shows the picture's own pixels.
TEST(ScreenFollowsModel, StartPictureKeepsNoPieceOfTheCrosshair) {
  WindowPixels picture = bitmap_resource_pixels("RVBMP290");
  ASSERT_GT(picture.width, 0);
  int differing = -1, compared = 0;
  int code = harness::run({
      [] { move_to_pixel(g_view.window_width / 8, g_view.window_height / 8); },
      [] { move_to_pixel(g_view.window_width / 6, g_view.window_height / 7); },
      [&] {
        WindowPixels p = shot("start_picture");
        int left = p.width / 2 - picture.width / 2, top = p.height / 2 - picture.height / 2;
        differing = 0;
        for (int y = 0; y < picture.height; ++y)
          for (int x = 0; x < picture.width; ++x) {
            if (std::abs(left + x - g_drawn_cursor_x) <= 1 || std::abs(top + y - g_drawn_cursor_y) <= 1) continue;
            ++compared;
            differing += p.at(left + x, top + y) != picture.at(x, y);
          }
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_GT(compared, picture.width * picture.height / 2);
  EXPECT_EQ(differing, 0);
}

// New shows the plan view, and the panel's view buttons say so.
TEST(ScreenFollowsModel, PanelFollowsTheViewAfterNew) {
  int view = -1;
  UINT plan = 0, rotated = 1;
  int code = harness::run({
      [] {
        view_set_3d();
        DrawObject* o = fixtures::rect_face(0, 0, 4, 3);
        o->colour = 1;
        obj_append(o);
        g_modified = 1;
        command(CMD_FILE_NEW);
      },
      [&] {
        view = g_view.kind;
        plan = IsDlgButtonChecked(panel_window(), IDC_PANEL_XY);
        rotated = IsDlgButtonChecked(panel_window(), IDC_PANEL_3D);
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(view, VIEW_XY);
  EXPECT_EQ(plan, BST_CHECKED);
  EXPECT_EQ(rotated, BST_UNCHECKED);
}

// Posts a selection window from near the top left corner of the drawing
// window to near its bottom right: after zoom all, empty space around all.
void drag_window_over_all() {
  HWND w = win_drawing_window();
  int left = 8, top = 8, right = g_view.window_width - 8, bottom = g_view.window_height - 8;
  PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(left, top));
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left, top));
  PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM((left + right) / 2, (top + bottom) / 2));
  PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(right, bottom));
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(right, bottom));
}

int count_objects(bool (*which)(const DrawObject*)) {
  int n = 0;
  for (const DrawObject* o = g_obj_head; o; o = o->next)
    if (which(o)) ++n;
  return n;
}

// A click, a move and a click over empty space around the objects select
// every object of the command's layer, in the rotated view as in the plan:
// deleting room faces, aiming loudspeakers, exporting faces to EASE.
TEST(ScreenFollowsModel, SelectionWindowInThePlanAndTheRotatedView) {
  struct Case {
    const char* name;
    void (*view)();
    int command;
  };
  const Case cases[] = {
      {"delete_plan", view_set_xy, CMD_GEOM_DELETE},
      {"delete_rotated", view_set_3d, CMD_GEOM_DELETE},
      {"aim_plan", view_set_xy, CMD_SPEAKER_AIM_AT_TARGET},
      {"aim_rotated", view_set_3d, CMD_SPEAKER_AIM_AT_TARGET},
      {"export_plan", view_set_xy, CMD_EASE_EXPORT_FACES_V3},
      {"export_rotated", view_set_3d, CMD_EASE_EXPORT_FACES_V3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selectable = -1, selected = -1;
    int code = harness::run({
        [&] {
          ASSERT_EQ(proj_load(in_start_folder("BEISPIEL.OPR").c_str()), 1);
          g_view.point_snap = 0;
          g_view.coord_snap = 0;
          c.view();
          view_zoom_all();
          command(c.command);
        },
        [&] { drag_window_over_all(); },
        [&] {
          selectable = count_objects([](const DrawObject* o) {
            return o->layer == uint32_t(g_view.current_layer) && !(o->attributes & OBJ_ATTR_HIDDEN_MASK);
          });
          selected = count_objects([](const DrawObject* o) { return (o->attributes & OBJ_ATTR_SELECTED) != 0; });
          posted_input::key(VK_ESCAPE);
        },
    });
    EXPECT_EQ(code, 0);
    EXPECT_GT(selectable, 0);
    EXPECT_EQ(selected, selectable);
  }
}

// Three rectangles drawn one after another, from the start of the program:
// each undo takes the newest away on the screen at once, the last one leaves
// the empty drawing (the saved project equals one saved before the first),
// and redo brings the first back.
TEST(ScreenFollowsModel, UndoAndRedoShowTheDrawingAtOnce) {
  const float left[3] = {-10, -2, 6};  // each rectangle 4 m wide, its left edge here
  struct Seen {
    int count = -1;
    bool drawn[3] = {false, false, false};
    Crosshairs cross;
  };
  std::vector<Seen> after_undo;
  Seen after_redo;
  int can_undo_after_first = -1, can_undo_at_start = -1, can_undo_at_end = -1;
  std::string empty_path = in_start_folder("UNDO_EMPTY.OPR"), undone_path = in_start_folder("UNDO_UNDONE.OPR");
  int empty_saved = 0, undone_saved = 0;
  auto look = [&](const std::string& name) {
    Seen seen;
    seen.count = obj_count();
    WindowPixels p = shot(name);
    for (int i = 0; i < 3; ++i) seen.drawn[i] = drawn_at(p, left[i], 0.5f);
    seen.cross = {full_lines(p, true), full_lines(p, false)};
    return seen;
  };
  std::vector<std::function<void()>> steps = {
      [&] {
        plan_view();
        can_undo_at_start = undo_can_undo();
        empty_saved = proj_save_to(empty_path.c_str());
        draw_rectangle(left[0], -1, left[0] + 4, 2);
      },
      [&] {
        can_undo_after_first = undo_can_undo();
        draw_rectangle(left[1], -1, left[1] + 4, 2);
      },
      [&] { draw_rectangle(left[2], -1, left[2] + 4, 2); },
  };
  for (int i = 0; i < 3; ++i) {
    steps.push_back([] { command(CMD_EDIT_UNDO); });
    steps.push_back([&, i] { after_undo.push_back(look("undo_" + std::to_string(i + 1))); });
  }
  steps.push_back([&] {
    can_undo_at_end = undo_can_undo();
    undone_saved = proj_save_to(undone_path.c_str());
    command(CMD_EDIT_REDO);
  });
  steps.push_back([&] { after_redo = look("redo"); });
  int code = harness::run(steps);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(can_undo_at_start, 0);
  EXPECT_EQ(can_undo_after_first, 1);
  EXPECT_EQ(can_undo_at_end, 0);
  ASSERT_EQ(after_undo.size(), 3u);
  for (int u = 0; u < 3; ++u) {
    SCOPED_TRACE("undo " + std::to_string(u + 1));
    EXPECT_EQ(after_undo[u].count, 2 - u);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(after_undo[u].drawn[r], r < 2 - u) << "rectangle " << r;
    EXPECT_EQ(after_undo[u].cross.columns, 1);
    EXPECT_EQ(after_undo[u].cross.rows, 1);
  }
  ASSERT_EQ(empty_saved, 1);
  ASSERT_EQ(undone_saved, 1);
  EXPECT_EQ(file_bytes(undone_path), file_bytes(empty_path));
  EXPECT_EQ(after_redo.count, 1);
  EXPECT_TRUE(after_redo.drawn[0]);
  EXPECT_FALSE(after_redo.drawn[1]);
  std::remove(empty_path.c_str());
  std::remove(undone_path.c_str());
}

// Deleting one of two rectangles that share an edge leaves that edge drawn:
// it still belongs to the other one.
TEST(ScreenFollowsModel, DeletingKeepsTheLinesOthersShare) {
  bool shared_drawn = false, deleted_gone = false, kept_drawn = false;
  int left = -1;
  int code = harness::run({
      [] {
        plan_view();
        for (float x : {0.0f, 4.0f}) {
          DrawObject* o = fixtures::rect_face(x, 0, x + 4, 3);
          o->colour = 1;
          obj_append(o);
        }
        view_relayout();
        command(CMD_GEOM_DELETE);
        click(8, 1.5f);  // the right edge of the right one
        posted_input::key(VK_RETURN);
      },
      [&] {
        left = obj_count();
        move_to(-3, -3);
      },
      [&] {
        WindowPixels p = shot("delete_shared_edge");
        shared_drawn = drawn_at(p, 4, 1.5f);
        deleted_gone = !drawn_at(p, 6, 3) && !drawn_at(p, 8, 1.5f);
        kept_drawn = drawn_at(p, 2, 3) && drawn_at(p, 0, 1.5f);
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(shared_drawn);
  EXPECT_TRUE(deleted_gone);
  EXPECT_TRUE(kept_drawn);
}

// Listener areas over a picked room face in the rotated view: once OK takes
// the face, its outline is drawn in its own colour again, not in the
// selection's.
TEST(ScreenFollowsModel, PickedFaceLosesItsHighlightAfterOk) {
  static constexpr const char* HEIGHT_PROMPT = "Abstandshöhe ( 0.0 .. 10.0 )";
  int highlighted = -1, areas = -1;
  int code = harness::run({
      [] {
        DrawObject* o = fixtures::rect_face(0, 0, 4, 3);
        o->colour = 1;
        obj_append(o);
        g_view.point_snap = 0;
        view_set_3d();
        view_zoom_all();
        command(CMD_LISTENER_OVER_FACES);
      },
      harness::when([] { return own_dialog::shown(HEIGHT_PROMPT) != nullptr; },
                    [] {
                      dialog_script::fill_and_press(own_dialog::shown(HEIGHT_PROMPT), {{IDC_LINE_TEXT, "1.2"}},
                                                    IDC_INPUT_OK);
                    }),
      [] {
        view_project_point({2, 1.5f, 0});
        const ScreenPoint& c = view_screen_points()[0];
        PostMessageA(win_drawing_window(), WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
        PostMessageA(win_drawing_window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        posted_input::key(VK_RETURN);
      },
      [&] {
        areas = count_objects([](const DrawObject* o) { return o->layer == 1u; });
        WindowPixels p = shot("face_pick_after_ok");
        COLORREF selected = gfx_palette_colour(g_view.selected_pen);
        highlighted = 0;
        // Along the face's near edge, from corner to corner.
        view_project_point({0, 0, 0});
        ScreenPoint a = view_screen_points()[0];
        view_project_point({4, 0, 0});
        ScreenPoint b = view_screen_points()[0];
        for (int i = 1; i < 40; ++i) {
          int x = a.x + (b.x - a.x) * i / 40, y = a.y + (b.y - a.y) * i / 40;
          for (int dy = -1; dy <= 1; ++dy)
            if (p.at(x, y + dy) == selected) ++highlighted;
        }
        posted_input::key(VK_RETURN);  // no further face: the command ends
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(areas, 1);
  EXPECT_EQ(highlighted, 0);
}

}  // namespace
