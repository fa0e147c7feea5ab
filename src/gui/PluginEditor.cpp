/*
 * Builds the plug-in window: a header with the pick knobs, the string tuners and their two-row
 * readout, the headstock, the fretboard and the page buttons, and one lower page at a time (main,
 * riffer, tab, amp or FX). Pages are built the first time they are needed. showPage slides a new
 * page up from below the window while the old one slides down, and the animator's change message
 * hides the old page once it stops. Settings and the sample editor are separate desktop windows
 * whose change messages close them. The processor's load thread drives a spinner that disables the
 * window, and a tooltip window keeps the hover poll running only while the mouse has moved
 * recently; host and controller events arrive through the forwarding methods at the end.
 */
#include "gui/PluginEditor.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "base/VKUpdateChecker.h"
#include "gui/KORMainPanel.h"
#include "gui/presets/PresetBar.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/VKFretBoard.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/riff/VKRiffPanelV3.h"
#include "gui/settings/VKSampleEditor.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKAutomationWindow.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/tab/VKTabPanelV1.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/RestingTimer.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKSpinner.h"
#include "gui/widgets/VKTextSlider.h"
#include "performance/KORParameterIndices.h"
#include "plugin/UserContent.h"

#include <BinaryDataCommon.h>
#include <BinaryDataLocal.h>

namespace Geo = EditorGeometry;

// Expands to the data pointer and the byte size of one embedded resource, the two arguments the
// image and widget constructors take, in that order.
#define GRW_COMMON(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size
#define GRW_LOCAL(n) BinaryDataLocal::temp_binary_data_##n, BinaryDataLocal::temp_binary_data_##n##Size

// The host takes ownership of the returned editor, as with any JUCE createEditor.
juce::AudioProcessorEditor* GrwAudioProcessor::createEditor()
{
    return new GrwAudioProcessorEditor (*this);
}

// 1000 ms is the hover delay before a tip appears. If the timer that frameworkLook() gives is
// already running when this window is made, mouseActivity starts the still watch too, so that
// timer is stopped again after a quiet spell.
GrwTooltipWindow::GrwTooltipWindow() : juce::TooltipWindow (nullptr, 1000)
{
    if (frameworkLook().isTimerRunning())
        mouseActivity();
}

// The still watch is a member timer; stopping it first means no callback reaches the window while
// its members are being destroyed.
GrwTooltipWindow::~GrwTooltipWindow()
{
    stillWatch.stopTimer();
}

// Turning tips on counts as mouse activity, so the timers start at once if the mouse can hover.
// Turning them off hides any shown tip and stops both timers, and mouseActivity then returns early
// for as long as enabled is false.
void GrwTooltipWindow::setTipsEnabled (bool shouldShow)
{
    enabled = shouldShow;
    if (enabled)
    {
        mouseActivity();
        return;
    }
    hideTip();
    stillWatch.stopTimer();
    frameworkLook().stopTimer();
}

bool GrwTooltipWindow::isLookingAtTheMouse() const
{
    return (*(const juce::Timer*) static_cast<const juce::TooltipWindow*> (this)).isTimerRunning();
}

// Records the time of the latest activity, then starts the 123 ms poll and the still watch when
// they are not already running. Both stay off when tips are disabled or the main mouse source
// cannot hover, as with touch input.
void GrwTooltipWindow::mouseActivity()
{
    lastActivity = juce::Time::getMillisecondCounter();
    if (! enabled || ! juce::Desktop::getInstance().getMainMouseSource().canHover())
        return;
    if (! frameworkLook().isTimerRunning())
        frameworkLook().startTimer (123);
    if (! stillWatch.isTimerRunning())
        stillWatch.startTimer (lookAfterStillMs);
}

// Fires lookAfterStillMs after it was started. If the mouse moved since then, it re-arms for the
// time that is left: with a period of, say, 2000 ms and the last activity 500 ms ago, it waits
// 1500 ms more. Only after a full quiet period does it stop itself and the poll; the next movement
// restarts both.
void GrwTooltipWindow::StillWatch::timerCallback()
{
    const auto still = (int) (juce::Time::getMillisecondCounter() - window.lastActivity);
    if (still < lookAfterStillMs)
    {
        startTimer (lookAfterStillMs - still);
        return;
    }
    stopTimer();
    window.frameworkLook().stopTimer();
}

// Row i belongs to tuner i, from string 9 down to string 1; column k is how far that tuner is
// turned (0, -1 or -2), chosen in updateTunerText.
const char* const GrwAudioProcessorEditor::tunerTexts1_[9][3] = {
    { "String: 9C# Tuner: 0", "String: 9C# Tuner: -1", "String: 9C# Tuner: -2" },
    { "String: 8F# Tuner: 0", "String: 8F# Tuner: -1", "String: 8F# Tuner: -2" },
    { "String: 7B Tuner: 0", "String: 7B Tuner: -1", "String: 7B Tuner: -2" },
    { "String: 6E Tuner: 0", "String: 6E Tuner: -1", "String: 6E Tuner: -2" },
    { "String: 5A Tuner: 0", "String: 5A Tuner: -1", "String: 5A Tuner: -2" },
    { "String: 4D Tuner: 0", "String: 4D Tuner: -1", "String: 4D Tuner: -2" },
    { "String: 3G Tuner: 0", "String: 3G Tuner: -1", "String: 3G Tuner: -2" },
    { "String: 2B Tuner: 0", "String: 2B Tuner: -1", "String: 2B Tuner: -2" },
    { "String: 1E Tuner: 0", "String: 1E Tuner: -1", "String: 1E Tuner: -2" },
};

// Same rows and columns as tunerTexts1_: the pitch the string sounds at that tuner setting, one
// semitone lower in each column.
const char* const GrwAudioProcessorEditor::tunerTexts2_[9][3] = {
    { "Pitch: C#0(25)", "Pitch: C0(24)", "Pitch: B-1(23)" },
    { "Pitch: F#0(30)", "Pitch: F0(29)", "Pitch: E0(28)" },
    { "Pitch: B0(35)", "Pitch: A#0(34)", "Pitch: A0(33)" },
    { "Pitch: E1(40)", "Pitch: D#1(39)", "Pitch: D1(38)" },
    { "Pitch: A1(45)", "Pitch: G#1(44)", "Pitch: G1(43)" },
    { "Pitch: D2(50)", "Pitch: C#2(49)", "Pitch: C2(48)" },
    { "Pitch: G2(55)", "Pitch: F#2(54)", "Pitch: F2(53)" },
    { "Pitch: B2(59)", "Pitch: A#2(58)", "Pitch: A2(57)" },
    { "Pitch: E3(64)", "Pitch: D#3(63)", "Pitch: D3(62)" },
};

namespace
{
// One row of the tuner readout, which is two of these stacked into one dark panel with the
// window's cyan edge: each "Name: value" pair of the text as a dim caption and a bright value,
// in the window's own font.
class TunerReadoutRow : public VKLabel
{
public:
    explicit TunerReadoutRow (bool isUpperRow) : VKLabel (juce::String(), juce::String(), nullptr, -1), upper (isUpperRow) {}

    void paint (juce::Graphics& g) override
    {
        // The panel spans both rows: each row draws its half, so the seam between them is hidden.
        const float h = (float) getHeight();
        // The upper row draws the panel from its top down over twice its height, and the lower row
        // draws the same panel shifted up by one row height. Each row clips to its own bounds, so
        // only the panel's outer corners come out rounded.
        const auto panel = getLocalBounds().toFloat().withHeight (2.0f * h).translated (0.0f, upper ? 0.0f : -h).reduced (0.5f);
        g.setColour (juce::Colour (0xf0141010));
        g.fillRoundedRectangle (panel, 6.0f);
        g.setColour (juce::Colour (0xff006092));
        g.drawRoundedRectangle (panel, 6.0f, 1.0f);

        // Captions in the condensed face the window's captions use, values in the widget face;
        // both at least 10 px.
        const auto captionFont = VKFontInfo::fts_[condensedFace].withHeight (13.0f).withExtraKerningFactor (0.04f);
        const auto valueFont = VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (15.0f);
        // x moves right across the row: after each caption by the caption's width plus 5 px, and
        // after each value by its width plus 9 px before the next pair.
        float x = 8.0f;
        // The baselines pull the two texts towards the panel's middle; with the 23 px rows that
        // resized sets, they fall at 18 px and 15 px.
        const float baseline = upper ? h - 5.0f : h - 8.0f;
        for (const auto& pair : pairs (getText()))
        {
            g.setColour (juce::Colour (0xffe8e8e8).withAlpha (0.55f));
            g.setFont (captionFont);
            const auto caption = pair.first.toUpperCase();
            g.drawSingleLineText (caption, juce::roundToInt (x), juce::roundToInt (baseline));
            x += captionFont.getStringWidthFloat (caption) + 5.0f;
            g.setColour (juce::Colour (0xffe8e8e8));
            g.setFont (valueFont);
            g.drawSingleLineText (pair.second, juce::roundToInt (x), juce::roundToInt (baseline));
            x += valueFont.getStringWidthFloat (pair.second) + 9.0f;
        }
    }

    // "String: 6E Tuner: 0" as ("String", "6E"), ("Tuner", "0").
    static std::vector<std::pair<juce::String, juce::String>> pairs (const juce::String& text)
    {
        std::vector<std::pair<juce::String, juce::String>> result;
        const auto words = juce::StringArray::fromTokens (text, " ", {});
        for (const auto& word : words)
        {
            // A word that ends in ':' opens a new pair, and the words after it join that pair's
            // value, separated by single spaces. Words before the first caption are dropped, so a
            // text with no caption draws only the panel.
            if (word.endsWithChar (':'))
                result.push_back ({ word.dropLastCharacters (1), {} });
            else if (! result.empty())
                result.back().second << (result.back().second.isEmpty() ? "" : " ") << word;
        }
        return result;
    }

private:
    static constexpr int condensedFace = 5; // "HelveticaNeue LT 67 MdCn" of the embedded faces
    bool upper;
};

// Gives numStringRows + 1 pointers, one for each string boundary; pointer r points to the r-th run
// of numFretColumns entries in Geo::fretY.
std::vector<const int*> boundaryRows()
{
    std::vector<const int*> rows;
    for (int r = 0; r <= Geo::numStringRows; ++r)
        rows.push_back (Geo::fretY + r * Geo::numFretColumns);
    return rows;
}
} // namespace

// Children stack in the order they are added, so the body controls, tuners, headstock, fretboard,
// marker, top bar, preset bar, caption and spinner come first. Pages are added after them and lie
// above, except the amp page, which initAmpPanel inserts below the top bar.
GrwAudioProcessorEditor::GrwAudioProcessorEditor (GrwAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), parameterList (p.getParameters()),
      animator (juce::Desktop::getInstance().getAnimator())
{
    // The processor broadcasts when a sample load ends; changeListenerCallback then drops the
    // spinner.
    processor.addChangeListener (this);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());

    backgroundImage = juce::ImageCache::getFromMemory (GRW_COMMON (424));
    guitarImage = juce::ImageCache::getFromMemory (GRW_LOCAL (14));

    // Pick attack: knobs on the body with their value fields in white.
    pickRatioKnob = std::make_unique<VKKnob> (this, 0.1, GRW_LOCAL (1), &parameterList, pickAttackRatioParameter);
    addChildComponent (*pickRatioKnob);
    pickRatioSlider = std::make_unique<VKTextSlider> (this, 0.1, GRW_COMMON (40), &parameterList, pickAttackRatioParameter,
                                                      "Pick Attack Accentuation Ratio", false);
    addChildComponent (*pickRatioSlider);
    pickHumanizeKnob = std::make_unique<VKKnob> (this, 0.1, GRW_LOCAL (1), &parameterList, pickAttackHumanizeParameter);
    addChildComponent (*pickHumanizeKnob);
    pickHumanizeSlider = std::make_unique<VKTextSlider> (this, 0.1, GRW_COMMON (40), &parameterList, pickAttackHumanizeParameter,
                                                         "Pick Attack Accentuation Ratio Humanization", false);
    addChildComponent (*pickHumanizeSlider);
    for (auto* field : { pickRatioSlider.get(), pickHumanizeSlider.get() })
        field->setTextColour (juce::Colours::white);
    // The accent reads as a ratio of the attack to the ring ("2.0:1"); its variation is a spread
    // of that ratio either way ("±0.5").
    pickRatioSlider->setValueSuffix (":1");
    pickHumanizeSlider->setValuePrefix (juce::String::fromUTF8 ("\xc2\xb1"));
    for (auto* c : { (juce::SettableTooltipClient*) pickRatioKnob.get(), (juce::SettableTooltipClient*) pickRatioSlider.get() })
        c->setTooltip (GrwText::translate ("PickAttackC"));
    for (auto* c : { (juce::SettableTooltipClient*) pickHumanizeKnob.get(), (juce::SettableTooltipClient*) pickHumanizeSlider.get() })
        c->setTooltip (GrwText::translate ("PickAttackHumC"));
    for (auto* c : std::initializer_list<juce::Component*> { pickRatioKnob.get(), pickRatioSlider.get(), pickHumanizeKnob.get(), pickHumanizeSlider.get() })
        c->setVisible (true);

    // The tuner readout: hidden until a peg is pressed.
    tunerStringLabel = std::make_unique<TunerReadoutRow> (true);
    tunerPitchLabel = std::make_unique<TunerReadoutRow> (false);
    for (auto* label : { tunerStringLabel.get(), tunerPitchLabel.get() })
    {
        label->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (15.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        addChildComponent (*label);
    }

    // Tuners 0 to 3 use one image strip and the others a second one. Tuner i is bound to parameter
    // stringTunerFirstParameter + i, and every tuner is given both readout rows.
    for (int i = 0; i < Geo::numStringRows; ++i)
    {
        auto* tuner = i < 4 ? new VKTuner (this, 1.0, GRW_LOCAL (13), &parameterList, stringTunerFirstParameter + i)
                            : new VKTuner (this, 1.0, GRW_LOCAL (12), &parameterList, stringTunerFirstParameter + i);
        addChildComponent (tuner);
        tuner->setVisible (true);
        tuners.add (tuner);
        tuner->tunerLabels = { tunerStringLabel.get(), tunerPitchLabel.get() };
    }

    headstockImage = std::make_unique<juce::ImageComponent>();
    headstockImage->setImage (juce::ImageCache::getFromMemory (GRW_LOCAL (0)));
    headstockImage->setInterceptsMouseClicks (false, false);
    addChildComponent (*headstockImage);
    headstockImage->setVisible (true);

    // The fretboard repaints over its own cut of the window art.
    {
        const juce::Rectangle<int> bound (Geo::fretBoardBound[0], Geo::fretBoardBound[1], Geo::fretBoardBound[2], Geo::fretBoardBound[3]);
        // The fretboard's ground is the window art cut out at the fretboard's bounds, background
        // first and then the guitar over it. An image that failed to load leaves its layer
        // transparent.
        juce::Image fretBackground (juce::Image::ARGB, bound.getWidth(), bound.getHeight(), true);
        {
            juce::Graphics g (fretBackground);
            if (backgroundImage.isValid())
                g.drawImage (backgroundImage, 0, 0, bound.getWidth(), bound.getHeight(), bound.getX(), bound.getY(), bound.getWidth(), bound.getHeight());
            if (guitarImage.isValid())
                g.drawImage (guitarImage, 0, 0, bound.getWidth(), bound.getHeight(), bound.getX(), bound.getY(), bound.getWidth(), bound.getHeight());
        }
        // The fretboard reads the controller's held notes and draws against the boundary rows
        // built above, between fretXL and fretXR.
        fretBoard = std::make_unique<KORFretBoard> (fretBackground, parameterList, Geo::fretXL, Geo::fretXR, boundaryRows(),
                                                    processor.getController().getHeldNotes(), &processor.getController());
        addChildComponent (*fretBoard);
        fretBoard->setVisible (true);
    }

    stringMarker = std::make_unique<juce::ImageComponent>();
    stringMarker->setImage (juce::ImageCache::getFromMemory (GRW_COMMON (216)));
    stringMarker->setSize (8, 9);
    stringMarker->setInterceptsMouseClicks (false, false);
    addChildComponent (*stringMarker);
    // The marker is placed once here, or hidden when the strummer position is outside 0..8.
    placeStringMarker();

    // The top bar: five page buttons in one radio group, then Settings and Editor. The word of
    // each button is its tooltip; the icon says the rest.
    const auto topButton = [this] (std::unique_ptr<VKStateButton>& button, const char* data, int size, const char* word, bool radio) {
        // Only the five page buttons share radio group 1, so lighting one page's button unlights
        // the others; Settings and Editor toggle on their own.
        button = std::make_unique<VKStateButton> (this, data, size, nullptr, -1, nullptr, juce::String());
        button->setTooltip (GrwText::translate (word));
        if (radio)
            button->setRadioGroupId (1, juce::dontSendNotification);
        addChildComponent (*button);
        button->setVisible (true);
    };
    topButton (mainButton, GRW_COMMON (203), "Main", true);
    topButton (rifferButton, GRW_COMMON (204), "Riffer", true);
    topButton (tabButton, GRW_COMMON (207), "Tab", true);
    topButton (ampButton, GRW_COMMON (187), "Amp", true);
    topButton (fxButton, GRW_COMMON (189), "FX", true);
    topButton (settingsButton, GRW_COMMON (205), "Settings", false);
    topButton (editorButton, GRW_COMMON (188), "Editor", false);

    presetBar = std::make_unique<PresetComponent> (&parameterList, 0, &processor.getInstrument());
    addChildComponent (*presetBar);
    presetBar->setVisible (true);

    captionImage = std::make_unique<juce::ImageComponent>();
    captionImage->setImage (juce::ImageCache::getFromMemory (GRW_LOCAL (16)));
    captionImage->setSize (260, 11);
    captionImage->setInterceptsMouseClicks (false, false);
    addChildComponent (*captionImage);
    captionImage->setVisible (true);

    spinner = std::make_unique<VKSpinner>();
    spinner->setBufferedToImage (true);
    spinner->setAlwaysOnTop (true);
    addChildComponent (*spinner);

    // OpenGL for the FX page is on unless this app's stored GLEnable value reads "false", compared
    // without regard to case.
    glEnabled = VKProperty::readKey ("info", juce::String (LocalAppInfo::getInstance().getAppName()), "GLEnable").toString().compareIgnoreCase ("false") != 0;

    // Open on the page shown last.
    const auto& page = parameterList.currentPage;
    // Only the start page is built now; each other page is built the first time its button is
    // pressed. A stored value other than the four page names opens the main page.
    if (page == "riff")
    {
        initRiffPanel();
        rifferButton->setToggleState (true, juce::dontSendNotification);
        currentPage = riffPanel.get();
    }
    else if (page == "tab")
    {
        initTabPanel();
        tabButton->setToggleState (true, juce::dontSendNotification);
        currentPage = tabPanel.get();
    }
    else if (page == "amp")
    {
        initAmpPanel();
        ampButton->setToggleState (true, juce::dontSendNotification);
        currentPage = ampPanel.get();
    }
    else if (page == "fx")
    {
        initFXPanel();
        fxButton->setToggleState (true, juce::dontSendNotification);
        currentPage = fxPanel.get();
        // The FX page switches OpenGL on 300 ms later, through timerCallback, in the same way
        // showPage does.
        if (glEnabled)
            startTimer (300);
    }
    else
    {
        initMainPanel();
        mainButton->setToggleState (true, juce::dontSendNotification);
        currentPage = mainPanel.get();
    }
    currentPage->setVisible (true);
    // Nothing slid in, so no page is waiting to be hidden.
    previousPage = nullptr;

    // From here on, the animator's change messages let changeListenerCallback hide a page once it
    // has finished sliding out.
    animator.addChangeListener (this);

    tooltipWindow = std::make_unique<GrwTooltipWindow>();
    tooltipWindow->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    tooltipWindow->setOpaque (false);
    tooltipWindow->setTipsEnabled (! parameterList.tooltipsDisabled);

    // The version question goes to a background thread: a slow network never holds the window.
    VKUpdateChecker::checkNeedUpdateAsync ([] (bool) {});

    setSize (Geo::windowWidth, Geo::windowHeight);
    // A load already under way when the window opens shows the spinner and disables the window
    // straight away.
    if (processor.isThreadRunning())
        showLoading (true);
}

GrwAudioProcessorEditor::~GrwAudioProcessorEditor()
{
    // Stops a pending OpenGL switch so timerCallback cannot reach the FX page while it is
    // destroyed.
    stopTimer();
    // An assignment window keeps no pointer into the editor, but belongs with it.
    closeAutomationWindows (&parameterList);
    // The desktop windows are taken off the desktop before the members that own them are
    // destroyed.
    if (sampleEditorWindow != nullptr)
        sampleEditorWindow->removeFromDesktop();
    if (settingsPanel != nullptr)
        settingsPanel->removeFromDesktop();
    // The listeners are removed before any member goes, so no change message reaches an editor
    // that is half destroyed.
    animator.removeChangeListener (this);
    processor.removeChangeListener (this);

    // A page still sliding must not be left to the process-wide animator.
    for (auto* page : std::initializer_list<juce::Component*> { mainPanel.get(), riffPanel.get(), tabPanel.get(), fxPanel.get() })
        if (page != nullptr)
            animator.cancelAnimation (page, false);

    // The tooltip window drops its look-and-feel and is destroyed here, before the editor drops
    // its own.
    tooltipWindow->setLookAndFeel (nullptr);
    tooltipWindow.reset();
    setLookAndFeel (nullptr);
}

//==============================================================================
void GrwAudioProcessorEditor::initMainPanel()
{
    // A repeat call keeps the page built the first time; each init function below follows the same
    // rule.
    if (mainPanel != nullptr)
        return;
    mainPanel = std::make_unique<KORMainPanel> (GRW_COMMON (432), &processor, &parameterList, this, &processor.getInstrument());
    // Pages rest on the window's bottom edge: a page 290 px high in a window H px high starts at y
    // = H - 290.
    mainPanel->setTopLeftPosition (0, Geo::windowHeight - mainPanel->getHeight());
    addChildComponent (*mainPanel);
}

void GrwAudioProcessorEditor::initRiffPanel()
{
    if (riffPanel != nullptr)
        return;
    riffPanel = std::make_unique<VKRiffPanelV3> (*parameterList.riffer, &processor, &parameterList, &processor.getController(), this);
    riffPanel->setTopLeftPosition (0, Geo::windowHeight - riffPanel->getHeight());
    addChildComponent (*riffPanel);
}

void GrwAudioProcessorEditor::initTabPanel()
{
    if (tabPanel != nullptr)
        return;
    tabPanel = std::make_unique<VKTabPanelV1> (juce::ImageCache::getFromMemory (GRW_COMMON (617)), *parameterList.tabPlayer,
                                               &processor, &parameterList, &processor.getController(), this);
    tabPanel->setTopLeftPosition (0, Geo::windowHeight - tabPanel->getHeight());
    addChildComponent (*tabPanel);
}

void GrwAudioProcessorEditor::initAmpPanel()
{
    if (ampPanel != nullptr)
        return;
    // Unlike the other pages, the amp page covers the whole window from the origin and uses the
    // same embedded art as the window background.
    ampPanel = std::make_unique<VKAmpPanel> (juce::ImageCache::getFromMemory (GRW_COMMON (424)), &processor, &parameterList);
    ampPanel->setTopLeftPosition (0, 0);
    // Below the top bar, so its buttons, the preset bar and the spinner stay above the page.
    addChildComponent (*ampPanel, getIndexOfChildComponent (mainButton.get()));
}

void GrwAudioProcessorEditor::initFXPanel()
{
    if (fxPanel != nullptr)
        return;
    // The frame is the art under the header: background rows 320 to 609, with the guitar art from
    // its own row 290 to its end drawn over them. A guitar image 290 px high or less adds nothing.
    juce::Image frame (juce::Image::ARGB, 1250, 290, true);
    {
        juce::Graphics g (frame);
        if (backgroundImage.isValid())
            g.drawImage (backgroundImage, 0, 0, 1250, 290, 0, 320, 1250, 290);
        if (guitarImage.isValid() && guitarImage.getHeight() > 290)
            g.drawImage (guitarImage, 0, 0, 1250, guitarImage.getHeight() - 290, 0, 290, 1250, guitarImage.getHeight() - 290);
    }
    fxPanel = std::make_unique<FXPanelWrapped> (&processor, &parameterList, frame);
    fxPanel->setLookAndFeel (&VKLookAndFeelV1::getDefault());
    fxPanel->setTopLeftPosition (0, Geo::windowHeight - fxPanel->getHeight());
    addChildComponent (*fxPanel);
}

//==============================================================================
void GrwAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Both images are drawn at full size from the top-left corner, the guitar over the background;
    // children cover the rest.
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);
    if (guitarImage.isValid())
        g.drawImageAt (guitarImage, 0, 0);
}

void GrwAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // Over the guitar and the fretboard, which cover most of the header: the notice is taller than
    // the space they leave. The amp page covers the whole window and is left alone.
    if (processor.isThreadRunning() || processor.getLoadStatus() == "Success" || (ampPanel != nullptr && currentPage == ampPanel.get()))
        return;
    paintLibraryNotice (g);
}

// The notice of a sample library that did not load: what happened, the folder the load read and
// the command that makes the demo library there. The band grows with its text.
void GrwAudioProcessorEditor::paintLibraryNotice (juce::Graphics& g)
{
    // The band's place is fixed, and its height is kept from the last layout, so the clip test
    // below uses the height of the text drawn last time.
    constexpr int left = 321, top = 85, width = 650, minimumHeight = 60;
    constexpr float textWidth = 612.0f;
    auto& notice = libraryNotice;
    // Children repaint under the band all the time (meters, keys): only a paint that reaches it
    // lays the text out, and only when the text changed.
    if (! g.clipRegionIntersects ({ left, top, width, notice.bandHeight }))
        return;

    // Without a folder only the failure line shows. With one, three more lines follow: the folder,
    // the demo-library command for it and the set-up command, each filling in its %s.
    const auto& folder = processor.getLoadFolder();
    auto text = GrwText::translate ("LoadSamplesFailed");
    if (folder.isNotEmpty())
        text << "\n" << GrwText::translate ("LoadSamplesWhere").replace ("%s", folder)
             << "\n" << GrwText::translate ("LoadSamplesCommand").replace ("%s", GrwInstall::demoLibraryCommand (folder))
             << "\n" << GrwText::translate ("LoadSamplesSetUp").replace ("%s", GrwInstall::setUpCommand());
    // The layout is rebuilt only when the text changes. The band is the text height rounded up
    // plus 12 px above and below, and at least 60 px: a layout 100.3 px high gives 101 + 24 = 125.
    if (text != notice.text)
    {
        juce::AttributedString attributed;
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.setLineSpacing (2.0f);
        attributed.append (text, juce::Font (16.0f), juce::Colours::white);
        notice.layout.createLayout (attributed, textWidth);
        notice.text = text;
        notice.bandHeight = juce::jmax (minimumHeight, (int) std::ceil (notice.layout.getHeight()) + 24);
    }
    // Nearly opaque: the band lies over the strings and frets.
    g.setColour (juce::Colour (0xe6980000));
    g.fillRect (left, top, width, notice.bandHeight);
    // The text is drawn 20 px in from the band's left and 12 px down from its top, in the height
    // left after the two margins.
    notice.layout.draw (g, { left + 20.0f, top + 12.0f, textWidth, (float) (notice.bandHeight - 24) });
}

void GrwAudioProcessorEditor::resized()
{
    // Seven buttons, each 27 px square, one every 47 px from x = 13: 13, 60, 107, 154, 201, 248
    // and 295.
    int x = 13;
    for (auto* b : { mainButton.get(), rifferButton.get(), tabButton.get(), ampButton.get(), fxButton.get(), settingsButton.get(), editorButton.get() })
    {
        b->setBounds (x, 11, 27, 27);
        x += 47;
    }
    presetBar->setBounds (504, 11, 241, 26);
    captionImage->setTopLeftPosition (495, 58);
    pickRatioKnob->setBounds (Geo::pickRatioKnob[0], Geo::pickRatioKnob[1], 39, 40);
    pickHumanizeKnob->setBounds (Geo::pickHumanizeKnob[0], Geo::pickHumanizeKnob[1], 39, 40);
    // Each value right of its knob, on the knob's middle: caption, knob and value read as one row.
    pickRatioSlider->setBounds (Geo::pickRatioKnob[0] + 41, Geo::pickRatioKnob[1] + 11, Geo::pickValueWidth, 18);
    pickHumanizeSlider->setBounds (Geo::pickHumanizeKnob[0] + 41, Geo::pickHumanizeKnob[1] + 11, Geo::pickValueWidth, 18);
    // Only the page at rest is placed: one sliding or parked below the window stays where it is.
    if (currentPage != nullptr && currentPage != ampPanel.get() && ! animator.isAnimating (currentPage))
        currentPage->setTopLeftPosition (0, Geo::windowHeight - currentPage->getHeight());
    if (ampPanel != nullptr)
        ampPanel->setTopLeftPosition (0, 0);
    for (int i = 0; i < tuners.size(); ++i)
        tuners[i]->setBounds (Geo::tunerX[i], Geo::tunerY[i], Geo::tunerSize, Geo::tunerSize);
    headstockImage->setBounds (Geo::headstockX, Geo::headstockY, 224, 128);
    // The two readout rows are stacked 23 px apart with no gap, so the halves of their shared
    // panel meet.
    tunerStringLabel->setBounds (79, 80, 140, 23);
    tunerPitchLabel->setBounds (79, 103, 140, 23);
    fretBoard->setBounds (Geo::fretBoardBound[0], Geo::fretBoardBound[1], Geo::fretBoardBound[2], Geo::fretBoardBound[3]);
    spinner->setBounds (600, 167, 50, 50);
    // Called on each resize as well, since the marker is placed at absolute positions.
    placeStringMarker();
}

void GrwAudioProcessorEditor::placeStringMarker()
{
    // The strummer position is read with load(), and the marker entry is indexed from the far end:
    // s = 8 uses entry 0 and s = 0 uses entry 8. Positions outside 0..8 hide the marker.
    const int s = parameterList.strummerPosition.load();
    if (s < 0 || s > 8)
    {
        stringMarker->setVisible (false);
        return;
    }
    stringMarker->setTopLeftPosition (Geo::stringMarkerX[8 - s], Geo::stringMarkerY[8 - s]);
    stringMarker->setVisible (true);
}

bool GrwAudioProcessorEditor::isShowingSpinner() const
{
    return spinner->isVisible();
}

void GrwAudioProcessorEditor::showLoading (bool loading)
{
    // Disabling the editor blocks input to every child while the spinner shows; the repaint lets
    // paintOverChildren test the load state again for the notice.
    spinner->setVisible (loading);
    setEnabled (! loading);
    repaint();
}

void GrwAudioProcessorEditor::loadingStarted()
{
    // A hidden window is left as it is; visibilityChanged catches up when the window shows again.
    if (isVisible())
        showLoading (true);
}

void GrwAudioProcessorEditor::visibilityChanged()
{
    // Checked both ways: a load that ended while the window was hidden must not leave it
    // disabled behind a spinner.
    if (isVisible())
        showLoading (processor.isThreadRunning());
}

//==============================================================================
juce::Component* GrwAudioProcessorEditor::pageFor (juce::Button* button, const char*& name)
{
    // Each page button builds its page on first use and sets name to the word stored as the
    // current page, which the constructor reads back. Any other button returns nullptr and leaves
    // name untouched.
    if (button == mainButton.get()) { initMainPanel(); name = "main"; return mainPanel.get(); }
    if (button == rifferButton.get()) { initRiffPanel(); name = "riff"; return riffPanel.get(); }
    if (button == tabButton.get()) { initTabPanel(); name = "tab"; return tabPanel.get(); }
    if (button == ampButton.get()) { initAmpPanel(); name = "amp"; return ampPanel.get(); }
    if (button == fxButton.get()) { initFXPanel(); name = "fx"; return fxPanel.get(); }
    return nullptr;
}

void GrwAudioProcessorEditor::showPage (juce::Component* page, const char* name)
{
    // The name is stored even when the page is already on show.
    parameterList.currentPage = name;
    if (page == currentPage)
        return;

    // Leaving the FX page while OpenGL is on cancels any pending switch-on and turns OpenGL off.
    const auto leaveFX = [this] (juce::Component* leaving) {
        if (leaving != nullptr && leaving == fxPanel.get() && glEnabled)
        {
            stopTimer();
            fxPanel->disableOpenGL();
        }
    };

    // The amp page takes the whole window straight away, with no slide; the page it replaces is
    // only hidden, and is kept as previousPage.
    if (page == ampPanel.get())
    {
        leaveFX (currentPage);
        currentPage->setVisible (false);
        ampPanel->setBounds (0, 0, getWidth(), getHeight());
        ampPanel->setVisible (true);
        previousPage = currentPage;
        currentPage = ampPanel.get();
        return;
    }

    if (ampPanel != nullptr)
        ampPanel->setVisible (false);
    // Any other page starts parked just below the window's bottom edge, shown, before it moves
    // into place.
    page->setTopLeftPosition (0, Geo::windowHeight);
    page->setVisible (true);
    previousPage = currentPage;
    leaveFX (previousPage);
    currentPage = page;

    const juce::Rectangle<int> rest (0, Geo::windowHeight - page->getHeight(), Geo::windowWidth, page->getHeight());
    // Coming from the amp page, the old page is already hidden, so the new page snaps into place
    // and nothing is left to hide.
    if (previousPage == ampPanel.get())
    {
        page->setBounds (rest);
        previousPage = nullptr;
    }
    else if (parameterList.animationDisabled)
    {
        // With animation off, the old page is hidden at once and the new page snaps into place;
        // previousPage is not cleared here.
        previousPage->setVisible (false);
        page->setBounds (rest);
        page->setVisible (true);
    }
    else
    {
        // The old page slides down below the window while the new one rises to its resting place,
        // both over 250 ms with start and end speeds of 1.0; changeListenerCallback hides the old
        // page when its slide ends.
        animator.animateComponent (previousPage, { 0, Geo::windowHeight, Geo::windowWidth, previousPage->getHeight() }, 1.0f, 250, true, 1.0, 1.0);
        animator.animateComponent (page, rest, 1.0f, 250, true, 1.0, 1.0);
    }

    // Entering the FX page schedules OpenGL for 300 ms later, after the 250 ms slide.
    if (page == fxPanel.get() && glEnabled)
        startTimer (300);
}

void GrwAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    const char* name = nullptr;
    if (auto* page = pageFor (button, name))
    {
        showPage (page, name);
        return;
    }
    if (button == settingsButton.get())
    {
        if (settingsPanel != nullptr)
            closeSettingsPanel (true);
        else
            openSettingsPanel();
        return;
    }
    if (button == editorButton.get())
    {
        if (sampleEditorWindow != nullptr)
        {
            // The window may ask first; it stays open (and the button lit) when the answer is no.
            editorButton->setToggleState (true, juce::dontSendNotification);
            sampleEditorWindow->closeButtonPressed();
        }
        else
            openSampleEditor();
    }
}

void GrwAudioProcessorEditor::openSettingsPanel()
{
    settingsPanel = std::make_unique<VKSettingsPanelV1> (&processor, &parameterList, &processor.getInstrument(), &processor.getController());
    settingsPanel->setCentreRelative (0.5f, 0.5f);
    // The panel is its own desktop window, centred on the screen and raised; its change message
    // later closes it through changeListenerCallback.
    settingsPanel->addToDesktop (0, nullptr);
    settingsPanel->toFront (true);
    settingsPanel->setAlwaysOnTop (parameterList.alwaysOnTop);
    settingsPanel->addChangeListener (this);
    if (parameterList.animationDisabled)
        settingsPanel->setVisible (true);
    else
    {
        // With animation on, the panel starts fully transparent and fades in over 250 ms.
        settingsPanel->setAlpha (0.0f);
        animator.fadeIn (settingsPanel.get(), 250);
    }
}

void GrwAudioProcessorEditor::closeSettingsPanel (bool fade)
{
    // Does nothing when no panel is open. Otherwise any animation on the panel is cancelled and it
    // is taken off the desktop before it is destroyed, so the animator is left with no pointer to
    // it.
    if (settingsPanel == nullptr)
        return;
    if (fade)
        animator.fadeOut (settingsPanel.get(), 250);
    animator.cancelAnimation (settingsPanel.get(), false);
    settingsPanel->removeFromDesktop();
    settingsPanel.reset();
}

void GrwAudioProcessorEditor::openSampleEditor()
{
    sampleEditorWindow = std::make_unique<VKSampleEditorWindowV1> ("Edit", &parameterList);
    sampleEditorWindow->content = std::make_unique<VKSampleEditor> (sampleEditorWindow.get(), &parameterList, &processor.getInstrument());
    // The window owns its content through its content member but shows it as non-owned, with the
    // window sized to fit the content.
    sampleEditorWindow->setContentNonOwned (sampleEditorWindow->content.get(), true);
    // onKeptOpen lights the Editor button again through a SafePointer, which yields nullptr once
    // the button has been destroyed.
    juce::Component::SafePointer<juce::Component> safeButton (editorButton.get());
    sampleEditorWindow->onKeptOpen = [safeButton] {
        if (auto* b = dynamic_cast<juce::Button*> (safeButton.getComponent()))
            b->setToggleState (true, juce::dontSendNotification);
    };
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // With no primary display, the resize limit falls back to 1920 x 1080.
    const auto limit = area != nullptr ? area->userArea : juce::Rectangle<int> (1920, 1080);
    sampleEditorWindow->setResizeLimits (550, 300, limit.getWidth(), limit.getHeight());
    sampleEditorWindow->setCentreRelative (0.5f, 0.5f);
    sampleEditorWindow->setAlwaysOnTop (parameterList.alwaysOnTop);
    sampleEditorWindow->addToDesktop();
    sampleEditorWindow->toFront (true);
    // The window's change message reaches changeListenerCallback, which deletes the window and
    // unlights the Editor button.
    sampleEditorWindow->addChangeListener (this);
    sampleEditorWindow->setVisible (true);
}

void GrwAudioProcessorEditor::deleteSampleEditor()
{
    // Does nothing when no window is open; otherwise the button is unlit before the window is
    // removed and destroyed.
    if (sampleEditorWindow == nullptr)
        return;
    editorButton->setToggleState (false, juce::dontSendNotification);
    sampleEditorWindow->removeFromDesktop();
    sampleEditorWindow.reset();
}

void GrwAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Sources are tested in this order: the animator, the sample editor, the settings panel, the
    // processor, then any tuner. The animator case hides the page that slid out only once it has
    // stopped moving.
    if (source == &animator)
    {
        if (previousPage != nullptr && ! animator.isAnimating (previousPage))
        {
            previousPage->setVisible (false);
            previousPage = nullptr;
        }
        return;
    }
    if (sampleEditorWindow != nullptr && source == sampleEditorWindow.get())
    {
        deleteSampleEditor();
        return;
    }
    if (settingsPanel != nullptr && source == settingsPanel.get())
    {
        settingsButton->setToggleState (false, juce::dontSendNotification);
        closeSettingsPanel (false);
        return;
    }
    if (source == &processor)
    {
        // A hidden window keeps its spinner state for now; visibilityChanged sets it again when
        // the window shows.
        if (isVisible())
            showLoading (false);
        return;
    }
    // A tuner that broadcasts refreshes the readout for its own index; a tuner not in the list
    // gives -1, and then only the riffer is refreshed.
    if (auto* tuner = dynamic_cast<VKTuner*> (source))
        updateTunerText (tuners.indexOf (tuner));
}

void GrwAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // Each slider this editor listens to passes its parameter index and its value to the
    // processor, and passes itself too when it is an automation control; tuners also refresh the
    // readout.
    const int index = VKGestures::parameterIndexOf (slider);
    processor.setParameterFromGUI (index, (float) slider->getValue(), dynamic_cast<VKAutomationControl*> (slider));
    if (auto* tuner = dynamic_cast<VKTuner*> (slider))
        updateTunerText (tuners.indexOf (tuner));
}

void GrwAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // The drag's start and end bracket a host change gesture for the same parameter index, so the
    // changes in between are recorded as one move.
    parameterList.beginParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

void GrwAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    parameterList.endParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

void GrwAudioProcessorEditor::updateTunerText (int i)
{
    if (i >= 0 && i < tuners.size())
    {
        const int v = (int) tuners[i]->getValue();
        const int m = (int) tuners[i]->getMinimum();
        // k = minimum - value + 2, clamped to 0..2. With a minimum of -2, value 0 gives k 0, -1
        // gives 1 and -2 gives 2, which picks the "Tuner: 0", "-1" and "-2" columns.
        const int k = juce::jlimit (0, 2, m - v + 2);
        tunerStringLabel->setText (tunerTexts1_[i][k], juce::dontSendNotification);
        tunerPitchLabel->setText (tunerTexts2_[i][k], juce::dontSendNotification);
    }
    // The riffer is refreshed even when the index is out of range.
    if (riffPanel != nullptr)
    {
        riffPanel->repaint();
        riffPanel->checkMapStatus();
    }
}

void GrwAudioProcessorEditor::guiPassEnded()
{
    RestingTimer::lookAtResting();
}

void GrwAudioProcessorEditor::timerCallback()
{
    // A one-shot timer: it stops itself first, then switches on OpenGL for the FX page, as
    // scheduled 300 ms earlier by the constructor or by showPage.
    stopTimer();
    if (fxPanel != nullptr)
        fxPanel->enableOpenGL();
}

//==============================================================================
void GrwAudioProcessorEditor::tempoChanged (double bpm)
{
    // The tempo is cut to whole beats per minute: 119.9 shows as 119.
    if (riffPanel != nullptr)
        riffPanel->showTempo ((int) bpm);
}

void GrwAudioProcessorEditor::keyboardSkinChanged (int skin)
{
    if (mainPanel != nullptr)
        mainPanel->keyboardView->setSkin (skin);
}

void GrwAudioProcessorEditor::heldNotesChanged (const std::list<VKCtrlExt>& held)
{
    // The fretboard always exists, so it needs no check. An open sample editor moves its selection
    // to the sample played last.
    fretBoard->showHeldNotes (held);
    if (sampleEditorWindow != nullptr)
        sampleEditorWindow->selectLastPlayedSample();
}

void GrwAudioProcessorEditor::fretboardChanged()
{
    fretBoard->repaint();
}

void GrwAudioProcessorEditor::keyboardStateChanged (bool repaintFretboard)
{
    // The keyboard is checked only when the main page has been built; the fretboard is repainted
    // only when the caller asks for it.
    if (mainPanel != nullptr)
        mainPanel->checkKeyboardState();
    if (repaintFretboard)
        fretBoard->repaint();
}

void GrwAudioProcessorEditor::strummerPositionChanged (int)
{
    placeStringMarker();
}

void GrwAudioProcessorEditor::riffPlaybackMoved()
{
    if (riffPanel != nullptr)
        riffPanel->refreshPlayingPosition();
}

void GrwAudioProcessorEditor::riffChanged()
{
    if (riffPanel != nullptr)
        riffPanel->riffChanged();
}

void GrwAudioProcessorEditor::riffDisplayChanged()
{
    if (riffPanel != nullptr)
        riffPanel->repaint();
}

void GrwAudioProcessorEditor::tabBeatChanged()
{
    if (tabPanel != nullptr)
        tabPanel->scrollToCurrentBeat();
}

void GrwAudioProcessorEditor::tabSongLoaded()
{
    if (tabPanel != nullptr)
        tabPanel->songLoaded();
}

void GrwAudioProcessorEditor::closeSampleEditor()
{
    deleteSampleEditor();
}

void GrwAudioProcessorEditor::alwaysOnTopChanged (bool onTop)
{
    // Each open window, and the riffer's pop-ups, follow the new setting; windows opened later
    // read parameterList.alwaysOnTop themselves.
    if (settingsPanel != nullptr)
        settingsPanel->setAlwaysOnTop (onTop);
    if (sampleEditorWindow != nullptr)
        sampleEditorWindow->setAlwaysOnTop (onTop);
    if (riffPanel != nullptr)
        riffPanel->setPopupsOnTop (onTop);
}

void GrwAudioProcessorEditor::tooltipsChanged (bool enabled)
{
    // Turning tips off also stops the hover timers; turning them on starts them again at once.
    tooltipWindow->setTipsEnabled (enabled);
}
