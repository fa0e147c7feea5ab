// The Standalone plays through the framework's audio devices, as built into every program here.

#include "plugin/StandaloneDevices.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

// JACK is offered beside ALSA: on a machine whose sound goes through a JACK server (or PipeWire's
// JACK), ALSA alone finds no device that plays.
TEST (StandaloneDevices, JackIsOfferedBesideAlsa)
{
    juce::AudioDeviceManager devices;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    devices.createAudioDeviceTypes (types);
    juce::StringArray names;
    for (auto* type : types)
        names.add (type->getTypeName());
    EXPECT_EQ (names, juce::StringArray ({ "ALSA", "JACK" }));
}

namespace
{
// A device type of the test's: a named device (or none, as JACK without a server) whose opening
// succeeds or fails as told.
struct FakeDevice : juce::AudioIODevice
{
    FakeDevice (const juce::String& name, const juce::String& type, bool opensIn) : AudioIODevice (name, type), opens (opensIn) {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        isOpenNow = opens;
        active = outputs;
        return opens ? juce::String() : juce::String ("the device is busy");
    }
    void close() override { isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return isOpenNow; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool opens, isOpenNow = false;
    juce::BigInteger active;
};

struct FakeType : juce::AudioIODeviceType
{
    // startsLater: none at the first scan, one that opens from the second on (a server started
    // after the program).
    enum Device { none, opens, busy, startsLater };
    FakeType (const juce::String& name, Device d) : AudioIODeviceType (name), device (d) {}
    void scanForDevices() override
    {
        if (device == startsLater && ++scans == 2)
            device = opens;
    }
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return device == none || device == startsLater || wantInputNames ? juce::StringArray() : juce::StringArray (getTypeName() + " out");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        return device == none || device == startsLater || output.isEmpty() ? nullptr : new FakeDevice (output, getTypeName(), device == opens);
    }
    Device device;
    int scans = 0;
};
} // namespace

// With no device open, the settings start on the first type that opens one, JACK before ALSA (also
// a server started after the first scan); when none opens, on ALSA rather than on no type at all.
// An open device is left alone.
TEST (StandaloneDevices, SettingsStartOnATypeThatOpens)
{
    using D = FakeType::Device;
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, D>> types;  // in the framework's order
        const char* openFirst;                         // a type opened before, or nullptr
        const char* expectedType;
        bool expectedOpen;
    };
    const Case cases[] = {
        { "a JACK server runs, ALSA plays too", { { "ALSA", D::opens }, { "JACK", D::opens } }, nullptr, "JACK", true },
        { "a JACK server runs, ALSA is busy", { { "ALSA", D::busy }, { "JACK", D::opens } }, nullptr, "JACK", true },
        { "a JACK server started after the program", { { "ALSA", D::busy }, { "JACK", D::startsLater } }, nullptr, "JACK", true },
        { "no JACK server", { { "ALSA", D::opens }, { "JACK", D::none } }, nullptr, "ALSA", true },
        { "nothing plays", { { "ALSA", D::busy }, { "JACK", D::none } }, nullptr, "ALSA", false },
        { "no device at all", { { "ALSA", D::none }, { "JACK", D::none } }, nullptr, "ALSA", false },
        { "only another type plays", { { "ALSA", D::none }, { "Other", D::opens } }, nullptr, "Other", true },
        { "ALSA already open", { { "ALSA", D::opens }, { "JACK", D::opens } }, "ALSA", "ALSA", true },
    };
    for (const auto& c : cases)
    {
        juce::AudioDeviceManager devices;
        for (const auto& [name, device] : c.types)
            devices.addAudioDeviceType (std::make_unique<FakeType> (name, device));
        devices.getAvailableDeviceTypes();
        if (c.openFirst != nullptr)
        {
            devices.setCurrentAudioDeviceType (c.openFirst, true);
            ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << c.what;
        }
        GrwStandalone::chooseOpenableDeviceType (devices);
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), c.expectedType) << c.what;
        EXPECT_EQ (devices.getCurrentAudioDevice() != nullptr, c.expectedOpen) << c.what;
    }
}
