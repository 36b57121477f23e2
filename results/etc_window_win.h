// The display of the ray paths at a receiver: the path browser (the model
// with the paths, stepped through one by one) and the echogram window (the
// impulse response with its decay curve, Ld-Lr, RT 60 and Alcons), which
// alternate until the user leaves; from the echogram the audio profile is
// saved and the auralisation started.
#pragma once
#include <windows.h>

struct EchogramBuffer;

constexpr int ETC_WINDOW_ID = 10002;
constexpr int ETC_ID_BAR = 20030;  // the path bar and the mode button share it
constexpr int ETC_ID_MODE = 20030;
constexpr int ETC_ID_PRINT = 20031;
constexpr int ETC_ID_LEAVE = 20032;
constexpr int ETC_ID_COPY = 20033;
constexpr int ETC_ID_SAVE_PROFILE = 20034;
constexpr int ETC_ID_AURALISE = 20035;
constexpr int ETC_ID_BAND_FIRST = 20000;

// The echogram at the start of the program's scratch buffer; null when
// there is none.
EchogramBuffer* etc_buffer();

// Installs the auralisation of the calculation at a point and says whether
// the echogram offers "APF" (the viewer saves no audio profiles).
enum EtcProfileSave { ETC_WITHOUT_PROFILE_SAVE, ETC_WITH_PROFILE_SAVE };
void etc_install(EtcProfileSave profile_save);
// The display after a ray calculation or a ray-file load: assigns and sorts
// the paths (with the mean free path of the calculation or the file) and
// shows them until the user leaves.
void etc_show_result(double mean_free_path);
int etc_run_path_browser();
int etc_run_echogram_window();
LRESULT etc_path_browser_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT etc_echogram_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void etc_select_path();
void etc_redraw_paths();
void etc_draw_echogram();
void etc_draw_path_info(int redraw_marker);

// The "APF" and "RTA" buttons.
void profile_save();
void profile_write_temp_and_play();

// For tests: the open window (null while none), a control, the selection.
HWND etc_window();
bool etc_is_echogram();
HWND etc_control(int id);  // the buttons
HWND etc_path_bar();
int etc_selected_path();
int etc_band();
