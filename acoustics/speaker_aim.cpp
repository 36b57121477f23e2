/*
 * Finds where each loudspeaker's main axis first meets a room face. spk_aim_lines builds the
 * shared face table from its input, then asks spk_aim_footprint for each loudspeaker, which scans
 * g_face_table, so the table must be built first. A face must pass a box test against the aiming
 * segment and then an intersection test, and the nearest hit lying ahead of the loudspeaker wins.
 */
#include "acoustics/speaker_aim.h"

#include <cmath>
#include <vector>

#include "acoustics/ray_geom.h"
#include "speakers/speaker_model.h"

namespace {

constexpr double AIM_REACH = 10000.0;
constexpr double NO_HIT_DISTANCE = 1e6;

// The box of the aiming segment, widened to whole units outward so that a
// face close to the loudspeaker is never filtered away.
void segment_box(const WorldPoint& p, const WorldPoint& e, float box[6]) {
  const float a[3] = {p.x, p.y, p.z}, b[3] = {e.x, e.y, e.z};
  for (int i = 0; i < 3; ++i) {
    box[2 * i] = std::floor(std::fmin(a[i], b[i]));
    box[2 * i + 1] = std::ceil(std::fmax(a[i], b[i]));
  }
}

bool boxes_overlap(const FaceEntry& f, const float box[6]) {
  return f.x_min <= box[1] && f.x_max >= box[0] && f.y_min <= box[3] && f.y_max >= box[2] &&
         f.z_min <= box[5] && f.z_max >= box[4];
}

bool ahead(const WorldPoint& d, const WorldPoint& p, const WorldPoint& i) {
  return d.x * (i.x - p.x) >= 0 && d.y * (i.y - p.y) >= 0 && d.z * (i.z - p.z) >= 0;
}

}  // namespace

// Where the loudspeaker's main axis first meets a room face of the built
// face table: the face index and the point, or -1.
int spk_aim_footprint(const PlacedSpeaker& ps, float out_point[3]) {
  double h = ps.horizontal_angle, v = ps.vertical_angle;
  WorldPoint p{ps.position[0], ps.position[1], ps.position[2]};
  // The segment's end lies AIM_REACH along the axis: h turns it in the x-y plane from +x, and v
  // raises it toward +z.
  WorldPoint e{float(p.x + AIM_REACH * std::cos(v) * std::cos(h)), float(p.y + AIM_REACH * std::cos(v) * std::sin(h)),
               float(p.z + AIM_REACH * std::sin(v))};
  WorldPoint d{e.x - p.x, e.y - p.y, e.z - p.z};
  // An x part under 0.1 of the 10000 reach is dropped, so such an axis runs parallel to the YZ
  // plane and ahead() no longer checks x.
  if (std::fabs(d.x) < 0.1f) d.x = 0.0f;
  float box[6];
  segment_box(p, e, box);
  int best = -1;
  double best_distance = NO_HIT_DISTANCE;
  for (int i = 0; i < g_face_count; ++i) {
    const FaceEntry& face = g_face_table[i];
    if (!boxes_overlap(face, box)) continue;
    WorldPoint hit;
    if (!refl_intersect_face(face, p, d, &hit)) continue;
    double dx = hit.x - p.x, dy = hit.y - p.y, dz = hit.z - p.z;
    double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Equal distances keep the earlier face, and hits at NO_HIT_DISTANCE or beyond are never
    // taken.
    if (distance >= best_distance || !ahead(d, p, hit)) continue;
    best = i;
    best_distance = distance;
    out_point[0] = hit.x, out_point[1] = hit.y, out_point[2] = hit.z;
  }
  return best;
}

std::vector<AimLine> spk_aim_lines(const SpeakerAimInput& input) {
  std::vector<AimLine> lines;
  if (input.speakers.empty()) return lines;
  face_table_build(input.faces);
  for (const PlacedSpeaker* ps : input.speakers) {
    float hit[3];
    if (spk_aim_footprint(*ps, hit) < 0) continue;
    lines.push_back(AimLine{{ps->position[0], ps->position[1], ps->position[2]}, {hit[0], hit[1], hit[2]}});
  }
  return lines;
}
