// The search for sound paths from every active loudspeaker to one receiver:
// the direct path, specular reflections by image sources up to an order
// and, above it, specular ray tracing. Found paths are checked for
// visibility and written to a path spool, loudspeaker by loudspeaker.
//
// The plain loop (one thread, no tree) follows the method step by step on
// the calling thread. Any other setting spreads loudspeakers, first-level
// faces and rays over worker threads, prefilters the faces of each image
// source four at a time, passes over every branch of faces no path can reach
// (refl_beam.h) and tests visibility and rays through the face trees; it
// writes the same paths in the same order, so the spool bytes are the same.
#pragma once
#include <cstdint>

#include "acoustics/ray_path.h"
#include "cad/cad_state.h"  // WorldPoint

struct ActiveSpeaker;
struct MaterialTable;
struct PathSpool;

constexpr int REFL_MAX_ORDER = 40;
constexpr int REFL_RAYS_PER_SOURCE = 61198;

struct ReflRunSettings {
  int threads;   // 0: one per processor
  int use_tree;  // 0: plain scans of the face table
};
// The program's run settings, which the builders hand to the calculations.
extern ReflRunSettings g_refl_run_settings;

// What the reflection calculations read besides the face table, and where
// their paths go; model_refl_input builds it from the project.
struct ReflInput;
enum ReflTables : int { REFL_TABLE_FACES = 1, REFL_TABLE_SPEAKERS = 2 };
// Rebuilds the tables named (the face table, built and sorted; the balloons
// and the active-loudspeaker table) from the model and points the input at
// them.
using ReflRefresh = void (*)(ReflInput& input, int tables);
struct ReflInput {
  const ActiveSpeaker* speakers = nullptr;  // the active-loudspeaker table
  int speaker_count = 0;
  const MaterialTable* materials = nullptr;  // what the faces' material indices name
  RayPathList paths{};                        // where ray paths are read into and kept
  ReflRefresh refresh = nullptr;              // null: the tables are used as they are
  ReflRunSettings run = {0, 1};               // worker threads and face trees
  // The progress box of a search that shows one: percent and its text;
  // nonzero when the user cancelled. Null: nothing shown, never cancelled.
  int (*progress)(int percent, const char* text) = nullptr;
};

struct ReflSearchSetup {
  WorldPoint receiver;
  int image_order;     // image sources up to this order (at least 1)
  int ray_order;       // rays up to this order; 0: no rays
  int ray_min_order;   // rays record paths from this reflection count on
  int with_progress;   // the progress box is open and can cancel
  // Nonzero: the ray command's order, which the search splits between image
  // sources and rays itself (refl_split_orders) before it starts, in the
  // progress box; the three orders above are then its own.
  int split_order = 0;
};

// Order of the calculation at a point: 10 / ln(faces x loudspeakers),
// truncated, 1 to 3 (one face and one loudspeaker: 3).
int refl_point_order(int faces, int speakers);
// What the image-source search of an order costs: face visits, the faces
// times the images it expands (the loudspeakers, and every image of a lower
// order that a path can still leave; the search passes over the others),
// over all the input's loudspeakers and the built table. The images are
// counted with the search's own pruning, for the room as it would be
// searched at the origin, so that the cost does not depend on where the
// room lies. Counting stops once the count passes `cap`.
double refl_image_source_cost(const ReflInput& input, int order, double cap);
// The most face visits the image sources of the ray command may cost.
constexpr double REFL_IMAGE_COST_LIMIT = 2e8;
// Split of the ray command's order: the first k of 3 .. order whose image
// sources would cost more than REFL_IMAGE_COST_LIMIT gives image sources up
// to k - 1 and rays from k on; without one (or for orders 1 and 2) only
// image sources. The images of every level up to k - 2 are counted as
// refl_image_source_cost counts them, those of level k - 1 (from level 4
// on) taken from the growth of the two levels before: a level costs several
// times the one before it, and counting it would cost more than the search
// it allows.
void refl_split_orders(const ReflInput& input, int order, int* image_order, int* ray_min_order);
double refl_progress_estimate(const ReflSearchSetup& setup, int faces, int speakers);

// The search over the input's loudspeakers and the built face table.
// Returns 1 when it ran to the end, 0 when cancelled (the paths spooled up
// to then stay in the spool).
int refl_search_paths(const ReflInput& input, const ReflSearchSetup& setup, PathSpool& spool);

// Mean free path seen from p: rays of every 16th ring and azimuth, seven
// segments each; 0 without faces or without any segment.
double refl_estimate_mean_free_path(const WorldPoint& p, const ReflRunSettings& run);

// Ray directions of the ray search: 199 rings, fewer azimuths toward the
// poles (61198 directions). ring_steps[j] for j = 0 .. 200.
void refl_ray_tables(float cos_table[400], float sin_table[400], int ring_steps[201]);
WorldPoint refl_ray_direction(const float cos_table[400], const float sin_table[400], int ring, int azimuth);
