// Program entry. Until the application object exists, the program reports which libraries it
// was built with and exits.
#include "common/core/ResourceStore.h"

#include <iostream>

int main()
{
    juce::MemoryBlock catalogue;
    const bool haveResources = cmn::loadResource (1525, catalogue);
    std::cout << "Vantrel Dravo: every library is built; the application window is not available yet.\n"
              << "Built-in resources: " << (haveResources ? "present" : "missing") << "\n";
    return haveResources ? 0 : 1;
}
