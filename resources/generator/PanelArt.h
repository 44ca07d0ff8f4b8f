#pragma once

#include "resources/generator/Generator.h"
#include "ui/params/layout/QorPanelLayout.h"

#include <vector>

// The effect panels' pictures, drawn from the panel layout table: a background per panel and a
// film strip per control picture.
namespace qor::resgen::panelart
{
/** The picture of the request's number as the table describes it: a panel's background at its
    natural size, or a vertical strip of every frame of a control picture. Fails, naming the
    number, when the table does not use the number, places a control outside its panel, gives one
    number two kinds or frame sizes, or when the manifest row's size is not the table's. */
juce::MemoryBlock draw (const Request& r, const std::vector<QorPanelLayout>& table);
} // namespace qor::resgen::panelart
