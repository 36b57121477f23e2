/*
 * Converts between balloon bytes, power ratios and the stored int16 fields of Q and efficiency. A
 * balloon byte is a level in 0.2 dB steps with 225 at 0 dB, so 0 to 255 spans -45 to +6 dB. Byte
 * powers and pairwise byte averages come from lookup tables built on first use by function-local
 * statics. Values outside 0..255 are worked out directly. The directivity factor weights each ring
 * by the sphere zone it stands for.
 */
#include "speaker_editor/balloon_data.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "speakers/speaker_record.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double MIN_Q = 0.1;

uint8_t limit_byte(long v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v); }

// Ring i weighs cos(5i°) - cos(5(i+1)°), which is proportional to the area of the sphere zone
// between those polar angles; the last ring weighs 0. The table is filled on the first call.
const double* ring_weights() {
  static double w[SPK_BALLOON_ROWS];
  static bool built = false;
  if (!built) {
    for (int i = 0; i + 1 < SPK_BALLOON_ROWS; ++i)
      w[i] = std::cos(5.0 * i * PI / 180.0) - std::cos(5.0 * (i + 1) * PI / 180.0);
    w[SPK_BALLOON_ROWS - 1] = 0.0;
    built = true;
  }
  return w;
}

// Q 3.98 times 10 gives 39; non-positive input and NaN give 0, and values of 32767 or more give
// 32767.
int16_t clamp_field(double v) {
  if (!(v > 0.0)) return 0;  // also NaN
  if (v >= 32767.0) return 32767;
  return static_cast<int16_t>(v);  // truncation toward zero
}

}  // namespace

// The sum is held in single precision and rounded the processor's way,
// halves to the even neighbour.
uint8_t spked_db_to_balloon_byte(float db) {
  // For example -3 dB gives 210. 0.1 dB gives 225.5 and 0.3 dB gives 226.5, and both round to 226.
  float v = static_cast<float>(static_cast<double>(db) * 5.0 + 225.0);
  if (std::isnan(v)) return 0;
  if (v <= 0.0f) return 0;
  if (v >= 255.0f) return 255;
  return limit_byte(std::lrintf(v));
}

namespace {

double power_of_byte(int byte) { return std::pow(10.0, ((byte - 225) / 5.0) / 10.0); }

bool is_byte(int v) { return v >= 0 && v <= 255; }

// A balloon is 18648 bytes: the directivity factor and the power means of an
// import would otherwise take tens of thousands of pow() each; the tables
// hold the same values, worked out once.
const std::array<double, 256>& byte_powers() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = power_of_byte(i);
    return t;
  }();
  return table;
}

uint8_t average_of_bytes(int a, int b);

const std::array<uint8_t, 256 * 256>& byte_averages() {
  static const std::array<uint8_t, 256 * 256> table = [] {
    std::array<uint8_t, 256 * 256> t{};
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) t[a * 256 + b] = average_of_bytes(a, b);
    return t;
  }();
  return table;
}

}  // namespace

double spked_balloon_byte_to_power(int byte) { return is_byte(byte) ? byte_powers()[byte] : power_of_byte(byte); }

// Unlike the dB conversion this one truncates.
uint8_t spked_power_to_balloon_byte(float ratio) {
  float level;
  if (ratio >= 1.0f)
    level = static_cast<float>(10.0 * std::log10(ratio));
  else if (ratio > 0.0f)
    level = static_cast<float>(-10.0 * std::log10(1.0 / ratio));
  else
    level = -45.0f;  // zero, negative or NaN
  double v = static_cast<double>(level) * 5.0 + 225.0;
  if (v <= 0.0) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

namespace {

// The average is taken in power, not in dB: bytes 225 and 0 give about 0.5, which is byte 209, not
// the midpoint 112.
uint8_t average_of_bytes(int a, int b) {
  float pa = static_cast<float>(spked_balloon_byte_to_power(a));
  float pb = static_cast<float>(spked_balloon_byte_to_power(b));
  return spked_power_to_balloon_byte((pa + pb) * 0.5f);
}

}  // namespace

uint8_t spked_average_balloon_bytes(int a, int b) {
  return is_byte(a) && is_byte(b) ? byte_averages()[a * 256 + b] : average_of_bytes(a, b);
}

// Rings 1 to 35, each taken with its neighbour toward the equator, weighted
// by the sphere zone it stands for.
double spked_band_directivity_factor(const uint8_t* balloon, int band) {
  // Q is the summed zone weight over the weighted mean power. The sum is halved because each ring
  // adds its own power and its neighbour's. All bytes at 225 give Q 1. The 1e-12 keeps the
  // division finite when every power is tiny, and a Q under 1 is raised to 1.
  const double* w = ring_weights();
  const uint8_t* b = balloon + band * SPK_BALLOON_BAND_SIZE;
  double weight = 0.0, sum = 0.0;
  for (int t = 1; t <= 35; ++t) {
    weight += w[t];
    double c = w[t] / SPK_BALLOON_COLS;
    int neighbour = t >= 18 ? t + 1 : t - 1;
    for (int p = 0; p < SPK_BALLOON_COLS; ++p) {
      sum += c * spked_balloon_byte_to_power(b[t * SPK_BALLOON_COLS + p]);
      sum += c * spked_balloon_byte_to_power(b[neighbour * SPK_BALLOON_COLS + p]);
    }
  }
  sum /= 2.0;
  double q = weight / (sum + 1e-12);
  return q < 1.0 ? 1.0 : q;
}

// 109 dB at Q 1 gives 1.0, that is 100 %. A Q below 0.1 or NaN is taken as 0.1, so the logarithm
// stays finite.
double spked_efficiency(double sensitivity_db, double q) {
  if (!(q >= MIN_Q)) q = MIN_Q;
  return std::pow(10.0, (sensitivity_db - 10.0 * std::log10(q) - 109.0) / 10.0);
}

int16_t spked_q_field(double q) { return clamp_field(q * 10.0); }

int16_t spked_efficiency_field(double efficiency) { return clamp_field(efficiency * 1000.0); }

// "2.5" becomes 25; text that does not start with a number keeps old.
int16_t spked_percent_text_field(const char* text, int16_t old) {
  float percent;
  if (std::sscanf(text, "%f", &percent) != 1) return old;
  return clamp_field(static_cast<double>(percent) * 10.0);
}

// A stored 0 gives 0.1, the least Q used.
double spked_q_from_field(int16_t q_times_10) {
  double q = q_times_10 / 10.0;
  return q < MIN_Q ? MIN_Q : q;
}

// Every ring of every band is turned by the same number of columns. The count is first brought
// into 0..71, so -1 turns by 71; the byte at column p moves to column p+n.
void spked_rotate_balloon_bytes(uint8_t* balloon, int steps) {
  int n = ((steps % SPK_BALLOON_COLS) + SPK_BALLOON_COLS) % SPK_BALLOON_COLS;
  if (n == 0) return;
  uint8_t ring[SPK_BALLOON_COLS];
  for (int r = 0; r < OCTAVE_BANDS * SPK_BALLOON_ROWS; ++r) {
    uint8_t* row = balloon + r * SPK_BALLOON_COLS;
    for (int p = 0; p < SPK_BALLOON_COLS; ++p) ring[(p + n) % SPK_BALLOON_COLS] = row[p];
    std::memcpy(row, ring, sizeof ring);
  }
}
