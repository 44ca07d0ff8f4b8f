#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Makes the folder one of ours, or checks that it is: created with mode 0700 when missing (its
    parent must exist), then accepted only as a real folder (not a link) owned by this user, with
    its mode narrowed to 0700. False when any step fails. [any] */
bool makePrivateFolder (const juce::File& folder);
} // namespace cmn
