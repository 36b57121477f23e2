// The absorber-database editor's menu commands on the record panel: what an
// empty table refuses, New asking before it discards changes, the capacity
// of 200 records, a new record appended, sorting through the menu, deleting
// the last row, Cancel leaving the mode, and fields that take no more text
// than the record keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/absorber_editor_win/editor_suite.h"

namespace {

using oab_test::command;
using oab_test::g_answers;
using oab_test::g_boxes;

// The whole text the discard question must carry; a recorded box is compared against it in full.
const char* const DISCARD_QUESTION = "Datenbank wurde noch nicht gesichert";

HWND panel() { return absed_record_dialog(); }
void press(int id) { SendMessageA(panel(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
// Edit mode is told by the OK button alone: the panel shows it only while a record is being
// edited, created or deleted.
bool editing() { return IsWindowVisible(GetDlgItem(panel(), IDC_MATERIAL_BASE_OK)) != FALSE; }
bool read_only(int id) { return (GetWindowLongA(GetDlgItem(panel(), id), GWL_STYLE) & ES_READONLY) != 0; }
// Only the first top-level menu of the main window is checked, by position, as the sign that the
// menu bar is greyed during editing.
bool menus_greyed() { return (GetMenuState(GetMenu(win_main_window()), 0, MF_BYPOSITION) & MF_GRAYED) != 0; }

// Every row is followed by a comma, so an empty list reads "" and a single row "NEU,", which keeps
// the expected strings exact.
std::string list_rows() {
  std::string rows;
  int count = int(SendDlgItemMessageA(panel(), IDC_MATERIAL_BASE_LIST, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    char text[64] = "";
    SendDlgItemMessageA(panel(), IDC_MATERIAL_BASE_LIST, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    rows += std::string(text) + ",";
  }
  return rows;
}

int selected_row() { return int(SendDlgItemMessageA(panel(), IDC_MATERIAL_BASE_LIST, LB_GETCURSEL, 0, 0)); }

// Starts a fresh database and appends each pair at the current count, so records keep the given
// order, each with an empty description and 0.5 in every band. The modified flag is cleared
// afterwards so a test sees only what its own commands change.
void fill(const std::vector<std::pair<const char*, const char*>>& records) {
  absed_new_database();
  const float alpha[OCTAVE_BANDS] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (const auto& [name, category] : records)
    ASSERT_TRUE(absed_store_record(g_absed_table.count, name, "", category, alpha));
  g_absed_modified = false;
  absed_show_record_dialog();
}

using OabPanel = oab_test::EditorSuite;

TEST_F(OabPanel, EmptyTableRefusesEditAndDeleteButTakesANewRecord) {
  fill({});
  // With no record to act on, both commands change nothing: no edit mode and no greyed menu.
  for (int refused : {CMD_OAB_EDIT_EDIT_RECORD, CMD_OAB_EDIT_DELETE_RECORD}) {
    command(refused);
    EXPECT_FALSE(editing()) << refused;
    EXPECT_FALSE(menus_greyed()) << refused;
  }
  command(CMD_OAB_EDIT_NEW_RECORD);
  ASSERT_TRUE(editing());
  EXPECT_TRUE(menus_greyed());
  EXPECT_FALSE(read_only(IDC_MATERIAL_BASE_NAME));
  char name[32] = "";
  GetDlgItemTextA(panel(), IDC_MATERIAL_BASE_NAME, name, sizeof name);
  EXPECT_STREQ(name, "NEU");
  SetDlgItemTextA(panel(), IDC_MATERIAL_BASE_CATEGORY, "Decke");
  press(IDC_MATERIAL_BASE_OK);
  // A valid new record is stored without any message box.
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_FALSE(editing());
  EXPECT_FALSE(menus_greyed());
  EXPECT_TRUE(read_only(IDC_MATERIAL_BASE_NAME));
  EXPECT_EQ(g_absed_table.count, 1);
  EXPECT_STREQ(g_absed_table.records[0].category, "Decke");
  EXPECT_EQ(list_rows(), "NEU,");
  EXPECT_EQ(selected_row(), 0);
  EXPECT_TRUE(g_absed_modified);
}

// Typed into, the name takes 21 characters and description and category 79,
// what the record keeps: the field shows what will be stored.
TEST_F(OabPanel, FieldsTakeNoMoreThanTheRecordKeeps) {
  fill({{"Beton", "Wand"}});
  command(CMD_OAB_EDIT_EDIT_RECORD);
  ASSERT_TRUE(editing());
  struct Field {
    int id;
    size_t kept;
  } fields[] = {{IDC_MATERIAL_BASE_NAME, MATERIAL_NAME_CHARS}, {IDC_MATERIAL_BASE_DESCRIPTION, MATERIAL_TEXT_CHARS}, {IDC_MATERIAL_BASE_CATEGORY, MATERIAL_TEXT_CHARS}};
  for (const Field& f : fields) {
    SCOPED_TRACE(f.id);
    HWND edit = GetDlgItem(panel(), f.id);
    SetWindowTextA(edit, "");
    // 100 characters cycle A to Z, so the name field keeps the first 21, "ABCDEFGHIJKLMNOPQRSTU",
    // and the other fields keep 79.
    for (int i = 0; i < 100; ++i) SendMessageA(edit, WM_CHAR, 'A' + i % 26, 1);
    char text[256] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text).size(), f.kept);
  }
  press(IDC_MATERIAL_BASE_OK);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(std::string(g_absed_table.records[0].name), std::string("ABCDEFGHIJKLMNOPQRSTU"));
  EXPECT_EQ(std::string(g_absed_table.records[0].category).size(), size_t(MATERIAL_TEXT_CHARS));
}

TEST_F(OabPanel, NewAsksBeforeItDiscardsChanges) {
  fill({{"Beton", "Wand"}});
  g_absed_modified = true;
  // Only the first question is answered Cancel from this queue.
  g_answers = {UI_IDCANCEL};
  command(CMD_OAB_FILE_NEW);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], DISCARD_QUESTION);
  EXPECT_EQ(g_absed_table.count, 1);  // kept
  command(CMD_OAB_FILE_NEW);                   // OK this time
  EXPECT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_absed_table.count, 0);
  EXPECT_EQ(list_rows(), "");
  EXPECT_FALSE(g_absed_modified);
  command(CMD_OAB_FILE_NEW);  // nothing to lose: no question
  EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(OabPanel, TwoHundredRecordsAreTheLimit) {
  // MAX_MATERIALS identical records fill the table, which the message gives as 200.
  std::vector<std::pair<const char*, const char*>> full(MAX_MATERIALS, {"x", "y"});
  fill(full);
  command(CMD_OAB_EDIT_NEW_RECORD);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Die Kapazität der Datenbank ist auf 200 Materialien begrenzt");
  EXPECT_FALSE(editing());
  EXPECT_EQ(g_absed_table.count, MAX_MATERIALS);
}

TEST_F(OabPanel, SortsThroughTheMenuAndDeletesTheLastRow) {
  // Name order compares case-sensitively: "Teppich" sorts before "beton". In category order,
  // Boden, Decke, Wand and wand give Teppich, Beton, Alu, beton.
  fill({{"Teppich", "Boden"}, {"beton", "wand"}, {"Beton", "Decke"}, {"Alu", "Wand"}});
  struct Case {
    int command;
    const char* rows;
  } cases[] = {
      {CMD_OAB_SORT_BY_NAME, "Alu,Beton,Teppich,beton,"},
      {CMD_OAB_SORT_BY_CATEGORY, "Teppich,Beton,Alu,beton,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // Cleared before each sort so that every sort on its own must set the flag.
    g_absed_modified = false;
    command(c.command);
    EXPECT_EQ(list_rows(), c.rows);
    EXPECT_EQ(selected_row(), 0);
    EXPECT_TRUE(g_absed_modified);
  }

  // The last row deleted: the new last one is selected and shown.
  SendDlgItemMessageA(panel(), IDC_MATERIAL_BASE_LIST, LB_SETCURSEL, 3, 0);
  // LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent by hand to make the panel show
  // row 3.
  SendMessageA(panel(), WM_COMMAND, MAKEWPARAM(IDC_MATERIAL_BASE_LIST, LBN_SELCHANGE), 0);
  g_absed_modified = false;
  command(CMD_OAB_EDIT_DELETE_RECORD);
  // Delete also enters the edit mode; OK confirms the deletion.
  ASSERT_TRUE(editing());
  EXPECT_TRUE(read_only(IDC_MATERIAL_BASE_NAME));  // deleting edits nothing
  press(IDC_MATERIAL_BASE_OK);
  EXPECT_EQ(list_rows(), "Teppich,Beton,Alu,");
  // Deleting row 3 of 4 moves the selection to row 2, now the last row.
  EXPECT_EQ(selected_row(), 2);
  char name[32] = "";
  GetDlgItemTextA(panel(), IDC_MATERIAL_BASE_NAME, name, sizeof name);
  EXPECT_STREQ(name, "Alu");
  EXPECT_TRUE(g_absed_modified);

  // Cancel leaves the edit mode and changes nothing.
  command(CMD_OAB_EDIT_EDIT_RECORD);
  SetDlgItemTextA(panel(), IDC_MATERIAL_BASE_NAME, "Anders");
  press(IDC_MATERIAL_BASE_CANCEL);
  EXPECT_FALSE(editing());
  EXPECT_FALSE(menus_greyed());
  // After the sort the table order matches the list order, so index 2 is the shown "Alu".
  EXPECT_STREQ(g_absed_table.records[2].name, "Alu");
  EXPECT_EQ(list_rows(), "Teppich,Beton,Alu,");
}

}  // namespace
