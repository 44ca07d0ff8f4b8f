#pragma once

#include "engine/device/QorPresetData.h"

#include <atomic>
#include <memory>

namespace qor
{
class QorDevice;

/** Seam for the per-cell preset files: this build keeps no files, so every cell starts from the
    default preset and a rewrite request is only counted. The preset-storage work replaces it. */
class QorPresetManager
{
public:
    explicit QorPresetManager (QorDevice&) {}
    virtual ~QorPresetManager() = default;

    /** The preset stored for a cell, or null when there is none. */
    virtual std::shared_ptr<QorPresetData> loadCell (int /*cell*/, bool /*showErrors*/) { return {}; }

    /** Asks for a cell's file to be rewritten. [message] */
    virtual void cellChanged (int /*cell*/) { rewriteRequests.fetch_add (1); }

    std::atomic<int> rewriteRequests { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetManager)
};

/** Seam for the impulse store. */
class QorImpulseManager
{
public:
    explicit QorImpulseManager (QorDevice&) {}
    virtual ~QorImpulseManager() = default;
};

/** Seam for the preset containers, backups, import and export. */
class QorFileManager
{
public:
    explicit QorFileManager (QorDevice&) {}
    virtual ~QorFileManager() = default;
};
} // namespace qor
