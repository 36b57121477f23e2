// Columns of a list box with tab stops, fitted to its rows: every column but
// the last (the texts between the tabs) gets the room of its widest text and
// one average character more, never less than its least width, and the list
// scrolls sideways to its widest row.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// least_units, stop_units: count widths and stops in dialog units, as the
// list box takes them; stop_pixels: the stops in pixels of the list's font.
void list_fit_tab_columns(HWND list, const std::vector<std::string>& rows, const int* least_units, int count,
                          int* stop_units, int* stop_pixels);
