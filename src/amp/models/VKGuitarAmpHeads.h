#pragma once

// Models 2 to 4 of the chain.
#include "amp/models/VKGuitarAmpJC120.h"
#include "amp/models/VKGuitarAmpJCM800.h"
#include "amp/models/VKGuitarAmpTriple.h"
