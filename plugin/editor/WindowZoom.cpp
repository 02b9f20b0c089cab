// The window's zoom: the steps, the first choice on a screen, the menu, the corner and the
// user's remembered choice. The design is laid out once at 1560 × 900 inside `design`; only
// that component's transform and the window's size change with the zoom.

#include "WindowZoom.h"

#include "plugin/PluginEditor.h"
#include "plugin/UserSettingsFile.h"

#include <cmath>

namespace WindowZoom
{
float limit (float zoom) noexcept
{
    return std::isfinite (zoom) ? juce::jlimit (smallest, largest, zoom) : 1.0f;
}

float largestFittingStep (juce::Rectangle<int> userArea, float hostScale) noexcept
{
    const float scale = std::isfinite (hostScale) && hostScale > 0.0f ? hostScale : 1.0f;
    float chosen = steps.front();
    for (auto step : steps)
        if ((float) designWidth * step * scale <= (float) userArea.getWidth()
            && (float) designHeight * step * scale <= (float) userArea.getHeight())
            chosen = step;
    return chosen;
}

juce::Rectangle<int> windowBounds (float zoom) noexcept
{
    return { juce::roundToInt ((float) designWidth * zoom), juce::roundToInt ((float) designHeight * zoom) };
}

juce::String screenKey (juce::Rectangle<int> screenArea)
{
    return juce::String (screenArea.getWidth()) + "x" + juce::String (screenArea.getHeight());
}

juce::String label (float zoom)
{
    return juce::String (juce::roundToInt (zoom * 100.0f)) + " %";
}
}

//==============================================================================
void VelmoraSynthAudioProcessorEditor::setUpZoom()
{
    design.setBounds (0, 0, WindowZoom::designWidth, WindowZoom::designHeight);
    design.setInterceptsMouseClicks (false, true);   // a click between controls reaches the window
    addAndMakeVisible (design);

    // The limits resize the still empty window: that is no choice of the user's.
    const juce::ScopedValueSetter<bool> settingUp (applyingZoom, true);
    const auto minimum = WindowZoom::windowBounds (WindowZoom::smallest), maximum = WindowZoom::windowBounds (WindowZoom::largest);
    setResizeLimits (minimum.getWidth(), minimum.getHeight(), maximum.getWidth(), maximum.getHeight());
    getConstrainer()->setFixedAspectRatio ((double) WindowZoom::designWidth / (double) WindowZoom::designHeight);
    setResizable (true, true);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        showOnScreen (display->totalArea, display->userArea);
    else
        applyZoom (1.0f);   // no screen at all: a window painted headless
}

void VelmoraSynthAudioProcessorEditor::showOnScreen (juce::Rectangle<int> screenArea, juce::Rectangle<int> userArea)
{
    // A screen the user chose a zoom on gets it again; a new one gets the largest step that fits.
    zoomScreen = WindowZoom::screenKey (screenArea);
    screenUserArea = userArea;
    const auto remembered = velmora::UserSettingsFile::rememberedZoom (zoomScreen);
    zoomChosenByUser = remembered.has_value();
    applyZoom (remembered ? WindowZoom::limit (*remembered) : WindowZoom::largestFittingStep (screenUserArea, hostScale));
}

void VelmoraSynthAudioProcessorEditor::setZoom (float newZoom)
{
    applyZoom (WindowZoom::limit (newZoom));
    rememberZoom();
}

void VelmoraSynthAudioProcessorEditor::applyZoom (float newZoom)
{
    zoom = newZoom;
    const auto size = WindowZoom::windowBounds (zoom);
    const juce::ScopedValueSetter<bool> resizing (applyingZoom, true);
    if (getWidth() == size.getWidth() && getHeight() == size.getHeight())
        resized();
    else
        setSize (size.getWidth(), size.getHeight());
}

void VelmoraSynthAudioProcessorEditor::rememberZoom()
{
    zoomChosenByUser = true;
    zoomSaveTimer.stopTimer();
    if (zoomScreen.isNotEmpty())
        velmora::UserSettingsFile::rememberZoom (zoomScreen, zoom);
}

void VelmoraSynthAudioProcessorEditor::resized()
{
    // A size that did not come from a zoom step came from the corner or the host's frame: the
    // zoom follows the width (the aspect ratio is kept), and is remembered once it settles.
    if (! applyingZoom && getWidth() != WindowZoom::windowBounds (zoom).getWidth())
    {
        zoom = WindowZoom::limit ((float) getWidth() / (float) WindowZoom::designWidth);
        zoomSaveTimer.startTimer (600);
    }
    design.setTransform (juce::AffineTransform::scale (zoom));
    backgroundCache = {};
}

void VelmoraSynthAudioProcessorEditor::setScaleFactor (float newScale)
{
    AudioProcessorEditor::setScaleFactor (newScale);
    hostScale = newScale;
    // The first choice on a screen is the step that fits: with the host's scale it may be another.
    if (! zoomChosenByUser && ! screenUserArea.isEmpty())
        applyZoom (WindowZoom::largestFittingStep (screenUserArea, hostScale));
}

void VelmoraSynthAudioProcessorEditor::addZoomItems (juce::PopupMenu& menu)
{
    juce::PopupMenu zoomMenu;
    for (auto step : WindowZoom::steps)
        zoomMenu.addItem (WindowZoom::label (step), true, std::abs (step - zoom) < 0.001f,
                          [safe = juce::Component::SafePointer<VelmoraSynthAudioProcessorEditor> (this), step] {
                              if (safe != nullptr)
                                  safe->setZoom (step);
                          });
    menu.addSubMenu ("Zoom (" + WindowZoom::label (zoom) + ")", zoomMenu);
}

void VelmoraSynthAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The background's own menu: the zoom, wherever the window is right-clicked between controls.
    if (! e.mods.isPopupMenu())
        return;
    juce::PopupMenu menu;
    addZoomItems (menu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}
