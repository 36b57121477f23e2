// The small volume that scripts/full-volume mounts for the tests of writing
// on a full disk (ORV_FULL_VOLUME names it), and filling it. A folder on a
// large disk is never filled: without the small volume the tests skip.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace full_volume {

// The volume's folder with a trailing '/', or empty when there is none.
inline std::string folder() {
  const char* dir = std::getenv("ORV_FULL_VOLUME");
  if (!dir) return "";
  // With its trailing separator: the Windows builds measure the volume of
  // the folder itself then, not that of its drive.
  std::string with_separator = std::string(dir) + "/";
  std::error_code error;
  std::filesystem::space_info space = std::filesystem::space(with_separator, error);
  if (error || space.capacity == 0 || space.capacity > (1u << 20)) return "";
  return with_separator;
}

inline bool takes_one_more_byte(const std::string& path) {
  std::FILE* probe = std::fopen(path.c_str(), "wb");
  bool taken = probe && std::fputc('x', probe) != EOF && std::fflush(probe) == 0;
  if (probe) std::fclose(probe);
  std::remove(path.c_str());
  return taken;
}

// Writes the filler file until the volume takes no more; true when full.
inline bool fill(const std::string& filler) {
  std::FILE* f = std::fopen(filler.c_str(), "wb");
  if (!f) return false;
  std::vector<char> block(1024, 'x');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
  }
  std::fclose(f);
  return !takes_one_more_byte(filler + ".probe");
}

}  // namespace full_volume
