// The plug-in's description for an AAX host.

#include "host/aax/AAX_Registration.h"
#include "host/aax/GrwAAXEffect.h"
#include "host/aax/GrwAAXGUI.h"
#include "plugin/PluginProcessor.h"

#include <memory>

namespace
{
constexpr const char* describeProductName = "Vornak Metal Grimward";
constexpr const char* describeEffectID = "com.vornaksound.grimward";

// The stem formats a layout may take, in the order their positions (plus one) number them.
constexpr int32_t describeStemFormats[] = {
    0x00000001, 0x00010002, 0x00020003, 0x00030004, 0x00040004, 0x00050005, 0x00060006, 0x00070006, 0x00080007,
    0x00090007, 0x000A0008, 0x000B0007, 0x000C0008, 0x00140009, 0x000D000A, 0x000E0004, 0x00120009, 0x00130010
};

// Packs four characters big-endian, first character in the top byte, so "ABCD" gives 0x41424344.
// The array-reference parameter admits only four-character literals plus their terminator.
constexpr uint32_t describeFourCC (const char (&code)[5])
{
    return ((uint32_t) (unsigned char) code[0] << 24) | ((uint32_t) (unsigned char) code[1] << 16)
           | ((uint32_t) (unsigned char) code[2] << 8) | (uint32_t) (unsigned char) code[3];
}

// Casting to one interface first picks a single IACFUnknown base for the conversion that follows.
// Converting straight from the class could be ambiguous if it reaches IACFUnknown through more
// than one interface.
IACFUnknown* describeCreateEffect()
{
    return static_cast<AAX_IACFEffectParameters_V4*> (GrwAAXEffect::Create());
}

IACFUnknown* describeCreateGUI()
{
    return static_cast<AAX_IACFEffectGUI*> (GrwAAXGUI::Create());
}

// Whether the host takes a stem format: by its feature table when it has one, else the formats
// every host knows.
bool describeFormatUsable (int32_t format, AAX_IFeatureInfo* stemFeature, AAX_IPropertyMap* stemTable)
{
    // level starts at 0, so a failed SupportLevel call never reaches the table. Only a ByProperty
    // answer with a table present consults it.
    AAX_ESupportLevel level = 0;
    if (stemFeature != nullptr && stemTable != nullptr && stemFeature->SupportLevel (level) == AAX_SUCCESS
        && level == AAX_eSupportLevel_ByProperty)
    {
        // AAX_eStemFormat_Ambi_1_ACN is looked up under a different fixed key; every other format
        // is its own key. A table entry decides outright, counting as usable only when it equals
        // 2. A format missing from the table falls through to the fallback.
        const int32_t key = format == AAX_eStemFormat_Ambi_1_ACN ? 0x00120009 : format;
        AAX_CPropertyValue entry = 0;
        if (stemTable->GetProperty (key, &entry))
            return entry == 2;
    }
    // The fallback counts a format as usable when its value is below 0x000D0000. Of the eighteen
    // table entries, the first thirteen pass this test and the last five need the host's table.
    return format < 0x000D0000;
}

void describeComponent (AAX_IEffectDescriptor& descriptor, int inIndex, int32_t inFormat, int outIndex, int32_t outFormat)
{
    AAX_IComponentDescriptor* component = descriptor.NewComponentDescriptor();
    if (component == nullptr)
        return;
    // Field 3 is the data port the bypass packet is registered to in GrwAAXEffect::EffectInit.
    // Fields 6 and 7 are the private blocks GrwAAXEffect::ResetFieldData fills with the instance
    // pointer and a 1, sized here at 8 and 4 bytes.
    component->AddAudioIn (0);
    component->AddAudioOut (1);
    component->AddAudioBufferLength (2);
    component->AddDataInPort (3, 4, 1);
    component->AddMIDINode (4, AAX_eMIDINodeType_LocalInput, describeProductName, 0xFFFF);
    component->AddMIDINode (5, AAX_eMIDINodeType_LocalOutput, "Vornak Metal Grimward Out", 0xFFFF);
    component->AddPrivateData (6, 8, 0);
    component->AddPrivateData (7, 4, 0);
    component->AddPrivateData (8, 8, 0);

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    // Each position is 1 to 18, below 256, so every pair gets its own number. For example, input 2
    // with output 3 gives 515, which is added to both plug-in ID bases.
    const uint32_t layoutNumber = (uint32_t) (256 * inIndex + outIndex);
    if (properties != nullptr)
    {
        properties->AddProperty (AAX_eProperty_ManufacturerID, (int32_t) describeFourCC ("Vnks"));
        properties->AddProperty (AAX_eProperty_ProductID, (int32_t) describeFourCC ("Grwr"));
        properties->AddProperty (AAX_eProperty_CanBypass, 1);
        // A layout with no input still declares an input stem, copied from the output format.
        properties->AddProperty (AAX_eProperty_InputStemFormat, inFormat == AAX_eStemFormat_None ? outFormat : inFormat);
        properties->AddProperty (AAX_eProperty_OutputStemFormat, outFormat);
        properties->AddProperty (AAX_eProperty_PlugInID_Native, (int32_t) (0x6A636161u + layoutNumber));
        properties->AddProperty (AAX_eProperty_PlugInID_AudioSuite, (int32_t) (0x6A796161u + layoutNumber));
        properties->AddProperty (AAX_eProperty_UsesClientGUI, 1);
    }
    component->AddPrivateData (9, 8, 0);
    component->AddProcessProc_Native (&GrwAAXEffect::algorithmCallback, properties, nullptr, nullptr, nullptr);
    descriptor.AddComponent (component);
}
} // namespace

AAX_Result GetEffectDescriptions (AAX_ICollection* collection)
{
    // Both host objects are optional. Without a description host or its stem-format feature,
    // stemFeature and stemTable stay null and describeFormatUsable uses its fallback; unique_ptr
    // frees whatever was acquired.
    std::unique_ptr<AAX_IFeatureInfo> stemFeature;
    if (AAX_IDescriptionHost* host = collection->DescriptionHost())
        stemFeature.reset (host->AcquireFeatureProperties (AAXATTR_ClientFeature_StemFormat));
    std::unique_ptr<AAX_IPropertyMap> stemTable (stemFeature != nullptr ? stemFeature->AcquireProperties() : nullptr);

    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // A throw-away instance, only for its name, buses and parameters: it loads nothing.
    std::unique_ptr<GrwAudioProcessor> processor;
    {
        // Both globals are set only around this construction and reset straight after, so only
        // this processor's constructor sees them.
        GrwAudioProcessor::constructForDescriptionOnly = true;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
        processor = std::make_unique<GrwAudioProcessor>();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        GrwAudioProcessor::constructForDescriptionOnly = false;
    }

    descriptor->AddName (describeProductName);
    descriptor->AddCategory (AAX_ePlugInCategory_SWGenerators);
    // Every parameter has the generic category: no meters to describe.
    descriptor->AddProcPtr ((void*) &describeCreateGUI, AAX_eProcPtrID_Create_EffectGUI);
    descriptor->AddProcPtr ((void*) &describeCreateEffect, AAX_eProcPtrID_Create_EffectParameters);

    // Every usable input is paired with every usable output, up to 18 × 18 = 324 tries. The
    // processor's checkBusesLayoutSupported keeps only the pairs it accepts, and positions are
    // passed one-based.
    const int numFormats = (int) (sizeof (describeStemFormats) / sizeof (describeStemFormats[0]));
    for (int in = 0; in < numFormats; ++in)
    {
        const int32_t inFormat = describeStemFormats[in];
        if (! describeFormatUsable (inFormat, stemFeature.get(), stemTable.get()))
            continue;
        for (int out = 0; out < numFormats; ++out)
        {
            const int32_t outFormat = describeStemFormats[out];
            if (! describeFormatUsable (outFormat, stemFeature.get(), stemTable.get()))
                continue;
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (GrwAAXEffect::channelSetOf (inFormat));
            layout.outputBuses.add (GrwAAXEffect::channelSetOf (outFormat));
            if (! processor->checkBusesLayoutSupported (layout))
                continue;
            describeComponent (*descriptor, in + 1, inFormat, out + 1, outFormat);
        }
    }
    // Only the layouts derived from the processor are needed, so it is freed before registration.
    processor.reset();

    collection->AddEffect (describeEffectID, descriptor);
    collection->SetManufacturerName ("Vornak Sound");
    collection->AddPackageName (describeProductName);
    collection->AddPackageName (describeProductName);
    collection->SetPackageVersion (0x00030500);
    return AAX_SUCCESS;
}

ACFRESULT AAXRegisterPlugin (IACFUnknown* host, IACFPluginDefinition** out)
{
    return AAXRegisterPluginWith (GetEffectDescriptions, host, out);
}
