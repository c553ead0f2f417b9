/*
 * Draws BitmapStandardEffect and BitmapBlurEffect into a 64 x 48 offscreen context and reads the
 * pixels where chosen scene points land. project repeats the context's perspective so that cases
 * can name points in scene units, and at() turns such a point into a window pixel. Each case
 * clears only colour and renders at time 50. It then checks that texturing and blending are off
 * and the depth test is on.
 */
#include "EffectFixture.h"

#include <cmath>
#include <string>

#include "effects/BitmapBlurEffect.h"
#include "effects/BitmapStandardEffect.h"
#include "render/Renderer.h"

namespace {

constexpr int Width = 64;
constexpr int Height = 48;

struct WindowPoint {
    int x;
    int y;
};

// Where a point of the scene lands under the test context's perspective (45 degrees, window aspect).
WindowPoint project(float x, float y, float z)
{
    // The focal factor is the cotangent of half the 45 degree field of view, about 2.414.
    const double focal = 1.0 / std::tan(22.5 * 3.14159265358979 / 180.0);
    const double aspect = static_cast<double>(Width) / Height;
    const double ndcX = focal / aspect * x / -z;
    const double ndcY = focal * y / -z;
    // Normalised coordinates from -1 to 1 map onto 0 to Width and 0 to Height, truncated toward
    // zero. For example, (1, -1, -5) gives ndcX = 2.414 / 1.333 / 5 ≈ 0.362 and ndcY ≈ -0.483, so
    // pixel (43, 12).
    return {static_cast<int>((ndcX + 1.0) * Width / 2.0), static_cast<int>((ndcY + 1.0) * Height / 2.0)};
}

// The defaults give an unrotated, opaque square of size 1 at z = -5, and the cases override single
// fields with designated initialisers.
struct Placement {
    float x = 0.0f;
    float y = 0.0f;
    float z = -5.0f;
    float width = 1.0f;
    float height = 1.0f;
    float angleX = 0.0f;
    float angleZ = 0.0f;
    float alpha = 1.0f;
};

class BitmapEffects : public EffectTest {
protected:
    BitmapEffects()
    {
        render::Renderer& renderer = render::current();
        renderer.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Everything already drawn is nearer than the bitmaps: they must cover it anyway.
        renderer.clearDepth(0.0f);
        renderer.clear(render::ClearColor | render::ClearDepth);
        // Only the clear value goes back to 1; the depth buffer keeps 0, because the cases clear
        // colour alone.
        renderer.clearDepth(1.0f);
    }

    // 2 x 2 texels: red, green along the bottom row, blue, white along the top.
    Texture* quadrantTexture()
    {
        giveTexels(texture, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
        return &texture;
    }

    Texture* whiteTexture()
    {
        giveTexels(texture, 1, 1, {255, 255, 255, 255});
        return &texture;
    }

    // Each Placement field becomes a constant Param. The second of the three angles is always 0,
    // so no case turns about that axis.
    BitmapStandardEffect standard(Texture* image, const Placement& p)
    {
        return BitmapStandardEffect({&stage, "bitmap", 0, 100, 1}, image, Param::constant(p.x), Param::constant(p.y),
                                    Param::constant(p.z), Param::constant(p.width), Param::constant(p.height),
                                    Param::constant(p.angleX), Param::constant(0.0f), Param::constant(p.angleZ),
                                    Param::constant(p.alpha));
    }

    Rgb at(float x, float y, float z) const
    {
        const WindowPoint point = project(x, y, z);
        return pixel(point.x, point.y);
    }

    Texture texture{"image", "image.png"};
};

void expectStateLeftForOthers()
{
    const render::Renderer& renderer = render::current();
    EXPECT_FALSE(renderer.isEnabled(render::Capability::Texture2D));
    EXPECT_FALSE(renderer.isEnabled(render::Capability::Blend));
    EXPECT_TRUE(renderer.isEnabled(render::Capability::DepthTest));
}

TEST_F(BitmapEffects, StandardPlacesScalesRotatesAndBlendsTheSquare)
{
    struct Case {
        std::string what;
        Placement placement;
        float sampleX;
        float sampleY;
        float sampleZ;
        Rgb expected;
    };
    // With width and height 2, samples at plus or minus 1 fall on the square's four texels. The
    // translated square is centred at (1.5, -0.5, -10), so its red lower-left corner lies at (0.5,
    // -1.5).
    const Case cases[] = {
        {"lower left texel", {.width = 2.0f, .height = 2.0f}, -1.0f, -1.0f, -5.0f, Red},
        {"lower right texel", {.width = 2.0f, .height = 2.0f}, 1.0f, -1.0f, -5.0f, Green},
        {"upper left texel", {.width = 2.0f, .height = 2.0f}, -1.0f, 1.0f, -5.0f, Blue},
        {"upper right texel", {.width = 2.0f, .height = 2.0f}, 1.0f, 1.0f, -5.0f, White},
        {"translated", {.x = 1.5f, .y = -0.5f, .z = -10.0f, .width = 2.0f, .height = 2.0f}, 0.5f, -1.5f, -10.0f, Red},
        {"mirrored by a negative width", {.width = -2.0f, .height = 2.0f}, -1.0f, -1.0f, -5.0f, Green},
        {"turned about x", {.width = 2.0f, .height = 2.0f, .angleX = 180.0f}, -1.0f, -1.0f, -5.0f, Blue},
        {"turned about z before scaling", {.width = 2.0f, .height = 0.5f, .angleZ = 90.0f}, 1.5f, 0.25f, -5.0f, Green},
        {"half transparent", {.width = 2.0f, .height = 2.0f, .alpha = 0.5f}, 1.0f, -1.0f, -5.0f, scaled(Green, 0.5)},
        {"outside the square", {.width = 2.0f, .height = 2.0f}, 2.5f, 0.0f, -5.0f, Black},
    };
    Texture* image = quadrantTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Depth is not cleared here, so each bitmap is drawn over a depth buffer that still holds
        // 0.
        render::current().clear(render::ClearColor);
        BitmapStandardEffect bitmap = standard(image, c.placement);
        bitmap.render(50);
        EXPECT_PRED_FORMAT2(rgbNear, at(c.sampleX, c.sampleY, c.sampleZ), c.expected);
        expectStateLeftForOthers();
    }
}

TEST_F(BitmapEffects, WithoutATextureNothingIsDrawn)
{
    render::current().clearColor(0.0f, 0.0f, 1.0f, 0.0f);
    render::current().clear(render::ClearColor);
    BitmapStandardEffect bitmap = standard(nullptr, {.width = 2.0f, .height = 2.0f});
    bitmap.render(50);
    // The blue clear colour stays at the centre because a null texture draws nothing.
    EXPECT_PRED_FORMAT2(rgbNear, centre(), Blue);
}

// Opacity of k copies of a white square, each at a tenth, over black.
Rgb copies(int k)
{
    // Each copy keeps 0.9 of what lies below it, so k copies give 1 - 0.9^k. For example, two
    // copies give 0.19, about 48 of 255.
    return scaled(White, 1.0 - std::pow(0.9, k));
}

TEST_F(BitmapEffects, BlurBuildsUpOpacityInTheMiddleAndLeavesStretchedEdgesFaint)
{
    struct Case {
        std::string what;
        float times;
        float dx;
        float dy;
        Rgb atCentre;
        // At x = 1.25: outside the square, reached only by copies widened at least 0.25.
        Rgb atSide;
    };
    // Three rounds in two directions make six copies at the centre. A negative dx drops the
    // horizontal copies and leaves three, and times 3.9 counts as 3.
    const Case cases[] = {
        {"both directions", 3.0f, 0.5f, 0.5f, copies(6), copies(2)},
        {"fractional times truncated", 3.9f, 0.5f, 0.5f, copies(6), copies(2)},
        {"no widening", 3.0f, 0.0f, 0.5f, copies(6), Black},
        {"horizontal switched off", 3.0f, -1.0f, 0.5f, copies(3), Black},
        {"both switched off", 3.0f, -1.0f, -1.0f, Black, Black},
        {"times below one", 0.9f, 0.5f, 0.5f, Black, Black},
    };
    Texture* image = whiteTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::current().clear(render::ClearColor);
        // The unit white square sits at z = -5 with opacity 1; only times, dx and dy change
        // between cases.
        BitmapBlurEffect blur({&stage, "blur", 0, 100, 1}, image, Param::constant(0.0f), Param::constant(0.0f),
                              Param::constant(-5.0f), Param::constant(1.0f), Param::constant(1.0f),
                              Param::constant(0.0f), Param::constant(0.0f), Param::constant(0.0f),
                              Param::constant(1.0f), Param::constant(c.times), Param::constant(c.dx),
                              Param::constant(c.dy));
        blur.render(50);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), c.atCentre);
        EXPECT_PRED_FORMAT2(rgbNear, at(1.25f, 0.0f, -5.0f), c.atSide);
        expectStateLeftForOthers();
    }
}

} // namespace
