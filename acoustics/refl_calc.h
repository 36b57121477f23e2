// The two reflection calculations around the search: the ray command's
// search at a picked receiver (orders 1 to 40, rays above the image-source
// order) and the calculation at a point of the level map, whose order comes
// from the model size and whose result goes straight to the auralisation.
// Both spool to a temporary file in the folder the caller names (the
// program's start-up folder) and read the paths back as ray-path objects.
#pragma once
#include <cstdint>

#include "acoustics/refl_assign.h"
#include "acoustics/refl_search.h"
#include "cad/cad_state.h"  // WorldPoint

// What the program fills in at start-up: the auralisation of a point
// calculation's paths (the ray paths of `objects`, assigned and sorted by
// time when it is called), their decay values and the Ld-Lr of the grid
// point in dB.
using ReflPointResultHook = void (*)(const ReflDecay& decay, const DrawObject* objects, float direct_reverberant);
extern ReflPointResultHook refl_point_result_hook;

// What the ray search gives besides the paths in its spool.
struct ReflResult {
  long paths = 0;               // spooled; -1 when the spool could not be written
  double mean_free_path = 0.0;  // seen from the receiver; 0 when not estimated
};

constexpr const char* REFL_MSG_NOT_WRITABLE = "Datei kann nicht auf Laufwerk geschrieben werden";

// The ray search at receiver r with the user's order limit (1 .. 40): the
// progress box "Reflexionsberechnung", in which the order is split between
// image sources and rays and the search spools its paths, then the mean free path
// at r (not estimated when the spool failed: then it was reported and the
// file removed). Needs the face table built.
ReflResult refl_calculate_rays(const ReflInput& input, const WorldPoint& r, int order, const char* spool_path);

// The calculation at a point: has the input rebuild the face table,
// searches with the order of refl_point_order over the input's
// loudspeakers, reads the paths back into the input's list, assigns and
// sorts them and hands them to the result hook; the paths are removed
// afterwards. Returns the number of paths assigned (0 when nothing was
// found or nothing could be done).
uint32_t refl_calculate_at_point(ReflInput& input, const WorldPoint& r, float direct_reverberant,
                                 const char* spool_path);
