/*
 * Runs the reflection search into a spool file and turns its result into what callers need.
 * search_into opens the spool, wraps refl_search_paths in the optional progress box and closes the
 * spool, removing the file when it could not be written. refl_calculate_rays returns the spooled
 * count and the mean free path. refl_calculate_at_point reads the paths back, assigns and
 * time-sorts them for the result hook, then removes them.
 */
#include "acoustics/refl_calc.h"

#include <cstdio>

#include "acoustics/face_table.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_assign.h"
#include "acoustics/refl_search.h"
#include "framework/ui_seam.h"

ReflPointResultHook refl_point_result_hook = nullptr;

namespace {

// The search into a fresh spool file; -1 when the file cannot be created or
// written (then it is gone and the user was told).
long search_into(const ReflInput& input, const char* spool_path, const ReflSearchSetup& setup) {
  PathSpool spool;
  int opened = refl_spool_open(spool, spool_path);
  // Zero is reported to the user; a negative result returns -1 with no message here.
  if (opened <= 0) {
    if (opened == 0) ui_message_box(REFL_MSG_NOT_WRITABLE, nullptr, UI_MB_OK);
    return -1;
  }
  if (setup.with_progress) ui_progress_open("Reflexionsberechnung");
  refl_search_paths(input, setup, spool);
  if (setup.with_progress) ui_progress_close();
  bool written = refl_spool_close(spool) != 0;
  if (!written) {
    std::remove(spool_path);
    ui_message_box(REFL_MSG_NOT_WRITABLE, nullptr, UI_MB_OK);
    return -1;
  }
  return long(spool.path_count);
}

}  // namespace

ReflResult refl_calculate_rays(const ReflInput& input, const WorldPoint& r, int order, const char* spool_path) {
  ReflResult result;
  if (g_face_count <= 0) return result;
  ReflSearchSetup setup{};
  setup.receiver = r;
  // A nonzero split order makes refl_search_paths divide the order between image sources and rays.
  setup.split_order = order;
  setup.with_progress = 1;
  result.paths = search_into(input, spool_path, setup);
  // The mean free path is estimated only for a written spool, so it stays 0 alongside paths of -1.
  if (result.paths >= 0) result.mean_free_path = refl_estimate_mean_free_path(r, input.run);
  return result;
}

uint32_t refl_calculate_at_point(ReflInput& input, const WorldPoint& r, float direct_reverberant,
                                 const char* spool_path) {
  if (input.refresh) input.refresh(input, REFL_TABLE_FACES);
  if (g_face_count <= 0 || input.speaker_count <= 0) return 0;
  ReflSearchSetup setup{};
  setup.receiver = r;
  // For example, 100 faces and 2 loudspeakers give ln 200 ≈ 5.3 and 10 / 5.3 ≈ 1.9, so order 1.
  setup.image_order = refl_point_order(g_face_count, input.speaker_count);
  double mean_free_path = refl_estimate_mean_free_path(r, input.run);
  long paths = search_into(input, spool_path, setup);
  // A search that spooled no path also leaves no spool file behind.
  if (paths <= 0) {
    std::remove(spool_path);
    return 0;
  }
  refl_read_path_spool(spool_path, input.paths);
  ReflDecay decay = refl_assign_paths(input, mean_free_path);
  if (decay.assigned > 0) {
    refl_sort_paths_by_time(input.paths);
    if (refl_point_result_hook) refl_point_result_hook(decay, *input.paths.head, direct_reverberant);
  }
  refl_remove_paths(input.paths);
  return decay.assigned;
}
