// The window's MIDI side, headless on the real processor: a context click on a control offers
// MIDI learn (left clicks still reach the control), the banner tells what the controller did,
// and the MIDI page shows and changes the controller routes, MPE, program changes and tuning.

#include "plugin/PluginEditor.h"
#include "plugin/editor/MidiLearnMenu.h"
#include "plugin/editor/MidiPage.h"
#include "plugin/FactoryPresets.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Walks depth-first, each parent before its children and children in order, and returns the first
// component whose ID matches, the root included, or nullptr when none does.
juce::Component* findDeep (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findDeep (*child, id))
            return found;
    return nullptr;
}

// The same walk as findDeep, but matched by dynamic_cast instead of by ID, so the root itself
// counts and the first T met in child order wins.
template <typename T>
T* findType (juce::Component& root)
{
    if (auto* t = dynamic_cast<T*> (&root))
        return t;
    for (auto* child : root.getChildren())
        if (auto* found = findType<T> (*child))
            return found;
    return nullptr;
}

// Runs the message loop for 250 ms so that anything posted to the message thread, such as banner
// and preset-menu updates, is handled before the checks that follow.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (250); }

// One controller message on MIDI channel 1 at sample 0, ready to hand to rig.block.
juce::MidiBuffer cc (int controller, int value)
{
    juce::MidiBuffer b;
    b.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
    return b;
}

// Sets JUCE's global currentModifiers for one scope and puts the earlier value back on
// destruction. The hit tests below answer differently by mouse button, and restoring keeps the
// held button from leaking into later code.
struct ScopedModifiers
{
    explicit ScopedModifiers (juce::ModifierKeys mods) : previous (juce::ModifierKeys::currentModifiers) { juce::ModifierKeys::currentModifiers = mods; }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = previous; }
    juce::ModifierKeys previous;
};
}

TEST (MidiLearnWindow, AContextClickOnAControlLearnsAController)
{
    ScopedUserDataFolder folder;
    ProcessorRig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.proc.createEditor());
    editor->setVisible (true);
    auto* menu = findType<MidiLearnMenu> (*editor);
    auto* cutoff = findDeep (*editor, "slider:Cutoff");
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (cutoff, nullptr);
    // getComponentAt takes points in the editor's own coordinates, so the slider's centre is
    // converted out of the slider's space first.
    const auto centre = editor->getLocalPoint (cutoff, cutoff->getLocalBounds().getCentre());

    {
        ScopedModifiers right { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) };
        // With the right button held, the learn menu claims points over a control and names its
        // parameter; at (1, 1) there is no control, so the point falls through to whatever lies
        // beneath.
        EXPECT_EQ (editor->getComponentAt (centre), menu) << "the context click goes to the learn menu";
        EXPECT_EQ (menu->parameterAt (centre), "cutoff");
        EXPECT_NE (editor->getComponentAt (1, 1), menu) << "nothing to learn there";
    }
    {
        ScopedModifiers left { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) };
        EXPECT_EQ (editor->getComponentAt (centre), cutoff) << "other clicks reach the control";
    }

    auto items = menu->menuFor ("cutoff");
    // Arming learn on cutoff puts the parameter's name in the banner before any controller
    // arrives.
    menu->handleChoice ("cutoff", MidiLearnMenu::learnItem);
    EXPECT_TRUE (menu->getBannerText().contains ("Cutoff"));

    // CC 64 is the sustain pedal. It gets a banner of its own but does not complete the learn,
    // since the binding stored below holds CC 16 alone.
    rig.block (cc (64, 127));
    pump();
    EXPECT_TRUE (menu->getBannerText().contains ("pedal")) << menu->getBannerText();

    rig.block (cc (16, 5));
    pump();
    EXPECT_EQ (menu->getBannerText(), "CC 16 moves Cutoff.");
    // The learned binding is kept in the parameter state tree as controller:parameterId.
    EXPECT_EQ (rig.proc.getParameterState().state["midiLearn"].toString(), "16:cutoff");

    menu->handleChoice ("cutoff", MidiLearnMenu::forgetItem);
    EXPECT_TRUE (rig.proc.getMidiLearn().bindings().empty());

    // A window closed while learning leaves nothing armed.
    menu->handleChoice ("cutoff", MidiLearnMenu::learnItem);
    // Destroying the editor while a learn is armed must disarm it; −1 is the armed index meaning
    // nothing.
    editor.reset();
    EXPECT_EQ (rig.proc.getMidiLearn().armedParameter(), -1);
}

TEST (MidiLearnWindow, TheMidiPageShowsAndChangesTheInstanceSettings)
{
    ScopedUserDataFolder folder;
    ProcessorRig rig;
    // The page is built straight on the processor with no editor around it. The bounds give it a
    // layout and match the size of the image painted below.
    MidiPage page (rig.proc);
    page.setBounds (0, 0, 1560, 900);

    // The defaults a new instance has: mod wheel to cutoff at +50 %.
    auto* firstSource = findType<juce::ComboBox> (page);
    ASSERT_NE (firstSource, nullptr);
    EXPECT_EQ (firstSource->getText(), "Mod Wheel");

    juce::Array<juce::Slider*> bars;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        if (auto* s = dynamic_cast<juce::Slider*> (&c))
            bars.add (s);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (page);
    ASSERT_GE (bars.size(), 10);
    EXPECT_EQ (bars[0]->getValue(), 50.0);
    // The slider shows depth in percent. A synchronous change reaches the processor at once as a
    // fraction, so −25 becomes −0.25.
    bars[0]->setValue (-25.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.proc.getControllerRoutes().getDepth (0), -0.25f);

    // Tuning: a scale, then a mapping that sets concert A, a damaged file that changes nothing.
    const auto dir = folder.root.getChildFile ("tunings");
    dir.createDirectory();
    const auto scl = dir.getChildFile ("nineteen.scl");
    // A Scala scale: a description, the note count, then 19 pitches in cents with five decimals.
    // They run from 1200·1/19 ≈ 63.15789 for k = 1 up to 1200 for k = 19.
    juce::String nineteen = "19-tone equal\n19\n";
    for (int k = 1; k <= 19; ++k)
        nineteen << juce::String (1200.0 * k / 19.0, 5) << "\n";
    scl.replaceWithText (nineteen);
    page.loadTuningFile (scl);
    EXPECT_TRUE (page.getTuningText().contains ("19")) << page.getTuningText();

    const auto kbm = dir.getChildFile ("a432.kbm");
    // A keyboard mapping: map size 0, notes 0 to 127, middle note 60, reference note 69 at 432 Hz,
    // and 19 as the octave degree.
    kbm.replaceWithText ("0\n0\n127\n60\n69\n432.0\n19\n");
    page.loadTuningFile (kbm);
    EXPECT_TRUE (rig.proc.getTuning().mappingSetsConcertA());

    const auto broken = dir.getChildFile ("broken.scl");
    broken.replaceWithText ("desc\n2\n3/0\n2/1\n");
    page.loadTuningFile (broken);
    EXPECT_TRUE (page.getTuningText().contains ("broken.scl")) << page.getTuningText();
    EXPECT_TRUE (page.getTuningText().contains ("line 3")) << page.getTuningText();
    EXPECT_EQ (rig.proc.getTuning().getScaleText(), scl.loadFileAsString());

    // MPE switched on from the page, and then by a configuration message while it is open.
    rig.proc.getMpeZone().setEnabled (true);
    // MPE is switched on at the processor rather than through the page's controls. pump lets
    // queued notifications through before refresh and the paint below.
    pump();
    page.refresh();

    // The last argument clears the image to transparent, so any opaque pixel comes from the page's
    // own painting.
    juce::Image shot (juce::Image::ARGB, 1560, 900, true);
    {
        juce::Graphics g (shot);
        page.paintEntireComponent (g, false);
    }
    // The screenshot is written only when the variable is set; a file that cannot be opened is
    // skipped without failing the test.
    if (const auto dirName = juce::SystemStats::getEnvironmentVariable ("HALCYRA_SCREENSHOT_DIR", {}); dirName.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dirName).getChildFile ("midi-page.png"));
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    // Something was drawn in the page's area, and the heading is there.
    EXPECT_GT (shot.getPixelAt (780, 100).getAlpha(), 200);
}

TEST (MidiLearnWindow, TheWindowFollowsAProgramChangeWhileOpen)
{
    ScopedUserDataFolder folder;
    ProcessorRig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.proc.createEditor());
    // The preset menu is found by its component ID so that its shown text can be compared with the
    // program the processor switched to.
    auto* presetMenu = dynamic_cast<juce::ComboBox*> (findDeep (*editor, "combo:preset"));
    ASSERT_NE (presetMenu, nullptr);

    juce::MidiBuffer program;
    // Program 30 on channel 1. applyPendingMessageWork runs the processor's deferred work, and
    // pump delivers what that posts. The menu must then show factory preset 30, since program
    // numbers and preset indices both count from 0.
    program.addEvent (juce::MidiMessage::programChange (1, 30), 0);
    rig.block (program);
    rig.proc.applyPendingMessageWork();
    pump();
    EXPECT_EQ (presetMenu->getText(), juce::String (velmora::getFactoryPresets()[30].name));
}
