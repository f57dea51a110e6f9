/*
 * Tests the Graphics drawing context: its defaults, copying and save/restore of state, and how
 * fills, outlines, lines, image draws, nine-patches, transforms and text are clipped, translated
 * and turned into calls on the destination image. Each draw lands on a RecordingImage, which logs
 * every call as a string: the call name, the image label from `names`, positions, rectangles, the
 * colour in hex and the draw mode. It also keeps the last context that registered with it.
 * TextTest draws through a FixedFont that logs each run as text@x,y#colour, with characters 10
 * wide, as the expected strings show.
 */
#include "lark/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <functional>

#include "lark/graphics/MemoryImage.h"

#include "lark/graphics/recording_image_fixture.h"

namespace Lark {
namespace {

using Calls = std::vector<std::string>;

class GraphicsTest : public ::testing::Test {
 protected:
  // `names` gives the labels that appear in the logged strings. src is 10 by 10, so its whole
  // source rectangle logs as (0,0,10,10).
  GraphicsTest() : dest(100, 100), src(10, 10) { dest.names = {{&src, "src"}, {&dest, "dest"}}; }
  RecordingImage dest;
  RecordingImage src;
};

TEST_F(GraphicsTest, NewContextStartsFromTheDefaultsAndRecordsItself) {
  Graphics g(&dest);
  EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
  EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
  EXPECT_EQ(dest.mLastContext, &g);
  EXPECT_TRUE(g.GetColorCodes());
  EXPECT_TRUE(g.GetTwoSided());
  EXPECT_TRUE(g.GetWrapU() && g.GetWrapV() && g.GetWrapU2() && g.GetWrapV2());
  EXPECT_EQ(g.mSrcBlend, 5);
  EXPECT_EQ(g.mDestBlend, 6);
  EXPECT_EQ(g.mColorOp, 4);

  // A context with no destination still hands back a destination object, but its clip is empty, so
  // nothing it draws can land anywhere.
  Graphics nowhere(nullptr);
  ASSERT_NE(nowhere.GetDestImage(), nullptr);
  EXPECT_EQ(nowhere.mClipRect, Rect(0, 0, 0, 0));
}

TEST_F(GraphicsTest, CopiesTakeTheStateButNotTheSavedStates) {
  Graphics g(&dest);
  g.Translate(5, 6);
  g.SetColor(Color(1, 2, 3));
  g.SaveState();
  // The copy registers itself with the destination and keeps the translation and colour, but its
  // saved-state stack starts empty.
  Graphics copy(g);
  EXPECT_EQ(dest.mLastContext, &copy);
  EXPECT_EQ(copy.mTransX, 5);
  EXPECT_EQ(copy.GetColor(), Color(1, 2, 3));
  copy.Translate(1, 1);
  copy.RestoreState();  // empty stack: nothing changes
  // 5 + 1 = 6 survives, because the restore on the copy's empty stack changed nothing.
  EXPECT_EQ(copy.mTransX, 6);

  g.Translate(10, 10);
  g.SetColor(Color(9, 9, 9));
  // This restore pops the state saved at SaveState: translation 5 and colour (1,2,3), undoing the
  // later Translate and SetColor.
  g.RestoreState();
  EXPECT_EQ(g.mTransX, 5);
  EXPECT_EQ(g.GetColor(), Color(1, 2, 3));
  g.RestoreState();
  EXPECT_EQ(g.mTransX, 5);
}

TEST_F(GraphicsTest, FillsAndOutlines) {
  struct Case {
    const char* name;
    std::function<void(Graphics&)> draw;
    Calls expected;
  };
  // Each case draws in the default opaque black, and the trailing number in each log is the draw
  // mode. Outlines include their far edge, so DrawRect(90,90,9,9) ends at 99 and stays one call.
  // At -5 the left side falls wholly outside the clip and is dropped, leaving three clipped fills:
  // top, bottom and the right column at x = 4.
  const Case cases[] = {
      {"fill inside",
       [](Graphics& g) { g.FillRect(1, 2, 3, 4); },
       {"FillRect (1,2,3,4) #ff000000 0"}},
      {"fill partly outside the clip",
       [](Graphics& g) { g.FillRect(Rect(-5, 90, 20, 20)); },
       {"FillRect (0,90,15,10) #ff000000 0"}},
      {"transparent fill",
       [](Graphics& g) {
         // A colour with alpha 0 makes no call on the image at all.
         g.SetColor(Color(255, 0, 0, 0));
         g.FillRect(1, 2, 3, 4);
       },
       {}},
      {"transparent outline",
       [](Graphics& g) {
         g.SetColor(Color(255, 0, 0, 0));
         g.DrawRect(1, 2, 3, 4);
       },
       {}},
      {"outline inside: one call",
       [](Graphics& g) { g.DrawRect(0, 0, 9, 9); },
       {"DrawRect (0,0,9,9) #ff000000 0"}},
      {"outline touching the far edges",
       [](Graphics& g) { g.DrawRect(90, 90, 9, 9); },
       {"DrawRect (90,90,9,9) #ff000000 0"}},
      {"outline half outside: four clipped fills",
       [](Graphics& g) { g.DrawRect(-5, 0, 9, 9); },
       {"FillRect (0,0,5,1) #ff000000 0", "FillRect (0,9,5,1) #ff000000 0",
        "FillRect (4,1,1,8) #ff000000 0"}},
      {"translated and additive",
       [](Graphics& g) {
         // Translation moves the rectangle; the additive mode shows as 1 at the end of the log.
         g.Translate(10, 20);
         g.SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
         g.FillRect(0, 0, 5, 5);
       },
       {"FillRect (10,20,5,5) #ff000000 1"}},
      {"clip narrowed by a translated rectangle",
       [](Graphics& g) {
         g.Translate(10, 10);
         // The clip rectangle is translated too, giving (10,10,20,20). The fill from (0,0) is cut
         // to exactly that.
         g.ClipRect(0, 0, 20, 20);
         g.FillRect(-10, -10, 100, 100);
         // ResetClip restores the whole image but keeps the translation. 85 + 10 = 95, cut at 100,
         // gives (95,95,5,5).
         g.ResetClip();
         g.FillRect(85, 85, 100, 100);
       },
       {"FillRect (10,10,20,20) #ff000000 0", "FillRect (95,95,5,5) #ff000000 0"}},
      {"a limited context: a reset clip, its copies' too, comes back to the limit",
       [](Graphics& g) {
         g.Translate(10, 10);
         // A limit becomes the floor for ResetClip. Copies inherit it, so the copy's reset also
         // returns to (10,10,20,20) rather than the whole image.
         g.LimitClip(0, 0, 20, 20);
         g.ResetClip();
         g.FillRect(-10, -10, 100, 100);
         Graphics copy(g);
         copy.ClipRect(5, 5, 5, 5);
         copy.ResetClip();
         copy.FillRect(-10, -10, 100, 100);
       },
       {"FillRect (10,10,20,20) #ff000000 0", "FillRect (10,10,20,20) #ff000000 0"}},
  };
  // Each case gets a fresh image and context, so logs and state never carry over between cases.
  for (const Case& c : cases) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    c.draw(g);
    EXPECT_EQ(image.calls, c.expected) << c.name;
  }
}

TEST_F(GraphicsTest, LinesAreClippedToTheInsideOfTheClip) {
  struct Case {
    int x1, y1, x2, y2;
    Calls expected;
  };
  // Endpoints are clipped to 0..99. A line whose ends arrive swapped is logged left to right. A
  // line lying wholly outside, including on x = 100, makes no call.
  const Case cases[] = {
      {-10, 5, 10, 5, {"DrawLine 0,5 10,5"}},
      {50, 50, 200, 50, {"DrawLine 50,50 99,50"}},
      {200, 50, 50, 50, {"DrawLine 50,50 99,50"}},  // swapped so that x1 <= x2
      {-20, 0, -5, 50, {}},
      {0, -10, 0, -1, {}},
      {0, 0, 0, 200, {"DrawLine 0,0 0,99"}},
      {-50, -50, 150, 150, {"DrawLine 0,0 99,99"}},
      {100, 0, 100, 50, {}},  // the right edge is exclusive
  };
  for (const Case& c : cases) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.DrawLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(image.calls, c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(GraphicsTest, ImagePositionsTruncateTowardZero) {
  struct Case {
    float translation;
    int x;
    const char* expected;
  };
  // The translated position is truncated toward zero: 5.7 gives 5, 4.3 gives 4, and -2.5 gives -2.
  // At -2 the first two source columns are cut, leaving (2,0,8,10) drawn at 0.
  const Case cases[] = {
      {0.7f, 5, "Blt src 5,0 (0,0,10,10) #ffffffff 0"},
      {-0.7f, 5, "Blt src 4,0 (0,0,10,10) #ffffffff 0"},
      {0.5f, -3, "Blt src 0,0 (2,0,8,10) #ffffffff 0"},  // at -2, the left 2 columns clipped
  };
  for (const Case& c : cases) {
    dest.calls.clear();
    Graphics g(&dest);
    // The fractional translation is set on the field directly.
    g.mTransX = c.translation;
    g.DrawImage(&src, c.x, 0);
    EXPECT_EQ(dest.calls, Calls{c.expected}) << c.translation << " " << c.x;
  }
}

TEST_F(GraphicsTest, ImageDrawsConvertByTheState) {
  struct Case {
    const char* name;
    std::function<void(Graphics&, Image*)> draw;
    Calls expected;
  };
  // A draw at x = 100 starts on the exclusive right edge. At (95,-4), four rows are cut from the
  // top and all but 5 columns from the right.
  const Case cases[] = {
      {"outside the clip", [](Graphics& g, Image* i) { g.DrawImage(i, 100, 0); }, {}},
      {"partly inside",
       [](Graphics& g, Image* i) { g.DrawImage(i, 95, -4, Rect(0, 0, 10, 10)); },
       {"Blt src 95,0 (0,4,5,6) #ffffffff 0"}},
      {"tinted",
       [](Graphics& g, Image* i) {
         // Only with tinting on does the context colour reach the blit, as #4010203. Untinted
         // draws log white.
         g.SetColor(Color(1, 2, 3, 4));
         g.SetTintImages(true);
         g.DrawImage(i, 0, 0);
       },
       {"Blt src 0,0 (0,0,10,10) #4010203 0"}},
      {"scaled about an origin",
       [](Graphics& g, Image* i) {
         // Positions scale about the origin: 100 + (110 - 100) * 2 = 120, and the size doubles to
         // 20. The last rectangle in a StretchBlt log is the clip.
         g.mScaleX = g.mScaleY = 2;
         g.mScaleOrigX = g.mScaleOrigY = 100;
         g.DrawImage(i, 110, 110);
       },
       {"StretchBlt src (120,120,20,20) (0,0,10,10) (0,0,100,100) #ffffffff"}},
      {"stretched",
       [](Graphics& g, Image* i) {
         g.Translate(1, 1);
         g.SetNearestStretch(true);
         g.DrawImage(i, 2, 3, 40, 50);
       },
       {"StretchBlt src (3,4,40,50) (0,0,10,10) (0,0,100,100) #ffffffff nearest"}},
      {"at a float position",
       [](Graphics& g, Image* i) {
         g.mTransX = 0.25f;
         // The float draw adds the float translation: 1.5 + 0.25 = 1.75.
         g.DrawImageAtFloat(i, 1.5f, 2.5f);
       },
       {"BltFloat src 1.75,2.5 (0,0,10,10) (0,0,100,100)"}},
      {"rotated",
       [](Graphics& g, Image* i) { g.DrawImageWithRotation(i, 3, 4, 0.5, 5, 6); },
       {"BltWithRotation src 3,4 (0,0,10,10) 0.5 5,6"}},
      {"mirrored, left 3 columns clipped",
       [](Graphics& g, Image* i) { g.DrawImageFlipped(i, -3, 0, Rect(0, 0, 10, 10), true); },
       {"BltFlipped src 0,0 (0,0,7,10) #ffffffff"}},
      {"mirrored, right 3 columns clipped",
       [](Graphics& g, Image* i) { g.DrawImageFlipped(i, 93, 0, Rect(0, 0, 10, 10), true); },
       {"BltFlipped src 93,0 (3,0,7,10) #ffffffff"}},
      {"mirrored and stretched",
       [](Graphics& g, Image* i) {
         // For mirrored draws, dest columns cut on the left remove the source's right columns,
         // giving (0,0,7,10) at x = -3. Dest columns cut on the right remove its left ones, giving
         // (3,0,7,10) at x = 93.
         g.DrawImageFlipped(i, Rect(1, 2, 20, 20), Rect(0, 0, 10, 10), true);
       },
       {"StretchBltFlipped src (1,2,20,20) (0,0,10,10)"}},
      {"through a matrix",
       [](Graphics& g, Image* i) {
         Matrix3 m;
         m.SetIdentity();
         g.Translate(2, 0);
         // The matrix draw adds the translation to its position: 10 + 2 = 12.
         g.DrawImageThroughMatrix(i, m, Rect(1, 1, 5, 5), 10, 20);
       },
       {"BltTransformed src 12,20 (1,1,5,5) filter"}},
      {"triangles",
       [](Graphics& g, Image* i) {
         g.Translate(3, 4);
         TexturedVertex v[3] = {};
         g.DrawTrianglesTex(i, v, 1);
       },
       {"BltTexturedTriangles 1 3,4"}},
  };
  for (const Case& c : cases) {
    dest.calls.clear();
    dest.contexts.clear();
    Graphics g(&dest);
    c.draw(g, &src);
    EXPECT_EQ(dest.calls, c.expected) << c.name;
    // Every call that reported a context must report this same g, not a copy.
    for (Graphics* context : dest.contexts) EXPECT_EQ(context, &g) << c.name;
  }
}

TEST_F(GraphicsTest, SubImagesDrawFromTheirParent) {
  MemoryImage parent;
  parent.Create(50, 50);
  Image sub;
  // The sub-image reads from its parent: the source rectangle (2,3) is offset by (20,30) to
  // (22,33), and the blit names the parent.
  sub.SetSubImage(&parent, Rect(20, 30, 10, 10));
  dest.names.push_back({&parent, "parent"});
  Graphics g(&dest);
  g.DrawImage(&sub, 0, 0, Rect(2, 3, 4, 5));
  g.DrawImage(&sub, 0, 0);
  EXPECT_EQ(dest.calls, (Calls{"Blt parent 0,0 (22,33,4,5) #ffffffff 0",
                               "Blt parent 0,0 (20,30,10,10) #ffffffff 0"}));
}

TEST_F(GraphicsTest, SourceRectanglesOutsideTheImageDrawNothing) {
  // Against the 10 by 10 source, each of these rectangles starts left or above the image, runs
  // past its edge (6 + 5 = 11), or has a negative size.
  const Rect bad[] = {Rect(-1, 0, 5, 5), Rect(0, -1, 5, 5), Rect(6, 0, 5, 5),
                      Rect(0, 6, 5, 5),  Rect(0, 0, -2, 5), Rect(0, 0, 5, -2)};
  const std::function<void(Graphics&, Image*, const Rect&)> draws[] = {
      [](Graphics& g, Image* i, const Rect& s) { g.DrawImage(i, 0, 0, s); },
      [](Graphics& g, Image* i, const Rect& s) { g.DrawImage(i, Rect(0, 0, 20, 20), s); },
      [](Graphics& g, Image* i, const Rect& s) { g.DrawImageAtFloat(i, 0, 0, s); },
      [](Graphics& g, Image* i, const Rect& s) { g.DrawImageFlipped(i, 0, 0, s, true); },
      [](Graphics& g, Image* i, const Rect& s) { g.DrawImageFlipped(i, 0, 0, s, false); },
      [](Graphics& g, Image* i, const Rect& s) {
        g.DrawImageFlipped(i, Rect(0, 0, 30, 30), s, true);
      },
      [](Graphics& g, Image* i, const Rect& s) {
        g.DrawImageWithRotationAtFloat(i, 0, 0, 1, 0, 0, &s);
      },
      [](Graphics& g, Image* i, const Rect& s) {
        Matrix3 m;
        m.SetIdentity();
        g.DrawImageThroughMatrix(i, m, s, 0, 0);
      },
  };
  for (const Rect& s : bad) {
    for (size_t d = 0; d < std::size(draws); ++d) {
      dest.calls.clear();
      Graphics g(&dest);
      draws[d](g, &src, s);
      EXPECT_TRUE(dest.calls.empty()) << "draw " << d << " source " << Str(s);
    }
  }
  // A scaled draw checks its source too.
  Graphics g(&dest);
  g.mScaleX = 2;
  // Rect(8,0,5,5) reaches column 13 of a 10-wide source, so the scaled path rejects it as well.
  g.DrawImage(&src, 0, 0, Rect(8, 0, 5, 5));
  EXPECT_TRUE(dest.calls.empty());
}

TEST_F(GraphicsTest, NinePatchOfTheSourceSizeDrawsEachPieceOnce) {
  RecordingImage frame(9, 9);
  dest.names.push_back({&frame, "f"});
  Graphics g(&dest);
  // The 9 by 9 frame splits into 3 by 3 pieces. They come out as corners, then top and bottom
  // edges, then left and right edges, then the centre.
  g.DrawImageNinePatch(Rect(10, 10, 9, 9), &frame);
  EXPECT_EQ(dest.calls, (Calls{
                            "Blt f 10,10 (0,0,3,3) #ffffffff 0",
                            "Blt f 16,10 (6,0,3,3) #ffffffff 0",
                            "Blt f 10,16 (0,6,3,3) #ffffffff 0",
                            "Blt f 16,16 (6,6,3,3) #ffffffff 0",
                            "Blt f 13,10 (3,0,3,3) #ffffffff 0",
                            "Blt f 13,16 (3,6,3,3) #ffffffff 0",
                            "Blt f 10,13 (0,3,3,3) #ffffffff 0",
                            "Blt f 16,13 (6,3,3,3) #ffffffff 0",
                            "Blt f 13,13 (3,3,3,3) #ffffffff 0",
                        }));
  // Edge and centre pieces are drawn within their own clips, and the context clip is back to the
  // whole image afterwards.
  EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
}

TEST_F(GraphicsTest, NinePatchTilesEdgesAndCentreWithinTheirClips) {
  RecordingImage frame(9, 9);
  dest.names.push_back({&frame, "f"});
  Graphics g(&dest);
  // 13 wide: a middle of 7 takes three tiles of 3, the last cut to 1 column.
  g.DrawImageNinePatch(Rect(0, 0, 13, 9), &frame);
  Calls top;
  for (const std::string& call : dest.calls)
    if (call.find("(3,0,") != std::string::npos) top.push_back(call);
  EXPECT_EQ(top, (Calls{"Blt f 3,0 (3,0,3,3) #ffffffff 0", "Blt f 6,0 (3,0,3,3) #ffffffff 0",
                        "Blt f 9,0 (3,0,1,3) #ffffffff 0"}));
  dest.calls.clear();
  // A destination rectangle of zero width draws nothing.
  g.DrawImageNinePatch(Rect(0, 0, 0, 9), Rect(0, 0, 20, 20), &frame);
  EXPECT_TRUE(dest.calls.empty());
}

TEST_F(GraphicsTest, TransformsPickTheSimplestDraw) {
  struct Case {
    const char* name;
    std::function<void(Transform2D&)> make;
    bool smooth;
    const char* expected;
  };
  // A 10 by 10 source is centred on (50,50), so an untransformed draw sits at 45,45. Each
  // transform takes the cheapest call that can show it. A translation of (2,3) gives 47,48, and a
  // smooth draw adds half a pixel as a float blit. A mirror becomes BltFlipped, a uniform scale of
  // 2 becomes a StretchBlt at (40,40,20,20), and a rotation combined with a scale falls back to
  // BltTransformed about the centre.
  const Case cases[] = {
      {"translation", [](Transform2D& t) { t.Translate(2, 3); }, false,
       "Blt src 47,48 (0,0,10,10) #ffffffff 0"},
      {"translation, smooth", [](Transform2D& t) { t.Translate(2, 3); }, true,
       "BltFloat src 47.5,48.5 (0,0,10,10) (0,0,100,100)"},
      {"rotation", [](Transform2D& t) { t.RotateRadians(1); }, false,
       "BltWithRotation src 45,45 (0,0,10,10) 1 5,5"},
      {"rotation, smooth", [](Transform2D& t) { t.RotateRadians(1); }, true,
       "BltWithRotation src 45.5,45.5 (0,0,10,10) 1 5,5"},
      {"mirror", [](Transform2D& t) { t.Scale(-1, 1); }, false,
       "BltFlipped src 45,45 (0,0,10,10) #ffffffff"},
      {"scale 2", [](Transform2D& t) { t.Scale(2, 2); }, false,
       "StretchBlt src (40,40,20,20) (0,0,10,10) (0,0,100,100) #ffffffff"},
      {"complex",
       [](Transform2D& t) {
         t.RotateRadians(1);
         t.Scale(2, 1);
       },
       false, "BltTransformed src 50,50 (0,0,10,10) filter"},
  };
  for (const Case& c : cases) {
    dest.calls.clear();
    Graphics g(&dest);
    Transform2D t;
    c.make(t);
    g.DrawImageWithTransform(&src, t, Rect(0, 0, 10, 10), 50, 50, c.smooth);
    EXPECT_EQ(dest.calls, Calls{c.expected}) << c.name;
  }
}

class TextTest : public ::testing::Test {
 protected:
  TextTest() : dest(200, 200), g(&dest) {
    g.SetFont(&font);
    g.SetColor(Color(10, 20, 30, 255));
  }
  RecordingImage dest;
  FixedFont font;
  Graphics g;
};

TEST_F(TextTest, ColourCodes) {
  struct Case {
    const wchar_t* text;
    bool codes;
    int width;
    Calls drawn;
  };
  // Codes are ^RRGGBB^; ^oldclr^ goes back to the starting colour, and ^^ is a literal caret. The
  // returned width counts only drawn characters: "a", "red" and "b" make 5 characters, so 50. Bad
  // hex digits count as 0. The eighth character can be any closing character, and a code starting
  // with o that is not oldclr gives black.
  const Case cases[] = {
      {L"a^FF0000^red^oldclr^b",
       true,
       50,
       {"a@0,0#ff0a141e", "red@10,0#ffff0000", "b@40,0#ff0a141e"}},
      {L"x^^y", true, 30, {"x^y@0,0#ff0a141e"}},
      {L"ab^12", true, 20, {"ab@0,0#ff0a141e"}},  // a cut code ends the line
      {L"^FF0000^", false, 80, {"^FF0000^@0,0#ff0a141e"}},
      {L"^zz00g0|q", true, 10, {"q@0,0#ff000000"}},  // bad digits count 0, any closing char
      {L"^other!|x", true, 10, {"x@0,0#ff000000"}},  // 'o' but not oldclr: black
  };
  for (const Case& c : cases) {
    font.drawn.clear();
    // Colour codes change the context colour, so each case starts again from (10,20,30).
    g.SetColor(Color(10, 20, 30, 255));
    g.SetColorCodes(c.codes);
    EXPECT_EQ(g.DrawColoredString(c.text, 0, 0), c.width) << c.text;
    EXPECT_EQ(font.drawn, c.drawn) << c.text;
  }
}

TEST_F(TextTest, MeasuringDrawsNothingAndKeepsTheColour) {
  // Passing false for drawing only measures. "abc" is 30 wide and the code adds nothing.
  EXPECT_EQ(g.DrawColoredString(L"a^FF0000^bc", 0, 0, 0, -1, false), 30);
  EXPECT_TRUE(font.drawn.empty());
  EXPECT_EQ(g.GetColor(), Color(10, 20, 30, 255));
}

TEST_F(TextTest, JustificationAndRanges) {
  // "abcd" is 40 wide: centred in 100 it starts at (100 - 40) / 2 = 30, right-justified at 60.
  g.DrawColoredString(L"abcd", 0, 5, 100, Graphics::JUSTIFY_CENTER);
  g.DrawColoredString(L"abcd", 0, 5, 100, Graphics::JUSTIFY_RIGHT);
  // The last two arguments select a character range. Start 2 with count 3 gives "cde"; start 4
  // with count 99 stops at the end, giving "ef".
  g.DrawColoredString(L"abcdef", 0, 5, 100, Graphics::JUSTIFY_LEFT, true, 2, 3);
  g.DrawColoredString(L"abcdef", 0, 5, 100, Graphics::JUSTIFY_LEFT, true, 4, 99);
  EXPECT_EQ(font.drawn, (Calls{"abcd@30,5#ff0a141e", "abcd@60,5#ff0a141e", "cde@0,5#ff0a141e",
                               "ef@0,5#ff0a141e"}));
}

TEST_F(TextTest, WrapsAtSpacesAndInsideLongWords) {
  struct Case {
    const wchar_t* text;
    int width;
    int maxChars;
    Calls drawn;
    int height;
  };
  // Lines are 12 apart; the first baseline is at the ascent, 8.
  const Case cases[] = {
      {L"aaa bbb ccc", 75, -1, {"aaa bbb@0,8#ff0a141e", "ccc@0,20#ff0a141e"}, 24},
      {L"abcdefgh", 35, -1, {"abc@0,8#ff0a141e", "def@0,20#ff0a141e", "gh@0,32#ff0a141e"}, 36},
      {L"abc\n", 100, -1, {"abc@0,8#ff0a141e"}, 24},
      {L"ab\n\ncd", 100, -1, {"ab@0,8#ff0a141e", "cd@0,32#ff0a141e"}, 36},
      {L"aaa bbb ccc", 35, 5, {"aaa@0,8#ff0a141e", "b@0,20#ff0a141e"}, 24},
      {L"x", 5, -1, {"x@0,8#ff0a141e"}, 12},
  };
  for (const Case& c : cases) {
    font.drawn.clear();
    int widest = -1;
    // Lines break at spaces when the next word would pass the width. A word longer than a line is
    // cut, 3 characters to 35. A trailing newline still counts a line, and an empty line takes its
    // 12. The limit of 5 characters stops after "aaa b".
    EXPECT_EQ(g.DrawWrappedString(Rect(0, 0, c.width, 0), c.text, -1, Graphics::JUSTIFY_LEFT,
                                  &widest, c.maxChars),
              c.height)
        << c.text;
    EXPECT_EQ(font.drawn, c.drawn) << c.text;
    // The measured height ignores any character limit, so "aaa bbb ccc" at 35 always measures
    // three lines, 36.
    EXPECT_EQ(g.MeasureWrappedHeight(c.width, c.text), c.maxChars < 0 ? c.height : 36) << c.text;
  }
}

TEST_F(TextTest, WrappingRestoresTheColourAndReportsTheLastWidth) {
  int last = 20;  // the first line starts indented
  int widest = 0;
  // With the first line starting at 20, "ab cd" would need 20 + 50 = 70 > 60, so it wraps. The red
  // from the code carries onto the second line, and `last` returns that line's width, 50.
  g.DrawWrappedString(Rect(0, 0, 60, 0), L"ab ^FF0000^cd ef", -1, -1, &widest, -1, &last);
  EXPECT_EQ(g.GetColor(), Color(10, 20, 30, 255));
  EXPECT_EQ(font.drawn, (Calls{"ab@20,8#ff0a141e", "cd ef@0,20#ffff0000"}));
  EXPECT_EQ(last, 50);
}

}  // namespace
}  // namespace Lark
