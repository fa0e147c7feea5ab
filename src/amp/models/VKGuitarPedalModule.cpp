#include "amp/models/VKGuitarPedalModule.h"

const juce::StringArray VKGuitarPedalModule::pedalTypeStrings_ { "delux", "champ", "ts808", "bossHm2" };
