// What the speaker-database editor tells when it refuses or cannot take
// everything, read from its real message boxes: refused imports, a database
// with damaged records or more records than the table holds, a previous
// version cut short, OK in the characteristics dialog on an unchanged record
// and on a horn, and a session password of the full 20 characters.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/le_bytes.h"
#include "speakers/speaker_codec.h"
#include "speakers/speaker_db.h"
#include "tests/native/run_folder.h"
#include "tests/speaker_editor_win/osb_harness.h"

namespace {

using namespace harness;

const std::string INVALID = "Ungültige Datei, kann nicht geladen werden !\n";
const std::string INCOMPLETE = "Datenbank kann nicht vollständig geladen werden";

void post_command(int id) { PostMessageA(win_main_window(), WM_COMMAND, id, 0); }

void write(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

std::vector<std::string> box_texts() {
  std::vector<std::string> texts;
  for (const Box& b : g_boxes) texts.push_back(b.text);
  return texts;
}

SpeakerRecord record_named(const char* name, int16_t kind = 1) {
  SpeakerRecord r{};
  std::snprintf(r.type_name, sizeof r.type_name, "%s", name);
  r.format = SPK_RECORD_FORMAT;
  r.kind = kind;
  std::memset(r.balloon, 225, sizeof r.balloon);
  return r;
}

// A database of the current version; the records at the `bad` indexes fail
// their checks.
std::vector<uint8_t> database(const std::vector<SpeakerRecord>& records, std::vector<size_t> bad = {}) {
  std::vector<uint8_t> file(SDB_HEADER_SIZE, 0);
  std::memcpy(file.data(), SDB_ID_V140, std::strlen(SDB_ID_V140));
  file[30] = uint8_t(records.size() & 0xFF);
  file[31] = uint8_t(records.size() >> 8);
  std::vector<uint8_t> image(SPK_RECORD_SIZE);
  for (size_t i = 0; i < records.size(); ++i) {
    SpeakerRecord r = records[i];
    sdb_encode_record_to(r, image.data());
    for (size_t b : bad)
      if (b == i) image[1000] ^= 0xFF;
    file.insert(file.end(), image.begin(), image.end());
  }
  return file;
}

std::vector<SpeakerRecord> numbered(int n) {
  std::vector<SpeakerRecord> records;
  char name[9];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "LS%d", i);
    records.push_back(record_named(name));
  }
  return records;
}

bool press(const char* dialog_caption, int id) {
  HWND dialog = own_dialog::shown(dialog_caption);
  if (!dialog) return false;
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  return true;
}

// A script of dialog answers run one after the other; each is tried until it
// answers true.
std::function<bool()> script(std::vector<std::function<bool()>> stages) {
  auto next = std::make_shared<size_t>(0);
  return [stages, next]() {
    if (*next < stages.size() && stages[*next]()) ++*next;
    return *next >= stages.size();
  };
}

// A half-sphere GDF file of 5-degree steps with `rows` of its 37 rows.
std::vector<uint8_t> gdf_bytes(int rows) {
  std::string text = "Device Name GDF1\r\nManufacturer Testwerk\r\n# Frequency Band Section\r\nSphere Size Half\r\n"
                     "Frequency (Hz) 1000\r\nSensitivity (1W-1M) 92\r\nPhi Inc 5\r\nTheta Inc 5\r\n";
  char number[16];
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < 37; ++k) {
      std::snprintf(number, sizeof number, "%.1f%s", 0.4 * k + 0.05 * r, k < 36 ? " " : "\r\n");
      text += number;
    }
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Each refused import tells why, and the table stays as it was.
TEST(OsbRefusals, RefusedImportsSayWhy) {
  const std::string folder = run_folder::fresh("osb_refused_imports").string();
  const std::string empty_lsp = folder + "\\LEER.LSP", short_lsp = folder + "\\KURZ.LSP";
  const std::string spk = folder + "\\OHNELOB.SPK", parameters = folder + "\\P100.SPK";
  const std::string cut_gdf = folder + "\\HALB.GDF", foreign_gdf = folder + "\\FREMD.GDF";
  write(empty_lsp, {});
  write(short_lsp, std::vector<uint8_t>(4095, 0));
  write(spk, std::vector<uint8_t>(10520, 0));
  write(parameters, std::vector<uint8_t>(100, 0));
  write(cut_gdf, gdf_bytes(20));
  std::vector<uint8_t> foreign(3000);
  for (size_t i = 0; i < foreign.size(); ++i) foreign[i] = uint8_t(i * 7919 >> 3);
  write(foreign_gdf, foreign);
  struct Case {
    const char* what;
    std::function<void()> start;
    std::string said;
  } cases[] = {
      {"empty EASE 2.x catalog",
       [&] {
         answer_file_dialog(empty_lsp);
         post_command(CMD_OSB_EDIT_IMPORT_EASE2_DATABASE);
       },
       INVALID + "Die EASE2.xx-Datenbank ist leer."},
      {"EASE 2.x catalog of 4095 bytes",
       [&] {
         answer_file_dialog(short_lsp);
         post_command(CMD_OSB_EDIT_IMPORT_EASE2_DATABASE);
       },
       INVALID + "Die EASE2.xx-Datenbank ist zu kurz (4095 statt mindestens 4096 Bytes)."},
      {"EASE 3.x speaker without its balloon file",
       [&] {
         answer_file_dialog(spk);
         post_command(CMD_OSB_EDIT_IMPORT_EASE3);
       },
       "Kann Datei nicht finden\n" + folder + "\\OHNELOB.LOB"},
      {"AcoustaCadd parameter file of 100 bytes",
       [&] {
         g_dialog_answer = script({
             [] { return press("AcoustaCadd LS Datenimport", IDC_ACOUSTACADD_SEARCH); },
             [&] {
               HWND dialog = own_dialog::file_dialog();
               if (!dialog) return false;
               dialog_script::answer_file_dialog(dialog, parameters);
               return true;
             },
             [] { return !g_boxes.empty() && press("AcoustaCadd LS Datenimport", IDC_ACOUSTACADD_OK); },
             [] { return g_boxes.size() > 1 && press("AcoustaCadd LS Datenimport", IDC_ACOUSTACADD_CANCEL); },
         });
         post_command(CMD_OSB_EDIT_IMPORT_ACOUSTACADD);
       },
       INVALID + "Die AcoustaCadd-Parameterdatei ist zu kurz (100 statt mindestens 256 Bytes)."},
      {"GDF file cut after 20 of its 37 rows",
       [&] {
         answer_file_dialog(cut_gdf);
         post_command(CMD_OSB_EDIT_IMPORT_GDF);
       },
       "Falsche Zeilenzahl"},
      {"GDF file of other bytes",
       [&] {
         answer_file_dialog(foreign_gdf);
         post_command(CMD_OSB_EDIT_IMPORT_GDF);
       },
       "Frequenzbandabschnitt fehlt"},
  };
  answer_password("pw");
  std::vector<std::vector<std::string>> said(std::size(cases));
  std::vector<int> counts(std::size(cases), -1);
  std::vector<std::function<void()>> steps;
  for (size_t i = 0; i < std::size(cases); ++i) {
    steps.push_back([&, i] {
      g_real_boxes = true;
      g_boxes.clear();
      cases[i].start();
    });
    steps.push_back([&, i] {
      said[i] = box_texts();
      counts[i] = g_spked_table.count;
    });
  }
  EXPECT_EQ(run(steps), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_FALSE(said[i].empty());
    EXPECT_EQ(said[i][0], cases[i].said);
    EXPECT_EQ(counts[i], 0);
  }
  // OK in the AcoustaCadd dialog with nothing read says that too.
  ASSERT_EQ(said[3].size(), 2u);
  EXPECT_EQ(said[3][1], "Keine Parameterdatei gewählt. Bitte mit \"Suchen\" wählen.");
}

// A database that cannot be loaded in full names the damaged records and
// says what else was left behind and why; what could be read is open as a
// change not yet saved. A file of which nothing can be read leaves the open
// table as it was.
TEST(OsbRefusals, IncompleteDatabasesSayWhatWasNotLoaded) {
  const std::string folder = run_folder::fresh("osb_incomplete").string();
  const std::string good = folder + "\\GUT.OSB", second_bad = folder + "\\ZWEITER.OSB";
  const std::string first_bad = folder + "\\ERSTER.OSB", all_bad = folder + "\\ALLE.OSB";
  const std::string large = folder + "\\GROSS.OSB";
  write(good, database(numbered(3)));
  write(second_bad, database(numbered(3), {1}));
  write(first_bad, database(numbered(3), {0}));
  write(all_bad, database(numbered(3), {0, 1, 2}));
  write(large, database(numbered(501)));
  struct Case {
    const char* what;
    int command;
    std::string file;
    std::string said;  // empty: nothing said
    int count;
    int modified;
  } cases[] = {
      {"good file", CMD_OSB_DATABASE_OPEN, good, "", 3, 0},
      {"second record unreadable", CMD_OSB_DATABASE_OPEN, second_bad,
       INCOMPLETE + "\n1 beschädigter Datensatz kann nicht gelesen werden: Nr. 2 (LS1).", 2, 1},
      {"first record unreadable", CMD_OSB_DATABASE_OPEN, first_bad,
       INCOMPLETE + "\n1 beschädigter Datensatz kann nicht gelesen werden: Nr. 1 (LS0).", 2, 1},
      {"no record readable", CMD_OSB_DATABASE_OPEN, all_bad,
       INCOMPLETE + "\n3 beschädigte Datensätze können nicht gelesen werden: Nr. 1 (LS0), Nr. 2 (LS1), Nr. 3 (LS2)."
                    "\nEs wurde kein Datensatz geladen.",
       2, 0},
      {"501 records", CMD_OSB_DATABASE_OPEN, large,
       INCOMPLETE + "\nDatenbank kann max. 500 LS enthalten: 1 Datensatz wurde nicht geladen.", 500, 1},
      {"appended to a full table", CMD_OSB_EDIT_APPEND_DATABASE, good,
       INCOMPLETE + "\nDatenbank kann max. 500 LS enthalten: 3 Datensätze wurden nicht geladen."
                    "\nEs wurde kein Datensatz geladen.",
       500, 0},
  };
  answer_password("pw");
  std::vector<std::vector<std::string>> said(std::size(cases));
  std::vector<int> counts(std::size(cases), -1), modified(std::size(cases), -1);
  std::vector<std::function<void()>> steps;
  for (size_t i = 0; i < std::size(cases); ++i) {
    steps.push_back([&, i] {
      g_spked_modified = 0;  // no discard question in between
      g_real_boxes = true;
      g_boxes.clear();
      answer_file_dialog(cases[i].file);
      post_command(cases[i].command);
    });
    steps.push_back([&, i] {
      said[i] = box_texts();
      counts[i] = g_spked_table.count;
      modified[i] = g_spked_modified;
    });
  }
  EXPECT_EQ(run(steps), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(said[i], cases[i].said.empty() ? std::vector<std::string>{} : std::vector<std::string>{cases[i].said});
    EXPECT_EQ(counts[i], cases[i].count);
    EXPECT_EQ(modified[i], cases[i].modified);
  }
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> data;
  le_read_file(path.c_str(), data, size_t(SDB_MAX_FILE_BYTES));
  return data;
}

// The type names of a database of the current version whose records carry
// no drawings, as the codec reads them; "?" for one it refuses.
std::vector<std::string> names_in_file(const std::string& path) {
  std::vector<uint8_t> data = read_file(path);
  std::vector<std::string> names;
  if (data.size() < SDB_HEADER_SIZE) return names;
  const size_t count = data[30] | size_t(data[31]) << 8;
  for (size_t i = 0; i < count && SDB_HEADER_SIZE + (i + 1) * SPK_RECORD_SIZE <= data.size(); ++i) {
    SpeakerRecord r;
    names.push_back(sdb_decode_record_from(r, &data[SDB_HEADER_SIZE + i * SPK_RECORD_SIZE]) ? r.type_name : "?");
  }
  return names;
}

// The type names the record selector lists.
std::vector<std::string> listed_names() {
  HWND list = GetDlgItem(spked_record_selector(), IDC_SELECTOR_LIST);
  std::vector<std::string> names;
  const int n = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[64] = "";
    SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    names.push_back(text);
  }
  return names;
}

// The third of four records is damaged: the message names it, the other
// three are listed, and saving under the proposed name keeps all three,
// the file as it was opened being the backup.
TEST(OsbRefusals, ADamagedRecordLeavesEveryIntactRecordOpenAndSaved) {
  const std::string folder = run_folder::fresh("osb_damaged_third").string();
  const std::string file = folder + "\\VIER.OSB";
  const std::vector<uint8_t> original = database(numbered(4), {2});
  write(file, original);
  answer_password("pw");
  std::vector<std::string> said_on_open, listed, said_on_save;
  std::string proposed;
  int modified = -1;
  int code = run({
      [&] {
        g_real_boxes = true;
        answer_file_dialog(file);
        post_command(CMD_OSB_DATABASE_OPEN);
      },
      [&] {
        said_on_open = box_texts();
        listed = listed_names();
        modified = g_spked_modified;
        g_boxes.clear();
        g_dialog_answer = script({
            [&] {  // OK on the proposed name
              HWND dialog = own_dialog::file_dialog();
              if (!dialog) return false;
              proposed = dialog_script::name_shown(dialog);
              dialog_script::press(dialog, IDOK);
              return true;
            },
            [] {  // and yes to replacing the file
              HWND box = own_dialog::message_box();
              if (!box) return false;
              PostMessageA(box, WM_COMMAND, IDYES, 0);
              return true;
            },
        });
        post_command(CMD_OSB_DATABASE_SAVE_AS);
      },
      [&] { said_on_save = box_texts(); },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(said_on_open, std::vector<std::string>{INCOMPLETE + "\n1 beschädigter Datensatz kann nicht gelesen werden: Nr. 3 (LS2)."});
  EXPECT_EQ(listed, (std::vector<std::string>{"LS0", "LS1", "LS3"}));
  EXPECT_EQ(modified, 1);
  EXPECT_EQ(proposed, "VIER.OSB");
  EXPECT_TRUE(said_on_save.empty());
  EXPECT_EQ(names_in_file(file), (std::vector<std::string>{"LS0", "LS1", "LS3"}));
  EXPECT_EQ(read_file(folder + "\\VIER_old.OSB"), original);
}

// A database of the previous version cut in its last record: the records
// before it are converted and open, and the message names the one that
// could not be read; cut in its only record, the message says why nothing
// was converted. The file stays as it was either way.
TEST(OsbRefusals, APreviousVersionCutInItsLastRecordSaysWhatWasNotConverted) {
  const std::string folder = run_folder::fresh("osb_v130_cut").string();
  auto v130_cut = [](int records) {
    std::vector<uint8_t> file = database(numbered(records));
    std::memset(file.data(), 0, SDB_HEADER_SIZE);
    std::memcpy(file.data(), SDB_ID_V130, std::strlen(SDB_ID_V130));
    file.resize(file.size() - 100);
    return file;
  };
  const std::string two = folder + "\\ZWEI.OSB", one = folder + "\\EINS.OSB";
  write(two, v130_cut(2));
  write(one, v130_cut(1));
  const std::string notice = "Datenbank wird in V2.30-Format konvertiert";
  struct Case {
    std::string file;
    std::vector<std::string> said;
    std::vector<std::string> listed;
  } cases[] = {
      {two,
       {notice, "1 beschädigter Datensatz kann nicht gelesen werden: Nr. 2 (LS1).\nDie Datei bleibt unverändert; "
                "die lesbaren Datensätze werden geöffnet."},
       {"LS0"}},
      {one, {notice, "1 beschädigter Datensatz kann nicht gelesen werden: Nr. 1 (LS0).\nDie Datei bleibt unverändert."},
       {"LS0"}},  // the table opened before stays
  };
  answer_password("pw");
  std::vector<std::vector<std::string>> said(std::size(cases)), listed(std::size(cases));
  std::vector<std::function<void()>> steps;
  for (size_t i = 0; i < std::size(cases); ++i) {
    steps.push_back([&, i] {
      g_spked_modified = 0;  // no discard question in between
      g_real_boxes = true;
      g_boxes.clear();
      answer_file_dialog(cases[i].file);
      post_command(CMD_OSB_DATABASE_OPEN);
    });
    steps.push_back([&, i] {
      said[i] = box_texts();
      listed[i] = listed_names();
    });
  }
  EXPECT_EQ(run(steps), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_EQ(said[i], cases[i].said);
    EXPECT_EQ(listed[i], cases[i].listed);
  }
  EXPECT_EQ(read_file(two), v130_cut(2));
  EXPECT_EQ(read_file(one), v130_cut(1));
}

// Efficiencies whose rounded display reads back as another value: 1.2 %
// shown for a stored 12 reads back as 11, 6.3 % shown for 61 as 63, 0.1 %
// shown for 1 as 0.
SpeakerRecord rounded_record(const char* name, float sensitivity, int16_t efficiency, int16_t kind = 1) {
  SpeakerRecord r = record_named(name, kind);
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    r.sensitivity[i] = sensitivity;
    r.rated_power[i] = 120.04f;
    r.impedance[i] = 8;
    r.q_factor[i] = 10;
    r.efficiency[i] = efficiency;
  }
  return r;
}

// OK without a change keeps every stored value; OK on a horn says why it
// does nothing, and Abbruch then leaves the record as it was.
TEST(OsbRefusals, CharacteristicsOkKeepsWhatWasNotChanged) {
  const std::string file = run_folder::fresh("osb_characteristics").string() + "\\KENN.OSB";
  const std::vector<SpeakerRecord> records = {
      rounded_record("KUGEL12", 89.79f, 12),  // shows 1.2 %
      rounded_record("SUB18", 97.0f, 61),     // shows 6.3 %
      rounded_record("SUB1", 79.0f, 1),       // shows 0.1 %
      rounded_record("HORN", 97.0f, 61, 3),
  };
  write(file, database(records));
  answer_password("pw");
  std::vector<SpeakerRecord> after(records.size());
  std::vector<int> modified(records.size(), -1);
  std::vector<std::vector<std::string>> said(records.size());
  std::vector<std::function<void()>> steps = {[&] {
    answer_file_dialog(file);
    post_command(CMD_OSB_DATABASE_OPEN);
  }};
  for (size_t i = 0; i < records.size(); ++i) {
    const bool horn = records[i].kind == 3;
    steps.push_back([&, i, horn] {
      g_spked_modified = 0;
      g_real_boxes = true;
      g_boxes.clear();
      select_record(int(i));
      if (horn)
        g_dialog_answer = script({
            [] { return press("Lautsprecher Kenndaten", IDC_SPEAKER_OK); },
            [] { return !g_boxes.empty() && press("Lautsprecher Kenndaten", IDC_SPEAKER_CANCEL); },
        });
      else
        g_dialog_answer = [] { return press("Lautsprecher Kenndaten", IDC_SPEAKER_OK); };
      post_command(CMD_OSB_EDIT_CHARACTERISTICS);
    });
    steps.push_back([&, i] {
      ASSERT_TRUE(spked_decode_slot(int(i), after[i]));
      modified[i] = g_spked_modified;
      said[i] = box_texts();
    });
  }
  EXPECT_EQ(run(steps), 0);
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].type_name);
    for (int b = 0; b < OCTAVE_BANDS; ++b) {
      EXPECT_EQ(after[i].efficiency[b], records[i].efficiency[b]);
      EXPECT_EQ(after[i].sensitivity[b], records[i].sensitivity[b]);
      EXPECT_EQ(after[i].rated_power[b], records[i].rated_power[b]);
      EXPECT_EQ(after[i].impedance[b], records[i].impedance[b]);
    }
    if (records[i].kind == 3) {
      EXPECT_EQ(said[i], std::vector<std::string>{"Nur die Kenndaten eines Einzellautsprechers können geändert "
                                                  "werden.\nDieser Datensatz ist ein Horn ohne Treiber."});
      EXPECT_EQ(modified[i], 0);
      EXPECT_EQ(after[i].record_key[0], '\0');
    } else {
      EXPECT_TRUE(said[i].empty());
      EXPECT_EQ(modified[i], 1);
      EXPECT_STREQ(after[i].record_key, "pw");  // OK did store the record
    }
  }
}

// OK on a power of -50 W, then on a sensitivity of 1e9 dB, names the field
// and keeps the dialog open; the numbers typed over then are taken.
TEST(OsbRefusals, CharacteristicsOkRefusesWhatNoLoudspeakerCanHave) {
  const std::string file = run_folder::fresh("osb_characteristics_range").string() + "\\BEREICH.OSB";
  const SpeakerRecord stored = rounded_record("KUGEL12", 89.79f, 12);
  write(file, database({stored}));
  answer_password("pw");
  auto type_and_ok = [](std::vector<std::pair<int, const char*>> texts) {
    HWND dialog = own_dialog::shown("Lautsprecher Kenndaten");
    if (!dialog) return false;
    for (const auto& [id, text] : texts) SetDlgItemTextA(dialog, id, text);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SPEAKER_OK, BN_CLICKED), 0);
    return true;
  };
  SpeakerRecord after{};
  int modified = -1;
  std::vector<std::string> said;
  int code = run({
      [&] {
        answer_file_dialog(file);
        post_command(CMD_OSB_DATABASE_OPEN);
      },
      [&] {
        g_spked_modified = 0;
        g_real_boxes = true;
        g_boxes.clear();
        g_dialog_answer = script({
            [&] { return type_and_ok({{IDC_SPEAKER_POWER_250, "-50"}}); },
            [&] {
              return g_boxes.size() == 1 &&
                     type_and_ok({{IDC_SPEAKER_POWER_250, "150"}, {IDC_SPEAKER_SENSITIVITY_1K, "1e9"}});
            },
            [&] { return g_boxes.size() == 2 && type_and_ok({{IDC_SPEAKER_SENSITIVITY_1K, "95"}}); },
        });
        post_command(CMD_OSB_EDIT_CHARACTERISTICS);
      },
      [&] {
        ASSERT_TRUE(spked_decode_slot(0, after));
        modified = g_spked_modified;
        said = box_texts();
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(said, (std::vector<std::string>{"Nennleistung [W] 250 Hz: nur größer 0 bis 100000 gültig",
                                            "Empfindlichkeit [dB/1W/1m] 1 kHz: nur von 40...150 gültig"}));
  EXPECT_EQ(after.rated_power[1], 150.0f);
  EXPECT_EQ(after.sensitivity[3], 95.0f);
  EXPECT_EQ(after.rated_power[0], stored.rated_power[0]);  // not typed over: as stored
  EXPECT_EQ(after.sensitivity[0], stored.sensitivity[0]);
  EXPECT_EQ(modified, 1);
}

// The session password field takes 20 characters, as its prompt says, and
// keeps all of them: a record keyed with them can be edited in this run.
TEST(OsbRefusals, SessionPasswordKeepsTwentyCharacters) {
  const std::string typed = "abcdefghij0123456789XYZUV";  // 25 characters typed
  const std::string kept = typed.substr(0, 20);
  const std::string file = run_folder::fresh("osb_password").string() + "\\PASS.OSB";
  SpeakerRecord keyed = rounded_record("KEYED", 90.0f, 10);
  std::snprintf(keyed.record_key, sizeof keyed.record_key, "%s", kept.c_str());
  write(file, database({keyed}));
  std::string field_text;
  g_dialog_answer = [&]() {
    HWND dialog = own_dialog::shown("Sitzungs-Paßwort(max.20 Stellen):");
    if (!dialog) return false;
    HWND edit = GetDlgItem(dialog, IDC_LINE_TEXT);
    for (char c : typed) SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
    field_text = window_text(edit);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_INPUT_OK, BN_CLICKED), 0);
    return true;
  };
  std::string session;
  int modified = -1;
  std::vector<std::string> said;
  int code = run({
      [&] {
        session = g_spked_session_password;
        answer_file_dialog(file);
        post_command(CMD_OSB_DATABASE_OPEN);
      },
      [&] {
        g_real_boxes = true;
        g_boxes.clear();
        g_dialog_answer = [] { return press("Lautsprecher Kenndaten", IDC_SPEAKER_OK); };
        post_command(CMD_OSB_EDIT_CHARACTERISTICS);
      },
      [&] {
        modified = g_spked_modified;
        said = box_texts();
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(field_text, kept);
  EXPECT_EQ(session, kept);
  EXPECT_TRUE(said.empty());  // no "Keine Berechtigung, diesen Datensatz zu ändern"
  EXPECT_EQ(modified, 1);
}

}  // namespace
