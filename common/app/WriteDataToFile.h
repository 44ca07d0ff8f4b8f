#pragma once

// The safe-write routine lives with the core helpers, so that the engine and the effects
// catalogue write their files through it too; the application's services include it from here.
#include "common/core/WriteDataToFile.h"
