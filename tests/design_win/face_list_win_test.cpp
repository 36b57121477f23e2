// The face list in the running design program over the sample project: its
// rows against the faces computed here from the loaded model, a material
// changed through the absorber selection, and the printed list.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app_harness.h"
#include "cad/obj_store.h"
#include "framework/command_ids.h"
#include "framework/print_win.h"
#include "framework/ui_seam_win.h"
#include "framework/units.h"
#include "framework/win_frame_win.h"
#include "materials/material.h"
#include "project/project_file.h"
#include "results/face_list_win.h"
#include "tests/design_win/text_fit.h"
#include "tests/native/cad_fixtures.h"
#include "tests/win_harness/own_dialog.h"
#include "tests/win_harness/pdf_printer.h"

using harness::when;

namespace {

// Titles by which own_dialog::find looks up the face list and the absorber selection.
constexpr const char* LIST_TITLE = "Flächenliste";
constexpr const char* SELECT_TITLE = "Absorptionsmaterialien";

// Path of a file in the folder the program started from, where the sample project and its absorber
// database lie.
std::string sample(const char* name) { return std::string(win_start_directory()) + "\\" + name; }

// "area\tmaterial" of every room polygon, worked out from the nodes here.
struct Face {
  double area;
  std::string row;  // "%7.1f\t" area and the material name
  // The object and the index of its EL_START element that the ring was read from.
  DrawObject* owner;
  uint32_t start;
};
// Reads each ring of every room object with a surface kind bit: from an EL_START to the next
// EL_START, or up to and including an EL_CLOSE, skipping EL_MATERIAL elements; each other element
// names a node by its value.
std::vector<Face> faces_of_the_model() {
  std::vector<Face> out;
  for (DrawObject* o = g_obj_head; o; o = o->next) {
    if (o->layer != LAYER_ROOM || !(o->kind & OBJ_KIND_SURFACE_MASK)) continue;
    for (uint32_t s = 0; s < o->element_count; ++s) {
      if (o->elements[s].code != EL_START) continue;
      std::vector<WorldPoint> ring;
      for (uint32_t i = s; i < o->element_count; ++i) {
        const ElementCode& e = o->elements[i];
        if (i > s && e.code == EL_START) break;
        if (e.code == EL_MATERIAL) continue;
        ring.push_back(o->nodes[e.value]);
        if (e.code == EL_CLOSE) break;
      }
      // Newell's method: the summed cross terms give a normal whose length is twice the ring's
      // area, in whatever plane it lies. For the unit square (0,0),(1,0),(1,1),(0,1), only n[2]
      // grows, by (1-0)(1+1) = 2, so the area is 1.
      double n[3] = {0, 0, 0};
      for (size_t i = 0; i < ring.size(); ++i) {
        const WorldPoint& a = ring[i];
        const WorldPoint& b = ring[(i + 1) % ring.size()];
        n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
        n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
        n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
      }
      double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // Rings of area under 0.005 are left out of the expected rows.
      if (length < 0.01) continue;
      // The material is the value of an EL_MATERIAL element directly after the start; with none,
      // or with an index past the table, record 0 is used.
      int m = s + 1 < o->element_count && o->elements[s + 1].code == EL_MATERIAL ? o->elements[s + 1].value : 0;
      if (m >= g_material_table.count) m = 0;
      char row[96];
      // The row matches the list's text after its number column, so rows can be compared as
      // strings.
      std::snprintf(row, sizeof row, "%7.1f\t%s", length / 2, g_material_table.records[m].name);
      out.push_back({length / 2, row, o, s});
    }
  }
  return out;
}

HWND list_dialog() { return own_dialog::find(LIST_TITLE); }

// Texts of every entry of the face list box, in list order.
std::vector<std::string> list_rows(HWND dialog) {
  std::vector<std::string> rows;
  HWND list = GetDlgItem(dialog, IDC_FACE_LIST_LIST);
  int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[128] = "";
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

std::string field(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Posted, not sent, so the step returns before the dialog acts on the button, and any dialog it
// opens is found by a later step.
void press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE the dialog reacts to is sent by
// hand; the face fields are read only after it.
void select_row(HWND dialog, int row) {
  HWND list = GetDlgItem(dialog, IDC_FACE_LIST_LIST);
  SendMessageA(list, LB_SETCURSEL, row, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FACE_LIST_LIST, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

// Loads the sample project and its absorber database, failing the test if either load fails, then
// asks the main window for the face list.
void open_sample_and_list() {
  ASSERT_TRUE(proj_load(sample("BEISPIEL.OPR").c_str()));
  ASSERT_TRUE(mat_load_absorber_db(sample("BEISPIEL.OAB").c_str()));
  PostMessageA(win_main_window(), WM_COMMAND, CMD_ROOM_FACE_LIST, 0);
}

// What the steps of the first test saw, kept global because the harness runs the steps as lambdas
// without captures.
struct Seen {
  std::vector<Face> model;
  std::vector<std::string> rows, rows_after;
  std::string total, area, share, chosen;
  int changed_row = -1;
  uint16_t material_after = 0;
  bool left_after_close = false;
};
Seen g_seen;

}  // namespace

TEST(FaceList, ListsTheSampleProjectsFacesAndChangesAMaterial) {
  g_seen = Seen{};
  int code = harness::run({
      [] { open_sample_and_list(); },
      when([] { return list_dialog() != nullptr; },
           [] {
             HWND dialog = list_dialog();
             g_seen.model = faces_of_the_model();
             g_seen.rows = list_rows(dialog);
             g_seen.total = field(dialog, IDC_FACE_LIST_ROOM_AREA);
             // Rows are ordered by area, largest first, so the last row is the smallest face.
             g_seen.changed_row = int(g_seen.rows.size()) - 1;  // the smallest face
             select_row(dialog, g_seen.changed_row);
             g_seen.area = field(dialog, IDC_FACE_LIST_FACE_AREA);
             g_seen.share = field(dialog, IDC_FACE_LIST_FACE_SHARE);
             press(dialog, IDC_FACE_LIST_CHANGE);
           }),
      when([] { return own_dialog::find(SELECT_TITLE) != nullptr; },
           [] {
             // The first record whose name is not the face's material.
             HWND select = own_dialog::find(SELECT_TITLE);
             HWND list = GetDlgItem(select, IDC_ABSORBER_LIST);
             // The material name is the text after the row's last tab.
             std::string current = g_seen.rows[g_seen.changed_row].substr(g_seen.rows[g_seen.changed_row].rfind('\t') + 1);
             int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
             for (int i = 0; i < n; ++i) {
               char name[64] = "";
               SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
               // Records named like the current material are skipped, so the change is a real one.
               if (current == name) continue;
               g_seen.chosen = name;
               SendMessageA(list, LB_SETCURSEL, i, 0);
               SendMessageA(select, WM_COMMAND, MAKEWPARAM(IDC_ABSORBER_LIST, LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(list));
               break;
             }
             press(select, IDC_ABSORBER_OK);
           }),
      when([] { return !own_dialog::find(SELECT_TITLE) && list_dialog(); },
           [] {
             g_seen.rows_after = list_rows(list_dialog());
             press(list_dialog(), IDC_FACE_LIST_CLOSE);
           }),
      when([] { return list_dialog() == nullptr; },
           [] {
             // Any face of the model now carrying the chosen name counts; the row text is
             // searched, not one particular face.
             for (const Face& f : faces_of_the_model())
               if (f.row.find(g_seen.chosen) != std::string::npos) g_seen.material_after = 1;
             // Changing a material must leave the project marked as modified.
             g_seen.left_after_close = g_modified != 0;
           }),
  });
  EXPECT_EQ(code, 0);
  // Any message box the program showed is a failure.
  for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "message: " << box.text;

  // The rows: numbered in order, larger faces first, the same faces as the model's.
  ASSERT_EQ(g_seen.rows.size(), g_seen.model.size());
  ASSERT_GE(g_seen.rows.size(), 8u);
  std::vector<std::string> listed, expected;
  double previous = 1e30, total = 0;
  for (size_t i = 0; i < g_seen.rows.size(); ++i) {
    char number[8];
    // Each row starts with its number in three digits and a tab, "001\t" for the first, four
    // characters in all.
    std::snprintf(number, sizeof number, "%03d\t", int(i + 1));
    ASSERT_EQ(g_seen.rows[i].substr(0, 4), number);
    double area = std::atof(g_seen.rows[i].c_str() + 4);
    // Areas never grow down the list; the small tolerance allows only for rounding.
    EXPECT_LE(area, previous + 1e-9) << g_seen.rows[i];
    previous = area;
    listed.push_back(g_seen.rows[i].substr(4));
  }
  for (const Face& f : g_seen.model) expected.push_back(f.row), total += f.area;
  // Sorted copies compare as multisets, since the list orders by area and the model by object and
  // ring.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  char text[64];
  // The room area field is the sum of all face areas.
  std::snprintf(text, sizeof text, "%5.1f m²", total);
  EXPECT_EQ(g_seen.total, text);
  double smallest = std::atof(g_seen.rows.back().c_str() + 4);
  std::snprintf(text, sizeof text, "%3.1f m²", smallest);
  // The face area field must be a leading part of the smallest area written in "%3.1f" form with
  // its unit.
  EXPECT_EQ(g_seen.area, std::string(text).substr(0, g_seen.area.size()));
  EXPECT_EQ(g_seen.share.back(), '%');

  // The change: the row shows the chosen material, the model carries it.
  ASSERT_FALSE(g_seen.chosen.empty());
  ASSERT_EQ(g_seen.rows_after.size(), g_seen.rows.size());
  const std::string& changed = g_seen.rows_after[g_seen.changed_row];
  // Only the changed row differs afterwards: its material text is the chosen record, and every
  // other row is unchanged.
  EXPECT_EQ(changed.substr(changed.rfind('\t') + 1), g_seen.chosen);
  for (size_t i = 0; i < g_seen.rows.size(); ++i) {
    if (int(i) != g_seen.changed_row) {
      EXPECT_EQ(g_seen.rows_after[i], g_seen.rows[i]);
    }
  }
  EXPECT_EQ(g_seen.material_after, 1);
  EXPECT_TRUE(g_seen.left_after_close);
}

namespace {
std::string g_job;
}

// The job name is taken and the print dialog's answer set before Print is pressed, so the
// resulting PDF can be waited for afterwards.
TEST(FaceList, DruckenClosesTheListAndPrintsIt) {
  g_job.clear();
  int code = harness::run({
      [] { open_sample_and_list(); },
      when([] { return list_dialog() != nullptr; },
           [] {
             g_job = pdf_printer::next_job_name();
             pdf_printer::answer_next_dialog(IDOK);
             press(list_dialog(), IDC_FACE_LIST_PRINT);
           }),
      when([] { return pdf_printer::g_dialogs_answered > 0 && !print_is_printing() && !list_dialog(); }, [] {}),
  });
  EXPECT_EQ(code, 0);
  for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "message: " << box.text;
  std::string pdf = pdf_printer::wait_for_pdf(g_job);
  ASSERT_FALSE(pdf.empty()) << g_job;
  pdf_printer::Page page;
  // The printed page is rasterised and must be portrait and hold some dark marks, found as a box
  // with left before right and top before bottom.
  ASSERT_TRUE(pdf_printer::rasterise(pdf, 50, page));
  EXPECT_LT(page.width, page.height);  // portrait
  pdf_printer::Box box = pdf_printer::dark_box(page);
  EXPECT_LT(box.left, box.right);
  EXPECT_LT(box.top, box.bottom);
  DeleteFileA(pdf.c_str());
}

namespace {
std::vector<std::string> g_cut;
int g_rows_looked_at = 0;

// Every row selected in turn; whatever a field or label does not show whole
// is noted with the row.
void look_at_every_row(HWND dialog) {
  // Each row is selected in turn so the fields show that row's figures before they are checked for
  // cut texts.
  int n = int(SendDlgItemMessageA(dialog, IDC_FACE_LIST_LIST, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < n; ++row) {
    select_row(dialog, row);
    for (const std::string& cut : text_fit::cut_texts(dialog))
      g_cut.push_back((g_unit_feet ? "ft, row " : "m, row ") + std::to_string(row + 1) + ": " + cut);
    ++g_rows_looked_at;
  }
}
}  // namespace

// The sums of the sample hall, of its largest faces and materials, in m²,
// in the larger figures of ft² and for a hall three times its size: every
// field and label of the list shows its whole text.
TEST(FaceList, EveryFieldShowsItsWholeNumber) {
  g_cut.clear();
  g_rows_looked_at = 0;
  // g_unit_feet is global and is restored after the run.
  int32_t unit = g_unit_feet;
  std::vector<std::function<void()>> steps;
  // Metres last: the unit is kept in the history the program writes on its way out.
  for (auto [feet, scale] : {std::pair{1, 3.0f}, {1, 1.0f}, {0, 1.0f}}) {
    // Each pass sets the unit, reloads the sample and scales every room node by scale, so scale 3
    // gives nine times each area, then opens the list.
    steps.push_back([feet = feet, scale = scale] {
      g_unit_feet = feet;
      ASSERT_TRUE(proj_load(sample("BEISPIEL.OPR").c_str()));
      for (DrawObject* o = g_obj_head; o; o = o->next)
        if (o->layer == LAYER_ROOM)
          for (uint32_t i = 0; i < o->node_count; ++i)
            o->nodes[i] = {o->nodes[i].x * scale, o->nodes[i].y * scale, o->nodes[i].z * scale};
      PostMessageA(win_main_window(), WM_COMMAND, CMD_ROOM_FACE_LIST, 0);
    });
    steps.push_back(when([] { return list_dialog() != nullptr; },
                         [] {
                           look_at_every_row(list_dialog());
                           press(list_dialog(), IDC_FACE_LIST_CLOSE);
                         }));
    steps.push_back(when([] { return list_dialog() == nullptr; }, [] {}));
  }
  int code = harness::run(steps);
  g_unit_feet = unit;
  EXPECT_EQ(code, 0);
  // Three passes of at least 14 rows each.
  EXPECT_GE(g_rows_looked_at, 3 * 14);
  for (const std::string& cut : g_cut) ADD_FAILURE() << cut;
}

namespace {

struct ArenaSeen {
  std::string first_row, face_area, room_area;
  std::vector<std::string> rows_cut, fields_cut;
};

// What the list of the open arena shows: its first row and area fields, and
// whatever of its rows and fields is not shown whole.
void look_at_arena(HWND dialog, ArenaSeen& seen) {
  std::vector<std::string> rows = list_rows(dialog);
  seen.first_row = rows.empty() ? "" : rows[0];
  seen.face_area = field(dialog, IDC_FACE_LIST_FACE_AREA);
  seen.room_area = field(dialog, IDC_FACE_LIST_ROOM_AREA);
  int stops[2];
  mat_face_list_tab_stops(stops);
  seen.rows_cut = text_fit::cut_columns(GetDlgItem(dialog, IDC_FACE_LIST_LIST), stops, 2);
  for (int row = 0; row < int(rows.size()); ++row) {
    select_row(dialog, row);
    for (const std::string& cut : text_fit::cut_texts(dialog)) seen.fields_cut.push_back(cut);
  }
}

}  // namespace

// An arena of 140 x 100 x 20 m, its floor and ceiling 14 000 m² each: the
// list shows every figure whole, the six-digit figures of ft² too.
TEST(FaceList, AnArenasFiguresStandWhole) {
  // Worked figures: floor and ceiling 140 x 100 = 14 000 square metres each, walls 2 x 140 x 20 +
  // 2 x 100 x 20 = 9 600, total 37 600; at about 10.764 square feet per square metre these become
  // 150 694.7 and 404 723.0.
  struct Case {
    int feet;
    const char *first_row, *face_area, *room_area;
  };
  // Metres last: the unit is kept in the history the program writes on its way out.
  const Case cases[] = {{1, "001\t150694.7\t", "150694.7 ft²", "404723.0 ft²"},
                        {0, "001\t14000.0\t", "14000.0 m²", "37600.0 m²"}};
  // One record per case, filled by the step that reads that case's list.
  std::vector<ArenaSeen> seen(std::size(cases));
  int32_t unit = g_unit_feet;
  std::vector<std::function<void()>> steps;
  for (size_t i = 0; i < std::size(cases); ++i) {
    steps.push_back([feet = cases[i].feet] {
      g_unit_feet = feet;
      // The model is emptied so the list holds only the fixture box's faces.
      obj_free_all();
      obj_append(fixtures::box_body(140, 100, 20));
      PostMessageA(win_main_window(), WM_COMMAND, CMD_ROOM_FACE_LIST, 0);
    });
    steps.push_back(when([] { return list_dialog() != nullptr; },
                         [&seen, i] {
                           look_at_arena(list_dialog(), seen[i]);
                           press(list_dialog(), IDC_FACE_LIST_CLOSE);
                         }));
    steps.push_back(when([] { return list_dialog() == nullptr; }, [] {}));
  }
  int code = harness::run(steps);
  g_unit_feet = unit;
  EXPECT_EQ(code, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].feet ? "ft" : "m");
    // A starts-with check: rfind from position 0 returns 0 only when the row begins with the
    // expected prefix.
    EXPECT_EQ(seen[i].first_row.rfind(cases[i].first_row, 0), 0u) << seen[i].first_row;
    EXPECT_EQ(seen[i].face_area, cases[i].face_area);
    EXPECT_EQ(seen[i].room_area, cases[i].room_area);
    for (const std::string& cut : seen[i].rows_cut) ADD_FAILURE() << cut;
    for (const std::string& cut : seen[i].fields_cut) ADD_FAILURE() << cut;
  }
}

namespace {

// Whether a lies above b among the top-level windows.
bool is_above(HWND a, HWND b) {
  // Walks the top-level windows from the top of the z-order; whichever of a or b comes first
  // decides, and finding neither gives false.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == a) return true;
    if (w == b) return false;
  }
  return false;
}

// One case of the front test: the list button pressed, whether the database is loaded beforehand,
// and what was seen once the selection closed.
struct InFront {
  int button;
  bool database_loaded;  // else "Jetzt laden ?" in the program's own box, and the file dialog
  bool chosen = false, foreground = false, above_main = false, still_open = false;
};
std::vector<InFront> g_in_front;

// Chooses the first record of the open absorber selection that is not the
// preset one, and OK.
void choose_another_material() {
  HWND select = own_dialog::find(SELECT_TITLE);
  HWND list = GetDlgItem(select, IDC_ABSORBER_LIST);
  int preset = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
  // Picks index 1 when the preset is 0 and index 0 otherwise, also when nothing is selected (-1),
  // so a different record is confirmed.
  SendMessageA(list, LB_SETCURSEL, preset == 0 ? 1 : 0, 0);
  SendMessageA(select, WM_COMMAND, MAKEWPARAM(IDC_ABSORBER_LIST, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
  press(select, IDC_ABSORBER_OK);
}

}  // namespace

// After each of the two material commands, with the absorber database
// loaded or loaded on the way, the list is still the window in front: the
// foreground window, above the main window, until "Beenden".
TEST(FaceList, StaysInFrontOfTheMainWindowAfterEachMaterialCommand) {
  // Both buttons with the database loaded, then both with it cleared so that it is loaded on the
  // way.
  g_in_front = {{IDC_FACE_LIST_CHANGE, true},
                {IDC_FACE_LIST_REPLACE, true},
                {IDC_FACE_LIST_CHANGE, false},
                {IDC_FACE_LIST_REPLACE, false}};
  std::vector<std::function<void()>> steps{[] { open_sample_and_list(); }};
  for (size_t i = 0; i < g_in_front.size(); ++i) {
    steps.push_back(when([] { return list_dialog() != nullptr; },
                         [i] {
                           if (!g_in_front[i].database_loaded) {
                             // With the path emptied, the command takes the route the two steps
                             // below answer: the question box, then the file dialog.
                             g_absorber_db_path[0] = 0;
                             ui_install_win32_seams();  // the question in the program's own box
                           }
                           press(list_dialog(), g_in_front[i].button);
                         }));
    if (!g_in_front[i].database_loaded) {
      // The question is answered with OK and the file dialog is given the sample database.
      steps.push_back(when([] { return own_dialog::message_box() != nullptr; },
                           [] { PostMessageA(own_dialog::message_box(), WM_COMMAND, IDOK, 0); }));
      steps.push_back(when([] { return own_dialog::file_dialog() != nullptr; }, [] {
        dialog_script::answer_file_dialog(own_dialog::file_dialog(), sample("BEISPIEL.OAB"));
      }));
    }
    steps.push_back(when([] { return own_dialog::find(SELECT_TITLE) != nullptr; },
                         [i] {
                           g_in_front[i].chosen = true;
                           choose_another_material();
                         }));
    // Once the selection is gone, the list must be visible, be the foreground window and lie above
    // the main window.
    steps.push_back(when([] { return !own_dialog::find(SELECT_TITLE); },
                         [i] {
                           HWND list = list_dialog();
                           g_in_front[i].still_open = list && IsWindowVisible(list);
                           g_in_front[i].foreground = list && GetForegroundWindow() == list;
                           g_in_front[i].above_main = list && is_above(list, win_main_window());
                         }));
  }
  // After all four cases the list is closed, and the run waits until it is gone.
  steps.push_back([] { press(list_dialog(), IDC_FACE_LIST_CLOSE); });
  steps.push_back(when([] { return list_dialog() == nullptr; }, [] {}));
  int code = harness::run(steps);
  EXPECT_EQ(code, 0);
  for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "message: " << box.text;
  for (const InFront& f : g_in_front) {
    SCOPED_TRACE(std::to_string(f.button) + (f.database_loaded ? "" : " loading the database"));
    EXPECT_TRUE(f.chosen);
    EXPECT_TRUE(f.still_open);
    EXPECT_TRUE(f.foreground);
    EXPECT_TRUE(f.above_main);
  }
}
