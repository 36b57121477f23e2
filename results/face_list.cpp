/*
 * Sabine absorption figures for the room faces in the face table and the texts shown for them: the
 * area of each face comes from its mirror_divisor in the display unit, and each band is that area
 * times its material's coefficient. Sums over one face, one material or all faces feed the three
 * text blocks of the list and the list rows. The printout is built in printer pixels as a
 * FacePrintLayout of positioned texts and lines, page by page, which a caller then draws. Every
 * figure reads g_face_table and g_face_count as they stand, so the table must be built before any
 * call.
 */
#include "results/face_list.h"

#include <cmath>
#include <cstdio>

#include "acoustics/face_table.h"
#include "cad/obj_store.h"
#include "framework/units.h"
#include "materials/material.h"

namespace {

// Copies the name into one static buffer that each call overwrites, so the result holds only until
// the next call. The "%.*s" precision stops at the field's size minus one, so a name that fills
// its record without a terminator still ends inside the buffer.
const char* material_name(int material) {
  static char name[sizeof(MaterialRecord::name)];
  std::snprintf(name, sizeof name, "%.*s", int(sizeof name - 1), g_material_table.records[material].name);
  return name;
}

const float* coefficients(int material) { return g_material_table.records[material].absorption; }

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string with_unit(const char* pattern, double value) { return format(pattern, value) + " " + mat_area_unit(); }

// The share is the block's area as a percentage of total_area, which the caller passes in.
FaceBlockTexts block_texts(const AbsorptionSum& sum, const char* band_pattern, const char* area_pattern,
                           double total_area) {
  FaceBlockTexts t;
  for (int b = 0; b < OCTAVE_BANDS; ++b) t.band[b] = format(band_pattern, sum.band[b]);
  t.area = with_unit(area_pattern, sum.area);
  t.share = format("%3.1f", mat_share_percent(sum.area, total_area)) + "%";
  return t;
}

// Area times the coefficient of each band for the face's material, e.g. an area of 10 with a
// coefficient of 0.3 gives 3.0 in that band.
AbsorptionSum face_absorption(const FaceEntry& face) {
  AbsorptionSum s{};
  s.area = mat_face_area(face);
  const float* alpha = coefficients(refl_face_material(face));
  for (int b = 0; b < OCTAVE_BANDS; ++b) s.band[b] = s.area * alpha[b];
  return s;
}

void add(AbsorptionSum& to, const AbsorptionSum& s) {
  to.area += s.area;
  for (int b = 0; b < OCTAVE_BANDS; ++b) to.band[b] += s.band[b];
}

}  // namespace

void mat_sort_face_table() { refl_sort_face_table(); }

double mat_face_area(const FaceEntry& face) {
  // For example, a mirror_divisor of 200 gives 0.5 × sqrt(400) = 10 before the unit conversion.
  double area = 0.5 * std::sqrt(2.0 * double(face.mirror_divisor));
  return units_to_display(area, UNIT_AREA);
}

AbsorptionSum mat_material_absorption(int material) {
  AbsorptionSum sum{};
  // A linear scan of the whole table for each call; faces of other materials add nothing, and an
  // unused material gives all zeros.
  for (int i = 0; i < g_face_count; ++i)
    if (refl_face_material(g_face_table[i]) == material) add(sum, face_absorption(g_face_table[i]));
  return sum;
}

AbsorptionSum mat_total_absorption() {
  AbsorptionSum sum{};
  for (int i = 0; i < g_face_count; ++i) add(sum, face_absorption(g_face_table[i]));
  return sum;
}

// For example, a part of 25 out of 200 gives 12.5; a zero or negative total gives 0 rather than a
// division by zero.
double mat_share_percent(double part, double total) { return total > 0.0 ? part / total * 100.0 : 0.0; }

const char* mat_area_unit() { return g_unit_feet ? "ft²" : "m²"; }

void mat_format_face_row(char* buffer, size_t size, int entry) {
  const FaceEntry& face = g_face_table[entry];
  // The displayed number is the table index plus one, so after sorting it matches the list
  // position, not the face's place in the drawing.
  std::snprintf(buffer, size, "%03d\t%7.1f\t%s", entry + 1, mat_face_area(face),
                material_name(refl_face_material(face)));
}

// Every element but a material entry counts one node, from the start up to
// the closing element or, for an open run, up to the next start.
void mat_face_marker_points(const FaceEntry& face, WorldPoint* centre, WorldPoint* tip) {
  // The walk starts at the face's own polygon start element, so a polygon stored after others in
  // the same object is read from its own start.
  const DrawObject* o = face.owner;
  uint32_t start = uint32_t(face.polygon_start - o->elements);
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (uint32_t i = start; i < o->element_count; ++i) {
    const ElementCode& e = o->elements[i];
    if (i > start && e.code == EL_START) break;
    // Codes above EL_CLOSE and node indices outside the node array are skipped, so they neither
    // move the centre nor count toward n.
    if (e.code == EL_MATERIAL || e.code > EL_CLOSE || e.value >= o->node_count) continue;
    const WorldPoint& p = o->nodes[e.value];
    sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
    ++n;
    if (e.code == EL_CLOSE) break;
  }
  // With no usable node the sum stays zero, so the centre falls at the origin instead of being
  // divided by zero.
  if (n == 0) n = 1;
  *centre = WorldPoint{float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
  double root = 0.5 * std::sqrt(double(face.mirror_divisor));
  // k is the inverse of the root, so the marker is shorter on larger faces: a mirror_divisor of 16
  // gives root 2, k 0.5, and a tip half a normal length behind the centre. A zero divisor gives k
  // 0, putting the tip on the centre.
  double k = root > 0.0 ? 1.0 / root : 0.0;
  *tip = WorldPoint{float(centre->x - face.nx * k), float(centre->y - face.ny * k), float(centre->z - face.nz * k)};
}

FaceBlockTexts mat_face_texts(int entry) {
  // The share is relative to the whole room's area, so a face of 10 in a room of 200 shows 5.0%.
  return block_texts(face_absorption(g_face_table[entry]), "%3.1f", "%3.1f", mat_total_absorption().area);
}

FaceBlockTexts mat_material_texts(int material) {
  return block_texts(mat_material_absorption(material), "%7.1f", "%3.1f", mat_total_absorption().area);
}

FaceBlockTexts mat_room_texts() {
  AbsorptionSum total = mat_total_absorption();
  // The room block is its own total, so its share is 100% whenever the area is positive.
  return block_texts(total, "%5.1f", "%5.1f", total.area);
}

// ---------------------------------------------------------------- printout

namespace {

constexpr int LIST_X = 100;
const char* const BAND_TITLES[OCTAVE_BANDS] = {"Sa 125", "Sa 250", "Sa 500", "Sa 1 k", "Sa 2 k", "Sa 4 k", "Sa 8 k"};
const char* const BOX_TITLES[6] = {"Xmin", "Xmax", "Ymin", "Ymax", "Zmin", "Zmax"};

// Column positions from x = 100, in character widths b.
struct Columns {
  int b;
  int number() const { return LIST_X; }
  int area() const { return LIST_X + 5 * b; }
  int share() const { return area() + 11 * b; }
  int material() const { return share() + 9 * b; }
  int box(int i) const { return material() + 13 * b + 7 * b * i; }
  int band(int i) const { return box(5) + 9 * b + 8 * b * i; }
  int right_edge() const { return band(OCTAVE_BANDS - 1) + 8 * b; }
};

struct Printer {
  FacePrintLayout& out;
  Columns c;
  int a;
  double total_area;
  void text(int page, int left, int top, int width, int align, const std::string& s) {
    // Each text cell is a single row, a pixels high.
    out.texts.push_back({page, left, top, left + width, top + a, align, s});
  }
  void line(int page, int x1, int y1, int x2, int y2) { out.lines.push_back({page, x1, y1, x2, y2}); }

  // A title line with the 1-based page number, then the column titles in the band from 2a to 3a +
  // 1, and a frame around the page's rows.
  void header(int page) {
    int b = c.b;
    out.texts.push_back({page, 0, 0, 140 * b, a + 2, FACE_PRINT_CENTRE,
                         "Flächenliste - Seite " + std::to_string(page + 1)});
    int y = 2 * a;
    auto title = [&](int x, int width, int align, const std::string& s) {
      out.texts.push_back({page, x, y, x + width, 3 * a + 1, align, s});
    };
    title(c.number(), 3 * b, FACE_PRINT_LEFT, "Nr.");
    title(c.area(), 9 * b, FACE_PRINT_CENTRE, mat_area_unit());
    title(c.share(), 9 * b, FACE_PRINT_CENTRE, "Anteil");
    title(c.material(), 10 * b, FACE_PRINT_CENTRE, "Material");
    for (int i = 0; i < 6; ++i) title(c.box(i), 6 * b, FACE_PRINT_CENTRE, BOX_TITLES[i]);
    for (int i = 0; i < OCTAVE_BANDS; ++i) title(c.band(i), 7 * b, FACE_PRINT_CENTRE, BAND_TITLES[i]);
    int left = LIST_X - b, right = c.right_edge();
    int above = 2 * a - a / 2, below = 3 * a + 1 + a / 2;
    // The frame's bottom lies half a row below the last of FACE_PRINT_ROWS_PER_PAGE slots; with a
    // = 18 that is 72 × 22 + 72 + 9 = 1665.
    int bottom = FACE_PRINT_ROWS_PER_PAGE * (a + 4) + 4 * a + a / 2;
    // Top rule, rule under the titles, left side, bottom and right side, one after another.
    line(page, right, above, left, above);
    line(page, right, below, left, below);
    line(page, left, above, left, bottom);
    line(page, left, bottom, right, bottom);
    line(page, right, bottom, right, above);
  }

  void row(int page, int y, int k) {
    const FaceEntry& f = g_face_table[k];
    int b = c.b;
    double area = mat_face_area(f);
    char number[16];
    // The number is right-aligned in a cell that starts two characters to the left of the number
    // column.
    std::snprintf(number, sizeof number, "%3d", k + 1);
    text(page, c.number() - 2 * b, y, 5 * b, FACE_PRINT_RIGHT, number);
    text(page, c.area(), y, 9 * b, FACE_PRINT_RIGHT, format("%7.1f", area));
    text(page, c.share(), y, 7 * b, FACE_PRINT_RIGHT,
         format("%3.1f", mat_share_percent(area, total_area)) + "%");
    text(page, c.material(), y, 10 * b, FACE_PRINT_LEFT, material_name(refl_face_material(f)));
    // The face's bounding box, converted from model lengths to the display unit like the areas.
    const float box[6] = {f.x_min, f.x_max, f.y_min, f.y_max, f.z_min, f.z_max};
    for (int i = 0; i < 6; ++i)
      text(page, c.box(i), y, 6 * b, FACE_PRINT_RIGHT, format("%4.1f", units_to_display(box[i], UNIT_LENGTH)));
    AbsorptionSum s = face_absorption(f);
    for (int i = 0; i < OCTAVE_BANDS; ++i) text(page, c.band(i), y, 7 * b, FACE_PRINT_RIGHT, format("%4.1f", s.band[i]));
  }

  void totals(int page, int y) {
    int b = c.b;
    AbsorptionSum total = mat_total_absorption();
    text(page, LIST_X - b, y, 7 * b, FACE_PRINT_CENTRE, "Total");
    text(page, c.area(), y, 9 * b, FACE_PRINT_RIGHT, format("%7.1f", total.area));
    // The unit is drawn in a wider cell on top of the total area, so right alignment places it
    // past the figure's end.
    text(page, c.area(), y, 13 * b, FACE_PRINT_RIGHT, mat_area_unit());
    text(page, c.box(0), y, 14 * b, FACE_PRINT_LEFT, "Sabine Total");
    for (int i = 0; i < OCTAVE_BANDS; ++i)
      text(page, c.band(i), y, 7 * b, FACE_PRINT_RIGHT, format("%4.1f", total.band[i]));
  }
};

}  // namespace

FacePrintLayout mat_layout_face_print(int horz_res) {
  FacePrintLayout out{};
  // Text height a and character width b step with the printer's horizontal resolution: 4600 or
  // more gives 72 and 32, 2300 or more gives 36 and 16, anything lower gives 18 and 8.
  int a = horz_res >= 4600 ? 72 : horz_res >= 2300 ? 36 : 18;
  int b = horz_res >= 4600 ? 32 : horz_res >= 2300 ? 16 : 8;
  out.text_height = a;
  out.char_width = b;
  // The room total is summed once here and reused for each row's share.
  Printer p{out, Columns{b}, a, mat_total_absorption().area};
  int page = 0, slot = 0;
  p.header(0);
  for (int k = 0; k < g_face_count; ++k) {
    // A new page with its own header starts after each 72 rows; 150 faces give rows 0 to 71 on
    // page 0, 72 to 143 on page 1 and six rows on page 2.
    if (slot == FACE_PRINT_ROWS_PER_PAGE) {
      p.header(++page);
      slot = 0;
    }
    p.row(page, 4 * a + slot * (a + 4), k);
    ++slot;
  }
  // The totals follow the last row on the last page; with no faces they sit in the first slot of
  // page 0.
  p.totals(page, 4 * a + slot * (a + 4));
  out.pages = page + 1;
  return out;
}
