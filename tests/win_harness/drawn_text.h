// The texts a program draws with TextOutA, recorded as they reach GDI: while
// a Recording lives, the test program's import of TextOutA is pointed at a
// recorder that keeps each text with its place and passes the call on. What
// a window shows can so be read back without comparing text pixels, which
// differ with the fonts of the machine.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace drawn_text {

struct Text {
  HDC dc;
  int x, y;
  std::string text;
};

inline std::vector<Text> g_texts;

namespace detail {

using TextOutFunction = BOOL(WINAPI*)(HDC, int, int, LPCSTR, int);
inline TextOutFunction g_original = nullptr;

inline BOOL WINAPI recording_text_out(HDC dc, int x, int y, LPCSTR text, int length) {
  g_texts.push_back({dc, x, y, std::string(text, text + (length > 0 ? length : 0))});
  return g_original(dc, x, y, text, length);
}

// The slot of the program's import table through which it calls the
// function of the DLL; null when it imports no such function.
inline uintptr_t* import_slot(const char* dll, const char* function) {
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || !d->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
        return reinterpret_cast<uintptr_t*>(&slots->u1.Function);
    }
  }
  return nullptr;
}

inline void set_slot(uintptr_t* slot, uintptr_t value) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

}  // namespace detail

// Records from its start to its end; `recording()` says whether the
// program's calls could be reached at all.
class Recording {
 public:
  Recording() : slot_(detail::import_slot("gdi32.dll", "TextOutA")) {
    g_texts.clear();
    if (!slot_) return;
    detail::g_original = reinterpret_cast<detail::TextOutFunction>(*slot_);
    detail::set_slot(slot_, reinterpret_cast<uintptr_t>(&detail::recording_text_out));
  }
  ~Recording() {
    if (slot_) detail::set_slot(slot_, reinterpret_cast<uintptr_t>(detail::g_original));
  }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  bool recording() const { return slot_ != nullptr; }

 private:
  uintptr_t* slot_;
};

}  // namespace drawn_text
