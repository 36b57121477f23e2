/*
 * Fits a list box's tab stops to its rows. The average character width of the list's own font
 * converts each column's widest text into dialog units. The stops add up from column to column,
 * and the same stops in pixels measure the widest tabbed row for sideways scrolling.
 */
#include "framework/list_columns_win.h"

#include <algorithm>

namespace {

// The list box takes tab stops in quarters of its font's average character
// width, which it measures over the alphabet.
int average_char_width(HDC dc) {
  static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size = {};
  GetTextExtentPoint32A(dc, ALPHABET, 52, &size);
  // Rounds the extent of the 52 letters divided by 52; e.g. 364 pixels gives (14 + 1) / 2 = 7. It
  // is at least 1, since the stops divide by it.
  return std::max(1, (int(size.cx) / 26 + 1) / 2);
}

int text_width(HDC dc, const std::string& text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
  return int(size.cx);
}

// The widest text of each of the first count columns over the rows.
std::vector<int> widest_columns(HDC dc, const std::vector<std::string>& rows, int count) {
  std::vector<int> widest(size_t(count), 0);
  for (const std::string& row : rows) {
    size_t start = 0;
    for (int c = 0; c < count; ++c) {
      size_t tab = row.find('\t', start);
      // A text counts only when a tab follows it, so a row with fewer tabs leaves the later
      // columns alone.
      if (tab == std::string::npos) break;
      widest[size_t(c)] = std::max(widest[size_t(c)], text_width(dc, row.substr(start, tab - start)));
      start = tab + 1;
    }
  }
  return widest;
}

}  // namespace

void list_fit_tab_columns(HWND list, const std::vector<std::string>& rows, const int* least_units, int count,
                          int* stop_units, int* stop_pixels) {
  HDC dc = GetDC(list);
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
  int average = average_char_width(dc);
  std::vector<int> widest = widest_columns(dc, rows, count);
  int at = 0;
  for (int c = 0; c < count; ++c) {
    // Rounds up; e.g. widest 50 and average 7 give (57 * 4 + 6) / 7 = 33 units.
    int units = ((widest[size_t(c)] + average) * 4 + average - 1) / average;
    at += std::max(least_units[c], units);
    stop_units[c] = at;
    stop_pixels[c] = MulDiv(at, average, 4);
  }
  SendMessageA(list, LB_SETTABSTOPS, WPARAM(count), reinterpret_cast<LPARAM>(stop_units));
  int widest_row = 0;
  for (const std::string& row : rows)
    widest_row = std::max(widest_row, int(LOWORD(GetTabbedTextExtentA(dc, row.c_str(), int(row.size()), count,
                                                                        stop_pixels))));
  SendMessageA(list, LB_SETHORIZONTALEXTENT, WPARAM(widest_row + average), 0);
  SelectObject(dc, old_font);
  ReleaseDC(list, dc);
  InvalidateRect(list, nullptr, TRUE);
}
