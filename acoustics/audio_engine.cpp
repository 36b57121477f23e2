/*
 * Turns a room's impulse list into delay taps over a circular sample line and passes their
 * weighted sum through one filter section per octave band; the band outputs are added and clipped
 * to 16 bits. audio_alloc sizes the line and tap vectors. audio_read_impulses fills the taps and
 * band gains from a profile and, for real time, replaces the taps with at most AUDIO_THIN_BINS
 * thinned ones. Only audio_init_taps gives the taps their line positions and clears the line and
 * filter state, so it comes before any sample. Samples then go through one at a time, or offline
 * in steps where a convolver supplies the tap sums and audio_filter_block filters them on several
 * workers. The band filters keep their state from call to call.
 */
#include "acoustics/audio_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "acoustics/audio_profile.h"
#include "framework/rand15.h"
#include "framework/worker_pool.h"

namespace {

// An offline step covers the convolver's hop times two times the thread count.
constexpr size_t OFFLINE_HOPS_PER_STEP = 2;
constexpr int SUM_PARTS = 4;  // tasks the adding up of a segment's bands is split into

// delays and taps are parallel vectors: entry i of one belongs to entry i of the other. Position
// stays 0 until audio_init_taps.
void add_tap(AudioEngine& e, uint32_t delay, float gain) {
  e.delays.push_back(delay);
  e.taps.push_back(AudioTap{0, gain});
}

// Row 0 holds band gains, row 1 decay times and row 2 late-to-early ratios, as audio_read_impulses
// uses them. A missing row, or a non-finite entry, keeps the value already in out.
void take_trailer(const AudioProfile& p, int index, float out[OCTAVE_BANDS]) {
  if (p.trailer_count <= index) return;
  for (int b = 0; b < OCTAVE_BANDS; ++b)
    if (std::isfinite(p.trailers[index][b])) out[b] = p.trailers[index][b];
}

int16_t clip(float out) {
  // Truncates toward zero and limits to ±32767, so -32768 never comes out: 12.9 gives 12 and
  // -40000.7 gives -32767.
  float t = std::trunc(out);
  if (!(t < 32767.0f)) return 32767;  // also what a non-number gives
  if (t < -32767.0f) return -32767;
  return int16_t(t);
}

// One sample through one band's section: its output times the band gain.
inline float band_output(BandFilter& f, float s) {
  // The feed-forward part is b0 times the input minus the input two samples back, so a constant
  // input adds nothing through it. The last two outputs feed back through na1 and na2.
  float d = s - f.x2;
  float y = f.b0 * d + f.na2 * f.y2 + f.na1 * f.y1;
  f.x2 = f.x1;
  f.x1 = s;
  f.y2 = f.y1;
  f.y1 = y;
  return y * f.gain;
}

// first and last span the tap indices that fell into the bin, with -1 for an empty bin. delay
// becomes the earliest delay among them, and sum their added gains.
struct ThinBin {
  int first = -1, last = -1;
  uint32_t delay = 0;
  double sum = 0.0;
};

}  // namespace

bool audio_alloc(AudioEngine& e) {
  try {
    e.line.assign(AUDIO_LINE_SAMPLES, 0);
    e.taps.reserve(AUDIO_MAX_TAPS);
    e.delays.reserve(AUDIO_MAX_TAPS);
  } catch (const std::bad_alloc&) {
    audio_free(e);
    return false;
  }
  return true;
}

void audio_free(AudioEngine& e) {
  std::vector<int16_t>().swap(e.line);
  std::vector<AudioTap>().swap(e.taps);
  std::vector<uint32_t>().swap(e.delays);
}

int audio_read_impulses(AudioEngine& e, const AudioProfile* p, bool realtime) {
  e.taps.clear();
  e.delays.clear();
  // Every call starts from unit band gains, default decay times and zero ratios, whatever the
  // previous profile left.
  for (BandFilter& f : e.filters) f.gain = 1.0f;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    e.decay_time[b] = AUDIO_DEFAULT_DECAY;
    e.late_early[b] = 0.0f;
  }
  if (!p) {
    // Without a profile, a single tap of gain 1 and delay 0 passes the input straight to the
    // filters.
    add_tap(e, 0, 1.0f);
    return 1;
  }
  for (const ProfileImpulse& i : p->impulses) {
    if (e.taps.size() >= size_t(AUDIO_MAX_TAPS)) break;
    // Milliseconds become whole samples: 12.5 ms at 44100 Hz is 551.25, so 551. Taps beyond the
    // line or below AUDIO_MIN_AMPLITUDE are dropped. Once AUDIO_MAX_TAPS is reached, later
    // impulses are ignored.
    double delay = std::trunc(double(i.delay_ms) * 0.001 * e.fs);
    if (delay < double(AUDIO_LINE_SAMPLES) && i.amplitude >= AUDIO_MIN_AMPLITUDE) add_tap(e, uint32_t(delay), i.amplitude);
  }
  float gains[OCTAVE_BANDS];
  // A local copy starting at 1 lets take_trailer leave bands without a finite gain at unit gain.
  for (int b = 0; b < OCTAVE_BANDS; ++b) gains[b] = e.filters[b].gain;
  take_trailer(*p, 0, gains);
  for (int b = 0; b < OCTAVE_BANDS; ++b) e.filters[b].gain = gains[b];
  if (realtime) {
    take_trailer(*p, 1, e.decay_time);
    take_trailer(*p, 2, e.late_early);
    audio_thin_impulses(e);
  }
  return int(e.taps.size());
}

void audio_thin_impulses(AudioEngine& e) {
  if (e.taps.empty()) return;
  ThinBin bins[AUDIO_THIN_BINS];
  // Bins are fs/50 + 1 samples wide: 883 at 44100 Hz.
  uint32_t width = uint32_t(std::trunc(e.fs / 50.0 + 1.0));
  int highest = -1;
  for (size_t i = 0; i < e.taps.size(); ++i) {
    uint32_t k = e.delays[i] / width;
    if (k >= uint32_t(AUDIO_THIN_BINS)) continue;  // later than the bins reach
    ThinBin& b = bins[k];
    // The sum below adds every tap from first to last. That equals the bin's own taps when the
    // taps come in order of delay.
    if (b.first < 0) b.first = int(i);
    b.last = int(i);
    highest = std::max(highest, int(k));
  }
  double late = 0.0;
  for (int k = 0; k <= highest; ++k) {
    ThinBin& b = bins[k];
    if (b.first < 0) continue;
    b.delay = e.delays[size_t(b.first)];
    for (int i = b.first; i <= b.last; ++i) {
      b.sum += e.taps[size_t(i)].gain;
      b.delay = std::min(b.delay, e.delays[size_t(i)]);
    }
    // Bins 0 and 1 count as early sound; every later bin's sum adds to late.
    if (k >= 2) late += b.sum;
  }
  float ratio = 0.0f, longest = 0.0f;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    ratio = std::max(ratio, e.late_early[b]);
    longest = std::max(longest, e.decay_time[b]);
  }
  // The early sum is raised by the larger of the late sum and the largest late-to-early ratio.
  double level = (bins[0].sum + bins[1].sum) * (1.0 + std::max(late, double(ratio)));
  // q is the envelope's factor per second: a decay time of 2 s gives 10^-3, so one second after
  // the start the envelope is 0.001 times level. Without a positive decay time, q is 0 and no tail
  // is made.
  double q = longest > 0.0f ? std::pow(10.0, -(60.0 / longest) / 10.0) : 0.0;
  int w2 = int(std::trunc(e.fs / 50.0));
  double previous = 0.0;
  // A tail is made from the second-to-last bin down to just past the last real one, in every other
  // bin. Each tail tap sits at a random point between w2·k and w2·(k + 2). Its gain is the
  // envelope there minus the envelope at the later tail tap, so summed from the end they follow
  // the envelope.
  for (int k = AUDIO_THIN_BINS - 2; k > highest; k -= 2) {
    int p = rand15() * 2 * w2 / RAND15_MAX + w2 * k;
    double a = std::pow(q, double(p) / e.fs) * level;
    if (p < int(AUDIO_LINE_SAMPLES) && a > 1e-6) {
      bins[k].sum = a - previous;
      bins[k].delay = uint32_t(p);
    }
    // previous moves on even when the tap was skipped for being too late or too weak.
    previous = a;
  }
  double largest = 0.0;
  for (const ThinBin& b : bins) largest = std::max(largest, b.sum);
  e.taps.clear();
  e.delays.clear();
  // All gains are divided by the largest bin sum: sums of 0.8 and 0.4 become taps of 1 and 0.5.
  // Without any positive sum, no taps are left.
  if (!(largest > 0.0)) return;
  for (const ThinBin& b : bins)
    if (b.sum > 0.0) add_tap(e, b.delay, float(b.sum / largest));
}

void audio_init_taps(AudioEngine& e) {
  // Delays count from the first tap's: a tap hears the input from delay − delays[0] samples
  // before. Delays of 10 and 30 give the second tap input 20 samples old. Every delay must be
  // below AUDIO_LINE_SAMPLES, as audio_read_impulses makes sure.
  for (size_t i = 0; i < e.taps.size(); ++i) e.taps[i].position = AUDIO_LINE_SAMPLES - 1 - e.delays[i];
  e.cursor = 0;
  std::fill(e.line.begin(), e.line.end(), int16_t(0));
  for (BandFilter& f : e.filters) f.x1 = f.x2 = f.y1 = f.y2 = 0.0f;
}

int16_t audio_filter_sum(AudioEngine& e, float s) {
  float out = 0.0f;
  // Bands are added in order, starting from 0.0f. audio_filter_block's sums repeat exactly this
  // order.
  for (BandFilter& f : e.filters) out += band_output(f, s);
  return clip(out);
}

// Round by round: the bands of one segment side by side, each into a row
// of its own, while the segment before is summed from the other half of
// the scratch, band by band in their order as audio_filter_sum adds them.
// The tasks of a round go to whichever worker is free.
void audio_filter_block(AudioEngine& e, const double* sums, size_t n, int16_t* out, float* scratch, int threads) {
  size_t segment = std::min(n, AUDIO_FILTER_SEGMENT);
  if (segment == 0) return;
  // n of two and a half segments makes three segments and four rounds.
  size_t segments = (n + segment - 1) / segment;
  // Segment s uses half s % 2 of the scratch, so it needs 2 · OCTAVE_BANDS · segment floats, as
  // audio_filter_scratch_floats gives.
  auto rows_of = [&](size_t s) { return scratch + (s % 2) * OCTAVE_BANDS * segment; };
  // The section works on a copy of its own: the bands' states share cache
  // lines, and written at every sample by threads side by side they would
  // pass those lines to and fro.
  auto filter_band = [&](size_t s, int b) {
    float* row = rows_of(s) + size_t(b) * segment;
    size_t begin = s * segment, end = std::min(n, begin + segment);
    BandFilter f = e.filters[b];
    for (size_t i = begin; i < end; ++i) row[i - begin] = band_output(f, float(sums[i]));
    // The state is written back, so the next segment continues where this one stopped. Each band
    // is filtered once per round, and the rounds take the segments in order.
    e.filters[b] = f;
  };
  // Band by band over the part, so that the additions go four samples at a
  // time; the first band's row takes the sums.
  auto add_bands = [&](size_t s, int part) {
    float* rows = rows_of(s);
    size_t begin = s * segment, length = std::min(n, begin + segment) - begin;
    // The segment is split into four near-equal parts: a length of 10 gives bounds 0, 2, 5, 7 and
    // 10.
    size_t j0 = length * size_t(part) / SUM_PARTS, j1 = length * size_t(part + 1) / SUM_PARTS;
    float* sum = rows;
    // Starts like audio_filter_sum, 0.0f plus the first band, so a -0.0 turns into +0.0 and the
    // float additions run in the same order, giving identical samples.
    for (size_t j = j0; j < j1; ++j) sum[j] = 0.0f + sum[j];
    for (int b = 1; b < OCTAVE_BANDS; ++b) {
      const float* row = rows + size_t(b) * segment;
      for (size_t j = j0; j < j1; ++j) sum[j] += row[j];
    }
    for (size_t j = j0; j < j1; ++j) out[begin + j] = clip(sum[j]);
  };
  // Round r filters segment r into one half while segment r − 1 is summed from the other. Round 0
  // only filters and the last round only sums, hence segments + 1 rounds.
  for (size_t round = 0; round <= segments; ++round) {
    int bands = round < segments ? OCTAVE_BANDS : 0, parts = round > 0 ? SUM_PARTS : 0;
    std::atomic<int> next{0};
    // No more workers are asked for than the round has tasks. Each worker takes task numbers from
    // the shared counter until they run out.
    worker_pool_run(std::clamp(threads, 1, bands + parts), [&](int) {
      for (int t; (t = next.fetch_add(1)) < bands + parts;)
        t < bands ? filter_band(round, t) : add_bands(round - 1, t - bands);
    });
  }
}

size_t audio_filter_scratch_floats(size_t n) { return 2 * OCTAVE_BANDS * std::min(n, AUDIO_FILTER_SEGMENT); }

int16_t audio_process_sample(AudioEngine& e, int16_t x) {
  // Without taps, the input is ignored; only the filters' remaining output comes out.
  if (e.taps.empty()) return audio_filter_sum(e, 0.0f);
  auto at = [&](uint32_t position) {
    uint32_t i = position + e.cursor;
    return i >= AUDIO_LINE_SAMPLES ? i - AUDIO_LINE_SAMPLES : i;
  };
  // The new sample goes in at the first tap's position before the reading, so the first tap hears
  // the current input with no lag.
  e.line[at(e.taps[0].position)] = x;
  double s = 0.0;
  for (const AudioTap& t : e.taps) s += double(e.line[at(t.position)]) * t.gain;
  // The cursor wraps at the line length, moving every tap's reading point on by one sample.
  e.cursor = e.cursor + 1 == AUDIO_LINE_SAMPLES ? 0 : e.cursor + 1;
  return audio_filter_sum(e, float(s));
}

std::vector<AudioLag> audio_tap_lags(const AudioEngine& e) {
  std::vector<AudioLag> lags;
  if (e.taps.empty()) return lags;
  int64_t first = e.delays[0];
  for (size_t i = 0; i < e.taps.size(); ++i) {
    // Lags are taken against the first tap and kept non-negative modulo the line length: delays
    // 100 and 40 give lags 0 and AUDIO_LINE_SAMPLES − 60.
    int64_t lag = (int64_t(e.delays[i]) - first + AUDIO_LINE_SAMPLES) % AUDIO_LINE_SAMPLES;
    lags.push_back(AudioLag{uint32_t(lag), e.taps[i].gain});
  }
  return lags;
}

bool audio_offline_begin(AudioOfflineRun& run, const AudioEngine& e, const int16_t* input, size_t count,
                         int16_t* output, int threads) {
  run.input = input;
  run.count = count;
  run.output = output;
  run.done = 0;
  run.threads = std::max(threads, 1);
  if (!run.convolver.init(audio_tap_lags(e), run.threads)) return false;
  run.step = run.convolver.hop() * OFFLINE_HOPS_PER_STEP * size_t(run.threads);
  // Allocated without exceptions; the return value reports whether both buffers exist.
  run.sums.reset(new (std::nothrow) double[run.step]);
  run.filter_scratch.reset(new (std::nothrow) float[audio_filter_scratch_floats(run.step)]);
  return run.sums && run.filter_scratch;
}

size_t audio_offline_step(AudioOfflineRun& run, AudioEngine& e) {
  size_t end = std::min(run.count, run.done + run.step);
  // Once done reaches count, a step does nothing and returns count; a caller steps until that
  // value is returned.
  if (run.done >= end) return run.done;
  if (e.taps.empty())
    std::fill(run.sums.get(), run.sums.get() + run.step, 0.0);
  else
    run.convolver.convolve(run.input, run.count, run.done, end, run.sums.get(), run.threads);
  audio_filter_block(e, run.sums.get(), end - run.done, run.output + run.done, run.filter_scratch.get(),
                     run.threads);
  run.done = end;
  return run.done;
}

void audio_process_plain(AudioEngine& e, const int16_t* input, size_t count, int16_t* output) {
  // Sample by sample, as in real time.
  for (size_t n = 0; n < count; ++n) output[n] = audio_process_sample(e, input[n]);
}

std::vector<int16_t> audio_resample(const std::vector<int16_t>& in, uint32_t rate, double fs) {
  // Equal rates, empty input or a zero rate return the input unchanged.
  if (double(rate) == fs || in.empty() || rate == 0) return in;
  std::vector<int16_t> out;
  if (double(rate) == 2.0 * fs) {
    out.resize(in.size() / 2);
    // Exact halving averages pairs; an odd last sample is dropped.
    for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t((int(in[2 * i]) + int(in[2 * i + 1])) / 2);
    return out;
  }
  double step = double(rate) / fs;
  // Linear interpolation at steps of rate/fs: 5 samples with step 0.5 give 4/0.5 + 1 = 9 outputs.
  size_t n = size_t(double(in.size() - 1) / step) + 1;
  out.resize(n);
  for (size_t i = 0; i < n; ++i) {
    double p = double(i) * step;
    size_t j = std::min(size_t(p), in.size() - 1);
    double f = p - double(j);
    double next = j + 1 < in.size() ? in[j + 1] : in[j];
    out[i] = int16_t(std::lround(in[j] + (next - in[j]) * f));
  }
  return out;
}

bool audio_fill_block(AudioEngine& e, AudioStream& s, int16_t* out, size_t block) {
  bool more = true;
  for (size_t i = 0; i < block; ++i) {
    int16_t x = 0;
    if (s.next < s.input.size())
      x = s.input[s.next++];
    else
      more = false;
    out[i] = audio_process_sample(e, x);
  }
  // False from the block in which the input ran out onwards.
  return more && s.next < s.input.size();
}

size_t audio_realtime_block_count(size_t input_samples, double fs, size_t block) {
  if (block == 0) return 0;
  // Room for the input plus four seconds of tail, rounded down to whole blocks: 10000 samples at
  // 44100 Hz in blocks of 1024 give 182.
  return (input_samples + size_t(4.0 * fs)) / block;
}
