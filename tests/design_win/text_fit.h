// Whether the controls of a dialog show their whole text: the text's extent
// in the control's own font against the room the control gives it (its
// client width, an edit's formatting rectangle). Fonts differ between systems, so
// this compares sizes, never pixels of text.
#pragma once
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace text_fit {

inline int extent(HWND control, const std::string& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

inline std::string text_of(HWND control) {
  char text[256] = "";
  GetWindowTextA(control, text, sizeof text);
  return text;
}

// The width the control has for one line of its text; 0 for controls
// whose text is not a line of their own (lists, group frames).
inline int room(HWND control) {
  char cls[16] = "";
  GetClassNameA(control, cls, sizeof cls);
  RECT client;
  GetClientRect(control, &client);
  if (lstrcmpiA(cls, "Edit") == 0) {
    // The edit's own formatting rectangle: its client area less the margins
    // and the inset of its border.
    RECT format = {};
    SendMessageA(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    return format.right - format.left;
  }
  if (lstrcmpiA(cls, "Static") == 0) return client.right;
  if (lstrcmpiA(cls, "Button") == 0) {
    LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) return client.right - 4 * GetSystemMetrics(SM_CXEDGE);
  }
  return 0;
}

// "id "text": extent > room" for every control of the dialog whose text is cut.
inline std::vector<std::string> cut_texts(HWND dialog) {
  std::vector<std::string> cut;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int width = room(c);
    std::string text = text_of(c);
    if (!width || text.empty()) continue;
    int needed = extent(c, text);
    if (needed > width)
      cut.push_back(std::to_string(GetDlgCtrlID(c)) + " \"" + text + "\": " + std::to_string(needed) + " > " +
                    std::to_string(width));
  }
  return cut;
}

// The average character width of a list box's font, by which the list turns
// tab stops in dialog units into pixels (measured over the alphabet).
inline int list_average_char_width(HWND list) {
  int alphabet = extent(list, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return (alphabet / 26 + 1) / 2;
}

// "row n, column c "text": end > stop" for every text of a list's rows that
// runs past the tab stop after it (stops in dialog units, count of them).
inline std::vector<std::string> cut_columns(HWND list, const int* stop_units, int count) {
  std::vector<std::string> cut;
  int average = list_average_char_width(list);
  int rows = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int r = 0; r < rows; ++r) {
    char text[256] = "";
    SendMessageA(list, LB_GETTEXT, WPARAM(r), reinterpret_cast<LPARAM>(text));
    std::string row = text;
    size_t start = 0;
    for (int c = 0; c < count; ++c) {
      size_t tab = row.find('\t', start);
      if (tab == std::string::npos) break;
      std::string column = row.substr(start, tab - start);
      int left = c == 0 ? 0 : MulDiv(stop_units[c - 1], average, 4);
      int stop = MulDiv(stop_units[c], average, 4);
      int end = left + extent(list, column);
      if (end > stop)
        cut.push_back("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + " \"" + column +
                      "\": " + std::to_string(end) + " > " + std::to_string(stop));
      start = tab + 1;
    }
  }
  return cut;
}

}  // namespace text_fit
