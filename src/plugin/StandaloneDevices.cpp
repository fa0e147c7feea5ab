/*
 * Makes the device manager's current type one whose default device opens, rescanning every type
 * first and trying preferred names ahead of the rest, unless a device is already open.
 */
#include "StandaloneDevices.h"

namespace GrwStandalone
{
void chooseOpenableDeviceType (juce::AudioDeviceManager& devices)
{
    if (devices.getCurrentAudioDevice() != nullptr)
        return;

    // Scanned anew: the list of the framework's first scan does not have a JACK server started
    // since.
    juce::StringArray available;
    for (auto* type : devices.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        available.add (type->getTypeName());
    }
    if (available.isEmpty())
        return;

    juce::StringArray order;
    // Preferred names go first, each only if it was scanned, and addIfNotAlreadyThere then adds
    // the rest once: scanned {ALSA, X, JACK} gives {JACK, ALSA, X}.
    for (const auto* preferred : { "JACK", "ALSA" })
        if (available.contains (preferred))
            order.add (preferred);
    for (const auto& name : available)
        order.addIfNotAlreadyThere (name);

    for (const auto& name : order)
    {
        devices.setCurrentAudioDeviceType (name, true);
        if (devices.getCurrentAudioDevice() != nullptr)
            return;
    }
    devices.setCurrentAudioDeviceType (order.contains ("ALSA") ? juce::String ("ALSA") : order[0], true);
}
} // namespace GrwStandalone
