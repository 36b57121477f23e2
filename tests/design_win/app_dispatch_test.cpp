#include <gtest/gtest.h>

#include "app_harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cad/cad_state.h"
#include "cad/drawing_window_win.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "design/app_commands_win.h"
#include "design/app_window_win.h"
#include "framework/child_windows_win.h"
#include "framework/command_ids.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_record.h"
#include "tests/design_win/posted_input.h"
#include "tests/native/run_folder.h"

namespace {

HWND main_window() { return win_main_window(); }

bool top_menu_greyed(int position) {
  UINT state = GetMenuState(GetMenu(main_window()), position, MF_BYPOSITION);
  return (state & (MF_GRAYED | MF_DISABLED)) != 0;
}

bool all_top_menus(bool greyed) {
  for (int position = 0; position < 9; ++position)
    if (top_menu_greyed(position) != greyed) return false;
  return !top_menu_greyed(9);  // Hilfe stays usable
}

struct Seen {
  int running = -1;
  int layer = -1;
  bool buttons = false, greyed = false;
};

Seen look() {
  Seen s;
  s.running = g_running_command;
  s.layer = g_view.current_layer;
  s.buttons = app_ok_button() != nullptr && app_stop_button() != nullptr;
  s.greyed = all_top_menus(true);
  return s;
}

TEST(AppDispatch, ObjectCommandGreysMenusShowsButtonsAndStopRestores) {
  Seen during, after_menu_id, after_stop, repeated, after_close;
  int repeat = 0;
  bool menus_back = false, window_alive = false;
  int code = harness::run({
      [&] { PostMessageA(main_window(), WM_COMMAND, CMD_DRAW_LINES, 0); },  // lines on the room layer
      [&] {
        during = look();
        PostMessageA(main_window(), WM_COMMAND, CMD_VIEW_ZOOM_ALL, 0);  // ignored while a command runs
      },
      [&] {
        after_menu_id = look();
        PostMessageA(main_window(), WM_COMMAND, CAD_ID_STOP, 0);  // STOP
      },
      [&] {
        after_stop = look();
        menus_back = all_top_menus(false);
        repeat = g_repeat_command;
        PostMessageA(win_drawing_window(), WM_RBUTTONDOWN, 0, 0);  // repeats the command
      },
      [&] {
        repeated = look();
        PostMessageA(main_window(), WM_CLOSE, 0, 0);  // only stops the command
      },
      [&] {
        after_close = look();
        window_alive = IsWindow(main_window());
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(during.running, CMD_DRAW_LINES);
  EXPECT_EQ(during.layer, 0);
  EXPECT_TRUE(during.buttons);
  EXPECT_TRUE(during.greyed);
  EXPECT_EQ(after_menu_id.running, CMD_DRAW_LINES);
  EXPECT_TRUE(after_menu_id.greyed);
  EXPECT_EQ(after_stop.running, 0);
  EXPECT_FALSE(after_stop.buttons);
  EXPECT_TRUE(menus_back);
  EXPECT_EQ(repeat, CMD_DRAW_LINES);
  EXPECT_EQ(repeated.running, CMD_DRAW_LINES);
  EXPECT_EQ(after_close.running, 0);
  EXPECT_TRUE(window_alive);
}

namespace {

// Where a button lies, in screen pixels, and whether the user can reach it
// there: inside the main window's client area and the window under its centre.
struct ButtonSeen {
  bool inside = false, on_top = false;
  POINT centre{};
};

ButtonSeen look_at_button(HWND button) {
  ButtonSeen seen;
  if (!button) return seen;
  RECT client, own;
  GetClientRect(main_window(), &client);
  MapWindowPoints(main_window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  GetWindowRect(button, &own);
  seen.inside = own.left >= client.left && own.top >= client.top && own.right <= client.right &&
                own.bottom <= client.bottom;
  seen.centre = {(own.left + own.right) / 2, (own.top + own.bottom) / 2};
  seen.on_top = WindowFromPoint(seen.centre) == button;
  return seen;
}

// A press of the left mouse button where the pointer is put, as the mouse gives it.
void press_with_pointer(POINT at) {
  SetCursorPos(at.x, at.y);
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, press, sizeof(INPUT));
}

bool command_ended() { return g_running_command == 0; }

// A press that missed its button leaves the command waiting: STOP it, so
// that the program can close.
void stop_if_still_running() {
  if (g_running_command) PostMessageA(main_window(), WM_COMMAND, CAD_ID_STOP, 0);
}

// A line of two points, waiting for OK or STOP.
void start_two_point_line() {
  PostMessageA(main_window(), WM_COMMAND, CMD_DRAW_LINES, 0);
  posted_input::click(0, 0);
  posted_input::click(2, 0);
}

}  // namespace

// The main window restored to 1000 x 700 after a first command: OK and STOP
// of a drawing command lie inside its client area, also when the window is
// made smaller while they show, and a press of the mouse on them works: OK
// keeps the line drawn, STOP drops the next one.
TEST(AppDispatch, OkAndStopAreReachedByThePointerInARestoredWindow) {
  ButtonSeen ok, stop;
  int objects_after_ok = -1, objects_after_stop = -1, running_after_ok = -1, running_after_stop = -1;
  int code = harness::run({
      [&] { PostMessageA(main_window(), WM_COMMAND, CMD_DRAW_LINES, 0); },
      [&] { PostMessageA(main_window(), WM_COMMAND, CAD_ID_STOP, 0); },
      [&] {
        ShowWindow(main_window(), SW_RESTORE);
        SetWindowPos(main_window(), nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
      },
      [&] { start_two_point_line(); },
      [&] {
        ok = look_at_button(app_ok_button());
        press_with_pointer(ok.centre);
      },
      harness::when(command_ended, [&] {
        objects_after_ok = obj_count();
        running_after_ok = g_running_command;
        stop_if_still_running();
      }),
      harness::when(command_ended, [&] { start_two_point_line(); }),
      [&] { SetWindowPos(main_window(), nullptr, 0, 0, 900, 600, SWP_NOZORDER); },
      [&] {
        stop = look_at_button(app_stop_button());
        press_with_pointer(stop.centre);
      },
      harness::when(command_ended, [&] {
        objects_after_stop = obj_count();
        running_after_stop = g_running_command;
        stop_if_still_running();
      }),
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ok.inside);
  EXPECT_TRUE(ok.on_top);
  EXPECT_TRUE(stop.inside);
  EXPECT_TRUE(stop.on_top);
  EXPECT_EQ(running_after_ok, 0);
  EXPECT_EQ(objects_after_ok, 1);
  EXPECT_EQ(running_after_stop, 0);
  EXPECT_EQ(objects_after_stop, 1);
}

TEST(AppDispatch, CommandRangesSelectTheirLayerAndMakeItVisible) {
  struct Case { int id, layer, colour; };
  const Case cases[] = {{CMD_SPEAKER_FIRST + 500, 2, 27},
                        {CMD_ROOM_FIRST + 500, 0, 0},
                        {CMD_LISTENER_FIRST + 500, 1, 21},
                        {CMD_AUX_FIRST + 500, 7, 14}};
  std::vector<std::pair<int, int>> got;
  bool layer_shown = false;
  int code = harness::run({[&] {
    for (const Case& c : cases) {
      app_select_layer_for_command(c.id);
      got.push_back({g_view.current_layer, g_view.current_colour});
    }
    g_layers[7].visible = 0;
    app_select_layer_for_command(CMD_AUX_LINES);
    layer_shown = g_layers[7].visible == 1;
  }});
  EXPECT_EQ(code, 0);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, cases[i].layer) << cases[i].id;
    EXPECT_EQ(got[i].second, cases[i].colour) << cases[i].id;
  }
  EXPECT_TRUE(layer_shown);
}

namespace {

// No text on the prompt line: every pixel of its strip right of the margin
// has the line's background colour.
bool prompt_line_blank() {
  HWND main = main_window();
  RECT r;
  GetClientRect(main, &r);
  HDC dc = GetDC(main);
  COLORREF background = GetPixel(dc, r.right - 2, r.bottom - 12);
  bool blank = true;
  for (int y = r.bottom - 22; y < r.bottom - 2 && blank; ++y)
    for (int x = 30; x < 400 && blank; ++x) blank = GetPixel(dc, x, y) == background;
  ReleaseDC(main, dc);
  return blank;
}

}  // namespace

// When a command ends its prompt is gone for good: zooming, switching the
// view or a repaint afterwards does not write it again.
TEST(AppDispatch, PromptOfAnEndedCommandNeverComesBack) {
  std::string during;
  bool blank_during = true;
  std::vector<std::pair<std::string, bool>> after;
  int code = harness::run({
      [&] { PostMessageA(main_window(), WM_COMMAND, CMD_DRAW_LINES, 0); },  // "LINIEN > Punkt #1"
      [&] {
        during = view_prompt_text();
        blank_during = prompt_line_blank();
        PostMessageA(main_window(), WM_COMMAND, CAD_ID_STOP, 0);  // STOP
      },
      [&] {
        view_zoom_out();
        after.push_back({view_prompt_text(), prompt_line_blank()});
        view_set_yz();
        after.push_back({view_prompt_text(), prompt_line_blank()});
        InvalidateRect(main_window(), nullptr, TRUE);
        InvalidateRect(win_drawing_window(), nullptr, TRUE);
        UpdateWindow(main_window());
        UpdateWindow(win_drawing_window());
        after.push_back({view_prompt_text(), prompt_line_blank()});
        view_set_xy();
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(during.rfind("LINIEN > ", 0), 0u) << during;
  EXPECT_FALSE(blank_during);  // the check does see a prompt
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].first, "") << i;
    EXPECT_TRUE(after[i].second) << i;
  }
}

}  // namespace

namespace {

// Help without its file (the suite ships none) says so in a box.
TEST(AppDispatch, HelpWithoutItsFileSaysSo) {
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s\\OPE_D.HLP", win_start_directory());
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "a help file is there";
  int code = harness::run({[&] { SendMessageA(main_window(), WM_COMMAND, CMD_HELP, 0); }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(harness::g_boxes.size(), 1u);
  EXPECT_NE(harness::g_boxes[0].text.find("OPE_D.HLP"), std::string::npos) << harness::g_boxes[0].text;
  EXPECT_EQ(harness::g_boxes[0].caption, "Hilfe");
}

}  // namespace

// "Datei einfügen" and "Raum importieren" take the layer they put objects
// on only when something was inserted: a refused file leaves the layers,
// the current layer and the modified flag as they were. An inserted drawing
// shows on its layer, which becomes the current one.
TEST(AppDispatch, RefusedInsertLeavesTheLayersAlone) {
  const std::string refused = run_folder::file("KEIN_PROJEKT.OPR");
  FILE* f = std::fopen(refused.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("KEIN PROJEKT, NUR TEXT                                                                                  ", f);
  std::fclose(f);
  const char* generated = std::getenv("ORV_GENERATED");
  ASSERT_NE(generated, nullptr);
  char sample[MAX_PATH];  // the file dialog takes a Windows path only
  GetFullPathNameA((std::string(generated) + "/BEISPIEL.OPR").c_str(), MAX_PATH, sample, nullptr);

  struct Before {
    std::vector<LayerEntry> layers;
    int current_layer, modified;
  };
  auto now = [] { return Before{std::vector<LayerEntry>(g_layers, g_layers + LAYER_COUNT), g_view.current_layer, g_modified}; };
  auto same = [](const Before& a, const Before& b) {
    return a.current_layer == b.current_layer && a.modified == b.modified &&
           std::memcmp(a.layers.data(), b.layers.data(), sizeof g_layers) == 0;
  };
  struct Refusal {
    int command;
    bool unchanged = false;
    size_t boxes = 0;
    std::string said;
  } refusals[] = {{CMD_AUX_INSERT_FILE, false, 0, ""}, {CMD_DRAW_INSERT_FILE, false, 0, ""}};
  int objects_before = 0, inserted_on_aux = 0;
  bool aux_shown = false;
  int current_after_insert = -1;
  Before before;
  std::vector<std::function<void()>> steps;
  for (Refusal& r : refusals) {
    steps.push_back([&] {
      g_layers[LAYER_AUX].visible = 0;
      g_layers[LAYER_ROOM].visible = 0;
      g_view.current_layer = 1;
      g_modified = 1;
      before = now();
      harness::g_boxes.clear();
      harness::answer_file_dialog(refused);
      PostMessageA(main_window(), WM_COMMAND, r.command, 0);
    });
    steps.push_back(harness::when([] { return g_running_command == 0 && !harness::g_boxes.empty(); }, [&] {
      r.unchanged = same(now(), before);
      r.boxes = harness::g_boxes.size();
      r.said = harness::g_boxes[0].text;
    }));
  }
  steps.push_back([&] {
    objects_before = obj_count();
    harness::answer_file_dialog(sample);
    PostMessageA(main_window(), WM_COMMAND, CMD_AUX_INSERT_FILE, 0);
  });
  auto inserted = [&] { return g_running_command == CMD_AUX_INSERT_FILE && obj_count() > objects_before; };
  steps.push_back(harness::when(inserted, [&] {
    for (const DrawObject* o = g_obj_head; o; o = o->next) inserted_on_aux += o->layer == LAYER_AUX;
    aux_shown = g_layers[LAYER_AUX].visible == 1;
    current_after_insert = g_view.current_layer;
    PostMessageA(main_window(), WM_COMMAND, CAD_ID_STOP, 0);  // STOP at "Basispunkt :"
  }));
  steps.push_back(harness::when([] { return g_running_command == 0; }, [] {}));
  int code = harness::run(steps);
  EXPECT_EQ(code, 0);
  for (const Refusal& r : refusals) {
    EXPECT_TRUE(r.unchanged) << r.command;
    EXPECT_EQ(r.boxes, 1u) << r.command;
    EXPECT_EQ(r.said, "Ung\xFCltige Datei, kann nicht geladen werden !") << r.command;
  }
  EXPECT_GT(inserted_on_aux, 0);
  EXPECT_TRUE(aux_shown);
  EXPECT_EQ(current_after_insert, int(LAYER_AUX));
  std::remove(refused.c_str());
}

// "Datenbank wählen" with a speaker database of which not one record can be
// read: refused with the program's message, and the database open before
// stays with all its types.
TEST(AppDispatch, ChosenSpeakerDatabaseWithoutOneReadableRecordKeepsTheOpenOne) {
  const char* generated = std::getenv("ORV_GENERATED");
  ASSERT_NE(generated, nullptr);
  char sample[MAX_PATH];
  GetFullPathNameA((std::string(generated) + "/BEISPIEL.OSB").c_str(), MAX_PATH, sample, nullptr);
  const std::string damaged = run_folder::fresh("damaged_db").string() + "\\DEFEKT.OSB";
  std::string bytes(SDB_HEADER_SIZE, '\0');  // a version-130 database of four damaged records
  std::memcpy(bytes.data(), SDB_ID_V130, std::strlen(SDB_ID_V130));
  bytes += std::string(4 * size_t(SPK_RECORD_SIZE), '\x55');
  FILE* file = std::fopen(damaged.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  int types_before = 0, types_after = 0;
  std::string open_after;
  std::vector<harness::Box> boxes;
  int code = harness::run({
      [&] {
        ASSERT_EQ(sdb_open_path(sample), 1);
        types_before = g_sdb_index.count;
        harness::g_boxes.clear();
        harness::answer_file_dialog(damaged);
        PostMessageA(main_window(), WM_COMMAND, CMD_SPEAKER_DB_CHOOSE, 0);
      },
      harness::when([] { return !harness::g_boxes.empty(); },
                    [&] {
                      boxes = harness::g_boxes;
                      types_after = g_sdb_index.count;
                      open_after = g_sdb_index.path;
                    }),
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Die Lautsprecherdatenbank ist beschädigt oder unvollständig und kann nicht geladen werden");
  EXPECT_GT(types_before, 0);
  EXPECT_EQ(types_after, types_before);
  EXPECT_STREQ(open_after.c_str(), sample);
  std::remove(damaged.c_str());
}
