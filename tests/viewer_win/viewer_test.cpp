// The viewer OV in the test process: its title, a read-only copy of the
// sample project opened through the open dialog, the panel's views, the
// read-only face list, the unit choice in its own history file, a ray file
// of the design program in the echogram, the reflections played at a
// right-clicked point of a stored map, and the opened files' bytes untouched.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acoustics/coverage.h"
#include "acoustics/model_input.h"
#include "acoustics/echogram.h"
#include "acoustics/face_table.h"
#include "acoustics/model_input.h"
#include "acoustics/ray_file.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_assign.h"
#include "acoustics/refl_calc.h"
#include "acoustics/refl_search.h"
#include "cad/cad_state.h"
#include "cad/drawing_window_win.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "framework/child_windows_win.h"
#include "framework/command_ids.h"
#include "framework/le_bytes.h"
#include "framework/units.h"
#include "framework/win_frame_win.h"
#include "project/coverage_grid.h"
#include "project/map_file.h"
#include "project/project_file.h"
#include "results/audio_cmd_win.h"
#include "results/cov_window_win.h"
#include "results/etc_window_win.h"
#include "speakers/speaker_model.h"
#include "tests/native/damaged_map.h"
#include "tests/native/run_folder.h"
#include "tests/win_harness/dry_recording.h"
#include "tests/win_harness/pdf_printer.h"
#include "tests/win_harness/program_harness.h"
#include "tests/win_harness/window_bitmap.h"
#include "viewer/viewer_history.h"
#include "viewer/viewer_main_win.h"

using harness::when;

namespace {

// The second part of the program zeroes g_modified, which the first test reads after clicking the
// single-type button, so that check starts from a known zero.
const harness::Program VIEWER{viewer_win_main, [] { g_modified = 0; }};

// Both files are written into the start folder and deleted at the end of the test that makes them.
constexpr const char* COPY_NAME = "OV_READONLY_COPY.OPR";
constexpr const char* MAP_NAME = "OV_TEST_MAP.OMF";

// The programs' start-up folder is the current one (the program keeps it
// from win_init on).
std::string start_folder() {
  // Zero-initialised, so a failed GetCurrentDirectoryA leaves an empty string rather than garbage.
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}
// Joins with a backslash: for the folder C:\work and "X.OPR" this gives C:\work\X.OPR.
std::string in_start_folder(const char* name) { return start_folder() + "\\" + name; }

// Reads the whole file byte by byte; a missing or unreadable file gives an empty vector, which is
// why the tests also check a minimum size before comparing bytes.
std::vector<char> bytes_of(const std::string& path) {
  std::vector<char> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(char(c));
    std::fclose(f);
  }
  return out;
}

// Both wrappers return null when no file dialog is up, which the steps use as their wait
// condition.
HWND open_dialog() { return own_dialog::file_dialog(); }
void type_file_name(HWND dialog, const char* name) { dialog_script::answer_file_dialog(dialog, name); }

// Each flag defaults to the opposite of what the test expects (buttons present where absent is
// expected, modified set, windows unseen), so a step that never ran fails its check instead of
// passing by default.
struct Seen {
  std::string title_at_start, title_after_open;
  int objects = 0, rows = 0;
  bool change_button = true, replace_button = true, print_button = false;
  WindowPixels plan, three_d;
  std::vector<char> history, map_bytes;
  uint32_t map_points = 0, loaded_points = 0;
  bool map_window = false, map_closed = false;
  std::string description;
  std::vector<std::string> speaker_rows, speaker_rows_after;
  bool type_button = false, replace_type_button = true, modified_after_type = true;
};
// Global because most step lambdas capture nothing and cannot reach locals of the test.
Seen g_seen;

// Found by caption; null while the dialog is closed, so steps can wait for it to open or close.
HWND face_list() { return own_dialog::find("Flächenliste"); }
HWND speaker_list() { return own_dialog::find("Lautsprecherliste"); }

// Reads every row of the speaker list box; with no rows, or no such control, the count is zero and
// the vector stays empty.
std::vector<std::string> list_rows(HWND dialog) {
  std::vector<std::string> rows;
  int n = int(SendDlgItemMessageA(dialog, IDC_SPEAKER_LIST_ROWS, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[160] = "";
    SendDlgItemMessageA(dialog, IDC_SPEAKER_LIST_ROWS, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

}  // namespace

TEST(Viewer, OpensAReadOnlyProjectShowsItAndLeavesItsBytes) {
  std::string sample = in_start_folder("BEISPIEL.OPR");
  std::string copy = in_start_folder(COPY_NAME);
  // Clears a read-only flag left by an earlier run, since CopyFileA cannot overwrite a read-only
  // target.
  SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(CopyFileA(sample.c_str(), copy.c_str(), FALSE));
  // Read-only from here, so the final byte comparison shows the viewer opened the file without
  // writing to it.
  ASSERT_TRUE(SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_READONLY));
  std::vector<char> before = bytes_of(copy);
  // Guards the later equality check: two empty reads would compare equal.
  ASSERT_GT(before.size(), 1000u);
  char history_path[MAX_PATH + 16];
  viewer_history_path(history_path, sizeof history_path, start_folder().c_str());
  // No history file beforehand, so the one read at the end holds only what this run wrote.
  DeleteFileA(history_path);
  g_seen = Seen{};

  int code = harness::run_program(VIEWER, {
      [&] {
        g_seen.title_at_start = harness::window_text(win_main_window());
        // Posted, not sent: a sent command would open the modal dialog inside this step and not
        // return until it closed, so the next step could never answer it.
        PostMessageA(win_main_window(), WM_COMMAND, CMD_FILE_OPEN, 0);
      },
      when([] { return open_dialog() != nullptr; }, [] { type_file_name(open_dialog(), COPY_NAME); }),
      when([] { return !open_dialog() && g_obj_head != nullptr; },
           [] {
             g_seen.title_after_open = harness::window_text(win_main_window());
             g_seen.objects = obj_count();
             // The plan view is captured before switching, to be compared with the 3D picture.
             g_seen.plan = capture_window(win_drawing_window());
             // Sent, so the click is handled before this step returns; the next step waits until
             // g_view.kind becomes VIEW_3D.
             SendMessageA(GetDlgItem(panel_window(), IDC_PANEL_3D), BM_CLICK, 0, 0);  // "3D"
           }),
      when([] { return g_view.kind == VIEW_3D; },
           [] {
             g_seen.three_d = capture_window(win_drawing_window());
             // Opens the face list; the next step waits until the dialog with that caption exists.
             PostMessageA(win_main_window(), WM_COMMAND, CMD_ROOM_FACE_LIST, 0);
           }),
      when([] { return face_list() != nullptr; },
           [] {
             HWND dialog = face_list();
             // The row count is checked against 14 below.
             g_seen.rows = int(SendDlgItemMessageA(dialog, IDC_FACE_LIST_LIST, LB_GETCOUNT, 0, 0));
             // GetDlgItem gives null for an absent control, so these record which buttons the
             // dialog has; below, only print is expected.
             g_seen.change_button = GetDlgItem(dialog, IDC_FACE_LIST_CHANGE) != nullptr;
             g_seen.replace_button = GetDlgItem(dialog, IDC_FACE_LIST_REPLACE) != nullptr;
             g_seen.print_button = GetDlgItem(dialog, IDC_FACE_LIST_PRINT) != nullptr;
             PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FACE_LIST_CLOSE, BN_CLICKED), 0);
           }),
      when([] { return face_list() == nullptr; }, [] { PostMessageA(win_main_window(), WM_COMMAND, CMD_SPEAKER_LIST, 0); }),
      when([] { return speaker_list() != nullptr; },
           [] {
             HWND dialog = speaker_list();
             g_seen.speaker_rows = list_rows(dialog);
             g_seen.type_button = GetDlgItem(dialog, IDC_SPEAKER_LIST_CHANGE_ONE) != nullptr;
             g_seen.replace_type_button = GetDlgItem(dialog, IDC_SPEAKER_LIST_REPLACE_ALL) != nullptr;
             // "Einzeltyp ändern": nothing
             SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPEAKER_LIST_CHANGE_ONE, BN_CLICKED), 0);
             // The click was sent, so its handler has finished here; unchanged rows and a zero
             // g_modified show the button changed nothing.
             g_seen.speaker_rows_after = list_rows(dialog);
             g_seen.modified_after_type = g_modified != 0;
             PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPEAKER_LIST_CLOSE, BN_CLICKED), 0);
           }),
      when([] { return speaker_list() == nullptr; },
           [] {
             // A level map of the opened project, stored and forgotten, then opened as a file.
             ASSERT_GT(cov_build_model_active_speakers(), 0);
             // Each call answers 1 on success; the grid has to be built before it is calculated.
             ASSERT_EQ(cov_build_grid(model_coverage_input(), model_coverage_output()), 1);
             ASSERT_EQ(cov_calculate_grid(model_coverage_input(), model_coverage_output()), 1);
             // Kept to compare with the point count after the map is loaded back from the file.
             g_seen.map_points = g_coverage_grid.point_count;
             // The description "Testkarte" comes back later as the text of the box captioned
             // "Beschreibung :".
             ASSERT_EQ(mapfile_save_to(in_start_folder(MAP_NAME).c_str(), "Testkarte"), 1);
             // These bytes are compared at the end to show that loading the map did not rewrite
             // it.
             g_seen.map_bytes = bytes_of(in_start_folder(MAP_NAME));
             // After the reset, the point count seen in the map window can only come from the
             // file.
             cov_reset();
             PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_MAP_LOAD, 0);
           }),
      when([] { return open_dialog() != nullptr; }, [] { type_file_name(open_dialog(), MAP_NAME); }),
      when([] { return cov_window() != nullptr; },
           [] {
             g_seen.map_window = true;
             g_seen.loaded_points = g_coverage_grid.point_count;
             // Closing the map window lets the next step, which waits for it to be gone, switch
             // the unit.
             SendMessageA(cov_control(COV_ID_CLOSE), BM_CLICK, 0, 0);
           }),
      when([] { return cov_window() == nullptr; },
           [] {
             g_seen.map_closed = true;
             // The next step waits for g_unit_feet to become 1 and only then reads the history
             // file.
             PostMessageA(win_main_window(), WM_COMMAND, CMD_OPT_UNIT_FEET, 0);
           }),
      when([] { return g_unit_feet == 1; }, [&] { g_seen.history = bytes_of(history_path); }),
  });
  EXPECT_EQ(code, 0);
  // The map's description is shown in a box and answered OK; no other box.
  for (const harness::Box& box : harness::g_boxes) {
    // Only the box with the map's description is allowed; any other box fails the test with its
    // text.
    if (box.caption == "Beschreibung :")
      g_seen.description = box.text;
    else
      ADD_FAILURE() << "message: " << box.text;
  }
  // rfind with position 0 matches only at the start, so this checks that the title begins with the
  // program's name and number.
  EXPECT_EQ(g_seen.title_at_start.rfind("Orvante Viewer 2.90", 0), 0u) << g_seen.title_at_start;
  EXPECT_NE(g_seen.title_after_open.find(COPY_NAME), std::string::npos) << g_seen.title_after_open;
  EXPECT_GT(g_seen.objects, 8);
  int area = g_seen.plan.width * g_seen.plan.height;
  // Plan and 3D must differ in more than a 500th of the pixels: for an 800 by 600 window that is
  // more than 960 pixels.
  EXPECT_GT(pixels_differing(g_seen.plan, g_seen.three_d), area / 500);
  EXPECT_EQ(g_seen.rows, 14);  // the hall: floor and back wall cut round the seats and the curtain
  // A view-only face list: no change or replace button, but printing stays.
  EXPECT_FALSE(g_seen.change_button);
  EXPECT_FALSE(g_seen.replace_button);
  EXPECT_TRUE(g_seen.print_button);
  EXPECT_EQ(g_seen.speaker_rows.size(), 3u);  // the sample's three loudspeakers
  EXPECT_TRUE(g_seen.type_button);
  EXPECT_FALSE(g_seen.replace_type_button);
  // Rows equal before and after the click, together with an unset g_modified, mean the single-type
  // change did nothing.
  EXPECT_EQ(g_seen.speaker_rows_after, g_seen.speaker_rows);
  EXPECT_FALSE(g_seen.modified_after_type);
  EXPECT_GT(g_seen.map_points, 100u);
  EXPECT_EQ(g_seen.description, "Testkarte");
  EXPECT_TRUE(g_seen.map_window);
  // The loaded map has exactly as many points as the one that was saved.
  EXPECT_EQ(g_seen.loaded_points, g_seen.map_points);
  EXPECT_TRUE(g_seen.map_closed);
  ASSERT_EQ(g_seen.history.size(), 516u);
  // The string built from data() stops at the first zero byte, so the project name has to lie in
  // the text before it.
  EXPECT_NE(std::string(g_seen.history.data()).find(COPY_NAME), std::string::npos);
  // The byte at offset 512 holds the unit choice: 1 after feet was chosen.
  EXPECT_EQ(g_seen.history[512], 1);
  EXPECT_EQ(bytes_of(copy), before);
  EXPECT_GT(g_seen.map_bytes.size(), 100u);
  EXPECT_EQ(bytes_of(in_start_folder(MAP_NAME)), g_seen.map_bytes);
  // The read-only flag is cleared first, since DeleteFileA fails on a read-only file.
  SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(copy.c_str());
  DeleteFileA(history_path);
  DeleteFileA(in_start_folder(MAP_NAME).c_str());
  // A global that would otherwise carry feet into the later tests of the same process.
  g_unit_feet = 0;
}

namespace {

constexpr const char* RAY_NAME = "OV_READONLY_RAYS.ORF";
constexpr const char* MAP_PROJECT_NAME = "OV_MAP_PROJECT.OPR";

bool box_seen_containing(const char* text) {
  for (const harness::Box& box : harness::g_boxes)
    if (box.text.find(text) != std::string::npos) return true;
  return false;
}

// An absent control shows as "(none)", so the button lists compare with a visible marker instead
// of an empty text.
std::string text_of(HWND control) { return control ? harness::window_text(control) : std::string("(none)"); }

// What the echogram window writes for each band: Ld-Lr, RT 60 and Alcons
// as its figures show them.
std::vector<std::string> echogram_figures(const EchogramBuffer& e) {
  // One line per band, rounded to one decimal, for example "3: Ld-Lr 4.2 dB, RT 60 1.3 s, Alcons
  // 5.0 %"; comparing text means differences below the rounding do not fail.
  std::vector<std::string> rows;
  for (int b = 0; b < ETC_BANDS; ++b) {
    char row[96];
    std::snprintf(row, sizeof row, "%d: Ld-Lr %1.1f dB, RT 60 %1.1f s, Alcons %1.1f %%", b,
                  double(etc_direct_reverberant(e, b)), double(e.decay_time[b]), double(etc_alcons(e, b)));
    rows.push_back(row);
  }
  return rows;
}

// "Rays berechnen" of the design program at (12, 6, 1.2) with order 2 on
// the opened sample project, its result display's figures, then its ray
// file saved as its save offer writes it.
std::vector<std::string> design_program_rays(const std::string& ray_file, uint32_t* paths) {
  ReflInput input = model_refl_input();
  // Reloads the face and speaker tables from the opened project before the calculation.
  input.refresh(input, REFL_TABLE_FACES | REFL_TABLE_SPEAKERS);
  EXPECT_GT(input.speaker_count, 0);
  std::string spool = in_start_folder("RFVIEWER.TMP");
  // Order 2, with a spool file in the start folder that receives the calculated paths.
  ReflResult result = refl_calculate_rays(input, WorldPoint{12, 6, 1.21f}, 2, spool.c_str());
  EXPECT_GT(result.paths, 20);
  // The spooled paths are read into input.paths, which the assignment and sorting below work on.
  refl_read_path_spool(spool.c_str(), input.paths);
  EchogramBuffer* e = etc_buffer();
  EXPECT_TRUE(e);
  // Without a buffer the figures stay empty, and the size check in the test fails.
  if (!e) return {};
  etc_clear(*e);
  ReflDecay decay = refl_assign_paths(input, result.mean_free_path);
  *paths = decay.assigned;
  // Sorted by time before the echogram is built from them.
  refl_sort_paths_by_time(input.paths);
  etc_build_from_paths(*e, model_etc_field(), decay, g_obj_head);
  std::vector<std::string> figures = echogram_figures(*e);
  // "Platz 12" is the description the viewer later shows in a box when it loads the file.
  EXPECT_TRUE(rayfile_write(ray_file.c_str(), "Platz 12", result.mean_free_path, g_obj_head));
  // The paths are removed once the file is written, so any paths found later come from the
  // viewer's load.
  refl_remove_paths(input.paths);
  return figures;
}

struct RaySeen {
  // left_paths starts at 1 and profile_button at true, so a final step that never ran fails the
  // checks for 0 and false.
  uint32_t calculated = 0, shown_paths = 0, left_paths = 1;
  std::vector<std::string> design_figures, viewer_figures;
  std::vector<std::string> browser_buttons, echogram_buttons;
  bool profile_button = true;
  int band = -1;
  bool clipboard_bitmap = false;
  std::string print_job;
};
RaySeen g_rays;

// The same window shows either the path browser or the echogram; etc_is_echogram tells which.
bool browser_open() { return etc_window() && !etc_is_echogram(); }
bool echogram_open() { return etc_window() && etc_is_echogram(); }

}  // namespace

// A ray file of the design program, read only, ends in the same result
// display: the path browser with its buttons, then the echogram with the
// same figures the design program showed after its calculation, its band
// buttons and "RTA" but no "APF", a copy on the clipboard and a printed page.
TEST(Viewer, ShowsARayFileOfTheDesignProgramWithItsEchogram) {
  std::string rays = in_start_folder(RAY_NAME);
  SetFileAttributesA(rays.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A file left by an earlier run is made writable and deleted first, so the design calculation
  // writes a fresh one.
  DeleteFileA(rays.c_str());
  std::vector<char> before;
  g_rays = RaySeen{};
  int code = harness::run_program(VIEWER, {
      [&] {
        // Loaded inside the running program, so the design calculation works on the sample
        // project.
        ASSERT_EQ(proj_load(in_start_folder("BEISPIEL.OPR").c_str()), 1);
        g_rays.design_figures = design_program_rays(rays, &g_rays.calculated);
        // Read-only only after the design run has written it, so the viewer can only read it.
        ASSERT_TRUE(SetFileAttributesA(rays.c_str(), FILE_ATTRIBUTE_READONLY));
        before = bytes_of(rays);
        PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_RAY_FILE_LOAD, 0);
      },
      when([] { return open_dialog() != nullptr; }, [] { type_file_name(open_dialog(), RAY_NAME); }),
      when(browser_open,
           [] {
             g_rays.shown_paths = refl_count_paths(g_obj_head);
             for (int id : {ETC_ID_LEAVE, ETC_ID_MODE, ETC_ID_PRINT, ETC_ID_COPY})
               g_rays.browser_buttons.push_back(text_of(etc_control(id)));
             // Posted to the main window: switches the result window from the browser to the
             // echogram.
             PostMessageA(win_main_window(), WM_COMMAND, ETC_ID_MODE, 0);
           }),
      when(echogram_open,
           [] {
             // The band buttons have consecutive ids, one for each of the ETC_BANDS bands.
             for (int id = ETC_ID_BAND_FIRST; id < ETC_ID_BAND_FIRST + ETC_BANDS; ++id)
               g_rays.echogram_buttons.push_back(text_of(etc_control(id)));
             g_rays.echogram_buttons.push_back(text_of(etc_control(ETC_ID_AURALISE)));
             g_rays.echogram_buttons.push_back(text_of(etc_control(ETC_ID_MODE)));
             g_rays.profile_button = etc_control(ETC_ID_SAVE_PROFILE) != nullptr;
             if (EchogramBuffer* e = etc_buffer()) g_rays.viewer_figures = echogram_figures(*e);
             // Sent, so band index 3 (the " 1k" button in the expected list) is selected before
             // the copy; the test expects etc_band() to give 3.
             SendMessageA(win_main_window(), WM_COMMAND, ETC_ID_BAND_FIRST + 3, 0);
             // Emptying the clipboard first means the next step's wait for CF_BITMAP can only be
             // satisfied by this copy.
             if (OpenClipboard(nullptr)) {
               EmptyClipboard();
               CloseClipboard();
             }
             PostMessageA(win_main_window(), WM_COMMAND, ETC_ID_COPY, 0);
           }),
      when([] { return IsClipboardFormatAvailable(CF_BITMAP) != 0; },
           [] {
             g_rays.clipboard_bitmap = true;
             g_rays.band = etc_band();
             // Without a printer, print_job stays empty, and the next step's condition holds at
             // once.
             if (!pdf_printer::process_sees_a_printer()) return;
             g_rays.print_job = pdf_printer::next_job_name();
             // The print dialog's answer is set up before the print command is posted.
             pdf_printer::answer_next_dialog(IDOK);
             PostMessageA(win_main_window(), WM_COMMAND, ETC_ID_PRINT, 0);
           }),
      // The page is written once the print has returned to the window.
      when([] { return g_rays.print_job.empty() || !pdf_printer::find_now(g_rays.print_job).empty(); },
           [] { PostMessageA(win_main_window(), WM_COMMAND, ETC_ID_LEAVE, 0); }),
      when([] { return etc_window() == nullptr; }, [] { g_rays.left_paths = refl_count_paths(g_obj_head); }),
  });
  EXPECT_EQ(code, 0);
  bool described = false;
  // A box whose text is exactly the ray file's description "Platz 12" must have appeared.
  for (const harness::Box& box : harness::g_boxes) described = described || box.text == "Platz 12";
  EXPECT_TRUE(described);
  EXPECT_FALSE(box_seen_containing("noch nicht verf"));
  EXPECT_GT(g_rays.calculated, 20u);
  EXPECT_EQ(g_rays.shown_paths, g_rays.calculated);
  EXPECT_EQ(g_rays.browser_buttons, (std::vector<std::string>{"<-", "ETC", "DRUCK", "KOPIE"}));
  EXPECT_EQ(g_rays.echogram_buttons,
            (std::vector<std::string>{"125", "250", "500", " 1k", " 2k", " 4k", " 8k", "\xF8", "RTA", "RAY"}));
  EXPECT_FALSE(g_rays.profile_button);
  ASSERT_EQ(g_rays.design_figures.size(), size_t(ETC_BANDS));
  EXPECT_EQ(g_rays.viewer_figures, g_rays.design_figures);
  EXPECT_TRUE(g_rays.clipboard_bitmap);
  EXPECT_EQ(g_rays.band, 3);
  EXPECT_EQ(g_rays.left_paths, 0u);
  EXPECT_EQ(bytes_of(rays), before);
  EXPECT_GT(before.size(), 0u);
  SetFileAttributesA(rays.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(rays.c_str());
  // The skip comes after the byte checks and the cleanup, so those still run without a printer.
  if (g_rays.print_job.empty()) GTEST_SKIP() << "this test process sees no printer: the echogram was not printed";
  // "DRUCK" put the echogram on a page: the window at a whole-number scale,
  // at least a third of the page wide.
  std::string pdf = pdf_printer::wait_for_pdf(g_rays.print_job);
  ASSERT_FALSE(pdf.empty()) << g_rays.print_job;
  pdf_printer::Page page;
  ASSERT_TRUE(pdf_printer::rasterise(pdf, 50, page));
  pdf_printer::Box inked = pdf_printer::dark_box(page);
  // The inked area must be more than a third of the page wide, for example more than 133 pixels on
  // a page 400 wide, and more than an eighth of its height.
  EXPECT_GT(inked.right - inked.left, page.width / 3);
  EXPECT_GT(inked.bottom - inked.top, page.height / 8);
  // On failure the PDF is kept and its path reported.
  if (!HasFailure()) DeleteFileA(pdf.c_str());
  else ADD_FAILURE() << "kept: " << pdf;
}

namespace {

struct PointSeen {
  bool map_window = false;
  std::string heading;
  AudioPlaybackReport playback{};
  std::string input;
  // Starts at 1, so the check for no paths left fails if the playback step never ran.
  uint32_t left_paths = 1;
  bool window_after = false;
};
PointSeen g_point;

// Model to window pixels, with y turned upside down: with centre (10, 5), screen centre (300, 200)
// and scale 20, the point (12, 6) lands at (340, 180).
POINT pixel_of(const GridPoint& p) {
  return POINT{static_cast<LONG>(g_view.screen_centre_x + (p.x - g_view.centre_x) * g_view.scale),
               static_cast<LONG>(g_view.screen_centre_y - (p.y - g_view.centre_y) * g_view.scale)};
}

}  // namespace

// A project saved with its level map, opened read only: "Pegel + Zeit"
// shows the map under the viewer's name, and a right click on a grid point
// computes the reflections there and plays the recording the user picks
// through them, as the design program does; the project and the recording
// keep their bytes.
TEST(Viewer, RightClickOnAStoredMapPlaysTheReflectionsThere) {
  std::string project = in_start_folder(MAP_PROJECT_NAME);
  SetFileAttributesA(project.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(project.c_str());
  std::string recording = write_dry_recording("ov_point_dry.wav", 20, 3000);
  // An empty path means the recording could not be written.
  ASSERT_FALSE(recording.empty());
  std::vector<char> project_before, recording_before = bytes_of(recording);
  g_point = PointSeen{};
  int code = harness::run_program(VIEWER, {
      [&] {
        // The design program's saved project with its level map.
        ASSERT_EQ(proj_load(in_start_folder("BEISPIEL.OPR").c_str()), 1);
        ASSERT_GT(cov_build_model_active_speakers(), 0);
        ASSERT_EQ(cov_build_grid(model_coverage_input(), model_coverage_output()), 1);
        ASSERT_EQ(cov_calculate_grid(model_coverage_input(), model_coverage_output()), 1);
        // The saved project carries the level map calculated just before.
        ASSERT_EQ(proj_save_to(project.c_str()), 1);
        // Read-only from here, so the byte comparison shows that opening it and playing at a point
        // wrote nothing.
        ASSERT_TRUE(SetFileAttributesA(project.c_str(), FILE_ATTRIBUTE_READONLY));
        project_before = bytes_of(project);
        viewer_new_project();
        PostMessageA(win_main_window(), WM_COMMAND, CMD_FILE_OPEN, 0);
      },
      when([] { return open_dialog() != nullptr; }, [] { type_file_name(open_dialog(), MAP_PROJECT_NAME); }),
      when([] { return !open_dialog() && g_coverage_valid == 1; },
           [] { PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_MAP_SHOW, 0); }),
      when([] { return cov_window() != nullptr; },
           [&] {
             g_point.map_window = true;
             g_point.heading = view_program_heading();
             // No recording chosen yet: the right click asks for one.
             harness::answer_file_dialog(recording);
             // The grid point a third of the way through the list is turned into window pixels for
             // the right click.
             POINT at = pixel_of(g_coverage_grid.points[g_coverage_grid.point_count / 3]);
             // Before the click, the file dialog's answer is set to the recording, since none has
             // been chosen yet.
             PostMessageA(cov_window(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
           }),
      when([] { return audio_last_playback().blocks_queued > 0 && refl_count_paths(g_obj_head) == 0; },
           [] {
             g_point.playback = audio_last_playback();
             g_point.input = audio_input_path();
             g_point.left_paths = refl_count_paths(g_obj_head);
             g_point.window_after = cov_window() != nullptr;
             SendMessageA(cov_control(COV_ID_CLOSE), BM_CLICK, 0, 0);
           }),
  });
  EXPECT_EQ(code, 0);
  // Any message box at all fails this test.
  for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "message: " << box.text;
  EXPECT_TRUE(g_point.map_window);
  EXPECT_EQ(g_point.heading, "Orvante Viewer ");
  EXPECT_EQ(g_point.input, recording);
  EXPECT_EQ(g_point.playback.device_opened, 1);
  EXPECT_GT(g_point.playback.blocks_queued, 0u);
  EXPECT_EQ(g_point.left_paths, 0u);
  EXPECT_TRUE(g_point.window_after);
  EXPECT_GT(project_before.size(), 1000u);
  EXPECT_EQ(bytes_of(project), project_before);
  EXPECT_EQ(bytes_of(recording), recording_before);
  SetFileAttributesA(project.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(project.c_str());
  std::remove(recording.c_str());
}

// A project whose level map cannot be read opens with its room and
// loudspeakers, without the map and without a word, and "Pegel + Zeit" is
// greyed; an intact map opens and the item is there to show it.
TEST(Viewer, OpensAProjectWhoseLevelMapCannotBeRead) {
  const std::string sample = in_start_folder("BEISPIEL.OPR");
  std::vector<uint8_t> plain;
  // Reads at most 1 << 24 bytes, that is 16 MiB, of the sample.
  ASSERT_TRUE(le_read_file(sample.c_str(), plain, 1 << 24));
  const std::string path = run_folder::fresh("ov_map").string() + "\\KARTE.OPR";
  for (const damaged_map::Damage& d : damaged_map::CASES) {
    SCOPED_TRACE(d.what);
    // The sample's bytes with this case's damage applied to its map part.
    const std::vector<uint8_t> file = damaged_map::behind(plain, d);
    ASSERT_EQ(le_write_file_safely(path.c_str(), file.data(), file.size(), nullptr, 0), LE_SAVED);
    std::string title;
    // objects and sample_objects start at different values, so their equality check fails if the
    // step never ran.
    int objects = -1, map_valid = -1, sample_objects = -2;
    bool map_item_greyed = false;
    int code = harness::run_program(VIEWER, {
        [] { PostMessageA(win_main_window(), WM_COMMAND, CMD_FILE_OPEN, 0); },
        when([] { return open_dialog() != nullptr; }, [&] { type_file_name(open_dialog(), path.c_str()); }),
        when([] { return !open_dialog() && g_obj_head != nullptr; },
             [&] {
               title = harness::window_text(win_main_window());
               objects = obj_count();
               map_valid = g_coverage_valid;
               HMENU menu = GetMenu(win_main_window());
               // Sending WM_INITMENU runs the menu's greying code as if the user had opened the
               // menu.
               SendMessageA(win_main_window(), WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);  // the menu opened
               map_item_greyed = (GetMenuState(menu, CMD_CALC_MAP_SHOW, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0;
               // The intact sample is loaded afterwards to count its objects for comparison.
               proj_load(sample.c_str());
               sample_objects = obj_count();
             }),
    });
    EXPECT_EQ(code, 0);
    for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "unexpected message: " << box.text;
    EXPECT_NE(title.find("KARTE.OPR"), std::string::npos) << title;
    EXPECT_EQ(objects, sample_objects);
    // The case whose width is -1 expects a valid map; every other case expects none.
    EXPECT_EQ(map_valid, d.width == -1 ? 1 : 0);
    EXPECT_EQ(map_item_greyed, map_valid != 1);
  }
}

// A command waiting for input greys the six menus but leaves "Hilfe"; STOP
// gives them back.
TEST(Viewer, AWaitingCommandGreysItsMenusButHelp) {
  // Checks the top-level menu at a position; positions 0 to 5 are the six menus and 6 is help.
  auto greyed = [](int position) {
    return (GetMenuState(GetMenu(win_main_window()), position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
  };
  int running = 0;
  bool menus_greyed = true, help_greyed = true, menus_back = false;
  int code = harness::run_program(VIEWER, {
      [] { PostMessageA(win_main_window(), WM_COMMAND, CMD_VIEW_ZOOM_WINDOW, 0); },  // zoom window waits for a corner
      [&] {
        // Read while the zoom command still waits for its corner.
        running = g_running_command;
        for (int position = 0; position < 6; ++position) menus_greyed = menus_greyed && greyed(position);
        help_greyed = greyed(6);
        PostMessageA(win_main_window(), WM_COMMAND, CAD_ID_STOP, 0);  // STOP
      },
      [&] {
        menus_back = true;
        // After STOP, all seven menus, help included, must be enabled again.
        for (int position = 0; position < 7; ++position) menus_back = menus_back && !greyed(position);
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(running, CMD_VIEW_ZOOM_WINDOW);
  EXPECT_TRUE(menus_greyed);
  EXPECT_FALSE(help_greyed);
  EXPECT_TRUE(menus_back);
}
