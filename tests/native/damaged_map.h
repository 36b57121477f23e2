// A project file with a level map behind it that cannot be read, damaged in
// the ways a reader meets them; the intact block alongside, as the control.
// The design program and the viewer open such a project without its map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/le_bytes.h"
#include "project/map_file.h"

namespace damaged_map {

struct Damage {
  const char* what;
  size_t offset;  // in the map block
  int width;      // 2 or 4 bytes set to value; 0: the block ends at offset; -1: intact
  uint32_t value;
};

// Behind the header, the counts and the block's one area.
constexpr size_t POINT_COUNT = MAP_HEADER_BYTES + 24 + MAP_AREA_RECORD_BYTES;

inline const Damage CASES[] = {
    {"intact map", 0, -1, 0},
    {"bad map identification", 0, 4, 0x4F524F46},
    {"negative area count", MAP_HEADER_BYTES, 2, 0xFFFF},
    {"64001 points", POINT_COUNT, 4, 64001},
    {"map cut short", POINT_COUNT + 10, 0, 0},
};

// project: a file that ends with its materials (no map block yet).
inline std::vector<uint8_t> behind(std::vector<uint8_t> project, const Damage& d) {
  MapData map;
  map.areas.push_back(MapAreaRecord{0, 0, 0, 1, -1.2f, 0, 10, 0, 8, 1.2f});
  MapPoint point{};
  point.x = point.y = 2;
  point.z = 1.2f;
  for (int b = 0; b < OCTAVE_BANDS; ++b) point.energy[b] = 1e6f, point.time[b] = 12;
  map.points.push_back(point);
  ByteWriter block;
  mapfile_encode(map, "Karte", block);
  const size_t at = project.size();
  project.insert(project.end(), block.buffer().begin(), block.buffer().end());
  if (d.width == 0) project.resize(at + d.offset);
  if (d.width == 2) le_put_u16(&project[at + d.offset], static_cast<uint16_t>(d.value));
  if (d.width == 4) le_put_u32(&project[at + d.offset], d.value);
  return project;
}

}  // namespace damaged_map
