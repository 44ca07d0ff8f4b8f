#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace qor
{
class QorDeviceManager;
class QorEffectInfo;
class QorParamInfo;
class QorPresetData;

/** Describes a preset as plain text for people (a message or forum post): firmware, cell, name,
    description, tempo and the whole chain with every visible parameter's value text, splitter
    branches nested in their splitter. Not meant to be read back. Lines end in CR LF; labels pass
    through the translation. Message thread. */
class QorPresetTextExport
{
public:
    /** The text a parameter's editor shows for its current value; empty for a type without one. */
    using ValueTextProvider = std::function<juce::String (const QorParamInfo&)>;

    /** manager gives the firmware text, the open state and the cell number format; may be null. */
    explicit QorPresetTextExport (const QorDeviceManager* manager);

    /** The preset's text labelled with the cell; empty for an empty preset. The preset itself is
        not read from the device. */
    juce::String exportPresetAsText (int cell, const std::shared_ptr<QorPresetData>& preset) const;

    /** Appends one effect's block indented by indent spaces; recursive for splitter branches. */
    void appendEffectText (const std::shared_ptr<QorEffectInfo>& effect, juce::String& text, int indent) const;

    /** The value text of an exporter without a provider: the rounded value in decimal for the
        editable types, empty for any other type. */
    static juce::String defaultValueText (const QorParamInfo& param);

    void setValueTextProvider (ValueTextProvider provider);

    /** The vendor's web-site domain written at the end of the generated-by line. */
    void setVendorDomain (const juce::String& domain) { vendorDomain = domain; }
    const juce::String& getVendorDomain() const noexcept { return vendorDomain; }

    static const char* const newLine;        // "\r\n"
    static const char* const ruleLine;       // 63 "="

private:
    const QorDeviceManager* manager;
    ValueTextProvider valueText { &defaultValueText };
    juce::String vendorDomain;
};
} // namespace qor
