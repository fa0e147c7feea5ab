#include "ArtRecipesFx.h"

#include "ArtPrimitives.h"
#include "ArtRecipes.h"

#include <cmath>
#include <map>

namespace GrwArt
{
namespace FxArt
{
juce::Font fxFont (float height)
{
    return condensedFont (height);
}

// A recessed display well: darker than the panel, a dark rim and a faint light lower edge.
void well (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (r.expanded (1.0f), 3.0f);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawHorizontalLine ((int) r.getBottom(), r.getX() + 2.0f, r.getRight() - 2.0f);
}

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
              juce::Justification j = juce::Justification::centred, float alpha = 0.55f, float height = readableCaptionHeight)
{
    g.setColour (Palette::text.withAlpha (alpha));
    g.setFont (fxFont (height));
    g.drawText (text, r, j, false);
}

// The captions over the value row at the page's foot: text, left edge and width of each.
struct RowCaption
{
    const char* text;
    float x, width;
};

void rowCaptions (juce::Graphics& g, std::initializer_list<RowCaption> captions)
{
    for (const auto& c : captions)
        caption (g, c.text, { c.x, 238.0f, c.width, 11.0f }, juce::Justification::centred, 0.5f);
}

void gridLine (juce::Graphics& g, float x0, float y0, float x1, float y1, float alpha)
{
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawLine (x0, y0, x1, y1, 1.0f);
}

// The strip on the left that holds the page buttons and the switches, and the bottom bar.
void pageFrame (juce::Graphics& g, const juce::String& title, uint32_t seed)
{
    PlateStyle side;
    side.seed = seed;
    side.corner = 6.0f;
    side.fill = Palette::panel.brighter (0.12f);
    plate (g, { 4.0f, 40.0f, 113.0f, 205.0f }, side);
    caption (g, title, { 58.0f, 46.0f, 56.0f, 14.0f }, juce::Justification::centred, 0.9f, 12.0f);
    // The rack switch's lamp is lit while the rack runs: its caption names what runs, not the bypass.
    caption (g, "FX RACK", { 58.0f, 94.0f, 56.0f, 12.0f });
    caption (g, "ON", { 58.0f, 144.0f, 56.0f, 12.0f });
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (0.0f, 249.0f, 1248.0f, 38.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawHorizontalLine (249, 0.0f, 1248.0f);
}

void meterWells (juce::Graphics& g, std::initializer_list<std::pair<float, const char*>> columns)
{
    for (const auto& c : columns)
    {
        well (g, { c.first - 1.0f, 42.0f, 37.0f, 203.0f });
        caption (g, c.second, { c.first - 8.0f, 30.0f, 51.0f, 11.0f }, juce::Justification::centred, 0.6f);
    }
}

// The compressor: the curve square with its dB grid and the scope beside it.
void compressorPage (juce::Graphics& g)
{
    pageFrame (g, "COMP", 11u);
    const juce::Rectangle<float> square (130.0f, 48.0f, 185.0f, 185.0f);
    const juce::Rectangle<float> scope (316.0f, 48.0f, 662.0f, 187.0f);
    well (g, square);
    well (g, scope);
    for (int db = -50; db <= -10; db += 10)
    {
        const float x = 195.0f + 120.0f + 185.0f * (float) db / 60.0f;
        const float y = 48.0f + 9.0f - 185.0f * (float) db / 60.0f - 9.0f;
        gridLine (g, x, square.getY(), x, square.getBottom(), 0.06f);
        gridLine (g, square.getX(), y, square.getRight(), y, 0.06f);
        const float sy = 48.0f + 187.0f * (float) -db / 60.0f;
        gridLine (g, scope.getX(), sy, scope.getRight(), sy, 0.05f);
        // The scale stands outside the scope's right edge, where no level trace crosses it.
        caption (g, juce::String (db), { scope.getRight() + 6.0f, sy - 5.0f, 24.0f, 10.0f }, juce::Justification::centredLeft, 0.45f);
    }
    caption (g, "dB", { scope.getRight() + 6.0f, scope.getY() - 1.0f, 24.0f, 10.0f }, juce::Justification::centredLeft, 0.45f);
    // The unity line the curve leaves at the threshold.
    gridLine (g, square.getX(), square.getBottom(), square.getRight(), square.getY(), 0.12f);
    caption (g, "IN", { square.getX(), square.getBottom() + 1.0f, square.getWidth(), 11.0f }, juce::Justification::centred, 0.45f);
    // The knee switch's caption stands at its left: above it there is no room beside THRESHOLD.
    caption (g, "SOFT KNEE", { 398.0f, 252.0f, 90.0f, 14.0f }, juce::Justification::centredRight, 0.5f);
    rowCaptions (g, { { "THRESHOLD", 518.0f, 60.0f }, { "RATIO", 581.0f, 60.0f }, { "ATTACK", 644.0f, 60.0f },
                      { "RELEASE", 707.0f, 60.0f }, { "DETECT", 770.0f, 60.0f } });
    caption (g, "ATTACK", { 1018.0f, 44.0f, 80.0f, 12.0f });
    caption (g, "RELEASE", { 1018.0f, 132.0f, 80.0f, 12.0f });
    caption (g, "AUTO", { 1018.0f, 236.0f, 80.0f, 11.0f }, juce::Justification::centred, 0.5f);
    caption (g, "AUTO", { 1098.0f, 262.0f, 26.0f, 18.0f }, juce::Justification::centred, 0.5f);
    meterWells (g, { { 1119.0f, "IN" }, { 1165.0f, "GR" }, { 1211.0f, "OUT" } });
}

// One send display of the delay: a whole half disc hanging from its diameter at the page's top
// (the GL waves fill it downwards from the hub). `fill` darkens its well, drawn under the tap
// disc; the outline pass closes the disc with its diameter, the 0 dB ring and the hub, over it.
void sendDisc (juce::Graphics& g, float fx, bool fill)
{
    constexpr float cy = 26.0f, hub = 48.0f, full = 175.0f;
    const auto halfDisc = [&] (float r) {
        juce::Path p;
        p.startNewSubPath (fx - r, cy);
        p.addCentredArc (fx, cy, r, r, 0.0f, -juce::MathConstants<float>::halfPi, -juce::MathConstants<float>::pi * 1.5f, false);
        p.closeSubPath();
        return p;
    };
    if (fill)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.42f), fx, cy, juce::Colours::black.withAlpha (0.22f),
                                                 fx, cy + full, true));
        g.fillPath (halfDisc (full));
        return;
    }
    // Rings at a quarter, half and three quarters of the span, faint; the 0 dB ring brighter.
    for (const float share : { 0.25f, 0.5f, 0.75f })
    {
        const float r = hub + share * (full - hub);
        juce::Path ring;
        ring.addCentredArc (fx, cy, r, r, 0.0f, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi * 1.5f, true);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.strokePath (ring, juce::PathStrokeType (1.0f));
    }
    g.setColour (Palette::accent.withAlpha (0.3f));
    g.strokePath (halfDisc (full), juce::PathStrokeType (1.0f));
    // The hub: the level floor the waves rise from, a small half disc of its own.
    g.setColour (Palette::well);
    g.fillPath (halfDisc (hub));
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.strokePath (halfDisc (hub), juce::PathStrokeType (1.0f));
    // The diameter: a machined bar exactly as long as the disc is wide.
    const juce::Rectangle<float> rail (fx - full - 2.0f, cy - 4.0f, 2.0f * full + 4.0f, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (rail.expanded (1.0f).translated (0.0f, 1.0f), 2.0f);
    g.setGradientFill (juce::ColourGradient (Palette::panelRaised.brighter (0.3f), 0.0f, rail.getY(), Palette::panel, 0.0f, rail.getBottom(), false));
    g.fillRoundedRectangle (rail, 2.0f);
    g.setColour (Palette::accentDeep.withAlpha (0.9f));
    g.fillRect (rail.getX() + 3.0f, rail.getBottom() - 1.0f, rail.getWidth() - 6.0f, 1.0f);
    caption (g, fx < 600.0f ? "SEND L" : "SEND R", { fx - 30.0f, 6.0f, 60.0f, 11.0f }, juce::Justification::centred, 0.5f);
}

// The delay: the half disc of the taps with its eight time rings, the spokes every 45 degrees,
// and the two send discs at the top.
void delayPage (juce::Graphics& g)
{
    pageFrame (g, "ECHO", 12u);
    constexpr float sendCentres[2] = { 327.0f, 893.0f };
    for (const float fx : sendCentres)
        sendDisc (g, fx, true);
    const juce::Point<float> centre (609.5f, 233.0f);
    juce::Path disc;
    disc.addCentredArc (centre.x, centre.y, 212.0f, 212.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::halfPi, true);
    disc.closeSubPath();
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillPath (disc);
    const float radii[8] = { 23.5f, 48.5f, 74.0f, 99.0f, 124.5f, 149.5f, 175.0f, 200.0f };
    for (int k = 0; k < 8; ++k)
    {
        juce::Path ring;
        ring.addCentredArc (centre.x, centre.y, radii[k], radii[k], 0.0f, -juce::MathConstants<float>::halfPi,
                            juce::MathConstants<float>::halfPi, true);
        g.setColour ((k % 2 == 1 ? Palette::accent : juce::Colours::white).withAlpha (k % 2 == 1 ? 0.22f : 0.1f));
        g.strokePath (ring, juce::PathStrokeType (1.0f));
        caption (g, juce::String (k + 1), { centre.x + radii[k] - 6.0f, centre.y - 11.0f, 12.0f, 10.0f }, juce::Justification::centred, 0.4f);
    }
    for (int s = 0; s <= 4; ++s)
    {
        const float a = juce::MathConstants<float>::pi * (float) s / 4.0f;
        gridLine (g, centre.x, centre.y, centre.x - 200.0f * std::cos (a), centre.y - 200.0f * std::sin (a), 0.06f);
    }
    gridLine (g, centre.x - 212.0f, centre.y, centre.x + 212.0f, centre.y, 0.15f);
    caption (g, "L", { centre.x - 226.0f, centre.y - 12.0f, 12.0f, 12.0f }, juce::Justification::centred, 0.6f);
    caption (g, "R", { centre.x + 214.0f, centre.y - 12.0f, 12.0f, 12.0f }, juce::Justification::centred, 0.6f);
    for (const float fx : sendCentres)
        sendDisc (g, fx, false);
    caption (g, "GRID", { 920.0f, 200.0f, 60.0f, 11.0f }, juce::Justification::centred, 0.5f);
    rowCaptions (g, { { "TIME", 357.0f, 60.0f }, { "VOLUME", 452.0f, 60.0f }, { "PAN", 542.0f, 60.0f },
                      { "FEEDBACK", 637.0f, 60.0f }, { "LOW CUT", 703.0f, 89.0f }, { "HIGH CUT", 798.0f, 89.0f } });
    meterWells (g, { { 1119.0f, "IN" }, { 1165.0f, "REVERB" }, { 1211.0f, "SEND" } });
    caption (g, "LOCK", { 1203.0f, 250.0f, 44.0f, 11.0f }, juce::Justification::centred, 0.5f);
}

// The equaliser: the frequency grid over 20 Hz..20 kHz and the gain scale of the bands.
void eqPage (juce::Graphics& g)
{
    pageFrame (g, "EQ", 13u);
    const juce::Rectangle<float> grid (129.0f, 48.0f, 1002.0f, 188.0f);
    well (g, grid);
    const float lo = std::log10 (20.0f), hi = std::log10 (20000.0f);
    // The band editor's mapping: 20 Hz at page x 130, 1001 px per three decades.
    const auto xOf = [&] (float hz) { return 130.0f + 1001.0f * (std::log10 (hz) - lo) / (hi - lo); };
    for (float decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
        for (int m = 1; m <= 9; ++m)
        {
            const float hz = decade * (float) m;
            if (hz < 20.0f || hz > 20000.0f)
                continue;
            const float x = xOf (hz);
            gridLine (g, x, grid.getY() + 1.0f, x, grid.getBottom() - 12.0f, m == 1 ? 0.12f : 0.05f);
        }
    const std::pair<float, const char*> labels[] = { { 20.0f, "20" }, { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" },
                                                     { 500.0f, "500" }, { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" },
                                                     { 10000.0f, "10k" }, { 20000.0f, "20k" } };
    for (const auto& l : labels)
        caption (g, l.second, { xOf (l.first) - 14.0f, grid.getBottom() - 12.0f, 28.0f, 11.0f }, juce::Justification::centred, 0.45f);
    // Gain as the band editor maps it: +18 dB at page y 48, -18 dB at 235. The scale stands
    // outside the grid, right of it, each figure centred on its line: the curve never crosses it
    // and the top one stays off the frame.
    for (int db = -12; db <= 18; db += 6)
    {
        const float y = 48.0f + (18.0f - (float) db) * 187.0f / 36.0f;
        gridLine (g, grid.getX() + 1.0f, y, grid.getRight() - 1.0f, y, db == 0 ? 0.14f : 0.05f);
        caption (g, (db > 0 ? "+" : "") + juce::String (db), { grid.getRight() + 4.0f, y - 5.0f, 28.0f, 10.0f }, juce::Justification::centredLeft, 0.4f);
    }
    rowCaptions (g, { { "BAND", 442.0f, 57.0f }, { "TYPE", 531.0f, 50.0f }, { "FREQ", 585.0f, 60.0f },
                      { "GAIN", 647.0f, 60.0f }, { "Q", 710.0f, 60.0f } });
    meterWells (g, { { 1211.0f, "OUT" } });
}

// The reverb: the waterfall's well and the captions of its controls.
void reverbPage (juce::Graphics& g)
{
    pageFrame (g, "REVERB", 14u);
    well (g, { 360.0f, 38.0f, 496.0f, 190.0f });
    caption (g, "IMPULSE RESPONSE", { 150.0f, 50.0f, 208.0f, 12.0f });
    caption (g, "SIZE", { 916.0f, 66.0f, 80.0f, 12.0f });
    caption (g, "PRE-DELAY", { 916.0f, 154.0f, 80.0f, 12.0f });
    caption (g, "BASS", { 1002.0f, 66.0f, 80.0f, 12.0f });
    caption (g, "TREBLE", { 1002.0f, 154.0f, 80.0f, 12.0f });
    rowCaptions (g, { { "SIZE", 426.0f, 60.0f }, { "VOLUME", 493.0f, 88.0f }, { "PRE-DELAY", 587.0f, 89.0f },
                      { "BASS", 682.0f, 89.0f }, { "TREBLE", 777.0f, 89.0f } });
    caption (g, "SEND", { 1151.0f, 248.0f, 84.0f, 10.0f }, juce::Justification::centred, 0.5f);
    meterWells (g, { { 1165.0f, "IN" }, { 1211.0f, "OUT" } });
}

void fxPage (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    // An opaque ground of its own: nothing of the window's art behind the page shows through.
    pageGround (g, image.getBounds().toFloat(), seedOf (e));
    // The art sits one pixel in from the frame, as the host clips it (1, 1, 1248, 288).
    g.setOrigin (1, 1);
    const auto page = e.option ("page", "comp");
    if (page == "comp")
        compressorPage (g);
    else if (page == "delay")
        delayPage (g);
    else if (page == "eq")
        eqPage (g);
    else
        reverbPage (g);
}

// A dashed line: runs of `dash` lit pixels and `gap` clear ones, in the given colour.
void dashLine (juce::Image& image, const ManifestEntry& e)
{
    const auto colour = juce::Colour::fromString (e.option ("colour", "bf00b0ee"));
    const int dash = e.option ("dash", "4").getIntValue(), gap = e.option ("gap", "2").getIntValue();
    for (int x = 0; x < image.getWidth(); ++x)
        if (x % (dash + gap) < dash)
            for (int y = 0; y < image.getHeight(); ++y)
                image.setPixelAt (x, y, colour);
}

// A plate with a small drawn icon per frame (off, on).
void fxIcon (juce::Image& image, const ManifestEntry& e)
{
    const auto kind = e.option ("icon", "pan");
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const bool on = e.frames > 1 && k == e.frames - 1;
        if (e.option ("plate", "yes") == "yes")
        {
            PlateStyle style;
            style.pressed = on;
            style.seed = seedOf (e) + (uint32_t) k;
            plate (g, f.reduced (1.0f), style);
        }
        const auto c = on ? Palette::accent : Palette::text.withAlpha (0.8f);
        g.setColour (c);
        const auto r = f.reduced (f.getWidth() * 0.27f);
        juce::Path p;
        if (kind == "pan")
        {
            p.addCentredArc (r.getCentreX(), r.getBottom(), r.getWidth() * 0.5f, r.getWidth() * 0.5f, 0.0f,
                             -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
            g.strokePath (p, juce::PathStrokeType (1.4f));
            g.drawLine (r.getCentreX(), r.getBottom(), r.getCentreX() + r.getWidth() * 0.3f, r.getY() + 2.0f, 1.4f);
        }
        else if (kind == "feedback")
        {
            p.addCentredArc (r.getCentreX(), r.getCentreY(), r.getWidth() * 0.5f, r.getHeight() * 0.5f, 0.0f, 0.6f,
                             juce::MathConstants<float>::twoPi - 0.2f, true);
            g.strokePath (p, juce::PathStrokeType (1.4f));
            g.fillEllipse (r.getRight() - 3.0f, r.getCentreY() - 6.0f, 4.0f, 4.0f);
        }
        else if (kind == "volume")
        {
            p.addTriangle (r.getX(), r.getBottom(), r.getRight(), r.getBottom(), r.getRight(), r.getY());
            g.fillPath (p);
        }
        else if (kind == "lock")
        {
            g.drawRoundedRectangle (r.withTrimmedTop (r.getHeight() * 0.45f), 1.0f, 1.2f);
            p.addCentredArc (r.getCentreX(), r.getY() + r.getHeight() * 0.45f, r.getWidth() * 0.3f, r.getHeight() * 0.35f,
                             0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
            g.strokePath (p, juce::PathStrokeType (1.2f));
        }
        else if (kind == "remove")
        {
            glyph (g, Glyph::cross, r, c, 1.6f);
        }
        else if (kind == "lowcut" || kind == "highcut")
        {
            const bool low = kind == "lowcut";
            p.startNewSubPath (low ? r.getX() : r.getRight(), r.getBottom());
            p.quadraticTo (low ? r.getX() + r.getWidth() * 0.35f : r.getRight() - r.getWidth() * 0.35f, r.getY() + 2.0f,
                           low ? r.getX() + r.getWidth() * 0.6f : r.getRight() - r.getWidth() * 0.6f, r.getY() + 2.0f);
            p.lineTo (low ? r.getRight() : r.getX(), r.getY() + 2.0f);
            g.strokePath (p, juce::PathStrokeType (1.4f));
        }
        else
        {
            caption (g, e.option ("text", "?").replaceCharacter ('_', ' '), f, juce::Justification::centred, 1.0f, 10.0f);
        }
    });
}
} // namespace FxArt

FxRecipe findFxRecipe (const juce::String& name)
{
    static const std::map<juce::String, FxRecipe> table {
        { "fx-page", FxArt::fxPage },
        { "dash-line", FxArt::dashLine },
        { "fx-icon", FxArt::fxIcon },
    };
    const auto found = table.find (name);
    return found != table.end() ? found->second : nullptr;
}
} // namespace GrwArt
