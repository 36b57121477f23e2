#include "framework/le_bytes.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

uint16_t le_get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le_get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
float le_get_f32(const uint8_t* p) {
  uint32_t bits = le_get_u32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
double le_get_f64(const uint8_t* p) {
  uint64_t bits = uint64_t(le_get_u32(p)) | (uint64_t(le_get_u32(p + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
void le_put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void le_put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void le_put_f32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  le_put_u32(p, bits);
}

bool ByteReader::bytes(void* out, size_t n) {
  if (n > remaining()) return false;
  if (n) std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return true;
}
bool ByteReader::skip(size_t n) {
  if (n > remaining()) return false;
  pos_ += n;
  return true;
}
bool ByteReader::u8(uint8_t& v) {
  if (remaining() < 1) return false;
  v = data_[pos_++];
  return true;
}
bool ByteReader::u16(uint16_t& v) {
  if (remaining() < 2) return false;
  v = le_get_u16(data_ + pos_);
  pos_ += 2;
  return true;
}
bool ByteReader::i16(int16_t& v) {
  uint16_t u;
  if (!u16(u)) return false;
  v = static_cast<int16_t>(u);
  return true;
}
bool ByteReader::u32(uint32_t& v) {
  if (remaining() < 4) return false;
  v = le_get_u32(data_ + pos_);
  pos_ += 4;
  return true;
}
bool ByteReader::i32(int32_t& v) {
  uint32_t u;
  if (!u32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}
bool ByteReader::f32(float& v) {
  if (remaining() < 4) return false;
  v = le_get_f32(data_ + pos_);
  pos_ += 4;
  return true;
}

void ByteWriter::bytes(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  buf_.insert(buf_.end(), p, p + n);
}
void ByteWriter::zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
void ByteWriter::u8(uint8_t v) { buf_.push_back(v); }
void ByteWriter::u16(uint16_t v) {
  uint8_t b[2];
  le_put_u16(b, v);
  bytes(b, 2);
}
void ByteWriter::u32(uint32_t v) {
  uint8_t b[4];
  le_put_u32(b, v);
  bytes(b, 4);
}
void ByteWriter::f32(float v) {
  uint8_t b[4];
  le_put_f32(b, v);
  bytes(b, 4);
}
void ByteWriter::f64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  u32(static_cast<uint32_t>(bits));
  u32(static_cast<uint32_t>(bits >> 32));
}

// Reads in pieces so a file that shrinks or grows while read is still bounded.
bool le_read_file(const char* path, std::vector<uint8_t>& out, size_t max_bytes) {
  out.clear();
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, f);
    if (got == 0) {
      ok = !std::ferror(f);
      break;
    }
    if (out.size() + got > max_bytes) {
      ok = false;
      break;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

namespace {

// LE_SAVED, or why the file could not be written completely.
int write_whole_file(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return LE_SAVE_CANNOT_CREATE;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok ? LE_SAVED : LE_SAVE_WRITE_FAILED;
}

// LE_SAVED when the name is free or holds a file that may be replaced. A
// rename replaces a file whatever its protection, and root may write into
// any file, so the protection is read from the permission bits, where
// Windows shows its read-only attribute.
int target_refusal(const char* path) {
  if (le_is_device_name(path)) return LE_SAVE_NOT_A_FILE;
  struct stat st;
  if (stat(path, &st) != 0) return LE_SAVED;
  if (!S_ISREG(st.st_mode)) return LE_SAVE_NOT_A_FILE;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return LE_SAVE_WRITE_PROTECTED;
  return LE_SAVED;
}

bool file_exists(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The backup is saved as safely as the file itself: a copy that fails
// halfway keeps the earlier backup.
bool copy_file(const char* from, const char* to, size_t max_bytes) {
  std::vector<uint8_t> data;
  if (!le_read_file(from, data, max_bytes)) return false;
  return le_write_file_safely(to, data.data(), data.size(), nullptr, 0) == LE_SAVED;
}

// Windows will not rename over an existing file: the old one is moved aside
// first and only removed once the new one stands in its place, so a failure
// between the two steps never leaves neither file there.
bool replace_by_moving_aside(const std::string& temp, const char* path) {
  std::string aside = std::string(path) + ".old.tmp";
  std::remove(aside.c_str());
  if (std::rename(path, aside.c_str()) != 0) return false;
  if (std::rename(temp.c_str(), path) != 0) {
    std::rename(aside.c_str(), path);
    return false;
  }
  std::remove(aside.c_str());
  return true;
}

}  // namespace

bool le_is_device_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  // The name counts up to its first dot; spaces before the dot do not.
  size_t n = 0;
  while (name[n] && name[n] != '.') ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  char stem[5] = "";
  if (n < 3 || n > 4) return false;
  for (size_t i = 0; i < n; ++i) stem[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  stem[n] = 0;
  if (n == 3) return !std::strcmp(stem, "CON") || !std::strcmp(stem, "PRN") || !std::strcmp(stem, "AUX") ||
                     !std::strcmp(stem, "NUL");
  bool numbered = !std::strncmp(stem, "COM", 3) || !std::strncmp(stem, "LPT", 3);
  return numbered && stem[3] >= '1' && stem[3] <= '9';
}

int le_write_file_safely(const char* path, const uint8_t* data, size_t size, const char* backup_path,
                         size_t max_copy_bytes) {
  int refusal = target_refusal(path);
  if (refusal != LE_SAVED) return refusal;
  std::string temp = std::string(path) + ".tmp";
  int written = write_whole_file(temp.c_str(), data, size);
  if (written != LE_SAVED) {
    std::remove(temp.c_str());
    return written;
  }
  if (backup_path && file_exists(path) && !copy_file(path, backup_path, max_copy_bytes)) {
    std::remove(temp.c_str());
    return LE_SAVE_CANNOT_REPLACE;
  }
  if (std::rename(temp.c_str(), path) != 0 && !replace_by_moving_aside(temp, path)) {
    std::remove(temp.c_str());
    return LE_SAVE_CANNOT_REPLACE;
  }
  return LE_SAVED;
}
