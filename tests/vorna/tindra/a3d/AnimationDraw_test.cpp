#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Scene.h"
#include "lark/LarkAppBase.h"
#include "vorna/tindra/a3d/Animation.h"

namespace {

using anim_test::Draw;
using anim_test::DrawRecorder;
using anim_test::quad_object;
using anim_test::texture;
using anim_test::triangles_object;
using vorna::math::Matrix4;
using vorna::math::Vector3;
namespace a3d = vorna::tindra::a3d;

const Lark::Color kWhite(255, 255, 255, 255);

// Moves the scenes' quads, which lie above the screen's top, onto the screen.
Matrix4 on_screen() {
  Matrix4 m;
  m.translate(Vector3<float>(100, 100, 0));
  return m;
}

// Each channel of a drawn colour within 2 of the texture's: the rasteriser's tint rounds.
void expect_colour(uint32_t drawn, uint32_t texel) {
  for (int shift : {0, 8, 16, 24})
    EXPECT_NEAR(int((drawn >> shift) & 0xFF), int((texel >> shift) & 0xFF), 2) << shift;
}

// A camera at the origin looking along -y (z up), 90 degrees wide, over a 100 by 100 viewport.
boost::shared_ptr<a3d::Camera> camera() {
  auto c = boost::make_shared<a3d::Camera>();
  c->viewport[2] = 100;
  c->viewport[3] = 100;
  c->fov = 1.5707964f;
  c->near_z = 1;
  c->far_z = 1000;
  return c;
}

void use_camera(a3d::Animation& a, const std::string& name = "cam") {
  a.cameras[name] = camera();
  a.camera_switch = boost::make_shared<a3d::Animation::CameraSwitch>();
  a.camera_switch->add_key(name, 0);
}

// A triangle of three points, drawn with the image.
boost::shared_ptr<a3d::Object> triangle(const Vector3<float> (&p)[3],
                                        const boost::shared_ptr<Lark::Image>& image) {
  auto object = quad_object(0, 0, 1, 0, image);
  object->mesh.set_vertices({{p[0].x, p[0].y, p[0].z, 0, 0, 0},
                             {p[1].x, p[1].y, p[1].z, 1, 0, 0},
                             {p[2].x, p[2].y, p[2].z, 0, 1, 0}});
  object->mesh.set_indices({0, 1, 2});
  return object;
}

class DrawTest : public ::testing::Test {
 protected:
  DrawRecorder screen{800, 600};
  Lark::Graphics g{&screen};
  boost::shared_ptr<Lark::MemoryImage> tex = texture(4, 4);
  a3d::Animation anim;

  void draw(float t = 0, int mode_override = -1, int filter = -1,
            const Lark::Color& colour = kWhite) {
    anim.render_t(g, on_screen(), t, colour, mode_override, filter);
  }
};

TEST_F(DrawTest, ChunksAreBuiltOncePerTime) {
  anim.add_object(quad_object(0, 0, 10, 0, tex));
  anim.get_render_chunks(1);
  const auto* first = anim.chunks.at(0).get();
  anim.get_render_chunks(1);
  EXPECT_EQ(anim.chunks.at(0).get(), first);
  // set_time at the stored time does nothing, even after a change.
  anim.objects[0]->visibility = 0;
  anim.set_time(1);
  anim.get_render_chunks(2);
  EXPECT_TRUE(anim.chunks.empty());
}

TEST_F(DrawTest, ChunkOfAMeshWithoutCamera) {
  auto object = quad_object(10, 20, 5, 3, tex);
  object->material.set_alpha(0.5f);
  object->visibility = 0.5f;
  anim.add_object(object);
  anim.get_render_chunks(0);
  ASSERT_EQ(anim.chunks.size(), 1u);
  const auto& c = *anim.chunks[0];
  EXPECT_FLOAT_EQ(c.alpha, 0.25f);
  EXPECT_FLOAT_EQ(c.depth, 3);
  ASSERT_EQ(c.vertices.size(), 6u);
  // y and z are flipped, then half a pixel taken off x and y.
  EXPECT_FLOAT_EQ(c.vertices[0].x, 9.5f);
  EXPECT_FLOAT_EQ(c.vertices[0].y, -20.5f);
  EXPECT_FLOAT_EQ(c.vertices[0].z, -3);
  EXPECT_FLOAT_EQ(c.vertices[0].rhw, 1);
  EXPECT_FLOAT_EQ(c.vertices[1].x, 14.5f);
}

TEST_F(DrawTest, TextureCoordinatesGoThroughTheMapMatrix) {
  auto object = quad_object(0, 0, 10, 0, tex);
  Matrix4 m;
  m(3, 0) = 0.25f;  // shift u
  m(0, 0) = 2;      // and double it
  object->material.map1().set_texture_matrix(m);
  anim.add_object(object);
  anim.get_render_chunks(0);
  const auto& v = anim.chunks.at(0)->vertices;
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);  // u 0
  EXPECT_FLOAT_EQ(v[1].u, 2.25f);  // u 1
  EXPECT_FLOAT_EQ(v[2].v, 1);
}

TEST_F(DrawTest, MorphChunkBlendsTheKeysAroundTheMorphTime) {
  auto object = quad_object(0, 0, 1, 0, tex);
  object->render_mode = a3d::Object::kDrawMorph;
  a3d::MeshMorph& morph = object->morph;
  morph.key_meshes() = {{{0, 0, 0, 0, 0, 0x00000010}, {10, 0, 0, 1, 0, 0}, {0, 10, 0, 0, 1, 0}},
                        {{4, 0, 0, 0, 0, 0x00000030}, {20, 0, 0, 1, 0, 0}, {0, 30, 0, 0, 1, 0}}};
  morph.indices() = {0, 1, 2};
  morph.track().add_key(0, 0);
  morph.track().add_key(1, 2);
  morph.set_morph_time(1);
  anim.add_object(object);
  anim.get_render_chunks(0);
  const auto& v = anim.chunks.at(0)->vertices;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_FLOAT_EQ(v[0].x, 2 - 0.5f);
  EXPECT_FLOAT_EQ(v[1].x, 15 - 0.5f);
  EXPECT_FLOAT_EQ(v[2].y, -20 - 0.5f);
  EXPECT_EQ(v[0].color, 0x20u);
}

TEST_F(DrawTest, SpriteChunksStandTheFrameUp) {
  auto object = quad_object(0, 0, 1, 0, tex);
  object->render_mode = a3d::Object::kDrawQuad;
  a3d::MapFrame frame;
  frame.full_size[0] = 20;
  frame.full_size[1] = 10;
  frame.offset[0] = 4;
  frame.source_rect[2] = 8;  // 8 by 6 of the full 20 by 10
  frame.source_rect[3] = 6;
  frame.texture_rect[2] = 0.5f;
  frame.texture_rect[3] = 0.25f;
  object->material.map1().frames().push_back(frame);
  anim.add_object(object);
  anim.get_render_chunks(0);
  const auto& v = anim.chunks.at(0)->vertices;
  ASSERT_EQ(v.size(), 6u);
  // Corners (x0, y0) = (-6, -5) and (x1, y1) = (2, 1) in the sprite's plane, turned up into
  // the x-z plane by the quarter turn, so without a camera only x shows on the screen.
  EXPECT_NEAR(v[0].x, -6.5f, 1e-4);
  EXPECT_NEAR(v[0].y, -0.5f, 1e-4);
  EXPECT_NEAR(std::fabs(v[0].z), 5, 1e-4);
  EXPECT_NEAR(v[3].x, 1.5f, 1e-4);
  EXPECT_NEAR(std::fabs(v[3].z), 1, 1e-4);
  EXPECT_FLOAT_EQ(v[3].u, 0.5f);
  EXPECT_FLOAT_EQ(v[3].v, 0.25f);
  EXPECT_EQ(v[0].color, 0u);
}

TEST_F(DrawTest, SpriteWithoutFramesGivesAnEmptyChunk) {
  auto object = quad_object(0, 0, 1, 0, tex);
  object->render_mode = a3d::Object::kDrawQuad;
  anim.add_object(object);
  anim.get_render_chunks(0);
  ASSERT_EQ(anim.chunks.size(), 1u);
  EXPECT_TRUE(anim.chunks[0]->vertices.empty());
  draw();
  EXPECT_TRUE(screen.draws.empty());
}

TEST_F(DrawTest, CameraDropsWhatLiesBehindIt) {
  use_camera(anim);
  // In front (y < 0), behind (y > 0), and one triangle reaching through the eye plane.
  anim.add_object(triangle({{-1, -10, -1}, {1, -10, -1}, {0, -10, 1}}, tex));
  anim.add_object(triangle({{-1, 10, -1}, {1, 10, -1}, {0, 10, 1}}, tex));
  anim.add_object(triangle({{-1, -10, -1}, {1, -10, -1}, {0, 10, 1}}, tex));
  anim.add_object(triangle({{-1, -5, -1}, {1, -5, -1}, {0, -5, 1}}, tex));
  anim.get_render_chunks(0);
  ASSERT_NE(anim.current_camera, nullptr);
  // The chunk behind is dropped and its slot taken by the next one; the straddling triangle
  // is left out of its chunk.
  ASSERT_EQ(anim.chunks.size(), 3u);
  EXPECT_FLOAT_EQ(anim.chunks[0]->depth, 10);
  EXPECT_EQ(anim.chunks[0]->vertices.size(), 3u);
  EXPECT_FLOAT_EQ(anim.chunks[1]->depth, 10);
  EXPECT_TRUE(anim.chunks[1]->vertices.empty());
  EXPECT_FLOAT_EQ(anim.chunks[2]->depth, 5);
  // The centre of the view lands in the middle of the viewport.
  const auto& v = anim.chunks[0]->vertices;
  EXPECT_NEAR((v[0].x + v[1].x) / 2, 49.5f, 1e-3);
  EXPECT_NEAR(v[0].rhw, 0.1f, 1e-6);

  // Without a camera nothing is dropped.
  anim.cameras.clear();
  anim.camera_switch.reset();
  anim.current_camera = nullptr;
  anim.objects_changed();
  anim.get_render_chunks(0);
  EXPECT_EQ(anim.chunks.size(), 4u);
}

TEST_F(DrawTest, ChunksDrawFarthestFirstAndEqualKeysInObjectOrder) {
  auto t1 = texture(4, 4), t2 = texture(4, 4), t3 = texture(4, 4);
  anim.add_object(quad_object(0, 0, 10, 1, t1));
  anim.add_object(quad_object(0, 0, 10, 5, t2));
  anim.add_object(quad_object(0, 0, 10, 1, t3));
  auto hidden = quad_object(0, 0, 10, 9, tex);
  hidden->visibility = 0;
  anim.add_object(hidden);
  draw();
  ASSERT_EQ(screen.draws.size(), 3u);
  EXPECT_EQ(screen.draws[0].texture, t2.get());
  EXPECT_EQ(screen.draws[1].texture, t1.get());
  EXPECT_EQ(screen.draws[2].texture, t3.get());
}

TEST_F(DrawTest, BatchingRule) {
  struct Case {
    const char* what;
    int first, second;  // triangles
    int second_w;       // the second texture's width (4 shares the first texture)
    int calls;
  };
  const Case cases[] = {
      {"1000 is extended by 4000", 1000, 4000, 4, 1},
      {"1000 plus 4001 passes the limit", 1000, 4001, 4, 2},
      {"1001 is never extended", 1001, 1, 4, 2},
      {"a texture not a power of two draws alone", 2, 2, 3, 2},
      {"5001 triangles are not drawn at all", 5001, 1, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawRecorder out(800, 600);
    Lark::Graphics gc(&out);
    a3d::Animation a;
    const auto shared = c.second_w == 4 ? tex : texture(c.second_w, 4);
    a.add_object(triangles_object(c.first, c.second_w == 4 ? tex : shared));
    a.add_object(triangles_object(c.second, shared));
    a.render_t(gc, on_screen(), 0, kWhite, -1, -1);
    EXPECT_EQ(int(out.draws.size()), c.calls);
  }
}

TEST_F(DrawTest, BatchesShareAcrossWrapFlagsAndTakeTheLastChunksFlags) {
  auto a = triangles_object(1, tex), b = triangles_object(1, tex);
  a->material.map1().set_wrap(true, false);
  b->material.map1().set_wrap(false, true);
  anim.add_object(a);
  anim.add_object(b);
  draw();
  ASSERT_EQ(screen.draws.size(), 1u);
  EXPECT_EQ(screen.draws[0].triangles, 2);
  EXPECT_FALSE(screen.draws[0].state.mWrapU);
  EXPECT_TRUE(screen.draws[0].state.mWrapV);
}

TEST_F(DrawTest, BatchesOutsideTheImageAreNotSent) {
  struct Case {
    const char* what;
    float x, y;
    bool drawn;
  };
  // A 10 by 10 quad, placed by the transform; the screen is 800 by 600.
  const Case cases[] = {
      {"left", -20, 10, false},          {"above", 10, -20, false},
      {"right", 801, 10, false},         {"below", 10, 601, false},
      {"inside", 10, 10, true},          {"touching left", -10, 10, true},
      {"touching right", 800, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawRecorder out(800, 600);
    Lark::Graphics gc(&out);
    a3d::Animation a;
    // Screen x runs from transform x - 0.5 to x + 9.5; make the edges land on whole numbers.
    a.add_object(quad_object(0.5f, -10.5f, 10, 0, tex));
    Matrix4 m;
    m.translate(Vector3<float>(c.x, c.y, 0));
    a.render_t(gc, m, 0, kWhite, -1, -1);
    EXPECT_EQ(!out.draws.empty(), c.drawn);
  }
}

TEST_F(DrawTest, ColourAlphaAndModes) {
  auto object = quad_object(0, 0, 10, 0, tex);
  object->material.set_alpha(0.5f);
  object->material.set_diffuse_color(a3d::RgbaF(1, 0.5f, 0, 1));
  object->material.set_draw_mode(Lark::Graphics::DRAWMODE_ADDITIVE);
  anim.add_object(object);
  draw(0, -1, -1, Lark::Color(255, 100, 255, 255));
  ASSERT_EQ(screen.draws.size(), 1u);
  const Draw& d = screen.draws[0];
  EXPECT_EQ(d.colour.mAlpha, 127);
  EXPECT_EQ(d.colour.mRed, 255);
  EXPECT_EQ(d.colour.mGreen, 128 * 100 / 255);
  EXPECT_EQ(d.colour.mBlue, 0);
  EXPECT_EQ(d.mode, Lark::Graphics::DRAWMODE_ADDITIVE);

  screen.draws.clear();
  draw(0, Lark::Graphics::DRAWMODE_MULTIPLY);  // override
  ASSERT_EQ(screen.draws.size(), 1u);
  EXPECT_EQ(screen.draws[0].mode, Lark::Graphics::DRAWMODE_MULTIPLY);
  screen.draws.clear();
  draw(0, -1, Lark::Graphics::DRAWMODE_NORMAL);  // filtered out
  EXPECT_TRUE(screen.draws.empty());
  draw(0, -1, -1, Lark::Color(255, 255, 255, 0));  // no alpha
  EXPECT_TRUE(screen.draws.empty());
}

TEST_F(DrawTest, ContextStateIsRestoredAfterTheDraw) {
  auto object = quad_object(0, 0, 10, 0, tex);
  object->material.set_two_sided(true);
  anim.add_object(object);
  anim.fog.enabled = true;
  anim.fog.density = 0.5f;
  anim.fog.colour = Lark::Color(1, 2, 3, 4);
  g.SetDrawMode(Lark::Graphics::DRAWMODE_MULTIPLY);
  g.SetTintImages(false);
  g.SetTwoSided(false);
  g.SetWrapU(false);
  g.SetWrapV2(false);
  for (bool hardware : {false, true}) {
    SCOPED_TRACE(hardware);
    Lark::LarkAppBase app;
    app.mDisplayIs3D = hardware;
    screen.draws.clear();
    anim.render_ut(g, on_screen(), hardware ? 1.0f : 0.0f, kWhite, -1, -1);
    ASSERT_EQ(screen.draws.size(), 1u);
    const Lark::GraphicsState& during = screen.draws[0].state;
    EXPECT_EQ(screen.draws[0].three_d, hardware);
    EXPECT_TRUE(during.mTintImages);
    EXPECT_TRUE(during.mTwoSided);
    EXPECT_TRUE(during.mFogEnabled);
    EXPECT_EQ(during.mFogColor.mBlue, 3);
    EXPECT_EQ(during.mDrawMode, Lark::Graphics::DRAWMODE_NORMAL);
    EXPECT_EQ(g.GetDrawMode(), Lark::Graphics::DRAWMODE_MULTIPLY);
    EXPECT_FALSE(g.GetTintImages());
    EXPECT_FALSE(g.GetTwoSided());
    EXPECT_FALSE(g.GetWrapU());
    EXPECT_TRUE(g.GetWrapV());
    EXPECT_FALSE(g.GetWrapV2());
    EXPECT_FALSE(g.GetFogEnabled());
    EXPECT_EQ(g.mSecondTexture, nullptr);
  }
}

TEST_F(DrawTest, TheDevicePathDrawsLargeChunksAndFollowsTheDefaultCamera) {
  Lark::LarkAppBase app;
  app.mDisplayIs3D = true;
  anim.render_path = 1;
  anim.add_object(triangles_object(5001, tex));
  anim.render(g, Matrix4(), 0, kWhite);
  ASSERT_EQ(screen.draws.size(), 1u);
  EXPECT_TRUE(screen.draws[0].three_d);
  EXPECT_EQ(screen.draws[0].triangles, 5001);
  // Object-space vertices. The design camera puts object point (0.5, -0.5), which the
  // processor path draws at screen (0, 0), at the top left corner.
  EXPECT_FLOAT_EQ(screen.draws[0].vertices[1].x, 10);
  Vector3<float> corner(0.5f, -0.5f, 0);
  Matrix4 clip = vorna::math::multiply(screen.draws[0].state.mViewMatrix,
                                       screen.draws[0].state.mProjectionMatrix);
  vorna::math::transform_point(corner, clip);
  EXPECT_NEAR(corner.x, -1, 1e-4);
  EXPECT_NEAR(corner.y, 1, 1e-4);

  // On the software display the same call goes through the processor path, which refuses it.
  app.mDisplayIs3D = false;
  screen.draws.clear();
  anim.render(g, on_screen(), 1, kWhite);
  EXPECT_TRUE(screen.draws.empty());
}

TEST_F(DrawTest, DimensionsAndPixelTest) {
  EXPECT_EQ(anim.dimensions(0), vorna::math::BoundsF(0, 0, 0, 0));
  // Invisible objects make no chunks at all.
  auto hidden = quad_object(0, 0, 10, 0, tex);
  hidden->visibility = 0;
  anim.add_object(hidden);
  EXPECT_EQ(anim.dimensions(1), vorna::math::BoundsF(0, 0, 0, 0));
  // Slots cleared by chunks behind the camera keep the start values.
  a3d::Animation behind;
  use_camera(behind);
  behind.add_object(triangle({{-1, 10, -1}, {1, 10, -1}, {0, 10, 1}}, tex));
  EXPECT_EQ(behind.dimensions(0), vorna::math::BoundsF(9999999, 9999999, -999999, -999999));
  EXPECT_EQ(behind.get_pixel(0, 0, 0, true, 1), 0u);

  a3d::Animation shown;
  shown.add_object(quad_object(0.5f, -10.5f, 10, 0, texture(4, 4, 0xFF112233)));
  EXPECT_EQ(shown.dimensions(0), vorna::math::BoundsF(0, 0, 10, 10));
  expect_colour(shown.get_pixel(5, 5, 0, true, 1), 0xFF112233u);
  EXPECT_EQ(shown.get_pixel(10, 5, 0, true, 1), 0u);  // right edge
  EXPECT_EQ(shown.get_pixel(5, 10, 0, true, 1), 0u);  // bottom edge
  // Path-1 files on the 3-D display are tested through the same geometry.
  Lark::LarkAppBase app;
  app.mDisplayIs3D = true;
  shown.render_path = 1;
  expect_colour(shown.get_pixel(5, 5, 0, true, 1), 0xFF112233u);
  expect_colour(shown.get_pixel(5, 5, 0, false, 1), 0xFF112233u);
}

TEST_F(DrawTest, DisplayPixelTestKeepsOneTargetUntilReleased) {
  a3d::Animation shown;
  shown.add_object(quad_object(0.5f, -10.5f, 10, 0, texture(4, 4, 0xFF445566)));
  int made = 0;
  a3d::set_hit_test_target_factory([&made]() -> Lark::Image* {
    ++made;
    return new Lark::MemoryImage();
  });
  expect_colour(shown.get_pixel(5, 5, 0, false, 1), 0xFF445566u);
  expect_colour(shown.get_pixel(2, 2, 0, false, 1), 0xFF445566u);
  EXPECT_EQ(made, 1);
  a3d::release_hit_test_target();
  expect_colour(shown.get_pixel(5, 5, 0, false, 1), 0xFF445566u);
  EXPECT_EQ(made, 2);
  a3d::release_hit_test_target();
  a3d::release_hit_test_target();  // nothing left: harmless
  a3d::set_hit_test_target_factory({});
}

TEST_F(DrawTest, CameraSwitch) {
  use_camera(anim, "a");
  anim.cameras["b"] = camera();
  anim.camera_switch->add_key("b", 1);
  anim.camera_switch->add_key("none", 2);
  anim.set_time(0);
  EXPECT_EQ(anim.current_camera, anim.cameras["a"].get());
  anim.set_time(1.5f);
  EXPECT_EQ(anim.current_camera, anim.cameras["b"].get());
  EXPECT_EQ(anim.last_camera_name, "b");
  anim.set_time(2);
  EXPECT_EQ(anim.current_camera, nullptr);
  EXPECT_EQ(anim.last_camera_name, "none");
  // A value equal to the current name changes nothing, even when the map changed since.
  anim.cameras["none"] = camera();
  anim.set_time(3);
  EXPECT_EQ(anim.current_camera, nullptr);
  // A switch without keys leaves no camera.
  anim.camera_switch = boost::make_shared<a3d::Animation::CameraSwitch>();
  anim.current_camera = anim.cameras["a"].get();
  anim.set_time(4);
  EXPECT_EQ(anim.current_camera, nullptr);
}

TEST(PlayTime, TakesTheLatestEndOfTheTimedParts) {
  a3d::Animation anim;
  EXPECT_EQ(anim.play_time(), 0);
  auto object = quad_object(0, 0, 1, 0, texture(2, 2));
  object->transformation.start_time = 0;
  object->transformation.end_time = 0;  // spans nothing
  object->discrete_transformation.start_time = 0;
  object->discrete_transformation.end_time = 9;  // not in use
  anim.add_object(object);
  EXPECT_EQ(anim.play_time(), 0);
  object->transformation.end_time = 2;
  EXPECT_EQ(anim.play_time(), 2);
  object->uses_discrete_transformation = true;
  EXPECT_EQ(anim.play_time(), 9);

  // The switch counts with its stored times and the camera its last key names.
  anim.camera_switch = boost::make_shared<a3d::Animation::CameraSwitch>();
  anim.camera_switch->add_key("early", 0);
  anim.camera_switch->add_key("late", 1);
  anim.camera_switch->set_times(0, 12);
  EXPECT_EQ(anim.play_time(), 12);
  auto early = camera(), late = camera();
  early->transformation.end_time = 50;
  late->transformation.end_time = 30;
  anim.cameras["early"] = early;
  anim.cameras["late"] = late;
  EXPECT_EQ(anim.play_time(), 30);
  // A null camera entry is skipped.
  anim.cameras["late"].reset();
  EXPECT_EQ(anim.play_time(), 12);
  // A switch without keys adds nothing.
  anim.camera_switch = boost::make_shared<a3d::Animation::CameraSwitch>();
  EXPECT_EQ(anim.play_time(), 9);
}

TEST_F(DrawTest, MovedShapeShowsAfterObjectsChanged) {
  // Nine quads of a frame, drawn at time 0; then moved.
  for (int i = 0; i < 9; ++i)
    anim.add_object(quad_object(float(i % 3) * 10, float(i / 3) * 10, 10, 0, tex));
  anim.objects_changed();
  EXPECT_EQ(anim.dimensions(0), vorna::math::BoundsF(-0.5f, -30.5f, 29.5f, -0.5f));
  for (const auto& object : anim.objects)
    object->transformation.set_translation(Vector3<float>(100, 0, 0));
  EXPECT_EQ(anim.dimensions(0).left, -0.5f);  // the cache still holds time 0
  anim.objects_changed();
  EXPECT_EQ(anim.dimensions(0), vorna::math::BoundsF(99.5f, -30.5f, 129.5f, -0.5f));
}

}  // namespace
