// The drawing layer: a custom window paints with CPaintDC into a picture whose pixels are checked, the
// transparent-bitmap drawing the list controls use, raster operations, text placement, drawing outside a
// paint, image lists from the program's bitmap resources.
#include "TestWindow.h"

#include "platform/DC.h"
#include "platform/ImageList.h"
#include "platform/Static.h"
#include "platform/WindowClasses.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// COLORREF keeps red in its lowest byte, so these constants can be compared directly with what
// GetPixel and At return.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);

// A 4 x 2 bitmap: white (the transparent colour) in columns 0 and 1, navy in columns 2 and 3.
void MakeHalfTransparentBitmap(CBitmap& bitmap)
{
    // Each pixel takes four bytes in the order blue, green, red, unused. A row is 4 * 4 = 16
    // bytes, so no padding is needed between the two rows.
    std::vector<BYTE> bits;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // At x = 1 the bytes are 255, 255, 255, 0, which is white; at x = 2 they are 128, 0,
            // 0, 0, which is navy because blue comes first.
            bool opaque = x >= 2;
            bits.insert(bits.end(), {static_cast<BYTE>(opaque ? 128 : 255), static_cast<BYTE>(opaque ? 0 : 255),
                                     static_cast<BYTE>(opaque ? 0 : 255), 0});
        }
    bitmap.CreateBitmap(4, 2, 1, 32, bits.data());
}

// Draws a bitmap leaving its white pixels untouched, the way the system's list drawing does it:
// a colour copy, a monochrome mask from it, the transparent pixels of the copy blackened, then mask AND
// and copy OR onto the target.
void DrawTransparent(CDC& dc, CBitmap& bitmap, int x, int y)
{
    CSize size = bitmap.GetSize();
    CDC strip;
    CDC colour;
    CDC mask;
    // Three contexts are needed because a memory context draws on one selected bitmap at a time,
    // and the source, the working copy and the mask take part in the blits below.
    strip.CreateCompatibleDC(&dc);
    colour.CreateCompatibleDC(&dc);
    mask.CreateCompatibleDC(&dc);
    CBitmap colourBitmap;
    colourBitmap.CreateCompatibleBitmap(&dc, size.cx, size.cy);
    CBitmap maskBitmap;
    // One bit per pixel is what makes the blits to and from this bitmap convert through the
    // background and text colours. It needs no initial pixels, since the mask copy below writes
    // all of them.
    maskBitmap.CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    CBitmap* oldStrip = strip.SelectObject(&bitmap);
    CBitmap* oldColour = colour.SelectObject(&colourBitmap);
    CBitmap* oldMask = mask.SelectObject(&maskBitmap);
    // The blackening further down changes pixels, so it works on this copy and leaves the caller's
    // bitmap as it was.
    colour.BitBlt(0, 0, size.cx, size.cy, &strip, 0, 0, SRCCOPY);
    // In a colour to monochrome copy, source pixels equal to the source's background colour become
    // 1 and the others 0. This must therefore be set before the mask is made; for the 4 x 2 test
    // bitmap each mask row becomes 1 1 0 0.
    colour.SetBkColor(kWhite);
    mask.BitBlt(0, 0, size.cx, size.cy, &colour, 0, 0, SRCCOPY);
    // The copy is now the target of a monochrome source, where 1 bits take the background colour
    // and 0 bits the text colour. The mask row expands to black, black, white, white, and the AND
    // turns the copy's row into black, black, navy, navy.
    colour.SetBkColor(RGB(0, 0, 0));
    colour.SetTextColor(kWhite);
    colour.BitBlt(0, 0, size.cx, size.cy, &mask, 0, 0, SRCAND);
    // On the target the mask has to expand the opposite way: 1 bits to white, which keeps the
    // pixel, and 0 bits to black, which clears it for the image.
    COLORREF oldBk = dc.SetBkColor(kWhite);
    COLORREF oldText = dc.SetTextColor(RGB(0, 0, 0));
    // The AND must come before the OR. Over red, a row becomes red, red, black, black; the OR with
    // black, black, navy, navy then gives red, red, navy, navy. Without the cleared pixels, red
    // and navy would mix.
    dc.BitBlt(x, y, size.cx, size.cy, &mask, 0, 0, SRCAND);
    dc.BitBlt(x, y, size.cx, size.cy, &colour, 0, 0, SRCPAINT);
    // The context belongs to the caller, so its two colours are put back to what they were on
    // entry.
    dc.SetBkColor(oldBk);
    dc.SetTextColor(oldText);
    // The bitmaps are declared after the contexts and so are destroyed first. Selecting the old
    // ones back keeps them from being deleted while still selected.
    strip.SelectObject(oldStrip);
    colour.SelectObject(oldColour);
    mask.SelectObject(oldMask);
}

// Counts its erases and paints and draws one fixed scene on a white class background. The
// coordinates in OnPaint and the table of expected pixels in the first Drawing test belong
// together, so a change to one needs the other changed too.
class Canvas : public CWnd {
public:
    int paints = 0;
    int erases = 0;
    // Clip box of the latest paint. Each paint overwrites it, so a test has to read it before
    // another paint runs.
    CRect clipBox;

protected:
    // This is an ordinary method, not an override: the message map entry below is what connects it
    // to the erase message.
    BOOL OnEraseBkgnd(CDC* dc)
    {
        ++erases;
        return CWnd::OnEraseBkgnd(dc);  // the class background
    }
    void OnPaint()
    {
        ++paints;
        // The context lives until the handler returns, and its clip is limited to the part of the
        // window that needs painting, which is what the next line records.
        CPaintDC dc(this);
        dc.GetClipBox(&clipBox);
        // FillSolidRect takes a position and a size here, so this covers columns and rows 10 to
        // 29.
        dc.FillSolidRect(10, 10, 20, 20, kRed);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
        CBrush brush(RGB(0, 255, 0));
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        // Rectangle takes edges instead of a size and leaves out the right and bottom ones: the
        // outline runs at 40 and 59 across and at 10 and 29 down.
        dc.Rectangle(40, 10, 60, 30);
        // Both objects are destroyed before the context, so they are deselected first. This also
        // brings back the default black pen, which the line below is expected to be drawn with.
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        dc.MoveTo(70, 10);
        // LineTo stops before its end point, so the pixels are 70 to 79 and column 80 keeps the
        // background.
        dc.LineTo(80, 10);

        int saved = dc.SaveDC();
        // The clip is 10 to 19 across and 40 to 49 down. The yellow fill asks for 0 to 99 and 35
        // to 64, so just a 10 x 10 square of it may show.
        dc.IntersectClipRect(10, 40, 20, 50);
        dc.FillSolidRect(0, 35, 100, 30, RGB(255, 255, 0));
        // Without going back to the saved state the clip would stay on, and the shapes drawn below
        // would all fall outside it.
        dc.RestoreDC(saved);

        // A device position is the logical one minus the window origin, so logical 0,0 lands on
        // 100,40 and the 3-D rectangle covers 100 to 109 and 40 to 49. The origin is reset
        // afterwards because the later shapes use plain client coordinates.
        dc.SetWindowOrg(-100, -40);
        dc.Draw3dRect(0, 0, 10, 10, RGB(200, 0, 200), RGB(0, 100, 100));
        dc.SetWindowOrg(0, 0);

        CRect edge(140, 10, 160, 30);
        // BF_MIDDLE fills the face, and BF_ADJUST shrinks the rectangle passed in to the area
        // inside the edge, so edge no longer holds its first coordinates after this call.
        dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        CRect pushed(170, 10, 190, 30);
        dc.DrawFrameControl(&pushed, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);

        // The bitmap's transparent colour equals the class background. The red patch under it lets
        // the test tell a pixel left alone, which stays red, from one wrongly drawn white.
        dc.FillSolidRect(118, 8, 10, 6, kRed);
        CBitmap bitmap;
        MakeHalfTransparentBitmap(bitmap);
        DrawTransparent(dc, bitmap, 120, 10);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Canvas, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

// A static control that draws a red corner over the toolkit's own painting of it.
class MarkedStatic : public CStatic {
protected:
    void OnPaint()
    {
        // The toolkit has to paint first; done the other way round, its painting could cover the
        // red mark.
        Default();
        CClientDC dc(this);
        dc.FillSolidRect(0, 0, 5, 5, kRed);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MarkedStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

COLORREF At(const QImage& image, int x, int y)
{
    // Reading through QColor works for different image formats. Alpha is dropped, leaving a value
    // comparable with RGB().
    QColor c = image.pixelColor(x, y);
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

QImage Grab(CWnd& wnd)
{
    // The widget is rendered straight into an image, so the result does not depend on what covers
    // the window on the screen. Image coordinates are the widget's client coordinates.
    return wnd.GetWidget()->grab().toImage();
}

// Shows a Canvas inside a larger parent for each test. The parent is declared first, so the child
// object is destroyed before it.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.GetWidget()->resize(220, 120);
        // The class background is given as a system colour number plus one, the usual way to tell
        // a colour index from a null brush. The assertion stops a test whose window does not
        // exist.
        ASSERT_TRUE(canvas.CreateEx(0, AfxRegisterWndClass(0, 0, COLOR_WINDOW + 1), "", WS_CHILD | WS_VISIBLE,
                                    CRect(0, 0, 200, 100), &parent, 1));
        parent.ShowWindow(SW_SHOW);
        // Handles the events that showing the window has queued, so that the test body starts with
        // them done.
        PumpEvents();
    }

    TestWindow parent;
    Canvas canvas;
};

// A memory context over a new colour bitmap filled with one colour.
struct MemoryCanvas {
    MemoryCanvas(int width, int height, COLORREF fill)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        // The bitmap has to be selected before the fill, because a new memory context does not yet
        // draw on it. Its 32 bits per pixel make the context a colour one.
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, fill);
    }
    CDC dc;
    CBitmap bitmap;
};

}  // namespace

TEST_F(Drawing, ACustomWindowPaintsWithTheDrawingContext)
{
    QImage picture = Grab(canvas);
    SaveScreenshot(parent, "drawing-custom-window");
    // The coordinates below only make sense for a picture of exactly this size, so the test stops
    // here if it differs.
    ASSERT_EQ(picture.size(), QSize(200, 100));
    // Just a lower bound: how often the toolkit asks for a paint while showing and grabbing is not
    // fixed.
    EXPECT_GE(canvas.paints, 1);
    EXPECT_GE(canvas.erases, 1);
    struct Expect {
        const char* what;
        int x;
        int y;
        COLORREF colour;
    };
    // Most shapes are probed at their first pixel, their last pixel and the one just beyond,
    // because the far edge is left out. The red fill at 10 with size 20 ends at 29, and 30 is
    // white again.
    const Expect expected[] = {
        {"class background", 5, 5, kWhite},
        {"solid fill, first pixel", 10, 10, kRed},
        {"solid fill, last pixel", 29, 29, kRed},
        {"solid fill ends before its right-bottom edge", 30, 30, kWhite},
        {"rectangle outline, top-left", 40, 10, RGB(0, 0, 255)},
        {"rectangle outline, bottom-right inside the edge", 59, 29, RGB(0, 0, 255)},
        {"rectangle ends before its edge", 60, 30, kWhite},
        {"rectangle inside with the brush", 50, 20, RGB(0, 255, 0)},
        {"line start", 70, 10, RGB(0, 0, 0)},
        {"line before its end", 79, 10, RGB(0, 0, 0)},
        {"line leaves out its end", 80, 10, kWhite},
        {"clipped fill inside the clip", 10, 40, RGB(255, 255, 0)},
        {"clipped fill, last pixel of the clip", 19, 49, RGB(255, 255, 0)},
        {"clipped fill, right of the clip", 20, 40, kWhite},
        {"clipped fill, left of the clip", 9, 45, kWhite},
        {"clip restored by RestoreDC: later drawing is not clipped", 125, 12, kRed},
        {"3-D rectangle at the window origin, top-left", 100, 40, RGB(200, 0, 200)},
        {"3-D rectangle, left side", 100, 48, RGB(200, 0, 200)},
        {"3-D rectangle, bottom-right", 109, 49, RGB(0, 100, 100)},
        {"3-D rectangle, inside untouched", 105, 45, kWhite},
        {"raised edge: outer top-left", 140, 10, GetSysColor(COLOR_3DLIGHT)},
        {"raised edge: inner top-left", 141, 11, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {"raised edge: outer bottom-right", 159, 29, GetSysColor(COLOR_3DDKSHADOW)},
        {"raised edge: inner bottom-right", 158, 28, GetSysColor(COLOR_BTNSHADOW)},
        {"raised edge: face in the middle", 150, 20, GetSysColor(COLOR_BTNFACE)},
        {"pushed button: sunken outer top-left", 170, 10, GetSysColor(COLOR_BTNSHADOW)},
        {"pushed button: sunken inner top-left", 171, 11, GetSysColor(COLOR_3DDKSHADOW)},
        {"pushed button: face", 180, 20, GetSysColor(COLOR_BTNFACE)},
        {"masked bitmap: white pixel leaves the red below", 120, 10, kRed},
        {"masked bitmap: white pixel leaves the red below", 121, 11, kRed},
        {"masked bitmap: opaque pixel drawn", 122, 10, kNavy},
        {"masked bitmap: opaque pixel drawn", 123, 11, kNavy},
    };
    // The loop reports every entry from the same source line, so the name and the position are
    // added to tell which one failed.
    for (const Expect& e : expected)
        EXPECT_EQ(At(picture, e.x, e.y), e.colour) << e.what << " at " << e.x << "," << e.y;
}

TEST_F(Drawing, DrawingOutsidePaintShowsAfterTheNextUpdateWithoutRepainting)
{
    // Grabbing first gets any outstanding paint done, so the count taken next can be compared with
    // later ones.
    Grab(canvas);
    int paints = canvas.paints;
    {
        // The inner scope ends the context's life, and with it the drawing, before the events are
        // pumped.
        CClientDC dc(&canvas);
        dc.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 255));
    }
    CDC* dc = canvas.GetDC();
    ASSERT_NE(dc, nullptr);
    // This square lies outside the 50 x 50 part invalidated later, while the blue one at 0,0 lies
    // inside it. Together they show what a partial paint erases and what it keeps.
    dc->FillSolidRect(180, 80, 5, 5, RGB(0, 128, 0));
    EXPECT_EQ(canvas.ReleaseDC(dc), 1);
    PumpEvents();
    QImage picture = Grab(canvas);
    EXPECT_EQ(At(picture, 4, 4), RGB(0, 0, 255));
    EXPECT_EQ(At(picture, 182, 82), RGB(0, 128, 0));
    EXPECT_EQ(At(picture, 15, 15), kRed) << "the painted picture stays around it";
    EXPECT_EQ(canvas.paints, paints) << "an update after drawing outside paint only shows the picture";

    RECT part{0, 0, 50, 50};
    // TRUE asks for the background to be erased too. OnPaint draws nothing at 4,4, so without the
    // erase the blue would stay there.
    canvas.InvalidateRect(&part, TRUE);
    picture = Grab(canvas);
    EXPECT_EQ(canvas.paints, paints + 1);
    EXPECT_EQ(canvas.clipBox, CRect(0, 0, 50, 50)) << "the paint covers the invalidated part";
    EXPECT_EQ(At(picture, 4, 4), kWhite) << "the invalidated part was erased and painted again";
    EXPECT_EQ(At(picture, 182, 82), RGB(0, 128, 0)) << "outside the invalidated part the picture is kept";
}

TEST(DrawingStandardControl, APaintHandlerDrawsOverTheToolkitsPainting)
{
    TestWindow parent;
    parent.GetWidget()->resize(120, 40);
    MarkedStatic label;
    ASSERT_TRUE(label.CreateEx(0, WC_STATIC, "Label", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 2));
    parent.ShowWindow(SW_SHOW);
    PumpEvents();
    QImage picture = Grab(label);
    EXPECT_EQ(At(picture, 2, 2), kRed);
    EXPECT_NE(At(picture, 50, 18), kRed) << "the rest is the control's own painting";

    CStatic plain;
    ASSERT_TRUE(plain.CreateEx(0, WC_STATIC, "Plain", WS_CHILD | WS_VISIBLE, CRect(0, 20, 100, 40), &parent, 3));
    PumpEvents();
    {
        CClientDC dc(&plain);
        // The second control has no paint handler of its own, so this checks that drawing from
        // outside lasts through the toolkit's own painting in the grab.
        dc.FillSolidRect(90, 2, 4, 4, RGB(0, 0, 255));
    }
    picture = Grab(plain);
    EXPECT_EQ(At(picture, 91, 3), RGB(0, 0, 255)) << "drawn outside paint, shown over the control's next paint";
    EXPECT_NE(At(picture, 50, 10), RGB(0, 0, 255));
}

TEST(DrawingRasterOperations, EachOperationCombinesSourceAndTarget)
{
    // The channel values overlap in part, so the operations give different results. For red, F0
    // and 3C give 30 with AND, FC with OR and CC with XOR.
    constexpr COLORREF src = RGB(0xF0, 0x0F, 0x33);
    constexpr COLORREF dst = RGB(0x3C, 0x55, 0xAA);
    auto bits = [](COLORREF c) { return static_cast<DWORD>(c); };
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    // A complement also sets the top byte, which is not part of a colour, hence the & 0xFFFFFF.
    // For red, MERGEPAINT gives ~F0 | 3C = 0F | 3C = 3F.
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, src},
        {"SRCAND", SRCAND, bits(src) & bits(dst)},
        {"SRCPAINT", SRCPAINT, bits(src) | bits(dst)},
        {"SRCINVERT", SRCINVERT, bits(src) ^ bits(dst)},
        {"SRCERASE", SRCERASE, bits(src) & ~bits(dst) & 0xFFFFFF},
        {"NOTSRCCOPY", NOTSRCCOPY, ~bits(src) & 0xFFFFFF},
        {"NOTSRCERASE", NOTSRCERASE, ~(bits(src) | bits(dst)) & 0xFFFFFF},
        {"MERGEPAINT", MERGEPAINT, (~bits(src) | bits(dst)) & 0xFFFFFF},
        {"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
        {"WHITENESS", WHITENESS, kWhite},
        {"DSTINVERT", DSTINVERT, ~bits(dst) & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh pair because the blit overwrites the target, whose old value the
        // next operation needs.
        MemoryCanvas source(1, 1, src);
        MemoryCanvas target(1, 1, dst);
        EXPECT_TRUE(target.dc.BitBlt(0, 0, 1, 1, &source.dc, 0, 0, c.rop)) << c.name;
        EXPECT_EQ(target.dc.GetPixel(0, 0), c.expected) << c.name;
    }
}

TEST(DrawingRasterOperations, ColourAndMonochromeConvertThroughTheBackgroundAndTextColours)
{
    MemoryCanvas colour(2, 1, RGB(10, 20, 30));
    colour.dc.SetPixel(1, 0, RGB(40, 50, 60));
    // Pixel 1 matches this background colour exactly and pixel 0 does not, so the monochrome copy
    // should read black, then white.
    colour.dc.SetBkColor(RGB(40, 50, 60));
    CDC mono;
    mono.CreateCompatibleDC(nullptr);
    CBitmap monoBitmap;
    ASSERT_TRUE(monoBitmap.CreateCompatibleBitmap(&mono, 2, 1));  // a memory context starts monochrome
    BITMAP info;
    monoBitmap.GetBitmap(&info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    mono.SelectObject(&monoBitmap);
    mono.BitBlt(0, 0, 2, 1, &colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(mono.GetPixel(1, 0), kWhite) << "the source's background colour becomes white";

    // The way back does not restore the first colours, since one bit per pixel cannot hold them;
    // the target's own text and background colours fill in.
    MemoryCanvas back(2, 1, RGB(0, 0, 0));
    back.dc.SetTextColor(RGB(1, 2, 3));
    back.dc.SetBkColor(RGB(7, 8, 9));
    back.dc.BitBlt(0, 0, 2, 1, &mono, 0, 0, SRCCOPY);
    EXPECT_EQ(back.dc.GetPixel(0, 0), RGB(1, 2, 3)) << "black takes the text colour";
    EXPECT_EQ(back.dc.GetPixel(1, 0), RGB(7, 8, 9)) << "white takes the background colour";
}

TEST(DrawingText, FormatFlagsPlaceTheText)
{
    // Finds the leftmost and rightmost columns holding a pixel that is not white. With nothing
    // drawn, first stays at width and last at -1, which the measuring case relies on.
    auto inkColumns = [](CDC& dc, int width, int height, int& first, int& last) {
        first = width;
        last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (dc.GetPixel(x, y) != kWhite) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
    };
    int first = 0;
    int last = 0;
    {
        MemoryCanvas canvas(200, 30, kWhite);
        canvas.dc.SetBkMode(TRANSPARENT);
        CRect rect(0, 0, 200, 30);
        canvas.dc.DrawText("Wide", &rect, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        inkColumns(canvas.dc, 200, 30, first, last);
        EXPECT_GT(first, 100) << "right-aligned";
        EXPECT_GE(last, 190);
    }
    {
        MemoryCanvas canvas(200, 30, kWhite);
        canvas.dc.SetBkMode(TRANSPARENT);
        CRect rect(0, 0, 200, 30);
        canvas.dc.DrawText("Wide", &rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        inkColumns(canvas.dc, 200, 30, first, last);
        EXPECT_GT(first, 50);
        EXPECT_LT(last, 150);
        // Glyphs need not fill their cells evenly, hence the tolerance of 4. Ink from 88 to 113,
        // for example, gives 201 / 2 = 100.
        EXPECT_NEAR((first + last) / 2, 100, 4) << "centred";
    }
    {
        MemoryCanvas canvas(200, 30, kWhite);
        // The rectangle starts empty at 10,5, so the width and height found afterwards can only
        // come from DT_CALCRECT moving its right and bottom edges.
        CRect rect(10, 5, 10, 5);
        int height = canvas.dc.DrawText("Wide", &rect, DT_CALCRECT | DT_SINGLELINE);
        CSize extent = canvas.dc.GetTextExtent("Wide");
        EXPECT_EQ(rect.Width(), extent.cx);
        EXPECT_EQ(rect.Height(), extent.cy);
        EXPECT_EQ(height, extent.cy);
        inkColumns(canvas.dc, 200, 30, first, last);
        EXPECT_EQ(last, -1) << "measuring draws nothing";
    }
    {
        MemoryCanvas canvas(200, 30, kWhite);
        canvas.dc.SetBkColor(RGB(0, 255, 0));
        // The background mode is left at its default, opaque. The position given is the cell's
        // top-left corner, so pixel 5,5 shows the background even where the letter has no ink.
        canvas.dc.TextOut(5, 5, "W");
        EXPECT_EQ(canvas.dc.GetPixel(5, 5), RGB(0, 255, 0)) << "an opaque background fills the text's cell";
        EXPECT_EQ(canvas.dc.GetPixel(150, 5), kWhite);
    }
}

TEST(DrawingFonts, AFontFromItsDescription)
{
    MemoryCanvas canvas(10, 10, kWhite);
    LOGFONT small;
    // A negative height asks for the height of the characters without internal leading, which is
    // why the large font's full cell height is expected to be at least 30.
    small.lfHeight = -10;
    LOGFONT large;
    large.lfHeight = -30;
    large.lfWeight = FW_BOLD;
    CFont smallFont;
    CFont largeFont;
    ASSERT_TRUE(smallFont.CreateFontIndirect(&small));
    ASSERT_TRUE(largeFont.CreateFontIndirect(&large));
    TEXTMETRIC smallMetrics;
    TEXTMETRIC largeMetrics;
    CFont* old = canvas.dc.SelectObject(&smallFont);
    canvas.dc.GetTextMetrics(&smallMetrics);
    canvas.dc.SelectObject(&largeFont);
    canvas.dc.GetTextMetrics(&largeMetrics);
    // SelectObject returns what was selected before, so putting the old font back must hand out
    // the large one.
    EXPECT_EQ(canvas.dc.SelectObject(old), &largeFont);
    EXPECT_GE(largeMetrics.tmHeight, 30);
    EXPECT_LT(smallMetrics.tmHeight, largeMetrics.tmHeight);
    EXPECT_EQ(largeMetrics.tmWeight, FW_BOLD);
    LOGFONT back;
    largeFont.GetLogFont(&back);
    EXPECT_EQ(back.lfHeight, -30);
}

TEST(DrawingImageLists, ImagesFromTheProgramsBitmapsDrawWithTheirMask)
{
    CBitmap radio;
    ASSERT_TRUE(radio.LoadBitmap(275)) << "bitmap resource 275 is part of the program";
    EXPECT_EQ(radio.GetSize(), CSize(18, 18));
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(999999));

    CImageList images;
    ASSERT_TRUE(images.Create(18, 18, ILC_COLOR32 | ILC_MASK, 2, 2));
    EXPECT_EQ(images.Add(&radio, kWhite), 0);
    CBitmap strip;
    // At 36 pixels wide this holds two images of 18. Adding it returns 1, the index of the first
    // of them, and raises the count from 1 to 3, so the icon gets index 3.
    strip.CreateBitmap(36, 18, 1, 32, nullptr);
    EXPECT_EQ(images.Add(&strip, kWhite), 1);
    EXPECT_EQ(images.GetImageCount(), 3);
    EXPECT_EQ(images.Add(LoadIconResource(376)), 3);
    EXPECT_EQ(images.GetImageCount(), 4);

    MemoryCanvas target(18, 18, kRed);
    ASSERT_TRUE(images.Draw(&target.dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(target.dc.GetPixel(0, 17), kRed) << "white of the bitmap is transparent";
    EXPECT_EQ(target.dc.GetPixel(6, 14), RGB(128, 128, 128)) << "the radio's body";

    // The same image is drawn again over the first result with ILD_NORMAL, which uses the list's
    // background colour, so pixel 0,17 goes from red to blue.
    images.SetBkColor(RGB(0, 0, 255));
    ASSERT_TRUE(images.Draw(&target.dc, 0, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(target.dc.GetPixel(0, 17), RGB(0, 0, 255)) << "the list's background fills the transparent part";
    // With four images the valid indexes are 0 to 3, so 4 is the first one that must be refused.
    EXPECT_FALSE(images.Draw(&target.dc, 4, CPoint(0, 0), ILD_NORMAL));

    CImageList fromResource;
    EXPECT_TRUE(fromResource.Create(275, 18, 1, kWhite));
    EXPECT_EQ(fromResource.GetImageCount(), 1);
    CImageList none;
    EXPECT_FALSE(none.Create(999999, 18, 1, kWhite));
}

TEST(DrawingShapes, RegionsFramesFillsStretchesAndLinesOnAMemoryContext)
{
    MemoryCanvas canvas(60, 40, kWhite);
    CDC& dc = canvas.dc;
    CBrush blue(RGB(0, 0, 255));
    CRect framed(2, 2, 12, 12);
    dc.FrameRect(&framed, &blue);
    CRect filled(14, 2, 18, 6);
    dc.FillRect(&filled, &blue);

    CRgn region;
    region.CreateRectRgn(30, 0, 35, 5);
    EXPECT_EQ(dc.SelectClipRgn(&region), SIMPLEREGION);
    CRect box;
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(30, 0, 35, 5));
    // The fill asks for columns 25 to 44 and rows 0 to 19, but the region lets through just 30 to
    // 34 and 0 to 4.
    dc.FillSolidRect(25, 0, 20, 20, kRed);
    // A null region removes the clip; otherwise the stretch and the polyline below would not show.
    dc.SelectClipRgn(nullptr);

    MemoryCanvas source(2, 1, RGB(0, 200, 0));
    source.dc.SetPixel(1, 0, RGB(200, 0, 200));
    // Two source pixels spread over eight columns make four each: columns 40 to 43 come from the
    // first and 44 to 47 from the second.
    EXPECT_TRUE(dc.StretchBlt(40, 20, 8, 4, &source.dc, 0, 0, 2, 1, SRCCOPY));

    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&pen);
    POINT zigzag[] = {{2, 30}, {8, 30}, {8, 36}};
    dc.Polyline(zigzag, 3);

    struct Expect {
        const char* what;
        int x;
        int y;
        COLORREF colour;
    };
    const Expect expected[] = {
        {"frame corner", 2, 2, RGB(0, 0, 255)},
        {"frame right edge inside the rectangle", 11, 7, RGB(0, 0, 255)},
        {"frame leaves the inside", 6, 6, kWhite},
        {"brush fill", 17, 5, RGB(0, 0, 255)},
        {"brush fill ends at its edge", 18, 5, kWhite},
        {"inside the clip region", 30, 0, kRed},
        {"inside the clip region, last pixel", 34, 4, kRed},
        {"outside the clip region", 29, 2, kWhite},
        {"below the clip region", 32, 5, kWhite},
        {"stretched: left half of the target from the first source pixel", 43, 23, RGB(0, 200, 0)},
        {"stretched: right half from the second", 44, 20, RGB(200, 0, 200)},
        {"polyline corner", 8, 30, RGB(0, 0, 0)},
        {"polyline's last point left out", 8, 36, kWhite},
        {"polyline before its last point", 8, 35, RGB(0, 0, 0)},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(dc.GetPixel(e.x, e.y), e.colour) << e.what << " at " << e.x << "," << e.y;
}

TEST(DrawingShapes, AnOffScreenCopyDrawsAtTheTargetsCoordinates)
{
    // The flicker-free pattern of the header control: draw into a memory bitmap of the target's clip box
    // whose window origin is the box's corner, then copy the box back.
    MemoryCanvas target(40, 40, kWhite);
    target.dc.IntersectClipRect(10, 10, 30, 30);
    CRect box;
    target.dc.GetClipBox(&box);
    ASSERT_EQ(box, CRect(10, 10, 30, 30));
    CDC memory;
    memory.CreateCompatibleDC(&target.dc);
    CBitmap bitmap;
    // Made compatible with the target, not with memory: a new memory context is monochrome, and a
    // bitmap made from it would lose the colours.
    bitmap.CreateCompatibleBitmap(&target.dc, box.Width(), box.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    // With the origin at the box's corner 10,10, the square drawn at 12,12 lands on bitmap pixel
    // 2,2, so drawing code can keep using the target's coordinates.
    memory.SetWindowOrg(box.left, box.top);
    memory.FillSolidRect(&box, RGB(240, 240, 240));
    memory.FillSolidRect(12, 12, 5, 5, kNavy);
    // Source positions go through the memory context's origin too. Passing box.left and box.top
    // again reads from bitmap pixel 0,0; passing zeros would miss the bitmap's start by 10.
    target.dc.BitBlt(box.left, box.top, box.Width(), box.Height(), &memory, box.left, box.top, SRCCOPY);
    memory.SelectObject(old);
    EXPECT_EQ(target.dc.GetPixel(12, 12), kNavy);
    EXPECT_EQ(target.dc.GetPixel(16, 16), kNavy);
    EXPECT_EQ(target.dc.GetPixel(17, 17), RGB(240, 240, 240));
    EXPECT_EQ(target.dc.GetPixel(9, 9), kWhite);
}
