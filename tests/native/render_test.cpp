// The renderer's primitives, recorded through the drawing seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cad/obj_store.h"
#include "cad/projection.h"
#include "cad/render.h"
#include "cad/view.h"
#include "speakers/legacy_drawing.h"

namespace {

// One recorded drawing call: its kind, the pen and brush the recorder held when it was made, the
// point count the call reported, whether it asked for a filled shape, its points and any text.
struct Primitive {
  std::string what;  // "polygon", "fill", "polyline", "rect", "line", "text"
  // For "fill" entries brush holds the colour argument of fill_rect, not the current brush; count
  // is the n the caller passed, which the polygon and polyline tests compare with the number of
  // corners.
  int pen, brush, count;
  bool filled;
  std::vector<PolyPoint> points;
  std::string text;
};

// Stands in for the window: every drawing call becomes a Primitive appended to log in call order,
// while the queries answer fixed values: an 800 by 600 client area, no offscreen buffer and raster
// op 13. Tests clear log before each redraw, so indices count from that redraw's first call.
class Recorder : public RenderTarget {
 public:
  std::vector<Primitive> log;
  int client_width() override { return 800; }
  int client_height() override { return 600; }
  void set_pen(int index) override { pen_ = index; }
  int pen() override { return pen_; }
  void set_brush(int index) override { brush_ = index; }
  void set_back_colour(int) override {}
  void set_text_colour(int) override {}
  // The current point is kept only so line_to can record a two-point segment from it; line_to then
  // moves it to its own end, so a chain of line_to calls records consecutive segments.
  void move_to(int x, int y) override { at_ = {x, y}; }
  void line_to(int x, int y) override {
    add("line", 2, false, {at_, {x, y}});
    at_ = {x, y};
  }
  void polyline(const PolyPoint* p, int n) override { add("polyline", n, false, {p, p + n}); }
  void polygon(PolyPoint* p, int n, bool filled) override { add("polygon", n, filled, {p, p + n}); }
  void rect_outline(int l, int t, int r, int b) override { add("rect", 2, false, {{l, t}, {r, b}}); }
  // The recorder's brush index is left unchanged; only the recorded entry takes the colour, which
  // is how the first test reads the background colour 30 from the first fill.
  void fill_rect(int l, int t, int r, int b, int colour) override {
    add("fill", 2, true, {{l, t}, {r, b}});
    log.back().brush = colour;
  }
  void text_out(int x, int y, const char* text) override {
    add("text", 1, false, {{x, y}});
    log.back().text = text;
  }
  // Recorded under the kind "centred", with its box as two points; the last argument is ignored.
  void text_centred(int l, int t, int r, int b, const char* text, int) override {
    add("centred", 2, false, {{l, t}, {r, b}});
    log.back().text = text;
  }
  bool begin_offscreen() override { return false; }
  void end_offscreen() override {}
  void set_raster_op(int) override {}
  int raster_op() override { return 13; }

  // Adds one per matching entry through the bool-to-int conversion; an empty log gives 0.
  int count(const std::string& what) const {
    int n = 0;
    for (const Primitive& p : log) n += p.what == what;
    return n;
  }
  // Returns copies in recording order, so index 0 is the first matching call of the redraw.
  std::vector<Primitive> of(const std::string& what) const {
    std::vector<Primitive> out;
    for (const Primitive& p : log)
      if (p.what == what) out.push_back(p);
    return out;
  }

 private:
  // Snapshots pen_ and brush_ at call time, so each entry shows the pen the renderer had selected
  // for that primitive.
  void add(const char* what, int n, bool filled, std::vector<PolyPoint> pts) {
    log.push_back(Primitive{what, pen_, brush_, n, filled, std::move(pts), ""});
  }
  int pen_ = 0, brush_ = 30;
  PolyPoint at_{0, 0};
};

// Each test starts with an empty object list, default layers and a plan view at scale 10 centred
// on the origin, with the recorder installed as render target. With this set-up the assertions
// show world (x, y) landing at pixel (400 + 10x, 300 - 10y): (10, 10) becomes (500, 200).
class RenderTest : public ::testing::Test {
 protected:
  Recorder rec;
  RenderTarget* previous = nullptr;
  void SetUp() override {
    obj_free_all();
    obj_reset_layers();
    view_reset_host();
    view_new_drawing_defaults();
    view_set_headless_size(864, 648);
    g_view.kind = VIEW_XY;
    g_view.scale = 10.0f;
    g_view.centre_x = 0;
    g_view.centre_y = 0;
    view_relayout();
    // render_set_target returns the target it replaces; TearDown puts that one back so no global
    // keeps pointing at this fixture's recorder.
    previous = render_set_target(&rec);
    // The render references are reset here and in TearDown, so state left by one test's render
    // cannot reach the next.
    g_render_refs = RenderRefs{};
    g_render_refs.first_pick_element = -1;
  }
  void TearDown() override {
    render_set_target(previous);
    obj_free_all();
    g_render_refs = RenderRefs{};
  }
  // The last argument 1 asks for the full redraw; the drag-preview test shows that with 0 no
  // background fill is recorded. Clearing the log first leaves only this redraw's calls.
  void redraw() {
    rec.log.clear();
    render_objects(g_obj_head, g_obj_tail, 1);
  }
};

// Builds one closed face in which element i points at node i: the first element starts the
// outline, the last closes it and those between draw lines. With two nodes the outline is a start
// then a close. The object is appended to the global list, so the next redraw draws it.
DrawObject* add_face(std::initializer_list<WorldPoint> nodes, uint32_t layer = 0, uint32_t colour = 0) {
  uint32_t n = static_cast<uint32_t>(nodes.size());
  DrawObject* o = obj_create(0, n, n);
  o->kind = OBJ_KIND_FACE;
  o->layer = layer;
  o->colour = colour;
  uint32_t i = 0;
  for (const WorldPoint& p : nodes) {
    o->nodes[i] = p;
    o->elements[i] = ElementCode{static_cast<uint16_t>(i == 0 ? EL_START : i + 1 == n ? EL_CLOSE : EL_LINE),
                                 static_cast<uint16_t>(i)};
    ++i;
  }
  obj_append(o);
  return o;
}

// Counter-clockwise seen from +z: back-facing on the XY screen.
DrawObject* ccw_square(float x, uint32_t layer = 0) {
  // At x = 0 this covers pixels 400..500 across and 300..200 up.
  return add_face({{x, 0, 0}, {x + 10, 0, 0}, {x + 10, 10, 0}, {x, 10, 0}}, layer);
}
// The same square with the node order reversed, so it faces the XY screen.
DrawObject* cw_square(float x, uint32_t layer = 0) {
  return add_face({{x, 0, 0}, {x, 10, 0}, {x + 10, 10, 0}, {x + 10, 0, 0}}, layer);
}

TEST_F(RenderTest, FullRedrawClearsDrawsOutlinesAndTheLegend) {
  DrawObject* face = cw_square(0, 0);
  face->colour = 14;
  redraw();
  ASSERT_GE(rec.log.size(), 1u);
  // A full redraw begins by filling the background, here with colour 30.
  EXPECT_EQ(rec.log[0].what, "fill");
  EXPECT_EQ(rec.log[0].brush, 30);
  auto polys = rec.of("polygon");
  ASSERT_EQ(polys.size(), 1u);
  // The outline is drawn in the face's colour as pen and stays unfilled while hidden mode is off.
  EXPECT_EQ(polys[0].pen, 14);
  EXPECT_FALSE(polys[0].filled);
  ASSERT_EQ(polys[0].count, 4);
  EXPECT_EQ(polys[0].points[0].x, 400);
  EXPECT_EQ(polys[0].points[0].y, 300);
  EXPECT_EQ(polys[0].points[2].x, 500);
  EXPECT_EQ(polys[0].points[2].y, 200);
  // Axis legend: "Y" up and "X" right in pen 21.
  auto texts = rec.of("text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Y");
  EXPECT_EQ(texts[1].text, "X");
  // The screen box spans the drawn pixels: its left edge is x 400 and its bottom y 300, the world
  // origin.
  EXPECT_EQ(g_render_screen_box.min_x, 400);
  EXPECT_EQ(g_render_screen_box.max_y, 300);
  EXPECT_EQ(g_view.busy, 0);
}

TEST_F(RenderTest, HiddenModeCullsBackFacesExceptListenerAreas) {
  ccw_square(0, 0);
  cw_square(20, 0);
  ccw_square(30, 1);
  redraw();
  // Wireframe draws all three squares whatever their winding.
  EXPECT_EQ(rec.count("polygon"), 3);
  g_view.hidden_mode = 1;
  redraw();
  auto polys = rec.of("polygon");
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].points[0].x, 600);  // the clockwise room face
  EXPECT_EQ(polys[1].points[0].x, 700);  // the listener area, never culled
}

TEST_F(RenderTest, LoudspeakersLoseTheirBackFacesEvenInWireframe) {
  ccw_square(0, 2);
  cw_square(20, 2);
  redraw();
  ASSERT_EQ(rec.count("polygon"), 1);
  // Only the clockwise square, at pixel 600, survives on layer 2.
  EXPECT_EQ(rec.of("polygon")[0].points[0].x, 600);
}

TEST_F(RenderTest, ADegenerateFaceIsDrawnOnScreenButNotOnThePlotPage) {
  g_view.hidden_mode = 1;
  add_face({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});  // area 0
  redraw();
  EXPECT_EQ(rec.count("polygon"), 1);
  rec.log.clear();
  render_plot_page(g_obj_head, g_obj_tail);
  // The plot page draws outlines with line calls; none is recorded for the zero-area face.
  EXPECT_EQ(rec.count("line"), 0);
}

TEST_F(RenderTest, SelectionPenTinyBoxesAndDragPreview) {
  DrawObject* face = cw_square(0, 0);
  face->attributes |= OBJ_ATTR_SELECTED;
  DrawObject* tiny = add_face({{20, 0, 0}, {20.25f, 0.25f, 0}});  // 2 x 3 pixels
  tiny->kind = OBJ_KIND_POLYLINE;
  redraw();
  // A selected object takes pen 32 instead of its colour.
  EXPECT_EQ(rec.of("polygon")[0].pen, 32);
  auto rects = rec.of("rect");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].points[0].x, 600);
  // The two nodes fall at pixels x 600 to 602.5 and y 300 to 297.5, so the renderer records a
  // rectangle from x 600 to 602 in place of the polyline.
  EXPECT_EQ(rects[0].points[1].x, 602);
  EXPECT_EQ(rec.count("polyline"), 0);
  g_view.drag_preview = 1;
  redraw();
  EXPECT_EQ(rec.count("polygon"), 0) << "the preview shows the selected face";
  rec.log.clear();
  // Drawing the face alone, with the last argument 0, records no background fill.
  render_objects(face, face, 0);
  EXPECT_EQ(rec.count("polygon"), 1) << "drawn alone over what is there";
  EXPECT_EQ(rec.count("fill"), 0);
}

TEST_F(RenderTest, HiddenObjectsAndObjectsOutsideTheWindowAreSkipped) {
  DrawObject* hidden = cw_square(0, 0);
  hidden->attributes |= OBJ_ATTR_LAYER_HIDDEN;
  // At scale 10, x = 100 maps to pixel 1400, right of the 800-pixel client, so nothing of it is
  // drawn.
  cw_square(100, 0);  // pixels 1400 and beyond
  redraw();
  EXPECT_EQ(rec.count("polygon"), 0);
}

TEST_F(RenderTest, NodeBoxesOnTheCurrentLayerOnly) {
  cw_square(0, 0);
  cw_square(20, 7);
  g_view.node_boxes = 1;
  g_view.current_layer = 0;
  redraw();
  auto rects = rec.of("rect");
  // Only the square on the current layer 0 gets boxes, one per node, in pen 19; each box reaches 2
  // pixels either side of its node, 398..402 around x 400.
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0].pen, 19);
  EXPECT_EQ(rects[0].points[0].x, 398);
  EXPECT_EQ(rects[0].points[1].x, 402);
}

TEST_F(RenderTest, OpenChainsArePolylinesAndBadNodeNumbersAreIgnored) {
  // Here obj_create allots 3 nodes and 5 elements.
  DrawObject* o = obj_create(0, 3, 5);
  o->kind = OBJ_KIND_POLYLINE;
  o->nodes[0] = {0, 0, 0};
  o->nodes[1] = {10, 0, 0};
  o->nodes[2] = {10, 10, 0};
  o->elements[0] = {EL_START, 0};
  o->elements[1] = {EL_LINE, 1};
  o->elements[2] = {EL_LINE, 77};  // no such node
  o->elements[3] = {EL_LINE, 2};
  o->elements[4] = {EL_START, 2};  // a single point is not drawn
  obj_append(o);
  redraw();
  auto lines = rec.of("polyline");
  ASSERT_EQ(lines.size(), 1u);
  // Element 77 is skipped, so the chain runs through nodes 0, 1 and 2: three points.
  EXPECT_EQ(lines[0].count, 3);
}

TEST_F(RenderTest, CommentIsCentredAtTheBottom) {
  std::strcpy(g_view.comment, "Saal 1");
  redraw();
  auto c = rec.of("centred");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].text, "Saal 1");
  // The comment's box spans the last 16 rows of the 600-row client.
  EXPECT_EQ(c[0].points[0].y, 584);
  EXPECT_EQ(c[0].points[1].y, 600);
}

TEST_F(RenderTest, AxisCrossIn3dKeepsItsSizeWhateverTheZoom) {
  DrawObject* cross = obj_create(0, 20, 2);
  for (int i = 0; i < 20; ++i) cross->nodes[i] = {0, 0, 0};
  cross->nodes[0] = {10, 0, 0};
  // Node 18 is the cross's origin and node 0 lies 10 units along x, so the single element pair
  // draws one line from the one to the other.
  cross->elements[0] = {EL_START, 18};
  cross->elements[1] = {EL_LINE, 0};
  g_axis_cross = cross;
  g_view.kind = VIEW_3D;
  g_view.angle_3d_a = 0;
  g_view.angle_3d_b = 0;
  // At scale 5 and at scale 500 the line lands on the same pixels, 45 from the left and 45 above
  // the bottom, at 2 pixels per symbol unit.
  for (float scale : {5.0f, 500.0f}) {
    g_view.scale = scale;
    view_relayout();
    redraw();
    auto lines = rec.of("line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0].x, 45);
    EXPECT_EQ(lines[0].points[0].y, 555);
    EXPECT_EQ(lines[0].points[1].x, 65);  // 10 units of the symbol: 20 pixels
    EXPECT_EQ(lines[0].points[1].y, 555);
  }
  // The global pointer is cleared before the object is freed.
  g_axis_cross = nullptr;
  obj_free(cross);
}

// The program's own axis cross: the built-in drawing, its axis nodes hidden
// as at start-up.
DrawObject* built_in_axis_cross() {
  const char* generated = std::getenv("ORV_GENERATED");
  // Returns nullptr when ORV_GENERATED is unset or the file cannot be opened; the callers then
  // fail on their ASSERT_NE.
  if (!generated) return nullptr;
  FILE* f = std::fopen((std::string(generated) + "/XYZ_CROSS.bin").c_str(), "rb");
  if (!f) return nullptr;
  // Reads at most 100000 bytes, then shrinks the buffer to the count read, so the parser sees only
  // file data.
  std::vector<uint8_t> data(100000);
  data.resize(std::fread(data.data(), 1, data.size(), f));
  std::fclose(f);
  DrawObject* cross = legacy_block_from_resource_bytes(data.data(), data.size());
  if (cross) cross->node_count -= 2;
  return cross;
}

// The built-in axis cross stands about 30 pixels tall and wide in the 3D
// view: readable, like the corner of the other views.
TEST_F(RenderTest, BuiltInAxisCrossIsReadableIn3d) {
  DrawObject* cross = built_in_axis_cross();
  ASSERT_NE(cross, nullptr);
  ASSERT_GT(cross->node_count, 18u);
  EXPECT_EQ(cross->nodes[18].x, 0.0f);  // the origin the renderer draws from
  EXPECT_EQ(cross->nodes[18].z, 0.0f);
  g_axis_cross = cross;
  g_view.kind = VIEW_3D;
  struct Angles {
    float a, b;
  } views[] = {{0.0f, 0.0f}, {0.6f, 0.5f}, {-0.9f, 2.2f}};
  // For each angle pair the extent of every recorded line is measured.
  for (const Angles& v : views) {
    g_view.angle_3d_a = v.a;
    g_view.angle_3d_b = v.b;
    view_relayout();
    redraw();
    // The sentinels of plus and minus 2^20 give way to the first line's end points.
    int min_x = 1 << 20, max_x = -(1 << 20), min_y = 1 << 20, max_y = -(1 << 20);
    for (const Primitive& p : rec.log) {
      if (p.what != "line") continue;
      for (const PolyPoint& q : p.points) {
        min_x = std::min(min_x, q.x), max_x = std::max(max_x, q.x);
        min_y = std::min(min_y, q.y), max_y = std::max(max_y, q.y);
      }
    }
    SCOPED_TRACE(testing::Message() << "angles " << v.a << " " << v.b);
    EXPECT_GE(std::max(max_x - min_x, max_y - min_y), 30);
    // The smaller side only needs 12 pixels, so a cross seen nearly edge-on still passes.
    EXPECT_GE(std::min(max_x - min_x, max_y - min_y), 12);
    EXPECT_LE(std::max(max_x - min_x, max_y - min_y), 90);  // still a corner symbol
  }
  g_axis_cross = nullptr;
  obj_free(cross);
}

// On the plot page the axes of the plane views lie along the page from
// (150, page height - 150), 80 pixels long; each axis of the view has its
// letter beyond its tip, upright and legible (a good 30 pixels each way),
// not the edge-on line of a letter drawn in another plane, and the axis
// that points at the viewer has none.
TEST_F(RenderTest, PlotPageAxisLettersAreLegibleInEveryPlaneView) {
  DrawObject* cross = built_in_axis_cross();
  ASSERT_NE(cross, nullptr);
  g_axis_cross = cross;
  add_face({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}})->attributes |= OBJ_ATTR_LAYER_HIDDEN;  // a page of its own
  // The axes' origin in the 600-row client: (150, 450).
  const int ox = 150, oy = 600 - 150;
  struct Box {
    // Starts inverted, so a box that nothing was added to keeps min above max; the last
    // expectation for each view relies on this to mean nothing was drawn there.
    int min_x = 1 << 20, max_x = -(1 << 20), min_y = 1 << 20, max_y = -(1 << 20);
    void add(const PolyPoint& p) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
  };
  for (int16_t kind : {VIEW_XY, VIEW_YZ, VIEW_XZ}) {
    g_view.kind = kind;
    view_relayout();
    rec.log.clear();
    render_plot_page(g_obj_head, g_obj_tail);
    Box right, up, elsewhere;  // beyond the horizontal axis' tip, the vertical one's, the rest
    for (const Primitive& p : rec.of("line")) {
      // A line is a letter stroke when both ends lie more than 84 pixels past the origin, to the
      // right or upward, beyond the tip of an 80-pixel axis.
      bool beyond_right = p.points[0].x > ox + 84 && p.points[1].x > ox + 84;
      bool beyond_up = p.points[0].y < oy - 84 && p.points[1].y < oy - 84;
      // An axis is a horizontal or vertical line whose first end lies within 80 pixels of the
      // origin, counting x and y distances together; any other point within 70 pixels is something
      // drawn about the origin.
      bool on_axis = (p.points[0].y == p.points[1].y || p.points[0].x == p.points[1].x) &&
                     std::abs(p.points[0].x - ox) + std::abs(p.points[0].y - oy) <= 80;
      for (const PolyPoint& q : p.points) {
        if (beyond_right) right.add(q);
        else if (beyond_up) up.add(q);
        else if (!on_axis && std::hypot(q.x - ox, q.y - oy) < 70) elsewhere.add(q);
      }
    }
    SCOPED_TRACE(testing::Message() << "view " << kind);
    for (const Box* letter : {&right, &up}) {
      // Each letter box must be 30 to 60 pixels wide and at least 30 tall.
      EXPECT_GE(letter->max_x - letter->min_x, 30);
      EXPECT_GE(letter->max_y - letter->min_y, 30);
      EXPECT_LE(letter->max_x - letter->min_x, 60);
    }
    EXPECT_GT(elsewhere.min_x, elsewhere.max_x) << "nothing drawn about the origin but the two axes";
  }
  g_axis_cross = nullptr;
  obj_free(cross);
}

// Eye view from the origin, with view_set_angles run before view_update_rotation; the walls below
// stand across +x, square to the view.
class EyeRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    g_view.kind = VIEW_EYE;
    g_view.eye_point = {0, 0, 0};
    view_set_angles();
    view_update_rotation();
  }
  // A square across the view at distance x, facing the eye (drawn with sign +1).
  DrawObject* wall(float x, float half, uint32_t layer = 0) {
    return add_face({{x, -half, -half}, {x, -half, half}, {x, half, half}, {x, half, -half}}, layer);
  }
};

TEST_F(EyeRenderTest, HiddenModeDrawsFarFirstSoTheNearFaceCovers) {
  g_view.hidden_mode = 1;
  wall(5, 1);   // near, first in the list
  wall(20, 8);  // far
  redraw();
  auto polys = rec.of("polygon");
  ASSERT_EQ(polys.size(), 2u);
  // In hidden mode the eye polygons are filled, so a later, nearer one covers an earlier one.
  EXPECT_TRUE(polys[0].filled);
  // Sorted far first: these depths run 1000 per unit of distance, so 20 units give 20000.
  EXPECT_EQ(render_eye_polygons()[0].depth_max, 20000);
  EXPECT_EQ(render_eye_polygons()[1].depth_max, 5000);
  EXPECT_EQ(polys[0].brush, 8);  // room faces
}

TEST_F(EyeRenderTest, ListenerAreasAreNeverDrawnAndBackFacesAreCulled) {
  wall(5, 1, 1);
  add_face({{6, 1, -1}, {6, 1, 1}, {6, -1, 1}, {6, -1, -1}});  // turned away
  redraw();
  // Both the listener area on layer 1 and the face turned away are left out, so neither reaches
  // the polygon list.
  EXPECT_EQ(rec.count("polygon"), 0);
  EXPECT_EQ(render_eye_polygon_count(), 0);
}

TEST_F(EyeRenderTest, EqualFarDepthsSortByTheNearDepth) {
  // The third field is the far depth and the fourth the near one: c's larger far depth sorts it
  // first, and with equal far depths b's larger near depth puts it before a.
  EyePolygon a{nullptr, 0, 100, 10}, b{nullptr, 0, 100, 50}, c{nullptr, 0, 200, 0};
  EXPECT_LT(render_compare_depth(c, a), 0);
  EXPECT_LT(render_compare_depth(b, a), 0);
  EXPECT_GT(render_compare_depth(a, b), 0);
  EXPECT_EQ(render_compare_depth(a, a), 0);
}

TEST_F(EyeRenderTest, PolygonsBeyondTheListCapacityAreNotDrawn) {
  // One body of 4097 small triangles facing the eye.
  const uint32_t polygons = MAX_EYE_POLYGONS + 1;
  // Three elements per triangle, every triangle over the same three nodes.
  DrawObject* body = obj_create(0, 3, polygons * 3);
  body->kind = OBJ_KIND_BODY;
  body->nodes[0] = {10, -0.5f, -0.5f};
  body->nodes[1] = {10, -0.5f, 0.5f};
  body->nodes[2] = {10, 0.5f, 0.5f};
  for (uint32_t i = 0; i < polygons; ++i) {
    body->elements[3 * i] = {EL_START, 0};
    body->elements[3 * i + 1] = {EL_LINE, 1};
    body->elements[3 * i + 2] = {EL_CLOSE, 2};
  }
  obj_append(body);
  redraw();
  // The list stops at its capacity; the extra triangle is neither listed nor drawn.
  EXPECT_EQ(render_eye_polygon_count(), MAX_EYE_POLYGONS);
  EXPECT_EQ(rec.count("polygon"), MAX_EYE_POLYGONS);
}

TEST_F(EyeRenderTest, LoudspeakerFacesUseTheOppositeOrientation) {
  wall(5, 1, 2);
  redraw();
  // On layer 2 a wall facing the eye is culled, while the face turned away is drawn, with brush 3.
  EXPECT_EQ(rec.count("polygon"), 0);
  obj_free_all();
  add_face({{6, 1, -1}, {6, 1, 1}, {6, -1, 1}, {6, -1, -1}}, 2);
  redraw();
  ASSERT_EQ(rec.count("polygon"), 1);
  EXPECT_EQ(rec.of("polygon")[0].brush, 3);
}

}  // namespace

namespace {

// An object read from a file may carry more nodes than the screen-point
// buffer holds: the nodes beyond it are left out, nothing is written past it.
TEST_F(RenderTest, NodesBeyondTheScreenPointBufferAreLeftOut) {
  const uint32_t nodes = MAX_SCREEN_POINTS + 600;
  DrawObject* o = obj_create(0, nodes, 3);
  o->kind = OBJ_KIND_POLYLINE;
  for (uint32_t i = 0; i < nodes; ++i) o->nodes[i] = {static_cast<float>(i % 50), 0, 0};
  o->elements[0] = {EL_START, 0};
  o->elements[1] = {EL_LINE, 10};
  // The last element points at the final node, which lies beyond the buffer.
  o->elements[2] = {EL_LINE, static_cast<uint16_t>(nodes - 1)};
  obj_append(o);
  redraw();
  // Projection stops at the buffer size.
  EXPECT_EQ(g_projected_count, MAX_SCREEN_POINTS);
  auto lines = rec.of("polyline");
  ASSERT_EQ(lines.size(), 1u);
  // Only nodes 0 and 10 are drawn; the element naming the node beyond the buffer adds no point.
  EXPECT_EQ(lines[0].count, 2);
  g_view.kind = VIEW_EYE;
  g_view.eye_point = {-5, 0, 0};
  view_set_angles();
  view_update_rotation();
  o->kind = OBJ_KIND_BODY;
  o->elements[2] = {EL_CLOSE, static_cast<uint16_t>(nodes - 1)};
  redraw();  // the eye view walks the same elements
  EXPECT_EQ(render_eye_polygon_count(), 0);
}

}  // namespace
