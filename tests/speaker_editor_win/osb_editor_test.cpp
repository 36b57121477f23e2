// The speaker-database editor run as a user would: start-up with the
// session password, the sample database opened, a record's characteristics
// edited and saved, the saved file read by the design program's reader;
// drawing mode entered and left.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cad/drawing_window_win.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "framework/child_windows_win.h"
#include "speaker_editor/record_table.h"
#include "speakers/speaker_codec.h"
#include "speakers/speaker_db.h"
#include "tests/native/run_folder.h"
#include "tests/speaker_editor_win/osb_harness.h"
#include "tests/win_harness/window_bitmap.h"

namespace {

using namespace harness;

// Drawing mode swaps the whole menu bar, so the same position yields a different drop-down in each
// mode; the tests tell them apart by the first item's ID (6001 in the database menu, 104 in the
// drawing menu).
HMENU popup(int position) { return GetSubMenu(GetMenu(win_main_window()), position); }

// An item counts as greyed if it is either greyed or disabled. The state is only current once
// WM_INITMENU has been sent, which the first test does before each check.
bool greyed(int id) {
  return (GetMenuState(GetMenu(win_main_window()), id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0;
}

void command(int id) { SendMessageA(win_main_window(), WM_COMMAND, id, 0); }
// Posting, unlike command(), lets the step return at once; the harness then waits while the
// command runs, and modal dialogs it opens are answered through g_dialog_answer.
void post_command(int id) { PostMessageA(win_main_window(), WM_COMMAND, id, 0); }

TEST(OsbEditor, StartsOpensEditsAndSavesADatabaseTheDesignProgramReads) {
  std::string sample = full_path("BEISPIEL.OSB");
  std::string copy = full_path("osb_editor_test_in.OSB");
  std::string saved = full_path("osb_editor_test_out.osb");
  // The test works on a copy so the sample database is never changed.
  ASSERT_TRUE(CopyFileA(sample.c_str(), copy.c_str(), FALSE));
  // Removing any earlier output means a stale file cannot satisfy the reader checks at the end.
  DeleteFileA(saved.c_str());
  answer_password("geheim");
  struct Seen {
    std::string caption, after_open, after_save;
    UINT first_item = 0;
    int top_count = 0;
    bool save_grey_when_empty = false, save_enabled_after_open = false;
    bool selector_visible = false, drawing_hidden = false;
    int count = 0, modified_after_edit = 0, modified_after_save = 1;
    std::string manufacturer;
    float sensitivity = 0;
    char record_key[21] = {};
  } seen;
  int code = run({
      [&] {
        seen.caption = window_text(win_main_window());
        seen.top_count = GetMenuItemCount(GetMenu(win_main_window()));
        seen.first_item = GetMenuItemID(popup(0), 0);
        SendMessageA(win_main_window(), WM_INITMENU, WPARAM(GetMenu(win_main_window())), 0);
        // With no database open, saving, editing characteristics and the data sheet must be grey,
        // while opening must stay available.
        seen.save_grey_when_empty = greyed(CMD_OSB_DATABASE_SAVE_AS) && greyed(CMD_OSB_EDIT_CHARACTERISTICS) && greyed(CMD_OSB_VIEW_DATA_SHEET) && !greyed(CMD_OSB_DATABASE_OPEN);
        seen.selector_visible = spked_record_selector() && IsWindowVisible(spked_record_selector());
        seen.drawing_hidden = !IsWindowVisible(win_drawing_window());
        answer_file_dialog(copy);
        post_command(CMD_OSB_DATABASE_OPEN);
      },
      [&] {
        seen.after_open = window_text(win_main_window());
        seen.count = g_spked_table.count;
        SendMessageA(win_main_window(), WM_INITMENU, WPARAM(GetMenu(win_main_window())), 0);
        seen.save_enabled_after_open = !greyed(CMD_OSB_DATABASE_SAVE_AS) && !greyed(CMD_OSB_EDIT_CHARACTERISTICS);
        // The answer returns false until the characteristics dialog is open, and true once it has
        // been filled in and its OK posted.
        g_dialog_answer = [] {
          HWND dialog = own_dialog::shown("Lautsprecher Kenndaten");
          if (!dialog) return false;
          SetDlgItemTextA(dialog, IDC_SPEAKER_MANUFACTURER, "Testfirma");
          // The sensitivity is typed with a decimal comma; the reader check below expects it
          // stored as 95.5.
          SetDlgItemTextA(dialog, IDC_SPEAKER_SENSITIVITY_125, "95,5");
          SendDlgItemMessageA(dialog, IDC_SPEAKER_SENSITIVITY_125, EM_SETMODIFY, TRUE, 0);
          SendMessageA(dialog, WM_NCMOUSEMOVE, 0, 0);  // any other message fixes the comma
          // OK is posted so the dialog handles it after this answer has returned.
          PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPEAKER_OK, BN_CLICKED), 0);
          return true;
        };
        post_command(CMD_OSB_EDIT_CHARACTERISTICS);
      },
      [&] {
        // Editing must mark the table as changed (1); the save below must clear it (0).
        seen.modified_after_edit = g_spked_modified;
        answer_file_dialog(saved);
        post_command(CMD_OSB_DATABASE_SAVE_AS);
      },
      [&] {
        seen.after_save = window_text(win_main_window());
        seen.modified_after_save = g_spked_modified;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.caption, "OSB V2.90");
  EXPECT_EQ(seen.top_count, 4);
  EXPECT_EQ(seen.first_item, 6001u);
  EXPECT_TRUE(seen.save_grey_when_empty);
  EXPECT_TRUE(seen.selector_visible);
  EXPECT_TRUE(seen.drawing_hidden);
  EXPECT_EQ(seen.count, 4);
  EXPECT_EQ(seen.after_open, "OSB V2.90 > " + copy);
  EXPECT_TRUE(seen.save_enabled_after_open);
  EXPECT_EQ(seen.modified_after_edit, 1);
  EXPECT_EQ(seen.modified_after_save, 0);
  // The caption shows the saved path: the last four characters of the name are cut off and ".osb"
  // appended. For "…\osb_editor_test_out.osb" the expected text is the same path.
  EXPECT_EQ(seen.after_save, "OSB V2.90 > " + saved.substr(0, saved.size() - 4) + ".osb");
  // Every message box recorded during the run fails the test, since none is expected here.
  for (const Box& b : g_boxes) ADD_FAILURE() << "unexpected message: " << b.text;

  // The design program's reader takes the saved file.
  ASSERT_EQ(sdb_open_path(saved.c_str()), 1);
  // The reader sees the same four records the editor loaded.
  ASSERT_EQ(g_sdb_index.count, 4);
  // Record 0 must carry the edited manufacturer, the comma-typed sensitivity, and the session
  // password as its key.
  ASSERT_EQ(sdb_read_type_head(0), 1);
  EXPECT_STREQ(g_type_head.manufacturer, "Testfirma");
  EXPECT_FLOAT_EQ(g_type_head.sensitivity[0], 95.5f);
  EXPECT_STREQ(g_type_head.record_key, "geheim");
  // Only a nonzero value is required, meaning the save wrote a time stamp.
  EXPECT_NE(g_type_head.time_stamp1, 0u);
  DeleteFileA(copy.c_str());
  DeleteFileA(saved.c_str());
}

TEST(OsbEditor, DrawingModeSwapsMenusAndKeepsTheDrawingWithTheRecord) {
  std::string copy = full_path("osb_editor_test_draw.OSB");
  ASSERT_TRUE(CopyFileA(full_path("BEISPIEL.OSB").c_str(), copy.c_str(), FALSE));
  answer_password("");
  struct Seen {
    UINT drawing_first = 0, back_first = 0;
    bool drawing_visible = false, selector_hidden = false, back_hidden = false;
    int empty_objects = -1, record_objects = -1;
    bool warned = false;
  } seen;
  // The only answer, Cancel, goes to the first message box of the run: the warning about the empty
  // password.
  int code = run({
      [&] {
        // The warning must be read before the box list is cleared for the rest of the run.
        seen.warned = !g_boxes.empty() && g_boxes[0].caption == "WARNUNG";
        g_boxes.clear();
        command(CMD_OSB_DRAWING_MENU);  // no record yet: an empty drawing
        seen.empty_objects = obj_count();
        // The test returns to the database menu before opening a file, so the open command runs
        // from the menu bar that holds it.
        command(CMD_OSB_DATABASE_MENU);
        answer_file_dialog(copy);
        post_command(CMD_OSB_DATABASE_OPEN);
      },
      [&] {
        select_record(2);  // the horn has a shape
        command(CMD_OSB_DRAWING_MENU);
        seen.drawing_first = GetMenuItemID(popup(0), 0);
        seen.drawing_visible = IsWindowVisible(win_drawing_window()) != 0;
        seen.selector_hidden = !IsWindowVisible(spked_record_selector());
        seen.record_objects = obj_count();
        command(CMD_OSB_DATABASE_MENU);
        seen.back_first = GetMenuItemID(popup(0), 0);
        seen.back_hidden = !IsWindowVisible(win_drawing_window());
      },
  }, {UI_IDCANCEL});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(seen.warned);  // the empty password was questioned; Cancel goes on without one
  EXPECT_EQ(seen.empty_objects, 0);
  EXPECT_EQ(seen.drawing_first, 104u);
  EXPECT_TRUE(seen.drawing_visible);
  EXPECT_TRUE(seen.selector_hidden);
  EXPECT_GT(seen.record_objects, 0);
  EXPECT_EQ(seen.back_first, 6001u);
  EXPECT_TRUE(seen.back_hidden);
  DeleteFileA(copy.c_str());
}

// Reads the file in 4096-byte chunks. A missing file yields an empty vector, so comparisons fail
// instead of crashing.
std::vector<char> file_bytes(const std::string& path) {
  std::vector<char> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.insert(data.end(), buffer, buffer + n);
  std::fclose(f);
  return data;
}

// A database of the previous version; the records named "BAD" fail their checks.
std::vector<char> older_database(std::vector<const char*> names) {
  // Builds a 32-byte zeroed header that starts with the older ID string, then appends one encoded
  // record image per name.
  std::vector<char> file(32, 0);
  std::memcpy(file.data(), SDB_ID_V130, std::strlen(SDB_ID_V130));
  std::vector<uint8_t> image(SPK_RECORD_SIZE);
  for (const char* name : names) {
    SpeakerRecord r{};
    std::snprintf(r.type_name, sizeof r.type_name, "%s", name);
    r.format = SPK_RECORD_FORMAT;
    r.kind = 1;
    std::memset(r.balloon, 200, sizeof r.balloon);
    sdb_encode_record_to(r, image.data());
    // Flipping one byte inside the encoded image makes that record fail its checks on reading. The
    // image must therefore be longer than 1000 bytes.
    if (std::strcmp(name, "BAD") == 0) image[1000] ^= 0xFF;
    file.insert(file.end(), image.begin(), image.end());
  }
  return file;
}

// Opening a database of the previous version converts it and keeps the old
// file beside it; when a record cannot be read, the message counts them, the
// file stays as it was and the readable records are open as a change.
TEST(OsbEditor, OpeningAnOlderDatabaseKeepsTheOldFile) {
  const char* const NOTICE = "Datenbank wird in V2.30-Format konvertiert";
  // For each case: the names written, the messages expected in order, whether the file is
  // converted in place, and how many records end up open.
  struct Case {
    std::vector<const char*> names;
    std::vector<std::string> said;
    bool replaced;
    int count;
  } cases[] = {
      {{"BOX", "HORN"}, {NOTICE}, true, 2},
      {{"BOX", "BAD", "HORN"},
       {NOTICE, "1 beschädigter Datensatz kann nicht gelesen werden: Nr. 2 (BAD).\nDie Datei bleibt unverändert; die lesbaren Datensätze werden geöffnet."},
       false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    // Each case gets a fresh folder, so a backup left by the first case cannot affect the second.
    const std::string folder = run_folder::fresh("osb_older").string();
    const std::string file = folder + "\\ALT.OSB", backup = folder + "\\ALT_old.OSB";
    const std::vector<char> old = older_database(c.names);
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
    // Every run starts the editor afresh and asks for the session password again.
    answer_password("x");
    int count = -1, modified = -1;
    std::string caption;
    int code = run({
        [&] {
          g_boxes.clear();
          answer_file_dialog(file);
          post_command(CMD_OSB_DATABASE_OPEN);
        },
        [&] {
          count = g_spked_table.count;
          modified = g_spked_modified;
          caption = window_text(win_main_window());
        },
    });
    EXPECT_EQ(code, 0);
    std::vector<std::string> said;
    for (const Box& b : g_boxes) said.push_back(b.text);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(caption, "OSB V2.90 > " + file);
    // A converted file is saved, so nothing is pending; when the file is kept, the readable
    // records are open as an unsaved change.
    EXPECT_EQ(modified, c.replaced ? 0 : 1);
    const std::vector<char> now = file_bytes(file);
    if (c.replaced) {
      EXPECT_EQ(file_bytes(backup), old);
      ASSERT_GE(now.size(), 32u);
      // Only the first 30 bytes are taken, and STREQ stops at the first NUL, so this compares just
      // the newer ID string at the head.
      EXPECT_STREQ(std::string(now.data(), 30).c_str(), SDB_ID_V140);
    } else {
      EXPECT_EQ(now, old);
      // When the file is kept unchanged, no backup may be written.
      EXPECT_EQ(GetFileAttributesA(backup.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}

// The start-up picture stands centred on the main window (the drawing
// window is hidden until drawing mode).
TEST(OsbEditor, StartUpPictureIsCentredOnTheMainWindow) {
  answer_password("x");
  WindowPixels shot;
  int code = run({[&] { shot = capture_window(win_main_window()); }});
  EXPECT_EQ(code, 0);
  const WindowPixels picture = bitmap_resource_pixels("OSBBMP290");
  ASSERT_GT(picture.width, 0);
  const PictureMatch m = centred_picture_match(shot, picture, RGB(0xF0, 0xF0, 0xF0));
  ASSERT_GT(m.compared, 1000);
  // At least 90% of the compared pixels must match, using integer division: with 2000 compared,
  // 1800 is the bound and 1801 the least passing count.
  EXPECT_GT(m.same, m.compared * 9 / 10) << m.same << " of " << m.compared << " pixels of the picture on the window";
}

}  // namespace

// Ended from either menu, the editor leaves no command running and no quit
// message behind: started again in the same process, it runs its steps.
TEST(OsbEditor, EndedFromItsMenusItStartsAgainInTheSameProcess) {
  struct Case {
    const char* name;
    bool drawing_mode;
    int exit_id;
  };
  for (const Case& c : {Case{"database menu", false, CMD_OSB_DATABASE_EXIT},
                        Case{"drawing menu", true, CMD_OSB_DRAWING_EXIT}}) {
    SCOPED_TRACE(c.name);
    answer_password("x");
    int first = run({[&] {
      // Entering drawing mode first makes the exit go through the drawing menu's own exit item.
      if (c.drawing_mode) command(CMD_OSB_DRAWING_MENU);
      post_command(c.exit_id);
    }});
    EXPECT_EQ(first, 0);
    // No command may be left marked as running once the first run has ended.
    EXPECT_EQ(g_running_command, 0);
    answer_password("x");
    bool ran = false, menus_enabled = false;
    int second = run({[&] {
      ran = true;
      // An enabled Open item shows the second run did not inherit a greyed menu bar.
      menus_enabled = !greyed(CMD_OSB_DATABASE_OPEN);
    }});
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(menus_enabled);
  }
}

// A command that waits greys every item of the menu bar in use (the
// database menu's drawing-mode item too) until it ends; a drawing command
// leaves its prompt prefix behind for no later prompt.
TEST(OsbEditor, AWaitingCommandGreysTheWholeMenuBarAndEndsWithoutItsPrefix) {
  std::string copy = full_path("osb_editor_test_grey.OSB");
  ASSERT_TRUE(CopyFileA(full_path("BEISPIEL.OSB").c_str(), copy.c_str(), FALSE));
  answer_password("x");
  // Checks every top-level item by position against the wanted state. An empty bar returns false,
  // so a missing menu cannot pass as all enabled.
  auto whole_bar = [](bool grey) {
    HMENU bar = GetMenu(win_main_window());
    const int items = GetMenuItemCount(bar);
    for (int position = 0; position < items; ++position) {
      const bool item_greyed = (GetMenuState(bar, position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
      if (item_greyed != grey) return false;
    }
    return items > 0;
  };
  struct Seen {
    bool view_open = false, greyed_during = false, enabled_after = false;
    std::string prompt_after_drawing;
  } seen;
  int code = run({
      [&] {
        answer_file_dialog(copy);
        post_command(CMD_OSB_DATABASE_OPEN);
      },
      [&] { post_command(CMD_OSB_VIEW_POLAR); },  // the polar plot waits for its "<-"
      [&] {
        // The harness treats a view window as not busy, so this step runs while the polar plot is
        // still open.
        seen.view_open = spked_view_window() != nullptr;
        seen.greyed_during = whole_bar(true);
        // Sending the view's back button to the main window ends the polar plot; the next step
        // expects the bar enabled again.
        post_command(IDC_SPEAKER_VIEW_BACK);
      },
      [&] {
        seen.enabled_after = whole_bar(false);
        command(CMD_OSB_DRAWING_MENU);
        // The stop command is queued right behind the circle, so the circle is cancelled while it
        // waits for its centre.
        post_command(CMD_DRAW_CIRCLE);  // the circle takes its prefix and waits for the centre
        post_command(CAD_ID_STOP);
      },
      [&] {
        // A prompt shown after the cancelled circle must read exactly as given, with no leftover
        // circle prefix.
        view_show_prompt("Punkt :");
        seen.prompt_after_drawing = view_prompt_text();
        command(CMD_OSB_DATABASE_MENU);
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(seen.view_open);
  EXPECT_TRUE(seen.greyed_during);
  EXPECT_TRUE(seen.enabled_after);
  EXPECT_EQ(seen.prompt_after_drawing, "Punkt :");
  DeleteFileA(copy.c_str());
}
